/*
 * Collects the provision data of the speciality tables and licensing sections from the catalogue.
 * CollectSpecProvisionData reads the speciality codes from the dictionary and finds the cycles or
 * disciplines their textbooks carry. It then has a TSpecWalk compute one row per speciality and
 * per item: titles with and without analogues, copies with and without the fund marker, new
 * editions, students and the ratio, and the average stored coefficient. For sections 2 and 4 the
 * walk also builds each item row's book list. TSpecWalk holds the settings read once per build,
 * the output data and the notes; its trace writes only while tracing is on. A row whose data
 * cannot be had keeps an empty code.
 */
#include "ProgrammeData.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/SortHelpers.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "main/StudentsForLink.h"
#include "provision/LicensingSections.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QCoreApplication>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>

namespace {

// Parameters are tested as substrings, so "^=0" anywhere in the text counts.
bool specHas(const std::string &text, const std::string &piece) {
    return text.find(piece) != std::string::npos;
}

// A search that finds something: more than one line and hits above 0.
bool specFound(int result, const TStringList &answer) {
    return result == 1 && answer.Count() > 1 && answer[0] == "0" && StrToIntOrZero(answer[1]) > 0;
}

// The number of hits of a query (upper-cased before it is sent).
int specCount(const std::string &database, const TSearchQuery &query) {
    TStringList answer;
    // A failed search and a search without hits both count 0.
    if (!specFound(RequestSearch(database, query.UpperCased(), 0, 0, "mfn", answer), answer))
        return 0;
    return StrToIntOrZero(answer[1]);
}

TStudentCount specStudentSearch(const std::string &database, const TSearchQuery &query) {
    TStringList answer;
    // The step name labels the count should the search fail.
    return StudentSearchCount("поиск студентов",
                              RequestSearch(database, query.UpperCased(), 0, 0, "mfn", answer),
                              answer);
}

// A search of contingents that failed.
TStudentCount specContingentsFailed(const std::string &code) {
    return StudentCountFailed("поиск контингентов", code);
}

// The lines of a format file that are not comments, each followed by a blank,
// converted to UTF-8.
std::string specFormatText(const std::string &database, std::string name) {
    // A name without a dot gets ".pft": "copies" becomes "copies.pft", and "a.txt" stays as it is.
    if (name.find('.') == std::string::npos)
        name += ".pft";
    return AnsiToUtf8Text(FormatFileBody(database, name));
}

TStringList specLines(const std::string &answerLine) {
    TStringList lines;
    lines.SetText(DecodeLineBreaks(answerLine));
    return lines;
}

// Whether a book is methodical literature: a kind code of field 900 holds
// "21". Only the trace shows it, so only a traced walk asks.
bool specMethodical(const std::string &database, int mfn) {
    TStringList answer;
    // Subfields ^c, ^2, ^3 and ^4 of field 900 are joined with blanks and tested for "21"; a
    // failed request counts as not methodical.
    return RequestFormatRecord(database, mfn,
                               "if s( &unifor('Av900^c#1'),' '&unifor('Av900^2#1')' ',"
                               "&unifor('Av900^3#1'),' '&unifor('Av900^4#1')):'21' then '1' fi",
                               answer) == 1 &&
           answer.Count() > 1 && answer[0] == "0" && answer[1] == "1";
}

// The MFN list in the form the multi-record format request takes: the count
// line, then the MFNs without duplicates in case-insensitive text order.
TStringList specMfnList(const std::set<int> &mfns) {
    TStringList list;
    // The set is numeric and unique, but the lines are sorted again as text and the count goes
    // first: {9, 10} gives "2", "10", "9".
    for (int mfn : mfns)
        list.Append(std::to_string(mfn));
    SortUtf8Lines(list);
    list.Insert(0, std::to_string(list.Count()));
    return list;
}

// The speciality codes of the catalogue's dictionary under the prefix.
TStringList specDictionary(const std::string &database, const std::string &prefix, int portion) {
    TStringList codes;
    const std::string upperPrefix = UpperCaseUtf8(prefix);
    TDictionaryTerm start = TDictionaryTerm::FromSettings(upperPrefix);
    std::string last;
    for (;;) {
        TStringList answer;
        // A failed request ends the reading with the codes gathered so far.
        if (RequestTerms(database, start, portion, answer) != 1 || answer[0] != "0")
            break;
        bool more = false;
        bool beyond = false;
        for (int i = 1; i < answer.Count(); ++i) {
            // The answer gives the term whole, its count already split off.
            const std::string &term = answer[i];
            // The dictionary is ordered, so the first term without the prefix means all the
            // prefix's terms have been read.
            if (UpperCaseUtf8(term.substr(0, prefix.size())) != upperPrefix) {
                beyond = true;
                break;
            }
            // With prefix "P=", the term "P=01.02" gives the code "01.02".
            const std::string code = term.substr(prefix.size());
            // Only a code equal to the one before it, ignoring case, is dropped.
            if (codes.IsEmpty() || UpperCaseUtf8(code) != UpperCaseUtf8(codes[codes.Count() - 1]))
                codes.Append(code);
            // A portion that brings nothing past its first term ends the reading
            // (the dictionary's last terms are speciality terms).
            if (term != start.Text())
                more = true;
            last = term;
        }
        // A portion shorter than asked for means the dictionary has ended.
        if (beyond || !more || answer.Count() - 1 < portion)
            break;
        start = TDictionaryTerm::FromServer(last);
    }
    return codes;
}

// Orders the codes by their decoded names (a code the menu lacks by itself).
void specSortByMenu(TStringList &codes, const TStringList &menu) {
    TStringList keys;
    for (int c = 0; c < codes.Count(); ++c) {
        const std::string ansiCode = Utf8ToAnsiText(codes[c]);
        std::string key = ansiCode;
        // Menu pairs are code then name: code "01" with name "X" sorts under "X (01)"; a code
        // without a pair sorts under itself.
        for (int i = 0; i + 1 < menu.Count(); i += 2)
            if (compareTextCp1251(ansiCode, menu[i]) == 0) {
                key = menu[i + 1] + " (" + ansiCode + ")";
                break;
            }
        keys.AddObject(key, c);
    }
    // Keys compare in code page 1251, ignoring case.
    keys.CustomSort(
        [](const TStringList &list, int a, int b) { return compareTextCp1251(list[a], list[b]); });
    TStringList sorted;
    for (const auto &key : keys)
        sorted.Append(codes[key.object]);
    codes = sorted;
}

} // namespace

