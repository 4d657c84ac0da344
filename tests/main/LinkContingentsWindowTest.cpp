// The move button of the main window's search pane runs the move command on
// the window's marks and shows its protocol.
#include "MainWindowFixture.h"

#include "common/MessageBox.h"
#include "controls/Form2.h"
#include "controls/FormLog.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/ui/StatusPanels.h"
#include "server/Commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// The catalogue in the transfer pane, tables shown in both panes.
void showCatalogueTables(TFormBooks &form) {
    const int catalogue =
        form.ComboBoxDbName2->findText(QStringLiteral("KVCAT"), Qt::MatchStartsWith);
    ASSERT_GE(catalogue, 0);
    form.ComboBoxDbName2->setCurrentIndex(catalogue);
    form.ComboBoxDbName2Change();
    form.StrG1->hide();
    form.StrgTab->show();
    form.StrG2->hide();
    form.StrgTab2->show();
}

} // namespace

TEST_F(MainWindowTest, MoveButtonLinksMarkedContingentsIntoMarkedTextbooks) {
    data_.setIni("SearchKO", "ItemFstCat0", "LinkKont");
    data_.setIni("SearchKO", "ItemGlobCat0", "LinkKont");
    start();
    ASSERT_TRUE(form_->Started());
    ASSERT_NO_FATAL_FAILURE(showCatalogueTables(*form_));
    TBooksState &state = form_->State();
    state.Marks[kLeftPane].MarkedMfns.Add(23);
    state.Marks[kRightPane].MarkedMfns.Add(5);

    // The recompute question is answered Yes with its box ticked; the protocol
    // window is read and closed when it shows; No keeps the marks. While the
    // question is open a refill of the link pane moves the window's current
    // pane, as its scroll timer may do.
    QString protocol;
    int asked = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&protocol, &asked, &state] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *question = qobject_cast<TForm2 *>(modal)) {
            ++asked;
            state.CurrentPane = kLeftPane;
            question->CheckBoxCountKKO->setChecked(true);
            question->BitBtnCalcYes->click();
        } else if (auto *log = qobject_cast<TFormLog *>(modal)) {
            protocol = log->LogMemo->toPlainText();
            log->reject();
        }
    });
    closer.start(20);
    msgbox::setNextAnswer(msgbox::No);
    form_->ToolButtonMove->click();
    closer.stop();

    TStringList record;
    ASSERT_EQ(RequestReadRecord("KVCAT", 5, false, record), 1);
    const int last = FindFieldOccurrence(record, 691, CountFieldOccurrences(record, 691));
    EXPECT_EQ(GetFieldValue(record, last, ""), "^AФИТ^C09.03.01^OД/О^VБ^F1^G");
    EXPECT_TRUE(protocol.contains(QStringLiteral("MFN 5")));
    // The textbook was recomputed into field 693, and the choice is remembered.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(RequestReadRecord("KVCAT", 5, false, record), 1);
    EXPECT_GT(CountFieldOccurrences(record, 693), 0);
    EXPECT_TRUE(protocol.contains(QStringLiteral("Откорректировано записей 1")))
        << protocol.toStdString();
    EXPECT_EQ(state.Settings.Int(Key("PrAskCalcKKO")), 1);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Завершить перенос в отмеченные (снять отметки)?"));
    EXPECT_EQ(state.Marks[kRightPane].MarkedMfns.Count(), 1);
    EXPECT_EQ(state.ActivePane, kRightPane);
}

