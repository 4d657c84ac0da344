// The Service menu: the entries it offers, the log launcher's checks and the
// refresh that empties the file cache and the navigator's start address and
// reopens the panes.
#include "MainWindowFixture.h"

#include "common/ClientConfig.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/DesktopHandler.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/ChosenRecords.h"
#include "main/ui/FormShowTab.h"
#include "main/ui/StatusPanels.h"
#include "provision/ui/FormReport.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

namespace {

// Each test starts from the main window fixture and then empties the message boxes it has
// recorded. The base SetUp runs first, so msgbox::shown() counts only the boxes that the test body
// itself raises.
class ServiceMenu : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        msgbox::resetForTest();
    }
};

} // namespace

// No subsystems are handed over here. The check collects the object names of the Service menu's
// visible, non-separator actions in menu order and expects exactly these seven, so an entry whose
// window is missing must be hidden, not just disabled.
TEST_F(ServiceMenu, OffersOnlyTheCommandsWhoseWindowsExist) {
    start();
    QStringList offered;
    for (QAction *item : form_->MainMemuService->actions())
        if (item->isVisible() && !item->isSeparator())
            offered.append(item->objectName());
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("MenuServOut"), QStringLiteral("MenuServGlob"),
                           QStringLiteral("MenuServSetPriv"), QStringLiteral("MenuServReport"),
                           QStringLiteral("MenuServLog"), QStringLiteral("MenuServAnalog"),
                           QStringLiteral("MenuServElectro")}));
}

namespace {

struct FakeWindow : TServiceWindow {
    void Show() override { ++shown; }
    int shown = 0;
};

// Batch windows that record what they were given and count each kind of call. ShowBatchJobs and
// ShowLinkRecords return `result`, which the tests switch between 1 and 2. After 1 the main window
// acts as after OK (the curriculum is cleared and the provision table is left); after 2 it does
// not.
struct FakeBatch : TBatchWindows {
    int ShowBatchJobs(const TPaneView &view) override {
        jobView = view;
        ++jobs;
        return result;
    }
    int ShowLinkRecords(const TStringList &records, bool handover, const TPaneView &view) override {
        linked = records;
        handedOver = handover;
        linkView = view;
        ++links;
        return result;
    }
    // Only the call is counted. The comma operator makes the return value 0.
    int ShowMarkedRecords(const TStringList &, TStringList &, const TSearchQuery &) override {
        return ++marked, 0;
    }
    int ShowDataDeletion(const std::string &, const std::string &, const std::string &,
                         const std::vector<int> &, const QString &, const std::string *) override {
        return ++deletions, 0;
    }
    int jobs = 0;
    int links = 0;
    int marked = 0;
    int deletions = 0;
    int result = 1;
    TPaneView jobView, linkView;
    TStringList linked;
    bool handedOver = false;
};

// Counts ClearCurriculumLoaded calls, which tells whether the main window asked the curriculum
// editor to read its data again.
struct FakeCurriculum : TCurriculumWindows {
    void CloseImportWindow() override {}
    void ClearCurriculumLoaded() override { ++cleared; }
    int cleared = 0;
};

// A record editor whose user saves the record at once.
struct SavingWorksheets : TWorksheetLibrary {
    // Accepts any settings and returns 0, so starting the editor library never fails in these
    // tests.
    int WsInit(TIniFile &) override { return 0; }
    // Every edit is counted in `edits` and returns the same value. Each call therefore ends the
    // way the main window handles a saved record, with no dialog shown.
    int WsEditRecords(const std::string &, const std::string &, const std::string &, TStringList &,
                      const QString &) override {
        ++edits;
        return 21;
    }
    void SetInitiallyChanged(int) override {}
    int edits = 0;
};

} // namespace

