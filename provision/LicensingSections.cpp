/*
 * Builds the textbook part of licensing sections 2 and 4 and writes it as table rows.
 * BuildSpecBookList formats the descriptions of a discipline row's selected MFNs and takes each
 * book's copies from the maps the walk left. When the data is proportional, it scales those copies
 * by the faculty's share of the students; it also marks electronic books. SortSpecBookList
 * reorders one list by a key format picked from a sort menu; the menu is read at most once per
 * page through the caller's flag. SpecLicensingRows writes the header, then each speciality
 * heading and each discipline with one line per book, sorting a copy of every row first.
 */
#include "LicensingSections.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/SortHelpers.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/BooksState.h"
#include "provision/MenuDecoder.h"
#include "provision/ProgrammeTables.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

namespace {

// The output lines of one answer line, joined by blanks (a description is one cell).
std::string licOneLine(const std::string &answerLine) {
    TStringList lines;
    // The answer carries a record's output lines in one encoded line; decoding the breaks and
    // splitting gives the lines, so two lines "A" and "B" become "A B".
    lines.SetText(DecodeLineBreaks(answerLine));
    return lines.Join(" ");
}

// Line 1 of a single-record format answer that is accepted and has lines.
bool licFirstLine(const std::string &database, int mfn, const std::string &format,
                  std::string &line) {
    TStringList answer;
    // The answer's first line is the server's code, "0" on success, and the formatted text
    // follows. A failed request, another code or an answer without a text line returns false and
    // leaves line as it was.
    if (RequestFormatRecord(database, mfn, format, answer) != 1 || answer.Count() < 2 ||
        answer[0] != "0")
        return false;
    line = answer[1];
    return true;
}

// The students a query selects: readers by their number, contingents of the
// university database by the sum of their ^Z.
long long licStudents(const std::string &database, bool readers, const TSearchQuery &query) {
    TStringList answer;
    if (readers) {
        if (RequestSearch(database, query.UpperCased(), 0, 0, "mfn", answer) != 1 ||
            answer.Count() < 2 || answer[0] != "0")
            return 0;
        return StrToIntOrZero(answer[1]);
    }
    if (SearchAllPortions(database, query.UpperCased(), 0, 1, "v68^Z", answer) <= 0 ||
        answer.Count() <= 2 || StrToIntOrZero(answer[1]) <= 0)
        return 0;
    long long sum = 0;
    for (int i = 2; i < answer.Count(); ++i)
        if (!answer[i].empty())
            sum += StrToIntOrZero(answer[i]);
    return sum;
}

} // namespace

