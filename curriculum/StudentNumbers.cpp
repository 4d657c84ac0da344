/*
 * Builds the contingent key of a curriculum node, reads that key's contingent records as rows for
 * the numbers grid, and turns the typed numbers into one correction job. NumbersKeyOfNode gives
 * the key that ReadNumbersRows searches with. NumbersColumns gives the row format that
 * ReadNumbersRows reads each hit with. ReadNumbersRows first checks field 920 of the key's first
 * record, and makes a contingent record when the key finds none. NumbersJob then takes each row's
 * last cell as its number and addresses it by the row's MFN.
 */
#include "curriculum/StudentNumbers.h"

#include "common/Codecs.h"
#include "common/RecordList.h"

#include <algorithm>

namespace {

// A part counts as given only when it is non-empty and not "-", so "-" placeholders stay out of
// keys and new records.
bool givenPart(const std::string &part) {
    return !part.empty() && part != "-";
}

// A semester node "-" or a speciality under it: its contingents are the
// records without a semester.
bool semesterlessNode(const TCurriculumNode &node) {
    if (node.Kind == TNodeKind::Semester)
        return !givenPart(NormalizeSemester(node.Sem.Semester));
    if (node.Kind == TNodeKind::Speciality)
        return !givenPart(NormalizeSemester(node.Spec.Semester));
    return false;
}

} // namespace

std::string NumbersKeyOfNode(const TCurriculumNode &node, const std::string &form) {
    switch (node.Kind) {
    case TNodeKind::Faculty:
        // The faculty is put in even when it is "-"; faculty "ab" and form "o" give "!ABO".
        return UpperCaseUtf8("!" + node.Fak.Faculty + form);
    case TNodeKind::Semester:
        // A record without a semester is filed under the faculty and form alone.
        if (semesterlessNode(node))
            return UpperCaseUtf8("!" + node.Sem.Faculty + form);
        return UpperCaseUtf8("!" + node.Sem.Faculty + form + "-S" +
                             NormalizeSemester(node.Sem.Semester));
    case TNodeKind::Speciality: {
        const TSpecRec &s = node.Spec;
        // Example: faculty "ab", direction "-", speciality "x", empty kind, form "o" on a
        // semesterless node give "?AB-X-O-".
        std::string key = "?" + s.Faculty + "-";
        for (const std::string *part : {&s.Direction, &s.Speciality, &s.Kind})
            if (givenPart(*part))
                key += *part + "-";
        key += form + "-";
        if (!semesterlessNode(node))
            key += NormalizeSemester(s.Semester) + "-";
        return UpperCaseUtf8(key);
    }
    default:
        // Other node kinds get an empty key.
        return std::string();
    }
}

std::string TNumbersColumns::RowFormat() const {
    // The leading mark is column 0, a blank; columns with formats "v1" and "v2" give "'&&&&&'
    // '&&&&&'v1'&&&&&'v2".
    std::string format = "'&&&&&' ";
    for (const std::string &column : Formats)
        format += "'&&&&&'" + column;
    return format;
}

TNumbersColumns NumbersColumns(const TStringList &worksheet) {
    TNumbersColumns columns;
    const int lines = worksheet.IsEmpty() ? 0 : StrToIntOrZero(worksheet[0]);
    for (int g = 1; g <= lines; ++g) {
        const int name = 10 * (g - 1) + 2;
        const int format = 10 * g;
        columns.Titles.push_back(name < worksheet.Count() ? worksheet[name] : std::string());
        columns.Formats.push_back(format < worksheet.Count() ? worksheet[format] : std::string());
    }
    return columns;
}