// AccessInRdr is switched on so that the student-number entries are allowed by the rights. Their
// visibility then depends only on whether their windows exist.
TEST_F(ServiceMenu, ButtonsOfMissingWindowsStayHiddenUntilTheWindowsAreHandedOver) {
    data_.setIni("MAIN", "AccessInRdr", "1");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    const std::vector<QToolButton *> buttons{f.ToolButtonMnu,  f.ToolButtonTree, f.ToolButtonGlobMy,
                                             f.ToolButtonLink, f.ToolButtonConv, f.ToolButtonXml,
                                             f.ToolButton1,    f.HelpToolButton};
    // Returns, in the order of `buttons`, the names of those that would show with the form.
    // isVisibleTo ignores whether the form itself is on screen.
    const auto visibleButtons = [&] {
        QStringList names;
        for (QToolButton *b : buttons)
            if (b->isVisibleTo(&f))
                names.append(b->objectName());
        return names;
    };
    // The access rights switch them on, yet none has a window (and there is no help file).
    EXPECT_EQ(visibleButtons(), QStringList());
    // Showing these two directly is not enough: without their windows they stay hidden within the
    // form.
    f.ToolButtonDelLink->show();
    f.ToolButtonTab->show();
    EXPECT_FALSE(f.ToolButtonDelLink->isVisibleTo(&f));
    EXPECT_FALSE(f.ToolButtonTab->isVisibleTo(&f));

    FakeWindow lists, plan, students, reformat, import, statistics, deletion;
    FakeBatch batch;
    // Windows are handed over by copying the current subsystems, setting the pointers and passing
    // the copy back. SetSubsystems is what re-evaluates the buttons.
    TSubsystems subsystems = f.Subsystems();
    subsystems.ReferenceLists = &lists;
    subsystems.CurriculumPlan = &plan;
    subsystems.StudentNumbers = &students;
    subsystems.Reformat = &reformat;
    subsystems.Import = &import;
    subsystems.Statistics = &statistics;
    subsystems.DataDeletion = &deletion;
    subsystems.Batch = &batch;
    f.SetSubsystems(subsystems);
    EXPECT_EQ(visibleButtons(),
              (QStringList{"ToolButtonMnu", "ToolButtonTree", "ToolButtonGlobMy", "ToolButtonLink",
                           "ToolButtonConv", "ToolButtonXml", "ToolButton1"}));
    EXPECT_TRUE(f.ToolButtonDelLink->isVisibleTo(&f));
    EXPECT_TRUE(f.ToolButtonTab->isVisibleTo(&f));
    // Back in their places: the reference lists first, the statistics before the settings.
    const QLayout *row = f.ToolBarService->layout();
    // The reference-lists button must be first in the service toolbar. The statistics button must
    // sit directly before the settings button.
    EXPECT_EQ(row->indexOf(f.ToolButtonMnu), 0);
    EXPECT_EQ(row->indexOf(f.ToolButton1) + 1, row->indexOf(f.ToolButtonSetPrive));
    f.ToolButtonMnu->click();
    f.ToolButtonTab->click();
    f.ToolButtonDelLink->click();
    // A handed-over MFN gives the link window records to open over; without one the link command
    // would only complain.
    f.State().Handover.Mfns.Add("1");
    f.ToolButtonLink->click();
    f.N3->trigger();
    EXPECT_EQ(lists.shown, 1);
    EXPECT_EQ(students.shown, 1);
    EXPECT_EQ(deletion.shown, 1);
    EXPECT_EQ(batch.links, 1);
    EXPECT_EQ(batch.jobs, 1);
    // This time separators are the only ones left out, hidden actions included. With every window
    // present, the whole Service menu is listed in order, ToolButtonInRdr among its actions.
    QStringList offered;
    for (QAction *item : f.MainMemuService->actions())
        if (!item->isSeparator())
            offered.append(item->objectName());
    EXPECT_EQ(offered, (QStringList{"MenuServMnu", "MenuServOut", "MenuServGlob", "MenuServLink",
                                    "MenuServSetPriv", "MenuServReport", "N3", "MenuServLog",
                                    "ToolButtonInRdr", "MenuServAnalog", "MenuServElectro",
                                    "MenuServConv", "MenuServUPL", "MenuServImp"}));
    // The fakes are locals of this test. Clearing the subsystems leaves the window no pointers to
    // them once they go out of scope.
    f.SetSubsystems({});
}

// Link records needs chosen records: marked terms, marked MFNs or the cataloguer's hand-over list.
// After a run that returns 1, it refills the link pane and has the curriculum cleared.
TEST_F(ServiceMenu, LinkRecordsOpensOnlyOverChosenRecordsAndRefreshesAfterOk) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TBooksState &state = f.State();
    FakeBatch batch;
    FakeCurriculum curriculum;
    TSubsystems subsystems = f.Subsystems();
    subsystems.Batch = &batch;
    subsystems.Curriculum = &curriculum;
    f.SetSubsystems(subsystems);
    ASSERT_TRUE(f.StrG1->isVisibleTo(&f));
    // The command reads the active pane. It is set to the search pane for the whole test, even
    // where CurrentPane is moved to the link pane further down.
    state.ActivePane = kLeftPane;
    // Nothing chosen: the window does not open.
    f.ToolButtonLink->click();
    EXPECT_EQ(batch.links, 0);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown().last().text, MessageTable().Message(301));

    // Marked terms choose by their query: no MFNs, the view tells the window.
    int row = 1;
    // Finds the first row with text in column 1, so the mark at column 0 lands on a row that holds
    // a term and has something to count.
    while (row < f.StrG1->RowCount() && f.StrG1->Cells(1, row).isEmpty())
        ++row;
    ASSERT_LT(row, f.StrG1->RowCount());
    f.MarkGridMouseDown(f.StrG1, true, 0, row);
    ASSERT_GT(state.Marks[kLeftPane].MarkedCount, 0);
    f.PanelLinkKey->show();
    // CurrentPane points at the link pane, yet the view handed to the window below names the left
    // pane. The window follows ActivePane.
    state.CurrentPane = kLinkPane;
    f.ToolButtonLink->click();
    EXPECT_EQ(batch.links, 1);
    EXPECT_TRUE(batch.linked.IsEmpty());
    EXPECT_FALSE(batch.handedOver);
    // The term marks are handed over through the view (pane and list mode), not as MFNs, which is
    // why `linked` is empty.
    EXPECT_EQ(batch.linkView.Pane, kLeftPane);
    EXPECT_TRUE(batch.linkView.ListShown);
    // After OK the link pane is refilled for the search pane's row, and the
    // curriculum editor reads the links made when next shown.
    EXPECT_FALSE(f.PanelLinkKey->isVisibleTo(&f));
    EXPECT_TRUE(linkRefillEnded());
    EXPECT_EQ(curriculum.cleared, 1);

    // The cataloguer's records go first, once.
    state.Handover.Mfns.Add("7");
    f.ToolButtonLink->click();
    EXPECT_EQ(batch.links, 2);
    // The hand-over list wins over the pane's marks: only "7" is passed, flagged as handed over.
    // The list is emptied so the same records are not passed twice.
    ASSERT_EQ(batch.linked.Count(), 1);
    EXPECT_EQ(batch.linked[0], "7");
    EXPECT_TRUE(batch.handedOver);
    EXPECT_TRUE(state.Handover.Mfns.IsEmpty());

    // Over the computed provision table, Cancel leaves the table; OK refills
    // the link pane, since the links made change what the table shows.
    ASSERT_TRUE(linkRefillEnded());
    f.ToolButtonKum->show();
    f.ToolButtonKum->setChecked(true);
    f.PanelLinkKey->show();
    // The Cancel round runs first so that the provision table is still open when OK is tried. Each
    // round adds "7" again because the previous click emptied the hand-over list.
    for (const int result : {2, 1}) {
        batch.result = result;
        state.Handover.Mfns.Add("7");
        f.ToolButtonLink->click();
        EXPECT_EQ(f.ToolButtonKum->isChecked(), result != 1) << result;
        EXPECT_EQ(f.PanelLinkKey->isVisibleTo(&f), result != 1) << result;
    }
    EXPECT_TRUE(linkRefillEnded());
    f.SetSubsystems({});
}

