/*
 * Decides where the analogue or electronic-resource window takes its base records and candidates,
 * reading the marks of the three panes from the shared state. PrepareAnalogStart first picks the
 * base pane, trying left before link and passing over the two databases named in the settings. It
 * then fills the base as an MFN list or a query, and gathers candidates from the right pane's
 * marked records, marked terms, all-marked search or marked MFNs, each shown by its brief format.
 * Refusals show a message box and return false.
 */
#include "AnalogLauncher.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "main/ChosenRecords.h"
#include "server/Commands.h"

namespace {

// Compares in code page 1251 upper case, so it is true when the name matches the database of
// setting NameVUZ or NameRdr in any letter case.
bool analogServiceDatabase(const TBooksState &state, const std::string &database) {
    const std::string upper = cp1251UpperCase(database);
    return upper == cp1251UpperCase(state.Settings.Text(Key("NameVUZ"))) ||
           upper == cp1251UpperCase(state.Settings.Text(Key("NameRdr")));
}

// A pane counts as marked when all its records are marked or at least one MFN is; callers check
// marked terms separately.
bool analogPaneMarked(const TPaneMarks &marks) {
    return marks.AllMarked != 0 || marks.MarkedMfns.Count() > 0;
}

void analogRefuse(const char *text, int caption = 140, bool exclamation = true) {
    msgbox::warning(MessageCaption(caption, exclamation), QString::fromUtf8(text));
}

} // namespace

