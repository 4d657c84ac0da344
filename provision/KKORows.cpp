// Per textbook: the coefficients, the rows of the result table (show mode) and
// the occurrences of the provision field written back (store mode).
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "provision/KKORun.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace kko {

namespace {

double ratio(int a, int b) {
    return b > 0 ? static_cast<double>(a) / b : 0.0;
}

// Everything from the first ".00" on is dropped, so "3.00" becomes "3" while "0.50" stays as it
// is.
std::string cutZeros(std::string text) {
    const std::size_t at = text.find(".00");
    if (at != std::string::npos)
        text.erase(at);
    return text;
}

// A zero count shows as "-", like the other empty cells of the table.
QString number(int n) {
    return n == 0 ? QStringLiteral("-") : QString::number(n);
}

// A stored count or coefficient as a cell, as stored, or "-" when it is
// missing or 0. A text that is no number counts as 0, as it does in the annual
// coefficient.
QString storedCell(const std::string &text) {
    // The whole text must parse as a finite nonzero number to be shown as stored: "0.50" stays
    // "0.50", while "0", "", "1.5x" and "abc" all give "-".
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(value) || value == 0)
        return QStringLiteral("-");
    return utf8ToWide(text);
}

// Copies and, when they differ, the weighted copies in brackets.
QString copiesCell(int copies, int weighted, const char *open) {
    // For example 5 copies and 7 weighted with open " (" give "5 (7)"; fund rows pass "(" and get
    // "5(7)"; equal counts give just "5".
    if (copies == 0)
        return QStringLiteral("-");
    QString text = QString::number(copies);
    if (weighted != copies)
        text += QString::fromLatin1(open) + QString::number(weighted) + QStringLiteral(")");
    return text;
}

// For example (5, 5) gives "^D5" and (5, 7) gives "^D5^K7"; ^K appears only when the weighted
// count differs.
std::string copiesSubfields(int copies, int weighted) {
    std::string text = "^D" + std::to_string(copies);
    if (weighted != copies)
        text += "^K" + std::to_string(weighted);
    return text;
}

// A stored coefficient: "0" for none, "1" for an electronic resource.
std::string coefSubfield(const char *code, double value, bool electronic, bool cut = false) {
    std::string text = "^" + std::string(code);
    if (electronic)
        return text + "1";
    if (value == 0)
        return text + "0";
    return text + (cut ? cutZeros(FormatFloat2(value)) : FormatFloat2(value));
}

// Both halves positive give their mean, e.g. 0.6 and 0.4 give 0.5; with only one positive that one
// is used, and with neither the result is 0. An electronic resource is always 1.
double annualValue(double current, double lastAutumn, bool electronic) {
    if (electronic)
        return 1.0;
    if (current > 0 && lastAutumn > 0)
        return (current + lastAutumn) / 2;
    return current > 0 ? current : lastAutumn > 0 ? lastAutumn : 0.0;
}

bool sameNoCase(const std::string &a, const std::string &b) {
    return UpperCaseUtf8(a) == UpperCaseUtf8(b);
}

// What the cells of a record row hold.
struct TRowValues {
    int copies = 0;
    int weighted = 0;
    int studentsSelection = 0;
    int studentsAll = 0;
    double coefSelection = 0;
    double coefAll = 0;
    bool electronic = false;
    bool cut = false;        // the text from ".00" on is cut
    const char *open = " ("; // before the weighted copies
};

// Built afresh for each record, so firstRow_ and occurrences_ start empty every time. Rows go to
// the run's table in show mode; occurrences_ collects what writeBack stores in store mode.
class TRecordRows {
public:
    TRecordRows(TRun &run, TRecordData &data)
        : run_(run), data_(data), table_(run.table), l_(run.layout) {}

