/*
 * Builds a TReportQuery from the heading codes and grid rows in one pass. Each row with a value
 * adds a subfield to the parameter string, rows with a prefix add terms to the selection,
 * contingent and discipline queries, and rows with slot marks fill the link key. A row holding
 * several comma-separated values is held back as alternatives and expanded after the loop, each
 * alternative joined to the whole selection so far and the results joined with " + ". lastCode and
 * previousCode carry the join decision from one term to the next. Finally the switches "." and ":"
 * are read, the search expression is chosen and the results are upper-cased.
 */
#include "ReportQuery.h"

#include "common/Codecs.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/WorkstationSettings.h"

#include <QStringList>
#include <array>

namespace {

// Codes whose terms join within one field occurrence on the university pane and which, on other
// panes, also feed the contingent query.
constexpr std::string_view kContingentCodes = "OVACNF";
// On panes other than the university one, a term whose code is in this set is joined with " (F) ",
// and a first term outside it sets lastCode to "*".
constexpr std::string_view kCatalogueJoinCodes = "OVACNFBGLIS";
// One slot per position of a row's Slot column; positions past the seventh are ignored.
constexpr int kSlots = 7;

// Line breaks become blanks: a value never splits a request's lines.
QString oneLine(QString value) {
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// A grid value as a term, the parameter string and the slots take it: one
// line, in UTF-8. The parameter string keeps every other character; the
// formats carry an apostrophe as a literal of its own.
std::string lineValue(const QString &value) {
    return wideToUtf8(oneLine(value));
}

// A report only reads: a value's double quotes are left out of its term.
TSearchQuery term(const std::string &prefix, const std::string &value) {
    return TSearchQuery::Lenient(AnsiToUtf8Text(prefix), value);
}

void join(TSearchQuery &query, TFixedText joiner, const TSearchQuery &part) {
    query = TSearchQuery::Joined(query, joiner, part);
}

// The contingent joiner " (F) " (the terms of one field occurrence) or " * ".
TFixedText joiner(bool withinField) {
    return withinField ? TFixedText(" (F) ") : TFixedText(" * ");
}

// A term from a multi-value row is kept with its row's code, so the later join can test that code
// against a set.
struct Alternative {
    TSearchQuery term;
    std::string code;
};

} // namespace

bool CodeInSet(const std::string &code, std::string_view set) {
    // string_view::find of an empty string returns 0, so without this guard an empty code would
    // count as a member of every set.
    if (code.empty())
        return false;
    // A substring search on the upper-cased code, so "o" matches "OVACNF" just as "O" does.
    return set.find(cp1251UpperCase(code)) != std::string_view::npos;
}

TReportQuery BuildReportQuery(const TWorkstationSettings &s, const TReportQueryInput &input) {
    // Each ticked heading box becomes "^" + code + "1", e.g. codes "A" and "B" give "^A1^B1"; a
    // grid row with the same code is then not added again.
    TReportQuery q;
    for (const std::string &code : input.HeadingCodes)
        q.Parameters += "^" + code + "1";

    const std::string &vuz = s.Text(Key("NameVUZ"));
    const std::string &rdr = s.Text(Key("NameRdr"));
    const bool onUniversity = input.PaneDatabase == vuz;
    const bool readersOff = !s.On(Key("AccessRDR"));
    std::array<std::string, kSlots> slotValues;
    std::vector<Alternative> alternatives;
    std::string lastCode;
    std::string previousCode;
    bool multipleMet = false;

    for (const TReportGridRow &row : input.Rows) {
        // A row with an empty value adds nothing, not even a slot.
        if (row.Value.isEmpty())
            continue;
        const std::string code = AnsiToUtf8Text(row.Code);
        std::string text = lineValue(row.Value);
        if (!row.Prefix.empty()) {
            const std::string &c = row.Code;
            const std::string value = lineValue(row.Value);
            // A row counts as single when it has no Multiple mark or its value has no comma; "a,b"
            // in a marked row goes to the alternatives instead.
            if (row.Multiple.empty() || !row.Value.contains(u',')) {
                lastCode = c;
                const TSearchQuery t = term(row.Prefix, value);
                if (onUniversity) {
                    // On the university pane, the first term sets lastCode to "*" unless its code
                    // is a contingent code, so a following alternative is joined with " * ".
                    if (q.SelectionQuery.IsEmpty()) {
                        q.SelectionQuery = t;
                        if (!CodeInSet(c, kContingentCodes))
                            lastCode = "*";
                    } else {
                        // Both this code and the previous one must be contingent codes to get "
                        // (F) "; e.g. "O" after "V" joins within the field, while "O" after "S"
                        // joins with " * ".
                        const bool within = CodeInSet(c, kContingentCodes) &&
                                            CodeInSet(previousCode, kContingentCodes);
                        join(q.SelectionQuery, joiner(within), t);
                    }
                } else {
                    if (q.SelectionQuery.IsEmpty()) {
                        q.SelectionQuery = t;
                        if (!CodeInSet(c, kCatalogueJoinCodes))
                            lastCode = "*";
                    } else {
                        // Only the current code is tested here, not the previous one.
                        join(q.SelectionQuery, joiner(CodeInSet(c, kCatalogueJoinCodes)), t);
                    }
                    // With readers access off, the contingent term uses the row's prefix with "V"
                    // in front.
                    if (CodeInSet(c, kContingentCodes))
                        join(q.ContingentQuery, " (F) ",
                             readersOff ? term("V" + row.Prefix, value) : t);
                }
            } else {
                // A second multi-value row stops the build at once; q then holds only what the
                // earlier rows gave.
                if (multipleMet) {
                    q.TwoMultipleRows = true;
                    return q;
                }
                multipleMet = true;
                const QStringList pieces = oneLine(row.Value).split(u',');
                std::string shown;
                for (qsizetype i = 0; i < pieces.size(); ++i) {
                    // A trailing comma leaves an empty last piece, which is dropped: "a,b," gives
                    // two alternatives. An empty piece in the middle is kept.
                    if (i == pieces.size() - 1 && pieces[i].isEmpty())
                        break;
                    alternatives.push_back({term(row.Prefix, lineValue(pieces[i])), c});
                    // The parameter subfield shows each value between "!", so "a,b" gives
                    // "!a!!b!".
                    shown += "!" + lineValue(pieces[i]) + "!";
                }
                text = shown;
            }
            // The discipline query takes the whole row value and joins it across rows with " * ".
            if (c == "S" || c == "s")
                join(q.DisciplineQuery, " * ", TSearchQuery::Lenient("DiscCKL=", value));
            else if (c == "B" || c == "b")
                join(q.DisciplineQuery, " * ", TSearchQuery::Lenient("DISCKH=", value));
            previousCode = c;
        }
        // If "^" + code already occurs, from a heading or an earlier row, the value is not added
        // again, so the first occurrence wins.
        if (!text.empty() && q.Parameters.find("^" + code) == std::string::npos)
            q.Parameters += "^" + code + text;
        if (row.Code == "?")
            q.Provision = row.Value == QStringLiteral("1");
        // The slots are a link key: code page 1251, as the contingents' link
        // lines it is matched against.
        for (std::size_t j = 0; j < row.Slot.size() && j < slotValues.size(); ++j)
            if (row.Slot[j] != '!' && slotValues[j].empty())
                slotValues[j] = Utf8ToAnsiText(lineValue(row.Value));
    }

    // The alternatives of a multi-value row, each joined to the query so far.
    if (!alternatives.empty()) {
        // This test covers both the university and the readers pane, unlike onUniversity above.
        const bool contingentsOnly = input.PaneDatabase == vuz || input.PaneDatabase == rdr;
        const std::string_view set = contingentsOnly ? kContingentCodes : kCatalogueJoinCodes;
        TSearchQuery expanded;
        for (const Alternative &a : alternatives) {
            TSearchQuery one = a.term;
            if (!q.SelectionQuery.IsEmpty()) {
                // Once a join falls outside the field, lastCode becomes "*", and every later
                // alternative is joined with " * " as well.
                const bool within = CodeInSet(a.code, set) && CodeInSet(lastCode, set);
                if (!within)
                    lastCode = "*";
                // Each alternative repeats the whole selection: selection S with alternatives a
                // and b gives S joined to a, then " + ", then S joined to b.
                one = TSearchQuery::Joined(q.SelectionQuery, joiner(within), a.term);
            }
            join(expanded, " + ", one);
        }
        q.SelectionQuery = expanded;
    }

    // Every slot adds "!", so the string always holds seven of them, and "!!!!!!!" results when no
    // slot is set.
    for (const std::string &slot : slotValues)
        q.SlotString += slot + "!";
    q.SpecialityByDirection = GetSubfieldMy(q.Parameters, ".") == "1";
    q.Diagnostics = GetSubfieldMy(q.Parameters, ":") == "1";
    // Subfield "." only carries the switch read above and is removed before the string is passed
    // on.
    if (q.Parameters.find("^.") != std::string::npos)
        q.Parameters = DeleteSubfieldMy(q.Parameters, ".");

    // A fixed query takes precedence; otherwise a catalogue node with no selection uses the
    // MetaQueryKO setting, and a readers or university node keeps an empty expression.
    if (!input.FixedQuery.IsEmpty())
        q.SearchExpression = input.FixedQuery;
    else if (q.SelectionQuery.IsEmpty() && input.NodeDatabase != rdr && input.NodeDatabase != vuz)
        q.SearchExpression = TSearchQuery::FromSettings(s.Text(Key("MetaQueryKO")));
    // The expression, whether fixed or from the settings, goes through Utf8FromAnsi before it is
    // upper-cased.
    q.SearchExpression = q.SearchExpression.Utf8FromAnsi().UpperCased();
    q.SelectionQuery = q.SelectionQuery.UpperCased();
    q.Parameters = UpperCaseUtf8(q.Parameters);
    return q;
}
