// The main window's numbers-of-students command against the test server: the
// records it takes from the active pane, the contingent check and the entry
// table it opens.
#include "curriculum/ui/StudentNumbersLauncher.h"
#include "curriculum/ui/FormEntryTab.h"
#include "tests/main/MainWindowFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/StudentNumbersChoice.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Each case maps a setting to the expected worksheet name: the name is upper-cased, and ".WSS" is
// added only when it is missing. An empty setting stays empty.
TEST(StudentNumbersWorksheetTest, NameInCapitalsWithOneExtension) {
    const std::pair<const char *, const char *> cases[] = {
        {"!VUZNUMB", "!VUZNUMB.WSS"},
        {"!vuznumb.wss", "!VUZNUMB.WSS"},
        {"!VUZNUMB.WSS", "!VUZNUMB.WSS"},
        {"", ""},
    };
    // The setting is streamed after each expectation, so a failure names the case that broke.
    for (const auto &[setting, name] : cases)
        EXPECT_EQ(StudentNumbersWorksheetName(setting), name) << setting;
}

class StudentNumbersLauncherTest : public MainWindowTest {
protected:
    // The order matters. NameLinkStart is set before start() so the window reads it. The launcher
    // is built after start() because it takes *form_. ActivePane is set last, after the link
    // refill has ended, so the command reads the link pane.
    void startWithLink(const char *database) {
        data_.setIni("MAIN", "NameLinkStart", database);
        start();
        launcher_ = std::make_unique<TStudentNumbersLauncher>(*form_);
        TSubsystems subsystems;
        subsystems.StudentNumbers = launcher_.get();
        form_->SetSubsystems(subsystems);
        QComboBox *link = form_->ComboBoxLink;
        // Picks the first combo item whose text starts with the database name. ComboBoxLinkChange
        // is then called directly to refill the link pane for it.
        link->setCurrentIndex(link->findText(database, Qt::MatchStartsWith));
        form_->ComboBoxLinkChange();
        showTerms({QStringLiteral("Математический анализ")});
        form_->StrG1->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
        form_->State().ActivePane = kLinkPane;
    }
    std::unique_ptr<TStudentNumbersLauncher> launcher_;
};

TEST_F(StudentNumbersLauncherTest, NothingMarkedInTheBriefListTakesEveryLinkedContingent) {
    data_.setIni("ENTRY", "TabForNumb", "!vuznumb.wss");
    startWithLink("VUZ");
    TBooksState &state = form_->State();
    ASSERT_TRUE(form_->StrgLink->isVisible());
    // HitTotal is the number of records linked in the pane. The test needs more than one, so
    // "every record" differs from "the focused record".
    const int linked = state.Pane(kLinkPane).HitTotal;
    ASSERT_GT(linked, 1);
    ASSERT_EQ(state.Link.BriefMarkedMfns.Count(), 0);

    QStringList shown;
    int firstMfn = 0;
    bool opened = false;
    // Any dialog other than the entry table is closed so the command cannot block. For the table,
    // the handler records the title, the headers of columns 1 and 5, and columns 1, 3 and 5 of
    // each row. It then types 31 into the first row and saves.
    onNextDialog([&](QWidget *dialog) {
        auto *tab = qobject_cast<TFormEntryTab *>(dialog);
        if (!tab) {
            dialog->close();
            return;
        }
        opened = true;
        TMyAdvStringGrid *grid = tab->StrgTabEdit;
        shown << tab->windowTitle() << grid->Cells(1, 0) << grid->Cells(5, 0);
        for (int r = 1; r < grid->RowCount(); ++r)
            shown << grid->Cells(1, r) + u' ' + grid->Cells(3, r) + u' ' + grid->Cells(5, r);
        // Objects(0, r) holds the row's record MFN, which the read-back below uses.
        firstMfn = grid->Objects(0, 1);
        grid->SetCellText(5, 1, QStringLiteral("31"));
        tab->ButtonSave->click();
    });
    form_->ToolButtonInRdr->trigger();
    ASSERT_TRUE(opened);
    // The lower-case "!vuznumb.wss" from the ini is kept in the settings normalised, as the first
    // test shows.
    EXPECT_EQ(state.Settings.Text(Key("TabForNumb")), "!VUZNUMB.WSS");
    // Pressing the command with nothing marked marks the whole pane, so every linked MFN becomes a
    // brief mark.
    EXPECT_EQ(state.Marks[kLinkPane].AllMarked, 1);
    EXPECT_EQ(state.Link.BriefMarkedMfns.Count(), linked);
    // Three header entries plus one entry per grid row, so there is exactly one row per linked
    // record.
    ASSERT_EQ(shown.size(), 3 + linked) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("Ввод данных о количестве студентов"));
    EXPECT_EQ(shown[1], QStringLiteral("Факультет"));
    EXPECT_EQ(shown[2], QStringLiteral("Студентов"));
    EXPECT_EQ(shown[3], QStringLiteral("ФИТ 1 25"));
    // The number typed is saved into the first row's record.
    TStringList answer;
    ASSERT_EQ(RequestFormatRecord("VUZ", firstMfn, "v68^Z", answer), 1);
    ASSERT_GE(answer.Count(), 2);
    EXPECT_EQ(answer[1], "31");
}