    void Make();
    void AddNoSemesterRow();

private:
    int addRow();
    QString coefCell(double value, bool electronic, bool cut) const;
    void fillRow(int row, const TRowValues &v, bool forecast);
    // The previous autumn's occurrence of the history field that passes the test.
    std::string lastAutumn(const std::function<bool(const std::string &)> &test) const;
    std::string mainHistory() const;
    // A stored coefficient read back: 0, with a notice, when it is no number.
    double storedValue(const std::string &occurrence, const char *code);
    // The last-autumn columns from the previous autumn's occurrence: copies,
    // students and the coefficient `coef` names, by default ^F (^N when ^F
    // is empty).
    void fillLastAutumn(int row, const std::string &occurrence, const char *coef = nullptr);
    void addSums(double selection, double all, double reduced);
    void recordWithoutFunds(int copies, int weighted);
    void recordWithFunds();
    void storeFurther();
    void writeBack();

    TRun &run_;
    TRecordData &data_;
    TKKOTable &table_;
    const TLayout &l_;
    // Only the record's first row carries its brief line, so the further rows of its funds read as
    // belonging to it.
    bool firstRow_ = true;
    // Each entry is one occurrence of the target field without the ^C/^B/^G tail, which writeBack
    // appends to every one.
    std::vector<std::string> occurrences_;
};

int TRecordRows::addRow() {
    // Every row carries the MFN in object column 0 and the database index in object column 8, plus
    // the colour and row marks; analogues also get their marker in object column 7.
    const int row = table_.AddRow();
    table_.SetObject(0, row, data_.Mfn);
    table_.SetObject(8, row, run_.databaseIndex);
    table_.SetObject(4, row, run_.rowColour);
    table_.SetObject(2, row, kRowMarkColumn2);
    table_.SetObject(3, row, kRowMarkColumn3);
    if (data_.IsAnalogue)
        table_.SetObject(7, row, kAnalogueMarker);
    if (firstRow_)
        table_.SetCell(1, row, utf8ToWide(data_.Brief));
    firstRow_ = false;
    table_.SetCell(2, row, QStringLiteral(" - "));
    return row;
}

// An electronic resource shows "1" followed by the run's textElecRes; a zero coefficient shows
// "-".
QString TRecordRows::coefCell(double value, bool electronic, bool cut) const {
    if (electronic)
        return QStringLiteral("1") + utf8ToWide(run_.textElecRes);
    if (value == 0)
        return QStringLiteral("-");
    const std::string text = FormatFloat2(value);
    return QString::fromStdString(cut ? cutZeros(text) : text);
}

void TRecordRows::fillRow(int row, const TRowValues &v, bool forecast) {
    table_.SetCell(l_.copies, row, copiesCell(v.copies, v.weighted, v.open));
    table_.SetCell(l_.studentsSelection, row, number(v.studentsSelection));
    if (l_.coefSelection >= 0)
        table_.SetCell(l_.coefSelection, row, coefCell(v.coefSelection, v.electronic, v.cut));
    table_.SetCell(l_.studentsAll, row, number(v.studentsAll));
    const QString all = coefCell(v.coefAll, v.electronic, v.cut);
    table_.SetCell(l_.coefAll, row, all);
    table_.SetCell(l_.reduced, row,
                   !v.electronic && v.coefAll > 1.0 ? QStringLiteral("1")
                                                    : coefCell(v.coefAll, v.electronic, v.cut));
    if (l_.forecast >= 0)
        table_.SetCell(l_.forecast, row, forecast ? all : QStringLiteral("-"));
    if (v.electronic)
        table_.SetObject(6, row, kElectronicMarker);
}

// An occurrence qualifies when its ^C is "O" and its ^B starts with the previous year followed by
// "/"; for a today in year N the prefix is "N-1/". The first match in field order wins. The text
// of field n sits at Record[n + 3], the same offset writeBack deletes at.
std::string TRecordRows::lastAutumn(const std::function<bool(const std::string &)> &test) const {
    const std::string year = std::to_string(run_.today.year() - 1) + "/";
    for (int n = 1; n <= GetFieldCount(data_.Record); ++n) {
        if (GetFieldTag(data_.Record, n) != run_.historyTag)
            continue;
        const std::string &occurrence = data_.Record[n + 3];
        if (asciiUpperCase(GetSubfield(occurrence, "C")) == "O" &&
            asciiUpperCase(GetSubfield(occurrence, "B")).rfind(year, 0) == 0 && test(occurrence))
            return occurrence;
    }
    return {};
}