void BuildSpecBookList(TBooksState &state, const THtmlTableArgs &args,
                       const TSpecTableOptions &options, const TSpecProvisionData &data,
                       const TSpecBookSource &source, TSpecRow &row) {
    const TWorkstationSettings &s = state.Settings;
    // Section 2 describes books by KOPart2Pft; any other mode (section 4) uses KOPart4Pft.
    const std::string descriptionFormat =
        options.Mode == kSpecTableSection2 ? s.Text(Key("KOPart2Pft")) : s.Text(Key("KOPart4Pft"));
    TStringList answer;
    // The MFN list starts with its count line, and each answer line's object is its MFN. On
    // failure the row keeps its old book list and HasBooks is not set.
    if (RequestFormatRecords(args.Database, *source.Mfns, "@" + descriptionFormat, answer) != 1 ||
        answer.Count() < 2 || answer[0] != "0")
        return;
    const bool useReaders = s.On(Key("AccessRDR"));
    const std::string studentsDb = useReaders ? s.Text(Key("NameRdr")) : s.Text(Key("NameVUZ"));
    const std::string faculty = ParamSubfield(args.Parameters, 'A');
    const bool debug = s.On(Key("ShoeDebug"));
    // An empty electronic format means no book is checked for an electronic copy.
    const std::string &electro = ElectroFormat(state, args.Database);
    row.HasBooks = true;
    row.Books.clear();
    for (int a = 1; a < answer.Count(); ++a) {
        TSpecBook book;
        book.Mfn = answer.Objects(a);
        book.Description = licOneLine(answer[a]);
        // An empty description becomes a no-break space so the cell still has content.
        if (book.Description.empty())
            book.Description = "\u00A0";
        const auto marked = source.MarkedCopies->find(book.Mfn);
        // A book missing from the map of marked copies shows "0".
        const std::string markedCopies =
            marked == source.MarkedCopies->end() ? "0" : marked->second;
        book.Copies = markedCopies;
        if (data.Proportional) {
            // Copies in the share of the faculty's students among all who study the book.
            double factor = 1.0;
            long long all = 0, ofFaculty = 0;
            TStringList record, queries;
            // Field 1001 with the half-year code is added to the book's record before the students
            // format runs over it. If the record cannot be read, no queries are made and the
            // factor stays 1.
            if (RequestReadRecord(args.Database, book.Mfn, false, record) == 1) {
                AddField(record, 1001, 0, data.HalfYear);
                FormatRecordByFile(record, args.Database,
                                   useReaders ? s.Text(Key("Sch_Stud_RDR"))
                                              : s.Text(Key("Sch_Stud_VUZ")),
                                   queries);
            }
            // The students format makes the queries; the section only shows what they count.
            TSearchQuery joined;
            // Each non-empty output line is one query, and they are joined by " + ": lines "A" and
            // "B" give "A + B".
            for (const auto &line : queries)
                if (!line.text.empty())
                    joined =
                        TSearchQuery::Joined(joined, " + ", TSearchQuery::FromServer(line.text));
            if (!joined.IsEmpty()) {
                // The faculty's count is asked only when the union of the queries finds students;
                // the factor changes only when both counts are above 0.
                all = licStudents(studentsDb, useReaders, joined);
                if (all > 0) {
                    // The licensing sections only read: the term is made leniently.
                    ofFaculty = licStudents(
                        studentsDb, useReaders,
                        TSearchQuery::Joined(
                            joined.Grouped(), " * ",
                            TSearchQuery::Lenient(useReaders ? "FAK=" : "VFAK=", faculty)));
                    if (ofFaculty > 0)
                        factor = static_cast<double>(ofFaculty) / static_cast<double>(all);
                }
            }
            // The product's text is cut at its point, so copies are truncated, not rounded: 7
            // copies with 30 of 120 students give 1.75, shown as 1. A text without a point stays
            // whole.
            if (factor != 1.0) {
                // The product to 15 significant digits, cut before the point.
                const std::string product = HtmlFixed(StrToIntOrZero(markedCopies) * factor, 15, 6);
                book.Copies = product.substr(0, product.find('.'));
                // With debugging on, the cell also shows its terms, as "1(7*30 / 120)".
                if (debug)
                    book.Copies += "(" + markedCopies + "*" + std::to_string(ofFaculty) + " / " +
                                   std::to_string(all) + ")";
            }
        } else {
            // Without proportion the plain copies are kept, for the comparison section 2 makes
            // when it prints.
            const auto plain = source.PlainCopies->find(book.Mfn);
            book.PlainCopies = plain == source.PlainCopies->end() ? "0" : plain->second;
        }
        // A trace line reads "MFN=12-3" for book 12 with 3 copies.
        if (source.Trace)
            source.Trace->Append(
                Utf8ToAnsiText("MFN=" + std::to_string(book.Mfn) + "-" + book.Copies));
        std::string line;
        // A book is electronic only when the format's first line is exactly "1".
        if (!electro.empty() && licFirstLine(args.Database, book.Mfn, electro, line) && line == "1")
            book.Electronic = 1;
        row.Books.push_back(std::move(book));
    }
}

