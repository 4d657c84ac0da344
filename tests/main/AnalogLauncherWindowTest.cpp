// The main window's analogue and electronic-textbook buttons open the
// analogue window on the marked textbook.
#include "MainWindowFixture.h"

#include "common/MessageBox.h"
#include "main/AnalogLauncher.h"
#include "main/BooksState.h"
#include "provision/ui/FormAnalog.h"

#include <QAction>
#include <QToolButton>

TEST_F(MainWindowTest, AnalogueButtonOpensTheWindowOnTheMarkedTextbook) {
    start();
    TBooksState &state = form_->State();
    ASSERT_EQ(state.Pane(kLinkPane).DbName, "KVCAT");
    // Sample MFN 1 is a base textbook with one analogue (MFN 3).
    state.Link.BriefMarkedMfns.Add(1);
    state.Marks[kLinkPane].MarkedMfns.Add(1);
    // The buttons' hints name what each links; the menu items keep their short captions.
    EXPECT_EQ(form_->ToolButtonAnal->toolTip(),
              QStringLiteral("Установка/Удаление аналогов для базового учебника"));
    EXPECT_EQ(form_->ToolButtonElectro->toolTip(),
              QStringLiteral("Связать с электронным ресурсом из ЭБС"));
    EXPECT_EQ(form_->MenuServAnalog->text(), QStringLiteral("Подбор аналогов"));
    msgbox::resetForTest();
    form_->findChild<QToolButton *>("ToolButtonAnal")->click();
    // No candidate is marked in the transfer pane: a notice, and the window opens.
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.contains("предполагаемые аналоги"));
    ASSERT_NE(FormAnalog, nullptr);
    EXPECT_TRUE(FormAnalog->isVisible());
    EXPECT_EQ(state.CurrentPane, kLinkPane);
    TAnalogSession &session = FormAnalog->Session();
    EXPECT_EQ(session.ShownMfn(), 1);
    EXPECT_EQ(session.StatusList(), std::vector<std::string>{"2"});
    EXPECT_EQ(session.Candidates.Objects(0, 1), 3);
    EXPECT_TRUE(FormAnalog->windowTitle().contains("MFN=1"));

    // A second launch while the window is shown only brings it to the front.
    form_->findChild<QToolButton *>("ToolButtonElectro")->click();
    EXPECT_FALSE(session.Electronic());
    FormAnalog->close();
}

TEST(AnalogLauncher, AllMarkedLinkRecordsTakeTheMasksFilterOfTheViewShown) {
    TBooksState state;
    for (int pane = 0; pane < 3; ++pane)
        state.Pane(pane).DbName = "KVCAT";
    state.Marks[kLinkPane].AllMarked = 1;
    state.Marks[kLinkPane].MarkedMfns.Add(1);
    state.Link.Query = TSearchQuery("\"DISC=X\"");
    state.Link.BriefFilter = TSequentialCondition("filter format");
    state.Link.TableFilter = TSequentialCondition("filter format");
    state.Link.ColumnTest = TSequentialCondition("column test");
    for (const bool brief : {true, false}) {
        msgbox::resetForTest();
        TAnalogStart start;
        ASSERT_TRUE(PrepareAnalogStart(state, false, {false, brief, false}, start));
        EXPECT_EQ(start.BasePane, kLinkPane);
        EXPECT_EQ(start.BaseKind, 2);
        EXPECT_EQ(start.BaseFilter.Text(), brief ? "filter format" : "column test");
    }
}