// In branch mode 2 the occurrence whose ^L equals the chosen branch code, compared in upper case,
// is used. Otherwise it is the record-wide one: no ^L and no ^A, with ^X empty or "!NOFOND".
std::string TRecordRows::mainHistory() const {
    if (run_.branchMode == 2) {
        const std::string branch = UpperCaseUtf8(AnsiToUtf8Text(run_.branchCode));
        return lastAutumn([&branch](const std::string &occurrence) {
            return UpperCaseUtf8(GetSubfield(occurrence, "L")) == branch;
        });
    }
    return lastAutumn([](const std::string &occurrence) {
        const std::string x = GetSubfield(occurrence, "X");
        return GetSubfield(occurrence, "L").empty() && GetSubfield(occurrence, "A").empty() &&
               (x.empty() || x == "!NOFOND");
    });
}

// An empty subfield gives 0 without a notice. from_chars must consume the whole text with '.' as
// the decimal point, so "0,5" gets a notice and 0.
double TRecordRows::storedValue(const std::string &occurrence, const char *code) {
    const std::string text = GetSubfield(occurrence, code);
    double value = 0;
    if (text.empty())
        return 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
        return value;
    run_.Notice(Utf8ToAnsiText("MFN=" + std::to_string(data_.Mfn) + ": " +
                               std::to_string(run_.historyTag) + "^" + code + " \"" + text +
                               "\" не число, взято 0"));
    return 0;
}

// Nothing is done when the layout has no last-autumn columns (lastCopies -1, as in the default
// layout). The ^K weighted count is added in brackets only when ^D itself shows as a number.
void TRecordRows::fillLastAutumn(int row, const std::string &occurrence, const char *coef) {
    if (l_.lastCopies < 0)
        return;
    // Without an occurrence every subfield reads empty, so the cells show "-".
    QString copies = storedCell(GetSubfield(occurrence, "D"));
    const std::string weighted = GetSubfield(occurrence, "K");
    if (copies != QStringLiteral("-") && !weighted.empty())
        copies += QStringLiteral(" (") + utf8ToWide(weighted) + QStringLiteral(")");
    table_.SetCell(l_.lastCopies, row, copies);
    table_.SetCell(l_.lastStudents, row, storedCell(GetSubfield(occurrence, "E")));
    std::string last = GetSubfield(occurrence, coef ? coef : "F");
    if (!coef && last.empty())
        last = GetSubfield(occurrence, "N");
    table_.SetCell(l_.lastCoef, row, storedCell(last));
}

// The run-wide sums take every record; the "Own" sums leave analogue records out.
void TRecordRows::addSums(double selection, double all, double reduced) {
    run_.sumSelection += selection;
    run_.sumAll += all;
    run_.sumReduced += reduced;
    if (!data_.IsAnalogue) {
        run_.sumSelectionOwn += selection;
        run_.sumAllOwn += all;
        run_.sumReducedOwn += reduced;
    }
}

