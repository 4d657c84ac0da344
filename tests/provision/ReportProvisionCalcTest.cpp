// Values stored by the report's recalculation and by the batch recomputation
// against the values of the calculation itself, and the records the report's
// recalculation could not give new values, and the day each of its runs takes.
#include "provision/ReportProvisionCalc.h"
#include "provision/LinkCorrection.h"
#include "tests/provision/ProvisionFixture.h"

namespace {

using Occurrences = std::vector<std::string>;

class StorePathsTest : public ProvisionTest {
protected:
    void SetUp() override {
        ProvisionTest::SetUp();
        if (HasFatalFailure())
            return;
        report.Today = [this] { return day; };
        state.CurrentPane = kLinkPane;
    }
    // The report's recalculation over the records; its no-data lines.
    TStringList storeForReport(std::initializer_list<int> mfns, const std::string &halfYear = "0") {
        TProvisionStoreRequest request;
        request.Database = "KVCAT";
        request.Hits.Append("0");
        request.Hits.Append(std::to_string(mfns.size()));
        for (int mfn : mfns)
            request.Hits.AddObject(std::to_string(mfn), mfn);
        request.YearStamp = "2025";
        TStringList lines;
        request.NoDataLines = &lines;
        EXPECT_EQ(report.StoreForReport(request), halfYear);
        return lines;
    }
    // The day the report's clock gives.
    QDate day = kAutumnDay;
    TReportProvisionStore report{state};
};

} // namespace

TEST_F(StorePathsTest, EveryPathStoresTheRecordsOwnValuesWhateverBranchIsChosen) {
    const int mfn = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")},
                                  {691, discipline("Д/О", 1, "01.03", "^LКФ^0ТСТ01.03БД/О-S1")},
                                  {910, "^AU^110"},
                                  {910, "^AC^14^DКФ"}});
    const Occurrences expected = {"^D10^E20^P0.50^F0.50^CO^B2025", "^LКФ^D4^E8^F0.50^CO^B2025"};
    listRecords({mfn});
    store();
    ASSERT_EQ(occurrences(read("KVCAT", mfn), 693), expected);

    // The link pane shows the branch's figures; no stored value takes them.
    state.Provision.BranchCode = ansi("КФ");
    EXPECT_TRUE(storeForReport({mfn}).IsEmpty());
    EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), expected);

    TLinkCorrectionHost host(state);
    host.Today = kAutumnDay;
    TStringList list;
    list.Append(std::to_string(mfn));
    RunLinkCorrection(host, 693, true, "2025", {}, list, nullptr, {}, false);
    EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), expected);
    EXPECT_EQ(state.Provision.BranchCode, ansi("КФ"));
}

TEST_F(StorePathsTest, TheReportsRecalculationListsTheRecordsThatKeptTheirValues) {
    const std::string d = discipline("Д/О", 1, "01.01");
    const std::string old = "^D1^E1^F1^CO^B2024";
    // Written-off copies of two funds: nothing to store.
    const int nothing =
        add("KVCAT", {{691, d}, {910, "^A6^14^TЗ/О"}, {910, "^A6^11^TАБ"}, {693, old}});
    const int locked = add("KVCAT", {{691, d}, {910, "^AU^12"}, {693, old}});
    const int good = add("KVCAT", {{691, d}, {910, "^AU^12"}, {693, old}});
    // Another workstation holds a record's lock.
    TWaitForm other;
    WaitForm = &other;
    logIn();
    TStringList lockedRecord;
    ASSERT_EQ(RequestReadRecord("KVCAT", locked, true, lockedRecord), 1);
    WaitForm = window_.get();

    const TStringList lines = storeForReport({nothing, 999999, locked, good});
    EXPECT_EQ(lines.Text(), "MFN=" + std::to_string(nothing) +
                                ansi(" - нет данных для записи, поле 693 не изменено\r\n") +
                                ansi("MFN=999999 - запись не прочитана (-140)\r\n") + "MFN=" +
                                std::to_string(locked) + ansi(" - не записано (-602)\r\n"));
    EXPECT_EQ(occurrences(read("KVCAT", nothing), 693), Occurrences{old});
    EXPECT_EQ(occurrences(read("KVCAT", locked), 693), Occurrences{old});
    EXPECT_EQ(occurrences(read("KVCAT", good), 693), Occurrences{"^D2^E20^P0.10^F0.10^CO^B2025"});
}

TEST_F(StorePathsTest, EachRecalculationTakesTheDayItRuns) {
    const int mfn = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")},
                                  {691, discipline("Д/О", 2, "01.01")},
                                  {910, "^AU^12"}});
    const auto stamps = [&] {
        std::vector<std::string> out;
        const TStringList record = read("KVCAT", mfn);
        for (int n = 1; n <= GetFieldCount(record); ++n)
            if (GetFieldTag(record, n) == 693)
                out.push_back(GetSubfield(record[n + 3], "C") + GetSubfield(record[n + 3], "G"));
        return out;
    };
    // The same report window runs in autumn, then again in spring.
    storeForReport({mfn}, "0");
    EXPECT_EQ(state.HalfYearCode, "0");
    EXPECT_EQ(stamps(), std::vector<std::string>{"O20251015"});

    day = kSpringDay;
    storeForReport({mfn}, "9");
    EXPECT_EQ(state.HalfYearCode, "9");
    EXPECT_EQ(stamps(), std::vector<std::string>{"V20260310"});
}