TSpecTableOptions SpecTableOptionsFor(const TWorkstationSettings &settings, int mode) {
    TSpecTableOptions o;
    o.Mode = mode;
    // A non-zero ModeSpecNapr switches both the catalogue and the university prefixes from
    // speciality to direction.
    const bool byDirection = settings.Int(Key("ModeSpecNapr")) != 0;
    o.CataloguePrefix = AnsiToUtf8Text(byDirection ? settings.Text(Key("PrefItemNapr"))
                                                   : settings.Text(Key("PrefItemSpec")));
    o.UniversityPrefix = AnsiToUtf8Text(byDirection ? settings.Text(Key("PrefItemNaprVuz"))
                                                    : settings.Text(Key("PrefItemSpecVuz")));
    // Section 1 rows are cycles, letter S, with the share of new editions. Sections 1.1, 2 and 4
    // are disciplines, letter D, with the share only in 1.1. Other modes have no item prefix.
    switch (mode) {
    case kSpecTableSection1:
        o.ItemPrefix = AnsiToUtf8Text(settings.Text(Key("PrefItemCycl")));
        o.ItemLetter = "S";
        o.Share = true;
        break;
    case kSpecTableSection11:
    case kSpecTableSection2:
    case kSpecTableSection4:
        o.ItemPrefix = AnsiToUtf8Text(settings.Text(Key("PrefItemDisc")));
        o.ItemLetter = "D";
        o.Share = mode == kSpecTableSection11;
        break;
    default:
        break;
    }
    // BookMode -1 and 2 make computeRow add the average stored coefficient; 2 is chosen in
    // sections 1 and 1.1 only when GetKkoBook is "1".
    if (mode == kSpecTableBySpeciality)
        o.BookMode = -1;
    else if (mode == kSpecTableSection1 || mode == kSpecTableSection11)
        o.BookMode = settings.Text(Key("GetKkoBook")) == "1" ? 2 : 1;
    else
        o.BookMode = 0;
    return o;
}

bool SpecTableBySpeciality(const TWorkstationSettings &settings, const TSpecTableOptions &options) {
    // Equal prefixes, ignoring case, mean the table is by speciality; in direction mode this holds
    // only when both prefixes are the same.
    return UpperCaseUtf8(options.CataloguePrefix) ==
           UpperCaseUtf8(AnsiToUtf8Text(settings.Text(Key("PrefItemSpec"))));
}

double SpecStoredCoefficient(const TStringList &occurrences, const std::string &rowParameters,
                             std::string &notNumber) {
    notNumber.clear();
    // Without a ^T category, subfields N and F are used, with P added by "^-1" and S put in front
    // by "^=0": "^=0^-1" gives "SPNF".
    const std::string category = ParamSubfield(rowParameters, 'T');
    if (category.empty()) {
        const bool allSemesters = specHas(rowParameters, "^=0");
        const bool analogues = specHas(rowParameters, "^-1");
        std::string subfields = analogues ? "PNF" : "NF";
        if (allSemesters)
            subfields = "S" + subfields;
        bool found = false;
        return StoredCoefficient(occurrences, 0, occurrences.Count() - 1, subfields, true, found,
                                 notNumber);
    }
    std::string text;
    // With a category, the last occurrence whose ^A matches it, ignoring case, and whose ^F is not
    // empty gives the value.
    for (const auto &occurrence : occurrences) {
        const std::string f = GetSubfield(occurrence.text, "F");
        if (!f.empty() &&
            UpperCaseUtf8(GetSubfield(occurrence.text, "A")) == UpperCaseUtf8(category))
            text = f;
    }
    double value = 0;
    // A ^F that is not a number is returned in notNumber and counts 0; no matching occurrence
    // gives 0 with no note.
    if (!text.empty() && !ReadRealNumber(text, value)) {
        notNumber = text;
        return 0;
    }
    return value;
}

