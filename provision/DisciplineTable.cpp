/*
 * Builds an HTML page of book provision per discipline. Every discipline term of the selection is
 * searched in the report's databases with a format that outputs, for each textbook, a copies line
 * starting with "###" and its discipline lines. These lines are sorted and deduplicated, and each
 * textbook's analogue, stored field 693 and electronic answers are asked in batches through
 * TDiscAnswers. The lines are then folded into one row per discipline name, or per name and
 * database in database mode 2. Students are counted per row from the readers or the contingent
 * database, and the rows are written as the table, optionally filtered by their count of
 * electronic textbooks.
 */
#include "DisciplineTable.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/SortHelpers.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/StudentsForLink.h"
#include "provision/CalcKKO.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// One discipline line of one textbook's format output.
struct TDiscLine {
    // Built as the format line plus MFN, copies and database. A "!!!" in the line is later
    // rewritten as "name (code)".
    std::string text; // line + "#" + MFN + "#" + copies + "##" + database, reworked
    // Only lines that carry a code get a key, and the student count takes the identifier from it.
    std::string key;  // code + "###" + database, empty for a name alone
    int mfn = 0;
    std::string copies;
    std::string database;
};

struct TDiscRow {
    std::string name; // display name
    std::string key;
    std::string database;
    // Counts and the coefficient sum are kept as text and parsed again on each addition.
    std::string titles, withoutAnalogues, electronic, copies, coefficientSum;
    // Only counted rows get their students and ratio cells on the page.
    bool counted = false; // students and ratio computed
    std::string students, ratio;
};

// The answer's output lines after the return code, with the line breaks of
// each answer line restored.
TStringList discOutputLines(const TStringList &answer) {
    TStringList out;
    for (int i = 1; i < answer.Count(); ++i) {
        TStringList part;
        part.SetText(DecodeLineBreaks(answer[i]));
        if (part.IsEmpty())
            out.Append({});
        out.AddStrings(part);
    }
    return out;
}

// The answers of one format over the records of the discipline lines, asked
// with lists of up to 1,000 MFNs per request instead of one request per line.
// Each record's answer is kept as a one-record request gives it: the return
// code, then the output's lines. A record the list did not answer (deleted or
// missing, or a list the server refused) is asked on its own when needed.
class TDiscAnswers {
public:
    static constexpr int kListSize = 1000;

    explicit TDiscAnswers(std::string format) : format_(std::move(format)) {}

    // Asks for every record once; MFNs below 1 are left to Answer.
    void Request(const std::vector<std::pair<std::string, int>> &records) {
        // Records are grouped per database, and order keeps the databases in the order they were
        // first met, so the requests go in that order.
        std::unordered_map<std::string, std::vector<int>> byDatabase;
        std::vector<std::string> order;
        for (const auto &[database, mfn] : records) {
            // Records already asked are skipped. The nullopt placeholder marks a record as asked;
            // it stays empty when the list fails or leaves the record out, and Answer then asks
            // for the record on its own.
            if (mfn <= 0 || answers_.count(key(database, mfn)) != 0)
                continue;
            auto [it, added] = byDatabase.try_emplace(database);
            if (added)
                order.push_back(database);
            it->second.push_back(mfn);
            answers_.emplace(key(database, mfn), std::nullopt);
        }
        for (const std::string &database : order) {
            const std::vector<int> &mfns = byDatabase[database];
            // The lists are chunked: 2300 MFNs give requests for positions 0–1000, 1000–2000 and
            // 2000–2300.
            for (std::size_t from = 0; from < mfns.size(); from += kListSize)
                requestList(database, mfns, from,
                            std::min(mfns.size(), from + static_cast<std::size_t>(kListSize)));
        }
    }

    // The answer a one-record request gives for the record; the request's result.
    int Answer(const std::string &database, int mfn, TStringList &answer) const {
        const auto found = answers_.find(key(database, mfn));
        // A cached answer counts as a successful request (1). The fallback answer is not cached,
        // so MFNs below 1 and records left without an answer are asked again on every call.
        if (found != answers_.end() && found->second) {
            answer = *found->second;
            return 1;
        }
        return RequestFormatRecord(database, mfn, format_, answer);
    }