bool ReadNumbersRows(const TChangeContext &ctx, const std::string &key, const TCurriculumNode &node,
                     const std::string &form, const TNumbersColumns &columns,
                     std::vector<TNumbersRow> &rows, int &created, QString &failure) {
    rows.clear();
    created = 0;
    failure.clear();
    const TSearchTermValue query = SearchTerm("", key);
    // The key of the semester "-" reaches every semester's records as well:
    // only those without a semester are the node's.
    const bool semesterless = semesterlessNode(node);
    const auto search = [&](int count, const std::string &format) {
        return semesterless ? SearchSemesterless(ctx.Db, query, format)
                            : SearchCurriculum(ctx.Db, query, count, 1, format);
    };
    // The first hit's v920 tells whether the key's records are contingents.
    TSearchHits kind = search(1, "v920");
    // The search decides whether a record is made: one that could not run
    // makes none.
    if (kind.Failed) {
        failure = SearchFailureText(kind);
        return false;
    }
    if (!kind.Found || kind.Hits.IsEmpty()) {
        // The node's contingent record is made first.
        std::string faculty;
        std::string branch;
        TNewContingent c;
        c.Form = form;
        if (node.Kind == TNodeKind::Faculty) {
            c.Faculty = node.Fak.Faculty;
            c.Branch = node.Fak.Branch;
        } else if (node.Kind == TNodeKind::Semester) {
            c.Faculty = node.Sem.Faculty;
            c.Branch = node.Sem.Branch;
            c.Semester = node.Sem.Semester;
        } else {
            c.Faculty = node.Spec.Faculty;
            c.Branch = node.Spec.Branch;
            c.Semester = node.Spec.Semester;
            if (givenPart(node.Spec.Speciality))
                c.Speciality = node.Spec.Speciality;
            if (givenPart(node.Spec.Direction))
                c.Direction = node.Spec.Direction;
            c.Kind = node.Spec.Kind;
        }
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, 0, "VUZ");
        AddField(record, 68, 0, ContingentField(c, TBranchPlace::Last));
        TStringList protocol;
        // No MFN above zero means nothing was made: false, with an empty failure.
        created = WriteNewCurriculumRecord(ctx, record, protocol);
        if (created <= 0)
            return false;
        kind = search(1, "v920");
    }
    // A first record whose v920, upper-cased, is not "VUZ" is not a contingent; failure stays
    // empty here.
    if (!kind.Found || kind.Hits.IsEmpty() || UpperCaseUtf8(kind.Hits[0]) != "VUZ")
        return false;
    const TSearchHits hits = search(0, columns.RowFormat());
    for (const auto &hit : hits.Hits) {
        TNumbersRow row;
        row.Mfn = hit.object;
        // The texts after the column marks, column 0 left out.
        const std::string text = Utf8ToAnsiText(hit.text);
        // The hit "&&&&& &&&&&ab&&&&&12" gives the blank column 0, which is skipped, then the
        // cells "ab" and "12".
        std::size_t at = text.find("&&&&&");
        int column = 0;
        while (at != std::string::npos) {
            const std::size_t next = text.find("&&&&&", at + 5);
            if (column > 0)
                row.Cells.push_back(text.substr(
                    at + 5, next == std::string::npos ? std::string::npos : next - at - 5));
            ++column;
            at = next;
        }
        // Padding or cutting to the column count keeps Cells.back() as the last column, the
        // number.
        row.Cells.resize(columns.Formats.size());
        rows.push_back(std::move(row));
    }
    return true;
}

bool IsStudentNumber(const std::string &text) {
    // An empty text passes, since all_of over nothing is true.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TStringList NumbersJob(const std::vector<TNumbersRow> &rows, const std::string &tag,
                       const std::string &delimiter, TStringList &mfns) {
    TStringList job;
    job.Append("0");
    mfns.Clear();
    for (const TNumbersRow &row : rows) {
        const std::string number = row.Cells.empty() ? std::string() : row.Cells.back();
        // A number goes into a literal of the job: anything but digits is left out.
        if (row.Mfn <= 0 || !IsStudentNumber(number))
            continue;
        // Once rows are in, mfns gets a count line in front: MFNs 5 and 9 give "2", "5", "9". With
        // no rows left, mfns stays empty.
        mfns.Append(std::to_string(row.Mfn));
        // Each kept row gets a block that runs only on its MFN and first deletes the tag^delimiter
        // subfield.
        for (const std::string &line :
             {std::string("IF"), "if val(mfn)=" + std::to_string(row.Mfn) + " then '1' fi",
              std::string("DEL"), tag + "^" + delimiter, std::string("*"), std::string(),
              std::string()})
            job.Append(line);
        // An empty number leaves only the deletion. Tag "68", delimiter "Z" and number "25" give
        // the line "v68,'^Z25'".
        if (!number.empty())
            for (const std::string &line :
                 {std::string("REP"), tag, std::string("1"),
                  "v" + tag + ",'^" + delimiter + number + "'", std::string()})
                job.Append(line);
        job.Append("FI");
    }
    if (!mfns.IsEmpty())
        mfns.Insert(0, std::to_string(mfns.Count()));
    return job;
}