namespace {

// The build's shared values.
struct TSpecWalk {
    // These refer to the caller's objects, so the walk must not outlive CollectSpecProvisionData.
    TBooksState &state;
    const THtmlTableArgs &args;
    const TSpecTableOptions &options;
    TSpecProvisionData &data;
    THtmlTableResult &result;
    // These defaults are replaced from the settings before the first row.
    bool tracing = false;
    bool bySpeciality = true;
    bool useReaders = true;
    int afterPoint = 2;
    bool debug = false;
    std::string readers, university;
    // These hold the texts of format files, read before the first row and appended to every copies
    // and selection format.
    std::string copiesFormat, filterFormat;

    void trace(const std::string &utf8) {
        if (tracing)
            data.Trace.Append(Utf8ToAnsiText(utf8));
    }
    void computeRow(TSpecRow &row, const TSearchQuery &bookQuery);
    TStudentCount students(const TSpecRow &row, const std::string &rowParameters);
    TStudentCount disciplineStudents(const TSpecRow &row, const std::string &rowParameters);
    // A trace of a count: the number, or the "not counted" mark.
    static std::string countTrace(const TStudentCount &count) {
        return count.Ok() ? std::to_string(count.Students) : std::string(kStudentsNotCounted);
    }
};

// Students of a speciality from the readers or from the university's
// contingents; a search or a count that failed says so.
TStudentCount TSpecWalk::students(const TSpecRow &row, const std::string &rowParameters) {
    // "^=0" counts every semester; without it only the run's half-year counts.
    const bool allSemesters = specHas(rowParameters, "^=0");
    TStudentCount count;
    if (useReaders) {
        // Readers are found under the catalogue prefix and code, joined with the run's contingent
        // query by " (F) " when one is given.
        TSearchQuery query = TSearchQuery::Lenient(options.CataloguePrefix, row.Code);
        if (!args.ContingentQuery.IsEmpty())
            query = TSearchQuery::Joined(args.ContingentQuery, " (F) ", query);
        if (allSemesters) {
            count = specStudentSearch(readers, query);
        } else {
            // Half-year "0" keeps a reader whose ^F of field 90 is 0 or an odd semester up to 11;
            // any other half-year keeps the even semesters 2 to 12.
            const TFixedText semesters =
                data.HalfYear == "0"
                    ? TFixedText(" then if val(v90^F)=0 or val(v90^F)=1 or val(v90^F)=3 or "
                                 "val(v90^F)=5 or val(v90^F)=7 or val(v90^F)=9 or "
                                 "val(v90^F)=11 then ")
                    : TFixedText(" then if val(v90^F)=2 or val(v90^F)=4 or val(v90^F)=6 or "
                                 "val(v90^F)=8 or val(v90^F)=10 or val(v90^F)=12 then ");
            const TJobLiteralValue code = JobLiteral(row.Code);
            // A reader counts when a field 90 without ^2 holds the code in ^C, or in ^N when the
            // table is by direction, and has a semester of the half-year.
            const TSequentialCondition sequential =
                TSequentialCondition("(if p(v90) then if a(v90^2) and ") +
                (bySpeciality ? TFixedText("v90^C") : TFixedText("v90^N")) + ": " + code +
                semesters + "'1'" + ",break fi fi fi)";
            TStringList answer;
            // A code that cannot be a literal is only traced, and the count keeps its default.
            if (!code)
                trace(wideToUtf8(ValueRefusalText(code, true)));
            else
                count = StudentSearchCount("поиск студентов",
                                           RequestSearchEx(readers, query.UpperCased(), 0, 0, "mfn",
                                                           0, 0, "!" + sequential, answer),
                                           answer);
        }
        trace("Студенты:");
        trace("Студентов по запросу: " + query.Text() + " - " + countTrace(count));
    } else {
        TSearchQuery query = TSearchQuery::Lenient(options.UniversityPrefix, row.Code);
        if (!args.ContingentQuery.IsEmpty())
            query = TSearchQuery::Joined(args.ContingentQuery,
                                         options.Mode == 0 || options.Mode == 1 ? TFixedText("*")
                                                                                : TFixedText(" * "),
                                         query);
        TStringList found;
        std::string code;
        // A failed search makes a failed count; a search without hits leaves the default.
        const int hits =
            SearchAllPortions(university, query.UpperCased(), 0, 1, "v68", found, &code);
        if (hits == kSearchFailed) {
            count = specContingentsFailed(code);
        } else if (hits > 0) {
            const TLinkLines lines = ContingentKeyLines(found);
            // The semester letter is empty for all semesters, "O" for half-year "0" and "V"
            // otherwise.
            count = CountStudentsForLink(university,
                                         allSemesters ? "" : (data.HalfYear == "0" ? "O" : "V"),
                                         args.SlotString, '!', lines);
            if (tracing) {
                data.Trace.Append(Utf8ToAnsiText("Студееты VUZ:"));
                data.Trace.Append(lines.Lines);
            }
        }
        trace("Студентов по запросу для специальности: " + query.Text() + " - " +
              countTrace(count));
    }
    return count;
}

// Students of a discipline row (sections 2 and 1.1): the contingents that
// study the discipline within the speciality.
TStudentCount TSpecWalk::disciplineStudents(const TSpecRow &row, const std::string &rowParameters) {
    // The discipline's record is found by IDD= and the run's discipline query, and its keys come
    // from ^0 of field 3.
    const TSearchQuery keyQuery =
        TSearchQuery::Joined(TSearchQuery::Lenient("IDD=", row.Item), " * ", args.DisciplineQuery);
    TStringList keys;
    std::string code;
    const int keyHits =
        SearchAllPortions(university, keyQuery.UpperCased(), 0, 1, "v3^0", keys, &code);
    if (keyHits == kSearchFailed)
        return StudentCountFailed("поиск дисциплины", code);
    // A discipline with no keys leaves the count at its default, which is not a failure.
    if (keyHits == 0 || keys.Count() <= 2)
        return {};
    TSearchQuery keyExpression;
    std::string lastKey;
    for (int i = 2; i < keys.Count(); ++i) {
        if (keys[i].empty())
            continue;
        keyExpression += TSearchQuery::Lenient("IDV=", keys[i]);
        lastKey = keys[i];
    }
    trace("Запрос на контингенты дисциплины: " + keyExpression.Text());
    if (keyExpression.IsEmpty())
        return {};
    const bool allSemesters = specHas(rowParameters, "^=0");
    TStudentCount count;
    if (useReaders) {
        // The text after the last key's colon is looked up in Kjzko.mnu; without a colon, or when
        // it cannot be a literal, the kind is "?".
        std::string kind = "'?'";
        const std::size_t colon = lastKey.find(':');
        if (colon != std::string::npos)
            if (const TJobLiteralValue literal = JobLiteral(lastKey.substr(colon + 1)))
                kind = "&uf('Kjzko.mnu!'," + literal.Text() + " ),";
        const std::string parts = "v68^A,v68^N,v68^C,v68^V,v68^O,";
        std::string format;
        // Each contingent gives term lines of its kind and its field 68 parts. A half-year keeps
        // odd semesters 1 to 11 for "0" and even 2 to 12 otherwise.
        if (allSemesters)
            format = kind + parts + "\"-S$\"d68";
        else if (data.HalfYear == "0")
            format = "if val(v68^F)=1 or val(v68^F)=3 or val(v68^F)=5 or val(v68^F)=7 or "
                     "val(v68^F)=9 or val(v68^F)=11  then " +
                     kind + parts + "\"-S\"d68,v68^F fi ";
        else
            format = "if val(v68^F)=2 or val(v68^F)=4 or val(v68^F)=6 or val(v68^F)=8 or "
                     "val(v68^F)=10 or val(v68^F)=12  then " +
                     kind + parts + "\"-S\"d68,v68^F fi";
        TStringList contingents;
        TSearchQuery terms;
        const int hits = SearchAllPortions(university, keyExpression.UpperCased(), 0, 1,
                                           "!" + format, contingents, &code);
        if (hits == kSearchFailed)
            return specContingentsFailed(code);
        // Every non-empty term line becomes a term without a prefix, whatever contingent it came
        // from.
        for (int i = 2; hits > 0 && i < contingents.Count(); ++i)
            for (const auto &line : specLines(contingents[i]))
                if (!line.text.empty())
                    terms += TSearchQuery::Lenient({}, line.text);
        trace("Запрос на студентов с дисциплиной: " + terms.Text());
        if (!terms.IsEmpty()) {
            const TSearchQuery speciality =
                TSearchQuery::Joined(args.ContingentQuery, " * ",
                                     TSearchQuery::Lenient(options.CataloguePrefix, row.Code));
            // Readers of the speciality (within the contingent query) are crossed with the
            // contingents' terms.
            const TSearchQuery query = speciality.Grouped() * terms.Grouped();
            count = specStudentSearch(readers, query);
            trace("Запрос на студентов для дисциплины: " + query.Text() + " - " +
                  countTrace(count));
        }
    } else {
        const TSearchQuery speciality = TSearchQuery::Joined(
            args.ContingentQuery, " * ", TSearchQuery::Lenient(options.UniversityPrefix, row.Code));
        // University contingents of the speciality are crossed with the discipline's keys, then
        // counted for the half-year.
        const TSearchQuery query = speciality * keyExpression.Grouped();
        TStringList found;
        const int hits =
            SearchAllPortions(university, query.UpperCased(), 0, 1, "v68", found, &code);
        if (hits == kSearchFailed)
            count = specContingentsFailed(code);
        else if (hits > 0)
            count = CountStudentsForLink(university,
                                         allSemesters ? "" : (data.HalfYear == "0" ? "O" : "V"),
                                         args.SlotString, '!', ContingentKeyLines(found));
        trace("Запрос на студентов по дисциплине: " + query.Text());
        trace("Ответов: " + countTrace(count));
    }
    return count;
}

void TSpecWalk::computeRow(TSpecRow &row, const TSearchQuery &bookQuery) {
    const bool isItem = !row.Item.empty();
    const std::string &p = args.Parameters;
    // Row parameters.
    std::string rowParameters = p;
    // Example: parameters "^A1", half-year "0", code "01", item "X", letter D, by speciality.
    // These give "^A1^X0^-0^C01^DX" here, and "^A1^X0^C01^DX^81" for new editions.
    if (!specHas(p, "^=0"))
        rowParameters += "^X" + data.HalfYear;
    std::string common = (bySpeciality ? "^C" : "^N") + row.Code;
    if (isItem)
        common += "^" + options.ItemLetter + row.Item;
    // The new-editions parameters are made before "^-0" is added, so they never carry it.
    const std::string newParameters = rowParameters + common + "^81";
    if (StrToIntOrZero(ParamSubfield(p, '-')) == 0)
        rowParameters += "^-0";
    rowParameters += common;
    // The parameters are literals of the formats below, which carry an
    // apostrophe of the run's parameters (checked before the walk) and of the
    // item. The code is also an operand of the readers' condition, where an
    // apostrophe cannot stand: a code holding one or a line break, or an item
    // holding a line break, leaves the row without data, and the notes under
    // the table say which value. The rest of the parameters is the half-year
    // code and the program's own letters, so once the code and the item pass
    // none of the literals below is refused.
    const TServerValue code = JobLiteral(row.Code);
    // A refused code or item adds a note, clears the code so the writer skips the row, and stops
    // the row.
    for (const TServerValue &literal : {code, FormatLiteral(row.Item)})
        if (!literal) {
            const std::string why = wideToUtf8(ValueRefusalText(literal, true));
            trace(why);
            result.Notes.Append(Utf8ToAnsiText(why));
            row.Code.clear();
            return;
        }
    // A book is selected when this format's line is "1".
    const auto selectionFormat = [this](const std::string &parameters) {
        return "&uf(" + FormatLiteral("+7W991#" + parameters).Text + ")," + "&uf(" +
               FormatLiteral("+M" + parameters).Text + ")," + filterFormat;
    };
    const std::string category = ParamSubfield(rowParameters, 'T');
    const std::string parametersLiteral = FormatLiteral("+M" + rowParameters).Text;
    const std::string categoryLiteral = FormatLiteral(category).Text;
    const std::string selection = selectionFormat(rowParameters);
    const std::string freshSelection = selectionFormat(newParameters);
    TSearchQuery rowQuery = bookQuery;
    if (isItem)
        rowQuery = TSearchQuery::Joined(rowQuery, " (F) ",
                                        TSearchQuery::Lenient(options.ItemPrefix, row.Item));
    trace(isItem ? "Дисциплина на вывод " + row.Item : "Данные для специальности " + row.Code);
    trace("Запрос на книги в UTF8: " + rowQuery.Text() + "  Формат: " + selection);

    const auto nothing = [&] {
        row.Code.clear();
        trace(" - нет ответа");
    };
    // A quick count runs before the selecting search, so a speciality without books costs one
    // request.
    if (specCount(args.Database, rowQuery) <= 0)
        return nothing();
    TStringList hits;
    if (SearchAllPortions(args.Database, rowQuery.UpperCased(), 0, 1, "!" + selection, hits) <= 0)
        return nothing();
    // The selected books; analogue textbooks only count with the parameter "-".
    const bool analoguesCount = StrToIntOrZero(ParamSubfield(rowParameters, '-')) > 0;
    std::set<int> all, nonAnalogue;
    for (int i = 2; i < hits.Count(); ++i) {
        const int mfn = hits.Objects(i);
        // Hits that do not answer "1" are left out and traced.
        if (StrToIntOrZero(hits[i]) != 1) {
            trace("MFN: " + std::to_string(mfn) + ": " + hits[i] + " - нет");
            continue;
        }
        TStringList answer;
        // A book is an analogue when its field 699 has a ^u holding "0"; a failed request counts
        // it as an analogue too.
        const bool original =
            RequestFormatRecord(args.Database, mfn, "if p(v699) and v699^u: '0'  then else '1' fi",
                                answer) == 1 &&
            answer.Count() > 1 && answer[0] == "0" && answer[1] == "1";
        if (tracing)
            trace("MFN: " + std::to_string(mfn) + ": " + hits[i] + (original ? "" : " - аналог") +
                  (specMethodical(args.Database, mfn) ? " - методич" : ""));
        // Originals go into both sets; analogues go only into the set of all titles, and only when
        // subfield "-" is above 0.
        if (original) {
            all.insert(mfn);
            nonAnalogue.insert(mfn);
        } else if (analoguesCount) {
            all.insert(mfn);
        }
    }
    // A row with no selected title gets no data.
    if (all.empty())
        return nothing();
    row.Titles = std::to_string(all.size());
    row.WithoutAnalogues = std::to_string(nonAnalogue.size());
    const TStringList allList = specMfnList(all);
    const TStringList nonAnalogueList = specMfnList(nonAnalogue);

    // Copies, with and without the fund marker.
    const std::string parameters = "&uf(" + parametersLiteral + "),";
    // The two formats differ only in the fund-marker flag given to +7W11.
    std::string marked = parameters + "&uf('+7W11#1')" + copiesFormat;
    std::string plain = parameters + "&uf('+7W11#')" + copiesFormat;
    // A category puts a fund selection before both copies formats.
    if (!category.empty()) {
        const std::string fund = "&uf('+7W9#',," + categoryLiteral + ",,,),,";
        marked = fund + marked;
        plain = fund + plain;
    }
    trace("Экземпляры по формату: " + marked);
    std::map<int, std::string> markedFirst, plainFirst;
    // For the trace: each book's last marker line and the copies up to that book.
    std::map<int, std::pair<std::string, long long>> markedSoFar;
    long long copies = 0, plainCopies = 0;
    TStringList answer;
    if (RequestFormatRecords(args.Database, allList, "!" + marked, answer) == 1 &&
        answer.Count() > 0 && answer[0] == "0")
        for (int a = 1; a < answer.Count(); ++a) {
            const TStringList lines = specLines(answer[a]);
            // Marked copies add every output line of a book, and the book list keeps its first
            // line ("0" when none).
            for (const auto &line : lines)
                copies += StrToIntOrZero(line.text);
            markedFirst[answer.Objects(a)] = lines.IsEmpty() ? "0" : lines[0];
            if (tracing)
                markedSoFar[answer.Objects(a)] = {lines.IsEmpty() ? "0" : lines[lines.Count() - 1],
                                                  copies};
        }
    // A format sent without "!" is read as code page 1251.
    if (RequestFormatRecords(args.Database, allList, Utf8ToAnsiText(plain), answer) == 1 &&
        answer.Count() > 0 && answer[0] == "0")
        for (int a = 1; a < answer.Count(); ++a) {
            const TStringList lines = specLines(answer[a]);
            const std::string first = lines.IsEmpty() ? "0" : lines[0];
            // Plain copies add only the first line: lines "3" and "2" add 5 marked copies but 3
            // plain ones.
            plainCopies += StrToIntOrZero(first);
            plainFirst[answer.Objects(a)] = first;
            if (tracing) {
                const auto soFar = markedSoFar.find(answer.Objects(a));
                const bool known = soFar != markedSoFar.end();
                trace("MFN: " + std::to_string(answer.Objects(a)) + "-" + first + "-" +
                      (known ? soFar->second.first : "0") + "-" +
                      std::to_string(known ? soFar->second.second : 0));
            }
        }
    row.Copies = std::to_string(copies);
    row.PlainCopies = std::to_string(plainCopies);

    // Only item rows of sections 2 and 4 get a book list, built from the same MFNs and copies
    // maps.
    if (isItem && (options.Mode == kSpecTableSection2 || options.Mode == kSpecTableSection4))
        BuildSpecBookList(
            state, args, options, data,
            TSpecBookSource{&allList, &markedFirst, &plainFirst, tracing ? &data.Trace : nullptr},
            row);

    // New editions.
    if (options.Share) {
        const std::string &format = freshSelection;
        TStringList found;
        std::set<int> fresh;
        trace("Отбор новых - " + rowQuery.Text() + " Формат: " + format);
        // New editions are chosen by the same search with the "^81" parameters.
        const int hits =
            SearchAllPortions(args.Database, rowQuery.UpperCased(), 0, 1, "!" + format, found);
        trace("Отобрано: " + std::to_string(std::max(hits, 0)));
        for (int i = 2; hits > 0 && i < found.Count(); ++i)
            if (StrToIntOrZero(found[i]) == 1) {
                fresh.insert(found.Objects(i));
                trace("MFN=" + std::to_string(found.Objects(i)) + "-" + found[i]);
            }
        // With "^50" the cell counts new titles; otherwise it sums their copies. No new title
        // leaves the cell as it was.
        if (specHas(p, "^50")) {
            if (!fresh.empty())
                row.New = std::to_string(fresh.size());
        } else if (!fresh.empty()) {
            const std::string newFormat = "&uf('+7W11#'),," + copiesFormat;
            trace("новизна - " + newFormat);
            if (RequestFormatRecords(args.Database, specMfnList(fresh), Utf8ToAnsiText(newFormat),
                                     answer) == 1 &&
                answer.Count() > 0 && answer[0] == "0") {
                trace("ответов " + std::to_string(answer.Count() - 1));
                long long sum = 0;
                for (int a = 1; a < answer.Count(); ++a)
                    for (const auto &line : specLines(answer[a])) {
                        sum += StrToIntOrZero(line.text);
                        if (tracing)
                            trace("MFN=" + std::to_string(answer.Objects(a)) + " - " + line.text);
                    }
                row.New = std::to_string(sum);
            }
        }
    }

    // Students and the ratio. A count that failed shows so in both cells, and
    // the notes under the table name the row.
    std::optional<TStudentCount> counted;
    // Speciality tables, section 1 and speciality rows (except in section 4) count the
    // speciality's students. Item rows of sections 2 and 1.1 count the discipline's students, and
    // item rows of section 4 count none.
    if (options.Mode == kSpecTableBySpeciality || options.Mode == kSpecTableSection1 ||
        (!isItem && options.Mode != kSpecTableSection4))
        counted = students(row, rowParameters);
    else if (options.Mode == kSpecTableSection2 || options.Mode == kSpecTableSection11)
        counted = disciplineStudents(row, rowParameters);
    if (counted && !counted->Ok()) {
        row.Students = row.Ratio = HtmlNotCounted(counted->Failure);
        result.Notes.Append(Utf8ToAnsiText("Студенты не подсчитаны: " + row.Code +
                                           (isItem ? " " + row.Item : std::string()) + ": " +
                                           counted->Failure));
    } else if (counted && counted->Students > 0) {
        row.Students = std::to_string(counted->Students);
    }
    // Only a positive count gives a ratio; a failed count's text reads as 0.
    const long long studentCount = StrToIntOrZero(row.Students);
    if (studentCount > 0) {
        const long long titles = StrToIntOrZero(row.WithoutAnalogues);
        // Copies per student per title without analogues: 120 copies, 60 students and 4 titles
        // give 0.5. With no title without analogues, the division by titles is skipped.
        double k = static_cast<double>(copies) / static_cast<double>(studentCount);
        if (titles > 0)
            k /= static_cast<double>(titles);
        row.Ratio = HtmlNumber(k, afterPoint);
        // With debugging on, the cell shows its terms first, as "120/60/4 = 0.5".
        if (debug)
            row.Ratio = HtmlFixed(static_cast<double>(copies), 4, 0) + "/" +
                        HtmlFixed(static_cast<double>(studentCount), 4, 0) + "/" +
                        HtmlFixed(static_cast<double>(titles), 4, 0) + " = " + row.Ratio;
    }

    // The average stored coefficient of the titles without analogues.
    if ((options.BookMode == 2 || options.BookMode == -1) && !nonAnalogue.empty() &&
        RequestFormatRecords(args.Database, nonAnalogueList, "(v693/)", answer) == 1 &&
        answer.Count() > 0 && answer[0] == "0") {
        // The divisor is the count line of the list without analogues, which is above 0 here.
        // Values 0.5, 1 and one non-number give 1.5 / 3 = 0.5.
        double sum = 0;
        std::string summed;
        for (int a = 1; a < answer.Count(); ++a) {
            std::string notNumber;
            const double value =
                SpecStoredCoefficient(specLines(answer[a]), rowParameters, notNumber);
            if (!notNumber.empty())
                result.Notes.Append(Utf8ToAnsiText("MFN=" + std::to_string(answer.Objects(a)) +
                                                   ": 693 \"" + notNumber +
                                                   "\" не число, считается 0"));
            // Only positive values are listed in the trace.
            if (value > 0)
                summed += "MFN-" + std::to_string(answer.Objects(a)) + "-" +
                          HtmlNumber(value, afterPoint) + "; ";
            sum += value;
        }
        trace("ККО книг суммируются: " + summed);
        const int count = StrToIntOrZero(nonAnalogueList[0]);
        row.Average = HtmlNumber(sum / count, afterPoint);
        if (debug)
            row.Average += " (" + HtmlNumber(sum, afterPoint) + "/" + nonAnalogueList[0] + ")";
    }
}

} // namespace