    // Whether the record's answer is "0" and then "1".
    bool SaysOne(const std::string &database, int mfn) const {
        TStringList answer;
        // answer[1] is the format's first output line.
        return Answer(database, mfn, answer) == 1 && answer[0] == "0" && answer[1] == "1";
    }

private:
    static std::string key(const std::string &database, int mfn) {
        // A newline keeps the database and the MFN apart in the key, for example "DB\n12".
        return database + '\n' + std::to_string(mfn);
    }

    void requestList(const std::string &database, const std::vector<int> &mfns, std::size_t from,
                     std::size_t to) {
        TStringList list;
        list.Append(std::to_string(to - from));
        for (std::size_t i = from; i < to; ++i)
            list.Append(std::to_string(mfns[i]));
        TStringList answer;
        // When the whole list fails, every placeholder of this list stays empty.
        if (RequestFormatRecords(database, list, format_, answer) != 1 || answer[0] != "0")
            return;
        for (int i = 1; i < answer.Count(); ++i) {
            const int mfn = answer.Objects(i);
            const auto it = answers_.find(key(database, mfn));
            // Lines without an MFN, or with one that was not asked, are ignored.
            if (mfn <= 0 || it == answers_.end())
                continue;
            // A record's lines come as one wire line; a one-record answer has
            // a line for each.
            TStringList single;
            single.Append("0");
            const std::string &text = answer[i];
            // Splitting on the two-byte break: "a", break, "b" gives "a" and "b". A trailing break
            // ends the loop without adding an empty line, and an empty text leaves only "0".
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = text.find(kWireLineBreak, at);
                if (end == std::string::npos) {
                    single.Append(text.substr(at));
                    break;
                }
                single.Append(text.substr(at, end - at));
                at = end + kWireLineBreak.size();
            }
            it->second = std::move(single);
        }
    }

    // A line break inside a wire line.
    static constexpr std::string_view kWireLineBreak = "\x1F\x1E";

    std::string format_;
    std::unordered_map<std::string, std::optional<TStringList>> answers_;
};

// A count as a number; what is not a whole number counts 0.
long long discCount(const std::string &text) {
    long long value = 0;
    // For example, "12" gives 12, while "" and "3a" give 0.
    return tryStrToInt64(text, value) ? value : 0;
}

// First character upper-cased, the others lower-cased (UTF-8).
std::string discCapitalised(const std::string &text) {
    // Only the first UTF-16 unit is upper-cased: "ИСТОРИЯ РОССИИ" becomes "История россии".
    QString wide = QString::fromUtf8(text).toLower();
    if (!wide.isEmpty())
        wide[0] = wide[0].toUpper();
    return wide.toUtf8().toStdString();
}

} // namespace