void SortSpecBookList(TBooksState &state, const THtmlTableArgs &args,
                      const TSpecTableOptions &options, TStringList &sortMenu, bool &sortMenuRead,
                      TSpecRow &row) {
    // Subfield "/" of the parameters names the sort choice; with no choice or no books the list
    // keeps its order.
    const std::string choice = ParamSubfield(args.Parameters, '/');
    if (choice.empty() || row.Books.empty())
        return;
    const TWorkstationSettings &s = state.Settings;
    // The flag is set before the read, so a read that fails is not tried again for the page; the
    // menu then stays empty and no choice is found.
    if (!sortMenuRead) {
        sortMenuRead = true;
        GetServerTextFile("10", args.Database, s.Text(Key("FmtSortPart2")), sortMenu);
    }
    std::string entry;
    bool found = false;
    const std::string ansiChoice = Utf8ToAnsiText(choice);
    // The choice is compared with every line, one step at a time, and the line after the match is
    // the sort entry.
    for (int i = 0; i + 1 < sortMenu.Count(); ++i)
        if (compareTextCp1251(sortMenu[i], ansiChoice) == 0) {
            entry = sortMenu[i + 1];
            found = true;
            break;
        }
    if (!found)
        return;
    bool descending = false;
    std::string keyFormat = entry;
    // An entry starting with "*" gives no key, so books order by description. An entry "-X" sorts
    // descending by format X, and any other entry is itself the key format.
    if (!entry.empty() && entry[0] == '*') {
        keyFormat.clear();
    } else if (!entry.empty() && entry[0] == '-') {
        descending = true;
        keyFormat = entry.substr(1);
    }
    // Plain copies join the sort line only in section 2 with the marker of plain copies set.
    const bool withPlain = options.Mode == kSpecTableSection2 && !s.Text(Key("KMIinPart2")).empty();
    TStringList lines;
    for (std::size_t b = 0; b < row.Books.size(); ++b) {
        const TSpecBook &book = row.Books[b];
        std::string key;
        if (!keyFormat.empty())
            licFirstLine(args.Database, book.Mfn, keyFormat, key);
        // The key leads the line, so books with equal keys fall back to description, copies, plain
        // copies, the electronic mark and the MFN.
        std::string line = key + "&&&" + book.Description + "&&&" + book.Copies;
        if (withPlain)
            line += "&&&" + book.PlainCopies;
        line += "&&&" + std::to_string(book.Electronic) + "&&&" + std::to_string(book.Mfn);
        // The object keeps the book's index, so the sorted lines map back to the original books.
        lines.AddObject(line, static_cast<int>(b));
    }
    SortUtf8Lines(lines, descending);
    std::vector<TSpecBook> sorted;
    for (const auto &line : lines)
        sorted.push_back(row.Books[static_cast<std::size_t>(line.object)]);
    row.Books = std::move(sorted);
}