bool PrepareAnalogStart(TBooksState &state, bool electronic, const TAnalogPaneViews &views,
                        TAnalogStart &start) {
    // Resetting start first means a refusal never leaves values from an earlier run in it.
    start = TAnalogStart{};
    start.Electronic = electronic;
    for (int pane = 0; pane < 3; ++pane)
        start.Databases[static_cast<std::size_t>(pane)] = state.Pane(pane).DbName;
    const TPaneMarks &left = state.Marks[kLeftPane];
    const TPaneMarks &link = state.Marks[kLinkPane];
    const TPaneMarks &right = state.Marks[kRightPane];
    const bool leftTerms = left.MarkedTerms.Count() > 0;
    const bool linkBrief = state.Link.BriefMarkedMfns.Count() > 0;
    const bool rightTerms = right.MarkedTerms.Count() > 0;

    const std::string &leftDb = state.Pane(kLeftPane).DbName;
    const std::string &linkDb = state.Pane(kLinkPane).DbName;
    // The left pane wins when it has marks and its database is neither setting database; e.g. left
    // terms marked in the NameVUZ database fall through to the link test. The refusal text depends
    // only on which kinds of marks exist, tested in this order.
    if ((leftTerms || analogPaneMarked(left)) && !analogServiceDatabase(state, leftDb))
        start.BasePane = kLeftPane;
    else if ((linkBrief || analogPaneMarked(link)) && !analogServiceDatabase(state, linkDb))
        start.BasePane = kLinkPane;
    else {
        if (!leftTerms && !linkBrief)
            analogRefuse("Не отмечены записи в каталоге!");
        else if (!rightTerms)
            analogRefuse("Не отмечены записи для связывания в окне переноса!");
        else
            analogRefuse("Отмечены записи не в каталоге!");
        return false;
    }

    // The base records.
    start.CandidatePane = start.BasePane;
    if (start.BasePane == kLeftPane) {
        // The shown view decides the source. With the term list shown, only the marked-term query
        // counts, and the kind stays 1 if that query is empty. Otherwise all-marked uses the item
        // prefix and the table filter; failing that, the marked MFNs are used.
        if (views.LeftTermsShown) {
            start.BaseQuery = left.MarkedTermQuery;
            if (!start.BaseQuery.IsEmpty())
                start.BaseKind = 2;
        } else if (left.AllMarked != 0) {
            start.BaseQuery =
                TSearchQuery::PrefixFromSettings(AnsiToUtf8Text(state.Views.LeftPrefix));
            start.BaseKind = 2;
            start.BaseFilter = TableFilterFormat(state.Views.LeftFilter);
        } else {
            start.BaseMfns = CountedMfnLines(left.MarkedMfns);
            start.BaseKind = 1;
        }
    } else {
        if (link.AllMarked != 0) {
            start.BaseQuery = state.Link.Query;
            start.BaseKind = 2;
            // The brief list's link filter format; a table's column test.
            start.BaseFilter =
                views.LinkBriefShown ? state.Link.BriefFilter : state.Link.ColumnTest;
        } else {
            start.BaseMfns = CountedMfnLines(views.LinkBriefShown ? state.Link.BriefMarkedMfns
                                                                  : link.MarkedMfns);
            start.BaseKind = 1;
        }
        // The link pane becomes the current pane for the requests that follow, and it stays
        // current even when a later check returns false.
        state.CurrentPane = kLinkPane;
    }
    // Refuses when there is neither a query nor an MFN list whose count line reads at least 1.
    if (start.BaseQuery.IsEmpty() &&
        (start.BaseMfns.IsEmpty() || StrToIntOrZero(start.BaseMfns[0]) < 1)) {
        analogRefuse("Не отмечен учебник в основном словаре/списке!");
        return false;
    }

    // The candidates of the transfer pane.
    const std::string &rightDb = state.Pane(kRightPane).DbName;
    // The same "@"-prefixed format serves both single-record formatting and the search answer.
    const std::string briefFormat = "@" + state.Settings.Text(Key("BriefPftKO"));
    TSearchQuery candidateQuery;
    TSequentialCondition candidateFilter;
    // A candidate line is the brief text when the server answered 1 with status line "0" and a
    // text line; otherwise it is the MFN as text. The MFN is the object either way.
    const auto addCandidate = [&](int mfn) {
        TStringList answer;
        const bool accepted = RequestFormatRecord(rightDb, mfn, briefFormat, answer) == 1 &&
                              answer.Count() > 1 && answer[0] == "0";
        start.Candidates.AddObject(accepted ? answer[1] : std::to_string(mfn), mfn);
    };
    // Only the first source present is used. A term query or an all-marked prefix is searched
    // below; marked records and marked MFNs are formatted here record by record.
    if (!state.RightMarkedRecords.IsEmpty()) {
        // The records of the marked terms that the user left chosen.
        for (const auto &line : state.RightMarkedRecords)
            addCandidate(StrToIntOrZero(line.text));
        start.CandidatePane = kRightPane;
    } else if (views.RightTermsShown) {
        candidateQuery = right.MarkedTermQuery;
        if (!candidateQuery.IsEmpty())
            start.CandidatePane = kRightPane;
    } else if (right.AllMarked != 0) {
        candidateQuery = TSearchQuery::PrefixFromSettings(AnsiToUtf8Text(state.Views.RightPrefix));
        candidateFilter = TableFilterFormat(state.Views.RightFilter);
        start.CandidatePane = kRightPane;
    } else if (right.MarkedMfns.Count() > 0) {
        for (int i = 0; i < right.MarkedMfns.Count(); ++i)
            addCandidate(right.MarkedMfns.Get(i));
        start.CandidatePane = kRightPane;
    }
    if (!candidateQuery.IsEmpty()) {
        const int most = state.Settings.Int(Key("MaxAnalogMove"));
        TStringList answer;
        const int result =
            candidateFilter.IsEmpty()
                ? RequestSearch(rightDb, candidateQuery, most, 1, briefFormat, answer)
                : RequestSearchEx(rightDb, candidateQuery, most, 1, briefFormat, 0, 0,
                                  candidateFilter, answer);
        if (result == 1 && answer.Count() > 1 && answer[0] == "0") {
            start.CandidateCount = StrToIntOrZero(answer[1]);
            answer.Delete(0);
            answer.Delete(0);
            start.Candidates = answer;
        }
    } else
        start.CandidateCount = start.Candidates.Count();

    // Finding no candidates is only a notice and the function goes on. The candidate pane falls
    // back to the right pane in electronic mode and to the base pane otherwise.
    if (start.CandidateCount == 0 || start.Candidates.IsEmpty()) {
        analogRefuse(electronic
                         ? "Вы не отметили запись - электронный учебник! (В окне переноса)"
                         : "Вы не отметили записи - предполагаемые аналоги! (В окне переноса)",
                     138);
        start.Candidates.Clear();
        start.CandidateCount = 0;
        start.CandidatePane = electronic ? kRightPane : start.BasePane;
    }

    // Only analogue mode requires base and candidates to lie in one catalogue database, compared
    // case-insensitively. After the fallback above, both panes can be the base pane, which passes
    // the second check.
    if (!electronic) {
        const std::string &baseDb = state.Pane(start.BasePane).DbName;
        const std::string &candidateDb = state.Pane(start.CandidatePane).DbName;
        if (analogServiceDatabase(state, baseDb) || analogServiceDatabase(state, candidateDb)) {
            msgbox::error(MessageCaption(140, false),
                          QStringLiteral("Записи следует отмечать в БД каталога!"));
            return false;
        }
        if (cp1251UpperCase(baseDb) != cp1251UpperCase(candidateDb)) {
            msgbox::error(
                MessageCaption(140, false),
                QStringLiteral("Записи (основная-аналоги) следует отмечать в одной БД каталога! "
                               "Отмечено в ") +
                    AnsiToWide(baseDb) + " - " + AnsiToWide(candidateDb) + "!");
            return false;
        }
    }

    return true;
}