// With every record of a pane's table marked, the command takes the table's
// whole search, counted as the table counts it: the search pane's and the
// transfer pane's alike.
TEST_F(StudentNumbersLauncherTest, AllMarkedTableTakesEveryRecordOfItsSearch) {
    // A two-column worksheet (faculty from v68^A, student count from v68^Z). Both panes' ItemTab
    // keys point to it below.
    data_.writeFile(QStringLiteral("databases/VUZ/NumbView.wss"),
                    QStringLiteral("2\nA\nФакультет\n0\n\n0\n\n\n\nv68^A\nv68^A\n"
                                   "B\nСтудентов\n0\n\n0\n\n\n\nv68^Z\nv68^Z\n"));
    for (const char *key : {"ItemPref0", "ItemPrefMv0"})
        data_.setIni("SearchKO", key, "VFAK=");
    for (const char *key : {"ItemTab0", "ItemTabMv0"})
        data_.setIni("SearchKO", key, "NumbView");
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(1000, 640);
    launcher_ = std::make_unique<TStudentNumbersLauncher>(*form_);
    TSubsystems subsystems;
    subsystems.StudentNumbers = launcher_.get();
    form_->SetSubsystems(subsystems);
    TBooksState &state = form_->State();
    struct Case {
        int pane;
        TMyAdvStringGrid *table;
        QToolButton *selectAll;
        // Held by reference, so the count is read after selectAll and the search have run, not
        // when the case is built.
        const int &count;
    };
    const Case cases[] = {
        {kLeftPane, form_->StrgTab, form_->ToolButtonSel, state.Views.LeftHitCount},
        {kRightPane, form_->StrgTab2, form_->ToolButtonSel2, state.Views.RightHitCount}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pane);
        ASSERT_TRUE(c.table->isVisible());
        c.selectAll->click();
        ASSERT_EQ(state.Marks[c.pane].AllMarked, 1);
        ASSERT_GT(c.count, 1);
        state.ActivePane = c.pane;
        int rows = -1;
        onNextDialog([&](QWidget *dialog) {
            if (auto *tab = qobject_cast<TFormEntryTab *>(dialog))
                rows = tab->StrgTabEdit->RowCount() - 1;
            dialog->close();
        });
        // Clears the recorded boxes, so shown() is empty only if this press showed none.
        msgbox::resetForTest();
        form_->ToolButtonInRdr->trigger();
        EXPECT_EQ(rows, c.count) << "the numbers table did not open";
        EXPECT_TRUE(msgbox::shown().isEmpty());
    }
}

TEST_F(StudentNumbersLauncherTest, CatalogueRecordIsRefused) {
    // The column worksheet is read from the pane's own database first.
    data_.writeFile(QStringLiteral("databases/KVCAT/!VUZNUMB.WSS"),
                    QStringLiteral("1\nA\nФакультет\n0\n\n0\n\n\n\n\nv68^A\n"));
    startWithLink("KVCAT");
    // The first link row must carry a record MFN before it can be marked. The mouse-down marks
    // exactly that one record.
    ASSERT_GT(form_->StrgLink->Objects(0, 1), 0);
    form_->MarkGridMouseDown(form_->StrgLink, true, 0, 1);
    ASSERT_EQ(form_->State().Link.BriefMarkedMfns.Count(), 1);
    bool opened = false;
    onNextDialog([&](QWidget *dialog) {
        opened = qobject_cast<TFormEntryTab *>(dialog) != nullptr;
        dialog->close();
    });
    msgbox::resetForTest();
    form_->ToolButtonInRdr->trigger();
    EXPECT_FALSE(opened);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    // The last box shown carries the refusal text, and no entry table opened.
    EXPECT_EQ(msgbox::shown().last().text, QStringLiteral("Не записи контингента!"));
}

} // namespace