// Yes to ending the move clears the transfer table's marks as its clear-marks
// command does: the all-marked state and the count go too, and the next page
// shows nothing marked.
TEST_F(MainWindowTest, EndingTheMoveClearsTheTransferMarksAsTheirCommandDoes) {
    data_.setIni("SearchKO", "ItemFstCat0", "LinkKont");
    data_.setIni("SearchKO", "ItemGlobCat0", "LinkKont");
    data_.setIni("PRIVATE", "PrAskCalcKKO", "2");
    start();
    ASSERT_TRUE(form_->Started());
    ASSERT_NO_FATAL_FAILURE(showCatalogueTables(*form_));
    TBooksState &state = form_->State();
    state.Marks[kLeftPane].MarkedMfns.Add(23);
    form_->ToolButtonSel2Click();
    ASSERT_EQ(state.Views.RightTable.AllMarked, 1);
    ASSERT_NE(form_->StatusBarRight->PanelText(2), form_->StatusBarRight->DesignText(2));

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *log = qobject_cast<TFormLog *>(modal))
            log->reject();
        else if (auto *question = qobject_cast<TForm2 *>(modal))
            question->reject();
    });
    closer.start(20);
    msgbox::setNextAnswer(msgbox::Yes);
    form_->ToolButtonMove->click();
    closer.stop();
    EXPECT_EQ(state.Marks[kRightPane].AllMarked, 0);
    EXPECT_EQ(state.Views.RightTable.AllMarked, 0);
    EXPECT_EQ(form_->StatusBarRight->PanelText(2), form_->StatusBarRight->DesignText(2));
    form_->TabNextButton2Click();
    EXPECT_NE(form_->StrgTab2->Cells(0, 1), QStringLiteral("1"));
}

// How the move is ended, and whether the search pane's current cell is then
// selected again as a click on it would: the link pane drops a link mask's
// filter and releases the provision toggle before it is refilled.
struct MoveEndingCase {
    const char *name;
    const char *showMes;
    const char *showMesYes;
    int answer; // to the closing question; 0 when it is not asked
    bool reselected;
};

void PrintTo(const MoveEndingCase &c, std::ostream *os) {
    *os << c.name;
}

class MoveEndingTest : public MainWindowTest,
                       public ::testing::WithParamInterface<MoveEndingCase> {};

TEST_P(MoveEndingTest, SelectsTheSearchCellAgain) {
    const MoveEndingCase &c = GetParam();
    data_.setIni("SearchKO", "ItemFstCat0", "LinkKont");
    data_.setIni("SearchKO", "ItemGlobCat0", "LinkKont");
    data_.setIni("PRIVATE", "PrAskCalcKKO", "2");
    data_.setIni("MAIN", "ShowMes", c.showMes);
    data_.setIni("MAIN", "ShowMesYes", c.showMesYes);
    start();
    ASSERT_TRUE(form_->Started());
    ASSERT_NO_FATAL_FAILURE(showCatalogueTables(*form_));
    ASSERT_TRUE(linkRefillEnded());
    TBooksState &state = form_->State();
    state.Marks[kLeftPane].MarkedMfns.Add(23);
    state.Marks[kRightPane].MarkedMfns.Add(5);
    // A link mask's filter and the provision toggle, as the user left them.
    state.Link.TableFilter = TSequentialCondition("'1'");
    state.Link.BriefFilter = TSequentialCondition("'1'");
    form_->ToolButtonKum->show();
    form_->ToolButtonKum->setChecked(true);

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *log = qobject_cast<TFormLog *>(QApplication::activeModalWidget()))
            log->reject();
    });
    closer.start(20);
    if (c.answer)
        msgbox::setNextAnswer(c.answer);
    form_->ToolButtonMove->click();
    closer.stop();

    EXPECT_EQ(msgbox::shown().size(), c.answer ? 1 : 0);
    EXPECT_EQ(state.Link.TableFilter.IsEmpty(), c.reselected);
    EXPECT_EQ(state.Link.BriefFilter.IsEmpty(), c.reselected);
    EXPECT_EQ(form_->ToolButtonKum->isChecked(), !c.reselected);
    EXPECT_EQ(state.Marks[kRightPane].MarkedMfns.Count(), c.reselected ? 0 : 1);
    EXPECT_TRUE(linkRefillEnded());
}

INSTANTIATE_TEST_SUITE_P(Answers, MoveEndingTest,
                         ::testing::Values(MoveEndingCase{"AskedYes", "1", "1", msgbox::Yes, true},
                                           MoveEndingCase{"AskedNo", "1", "1", msgbox::No, false},
                                           MoveEndingCase{"NotAskedAssumedYes", "0", "1", 0, true},
                                           MoveEndingCase{"NotAskedAssumedNo", "0", "0", 0, false}),
                         [](const ::testing::TestParamInfo<MoveEndingCase> &info) {
                             return info.param.name;
                         });