// One row and one occurrence for the record's copies against its students:
// the record without funds, or its row "Без учета фондов".
void TRecordRows::recordWithoutFunds(int copies, int weighted) {
    // noFund is set when the record does have funds: this is then the extra row recordWithFunds
    // adds for the total copies, and it is marked ^X!NOFOND.
    const bool electronic = data_.Electronic != 0;
    const bool noFund = !data_.Funds.empty();
    TRowValues v;
    v.copies = copies;
    v.weighted = weighted;
    v.studentsSelection = data_.Total.StudentsSelection;
    v.studentsAll = data_.Total.StudentsAll;
    v.coefSelection = electronic ? 1.0 : ratio(weighted, v.studentsSelection);
    v.coefAll = electronic ? 1.0 : ratio(weighted, v.studentsAll);
    v.electronic = electronic;
    v.cut = true;
    // The reduced coefficient caps coefAll at 1, e.g. 1.4 adds 1 to sumReduced.
    const double reduced = std::min(v.coefAll, 1.0);
    addSums(v.coefSelection, v.coefAll, reduced);
    // Analogue copies count on top of the weighted ones: 6 weighted plus 4 analogue copies against
    // 20 students give 0.5.
    const double withAnalogues =
        electronic ? 1.0 : ratio(weighted + data_.Total.AnalogueCopies, v.studentsAll);

    // Any occurrence of the history field counts here, not only last autumn's; this decides
    // whether ^S is written and what the annual column shows.
    const bool hasHistory = CountFieldOccurrences(data_.Record, run_.historyTag) > 0;
    // Last autumn is read only in spring. The extra row of a funded record takes the occurrence
    // marked ^X!NOFOND; otherwise mainHistory picks it.
    const std::string history = !run_.spring() ? std::string()
                                : noFund       ? lastAutumn([](const std::string &occurrence) {
                                      return GetSubfield(occurrence, "X") == "!NOFOND";
                                  })
                                               : mainHistory();
    double lastCoef = 0;
    if (!history.empty()) {
        const std::string f = GetSubfield(history, "F");
        // The ^N coefficient is read for the extra row of a funded record, or when ^F is empty;
        // otherwise ^F.
        lastCoef = storedValue(history, noFund || f.empty() ? "N" : "F");
    }
    const double annual = annualValue(v.coefAll, lastCoef, electronic);

    if (!run_.storeMode) {
        const int row = addRow();
        if (noFund)
            table_.SetCell(2, row, QStringLiteral("Без учета фондов"));
        fillRow(row, v, data_.HasSpring);
        fillLastAutumn(row, history);
        if (l_.annual >= 0)
            table_.SetCell(l_.annual, row,
                           coefCell(hasHistory ? annual : v.coefAll, electronic, true));
    }

    // For example 5 copies, 7 weighted and 20 students without funds or analogues give
    // "^D5^K7^E20", then ^P (with analogues) and ^F.
    std::string occurrence = noFund ? "^X!NOFOND" : "";
    occurrence += copiesSubfields(copies, weighted) + "^E" + std::to_string(v.studentsAll);
    if (data_.Total.AnalogueCopies > 0)
        occurrence += "^Q" + std::to_string(data_.Total.AnalogueCopies);
    if (noFund) {
        // With no students and no electronic resource, zeros are written directly as ^N0^P0.
        const bool none = !electronic && v.studentsAll == 0;
        occurrence += none ? "^N0^P0"
                           : coefSubfield("N", v.coefAll, electronic) +
                                 coefSubfield("P", withAnalogues, electronic);
    } else {
        occurrence += coefSubfield("P", withAnalogues, electronic) +
                      coefSubfield("F", v.coefAll, electronic, true);
    }
    if (run_.spring() && hasHistory)
        occurrence += coefSubfield("S", annual, electronic);
    occurrences_.push_back(occurrence);
}