void SpecLicensingRows(TBooksState &state, const THtmlTableArgs &args,
                       const TSpecTableOptions &options, const TSpecProvisionData &data,
                       TStringList &specialityMenu, THtmlPage &page) {
    const TWorkstationSettings &s = state.Settings;
    const bool section2 = options.Mode == kSpecTableSection2;
    // The header's copies cells note the proportional count when the data is proportional.
    const std::string proportional =
        data.Proportional ? "(экз.- пропорционально студентам)" : std::string();
    page.push_back(R"(<td width="5%" >N</td>)");
    // The second header cell is the speciality label from the settings in a table by speciality,
    // else "Направление" (direction).
    if (SpecTableBySpeciality(s, options))
        page.push_back(R"(<td  width="28%" >)" + AnsiToUtf8Text(s.Text(Key("Spec-Prof"))) +
                       "</td>");
    else
        page.push_back(R"(<td  width="28%" >Направление</td>)");
    // Section 2 adds a column for the students of the discipline; section 4 has only the
    // description and the copies.
    if (section2) {
        page.push_back(
            R"(<td  width="41%">Автор, наименование, место издания, издательство, год издания</td>)");
        page.push_back(R"(<td  width="18%">Количество экземпляров)" + proportional + "</td>");
        page.push_back("<td>Число изучающих дисциплину</b></td>");
    } else {
        page.push_back(
            R"(<td  width="49%">Наименование и характеристика библиотечно-информационных средств</td>)");
        page.push_back(R"(<td  width="18%">Количество экземпляров)" + proportional + "</td>");
    }
    page.push_back("</tr>");

    const bool decode = s.On(Key("DecodeSpec"));
    // The marker is appended to the marked copies where section 2 shows them beside the plain
    // ones.
    const std::string kmi = AnsiToUtf8Text(s.Text(Key("KMIinPart2")));
    // When the electronic-resource format is set it is used, and the plain electronic mark is then
    // ignored.
    const std::string electroFormat = s.Text(Key("TextElecResFmt"));
    const std::string electroMark = AnsiToUtf8Text(s.Text(Key("TextElecRes")));
    TStringList sortMenu;
    bool sortMenuRead = false;
    int number = 0;
    for (const TSpecRow &source : data.Rows) {
        // A row whose code computeRow cleared has no data; a row with "-" for both titles and
        // copies is skipped too.
        if (source.Code.empty() || (source.Titles == "-" && source.Copies == "-"))
            continue;
        page.push_back("<tr>");
        // Kind 2 is a speciality heading: it gets the running number and the decoded speciality
        // name. In section 4 the speciality's copies fill its last cell.
        if (source.Kind == 2) {
            page.push_back("<td>" + std::to_string(++number) + "</td>");
            const std::string name = HtmlText(DecodeMenuCode(
                decode, source.Code, s.Text(Key("MnuItemSpec")), specialityMenu, args.Database));
            if (section2) {
                page.push_back("<td colspan=4 > <b>" + name + "</td> </b>");
            } else {
                page.push_back("<td colspan=2 > <b>" + name + "</td> </b>");
                page.push_back("<td>" + source.Copies + "</td>");
            }
            continue;
        }
        // Discipline rows leave the number cell blank.
        page.push_back("<td> </td>");
        const std::string name = HtmlText(SpecDisciplineName(s, source.Item));
        if (!source.HasBooks) {
            page.push_back("<td rowspan=- > <b>" + name + "</td> </b>");
            continue;
        }
        // The sort works on a copy, so the collected data keeps its order.
        TSpecRow row = source;
        SortSpecBookList(state, args, options, sortMenu, sortMenuRead, row);
        const std::string n = std::to_string(row.Books.size());
        // The name cell spans as many lines as the row has books.
        page.push_back("<td rowspan=" + n + (section2 ? " > </b>" : " > <b>") + name +
                       "</td> </b>");
        for (std::size_t b = 0; b < row.Books.size(); ++b) {
            const TSpecBook &book = row.Books[b];
            // Books after the first open their line with an empty cell under the spanning name.
            if (b > 0)
                page.push_back("<td> </td>");
            page.push_back("<td>" + HtmlText(book.Description) + "</td>");
            std::string copies = book.Copies;
            // Example: plain copies "5", marked copies "3" and marker M give "5 (3M)".
            // Proportional rows skip this, since they hold no plain copies.
            if (section2 && !kmi.empty() && !data.Proportional &&
                UpperCaseUtf8(book.Copies) != UpperCaseUtf8(book.PlainCopies))
                copies = book.PlainCopies + " (" + book.Copies + kmi + ")";
            std::string line;
            if (!electroFormat.empty()) {
                if (licFirstLine(args.Database, book.Mfn, electroFormat, line)) {
                    long long value = 0;
                    // Before the electronic line is added, copies that are not a non-zero whole
                    // number are dropped: "0" or "5 (3M)" leave the line alone, while "4" becomes
                    // "4" followed by the line.
                    if (!tryStrToInt64(copies, value) || value == 0)
                        copies.clear();
                    copies += HtmlText(line);
                }
            } else if (!electroMark.empty() && book.Electronic == 1) {
                copies += electroMark;
            }
            page.push_back("<td>" + copies + "</td>");
            // The students cell is written once per discipline, on its first book line, and spans
            // all its lines.
            if (section2 && b == 0)
                page.push_back("<td rowspan=" + n + ">" + row.Students + "</td>");
            // A new table line is opened after every book.
            page.push_back("<tr>");
        }
    }
}
