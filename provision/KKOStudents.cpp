// Per textbook: the student queries, made by formatting the record with the
// student-query format while the run's parameters sit in working fields of
// the record, and the students they count.
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/BooksState.h"
#include "main/StudentsForLink.h"
#include "provision/KKORun.h"
#include "provision/ProvisionHelpers.h"
#include "services/SearchHelpers.h"

#include <algorithm>
#include <vector>

namespace kko {

namespace {

// FindStudents writes its parameters into tags of this range, and RemoveWorkingFields strips the
// whole range together with 991.
constexpr int kFirstWorkingField = 1001;
constexpr int kLastWorkingField = 1020;

// Walks the fields from the last to the first, so a deletion never shifts a field still to be
// visited; every field of the tag goes, duplicates included. Field n sits at line n + 3 of the
// list, the same offset the discipline read in FindStudents uses.
void removeField(TStringList &record, int tag) {
    for (int n = GetFieldCount(record); n >= 1; --n)
        if (GetFieldTag(record, n) == tag)
            record.Delete(n + 3);
}

// An empty value leaves the field out: a field holds some text.
void setField(TStringList &record, int tag, const std::string &value) {
    // Removing first leaves at most one field of the tag, so a repeated call replaces the value
    // instead of adding a second field.
    removeField(record, tag);
    if (!value.empty())
        AddField(record, tag, 0, value);
}

// Which format lines go into the union: All takes each one, NotStarred skips lines ending in " *
// ", and NotStar skips a line that is exactly "*".
enum class TLines { All, NotStarred, NotStar };

// Adds the query to the list unless a query of the same text is there.
void addOnce(std::vector<TSearchQuery> &list, const TSearchQuery &query) {
    // Compares by query text only, with a linear scan; the list keeps its first-seen order.
    if (std::none_of(list.begin(), list.end(),
                     [&](const TSearchQuery &q) { return q.Text() == query.Text(); }))
        list.push_back(query);
}

// The output lines of the student-query format over the record, joined as a
// union of bracketed queries. Every line that goes into a query is checked
// first against what the format's own text writes, and the checked query is
// what the union holds: the first line that does not pass (a value of the
// record that would end its term, add one or widen it) goes to refused, which
// the caller reads before anything is counted. distinct gets each line as it
// stands in the union, once.
TSearchQuery studentQuery(TRun &run, TRecordData &data, TLines which, TServerValue &refused,
                          std::vector<TSearchQuery> *distinct = nullptr) {
    TStringList lines;
    // The format reads the record as it stands now, so the working fields set before each call
    // decide which lines come out.
    FormatRecordByFile(std::as_const(data.Record), run.database, run.studentFormat, lines);
    TSearchQuery query;
    for (const auto &item : lines) {
        const std::string &line = item.text;
        if (line.empty())
            continue;
        // For example "SPEC=x * " is starred, because its last three characters are " * ".
        const bool starred = line.size() >= 3 && line.compare(line.size() - 3, 3, " * ") == 0;
        // A line "*" holds no term; a line ending " * " is checked without its
        // operator, which it keeps inside its brackets.
        TSearchQuery part(TFixedText("*"));
        // Once refused holds a failure, from this call or from an earlier call on the same value,
        // no further line is checked and only the first refusal is kept.
        if (line != "*" && refused.Ok()) {
            const TSearchTermValue checked =
                FormatQuery(starred ? std::string_view(line).substr(0, line.size() - 3) : line,
                            run.studentShape);
            if (!checked) {
                refused = checked;
                refused.Value = line;
            }
            part = TSearchQuery(checked);
            if (starred)
                part = TSearchQuery::Joined(part, "", TSearchQuery(TFixedText(" * ")));
        }
        // A refusal, even one from an earlier call, makes each later call return an empty query at
        // its first non-empty line.
        if (!refused.Ok())
            return {};
        // distinct is filled before the which filter, so starred lines reach it even when
        // NotStarred keeps them out of the union. Example: lines "A" and "B * " under NotStarred
        // give a union of the bracketed A alone, while distinct gets both.
        if (distinct)
            addOnce(*distinct, part);
        if (which == TLines::NotStarred && starred)
            continue;
        if (which == TLines::NotStar && line == "*")
            continue;
        query += part.Grouped();
    }
    return query;
}

// run.funds is a flat list of name and letter pairs, and the letter of the first matching name is
// used, "O" when none matches. Example: funds {"ABC", "U"} give "^UABC" for "ABC" and "^OXYZ" for
// "XYZ".
std::string fundKey(const TRun &run, const std::string &name) {
    std::string letter = "O";
    for (int i = 0; i + 1 < run.funds.Count(); i += 2)
        if (run.funds[i] == name) {
            letter = run.funds[i + 1];
            break;
        }
    return "^" + letter + name;
}

} // namespace

void RemoveWorkingFields(TStringList &record) {
    removeField(record, 991);
    for (int tag = kFirstWorkingField; tag <= kLastWorkingField; ++tag)
        removeField(record, tag);
}

bool FindStudents(TRun &run, TRecordData &data) {
    TStringList &record = data.Record;
    const std::string branchUtf8 = AnsiToUtf8Text(run.branchCode);
    // Clears working fields left on the record, so only this run's parameters steer the format.
    RemoveWorkingFields(record);
    setField(record, 1001, run.halfYear);
    if (!run.specMode.empty())
        setField(record, 1007, run.specMode);
    // Flag i goes to tag 1008 + i only when it reads as a positive integer; flags {"0", "2"} set
    // just 1009 to "2".
    for (std::size_t i = 0; i < run.flags.size(); ++i)
        if (StrToIntOrZero(run.flags[i]) > 0)
            setField(record, 1008 + static_cast<int>(i), run.flags[i]);
    if (!run.literatureType.empty())
        setField(record, 1015, run.literatureType);
    if (!run.extraFlag.empty())
        setField(record, 1020, "1");
    // In branch mode 2 every query below except the fund queries carries the branch code in 1003.
    if (run.branchMode == 2)
        setField(record, 1003, branchUtf8);

    TServerValue refused;
    // The run's list of queries takes this record's lines once they all passed.
    std::vector<TSearchQuery> distinct;
    // The all-students query leaves starred lines out, and it is the only call that fills
    // distinct.
    data.Total.QueryAll = studentQuery(run, data, TLines::NotStarred, refused, &distinct);
    // 1006 is set only for the readers query and removed at once, so no later query sees it.
    if (run.accessRdr) {
        setField(record, 1006, "1");
        data.ReadersQuery = studentQuery(run, data, TLines::All, refused);
        removeField(record, 1006);
    }
    // From here on, the selection value in 1002 narrows the queries, and NotStar drops the bare
    // "*" lines.
    setField(record, 1002, run.selectionValue);
    data.Total.QuerySelection = studentQuery(run, data, TLines::NotStar, refused);
    if (run.branchMode == 2) {
        // The branch query is made without the selection value, then 1002 is set back for the
        // branch selection query; the Filial queries are copies of these two.
        removeField(record, 1002);
        setField(record, 1003, branchUtf8);
        data.BranchQuery = studentQuery(run, data, TLines::NotStar, refused);
        setField(record, 1002, run.selectionValue);
        data.BranchSelectionQuery = studentQuery(run, data, TLines::NotStar, refused);
        data.Filial.QueryAll = data.BranchQuery;
        data.Filial.QuerySelection = data.BranchSelectionQuery;
    }
    if (!data.Funds.empty()) {
        // Fund queries are made without the branch code.
        removeField(record, 1003);
        const std::vector<std::string> disciplines = [&record] {
            std::vector<std::string> fields;
            for (int n = 1; n <= GetFieldCount(record); ++n)
                if (GetFieldTag(record, n) == 691)
                    fields.push_back(UpperCaseUtf8(record[n + 3]));
            return fields;
        }();
        for (Rec_Fond &fund : data.Funds) {
            // Clears what the previous fund left, so each fund starts from the same fields.
            removeField(record, 1002);
            removeField(record, 1004);
            removeField(record, 1005);
            const std::string key = fundKey(run, fund.Name);
            // Outside spring, a fund is marked HasSpring when some upper-cased 691 field contains
            // its key and its F subfield is a positive even integer: F "4" marks it, while F "3"
            // or "0" does not.
            if (!run.spring())
                for (const std::string &occurrence : disciplines) {
                    int f = 0;
                    if (occurrence.find(key) != std::string::npos &&
                        tryStrToInt(GetSubfield(occurrence, "F"), f) && f > 0 && f % 2 == 0)
                        fund.HasSpring = true;
                }
            setField(record, 1004, key);
            fund.QueryAll = studentQuery(run, data, TLines::All, refused);
            setField(record, 1002, run.selectionValue);
            fund.QuerySelection = studentQuery(run, data, TLines::All, refused);
            removeField(record, 1002);
            removeField(record, 1004);
            // With the key in 1005 instead of 1004, the totals' LastFundOut queries are made; each
            // fund overwrites them, so after the loop they hold the last fund's.
            setField(record, 1005, key);
            data.Total.QueryLastFundOut = studentQuery(run, data, TLines::All, refused);
            setField(record, 1002, run.selectionValue);
            data.Total.QueryLastFundOutSelection = studentQuery(run, data, TLines::All, refused);
        }
    }

    // The refusal is checked only after every query is built; a refused record adds nothing to the
    // run's query list and gets no counts.
    if (!refused) {
        run.Problem("MFN=" + std::to_string(data.Mfn) + " - " +
                    WideToAnsi(QStringLiteral("запрос на студентов отклонён: ") +
                               ValueRefusalText(refused, true)));
        return false;
    }
    // The run-wide list gains this record's lines only now, each text once across all records.
    for (const TSearchQuery &line : distinct)
        addOnce(run.studentQueries, line);

    TProvisionState &provision = run.state.Provision;
    // In show mode with a selection value, each MFN's selection query is stored once and the list
    // is re-sorted; the totals join these stored queries into the whole selection's query.
    if (!run.storeMode && !run.selectionValue.empty() &&
        provision.StudentQueries.IndexOfObject(data.Mfn) < 0) {
        // Show mode only reads: the branch code's term is made leniently.
        const TSearchQuery query =
            run.branchMode == 2
                ? TSearchQuery::Joined(data.BranchSelectionQuery.Grouped(), " * ",
                                       TSearchQuery::Lenient("VFIL=", UpperCaseUtf8(branchUtf8)))
                : data.Total.QuerySelection;
        provision.StudentQueries.AddObject(query.Text(), data.Mfn);
        provision.StudentQueries.Sort();
    }

    const TWorkstationSettings &s = run.settings();
    const TSequentialCondition &filter = run.selection.LinkFilter;
    // The first count that failed: the record's numbers would be wrong.
    std::string failure;
    // Keeps only the first failure message but still returns the students number, so the later
    // counts go on.
    const auto counted = [&failure](const TStudentCount &students) {
        if (!students.Ok() && failure.empty())
            failure = students.Failure;
        return students.Students;
    };
    auto count = [&](const TSearchQuery &query) {
        return counted(CountStudents(s, run.accessRdr, run.filterInKO, run.noBriefKont, query,
                                     filter, run.branchCode, run.halfYear, run.branchMode));
    };
    // Store mode also counts the readers for Nozo and the students of each branch entry that has a
    // query.
    if (run.storeMode) {
        if (run.kkoNozo && !data.ReadersQuery.IsEmpty())
            data.NozoStudents = count(data.ReadersQuery);
        const std::string &vuz = s.Text(Key("NameVUZ"));
        for (Rec_Filial_692 &branch : data.Branches) {
            TStringList hits;
            std::string code;
            if (branch.Query.IsEmpty())
                continue;
            // A failed contingent search is recorded as a failure, and that branch's Students is
            // left unassigned.
            if (SearchAllPortions(vuz, branch.Query.UpperCased(), s.Int(Key("MaxSchPortion")), 1,
                                  "v68", hits, &code) == kSearchFailed) {
                counted(StudentCountFailed("поиск контингентов филиала " + branch.Code, code));
                continue;
            }
            branch.Students = counted(CountStudentsForLink(
                vuz, StudentHalfYearLetter(s, run.halfYear),
                Utf8ToAnsiText(branch.Code) + "!!!!!!!!", '!', ContingentKeyLines(hits)));
        }
    }
    // In branch mode 2 the all-students count uses the branch query, which drops the bare "*"
    // lines rather than the starred ones.
    const TSearchQuery &all = run.branchMode == 2 ? data.BranchQuery : data.Total.QueryAll;
    data.Total.StudentsAll = count(all);
    run.Protocol(Utf8ToAnsiText("Запрос на студентов - все"));
    run.Protocol(Utf8ToAnsiText(all.Text()));
    run.Protocol(Utf8ToAnsiText("Ответов ") + std::to_string(data.Total.StudentsAll));
    if (!run.storeMode) {
        const TSearchQuery &selection =
            run.branchMode == 2 ? data.BranchSelectionQuery : data.Total.QuerySelection;
        data.Total.StudentsSelection = count(selection);
        run.Protocol(Utf8ToAnsiText("Запрос на студентов - с учетом отбора"));
        run.Protocol(Utf8ToAnsiText(selection.Text()));
        run.Protocol(Utf8ToAnsiText("Ответов ") + std::to_string(data.Total.StudentsSelection));
    }
    // In store mode StudentsSelection was not counted, so Filial copies whatever it already held.
    if (run.branchMode == 2) {
        data.Filial.StudentsAll = data.Total.StudentsAll;
        data.Filial.StudentsSelection = data.Total.StudentsSelection;
    }
    if (!data.Funds.empty()) {
        data.Total.StudentsLastFundOut = count(data.Total.QueryLastFundOut);
        if (!run.storeMode)
            data.Total.StudentsLastFundOutSelection = count(data.Total.QueryLastFundOutSelection);
        for (Rec_Fond &fund : data.Funds) {
            fund.StudentsAll = count(fund.QueryAll);
            if (!run.storeMode)
                fund.StudentsSelection = count(fund.QuerySelection);
            run.Protocol(Utf8ToAnsiText("Fond=" + fund.Name));
            run.Protocol(Utf8ToAnsiText("Студенты фонда=" + fund.QueryAll.Text()));
        }
    }
    // Any failed count makes the record fail after all counts are made: the data keeps its
    // numbers, the problem names the first failure, and failedCounts rises when the run has one.
    if (!failure.empty()) {
        run.Problem("MFN=" + std::to_string(data.Mfn) + " - " +
                    Utf8ToAnsiText("студенты не подсчитаны: " + failure));
        if (run.failedCounts)
            ++*run.failedCounts;
        return false;
    }
    return true;
}

} // namespace kko