THtmlTableResult BuildDisciplineProvisionTable(TBooksState &state, const THtmlTableArgs &args) {
    THtmlTableResult result;
    const TWorkstationSettings &s = state.Settings;
    const int afterPoint = s.Int(Key("AfterPoint"));
    const bool debug = s.On(Key("ShoeDebug"));
    const bool tracing = s.On(Key("show_glob_task"));
    const std::string halfYear = HtmlHalfYear(args);
    // "^=0" among the parameters means all semesters: the disciplines get no ^X half-year and the
    // contingent count gets no half-year letter.
    const bool allSemesters = args.Parameters.find("^=0") != std::string::npos;
    const std::string p = Utf8ToAnsiText(args.Parameters);

    // The query of every discipline term of the selection.
    const TSearchQuery query = HtmlSelectionJoined(args, " * ", TSearchQuery("\"DISC=$\""));
    if (args.Progress)
        args.Progress->BringToFront();

    const std::string body = FormatFileBody(args.Database, s.Text(Key("PftStatDisc")));
    const std::string format =
        "&uf(" + FormatLiteral("+7W991#" + p + (allSemesters ? "" : "^X" + halfYear)).Text + ")," +
        "&uf(" + FormatLiteral("+M" + p + "^X" + halfYear).Text + ")," + body;

    TStringList databases = args.Databases;
    // With no databases given, the report's own database is used.
    if (databases.IsEmpty())
        databases.Append(args.Database);
    const std::string databaseText = databases.Join(", ");

    // Every discipline line of every hit.
    std::vector<TDiscLine> collected;
    TStringList hits, hitDatabases;
    if (SearchInDatabases(databases, query.UpperCased(), 0, 1, format, hits, hitDatabases) == 0) {
        for (int i = 2; i < hits.Count(); ++i) {
            const RecDbnMfn where = HitDatabase(hits, hitDatabases, i);
            TStringList lines;
            lines.SetText(DecodeLineBreaks(hits[i]));
            std::string copies;
            for (const auto &line : lines) {
                // A "###" line sets the copies for the discipline lines after it in the same
                // record. Lines before any such line get empty copies, which count as 0.
                if (line.text.rfind("###", 0) == 0) {
                    copies = line.text.substr(3);
                    continue;
                }
                TDiscLine d;
                d.mfn = where.mfn;
                d.copies = copies;
                d.database = where.database;
                // The text is the format line plus its MFN, copies and database, for example
                // "MATH#12#5##DB".
                d.text = line.text + "#" + std::to_string(d.mfn) + "#" + copies + "##" + d.database;
                collected.push_back(std::move(d));
            }
        }
    }
    {
        // Sorted as 8-bit texts without regard to ASCII case.
        TStringList order;
        order.Reserve(static_cast<int>(collected.size()));
        for (std::size_t i = 0; i < collected.size(); ++i)
            order.AddObject(collected[i].text, static_cast<int>(i));
        SortUtf8Lines(order);
        std::vector<TDiscLine> sorted;
        sorted.reserve(collected.size());
        for (const auto &item : order)
            sorted.push_back(std::move(collected[static_cast<std::size_t>(item.object)]));
        collected = std::move(sorted);
    }
    for (TDiscLine &d : collected) {
        const std::size_t bang = d.text.find("!!!");
        if (bang == std::string::npos)
            continue;
        // For "Алгебра!!!A12#12#5##DB" the head is "Алгебра!!!A12", which gives "Алгебра
        // (A12)#12#5##DB" and the key "A12###DB". Lines without "!!!" keep an empty key.
        const std::string head = d.text.substr(0, d.text.find('#', bang + 3));
        const std::string name = head.substr(0, bang);
        const std::string code = head.substr(bang + 3);
        d.text = name + " (" + code + ")" + "#" + std::to_string(d.mfn) + "#" + d.copies + "##" +
                 d.database;
        d.key = code + "###" + d.database;
    }
    TStringList trace;
    if (tracing) {
        trace.Append(format);
        for (const TDiscLine &d : collected)
            trace.Append(d.text);
        WriteKKOTrace("TabDiscAfterFmt.pft", trace);
        trace.Clear();
    }
    // Identical lines (without regard to case) count once.
    {
        // Duplicates are found on the whole upper-cased text, MFN and database included. The same
        // textbook listed twice for one discipline counts once, and the first occurrence is kept.
        std::vector<TDiscLine> unique;
        unique.reserve(collected.size());
        std::unordered_map<std::string, bool> seen;
        for (TDiscLine &d : collected)
            if (seen.emplace(UpperCaseUtf8(d.text), true).second)
                unique.push_back(std::move(d));
        collected = std::move(unique);
    }

    if (args.Progress)
        args.Progress->Start();
    // The electronic format is prepared from the first line's database. This must come before the
    // electronics object below, which copies state.Provision.ElectroFormat when it is built.
    if (!collected.empty())
        ElectroFormat(state, collected.front().database);
    // The three checks of every line, each asked for many records at once.
    TDiscAnswers analogues("if p(v699) and v699^u: '0'  then '1' fi");
    TDiscAnswers stored("(v693/)");
    TDiscAnswers electronics(state.Provision.ElectroFormat);
    {
        std::vector<std::pair<std::string, int>> records;
        records.reserve(collected.size());
        for (const TDiscLine &d : collected)
            records.emplace_back(d.database, d.mfn);
        analogues.Request(records);
        stored.Request(records);
        // With no electronic format nothing is requested, and no line is checked for it either.
        if (!state.Provision.ElectroFormat.empty())
            electronics.Request(records);
    }
    std::vector<TDiscRow> rows;
    std::unordered_map<std::string, std::size_t> rowIndex;
    const int lineCount = static_cast<int>(collected.size());
    for (int i = 0; i < lineCount; ++i) {
        const TDiscLine &d = collected[static_cast<std::size_t>(i)];
        if (args.Progress)
            args.Progress->SetPosition((i + 1) * 100 / lineCount);
        std::string name = d.text.substr(0, d.text.find('#'));
        // Trailing spaces are removed; a name of nothing but spaces becomes empty.
        name.erase(name.find_last_not_of(' ') + 1);
        bool analogue = false, hasValue = false;
        double value = 0;
        // Lines without a positive MFN are not analogues and have no stored value.
        if (d.mfn > 0) {
            analogue = analogues.SaysOne(d.database, d.mfn);
            if (tracing)
                trace.Append(Utf8ToAnsiText(name) + " DBN=" + d.database +
                             "   Mfn=" + std::to_string(d.mfn) + "   ekz=" + d.copies);
            TStringList answer;
            if (stored.Answer(d.database, d.mfn, answer) == 1 &&
                answer[0] == "0") {
                const TStringList occurrences = discOutputLines(answer);
                std::string notNumber;
                // Every 693 occurrence of the record is passed in. A value that is not a number is
                // named in the notes and counts as 0.
                value = StoredCoefficient(occurrences, 0, occurrences.Count() - 1, "SPNF", false,
                                          hasValue, notNumber);
                if (!notNumber.empty())
                    result.Notes.Append(Utf8ToAnsiText("MFN=" + std::to_string(d.mfn) + ": 693 \"" +
                                                       notNumber + "\" не число, считается 0"));
            }
        }
        const bool electronic =
            !state.Provision.ElectroFormat.empty() && electronics.SaysOne(d.database, d.mfn);
        // The row key is the upper-cased name, plus the database in database mode 2, so each
        // database then gets its own row for the same discipline.
        std::string rowKey = UpperCaseUtf8(name);
        if (args.DatabaseMode == 2)
            rowKey += "\n" + asciiUpperCase(d.database);
        const auto found = rowIndex.find(rowKey);
        const long long copies = discCount(d.copies);
        // The first line of a row sets its counts, and its key and database become the row's.
        if (found == rowIndex.end()) {
            TDiscRow row;
            row.name = name;
            row.key = d.key;
            row.database = d.database;
            row.titles = "1";
            row.withoutAnalogues = analogue ? "0" : "1";
            row.copies = copies > 0 ? std::to_string(copies) : "0";
            row.electronic = electronic ? "1" : "0";
            // The average divides by the titles without analogues: an
            // analogue's value is not summed either.
            row.coefficientSum = analogue     ? std::string("0")
                                 : electronic ? std::string("1")
                                 : hasValue   ? HtmlNumber(value, afterPoint)
                                              : std::string("0");
            rowIndex.emplace(rowKey, rows.size());
            rows.push_back(std::move(row));
            continue;
        }
        TDiscRow &row = rows[found->second];
        // The counts are parsed back from text, incremented and stored as text again.
        row.titles = std::to_string(discCount(row.titles) + 1);
        if (!analogue)
            row.withoutAnalogues = std::to_string(discCount(row.withoutAnalogues) + 1);
        row.copies = std::to_string(discCount(row.copies) + copies);
        if (electronic)
            row.electronic = std::to_string(discCount(row.electronic) + 1);
        // An electronic textbook's coefficient is 1, as the provision
        // calculation gives it, wherever the textbook comes in the row: the
        // average of the same books is the same in any order.
        if (!analogue && (electronic || (d.mfn > 0 && hasValue))) {
            double sum = 0;
            ReadRealNumber(row.coefficientSum, sum);
            row.coefficientSum = HtmlNumber(sum + (electronic ? 1.0 : value), afterPoint);
        }
    }
    if (tracing) {
        WriteKKOTrace("TabDiscMfnEkz.pft", trace);
        trace.Clear();
    }

    // Students and the ratio per row.
    const std::string readers = s.Text(Key("NameRdr"));
    const std::string university = s.Text(Key("NameVUZ"));
    const bool useReaders = s.On(Key("AccessRDR"));
    std::string studentsFormat;
    bool formatRead = false;
    const int rowCount = static_cast<int>(rows.size());
    for (int i = 0; i < rowCount; ++i) {
        TDiscRow &row = rows[static_cast<std::size_t>(i)];
        if (args.Progress)
            args.Progress->SetPosition((i + 1) * 100 / rowCount);
        // The identifier is the code part of the key, empty for a name-only row.
        std::string identifier = row.key.substr(0, row.key.find("###"));
        // A count that failed shows so in the students and the ratio cells,
        // and the notes name the discipline.
        const auto notCounted = [&row, &result](const std::string &why) {
            row.counted = true;
            row.students = row.ratio = HtmlNotCounted(why);
            result.Notes.Append(Utf8ToAnsiText("Студенты не подсчитаны: " + row.name + ": " + why));
        };
        std::string code;
        // A name-only row looks its discipline up in the university database by PrefDiscVuz and
        // the name, taking the v3^0 of the first hit (found[2]).
        if (identifier.empty()) {
            TStringList found;
            const int hits = SearchAllPortions(
                university,
                TSearchQuery::Lenient(s.Text(Key("PrefDiscVuz")), row.name).UpperCased(), 0, 1,
                "v3^0", found, &code);
            if (hits == kSearchFailed) {
                notCounted("поиск дисциплины не выполнен (код " + code + ")");
                continue;
            }
            if (hits > 0)
                identifier = found[2];
        }
        // A row whose discipline is not found shows "-" for both students and ratio.
        if (identifier.empty()) {
            row.counted = true;
            row.students = "-";
            row.ratio = "-";
            continue;
        }
        // The student format is read once, when the first row needs it. An empty body stops the
        // loop with an error, and the rows not yet reached stay uncounted.
        if (!formatRead) {
            formatRead = true;
            const std::string formatBody = FormatFileBody(readers, "KoNumbRdr.pft");
            if (!formatBody.empty())
                studentsFormat = "&uf(" + FormatLiteral("+7W991#" + p).Text + "),,," + formatBody;
        }
        if (studentsFormat.empty()) {
            msgbox::show({MessageTable().Message(140) + QStringLiteral("!"),
                          MessageTable().Message(139) + QStringLiteral(" KoNumbRdr.pft"),
                          msgbox::Critical, msgbox::Ok, msgbox::Ok});
            break;
        }
        TStudentCount counted;
        TSearchQuery search;
        TStringList found;
        // With AccessRDR, readers are searched by IDD= and each hit with non-empty output counts
        // one student. Otherwise contingents are searched by IDV=, and their v68 keys go to
        // CountStudentsForLink.
        if (useReaders) {
            search = HtmlContingentJoined(args, TSearchQuery::Lenient("IDD=", identifier));
            const int hits =
                SearchAllPortions(readers, search.UpperCased(), 0, 1, studentsFormat, found, &code);
            if (hits == kSearchFailed)
                counted = StudentCountFailed("поиск студентов", code);
            // A failed search or a search with no hits adds no students.
            for (int h = 2; hits > 0 && h < found.Count(); ++h)
                counted.Students += !found[h].empty();
        } else {
            search = HtmlContingentJoined(args, TSearchQuery::Lenient("IDV=", identifier));
            const int hits =
                SearchAllPortions(university, search.UpperCased(), 0, 1, "v68", found, &code);
            if (hits == kSearchFailed) {
                counted = StudentCountFailed("поиск контингентов", code);
            } else if (hits > 0) {
                const std::string letter =
                    allSemesters ? "" : (halfYear == "0" ? "O" : (halfYear == "9" ? "V" : ""));
                counted = CountStudentsForLink(university, letter, args.SlotString, '!',
                                               ContingentKeyLines(found));
            }
        }
        const int students = counted.Students;
        if (tracing) {
            trace.Append(Utf8ToAnsiText("Дисциплина: ") + Utf8ToAnsiText(identifier));
            trace.Append(Utf8ToAnsiText("Поиск: ") + Utf8ToAnsiText(search.Text()));
            if (useReaders) {
                trace.Append(Utf8ToAnsiText("Формат: ") + studentsFormat);
                for (int h = 2; h < found.Count(); ++h)
                    trace.Append(std::to_string(found.Objects(h)) + "#" + found[h]);
            }
            trace.Append(Utf8ToAnsiText("Студентов: ") +
                         (counted.Ok() ? std::to_string(students)
                                       : Utf8ToAnsiText(std::string(kStudentsNotCounted))));
        }
        if (!counted.Ok()) {
            notCounted(counted.Failure);
            continue;
        }
        row.counted = true;
        // Zero students shows "-" for both students and ratio.
        row.students = students > 0 ? std::to_string(students) : "-";
        row.ratio = "-";
        if (students > 0) {
            const double copies = static_cast<double>(discCount(row.copies));
            const long long titles = discCount(row.withoutAnalogues);
            // The ratio is copies per student per title without analogues: 30 copies, 20 students
            // and 3 titles give 0.5. With 0 titles it stays copies per student.
            double k = copies / students;
            if (titles > 0)
                k /= static_cast<double>(titles);
            row.ratio = HtmlNumber(k, afterPoint);
            if (debug)
                row.ratio = HtmlFixed(copies, 4, 0) + "/" + HtmlFixed(students, 4, 0) + "/" +
                            HtmlFixed(static_cast<double>(titles), 4, 0) + " = " + row.ratio;
        }
    }
    if (tracing)
        WriteKKOTrace("TabDiscStud.pft", trace);

    // The page.
    THtmlPage page;
    HtmlPageStart(page);
    if (allSemesters) {
        page.push_back(R"(<p><h1 align="center">Davadeviridizorarid по дисциплинам </h1>)");
    } else {
        page.push_back(
            R"(<p><h1 align="center">Davadeviridizorarid по дисциплинам на текущее полугодие )");
        page.push_back(halfYear == "0" ? "(осеннее)</h1>" : "(весеннее)</h1>");
    }
    if (!args.Parameters.empty()) {
        const std::string line = HtmlParameterLine(args.Database,
                                                   HtmlParameterFormat(THtmlParamBlock::Discipline,
                                                                       s.Text(Key("Vid_Obuch")),
                                                                       s.Text(Key("Spec-Prof"))),
                                                   args.Parameters);
        if (!line.empty())
            page.push_back(R"(<p><h2 align="center">)" + line + "</h2>");
    }
    const int filter = StrToIntOrZero(ParamSubfield(args.Parameters, '1'));
    // ^1 turns the filter on and ^3 sets its threshold, which defaults to 3 when missing or 0.
    // Filtered rows with at least that many electronic textbooks are left out.
    int threshold = StrToIntOrZero(ParamSubfield(args.Parameters, '3'));
    if (threshold <= 0)
        threshold = 3;
    if (filter > 0)
        page.push_back(R"(<p><h2 align="center">Для дисциплин с количеством ЭУ меньше чем )" +
                       std::to_string(threshold) + "</h2>");
    page.push_back(R"(<p><h2 align="center">(данные по БД: )" + HtmlText(databaseText) + ")</h2>");
    page.push_back(
        R"(<table border=1 align="left" cellspacing=1 cellpadding=5 bgcolor="#FFFFF0">)");
    page.push_back("<tr>");
    page.push_back(R"(<td  width="28%" >Дисциплина</td>)");
    page.push_back(R"(<td  width="12%">Количество наименований (без аналогов, с учетом ЭУ)</td>)");
    page.push_back(R"(<td  width="12%">Количество электронных учебников</td>)");
    page.push_back(R"(<td  width="12%">Количество экземпляров (с учетом аналогов, КМИ)</td>)");
    page.push_back(R"(<td  width="12%">Количество студентов по дисциплине</td>)");
    page.push_back(R"(<td  width="12%">Количество экз./<br>кол.студ.по дисципл.*кол.книг</td>)");
    page.push_back(
        R"(<td>ККО среднее по книгам<br><b>на текущее полугодие</b>(с учетом ВСЕХ студентов, исп.книги)</td>)");
    page.push_back("</tr>");
    for (const TDiscRow &row : rows) {
        if (filter != 0 && discCount(row.electronic) >= threshold)
            continue;
        std::string name = row.name;
        if (args.DatabaseMode == 2)
            name += " (" + row.database + ")";
        page.push_back("<tr><td>" + HtmlText(discCapitalised(name)) + "</td>");
        page.push_back("<td>" + row.withoutAnalogues + " </td>");
        page.push_back("<td>" + row.electronic + " </td>");
        page.push_back("<td>" + row.copies + " </td>");
        // An uncounted row gets no students or ratio cells, so that row has two cells fewer.
        if (row.counted) {
            page.push_back("<td>" + row.students + " </td>");
            page.push_back("<td>" + row.ratio + " </td>");
        }
        const long long titles = discCount(row.withoutAnalogues);
        if (titles > 0) {
            double sum = 0;
            ReadRealNumber(row.coefficientSum, sum);
            // The average divides the coefficient sum by the titles without analogues. Two such
            // titles with values 0.5 and none give 0.5 / 2 = 0.25.
            std::string average = HtmlNumber(sum / static_cast<double>(titles), afterPoint);
            if (debug)
                average += "(" + row.coefficientSum + "/" + row.titles + ")";
            page.push_back("<td>" + average + " </td></tr>");
        } else {
            page.push_back("<td> -  </td></tr>");
        }
    }
    page.push_back("</table>");
    // Written reports whether the page was saved; the notes are returned either way.
    result.Written = SaveHtmlPage(args.OutputFile, page, true);
    if (args.Progress)
        args.Progress->Finish();
    return result;
}
