// The record viewer's edit panel against the test server program: adding a
// contingent through the table input, changing the department through the
// value choice, and Apply, which writes the record and hands each queued job
// to the batch-job window (a recording stand-in here). The windows the panel
// opens are driven from timers.
#include "viewer/ViewerEdit.h"
#include "common/MessageBox.h"
#include "controls/MyAdvStringGrid.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/TBIFormMy.h"
#include "main/AddContingent.h"
#include "tests/entry/ModalDriver.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/RecordViewerEntry.h"
#include "viewer/ui/ViewerBrowser.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The batch-job window as Apply sees it: every job it is given, recorded.
class RecordingJobHost : public TPreparedJobs {
public:
    struct Run {
        std::string job;
        int mfn;
        std::string text991;
    };
    void ClearCurrentJob() override { ++cleared; }
    int RunPreparedJob(const std::string &job, int mfn, const std::string &text991) override {
        runs.push_back({job, mfn, text991});
        return 1;
    }
    std::vector<Run> runs;
    int cleared = 0;
};

class ViewerEdit : public ViewerServerTest {
protected:
    void SetUp() override {
        ViewerServerTest::SetUp();
        if (HasFatalFailure())
            return;
        tableInput_ = std::make_unique<TTBIFormMy>();
        TBIFormMy = tableInput_.get();
        valueChoice_ = std::make_unique<TAdvEntryFormMy>();
        valueChoice_->CurrentDatabase = [] { return std::string("VUZ"); };
        AdvEntryFormMy = valueChoice_.get();
    }
    void TearDown() override {
        delete FormForEntryMemo;
        TBIFormMy = nullptr;
        AdvEntryFormMy = nullptr;
        tableInput_.reset();
        valueChoice_.reset();
        ViewerServerTest::TearDown();
    }

    // A discipline record of the university database, read as the main
    // window reads it into the right pane.
    int discipline(std::initializer_list<std::pair<int, std::string>> fields) {
        const int mfn = writeRecord("VUZ", fields);
        EXPECT_EQ(RequestReadRecord("VUZ", mfn, false, record_), 1);
        return mfn;
    }
    TViewerInput editInput(int mfn) {
        TViewerInput in = input(1);
        in.Database = "VUZ";
        in.DisplayFormats.Clear();
        in.DisplayFormats.Append(Utf8ToAnsiText("FULLW - Полное описание"));
        in.Mfns = mfnList({mfn});
        in.EditRecord = &record_;
        in.KeptContingents = &kept_;
        in.JobHost = &host_;
        in.MarkedMfns = marks_;
        return in;
    }
    // Opens the viewer with its edit panel and runs the action once it shows
    // the record; the viewer's modal result.
    int edit(int mfn, std::function<void(TFormForEntryMemo *)> action) {
        TFormForEntryMemo *viewer = CreateFormForEntryMemo(nullptr);
        viewer->resize(820, 520);
        actWhenReady(
            viewer, [viewer] { return viewer->PanelForAdd->isVisible(); },
            [viewer, action] { action(viewer); });
        return ShowRecordViewerForEdit(nullptr, editInput(mfn));
    }
    // A field of the record as the server holds it (field 84: every occurrence).
    std::string field(int mfn, int tag) {
        TStringList record;
        EXPECT_EQ(RequestReadRecord("VUZ", mfn, false, record), 1);
        return tag == 84 ? ContingentOccurrences(record).Join("|")
                         : GetFieldValue(record, FindFieldOccurrence(record, tag, 1), "");
    }

    std::unique_ptr<TTBIFormMy> tableInput_;
    std::unique_ptr<TAdvEntryFormMy> valueChoice_;
    TStringList record_;
    TStringList kept_;
    RecordingJobHost host_;
    TStringList *marks_ = nullptr;
};

// Saves what the viewer shows, once its page has loaded, when screenshots
// are asked for.
void editScreenshot(TFormForEntryMemo *viewer, const char *name) {
    const QByteArray folder = qgetenv("KV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    TViewerBrowser *browser = viewer->DisplayWebBrowser;
    EXPECT_TRUE(QTest::qWaitFor(
        [browser] { return browser->PagesLoaded() >= browser->PagesShown(); }, 10000));
    QTest::qWait(500);
    viewer->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
}

} // namespace