// Yes to correcting the linked records after a discipline was saved runs the
// link command over the records saved, whatever the panes have marked.
TEST_F(ServiceMenu, YesAfterSavingADisciplineLinksTheRecordsSaved) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    FakeBatch batch;
    SavingWorksheets worksheets;
    TSubsystems subsystems = f.Subsystems();
    subsystems.Batch = &batch;
    subsystems.Worksheets = &worksheets;
    f.SetSubsystems(subsystems);
    ASSERT_TRUE(f.StrG1->isVisibleTo(&f));
    ASSERT_TRUE(linkRefillEnded());
    // Both a pane with nothing marked and a pane with a marked term must give the same result: the
    // link run covers only the records the editor saved.
    const std::pair<const char *, bool> cases[] = {{"nothing marked", false},
                                                   {"the term marked", true}};
    for (const auto &[name, marked] : cases) {
        SCOPED_TRACE(name);
        // Focusing the first term makes it the record the correction button edits. The wait lets
        // the link pane finish refilling before the next step.
        f.StrG1->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
        if (marked)
            f.MarkGridMouseDown(f.StrG1, true, 0, 1);
        // The link count is read before each click, so the check counts only this round's run
        // across both iterations.
        const int links = batch.links;
        msgbox::resetForTest();
        // The next box is answered Yes. It must be the only box, asking whether to correct the
        // linked records.
        msgbox::setNextAnswer(msgbox::Yes);
        f.ToolButtonCorLeft->click();
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_EQ(msgbox::shown()[0].text,
                  QStringLiteral("Выполнить корректировку связанных записей?"));
        const TStringList &saved = f.State().Viewer.EditedRecords;
        ASSERT_EQ(saved.Count(), 1);
        ASSERT_EQ(batch.links, links + 1);
        ASSERT_EQ(batch.linked.Count(), 1);
        // The saved record, not the marked term, is passed, and it is not flagged as a hand-over.
        EXPECT_EQ(batch.linked[0], saved[0]);
        EXPECT_FALSE(batch.handedOver);
        ASSERT_TRUE(linkRefillEnded());
    }
    f.SetSubsystems({});
}

// A term that cannot be searched is said once and edits nothing: no editor
// on a new empty record, which its save would write.
TEST_F(ServiceMenu, EditingATermHoldingADoubleQuoteOpensNoEditor) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    SavingWorksheets worksheets;
    TSubsystems subsystems = f.Subsystems();
    subsystems.Worksheets = &worksheets;
    f.SetSubsystems(subsystems);
    ASSERT_TRUE(f.StrG1->isVisibleTo(&f));
    // The first term is focused and then its text is replaced with one holding double quotes, so
    // the correction works on a term the server query cannot carry as it stands.
    f.StrG1->FocusCell(2, 1);
    ASSERT_TRUE(linkRefillEnded());
    const QString term = QStringLiteral("ТЕРМ \"X\"");
    f.StrG1->SetCellText(2, 1, term);
    // The boxes are reset right before the click so that exactly one refusal, naming the term, is
    // expected.
    msgbox::resetForTest();
    f.ToolButtonCorLeft->click();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.contains(QStringLiteral("не передано серверу")))
        << msgbox::shown()[0].text.toStdString();
    EXPECT_TRUE(msgbox::shown()[0].text.contains(term)) << msgbox::shown()[0].text.toStdString();
    // The editor was never called, and neither the saved-records list nor the MFNs to edit took
    // anything.
    EXPECT_EQ(worksheets.edits, 0);
    EXPECT_EQ(f.State().Viewer.EditedRecords.Count(), 0);
    EXPECT_EQ(f.State().Viewer.EditMfns.Count(), 0);
    f.SetSubsystems({});
}

// Both the toolbar button and the N3 menu item run the batch jobs window. Only a run that returns
// 1 clears the curriculum, so the first click (result 2) must leave `cleared` at 0.
TEST_F(ServiceMenu, FinishedBatchJobMakesTheCurriculumEditorReadItsTreesAgain) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    FakeBatch batch;
    FakeCurriculum curriculum;
    TSubsystems subsystems = f.Subsystems();
    subsystems.Batch = &batch;
    subsystems.Curriculum = &curriculum;
    f.SetSubsystems(subsystems);
    f.State().ActivePane = kLeftPane;
    batch.result = 2;
    f.ToolButtonGlobMy->click();
    EXPECT_EQ(curriculum.cleared, 0);
    batch.result = 1;
    f.N3->trigger();
    EXPECT_EQ(batch.jobs, 2);
    EXPECT_EQ(curriculum.cleared, 1);
    EXPECT_EQ(batch.jobView.Pane, kLeftPane);
    // ListShown tells the window whether the pane shows its list; it is true exactly when the
    // record table StrgTab is hidden.
    EXPECT_EQ(batch.jobView.ListShown, f.StrgTab->isHidden());
    f.SetSubsystems({});
}