// One row and occurrence for each fund, then one for the copies outside the funds when that case
// applies, and last the record-wide extra row when there are any total copies.
void TRecordRows::recordWithFunds() {
    const bool electronic = data_.Electronic != 0;
    const TRec_Total &total = data_.Total;
    const bool hasHistory = CountFieldOccurrences(data_.Record, run_.historyTag) > 0;
    // The coefficient of the copies outside the funds, with several funds.
    const bool common = !electronic && data_.Funds.size() > 1 && total.OutsideCopies > 0;
    const double commonCoef = common ? ratio(total.OutsideWeighted, total.StudentsAll) : 0.0;

    for (const Rec_Fond &fund : data_.Funds) {
        // A fund with no copies is skipped unless the resource is electronic, where every fund
        // gets coefficient 1.
        if (fund.Copies == 0 && !electronic)
            continue;
        TRowValues v;
        v.copies = fund.Copies;
        v.weighted = fund.CopiesWeighted;
        v.studentsSelection = fund.StudentsSelection;
        v.studentsAll = fund.StudentsAll;
        v.coefSelection = electronic ? 1.0 : ratio(fund.CopiesWeighted, fund.StudentsSelection);
        v.coefAll = electronic ? 1.0 : ratio(fund.CopiesWeighted, fund.StudentsAll);
        v.electronic = electronic;
        v.open = "(";
        // fundSums is searched linearly by name, and a new name is appended with sum 0. The fund's
        // coefAll is added in show and store mode alike.
        auto sum = std::find_if(run_.fundSums.begin(), run_.fundSums.end(),
                                [&fund](const TFundSum &f) { return f.Name == fund.Name; });
        if (sum == run_.fundSums.end())
            sum = run_.fundSums.insert(run_.fundSums.end(), TFundSum{fund.Name, 0.0});
        sum->Sum += v.coefAll;
        if (!run_.storeMode) {
            const int row = addRow();
            table_.SetCell(2, row, QStringLiteral("Для ") + utf8ToWide(fund.Name));
            fillRow(row, v, fund.HasSpring);
            // Filled only when there are common copies: fund 0.3 plus common 0.2 shows 0.50 in the
            // withCommon column.
            if (commonCoef > 0)
                table_.SetCell(l_.withCommon, row,
                               QString::fromStdString(FormatFloat2(v.coefAll + commonCoef)));
        }
        std::string occurrence =
            "^A" + fund.Name + copiesSubfields(fund.Copies, fund.CopiesWeighted);
        // Electronic gives ^E0^F1, no students gives ^E0^F0, and otherwise the students with the
        // ^F coefficient.
        if (electronic)
            occurrence += "^E0^F1";
        else if (fund.StudentsAll == 0)
            occurrence += "^E0^F0";
        else
            occurrence +=
                "^E" + std::to_string(fund.StudentsAll) + coefSubfield("F", v.coefAll, false);
        if (run_.spring() && hasHistory) {
            // This fund's last autumn is the previous autumn's occurrence whose ^A matches the
            // fund name in any letter case.
            const std::string history = lastAutumn([&fund](const std::string &o) {
                return sameNoCase(GetSubfield(o, "A"), fund.Name);
            });
            const double last = history.empty() ? 0.0 : storedValue(history, "F");
            occurrence += coefSubfield("S", annualValue(v.coefAll, last, electronic), electronic);
        }
        occurrences_.push_back(occurrence);
    }

    // The copies outside the funds: against the students outside the one fund,
    // or, with several funds, against the record's students.
    if (!electronic && (data_.Funds.size() == 1 || common)) {
        // With one fund the outside copies are set against the students outside that fund; with
        // several funds, commonCoef is set against all the record's students.
        const bool single = data_.Funds.size() == 1;
        TRowValues v;
        v.copies = total.OutsideCopies;
        v.weighted = total.OutsideWeighted;
        v.studentsSelection = single ? total.StudentsLastFundOutSelection : total.StudentsSelection;
        v.studentsAll = single ? total.StudentsLastFundOut : total.StudentsAll;
        v.coefAll = single ? ratio(total.OutsideWeighted, v.studentsAll) : commonCoef;
        v.coefSelection = ratio(total.OutsideWeighted, v.studentsSelection);
        // In spring the common copies' last autumn is the previous autumn's
        // occurrence with ^M.
        const std::string history =
            !single && run_.spring()
                ? lastAutumn([](const std::string &o) { return !GetSubfield(o, "M").empty(); })
                : std::string();
        // The common copies' annual value averages the current coefficient with ^M of last
        // autumn's occurrence marked by ^M, when there is one.
        const double annual =
            annualValue(v.coefAll, history.empty() ? 0.0 : storedValue(history, "M"), false);
        if (!run_.storeMode) {
            const int row = addRow();
            table_.SetCell(2, row,
                           single ? QStringLiteral("Остальные") : QStringLiteral("Общие экз-ры"));
            // This row fills only the copies, students and coefAll columns; it has no selection
            // coefficient, reduced value or forecast.
            table_.SetCell(l_.copies, row, copiesCell(v.copies, v.weighted, " ("));
            table_.SetCell(l_.studentsSelection, row, number(v.studentsSelection));
            table_.SetCell(l_.studentsAll, row, number(v.studentsAll));
            table_.SetCell(l_.coefAll, row, coefCell(v.coefAll, false, false));
            if (!single && run_.spring()) {
                fillLastAutumn(row, history, "M");
                if (l_.annual >= 0)
                    table_.SetCell(l_.annual, row,
                                   coefCell(hasHistory ? annual : v.coefAll, false, false));
            }
        }
        // ^X!COM marks the copies outside the funds, and their coefficient goes in ^M rather than
        // ^F.
        std::string occurrence = "^D" + std::to_string(v.copies) + "^X!COM";
        if (v.weighted != v.copies)
            occurrence += "^K" + std::to_string(v.weighted);
        occurrence += v.studentsAll == 0 ? "^E0"
                                         : "^E" + std::to_string(v.studentsAll) +
                                               coefSubfield("M", v.coefAll, false);
        if (!single && run_.spring() && hasHistory)
            occurrence += coefSubfield("S", annual, false);
        occurrences_.push_back(occurrence);
    }

    if (total.Copies > 0)
        recordWithoutFunds(total.Copies, total.CopiesWeighted);
}

