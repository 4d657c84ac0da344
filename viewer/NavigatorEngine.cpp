/*
 * Carries out the links of navigator pages. RouteCommand parses a link into Params and CurrentDb
 * and picks one of three results: navigate to a URL, open a server file through the cache, or
 * execute. ExecuteNavigatorCommand then rebuilds values_ through takeCommandValues and branches on
 * COMMAND. Most branches build page text by server formatting or by client formatting of a virtual
 * record, and completePage wraps that text in the top and bottom formats. CurrentDb,
 * DefaultFormat, SelectionFormat, CheckName and SelectedValues last from one link to the next;
 * values_ lasts for one command, and each change to the selection is passed on to the host.
 */
#include "viewer/NavigatorEngine.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "common/WordEndings.h"
#include "format/FormatRunner.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/TermReaders.h"
#include "viewer/NavigatorCache.h"

#include <QDebug>

#include <algorithm>
#include <climits>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace {

// The output buffer of a plug-in called from a page.
constexpr int kPluginBufferSize = 32000;
using TPluginFunction = int (*)(const char *input, char *output, int size);

// Gives the fallback when the text is not an integer: numberOr("abc", 5) is 5 and numberOr("12",
// 5) is 12.
int numberOr(std::string_view text, int fallback) {
    int value = 0;
    return tryStrToInt(text, value) ? value : fallback;
}