// A batch job, the refresh and a saved edit read the panes again; the user is
// back on the term of a later page and the row it was in.
TEST_F(ServiceMenu, CommandsThatReadThePanesAgainBringTheSearchPaneBackToItsTerm) {
    // Each command re-reads the search pane. Afterwards the pane must show the same page, the same
    // focused row and the same term, with the key field cleared.
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    FakeBatch batch;
    FakeCurriculum curriculum;
    SavingWorksheets worksheets;
    TSubsystems subsystems = f.Subsystems();
    subsystems.Batch = &batch;
    subsystems.Curriculum = &curriculum;
    subsystems.Worksheets = &worksheets;
    f.SetSubsystems(subsystems);
    ASSERT_TRUE(f.StrG1->isVisibleTo(&f));
    // The first page at start-up. Each round must be positioned away from it, or a re-read that
    // jumped back to the start would still pass.
    const QString firstPage = f.StrG1->Cells(2, 1);
    const std::vector<std::pair<const char *, std::function<void()>>> commands{
        {"batch job", [&f] { f.N3->trigger(); }},
        {"refresh", [&f] { f.ControlBarMainDblClick(); }},
        {"saved edit",
         [&f] {
             // No is the answer to the question about correcting the linked records that follows a
             // save. The edit therefore ends without a link run.
             msgbox::setNextAnswer(msgbox::No);
             f.ToolButtonCorLeft->click();
         }},
    };
    for (const auto &[name, run] : commands) {
        SCOPED_TRACE(name);
        // Typing a key positions the dictionary on a later page. The wait, up to 5 s, lasts until
        // the first row begins with that key.
        f.FindKeyEdit->setText(QStringLiteral("ТЕОРИЯ"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&f] { return f.StrG1->Cells(2, 1).startsWith(QStringLiteral("ТЕОРИЯ")); }, 5000));
        // Row 3 must exist, since it is the row that is focused and checked after the command.
        ASSERT_GT(f.StrG1->RowCount(), 3);
        f.StrG1->FocusCell(2, 3);
        ASSERT_TRUE(linkRefillEnded());
        const QString first = f.StrG1->Cells(2, 1);
        const QString term = f.StrG1->Cells(2, 3);
        ASSERT_NE(first, firstPage);
        ASSERT_FALSE(term.isEmpty());
        f.State().ActivePane = kLeftPane;
        run();
        EXPECT_EQ(f.StrG1->Cells(2, 1), first);
        EXPECT_EQ(f.StrG1->Row(), 3);
        EXPECT_EQ(f.StrG1->Cells(2, 3), term);
        EXPECT_TRUE(f.FindKeyEdit->text().isEmpty());
        EXPECT_TRUE(linkRefillEnded());
    }
    // Only the N3 round runs a job and only the saved edit calls the editor, so both counts are 1
    // after all three rounds.
    EXPECT_EQ(batch.jobs, 1);
    EXPECT_EQ(worksheets.edits, 1);
    // The job and the refresh may have changed curriculum records; the edit
    // of the search pane's own record says nothing of the curriculum.
    EXPECT_EQ(curriculum.cleared, 2);
    f.SetSubsystems({});
}

// The report window opens the database of the report chosen in the pane;
// closed, it leaves the pane, and what the window shows of it, as it was.
TEST_F(ServiceMenu, TheReportWindowLeavesThePaneItsOwnDatabase) {
    // The report window gets the state and the main window. While the dialog is open, choosing the
    // second node switches the left pane to that report's database; the close button then ends the
    // dialog.
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TBooksState &state = f.State();
    TFormReport report(state, &f);
    // FormReport is the global the menu command uses to reach the report window. It is cleared
    // after the run so it does not point at this local.
    FormReport = &report;
    state.ActivePane = kLeftPane;
    state.CurrentPane = kLeftPane;
    const std::string left = state.Pane(kLeftPane).DbName;
    const QString shown = f.ComboBoxSchType1->currentText();
    ASSERT_EQ(left, "VUZ");
    std::string during;
    // The callback runs once the dialog opens. It records the left pane's database while the
    // dialog is still up and then closes it with BitBtn2.
    onNextDialog([&](QWidget *) {
        report.TreeView1->setCurrentItem(report.NodeAt(1));
        during = state.Pane(kLeftPane).DbName;
        report.BitBtn2->click();
    });
    f.MenuServReport->trigger();
    FormReport = nullptr;
    // While the dialog is open the pane is on KVCAT; once it is closed, both the pane's database
    // and the search-type text it shows are back.
    EXPECT_EQ(during, "KVCAT");
    EXPECT_EQ(state.Pane(kLeftPane).DbName, left);
    EXPECT_EQ(f.ComboBoxSchType1->currentText(), shown);
}

// The main window brought forward while the report window is shown (from
// the task bar, say) gives the front to the report window.
TEST_F(ServiceMenu, ActivatingTheMainWindowBringsTheShownReportWindowForward) {
    // The report window is shown non-modally. The main window is activated while another top-level
    // widget is in front; the report window must become the active one within 5 s.
    start();
    ASSERT_TRUE(form_->Started());
    TFormReport report(form_->State());
    FormReport = &report;
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    // Another program's window in front, then the main window activated.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&other] { return other.isActiveWindow(); }, 5000));
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&report] { return report.isActiveWindow(); }, 5000));
    FormReport = nullptr;
}

// After a run only the marks of the pane the job ran over are cleared: a
// job over the search pane leaves the link pane's marks.
TEST_F(ServiceMenu, AFinishedBatchJobClearsOnlyTheMarksOfItsPane) {
    // Marks are set by hand in the search pane and in both link-pane lists. One job runs over each
    // pane, and after each run only that pane's marks are checked to be gone.
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TBooksState &state = f.State();
    FakeBatch batch;
    TSubsystems subsystems = f.Subsystems();
    subsystems.Batch = &batch;
    f.SetSubsystems(subsystems);
    ASSERT_TRUE(linkRefillEnded());
    const auto markLink = [&state] {
        state.Link.BriefMarkedMfns.Add(1);
        state.Marks[kLinkPane].MarkedMfns.Add(1);
    };
    markLink();
    state.Marks[kLeftPane].MarkedMfns.Add(2);
    state.ActivePane = kLeftPane;
    f.ToolButtonGlobMy->click();
    ASSERT_EQ(batch.jobs, 1);
    // Gives queued events 300 ms to run before the marks are read, so clearing that happens after
    // the click returns is counted too.
    QTest::qWait(300);
    EXPECT_EQ(state.Marks[kLeftPane].MarkedMfns.Count(), 0);
    EXPECT_EQ(state.Link.BriefMarkedMfns.Count(), 1);
    EXPECT_EQ(state.Marks[kLinkPane].MarkedMfns.Count(), 1);

    // With the link pane active, the job is told the link pane. Both its brief-list marks and its
    // table marks are cleared.
    state.ActivePane = kLinkPane;
    f.ToolButtonGlobMy->click();
    ASSERT_EQ(batch.jobs, 2);
    EXPECT_EQ(batch.jobView.Pane, kLinkPane);
    EXPECT_EQ(state.Link.BriefMarkedMfns.Count(), 0);
    EXPECT_EQ(state.Marks[kLinkPane].MarkedMfns.Count(), 0);
    f.SetSubsystems({});
}

