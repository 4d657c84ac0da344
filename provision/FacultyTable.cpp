/*
 * Builds an HTML page of book provision by faculty for the selected catalogue records. It first
 * collects the faculty codes that the records carry in 691^A. Then, for each code-and-database
 * key, it counts titles, copies, students, copies per student and title, and the average stored
 * coefficient. The values are kept as 8-bit text in TFakRow cells, merged into one row per faculty
 * in mode 1, and written as table rows to args.OutputFile. A student count that fails is marked in
 * its cells and named in result.Notes instead of being shown as a number, and a trace of keys and
 * searches is written when tracing is on.
 */
#include "FacultyTable.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/StudentsForLink.h"
#include "provision/CalcKKO.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QCollator>
#include <QString>
#include <algorithm>

namespace {

// One table row. Every numeric cell starts as "-" and stays that way when nothing is counted for
// it, and rows marked blanked are left off the page.
struct TFakRow {
    std::string key; // code + "###" + database (mode 1: the code)
    std::string code;
    std::string database;
    bool blanked = false;
    std::string titles = "-", copies = "-", students = "-", ratio = "-", average = "-";
    // Why the students, or the copies shared out by them, were not counted
    // (UTF-8); empty when they were.
    std::string failure;
    // Set once a failure mark has gone into the copies cell; in mode 1 it tells the merged row to
    // mark its copies cell too.
    bool copiesFailed = false;
};

// Adds a text to a list kept free of duplicates (without regard to case) and
// sorted without regard to case in the user's collation.
void fakAddSorted(std::vector<std::string> &list, const std::string &text) {
    // Duplicates are matched case-insensitively before sorting, so adding "ab" after "AB" is
    // dropped and the first spelling is kept.
    for (const std::string &item : list)
        if (compareTextCp1251(item, text) == 0)
            return;
    list.push_back(text);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The whole list is re-sorted on every add; stable_sort keeps the current order of items the
    // collator ranks equal, and the 8-bit texts are widened for the collator.
    std::stable_sort(list.begin(), list.end(),
                     [&collator](const std::string &a, const std::string &b) {
                         return collator.compare(AnsiToWide(a), AnsiToWide(b)) < 0;
                     });
}

// Unknown cells ("-", a failure mark, any non-integer) give 0, so sums simply skip them.
long long fakCount(const std::string &text) {
    long long value = 0;
    return tryStrToInt64(text, value) ? value : 0;
}

// The number a cell starts with (a debug cell goes on with " (" or "(").
double fakLeadingNumber(const std::string &text, const char *until) {
    double value = 0;
    ReadRealNumber(text.substr(0, text.find(until)), value);
    return value;
}

// The answer's output lines after the return code, line breaks restored.
TStringList fakRecordLines(const std::string &answerLine) {
    TStringList lines;
    lines.SetText(DecodeLineBreaks(answerLine));
    return lines;
}

// The hits of a readers search (count only), or why there are none.
TStudentCount fakReadersCount(const std::string &readers, const TSearchQuery &query) {
    TStringList answer;
    // Only the count matters: StudentSearchCount turns the return code and the answer into either
    // a student count or a failure text labelled with the search's name.
    const int rc = RequestSearch(readers, query.UpperCased(), 0, 0, "mfn", answer);
    return StudentSearchCount("поиск читателей", rc, answer);
}

// The cells of a row whose students were not counted: the mark in the
// students cell and in what is computed from them (8-bit, as the page).
void fakNotCounted(TFakRow &row, const std::string &why, bool copies) {
    // The failure text is kept for the notes and for the mode 1 merge; the flag picks copies or
    // students for the mark, and the ratio is always marked because it depends on both.
    row.failure = why;
    // ORed, so an earlier copies failure survives a later students-only call.
    row.copiesFailed = row.copiesFailed || copies;
    const std::string mark = Utf8ToAnsiText(HtmlNotCounted(why));
    if (copies)
        row.copies = mark;
    else
        row.students = mark;
    row.ratio = mark;
}

} // namespace