// Store mode only. The !NOZO occurrence is added only when kkoNozo is on and both its counts are
// positive, with ^Z their ratio. Every branch gets one occurrence, whose ^F divides plain,
// unweighted copies by students, or is 0 when either count is 0.
void TRecordRows::storeFurther() {
    const bool electronic = data_.Electronic != 0;
    if (run_.kkoNozo && data_.NozoWeighted > 0 && data_.NozoStudents > 0)
        occurrences_.push_back("^X!NOZO^D" + std::to_string(data_.NozoWeighted) + "^E" +
                               std::to_string(data_.NozoStudents) + "^Z" +
                               FormatFloat2(ratio(data_.NozoWeighted, data_.NozoStudents)));
    for (const Rec_Filial_692 &branch : data_.Branches) {
        std::string occurrence = "^L" + branch.Code + "^D" + std::to_string(branch.Copies) + "^E" +
                                 std::to_string(branch.Students);
        if (electronic)
            occurrence += "^F1";
        else if (branch.Copies > 0 && branch.Students > 0)
            occurrence += "^F" + FormatFloat2(ratio(branch.Copies, branch.Students));
        else
            occurrence += "^F0";
        occurrences_.push_back(occurrence);
    }
}

// Deleting from the last field back keeps the indices of the fields not yet visited valid. For tag
// 692, occurrences of another half-year stay, namely those whose ^B and ^C together differ from
// yearStamp plus the half. Every other target tag is cleared completely before the new occurrences
// are added.
void TRecordRows::writeBack() {
    TStringList &record = data_.Record;
    // "V" marks spring and "O" autumn, the same letter lastAutumn checks in ^C.
    const std::string half = run_.spring() ? "V" : "O";
    const std::string key = UpperCaseUtf8(run_.yearStamp + half);
    std::vector<std::string> kept;
    for (int n = GetFieldCount(record); n >= 1; --n) {
        if (GetFieldTag(record, n) != run_.targetTag)
            continue;
        const std::string &occurrence = record[n + 3];
        if (run_.targetTag == 692 &&
            UpperCaseUtf8(GetSubfield(occurrence, "B") + GetSubfield(occurrence, "C")) != key)
            kept.insert(kept.begin(), occurrence);
        record.Delete(n + 3);
    }
    for (const std::string &occurrence : kept)
        AddField(record, run_.targetTag, 0, occurrence);
    run_.Protocol(Utf8ToAnsiText("В поле ") + std::to_string(run_.targetTag));
    std::string tail = "^C" + half;
    if (!run_.yearStamp.empty())
        tail += "^B" + run_.yearStamp;
    // ^G is today's date as yyyyMMdd, appended to every new occurrence.
    tail += "^G" + run_.today.toString(QStringLiteral("yyyyMMdd")).toStdString();
    for (const std::string &occurrence : occurrences_) {
        run_.Protocol(Utf8ToAnsiText(occurrence));
        AddField(record, run_.targetTag, 0, occurrence + tail);
    }
    RemoveWorkingFields(record);
    TStringList answer;
    const int rc = RequestWriteRecord(run_.database, false, run_.actualize, record, answer);
    // A write counts as done only when the request returns 1 and the first answer line is a
    // positive number; otherwise the problem line quotes that line or the return code.
    if (rc == 1 && StrToIntOrZero(answer[0]) > 0)
        return;
    const std::string code = rc == 1 ? answer[0] : std::to_string(rc);
    const std::string line =
        "MFN=" + std::to_string(data_.Mfn) + Utf8ToAnsiText(" - не записано (") + code + ")";
    run_.Problem(line);
}