// Joins the lines from index from on with CR LF between them and none after the last one; a from
// at or past Count() gives an empty text.
std::string joinLines(const TStringList &lines, int from = 0) {
    std::string text;
    for (int i = from; i < lines.Count(); ++i) {
        if (i > from)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

// Server answer lines from `from` on, their line-break codes turned back.
std::string decodedLines(const TStringList &lines, int from) {
    std::string text;
    for (int i = from; i < lines.Count(); ++i) {
        if (i > from)
            text += "\r\n";
        text += DecodeLineBreaksAll(lines[i]);
    }
    return text;
}

std::string item(long long number, int mfn) {
    // A list item in subfield form: item(21, 345) is "^A21^B345".
    return "^A" + std::to_string(number) + "^B" + std::to_string(mfn);
}

// The length of a UTF-8 text in characters.
int utf8Length(const std::string &text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "Ёж" is four bytes, so
    // it counts as two characters.
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

struct LibraryCloser {
    // Lets the unique_ptr in CallNavigatorUserFunction close the library on every return path, the
    // error returns included.
    void operator()(void *handle) const { dlclose(handle); }
};

} // namespace

// The first character of resultFormat chooses the join and the rest is its text. With 'D' the rest
// is split at its first "|" and each value is wrapped: "D<|>" on a and b gives "<a><b>", and with
// no "|" the whole rest comes before each value. 'L' puts the rest before every value, and 'R'
// puts it only between values: "R, " gives "a, b". Any other kind, an empty format included,
// simply concatenates.
std::string JoinByResultFormat(const TStringList &values, const std::string &resultFormat) {
    const char kind = resultFormat.empty() ? '\0' : resultFormat[0];
    const std::string rest = resultFormat.empty() ? std::string() : resultFormat.substr(1);
    std::string out;
    for (int i = 0; i < values.Count(); ++i) {
        switch (kind) {
        case 'D': {
            const std::size_t bar = rest.find('|');
            out += rest.substr(0, bar) + values[i] +
                   (bar == std::string::npos ? std::string() : rest.substr(bar + 1));
            break;
        }
        case 'L':
            out += rest + values[i];
            break;
        case 'R':
            out += (i > 0 ? rest : std::string()) + values[i];
            break;
        default:
            out += values[i];
        }
    }
    return out;
}

TNavigatorEngine::TNavigatorEngine(TNavigatorHost &host, const TNavigatorSettings &settings)
    : host_(host), settings_(settings) {
    // IndexOf on the selection then tells apart values that differ only in case, so "Abc" and
    // "ABC" can both be ticked.
    SelectedValues.SetCaseSensitive(true);
}

// Reads the page parameter under the name that the settings give the role.
std::string TNavigatorEngine::Param(std::string_view role) const {
    return Params.GetNavigatorParam(settings_.Name(role));
}

void TNavigatorEngine::clearSelection() {
    SelectedValues.Clear();
    // The host syncs the page's check boxes after every change to the selection.
    host_.SynchronizeCheckBoxes();
}

// A page can override a tag by giving a number under the role's parameter name: with the value
// "905" the tag is 905. An empty or non-numeric value leaves the tag from the settings.
int TNavigatorEngine::tagOf(std::string_view key) const {
    int tag = 0;
    const std::string page = Params.GetNavigatorParam(settings_.Name(key));
    if (!page.empty() && tryStrToInt(page, tag))
        return tag;
    return settings_.Tag(key);
}

TNavigatorOutcome TNavigatorEngine::RouteCommand(const std::string &address,
                                                 const std::string &postBody) {
    // Fills Params and may change CurrentDb before any of the role lookups below.
    ParseNavigatorLink(address, postBody, CurrentDb, settings_, Params);
    // A link that names a server IP starts with an empty selection.
    if (!Param("SERVERIP").empty())
        clearSelection();
    const std::string defaultDb = Param("DBNAME_DEFAULT");
    // The selection belongs to one database, so moving to a different default database clears it;
    // naming the same one keeps it.
    if (!defaultDb.empty() && defaultDb != CurrentDb) {
        CurrentDb = defaultDb;
        clearSelection();
    }
    if (const std::string format = Param("PFTNAME_DEFAULT"); !format.empty())
        DefaultFormat = format;
    if (const std::string format = Param("CHECKPFT"); !format.empty())
        SelectionFormat = format;

    const std::string command = Param("COMMAND");
    TNavigatorOutcome outcome;
    if (command == "0") {
        outcome.kind = TNavigatorOutcome::Navigate;
        outcome.address = Param("URL");
        return outcome;
    }
    const std::string fileName = Param("FILENAME");
    // The file name is uppercased in cp1251 so that ".htm" matches too. HTML files do not take
    // this branch; they fall through to Execute, where commandServerFile shows their text as the
    // page.
    if (command == "3" && cp1251UpperCase(fileName).find(".HTM") == std::string::npos) {
        std::string database = Param("DBNAME");
        if (database.empty())
            database = CurrentDb;
        const std::string path = Param("PATH");
        // For path 12 the file name is "mfn,occurrence": "345,2" gives field 953 occurrence 2 of
        // record 345. Without a comma the occurrence is 1, and a non-numeric MFN becomes 0.
        if (path == "12") {
            std::string_view rest = fileName;
            const std::size_t comma = rest.find(',');
            const int mfn = numberOr(rest.substr(0, comma), 0);
            const int occurrence =
                comma == std::string_view::npos ? 1 : numberOr(rest.substr(comma + 1), 1);
            outcome.file = ExtractFieldObjectToFile(database, mfn, occurrence).path;
        } else if (!path.empty() && !fileName.empty()) {
            outcome.file = CacheServerFile(path, database, fileName);
        }
        outcome.kind =
            outcome.file.isEmpty() ? TNavigatorOutcome::Nothing : TNavigatorOutcome::OpenFile;
        return outcome;
    }
    // Every command other than 0, and 3 for a non-HTML file, is returned as Execute.
    outcome.kind = TNavigatorOutcome::Execute;
    return outcome;
}

void TNavigatorEngine::takeCommandValues() {
    // Starts from fresh values so that nothing from the previous command's page carries over.
    values_ = TCommandValues();
    values_.database = Param("DBNAME");
    if (values_.database.empty())
        values_.database = CurrentDb;
    // The database comes from the page's DBNAME, then from CurrentDb, and last is "KVCAT".
    if (values_.database.empty())
        values_.database = "KVCAT";
    values_.formatName = Param("PFTNAME");
    if (values_.formatName.empty())
        values_.formatName = DefaultFormat;
    // The page carries the expression being refined back.
    values_.expression = TSearchQuery::FromServer(HtmlUnescape(Param("SEXP")));
    values_.queryCaption = HtmlUnescape(Param("QUERY"));
    // A missing or non-numeric count gives 0, and a missing portion takes the settings'
    // searchPortion.
    values_.resultCount = numberOr(Param("SEARCHRESULT"), 0);
    values_.portion = numberOr(Param("SEARCHPORTION"), settings_.searchPortion);
    values_.markWords = HtmlUnescape(Param("MARKWORDS"));
    values_.termPrefix = UpperCaseUtf8(Param("TRMPREFIX"));
    const std::string freeName = settings_.Name("FREEPAR");
    // Free parameters are looked up as the FREEPAR name followed by 0 up to numbFreePar−1. Only
    // the non-empty ones are kept, each with its index n, which later picks the field tag
    // MODTAG_FREEPAR + n.
    for (int n = 0; n < settings_.numbFreePar; ++n) {
        const std::string value = Params.GetNavigatorParam(freeName + std::to_string(n));
        if (!value.empty())
            values_.freeParameters.emplace_back(n, value);
    }
}

// With no free parameters, or no format name, the server format is simply "@name". Otherwise each
// parameter becomes a line "tag#value" plus CR LF: with base 900, n 2 and value x the line is
// "902#x" plus CR LF. The lines are URL-encoded into the prefix, and the format name goes between
// the 0x1C and 0x1D bytes.
std::string TNavigatorEngine::ServerFormatText() const {
    if (values_.freeParameters.empty() || values_.formatName.empty())
        return "@" + values_.formatName;
    std::string lines;
    const int base = settings_.Tag("MODTAG_FREEPAR");
    for (const auto &[n, value] : values_.freeParameters)
        lines += std::to_string(base + n) + "#" + value + "\r\n";
    return "&uf('+7'),&uf('+99" + UrlEncodeText(lines) + "'),\x1C" + values_.formatName + "\x1D";
}

void TNavigatorEngine::FillNavigatorVirtualRecord(TStringList &record) const {
    // Adds a field only when it has a value, unless always is set, so the counts and the portion
    // are written even when they are "0".
    const auto add = [&](std::string_view key, const std::string &value, bool always = false) {
        if (always || !value.empty())
            AddField(record, tagOf(key), 0, value);
    };
    add("MODTAG_DBNAME", values_.database);
    add("MODTAG_PFTNAME", values_.formatName);
    add("MODTAG_SEARCH", Params.GetNavigatorParam(settings_.Name("SEARCH")));
    // The texts are HTML-escaped here and unescaped again in takeCommandValues, so they survive
    // the trip through the page unchanged.
    add("MODTAG_SEXP", values_.expression.IsEmpty() ? "" : HtmlEscape(values_.expression.Text()));
    add("MODTAG_QUERY", values_.queryCaption.empty() ? "" : HtmlEscape(values_.queryCaption));
    add("MODTAG_TRMPREFIX", values_.termPrefix);
    add("MODTAG_SEARCHRESULT", std::to_string(values_.resultCount), true);
    add("MODTAG_SELECTEDRESULT", std::to_string(SelectedValues.Count()), true);
    add("MODTAG_COUNT_BEGIN", values_.firstItem);
    add("MODTAG_COUNT_END", values_.lastItem);
    add("MODTAG_PORTION", std::to_string(values_.portion), true);
    add("MODTAG_MARKWORDS", values_.markWords.empty() ? "" : HtmlEscape(values_.markWords));
    const int listTag = tagOf("MODTAG_LIST");
    // The selection is written as list occurrences only when the record has none yet, so the
    // entries put in by commandDictionary and commandList are not mixed with ticked values.
    if (CountFieldOccurrences(record, listTag) == 0)
        for (const auto &value : SelectedValues)
            AddField(record, listTag, 0, "^A" + value.text);
    const int base = settings_.Tag("MODTAG_FREEPAR");
    for (const auto &[n, value] : values_.freeParameters)
        AddField(record, base + n, 0, value);
}

// Without CHECKPFT the selection is copied as it is. With it, each selected value becomes an "^A"
// occurrence of the list field, and that format is run on the client.
void TNavigatorEngine::FormatNavigatorSelection(TStringList &output) const {
    const std::string format = Param("CHECKPFT");
    if (format.empty()) {
        output = SelectedValues;
        return;
    }
    TStringList record;
    InitNewRecord(record);
    const int listTag = tagOf("MODTAG_LIST");
    for (const auto &value : SelectedValues)
        AddField(record, listTag, 0, "^A" + value.text);
    FormatRecordByFile(record, values_.database, format, output);
}

// An empty format name gives an empty text and runs no formatting, so a missing top or bottom
// format adds nothing.
std::string TNavigatorEngine::formatOnClient(TStringList &record, const std::string &formatName) {
    if (formatName.empty())
        return {};
    TStringList lines;
    FormatRecordByFile(record, values_.database, formatName, lines);
    return joinLines(lines);
}

TRenderContext TNavigatorEngine::RenderContext() const {
    TRenderContext context;
    context.pageDb = Param("DBNAME");
    context.currentDb = CurrentDb;
    context.defaultDb = DefaultDb;
    context.firstNumber = numberOr(Param("SEARCHFROM"), 1);
    settings_.SetBarcodes(context);
    return context;
}

TNavigatorOutcome TNavigatorEngine::ExecuteNavigatorCommand() {
    takeCommandValues();
    // A missing or non-numeric COMMAND gives −1, which falls to the default branch and completes
    // an empty page.
    const int command = numberOr(Param("COMMAND"), -1);
    bool ansi = false;
    std::string page;
    switch (command) {
    case 1:
        page = commandRecord();
        break;
    case 2:
        page = commandSearch();
        break;
    case 3:
        page = commandServerFile(ansi);
        break;
    case 4:
        page = commandDictionary();
        break;
    case 5:
        page = commandList();
        break;
    case 6:
        return commandSave();
    case 9: {
        const std::string action = Param("ACTION");
        // Only ACTION "0", "1" or "2" reaches the host, as the digit 0 to 2; any other value does
        // nothing.
        if (action == "0" || action == "1" || action == "2")
            host_.HistoryAction(action[0] - '0');
        return {};
    }
    case 11: {
        bool showsPage = false;
        page = CallNavigatorUserFunction(showsPage);
        // A plug-in's text becomes the page only when the plug-in asked for it and the text is not
        // empty.
        if (!showsPage || page.empty())
            return {};
        break;
    }
    default:
        break;
    }
    return completePage(page, ansi);
}

TNavigatorOutcome TNavigatorEngine::completePage(const std::string &page, bool ansi) {
    const std::string top = Param("TOPPFTNAME");
    const std::string bottom = Param("BOTTOMPFTNAME");
    TNavigatorOutcome outcome;
    outcome.kind = TNavigatorOutcome::ShowPage;
    // With a top or bottom format, a virtual record is filled from values_ and both formats are
    // run on it around the page. A server text file (ansi) is decoded as 8-bit text, and every
    // other page as UTF-8.
    if (!top.empty() || !bottom.empty()) {
        TStringList record;
        InitNewRecord(record);
        FillNavigatorVirtualRecord(record);
        outcome.page = utf8ToWide(formatOnClient(record, top));
        outcome.page += ansi ? AnsiToWide(page) : utf8ToWide(page);
        outcome.page += utf8ToWide(formatOnClient(record, bottom));
    } else {
        outcome.page = ansi ? AnsiToWide(page) : utf8ToWide(page);
    }
    const std::string checkName = Param("CHECKNAME");
    // A new CHECKNAME starts an empty selection, while pages with the same name keep the ticks
    // from one to the next.
    if (!checkName.empty() && checkName != CheckName) {
        CheckName = checkName;
        clearSelection();
    }
    return outcome;
}

std::string TNavigatorEngine::commandRecord() {
    const std::string entryMfn = Param("ENTRY_MFN");
    std::string key = Param("KEY");
    // ENTRY_MFN stands in for a missing KEY as "@" plus the MFN.
    if (key.empty() && !entryMfn.empty())
        key = "@" + entryMfn;
    // A key without "@" is a dictionary term: only its first posting is formatted by the server,
    // and an empty text comes back when there is none.
    if (!key.empty() && key[0] != '@') {
        TStringList texts;
        TStringList answer;
        if (RequestPostingsFull(values_.database, TDictionaryTerm::FromServer(key), 1, 1,
                                ServerFormatText(), texts, answer) == 1 &&
            texts.Count() > 0)
            return DecodeLineBreaksAll(texts[0]);
        return {};
    }
    // "@345" is record 345. Both "@0" and a non-numeric "@x" give 0, which formats a new empty
    // record on the client. That record gets the page values only when there is no ENTRY_MFN, so
    // ENTRY_MFN "0" gives a blank entry form.
    const int mfn = key.empty() ? 0 : numberOr(std::string_view(key).substr(1), 0);
    if (mfn == 0) {
        TStringList record;
        InitNewRecord(record);
        if (entryMfn.empty())
            FillNavigatorVirtualRecord(record);
        return formatOnClient(record, values_.formatName);
    }
    TStringList answer;
    if (RequestFormatRecord(values_.database, mfn, ServerFormatText(), answer) == 1 &&
        answer.Count() >= 2)
        return joinLines(answer, 1);
    return {};
}

// Reads the search groups n = 1, 2 and so on, and stops at the first group that has neither text
// nor prefix. Each group turns its text into terms by its TRMRULE and joins them with its own
// LOGIC. Groups are joined with the page's LOGIC, and the result is ANDed with any expression
// being refined. The expression and the caption are stored back into values_.
TSearchQuery TNavigatorEngine::BuildSearchExpression() {
    const std::string searchName = settings_.Name("SEARCH");
    const auto groupParam = [&](const std::string &prefix, std::string_view role) {
        return Params.GetNavigatorParam(prefix + settings_.Name(role));
    };
    TSearchQuery expression;
    std::string caption;
    bool built = false;
    for (int n = 1;; ++n) {
        std::string text;
        std::string prefix;
        Params.GetNavigatorParamGroup(searchName, n, text, prefix);
        // A group text of "*" with no prefix, on a page with CHECKPFT, is replaced by the
        // formatted selection, each line followed by a space.
        if (text == "*" && prefix.empty() && !Param("CHECKPFT").empty()) {
            TStringList lines;
            FormatNavigatorSelection(lines);
            text.clear();
            for (const auto &line : lines)
                text += line.text + " ";
        }
        const bool last = text.empty() && prefix.empty();
        const std::string rule = groupParam(prefix, "TRMRULE");
        // An empty group is skipped unless its rule is 4, which uses the selection. When the page
        // has a KEY, that key alone becomes the expression and the loop ends, so groups joined
        // before it are dropped.
        if (text.empty() && rule != "4") {
            const std::string key = Param("KEY");
            if (!key.empty()) {
                expression = TSearchQuery::Lenient({}, key);
                break;
            }
            if (last)
                break;
            continue;
        }
        std::string groupCaption = groupParam(prefix, "SEARCHNAME") + ": ";
        TStringList terms;
        // Rule 2 takes the first word, rule 4 the ticked values, and rules 1 and 3 split the text
        // into words without the database's stop words; any other rule takes the whole text as one
        // term.
        switch (numberOr(rule, 0)) {
        case 2:
            terms.Append(text.substr(0, text.find(' ')));
            break;
        case 4:
            terms = SelectedValues;
            break;
        case 1:
        case 3: {
            TStringList stopWords;
            GetServerTextFile("10", values_.database, values_.database + ".STW", stopWords);
            // The stop-word file is 8-bit text, so each word is turned into uppercase UTF-8 to
            // match the uppercased search text.
            for (int i = 0; i < stopWords.Count(); ++i)
                stopWords.Put(i, UpperCaseUtf8(AnsiToUtf8Text(stopWords[i])));
            SplitIntoWordsMy(UpperCaseUtf8(text), stopWords, rule == "3", nullptr, terms);
            break;
        }
        default:
            terms.Append(text);
        }
        if (!terms.IsEmpty()) {
            const std::string termPrefix = groupParam(prefix, "PREFIX");
            // The prefix of the last group that had terms becomes the page's TRMPREFIX.
            values_.termPrefix = termPrefix;
            const TTermForm form =
                groupParam(prefix, "TRUNCATE") == "1" ? TTermForm::Truncated : TTermForm::Exact;
            const std::string qualifier = groupParam(prefix, "CVALIF");
            const std::string logic = groupParam(prefix, "LOGIC");
            // LOGIC 1 joins with "*", 2 with " . " and 3 with "^"; any other value joins with "+".
            const TFixedText op = logic == "1"   ? TFixedText("*")
                                  : logic == "2" ? TFixedText(" . ")
                                  : logic == "3" ? TFixedText("^")
                                                 : TFixedText("+");
            TSearchQuery group;
            for (int i = 0; i < terms.Count(); ++i) {
                const std::string &term = terms[i];
                // The navigator only reads and shows: what cannot stand in a
                // term is left out of it. The qualifier is the page's.
                TSearchQuery part = TSearchQuery::Lenient(termPrefix, term, form);
                if (!qualifier.empty())
                    part = TSearchQuery::Joined(part, "/",
                                                TSearchQuery::FromServer(qualifier).Grouped());
                group = TSearchQuery::Joined(group, op, part);
                groupCaption += " " + term;
                // Terms longer than two characters are marked on the page, joined by "|": "КОТ" is
                // marked, "ОБ" is not.
                if (utf8Length(term) > 2)
                    values_.markWords += (values_.markWords.empty() ? "" : "|") + term;
            }
            if (!built) {
                expression = group;
                caption = groupCaption;
                built = true;
            } else {
                // The page's LOGIC "0" joins groups with "+"; any other value joins them with "*".
                expression = Param("LOGIC") == "0" ? expression.Grouped() + group.Grouped()
                                                   : expression.Grouped() * group.Grouped();
                caption += ";  " + groupCaption;
            }
        }
        if (last)
            break;
    }

    if (!expression.IsEmpty()) {
        // A new search inside an earlier one is ANDed with it, and the caption names the earlier
        // query.
        if (!values_.expression.IsEmpty())
            expression =
                TSearchQuery::Joined(expression.Grouped(), " * ", values_.expression.Grouped());
        if (!values_.queryCaption.empty())
            caption += " (Уточняемый запрос: " + values_.queryCaption + ")";
    } else {
        // When no group gave terms, the earlier expression and caption stay as they were.
        expression = values_.expression;
        caption = values_.queryCaption;
    }
    values_.queryCaption = caption;
    values_.expression = expression;
    return expression;
}

std::string TNavigatorEngine::commandSearch() {
    const TSearchQuery expression = BuildSearchExpression();
    const int first = numberOr(Param("SEARCHFROM"), 1);
    TStringList answer;
    int from = 0;
    if (!expression.IsEmpty()) {
        if (RequestSearch(values_.database, expression, values_.portion, first, ServerFormatText(),
                          answer) != 1 ||
            answer.Count() < 3)
            return {};
        values_.resultCount = StrToIntOrZero(answer[1]);
        from = 2;
    } else if (Param("TRMRULE") != "4") {
        TStringList next;
        if (RequestMaxMfn(values_.database, next) == 1)
            values_.resultCount = std::max(StrToIntOrZero(next[0]) - 1, 0);
        TStringList range;
        range.Append("0");
        range.Append(std::to_string(first));
        range.Append(std::to_string(
            std::min<long long>(static_cast<long long>(first) + values_.portion - 1, INT_MAX)));
        if (RequestFormatRecords(values_.database, range, ServerFormatText(), answer) != 1 ||
            answer.Count() < 2)
            return {};
        from = 1;
    } else {
        return {};
    }
    // The count checks above leave at least one record line, so hits is at least 1. The first and
    // last items pair their running numbers with the MFNs kept in the answer's Objects: first 11
    // with 10 hits gives items 11 and 20.
    const int hits = answer.Count() - from;
    values_.firstItem = item(first, answer.Objects(from));
    values_.lastItem =
        item(static_cast<long long>(first) + hits - 1, answer.Objects(answer.Count() - 1));
    return decodedLines(answer, from);
}

std::string TNavigatorEngine::commandServerFile(bool &ansi) {
    // Server text files are shown as 8-bit text, from path "1" unless the page gives one.
    ansi = true;
    std::string path = Param("PATH");
    if (path.empty())
        path = "1";
    TStringList lines;
    GetServerTextFile(path, values_.database, Param("FILENAME"), lines);
    return joinLines(lines);
}

std::string TNavigatorEngine::commandDictionary() {
    const int portion = numberOr(Param("TRMPORTION"), settings_.trmPortion);
    const std::string &prefix = values_.termPrefix;
    std::string start = Param("TERMIN");
    TStringList answer;
    if (Param("TRMPREV") == "1" &&
        RequestTermsBack(values_.database, TDictionaryTerm::Of(prefix, start), 1, answer) == 1 &&
        answer.Count() == 2 && answer[0] != "0" && answer[1].compare(0, prefix.size(), prefix) == 0)
        start = answer[1].substr(prefix.size());

    TStringList terms;
    if (numberOr(Param("TRMNEXT"), 1) == 1) {
        ReadTermsWithPostings(values_.database, TDictionaryTerm::Of(prefix, start), portion, terms);
    } else {
        ReadTermsBackWithPostings(values_.database, TDictionaryTerm::Of(prefix, start), portion,
                                  terms);
        for (int i = 1, j = terms.Count() - 1; i < j; ++i, --j)
            terms.Exchange(i, j);
    }
    // With fewer than two lines there are no terms, and the page is empty.
    if (terms.Count() < 2)
        return {};
    TStringList record;
    InitNewRecord(record);
    const int listTag = tagOf("MODTAG_LIST");
    for (int i = 1; i < terms.Count(); ++i) {
        const std::string &term = terms[i];
        // The list ends at the first term without the prefix, so terms of the next prefix are not
        // shown.
        if (term.compare(0, prefix.size(), prefix) != 0)
            break;
        // Each item is "^A" plus the term without its prefix, then "^B" plus the number kept with
        // the term in Objects.
        const std::string value =
            "^A" + term.substr(prefix.size()) + "^B" + std::to_string(terms.Objects(i));
        if (values_.firstItem.empty())
            values_.firstItem = value;
        values_.lastItem = value;
        AddField(record, listTag, 0, value);
    }
    FillNavigatorVirtualRecord(record);
    return formatOnClient(record, values_.formatName);
}

std::string TNavigatorEngine::commandList() {
    const std::string listName = Param("LISTNAME");
    TStringList lines;
    if (!listName.empty()) {
        // List files come from path "0" unless the page gives one, and are turned from 8-bit text
        // into UTF-8.
        std::string path = Param("PATH");
        if (path.empty())
            path = "0";
        GetServerTextFile(path, values_.database, listName, lines);
        for (int i = 0; i < lines.Count(); ++i)
            lines.Put(i, AnsiToUtf8Text(lines[i]));
    } else {
        lines = SelectedValues;
    }
    TStringList items;
    if (cp1251UpperCase(listName).find(".MNU") != std::string::npos) {
        // A ".MNU" list is read as pairs of lines, the value and then its text, and becomes
        // "^Avalue^Btext". An odd last line is left out.
        for (int i = 0; i + 1 < lines.Count(); i += 2)
            items.Append("^A" + lines[i] + "^B" + lines[i + 1]);
    } else {
        for (const auto &line : lines)
            items.Append("^A" + line.text);
    }
    TStringList record;
    InitNewRecord(record);
    const int listTag = tagOf("MODTAG_LIST");
    for (const auto &line : items)
        AddField(record, listTag, 0, line.text);
    if (!items.IsEmpty()) {
        values_.firstItem = "^A" + items[0];
        values_.lastItem = "^A" + items[items.Count() - 1];
    }
    FillNavigatorVirtualRecord(record);
    return formatOnClient(record, values_.formatName);
}

TNavigatorOutcome TNavigatorEngine::commandSave() {
    // A result below 1 is an error code and is shown as a warning. Otherwise it is the saved MFN,
    // which replaces ENTRY_MFN so that the record is shown again after the save.
    const int result = SaveRecordFromPage();
    std::string mfn = Param("ENTRY_MFN");
    if (result < 1) {
        msgbox::warning(QString(), MessageTable().Message(140) + QStringLiteral(": ") +
                                       QString::number(result));
    } else {
        msgbox::information(QString(), MessageTable().Message(1250) + QStringLiteral(" - MFN=") +
                                           QString::number(result));
        mfn = std::to_string(result);
    }
    TNavigatorOutcome outcome;
    outcome.kind = TNavigatorOutcome::OpenAddress;
    const auto pair = [&](std::string_view role, const std::string &value) {
        return settings_.Name(role) + "=" + value;
    };
    // The reload address is a "KVORN:?" link that asks for the record again (COMMAND 1) with the
    // same database, formats and RELOAD value.
    outcome.address = "KVORN:?" + pair("RELOAD", Param("RELOAD")) + "&" + pair("COMMAND", "1") +
                      "&" + pair("DBNAME", values_.database) + "&" +
                      pair("PFTNAME", values_.formatName) + "&" + pair("ENTRY_MFN", mfn) + "&" +
                      pair("TOPPFTNAME", Param("TOPPFTNAME")) + "&" +
                      pair("BOTTOMPFTNAME", Param("BOTTOMPFTNAME"));
    return outcome;
}

// Returns the record's MFN, or a code below 1. −9999 stands for no database, a record that cannot
// be read, or a failed check. ENTRY_MFN 0 makes a new record, a positive value updates or replaces
// that record's fields, and a negative one reads the record at the absolute value and writes it
// back marked deleted.
int TNavigatorEngine::SaveRecordFromPage() {
    std::string database = Param("DBNAME");
    if (database.empty())
        database = CurrentDb;
    if (database.empty())
        return -9999;
    const int mfn = numberOr(Param("ENTRY_MFN"), 0);
    const int update = numberOr(Param("ENTRY_MODE"), 0);

    TStringList record;
    if (mfn != 0) {
        // A record that cannot be read is never written back over the stored one.
        if (RequestReadRecord(database, std::abs(mfn), false, record) != 1)
            return -9999;
        if (record.Count() < 4 || record.IndexOf(kRecordParseFailed) >= 0) {
            const int code = numberOr(record[0], -9999);
            return code < 0 ? code : -9999;
        }
        // A deleted record is undeleted before it is written; a negative MFN marks it deleted
        // again below.
        if (IsRecordDeleted(record))
            UndeleteRecord(record);
    } else {
        InitNewRecord(record);
    }

    const std::string fieldName = settings_.Name("ENTRY_FIELD");
    // Entry fields are group parameters whose prefix is "tag_field": "200_3" is tag 200, field 3,
    // and "200" is tag 200, field 0. A tag of 0 or less is skipped. The value is split at "%" into
    // occurrences, and an empty value still gives one empty piece.
    const auto fieldParams = [&](const auto &each) {
        std::string value;
        std::string prefix;
        for (int i = 1; Params.GetNavigatorParamGroup(fieldName, i, value, prefix); ++i) {
            const std::size_t bar = prefix.find('_');
            const int tag = numberOr(prefix.substr(0, bar), 0);
            const int field = bar == std::string::npos ? 0 : numberOr(prefix.substr(bar + 1), 0);
            if (tag <= 0)
                continue;
            TStringList pieces;
            pieces.SetDelimited(value, '%');
            if (pieces.IsEmpty())
                pieces.Append({});
            each(tag, field, pieces);
        }
    };
    // In update mode the first piece replaces field number field, but only if that field exists
    // and has the tag. Every other non-empty piece is added. "200_3" with "a%b" sets field 3 to a
    // and adds b; when field 3 is not tag 200, both are added.
    if (update != 0 && mfn > 0) {
        fieldParams([&](int tag, int field, const TStringList &pieces) {
            for (int p = 0; p < pieces.Count(); ++p) {
                if (p == 0 && field >= 1 && field <= GetFieldCount(record) &&
                    GetFieldTag(record, field) == tag)
                    ReplaceFieldValue(record, field, pieces[0]);
                else if (!pieces[p].empty())
                    AddField(record, tag, 0, pieces[p]);
            }
        });
    } else if (mfn >= 0) {
        // Without update mode, all fields are cleared and every piece is added, the empty ones
        // included.
        ClearRecordFields(record);
        fieldParams([&](int tag, int, const TStringList &pieces) {
            for (const auto &piece : pieces)
                AddField(record, tag, 0, piece.text);
        });
    }
    CleanRecordFields(record);

    // A negative MFN, or a record left with no fields, is written marked deleted and is not
    // checked.
    if (mfn < 0 || GetFieldCount(record) == 0) {
        MarkRecordDeleted(record);
    } else if (const std::string check = Param("ENTRY_DBNFLC"); !check.empty()) {
        // A refused check returns −9999 and nothing is written.
        if (CheckRecordByFlcNav(check, record) == 0)
            return -9999;
    }
    // The record is actualized unless the page gives ENTRY_ACTUAL other than 1.
    const bool actualize = numberOr(Param("ENTRY_ACTUAL"), 1) == 1;
    TStringList answer;
    RequestWriteRecord(database, false, actualize, record, answer);
    const int code = numberOr(answer[0], -9999);
    if (code < 1)
        return code;
    return GetRecordMfn(record);
}

// Returns 1 to accept and 0 to refuse. A missing or empty check format accepts. Each output line,
// after the leading empty ones, starts with a code. "0" lines are skipped, and the others add
// their text to the shown remarks; a "1" line refuses. "0ok", "2Year?" and "1No title" show "
// Year? No title" and refuse.
int TNavigatorEngine::CheckRecordByFlcNav(const std::string &formatName,
                                          const TStringList &record) {
    std::string database = Param("DBNAME");
    if (database.empty())
        database = CurrentDb;
    TStringList formatLines;
    GetServerTextFile("10", database, formatName + ".pft", formatLines);
    if (formatLines.IsEmpty())
        return 1;
    TStringList output;
    FormatRecordLocal(record, database, formatLines.Join(""), output);
    while (!output.IsEmpty() && output[0].empty())
        output.Delete(0);
    std::string remarks;
    bool refused = false;
    for (const auto &line : output) {
        if (line.text.empty() || line.text[0] == '0')
            continue;
        remarks += " " + line.text.substr(1);
        refused = refused || line.text[0] == '1';
    }
    if (remarks.empty())
        return 1;
    msgbox::warning(MessageTable().Message(314), utf8ToWide(remarks));
    if (!refused)
        return 1;
    msgbox::warning(MessageTable().Message(140), MessageTable().Message(640));
    return 0;
}

std::string TNavigatorEngine::CallNavigatorUserFunction(bool &showsPage) {
    showsPage = false;
    std::string library = Param("USERFUNCTION_USERDLLNAME");
    const std::string function = Param("USERFUNCTION_USERFUNCTIONNAME");
    const std::string data = Param("USERFUNCTION_USERDATA");
    if (!library.empty() && !function.empty()) {
        // The register convention of a leading "*" does not exist here: both
        // conventions call the same C signature.
        if (library[0] == '*')
            library.erase(0, 1);
        const QString caption = MessageTable().Message(138);
        // Pages may name only the libraries that the settings list.
        if (!settings_.PluginAllowed(library)) {
            qWarning("navigator: plug-in library %s is not listed in the settings",
                     library.c_str());
            msgbox::error(caption, AnsiToWide(library) + QStringLiteral(" - DLL not found"));
            return {};
        }
        // RTLD_NOW resolves every symbol at load time, so a library with a missing symbol fails
        // here rather than during the call. RTLD_LOCAL keeps its symbols away from other
        // libraries.
        std::unique_ptr<void, LibraryCloser> handle(dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL));
        if (!handle) {
            msgbox::error(caption, AnsiToWide(library) + QStringLiteral(" - DLL not found"));
            return {};
        }
        const auto entry = reinterpret_cast<TPluginFunction>(dlsym(handle.get(), function.c_str()));
        if (!entry) {
            msgbox::error(caption, AnsiToWide(function) + QStringLiteral(" - Function not found"));
            return {};
        }
        // The buffer is one byte longer than the size the plug-in is given, and that byte is set
        // to zero after the call. A plug-in that fills all 32000 bytes without a terminator still
        // gives a bounded string.
        std::vector<char> buffer(kPluginBufferSize + 1, '\0');
        const int result = entry(data.c_str(), buffer.data(), kPluginBufferSize);
        buffer[kPluginBufferSize] = '\0';
        showsPage = result != 0;
        return showsPage ? std::string(buffer.data()) : std::string();
    }
    // An empty library name with a function of "0" or a non-number ticks USERDATA instead of
    // calling a plug-in, and asks the host for an OK action.
    if (library.empty() && !function.empty() && numberOr(function, 0) == 0) {
        // A value the user had ticked already stays ticked: only the copy
        // added here is taken back out, and the page's boxes follow it.
        const bool added = SelectedValues.IndexOf(data) < 0;
        if (added)
            SelectedValues.Append(data);
        host_.SynchronizeCheckBoxes();
        // data and added are captured by value. The callback removes the value only when the
        // selection is still open and this call added it.
        host_.RunOkAction([this, data, added] {
            if (!SelectionOpen || !added)
                return;
            const int at = SelectedValues.IndexOf(data);
            if (at < 0)
                return;
            SelectedValues.Delete(at);
            host_.SynchronizeCheckBoxes();
        });
    }
    return {};
}

// Returns 0 with the values. It returns 1252 when nothing is left, and 1253 when there are several
// values but only one is allowed. With SelectionFormat, the selection is formatted on the client,
// and a free-parameter field of "1" or "0" tells the format whether several values are allowed.
// When several are allowed and a result format is given, the values come back as one joined line.
int TNavigatorEngine::OkValues(const std::string &resultFormat, TStringList &values) const {
    values.Clear();
    if (!SelectedValues.IsEmpty() && !SelectionFormat.empty()) {
        TStringList record;
        InitNewRecord(record);
        const int listTag = tagOf("MODTAG_LIST");
        for (const auto &value : SelectedValues)
            AddField(record, listTag, 0, "^A" + value.text);
        AddField(record, settings_.Tag("MODTAG_FREEPAR"), 0, AllowMultiple ? "1" : "0");
        FormatRecordByFile(record, CurrentDb, SelectionFormat, values);
    } else {
        values = SelectedValues;
    }
    if (values.IsEmpty())
        return 1252;
    if (values.Count() > 1 && !AllowMultiple)
        return 1253;
    if (AllowMultiple && !resultFormat.empty()) {
        const std::string joined = JoinByResultFormat(values, resultFormat);
        values.Clear();
        values.Append(joined);
    }
    return 0;
}