THtmlTableResult BuildFacultyProvisionTable(TBooksState &state, const THtmlTableArgs &args) {
    THtmlTableResult result;
    const TWorkstationSettings &s = state.Settings;
    const int afterPoint = s.Int(Key("AfterPoint"));
    const bool debug = s.On(Key("ShoeDebug"));
    const bool tracing = s.On(Key("show_glob_task"));
    const std::string halfYear = HtmlHalfYear(args);
    // "^=0" drops the half-year restriction: no "^X" in the format parameters, no semester letter
    // for contingents, and "SPNF" instead of "PNF" for the coefficient.
    const bool allSemesters = args.Parameters.find("^=0") != std::string::npos;
    // "^#1" shares each faculty's copies out by its share of all readers (reader mode only).
    const bool proportional = args.Parameters.find("^#1") != std::string::npos;
    if (args.Progress)
        args.Progress->BringToFront();

    // Truncated term for every faculty; it is both the base of the selection and the fallback
    // contingent query.
    const TSearchQuery allTerms("\"FAK=$\"");
    const TSearchQuery query = HtmlSelectionJoined(args, " * ", allTerms);

    TStringList databases = args.Databases;
    if (databases.IsEmpty())
        databases.Append(args.Database);
    const std::string databaseText = databases.Join(", ");

    TStringList hits, hitDatabases;
    // hits[1] holds the hit count and the hits start at index 2; a failed search, a short answer
    // or a count of 0 returns before any page is written.
    if (SearchInDatabases(databases, query.UpperCased(), 0, 1, "(v691^A/)", hits, hitDatabases) !=
            0 ||
        hits.Count() < 2 || StrToIntOrZero(hits[1]) <= 0)
        return result;
    std::vector<std::string> codes, keys;
    // Each output line of a hit is one faculty code. codes is the set across all databases (used
    // by mode 1), and keys pairs each code with its hit's database, e.g. "EF" found in A and B
    // gives one code and the keys "EF###A" and "EF###B".
    for (int i = 2; i < hits.Count(); ++i) {
        const RecDbnMfn where = HitDatabase(hits, hitDatabases, i);
        for (const auto &line : fakRecordLines(hits[i])) {
            if (line.text.empty())
                continue;
            const std::string code = Utf8ToAnsiText(line.text);
            fakAddSorted(codes, code);
            fakAddSorted(keys, code + "###" + where.database);
        }
    }
    // The trace file gets the keys, then each key's searches.
    TStringList trace;
    for (const std::string &key : keys)
        trace.Append(key);
    // Written now so that even an empty key list leaves a trace; it is rewritten with the per-key
    // searches after the loop.
    if (tracing)
        WriteKKOTrace("TabFakAfterFmt.pft", trace);
    if (keys.empty())
        return result;

    const std::string filterName = s.Text(Key("KO_CAT_FILTR"));
    std::string filter;
    {
        TStringList lines;
        GetServerTextFile("10", args.Database, filterName, lines);
        if (lines.IsEmpty()) {
            msgbox::show({MessageTable().Message(140),
                          MessageTable().Message(139) + QStringLiteral(" ") +
                              AnsiToWide(filterName + Utf8ToAnsiText(" в БД ") + args.Database) +
                              QStringLiteral("!"),
                          msgbox::Warning, msgbox::Ok, msgbox::Ok});
            return result;
        }
        for (const auto &line : lines)
            if (line.text.rfind("/*", 0) != 0)
                filter += line.text + " ";
    }

    const std::string readers = s.Text(Key("NameRdr"));
    const std::string university = s.Text(Key("NameVUZ"));
    const bool useReaders = s.On(Key("AccessRDR"));
    std::string copiesFormat = s.Text(Key("PftForEkzKMI"));
    // Only the part before the first dot is kept, later used as "@" + name for the copies request.
    copiesFormat = copiesFormat.substr(0, copiesFormat.find('.'));
    const std::string p = Utf8ToAnsiText(args.Parameters);
    const std::string x = allSemesters ? "" : "^X" + halfYear;

    if (args.Progress)
        args.Progress->Start();
    std::vector<TFakRow> rows;
    const int keyCount = static_cast<int>(keys.size());
    for (int i = 0; i < keyCount; ++i) {
        if (args.Progress) {
            args.Progress->BringToFront();
            // Percent of keys done, e.g. with 3 keys: 33, 66, 100.
            args.Progress->SetPosition((i + 1) * 100 / keyCount);
        }
        TFakRow row;
        row.key = keys[static_cast<std::size_t>(i)];
        // The key is split at its first "###" back into code and database.
        const std::size_t cut = row.key.find("###");
        row.code = row.key.substr(0, cut);
        row.database = row.key.substr(cut + 3);
        const std::string codeUtf8 = AnsiToUtf8Text(row.code);
        // The table only reads: a faculty's term is made leniently; its code
        // and the run's parameters stand in the formats' literals, an
        // apostrophe carried, or the row stays empty.
        const TServerValue parameters = FormatLiteral(p + "^A" + row.code + x);
        // A refused literal skips every search for this key; the refusal text goes to the trace.
        if (!parameters) {
            if (tracing)
                trace.Append(WideToAnsi(ValueRefusalText(parameters, false)));
            row.blanked = true;
            rows.push_back(std::move(row));
            continue;
        }
        const TSearchQuery search =
            HtmlSelectionJoined(args, " (F) ", TSearchQuery::Lenient("FAK=", codeUtf8));
        // The format is two &uf calls fed with the parameter literal, then the catalogue filter; a
        // hit whose output reads as 1 is a title that passed.
        const std::string format = "&uf(" + FormatLiteral("+7W991#" + parameters.Value).Text +
                                   ")," + "&uf(" + FormatLiteral("+M" + parameters.Value).Text +
                                   ")," + filter;
        TStringList found;
        const int n = SearchAllPortions(row.database, search.UpperCased(), 0, 1, format, found);
        if (tracing) {
            trace.Append(Utf8ToAnsiText("Поиск: DBN=") + row.database + " " +
                         Utf8ToAnsiText(search.Text()));
            trace.Append(Utf8ToAnsiText("Формат: ") + format);
            for (int h = 2; h < found.Count(); ++h)
                trace.Append("MFN: " + std::to_string(found.Objects(h)) + ": " + found[h]);
        }
        TStringList titles;
        if (n > 0)
            for (int h = 2; h < found.Count(); ++h)
                if (StrToIntOrZero(found[h]) == 1 && titles.IndexOfObject(found.Objects(h)) < 0)
                    titles.AddObject(std::to_string(found.Objects(h)), found.Objects(h));
        if (titles.IsEmpty()) {
            row.blanked = true;
            rows.push_back(std::move(row));
            continue;
        }
        // The count is taken before the head line is inserted, so it does not include that line.
        row.titles = std::to_string(titles.Count());
        // Puts the count in front with object 0, the same head layout a search answer has, before
        // the list goes to RequestFormatRecords.
        titles.InsertObject(0, std::to_string(titles.Count()), 0);

        TStringList answer;
        // Copies are read only when the call returns 1, the first line is "0" and at least one
        // record follows; otherwise the cell stays "-". Every output line of every record adds its
        // integer value.
        if (RequestFormatRecords(row.database, titles, "@" + copiesFormat, answer) == 1 &&
            answer.Count() > 1 && answer[0] == "0") {
            long long copies = 0;
            for (int a = 1; a < answer.Count(); ++a)
                for (const auto &line : fakRecordLines(Utf8ToAnsiText(answer[a])))
                    copies += fakCount(line.text);
            row.copies = std::to_string(copies);
        }

        TStudentCount counted;
        // The whole of the readers that the copies are shared out by.
        TStudentCount all;
        // In reader mode students are reader hits for FAK=code; otherwise they are counted from
        // contingent records in the university database found by VFAK=code.
        if (useReaders) {
            const TSearchQuery studentQuery =
                HtmlContingentJoined(args, TSearchQuery::Lenient("FAK=", codeUtf8));
            if (tracing)
                trace.Append(Utf8ToAnsiText("Запрос на студентов: ") +
                             Utf8ToAnsiText(studentQuery.Text()));
            counted = fakReadersCount(readers, studentQuery);
            // The copies are shared out also to a faculty without readers
            // (its share is 0); with no readers at all they stay whole.
            const int students = counted.Ok() ? std::max(counted.Students, 0) : 0;
            if (counted.Ok() && proportional)
                all = fakReadersCount(
                    readers, args.ContingentQuery.IsEmpty() ? allTerms : args.ContingentQuery);
            // Example: 40 copies, 30 faculty readers and 120 readers in all give 40*30/120 = 10.
            // With 0 readers in all, or copies still "-", the copies cell is left unchanged.
            if (counted.Ok() && proportional && all.Ok()) {
                long long copies = 0;
                if (all.Students > 0 && tryStrToInt64(row.copies, copies)) {
                    const std::string old = row.copies;
                    row.copies =
                        HtmlFixed(static_cast<double>(copies) * students / all.Students, 5, 0);
                    if (debug)
                        row.copies += "(" + old + "*" + std::to_string(students) + "/" +
                                      std::to_string(all.Students) + ")";
                }
            }
        } else {
            const TSearchQuery studentQuery =
                HtmlContingentJoined(args, TSearchQuery::Lenient("VFAK=", codeUtf8));
            TStringList contingents;
            std::string code;
            const int hits = SearchAllPortions(university, studentQuery.UpperCased(), 0, 1, "v68",
                                               contingents, &code);
            // A failed search gives a failure; zero hits leave counted as it was constructed.
            if (hits == kSearchFailed) {
                counted = StudentCountFailed("поиск контингентов", code);
            } else if (hits > 0) {
                // The semester letter is O for half-year "0", V for "9", and empty otherwise or
                // for all semesters.
                const std::string letter =
                    allSemesters ? "" : (halfYear == "0" ? "O" : (halfYear == "9" ? "V" : ""));
                counted = CountStudentsForLink(university, letter, args.SlotString, '!',
                                               ContingentKeyLines(contingents));
            }
        }
        const int students = counted.Students;
        row.students = students > 0 ? std::to_string(students) : "-";
        // A count that failed shows so in its cells, never as a number, and
        // the notes name the faculty.
        if (!counted.Ok() || !all.Ok()) {
            // When only the all-readers count failed, copies(counted.Ok() is true) get the mark
            // because the share could not be made; when the faculty count failed, students get it.
            const std::string &why = counted.Ok() ? all.Failure : counted.Failure;
            fakNotCounted(row, why, counted.Ok());
            // Copies shared out by the faculty's readers are not known either.
            if (proportional && useReaders && !counted.Ok())
                fakNotCounted(row, why, true);
            result.Notes.Append(Utf8ToAnsiText("Студенты не подсчитаны: ") + row.code + " (" +
                                row.database + "): " + Utf8ToAnsiText(why));
        } else if (students > 0) {
            // Reads the number before any debug "(…)", e.g. "10(40*30/120)" reads 10. Example: 60
            // copies, 20 students and 3 titles give 60/20/3 = 1.
            const double copies = fakLeadingNumber(row.copies, "(");
            const long long titleCount = fakCount(row.titles);
            double k = copies / students;
            if (titleCount > 0)
                k /= static_cast<double>(titleCount);
            row.ratio = HtmlNumber(k, afterPoint);
            if (debug)
                row.ratio = HtmlFixed(copies, 4, 0) + "/" + HtmlFixed(students, 4, 0) + "/" +
                            HtmlFixed(static_cast<double>(titleCount), 4, 0) + " = " + row.ratio;
        }

        answer.Clear();
        // Each title's 693 occurrences give a stored coefficient; the sum is divided by the title
        // count, which is positive here because empty title lists were skipped. A non-numeric 693
        // is noted with its MFN.
        if (RequestFormatRecords(row.database, titles, "(v693/)", answer) == 1 &&
            answer.Count() > 1 && answer[0] == "0") {
            double sum = 0;
            for (int a = 1; a < answer.Count(); ++a) {
                const TStringList occurrences = fakRecordLines(answer[a]);
                bool found693 = false;
                std::string notNumber;
                sum += StoredCoefficient(occurrences, 0, occurrences.Count() - 1,
                                         allSemesters ? "SPNF" : "PNF", false, found693, notNumber);
                if (!notNumber.empty())
                    result.Notes.Append(Utf8ToAnsiText("MFN=" + std::to_string(answer.Objects(a)) +
                                                       ": 693 \"" + notNumber +
                                                       "\" не число, считается 0"));
            }
            const long long titleCount = fakCount(row.titles);
            row.average = HtmlNumber(sum / static_cast<double>(titleCount), afterPoint);
            if (debug)
                row.average +=
                    " (" + HtmlNumber(sum, afterPoint) + "/" + std::to_string(titleCount) + ")";
        }
        rows.push_back(std::move(row));
    }
    // Rewrites the trace file, now with each key's search, format and hits.
    if (tracing)
        WriteKKOTrace("TabFakAfterFmt.pft", trace);

    // Mode 1: one row per faculty over its databases.
    if (args.DatabaseMode == 1) {
        TStringList onlyTrace;
        std::vector<TFakRow> combined;
        for (const std::string &code : codes) {
            TFakRow total;
            total.key = code;
            total.code = code;
            long long titles = 0, copies = 0;
            double weighted = 0;
            std::string students = "-";
            std::string failure;
            bool copiesFailed = false;
            onlyTrace.Append(code + ":");
            for (const TFakRow &row : rows) {
                if (compareTextCp1251(row.code, code) != 0)
                    continue;
                titles += fakCount(row.titles);
                copies += fakCount(row.copies);
                // Students are not summed; the last matching row's cell is taken as it is.
                students = row.students;
                if (!row.failure.empty()) {
                    failure = row.failure;
                    copiesFailed = copiesFailed || row.copiesFailed;
                }
                // The average is weighted by titles, e.g. 2 titles at 0.5 and 3 at 1.0 give
                // (1+3)/5 = 0.8.
                weighted +=
                    fakLeadingNumber(row.average, " (") * static_cast<double>(fakCount(row.titles));
                onlyTrace.Append("dbn=" + row.database + " B-" + row.titles + " E=" + row.copies +
                                 " K=" + row.average);
            }
            // A faculty with neither titles nor copies in any database is dropped from the page.
            total.blanked = titles == 0 && copies == 0;
            total.titles = std::to_string(titles);
            total.copies = std::to_string(copies);
            total.students = students;
            const long long studentCount = fakCount(students);
            if (!failure.empty()) {
                // A sum or a ratio over a count that failed is not known either.
                fakNotCounted(total, failure, copiesFailed);
            } else if (studentCount > 0 && copies > 0) {
                double k = static_cast<double>(copies) / static_cast<double>(studentCount);
                if (titles > 0)
                    k /= static_cast<double>(titles);
                total.ratio = HtmlNumber(k, afterPoint);
            }
            // A faculty with no titles gets an average of 0 and not "-".
            total.average =
                HtmlNumber(titles > 0 ? weighted / static_cast<double>(titles) : 0, afterPoint);
            combined.push_back(std::move(total));
        }
        rows = std::move(combined);
        if (tracing)
            WriteKKOTrace("TabFakOnly.pft", onlyTrace);
    }

    // Names from the faculty menu.
    TStringList menu;
    // The menu file is read as pairs of lines: a code, then its name.
    const bool decode = s.On(Key("DecodeFak"));
    if (decode)
        GetServerTextFile("10", state.Pane(state.CurrentPane).DbName, s.Text(Key("MnuItemFak")),
                          menu);

    THtmlPage page;
    page.push_back("<HTML>");
    // The page is declared Windows-1251, which is why every UTF-8 literal goes through
    // Utf8ToAnsiText.
    page.push_back(R"(<meta http-equiv="Content-Type" content="text/html; charset=Windows-1251">)");
    page.push_back("<body>");
    if (allSemesters) {
        page.push_back(
            Utf8ToAnsiText(R"(<p><h1 align="center">Davadeviridizorarid по факультетам </h1>)"));
    } else {
        page.push_back(Utf8ToAnsiText(
            R"(<p><h1 align="center">Davadeviridizorarid по факультетам на текущее полугодие )"));
        page.push_back(Utf8ToAnsiText(halfYear == "0" ? "(осеннее) </h1>" : "(весеннее) </h1>"));
    }
    if (!args.Parameters.empty()) {
        const std::string line = HtmlParameterLine(args.Database,
                                                   HtmlParameterFormat(THtmlParamBlock::Faculty,
                                                                       s.Text(Key("Vid_Obuch")),
                                                                       s.Text(Key("Spec-Prof"))),
                                                   args.Parameters);
        if (!line.empty())
            page.push_back(R"(<p><h2 align="center">)" + Utf8ToAnsiText(line) + "</h2>");
    }
    page.push_back(Utf8ToAnsiText(R"(<p><h2 align="center">(данные по БД: )") +
                   HtmlText(databaseText) + ")</h2>");
    page.push_back(
        R"(<table border=1 align="left" cellspacing=1 cellpadding=5 bgcolor="#FFFFF0">)");
    page.push_back("<tr>");
    page.push_back(Utf8ToAnsiText(R"(<td  width="28%" >Факультет</td>)"));
    page.push_back(Utf8ToAnsiText(
        R"(<td  width="12%">Количество наименований по<br>факультету (с условием отбора, тек.сем., есть экз., ЭУ)</td>)"));
    page.push_back(Utf8ToAnsiText(
        proportional
            ? R"(<td  width="12%">Количество<br>экземпляров с учетом КМИ, с учетом пропорц. кол-ву студентов</td>)"
            : R"(<td  width="12%">Количество<br>экземпляров с учетом КМИ</td>)"));
    page.push_back(Utf8ToAnsiText(
        R"(<td  width="12%">Количество студентов по<br>факультету (с условием отбора)</td>)"));
    page.push_back(
        Utf8ToAnsiText(R"(<td  width="18%">Количество экз./<br>кол.студ.*кол.наименов.</td>)"));
    page.push_back(Utf8ToAnsiText(
        R"(<td>ККО среднее по книгам<br><b>на текущее полугодие</b>(с учетом ВСЕХ студентов, исп.книги)</td>)"));
    page.push_back("</tr>");
    for (const TFakRow &row : rows) {
        if (row.blanked)
            continue;
        std::string name = row.code;
        if (decode) {
            // Only even indexes are compared as codes; an unpaired last line is ignored, and an
            // unmatched code is shown as it is.
            for (int m = 0; m + 1 < menu.Count(); m += 2)
                if (compareTextCp1251(menu[m], row.code) == 0) {
                    name = menu[m + 1] + " (" + row.code + ")";
                    break;
                }
            // In mode 2 the database is added so that the same faculty's rows can be told apart.
            if (args.DatabaseMode == 2)
                name += " (" + row.database + ")";
        }
        page.push_back("<tr><td>" + HtmlText(name) + "</td>");
        page.push_back("<td>" + row.titles + " </td>");
        page.push_back("<td>" + row.copies + " </td>");
        page.push_back("<td>" + row.students + " </td>");
        page.push_back("<td>" + row.ratio + " </td>");
        page.push_back("<td>" + row.average + " </td></tr>");
    }
    page.push_back("</table>");
    // result.Written reflects only this save; the early returns above leave it as constructed.
    result.Written = SaveHtmlPage(args.OutputFile, page, false);
    if (args.Progress)
        args.Progress->Finish();
    return result;
}