// The LogFile setting names a file that does not exist. The launcher must refuse with one warning
// whose text ends with that name.
TEST_F(ServiceMenu, LogViewRefusesAMissingLogFile) {
    data_.setIni(QStringLiteral("Main"), QStringLiteral("LogFile"), QStringLiteral("NoSuchLog"));
    start();
    form_->MenuServLog->trigger();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown().first().text.endsWith(QStringLiteral("NoSuchLog")));
    EXPECT_EQ(msgbox::shown().first().icon, msgbox::Warning);
}

// The help file in the start folder: a desktop that cannot open it is said.
TEST_F(ServiceMenu, AHelpFileTheDesktopCannotOpenIsSaidSo) {
    const QString help = home_.filePath(QStringLiteral("kvornk.chm"));
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList opened;
    SetDesktopOpenerForTest([&opened](const QUrl &url) {
        opened << url.toLocalFile();
        return false;
    });
    start();
    form_->HelpToolButton->click();
    // The opener is restored and the file removed before the checks, so a failing expectation
    // leaves neither behind.
    SetDesktopOpenerForTest({});
    QFile::remove(help);
    EXPECT_EQ(opened, QStringList{help});
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown().first().text, QStringLiteral("Не удалось открыть файл ") + help);
}

namespace {

// Counts only Browse and EmptyStartAddress. The refresh must empty the start address, and the
// guarded commands must call neither.
struct FakeNavigator : TWebNavigator {
    void LoadNavigatorSettings(const TIniFile &) override {}
    void Browse() override { ++browsed; }
    void EmptyStartAddress() override { ++emptied; }
    int emptied = 0;
    int browsed = 0;
};

// A record viewer that counts what it is asked.
struct CountingViewer : TRecordViewer {
    // Every call that shows, closes or edits shares one counter, since the guarded-command test
    // needs only to know that none was made.
    void ShowRecords(int, const std::string &) override { ++calls; }
    void Raise() override {}
    void Close() override { ++calls; }
    void ShowText(const TStringList &) override { ++calls; }
    void HideReaderBookAnalogButtons() override {}
    int EditContingents() override { return ++calls, 0; }
    void ShowRecordsModal(const std::string &, const TStringList &, TStringList *) override {
        ++calls;
    }
    int calls = 0;
};

} // namespace

// Two reads of the same server file must cost one logged "L" request, because the second comes
// from the cache. After the refresh a third read must cost a new request.
TEST_F(ServiceMenu, RefreshReadsServerFilesAgainAndReopensThePanes) {
    start();
    FakeNavigator navigator;
    TSubsystems subsystems = form_->Subsystems();
    subsystems.Navigator = &navigator;
    form_->SetSubsystems(subsystems);
    TStringList lines;
    const int before = loggedRequests("L").size();
    GetServerTextFile("10", "KVCAT", "fak.mnu", lines);
    GetServerTextFile("10", "KVCAT", "fak.mnu", lines);
    EXPECT_EQ(loggedRequests("L").size(), before + 1);
    const std::string left = form_->State().Pane(kLeftPane).DbName;
    const int opens = loggedRequests("L").size();
    // The double click on the main control bar is the refresh. It must reopen the panes, which
    // logs further file requests, and keep the left pane on its database.
    form_->ControlBarMainDblClick();
    // The panes' databases are opened again: their files are read anew.
    EXPECT_GT(loggedRequests("L").size(), opens);
    EXPECT_EQ(form_->State().Pane(kLeftPane).DbName, left);
    // The status bars show the marks left: none in the link pane, said as 0.
    EXPECT_EQ(form_->StatusBarLink->PanelText(2), QStringLiteral("  Отмечено: 0"));
    EXPECT_EQ(form_->StatusBarLeft->PanelText(2), QStringLiteral("  Отмечено: "));
    const int afterRefresh = loggedRequests("L").size();
    GetServerTextFile("10", "KVCAT", "fak.mnu", lines);
    EXPECT_EQ(loggedRequests("L").size(), afterRefresh + 1);
    // The navigator's next opening starts at its start address.
    EXPECT_EQ(navigator.emptied, 1);
    form_->SetSubsystems({});
}