// In branch mode 2 a record without funds is counted with the chosen branch's copies instead of
// the totals. Show mode stops after the rows; store mode adds storeFurther's occurrences and
// writes. With no occurrences the field is left as it was and a problem line is recorded.
void TRecordRows::Make() {
    const bool branchMode2 = run_.branchMode == 2;
    if (data_.Funds.empty())
        recordWithoutFunds(branchMode2 ? data_.Filial.Copies : data_.Total.Copies,
                           branchMode2 ? data_.Filial.CopiesWeighted : data_.Total.CopiesWeighted);
    else
        recordWithFunds();
    if (!run_.storeMode)
        return;
    storeFurther();
    if (!occurrences_.empty())
        writeBack();
    else
        run_.Problem("MFN=" + std::to_string(data_.Mfn) +
                     Utf8ToAnsiText(" - нет данных для записи, поле ") +
                     std::to_string(run_.targetTag) + Utf8ToAnsiText(" не изменено"));
}

// The row gets the no-semester marker in object column 7. In spring, last autumn's columns are
// still filled from mainHistory.
void TRecordRows::AddNoSemesterRow() {
    const int row = addRow();
    table_.SetObject(7, row, kNoSemesterMarker);
    if (run_.noDataLines)
        run_.noDataLines->Append("MFN=" + std::to_string(data_.Mfn) +
                                 Utf8ToAnsiText(" - нет данных на текущее полугодие"));
    if (run_.spring())
        fillLastAutumn(row, mainHistory());
}

} // namespace

// A temporary object per record, so no rows or occurrences carry over between records.
void MakeRowsAndOccurrences(TRun &run, TRecordData &data) {
    TRecordRows(run, data).Make();
}

// Field 693 is hard-coded here, and its occurrences are removed from the last back. The result is
// true whenever any 693 existed, even when the write then fails.
bool ClearCurrentValues(TRun &run, TRecordData &data) {
    TStringList &record = data.Record;
    bool had = false;
    for (int n = GetFieldCount(record); n >= 1; --n)
        if (GetFieldTag(record, n) == 693) {
            record.Delete(n + 3);
            had = true;
        }
    if (!had)
        return false;
    RemoveWorkingFields(record);
    TStringList answer;
    const int rc = RequestWriteRecord(run.database, false, run.actualize, record, answer);
    const std::string mfn = "MFN=" + std::to_string(data.Mfn);
    // The write fails unless it returns 1 with a positive first answer line; the problem line then
    // quotes that line or the code.
    if (rc != 1 || StrToIntOrZero(answer[0]) <= 0) {
        run.Problem(mfn + Utf8ToAnsiText(" - нет поля 691, поле 693 не очищено (") +
                    (rc == 1 ? answer[0] : std::to_string(rc)) + ")");
        return true;
    }
    const std::string line = mfn + Utf8ToAnsiText(" - нет поля 691: значения поля 693 удалены");
    run.Notice(line);
    if (run.storedNotes)
        run.storedNotes->Append(line);
    return true;
}

void AddNoSemesterRow(TRun &run, TRecordData &data) {
    TRecordRows(run, data).AddNoSemesterRow();
}

} // namespace kko