// A contingent typed into the table input: the record shows it through the
// add-contingent format, the main window keeps it for the next record, and
// Apply writes it and runs the contingent job over the record.
TEST_F(ViewerEdit, AddingAContingentWritesItAndRunsItsJob) {
    const int mfn = discipline({{920, "DISC"}, {3, "^AМатематика^0M-1"}, {5, "ПИ"}});
    const int result = edit(mfn, [&](TFormForEntryMemo *viewer) {
        EXPECT_FALSE(viewer->NextRecordBitBtn->isVisible());
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral(" MFN=%1").arg(mfn));
        actWhenReady(
            TBIFormMy, [] { return TBIFormMy->TBIVarEdit->isVisible(); },
            [] {
                EXPECT_EQ(TBIFormMy->windowTitle(), MessageTable().Message(299));
                QTest::keyClicks(TBIFormMy->TBIVarEdit, "FIT");
                TBIFormMy->OKBitBtnClick();
            });
        viewer->BitBtnCont->click();
        EXPECT_EQ(kept_.Join("|"), "^AFIT");
        EXPECT_EQ(viewer->EditQueue().Jobs.Join("|"), "vAdd83.gbl");
        const TViewerRecord shown = viewer->Engine().Current();
        EXPECT_EQ(shown.mfn, mfn);
        EXPECT_NE(shown.text.find("Контингент: FIT"), std::string::npos) << shown.text;
        editScreenshot(viewer, "viewer-edit.png");
        EXPECT_TRUE(host_.runs.empty());
        viewer->BitBtnDo->click();
    });
    EXPECT_EQ(result, 6);
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].job, "vAdd83.gbl");
    EXPECT_EQ(host_.runs[0].mfn, mfn);
    EXPECT_EQ(host_.runs[0].text991, "");
    EXPECT_EQ(field(mfn, 84), "^AFIT");
}

// Apply with nothing queued writes the record and answers 6 without the
// batch-job window. The department then changes in a record without field 5,
// which gets the field, and the department job gets the change text; a code
// with an apostrophe would break the job's literal and changes nothing. A
// write the server refuses (the record changed since it was read) is told
// with its code and keeps the viewer open on the edits; leaving then gives
// back the marks the viewer was opened with.
TEST_F(ViewerEdit, ApplyChangingTheDepartmentAndARefusedWrite) {
    const int mfn = discipline({{920, "DISC"}, {3, "^AФизика^0F-7"}});
    EXPECT_EQ(edit(mfn, [](TFormForEntryMemo *viewer) { viewer->BitBtnDo->click(); }), 6);
    EXPECT_TRUE(host_.runs.empty());
    EXPECT_EQ(host_.cleared, 1) << "showing the edit panel clears the current job";

    ASSERT_EQ(RequestReadRecord("VUZ", mfn, false, record_), 1);
    // The changed record shows by the discipline format whatever the
    // add-contingent display is set to.
    settings_.SetText(Key("PftAddNewCont"), "brief");
    const int result = edit(mfn, [&](TFormForEntryMemo *viewer) {
        actWhenReady(
            AdvEntryFormMy, [] { return AdvEntryFormMy->MNUStringGrid->RowCount() > 2; },
            [] {
                AdvEntryFormMy->MNUStringGrid->FocusCell(1, 2);
                AdvEntryFormMy->OKBitBtnClick();
            });
        viewer->BitBtnKaf->click();
        EXPECT_EQ(viewer->EditQueue().Jobs.Join("|"), "RepMark1.gbl");
        const std::string shown = viewer->Engine().Current().text;
        EXPECT_NE(shown.find("Дисциплина: Физика (F-7)"), std::string::npos) << shown;
        viewer->BitBtnDo->click();
    });
    EXPECT_EQ(result, 6);
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].job, "RepMark1.gbl");
    EXPECT_EQ(host_.runs[0].text991, "^A^BВМ^CH^XI^YF-7");
    EXPECT_EQ(field(mfn, 5), "ВМ");

    TStringList quoted = record_;
    SetFieldValue(quoted, FindFieldOccurrence(quoted, 3, 1), "^AФизика^0F'7");
    const TDepartmentChange refused = ChangeDepartment(quoted, "VUZ", "ЭК");
    EXPECT_FALSE(refused.Refusal.isEmpty());
    EXPECT_TRUE(refused.Text.empty());
    EXPECT_EQ(GetFieldValue(quoted, FindFieldOccurrence(quoted, 5, 1), ""), "ВМ");

    ASSERT_EQ(RequestReadRecord("VUZ", mfn, false, record_), 1);
    TStringList other = record_;
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, other, answer), 1);
    AddField(record_, 84, -1, "^AЭК");
    msgbox::resetForTest();
    // Leaving without applying (here by Escape) gives back the marks.
    TStringList marks;
    marks.Append("5");
    marks_ = &marks;
    const int stale = edit(mfn, [&](TFormForEntryMemo *viewer) {
        viewer->BitBtnDo->click();
        EXPECT_TRUE(viewer->isVisible());
        marks.Append("9");
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    EXPECT_EQ(marks.Join("|"), "5");
    EXPECT_NE(stale, 6);
    ASSERT_EQ(msgbox::shown().size(), 1u);
    EXPECT_TRUE(msgbox::shown()[0].text.contains(u"-608")) << msgbox::shown()[0].text.toStdString();
    EXPECT_EQ(ContingentOccurrences(record_).Join("|"), "^AЭК");
    EXPECT_EQ(field(mfn, 84), "");
}
