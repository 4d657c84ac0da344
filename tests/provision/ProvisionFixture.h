// The provision calculation against the test server program: a faculty of the
// tests' own ("ТСТ") with contingents in the university database and readers
// in the readers database, textbooks written into the catalogue by each test,
// the shared state of the main window, and a view and a progress bar that
// record what the calculation shows.
#pragma once

#include "tests/support/TestRecords.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "main/BooksState.h"
#include "provision/CalcKKO.h"
#include "provision/KKOView.h"
#include "server/Commands.h"
#include "tests/server/WaitFormFixture.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>


// Records the calls the calculation makes on the link pane.
class RecordingView : public TKKOView {
public:
    void ProcessMessages() override {
        ++messages;
        if (onMessages)
            onMessages();
    }
    void ShowMfnLabel(const QString &caption) override {
        mfnLabelShown = true;
        if (!caption.isEmpty())
            mfnLabels.append(caption);
    }
    void HideMfnLabel() override { mfnLabelShown = false; }
    void ShowTotalsPanel(bool stopButton) override {
        totalsShown = true;
        stopButtonShown = stopButton;
    }
    void HideStopButton() override { stopButtonShown = false; }
    void SetHeaderSection(int section, const QString &caption) override {
        headerSections.append(QString::number(section) + ":" + caption);
    }
    void SetHalfYearLabel(const QString &caption) override { halfYearLabel = caption; }
    void SetMaskRow(const QStringList &values) override { maskRow = values; }
    void TableChanged(const TKKOTable &) override { ++tableChanges; }
    void ShowDatabasesLabel(const QString &caption) override { databasesLabel = caption; }
    void ShowResultTable(const TKKOTable &) override { resultShown = true; }
    void SetTotalsCaption(const QString &caption) override { totalsCaption = caption; }

    std::function<void()> onMessages;
    int messages = 0;
    bool mfnLabelShown = false;
    QStringList mfnLabels;
    bool totalsShown = false;
    bool stopButtonShown = false;
    QStringList headerSections;
    QString halfYearLabel;
    QStringList maskRow;
    int tableChanges = 0;
    QString databasesLabel;
    bool resultShown = false;
    QString totalsCaption;
};

class RecordingProgress : public TKKOProgress {
public:
    void PlaceProgress(bool besideStopButton) override {
        visible = true;
        placedBeside.push_back(besideStopButton);
        positions.push_back(0);
    }
    void SetProgress(int percent) override { positions.push_back(percent); }
    bool ProgressVisible() const override { return visible; }
    void HideProgress() override { visible = false; }

    bool visible = false;
    std::vector<bool> placedBeside;
    std::vector<int> positions;
};

// Contingents of the tests' faculty: form, semester, speciality, students, branch.
struct TestContingent {
    const char *form;
    int semester;
    const char *speciality;
    int students;
    const char *branch = "";
};

inline const TestContingent kTestContingents[] = {
    {"Д/О", 1, "01.01", 20}, {"Д/О", 2, "01.01", 20},      {"З/О", 1, "01.01", 10},
    {"Д/О", 1, "01.02", 40}, {"Д/О", 1, "01.03", 8, "КФ"}, {"Д/О", 3, "01.01", 12},
};

class ProvisionTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        ResetFormatter();
        UseServerForFormats();
        logIn();
        WorkstationIni().SetStrings({});
        for (const TestContingent &c : kTestContingents) {
            std::string field = std::string(c.branch[0] ? "^L" : "") + c.branch + "^AТСТ^O" +
                                c.form + "^F" + std::to_string(c.semester) + "^C" + c.speciality +
                                "^VБ";
            add("VUZ", {{920, "VUZ"}, {68, field + "^Z" + std::to_string(c.students)}});
            // Readers: one for every four students of the contingent.
            for (int i = 0; i < c.students / 4; ++i)
                add("RDR", {{920, "RDR"}, {90, field}, {69, "^DТ01"}});
        }
        state.Pane(kLinkPane).DbName = "KVCAT";
        state.CategoryDelimiters.Append("З/О");
        state.CategoryDelimiters.Append("O");
        state.CategoryDelimiters.Append("*****");
        state.Settings.SetOn(Key("AccessRDR"), false);
        engine.Today = kAutumnDay;
        engine.Selection.TableWorksheet = "!BOKODISC";
        engine.Selection.RowColours = {11, 12};
    }
    void TearDown() override {
        Formatter().server = nullptr;
        Formatter().files = nullptr;
        resetClientConfigurationForTest();
        TestServerWaitFormTest::TearDown();
    }

    int add(const std::string &db, std::initializer_list<std::pair<int, std::string>> fields) {
        return addRecord(db, fields);
    }
    TStringList read(const std::string &db, int mfn) {
        TStringList record;
        EXPECT_EQ(RequestReadRecord(db, mfn, false, record), 1);
        return record;
    }
    // The texts of a field's occurrences without the date subfield ^G (the day of the run).
    std::vector<std::string> occurrences(const TStringList &record, int tag) {
        std::vector<std::string> out;
        for (int n = 1; n <= GetFieldCount(record); ++n)
            if (GetFieldTag(record, n) == tag) {
                std::string text = record[n + 3];
                const std::size_t g = text.rfind("^G");
                out.push_back(g == std::string::npos ? text : text.substr(0, g));
            }
        return out;
    }
    void listRecords(std::initializer_list<int> mfns) {
        state.Provision.Records.Clear();
        state.Provision.BriefLines.Clear();
        for (int mfn : mfns) {
            state.Provision.Records.AddObject(std::to_string(mfn), mfn);
            state.Provision.BriefLines.AddObject("Книга " + std::to_string(mfn), mfn);
        }
    }
    // Show mode over the listed records.
    void show(const std::string &selection = {}, const std::string &literature = {}) {
        protocol.Clear();
        engine.CalcKKO(selection, {}, false, false, 692, 692, {}, false, {}, "1", "1", "1", "1", {},
                       "1", {}, literature, "1", &noData, &progress, protocol, false, halfYear);
    }
    // Store mode over the listed records into 693 (or the tag given).
    void store(int tag = 693, const std::string &yearStamp = "2025") {
        protocol.Clear();
        engine.CalcKKO({}, {}, false, true, tag, 692, yearStamp, true, {}, "1", "1", "1", "1", {},
                       "1", {}, {}, "1", &noData, nullptr, protocol, false, halfYear);
    }
    // The cells of a result row from column 1 on, joined by "|".
    std::string row(int r) const {
        QStringList cells;
        for (int c = 1; c < engine.Table.ColCount(); ++c)
            cells.append(engine.Table.Cell(c, r));
        return cells.join('|').toStdString();
    }
    // The row of the table whose column 0 object is the MFN (the first such row).
    int rowOf(int mfn, int skip = 0) const {
        for (int r = 1; r < engine.Table.RowCount(); ++r)
            if (engine.Table.Object(0, r) == mfn && skip-- == 0)
                return r;
        return -1;
    }

    static inline const QDate kAutumnDay{2025, 10, 15};
    static inline const QDate kSpringDay{2026, 3, 10};

    TBooksState state;
    RecordingView view;
    RecordingProgress progress;
    TKKOEngine engine{state, &view};
    TStringList protocol;
    TStringList noData;
    std::string halfYear;
};

// A discipline of the tests' faculty as field 691: form, semester, speciality.
inline std::string discipline(const char *form, int semester, const char *speciality,
                              const std::string &more = {}) {
    return std::string("^AТСТ^O") + form + "^VБ^C" + speciality + "^F" + std::to_string(semester) +
           "^DТестовая дисциплина^IТ01" + more;
}
