// The add-contingent command's walk over the right pane's discipline records
// against the test server program: each record is read into the right pane,
// gets the contingents the record before it was given, and the walk stops at
// the first record the viewer does not apply; the right pane's button runs the
// walk over its marked records.
#include "main/AddContingent.h"
#include "common/ClientConfig.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/HintComboBox.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "server/Commands.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/TestRecords.h"

#include <QToolButton>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Plays the viewer's edit mode: adds one contingent of its own to the pane's
// record, keeps the record's contingents, writes the record (as Apply does)
// and answers as told.
class FakeEditViewer : public TRecordViewer {
public:
    explicit FakeEditViewer(TBooksState &state) : state_(state) {}
    void ShowRecords(int, const std::string &) override {}
    void Raise() override {}
    void Close() override {}
    void ShowText(const TStringList &) override {}
    void HideReaderBookAnalogButtons() override {}
    void ShowRecordsModal(const std::string &, const TStringList &, TStringList *) override {}
    int EditContingents() override {
        TStringList &record = state_.CurrentPaneRecord().RecordList;
        shown.push_back(StrToIntOrZero(state_.Viewer.ViewMfns[1]));
        contingentsShown.push_back(ContingentOccurrences(record).Join("|"));
        AddField(record, 84, -1, "^AФИТ^F" + std::to_string(shown.size()));
        state_.Viewer.KeptContingents = ContingentOccurrences(record);
        TStringList answer;
        EXPECT_EQ(
            RequestWriteRecord(state_.CurrentPaneRecord().DbName, false, true, record, answer), 1);
        const int result = answers.empty() ? 6 : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return result;
    }

    std::deque<int> answers;
    std::vector<int> shown;
    std::vector<std::string> contingentsShown;

private:
    TBooksState &state_;
};

class AddContingentTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        ResetFormatter();
        UseServerForFormats();
        logIn();
        state_.Pane(kRightPane).DbName = "VUZ";
    }
    void TearDown() override {
        Formatter().server = nullptr;
        Formatter().files = nullptr;
        resetClientConfigurationForTest();
        TestServerWaitFormTest::TearDown();
    }
    int discipline(const std::string &code, const std::string &contingent = {}) {
        const int mfn =
            contingent.empty()
                ? addRecord("VUZ", {{920, "DISC"}, {3, "^AДисциплина^0" + code}})
                : addRecord("VUZ", {{920, "DISC"}, {3, "^AДисциплина^0" + code}, {84, contingent}});
        EXPECT_GT(mfn, 0);
        return mfn;
    }
    std::string contingentsOf(int mfn) {
        TStringList record;
        EXPECT_EQ(RequestReadRecord("VUZ", mfn, false, record), 1);
        return ContingentOccurrences(record).Join("|");
    }

    TBooksState state_;
};

} // namespace

// Each record gets the contingents added to the one before it; one that
// holds such a contingent already does not get it twice.
TEST_F(AddContingentTest, EachRecordGetsTheContingentsOfTheOneBefore) {
    const int first = discipline("T-1");
    const int second = discipline("T-2", "^AЭК");
    const int third = discipline("T-3", "^AФИТ^F1");
    state_.RightMarkedRecords.Append(std::to_string(first));
    state_.RightMarkedRecords.Append(std::to_string(second));
    state_.RightMarkedRecords.Append(std::to_string(third));
    const std::vector<int> mfns = AddContingentRecords(state_, TPaneView{}, 0);
    ASSERT_EQ(mfns, (std::vector<int>{first, second, third}));

    FakeEditViewer viewer(state_);
    EXPECT_EQ(AddContingents(state_, viewer, mfns), 3);
    EXPECT_EQ(state_.CurrentPane, kRightPane);
    EXPECT_EQ(viewer.shown, mfns);
    EXPECT_EQ(viewer.contingentsShown,
              (std::vector<std::string>{"", "^AЭК|^AФИТ^F1", "^AФИТ^F1|^AЭК|^AФИТ^F2"}));
    EXPECT_EQ(contingentsOf(first), "^AФИТ^F1");
    EXPECT_EQ(contingentsOf(second), "^AЭК|^AФИТ^F1|^AФИТ^F2");
    EXPECT_EQ(contingentsOf(third), "^AФИТ^F1|^AЭК|^AФИТ^F2|^AФИТ^F3");

    // A new walk starts without kept contingents, and ends at the first
    // record the viewer closes without applying.
    FakeEditViewer stopped(state_);
    stopped.answers = {6, 2};
    EXPECT_EQ(AddContingents(state_, stopped, mfns), 1);
    EXPECT_EQ(stopped.shown, (std::vector<int>{first, second}));
    EXPECT_EQ(stopped.contingentsShown[0], "^AФИТ^F1");
}

// Without marked records the current table row is the one record; a record
// that cannot be read ends the walk with a message and shows nothing.
TEST_F(AddContingentTest, CurrentRowAndARecordThatCannotBeRead) {
    const int mfn = discipline("R-1");
    EXPECT_EQ(AddContingentRecords(state_, TPaneView{}, mfn), std::vector<int>{mfn});
    EXPECT_TRUE(AddContingentRecords(state_, TPaneView{}, 0).empty());
    FakeEditViewer viewer(state_);
    EXPECT_EQ(AddContingents(state_, viewer, {999999}), 0);
    EXPECT_TRUE(viewer.shown.empty());
    EXPECT_FALSE(msgbox::shown().empty());
}

// The right pane's button, shown for its discipline search item, walks the
// marked records of the right pane through the viewer.
TEST_F(MainWindowTest, TheAddContingentButtonWalksTheRightPanesMarkedRecords) {
    data_.setIni("Main", "AccessCorr", "1");
    start();
    ASSERT_TRUE(form_->Started());
    const int university =
        form_->ComboBoxDbName2->findText(QStringLiteral("VUZ"), Qt::MatchStartsWith);
    ASSERT_GE(university, 0);
    form_->ComboBoxDbName2->setCurrentIndex(university);
    form_->ComboBoxDbName2Change();
    TBooksState &state = form_->State();
    const int item = state.Views.Transfer.Prefixes.IndexOf("DISCN=");
    ASSERT_GE(item, 0);
    form_->ComboBoxSchType2->setCurrentIndex(item);
    form_->ComboBoxSchType2Change();
    ASSERT_FALSE(form_->ToolButtonAdd->isHidden());

    const int first = addRecord("VUZ", {{920, "DISC"}, {3, "^AПервая^0W-1"}});
    const int second = addRecord("VUZ", {{920, "DISC"}, {3, "^AВторая^0W-2"}});
    state.RightMarkedRecords.Append(std::to_string(first));
    state.RightMarkedRecords.Append(std::to_string(second));
    FakeEditViewer viewer(state);
    TSubsystems subsystems;
    subsystems.Viewer = &viewer;
    form_->SetSubsystems(subsystems);
    form_->ToolButtonAdd->click();
    EXPECT_EQ(viewer.shown, (std::vector<int>{first, second}));
    EXPECT_EQ(viewer.contingentsShown, (std::vector<std::string>{"", "^AФИТ^F1"}));
    EXPECT_EQ(state.CurrentPane, kRightPane);
}