bool CollectSpecProvisionData(TBooksState &state, const THtmlTableArgs &args,
                              const TSpecTableOptions &options, TStringList &specialityMenu,
                              TSpecProvisionData &data, THtmlTableResult &result) {
    const TWorkstationSettings &s = state.Settings;
    // The initial values follow the field order; the settings below replace them.
    TSpecWalk walk{state, args, options, data, result, false, true, true, 2, false, {}, {}, {}, {}};
    walk.tracing = s.On(Key("show_glob_task"));
    walk.bySpeciality = SpecTableBySpeciality(s, options);
    walk.useReaders = s.On(Key("AccessRDR"));
    walk.afterPoint = s.Int(Key("AfterPoint"));
    walk.debug = s.On(Key("ShoeDebug"));
    walk.readers = s.Text(Key("NameRdr"));
    walk.university = s.Text(Key("NameVUZ"));
    data.Rows.clear();
    data.Trace.Clear();
    data.HalfYear = HtmlHalfYear(args);
    // Proportional copies need both "^#1" and "^A" in the parameters.
    data.Proportional = specHas(args.Parameters, "^#1") && specHas(args.Parameters, "^A");
    // The parameters stand in literals of every row's formats; an apostrophe
    // is carried there, a line break cannot stand.
    if (const TServerValue literal = FormatLiteral(args.Parameters); !literal) {
        // Bad parameters stop the build before any request, with the data already emptied.
        msgbox::warning(MessageCaption(140, false), ValueRefusalText(literal, true));
        return false;
    }

    OpenPaneDatabase(state, args.Database);
    // A portion size below 1 reads as 1.
    TStringList codes = specDictionary(args.Database, options.CataloguePrefix,
                                       std::max(1, s.Int(Key("MaxTermPortion"))));
    walk.copiesFormat = specFormatText(args.Database, s.Text(Key("PftForEkzKMI")));
    walk.filterFormat = specFormatText(args.Database, s.Text(Key("KO_CAT_FILTR")));
    // The speciality menu is read once here, for the sort by name and for the page writer.
    if (specialityMenu.IsEmpty())
        GetServerTextFile("10", args.Database, s.Text(Key("MnuItemSpec")), specialityMenu);
    // No speciality codes gives no table.
    if (codes.IsEmpty())
        return false;
    if (s.On(Key("DecodeSpec")))
        specSortByMenu(codes, specialityMenu);
    if (args.Progress) {
        args.Progress->BringToFront();
        args.Progress->Start();
    }
    // The stop flag is cleared before the walk and again after it.
    if (args.StopFlag)
        *args.StopFlag = 0;

    const std::string itemFormat =
        options.Mode == kSpecTableSection1 ? "(v691^S/)" : "(|^D|v691^D,,,|^I|v691^I/)";
    for (int c = 0; c < codes.Count(); ++c) {
        const std::string &code = codes[c];
        if (args.Progress) {
            args.Progress->BringToFront();
            // With 4 codes, the first moves the bar to 25 and the last to 100.
            args.Progress->SetPosition((c + 1) * 100 / codes.Count());
        }
        walk.trace("Специальность: " + code);
        const TSearchQuery term = TSearchQuery::Lenient(options.CataloguePrefix, code);
        const TSearchQuery bookQuery = HtmlSelectionJoined(args, " (F) ", term);
        bool take = true;
        // A count runs first only when a selection or search expression narrows the books.
        if (!args.SelectionQuery.IsEmpty() || !args.SearchExpression.IsEmpty())
            take = specCount(args.Database, bookQuery) > 0;
        TStringList hits;
        if (take &&
            SearchAllPortions(args.Database, bookQuery.UpperCased(), 0, 1, itemFormat, hits) > 0) {
            walk.trace("Есть дисциплины ");
            TStringList lines;
            for (int i = 2; i < hits.Count(); ++i)
                lines.AddStrings(specLines(hits[i]));
            // The speciality has rows when its textbooks carry a cycle (section
            // 1) or a discipline; a discipline without an identifier gives no
            // row of its own, but the speciality row stays.
            bool carried = false;
            for (const auto &line : lines)
                carried = carried || !line.text.empty();
            if (options.Mode != kSpecTableSection1) {
                // The lines are sorted by discipline first, then each is replaced by its
                // identifier.
                SortUtf8Lines(lines);
                for (int i = 0; i < lines.Count(); ++i)
                    lines.Put(i, GetSubfield(lines[i], "I"));
            }
            TStringList items;
            std::set<std::string> seen;
            // Items repeat only once, ignoring case, and keep their first spelling.
            for (const auto &line : lines)
                if (!line.text.empty() && seen.insert(UpperCaseUtf8(line.text)).second)
                    items.Append(line.text);
            walk.trace("Циклы/Дисциплины для специальности " + code);
            if (walk.tracing)
                for (const auto &item : items)
                    data.Trace.Append(Utf8ToAnsiText(item.text));
            if (carried) {
                // The speciality row first (the items hold no empty one, so it
                // is never doubled); the speciality table has no item rows.
                if (options.Mode == kSpecTableBySpeciality)
                    items.Clear();
                // The empty item heads the list and becomes the speciality row, Kind 2.
                items.Insert(0, {});
                for (const auto &item : items) {
                    TSpecRow row;
                    row.Kind = item.text.empty() ? 2 : 0;
                    row.Code = code;
                    row.Item = item.text;
                    walk.computeRow(row, bookQuery);
                    data.Rows.push_back(std::move(row));
                }
            }
        }
        // Events are handled after every speciality, so a stop request takes effect between codes.
        QCoreApplication::processEvents();
        if (args.StopFlag && *args.StopFlag)
            break;
    }
    if (args.StopFlag)
        *args.StopFlag = 0;
    return true;
}