// The main window's commands wait for no request another window started:
// while one runs they open nothing, read nothing, change nothing and say nothing.
TEST_F(ServiceMenu, GuardedCommandsDoNothingWhileARequestRuns) {
    // The transfer pane shows the catalogue's title dictionary.
    for (auto [key, value] :
         {std::pair{"ItemNumbMvCat", "2"}, std::pair{"ItemNameMvCat0", "Заглавие"},
          std::pair{"ItemPrefMvCat0", "T="}, std::pair{"ItemNameMvCat1", "Автор"},
          std::pair{"ItemPrefMvCat1", "A="}})
        data_.setIni(QStringLiteral("SearchKO"), QString::fromUtf8(key), QString::fromUtf8(value));
    // The About command shows the splash form; Help opens the help file.
    withSplash_ = true;
    // A help file must exist so that, without the guard, the Help commands would reach the opener.
    // The opener returns true and counts, so any call shows up in helpOpened.
    const QString help = home_.filePath(QStringLiteral("kvornk.chm"));
    QFile helpFile(help);
    ASSERT_TRUE(helpFile.open(QIODevice::WriteOnly));
    helpFile.close();
    int helpOpened = 0;
    SetDesktopOpenerForTest([&helpOpened](const QUrl &) {
        ++helpOpened;
        return true;
    });
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    // A report window is installed so the report commands have a window to open if the guard let
    // them through.
    TFormReport report(f.State());
    FormReport = &report;
    // The transfer pane is put on the catalogue and its first item, the title dictionary set up
    // above, so its term and table commands have rows to act on.
    f.ComboBoxDbName2->setCurrentIndex(
        f.ComboBoxDbName2->findText(QStringLiteral("KVCAT"), Qt::MatchStartsWith));
    f.ComboBoxDbName2Change();
    f.ComboBoxSchType2->setCurrentIndex(0);
    f.ComboBoxSchType2Change();
    ASSERT_TRUE(linkRefillEnded());
    FakeWindow reformat, lists, plan, students, import, statistics, deletion;
    FakeNavigator navigator;
    FakeCurriculum curriculum;
    FakeBatch batch;
    CountingViewer viewer;
    TSubsystems subsystems = f.Subsystems();
    subsystems.Viewer = &viewer;
    subsystems.Reformat = &reformat;
    subsystems.ReferenceLists = &lists;
    subsystems.CurriculumPlan = &plan;
    subsystems.StudentNumbers = &students;
    subsystems.Import = &import;
    subsystems.Statistics = &statistics;
    subsystems.DataDeletion = &deletion;
    subsystems.Navigator = &navigator;
    subsystems.Curriculum = &curriculum;
    subsystems.Batch = &batch;
    f.SetSubsystems(subsystems);
    const std::string linkDatabase = f.State().Pane(kLinkPane).DbName;
    std::string handoverDatabase;
    QList<bool> panelShown;
    QList<bool> choiceTaken;
    QList<bool> toggled;
    // Moves the combo one step with the keyboard: Down unless it is on the last item, then Up. It
    // requires two items and an enabled combo, so an unguarded key press would surely change the
    // choice, and it records whether it did.
    const auto chooseNext = [&choiceTaken](QComboBox *combo) {
        const int before = combo->currentIndex();
        ASSERT_GT(combo->count(), 1) << combo->objectName().toStdString();
        ASSERT_TRUE(combo->isEnabled()) << combo->objectName().toStdString();
        QTest::keyClick(combo, before + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
        choiceTaken.append(combo->currentIndex() != before);
    };
    const std::vector<std::pair<const char *, std::function<void()>>> commands{
        {"reformat button", [&f] { f.ToolButtonConv->click(); }},
        {"reformat item", [&f] { f.MenuServConv->trigger(); }},
        {"refresh", [&f] { f.ControlBarMainDblClick(); }},
        {"batch job button", [&f] { f.ToolButtonGlobMy->click(); }},
        {"batch job item", [&f] { f.N3->trigger(); }},
        {"reference lists", [&f] { f.MenuServMnu->trigger(); }},
        {"curriculum", [&f] { f.ToolButtonTree->click(); }},
        {"numbers of students", [&f] { f.ToolButtonInRdr->trigger(); }},
        {"import", [&f] { f.MenuServImp->trigger(); }},
        {"statistics", [&f] { f.ToolButton1->click(); }},
        {"discipline data deletion", [&f] { f.ToolButtonDelLink->click(); }},
        {"link records", [&f] { f.MenuServLink->trigger(); }},
        {"title search", [&f] { f.ToolButtonFindEDL->click(); }},
        {"similar documents", [&f] { f.ToolButtonLinkLikeThis->click(); }},
        {"table view", [&f] { f.ToolButtonBuf->click(); }},
        {"log view button", [&f] { f.ToolButtonLog->click(); }},
        {"log view item", [&f] { f.MenuServLog->trigger(); }},
        {"report button", [&f] { f.ToolButtonReport->click(); }},
        {"report item", [&f] { f.MenuServReport->trigger(); }},
        {"settings button", [&f] { f.ToolButtonSetPrive->click(); }},
        {"settings item", [&f] { f.MenuServSetPriv->trigger(); }},
        {"navigator", [&f] { f.ToolNavigator->click(); }},
        {"help button", [&f] { f.HelpToolButton->click(); }},
        {"help item", [&f] { f.N1->trigger(); }},
        {"about", [&f] { f.N2->trigger(); }},
        {"analogues button", [&f] { f.ToolButtonAnal->click(); }},
        {"electronic textbook button", [&f] { f.ToolButtonElectro->click(); }},
        {"print programme", [&f] { f.MenuServOut->trigger(); }},
        {"global correction programme", [&f] { f.MenuServGlob->trigger(); }},
        {"search pane view", [&f] { f.ToolButtonLook1->click(); }},
        {"transfer pane view", [&f] { f.ToolButtonLook2->click(); }},
        {"link pane view", [&f] { f.ToolButtonLookLink->click(); }},
        {"transfer term double click", [&f] { f.StrG2DblClick(1); }},
        {"transfer table double click", [&f] { f.StrgTab2DblClick(1); }},
        {"link list double click", [&f] { f.StrgLinkDblClick(1); }},
        {"link table double click",
         [&f] {
             // Makes sure row 1 exists and holds MFN 1, then makes it current with signals
             // blocked, so that only the double click itself can start anything.
             f.StrgTabLink->SetRowCount(std::max(2, f.StrgTabLink->RowCount()));
             f.StrgTabLink->SetObject(0, 1, 1);
             {
                 const QSignalBlocker quiet(f.StrgTabLink);
                 f.StrgTabLink->setCurrentCell(1, 1);
             }
             f.StrgTabLinkDblClick(1);
         }},
        {"transfer pane data deletion", [&f] { f.ToolButtonDel->click(); }},
        {"new contingents", [&f] { f.ToolButtonAdd->click(); }},
        // Select all as the record tables offer it.
        {"search pane select all",
         [&f] {
             // A disabled button ignores click(). The button is enabled first so the click really
             // reaches the select-all handler and the guard alone has to stop it.
             f.ToolButtonSel->setEnabled(true);
             f.ToolButtonSel->click();
         }},
        {"search pane clear marks", [&f] { f.ToolButtonNoSel->click(); }},
        {"search pane mask", [&f] { f.ToolButtonMask->click(); }},
        {"query refinement", [&f] { f.ToolButtonMaskDic->click(); }},
        {"transfer pane select all",
         [&f] {
             f.ToolButtonSel2->setEnabled(true);
             f.ToolButtonSel2->click();
         }},
        {"transfer pane clear marks", [&f] { f.ToolButtonNoSel2->click(); }},
        {"transfer pane mask", [&f] { f.ToolButtonMask2->click(); }},
        {"transfer term mark", [&f] { f.MarkGridMouseDown(f.StrG2, true, 0, 1); }},
        {"transfer table mark", [&f] { f.MarkGridMouseDown(f.StrgTab2, true, 0, 1); }},
        {"link pane select all", [&f] { f.ToolButtonSelLink->click(); }},
        {"link pane clear marks", [&f] { f.ToolButtonNoSelLimk->click(); }},
        {"link pane mask", [&f] { f.ToolButtonMaskLink->click(); }},
        {"branch choice", [&f] { f.ToolButtonFilial->click(); }},
        // The panel of further catalogue databases neither opens nor, open,
        // takes its choice or its cancel.
        {"further databases",
         [&f, &panelShown] {
             // The panel is hidden first, so the recorded value reflects only whether LoopSBdbn
             // opened it. The expected false means it stayed shut.
             f.VarPanel->hide();
             f.LoopSBdbn->click();
             panelShown.append(f.VarPanel->isVisibleTo(&f));
         }},
        {"further databases OK",
         [&f, &panelShown] {
             // The panel is shown by hand and the OK button clicked. The recorded value is whether
             // the panel went away, which must not happen while the request runs.
             f.VarPanel->show();
             f.OKBitBtn->click();
             panelShown.append(!f.VarPanel->isVisibleTo(&f));
             f.VarPanel->hide();
         }},
        {"further databases cancel",
         [&f, &panelShown] {
             f.VarPanel->show();
             f.BitBtnCancel->click();
             panelShown.append(!f.VarPanel->isVisibleTo(&f));
             f.VarPanel->hide();
         }},
        // A database or search type chosen with the keyboard does not take.
        {"search pane database", [&chooseNext, &f] { chooseNext(f.ComboBoxDbName1); }},
        {"search type", [&chooseNext, &f] { chooseNext(f.ComboBoxSchType1); }},
        {"transfer pane database", [&chooseNext, &f] { chooseNext(f.ComboBoxDbName2); }},
        {"transfer search type", [&chooseNext, &f] { chooseNext(f.ComboBoxSchType2); }},
        {"link pane database", [&chooseNext, &f] { chooseNext(f.ComboBoxLink); }},
        // The provision toggles stay as they were.
        {"provision table",
         [&f, &toggled] {
             // Records whether the click flipped the toggle; both provision toggles must keep
             // their state.
             const bool before = f.ToolButtonKum->isChecked();
             f.ToolButtonKum->click();
             toggled.append(f.ToolButtonKum->isChecked() != before);
         }},
        {"current provision values",
         [&f, &toggled] {
             const bool before = f.ToolButton693->isChecked();
             f.ToolButton693->click();
             toggled.append(f.ToolButton693->isChecked() != before);
         }},
        // Over a provision table of several databases the hand-over first
        // opens the database of the table's current row in the link pane.
        {"cataloguer hand-over",
         [&f, &handoverDatabase] {
             // Builds a provision table in the link pane: at least 9 columns and 2 rows, object 1
             // in column 8 of the current row, and a table-database list naming a database other
             // than the link pane's own. A hand-over that ran would therefore switch the pane to
             // that other database.
             TBooksState &state = f.State();
             f.ActivatePaneColours(kLinkPane);
             f.StrgLink->hide();
             f.StrgTabLink->show();
             f.ToolButtonKum->show();
             f.ToolButtonKum->setChecked(true);
             f.StrgTabLink->SetColCount(std::max(9, f.StrgTabLink->ColCount()));
             f.StrgTabLink->SetRowCount(std::max(2, f.StrgTabLink->RowCount()));
             f.StrgTabLink->SetObject(8, std::max(1, f.StrgTabLink->Row()), 1);
             state.Provision.TableDatabases.Clear();
             state.Provision.TableDatabases.Append(
                 state.Pane(kLinkPane).DbName == "KVCAT" ? "VUZ" : "KVCAT");
             f.ToolButtonCorr->click();
             handoverDatabase = state.Pane(kLinkPane).DbName;
         }},
    };
    // Both term grids must be visible inside their panels, so the pane commands have a shown grid
    // and are not stopped merely by finding none.
    ASSERT_TRUE(f.StrG1->isVisibleTo(f.PanelLeft));
    ASSERT_TRUE(f.StrG2->isVisibleTo(f.PanelRight));
    TBooksState &state = f.State();
    for (const auto &[name, run] : commands) {
        SCOPED_TRACE(name);
        msgbox::resetForTest();
        // What the commands would change: the active pane, the transfer
        // pane's key field, the link pane, the marks, the kind of records
        // chosen; and the viewer they would ask.
        f.ActivatePaneColours(kLinkPane);
        {
            // Signals are blocked so that setting the key text does not itself start a search in
            // the transfer pane.
            const QSignalBlocker quiet(f.FindKeyEdit2);
            f.FindKeyEdit2->setText(QStringLiteral("ТЕОРИЯ"));
        }
        ASSERT_FALSE(state.Link.SpecialTable);
        for (const int pane : {kLeftPane, kRightPane, kLinkPane}) {
            state.Marks[pane].MarkedMfns.Clear();
            state.Marks[pane].MarkedMfns.Add(5);
            state.Marks[pane].AllMarked = 0;
        }
        state.RightMarkedRecords.Clear();
        state.RightMarkedRecords.Append("5");
        state.Link.BriefMarkedMfns.Clear();
        state.Link.BriefMarkedMfns.Add(5);
        state.Views.RecordSourceKind = 7;
        viewer.calls = 0;
        // The command runs while another request waits; the helper's figures must show that
        // request still running, no modal dialog and exactly one request from the other side.
        const TAnotherRequestRun waited = runWhileAnotherRequestWaits(10, run);
        EXPECT_TRUE(waited.running);
        EXPECT_EQ(waited.modals, 0);
        EXPECT_EQ(waited.peerRequests, 1);
        EXPECT_TRUE(msgbox::shown().isEmpty());
        EXPECT_EQ(state.ActivePane, kLinkPane);
        EXPECT_EQ(f.FindKeyEdit2->text(), QStringLiteral("ТЕОРИЯ"));
        EXPECT_FALSE(state.Link.SpecialTable);
        for (const int pane : {kLeftPane, kRightPane, kLinkPane}) {
            EXPECT_EQ(state.Marks[pane].MarkedMfns.Count(), 1) << pane;
            EXPECT_EQ(state.Marks[pane].AllMarked, 0) << pane;
        }
        EXPECT_EQ(state.RightMarkedRecords.Count(), 1);
        EXPECT_EQ(state.Link.BriefMarkedMfns.Count(), 1);
        EXPECT_EQ(state.Views.RecordSourceKind, 7);
        EXPECT_EQ(viewer.calls, 0);
    }
    for (const auto &[name, window] :
         {std::pair{"reformat", &reformat}, {"reference lists", &lists}, {"curriculum", &plan},
          {"numbers of students", &students}, {"import", &import}, {"statistics", &statistics},
          {"discipline data deletion", &deletion}})
        EXPECT_EQ(window->shown, 0) << name;
    EXPECT_EQ(navigator.emptied, 0);
    EXPECT_EQ(curriculum.cleared, 0);
    EXPECT_EQ(batch.jobs, 0);
    EXPECT_EQ(batch.links, 0);
    EXPECT_EQ(batch.marked, 0);
    EXPECT_EQ(batch.deletions, 0);
    // The hand-over kept the link pane on its database, although the table named a different one.
    EXPECT_EQ(handoverDatabase, linkDatabase);
    EXPECT_EQ(panelShown, QList<bool>({false, false, false}));
    EXPECT_EQ(choiceTaken, QList<bool>({false, false, false, false, false}));
    EXPECT_EQ(toggled, QList<bool>({false, false}));
    EXPECT_FALSE(FormShowTab->isVisible());
    EXPECT_EQ(navigator.browsed, 0);
    EXPECT_EQ(helpOpened, 0);
    // The opener and the help file are restored and removed, and the global report window pointer
    // is cleared before the local window goes out of scope.
    SetDesktopOpenerForTest({});
    QFile::remove(help);
    FormReport = nullptr;
    // Once the request is over the reformat opens.
    f.ToolButtonConv->click();
    EXPECT_EQ(reformat.shown, 1);
    f.SetSubsystems({});
}

// With ItemSecTabBSemVal0 set, the title search button is offered. The transfer pane gets a title
// item, T=, as its first search item.
TEST_F(ServiceMenu, TitleSearchPositionsTheTransferDictionaryOnTheSearchPaneTitle) {
    // The title item switches the search on; the transfer pane gets a title item.
    for (auto [key, value] :
         {std::pair{"ItemSecTabBSemVal0", "1"}, std::pair{"ItemNumbMvCat", "1"},
          std::pair{"ItemNameMvCat0", "Заглавие"}, std::pair{"ItemPrefMvCat0", "T="}})
        data_.setIni(QStringLiteral("SearchKO"), QString::fromUtf8(key), QString::fromUtf8(value));
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    // Both panes are moved to the catalogue through their own change handlers, called through
    // member pointers so the steps are the same for each.
    for (auto [database, change] :
         {std::pair{f.ComboBoxDbName1, &TFormBooks::ComboBoxDbName1Change},
          std::pair{f.ComboBoxDbName2, &TFormBooks::ComboBoxDbName2Change}}) {
        const int catalogue = database->findText(QStringLiteral("KVCAT"), Qt::MatchStartsWith);
        ASSERT_GE(catalogue, 0);
        database->setCurrentIndex(catalogue);
        (f.*change)();
    }
    f.ComboBoxSchType2->setCurrentIndex(0);
    f.ComboBoxSchType2Change();
    ASSERT_TRUE(f.StrG1->isVisibleTo(f.PanelLeft));
    ASSERT_TRUE(f.StrG2->isVisibleTo(f.PanelRight));
    EXPECT_TRUE(f.ToolButtonFindEDL->isVisibleTo(&f));
    // Both panes show the title dictionary: the title found is the search pane's own.
    const QString title = f.StrG1->Cells(2, 3);
    ASSERT_FALSE(title.isEmpty());
    f.StrG1->FocusCell(2, 3);
    f.ToolButtonFindEDL->click();
    EXPECT_EQ(f.FindKeyEdit2->text(), title);
    EXPECT_EQ(f.StrG2->Cells(2, 1), title);
    EXPECT_TRUE(msgbox::shown().isEmpty());
}
