/*
 * Counts the books and the students of each half-year that the selected search item's totals
 * formats give for the record selected in the university database, and writes them onto the link
 * pane's totals panel; it also holds the arithmetic that fits the link grids to their panel.
 * CountLinkTotals uses one source for the students: the readers database searched by semester
 * terms, the contingents found by a query the format itself gives, or the record's own contingent
 * field. It counts books with the query the books format gives. Each count is a TLinkCount that
 * keeps the reason when it fails, so LinkTotalsCaption prints the not-counted mark and
 * LinkTotalsToolTip the reasons. ShowLinkTotals runs the count and hands caption and tool tip to
 * the view.
 */
#include "LinkTotals.h"

#include "common/Codecs.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/LinkFillers.h"
#include "main/PaneDatabase.h"
#include "main/Startup.h"
#include "main/StudentsForLink.h"
#include "server/Commands.h"
#include "services/SearchHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// The value stays 0, but it is never shown: Text() gives the not-counted mark for any count with
// Counted false.
TLinkCount notCounted(std::string why) {
    return {false, 0, std::move(why)};
}

// The count in line 1 of an accepted answer; not counted otherwise or when
// the line is no number.
TLinkCount countFrom(int result, const TStringList &answer) {
    long long value = 0;
    if (!LinkAnswerAccepted(result, answer, 2))
        return notCounted("поиск не выполнен (код " + ServerAnswerCode(result, answer) + ")");
    if (!tryStrToInt64(answer[1], value))
        return notCounted("ответ сервера не число: " + AnsiToUtf8Text(answer[1]));
    return {true, value, {}};
}

// The key a totals format gives on the selected record (line 1 of the answer,
// empty when it gives none); false, with why in failure, when the server did
// not run the format: what would be counted by the key is not known.
bool keyByFormat(const TBooksState &state, const std::string &format, std::string &key,
                 TLinkCount &failure) {
    TStringList answer;
    // state.Link.KeyPrefix is put in front of the totals format, so whatever that prefix sets up
    // on the record is in place when the format runs on the selected record.
    const int result = RequestFormatRecord(state.Pane(kLeftPane).DbName, state.Link.SelectedMfn,
                                           state.Link.KeyPrefix + format, answer);
    if (!LinkAnswerAccepted(result, answer, 1)) {
        failure =
            notCounted("формат ключа не выполнен (код " + ServerAnswerCode(result, answer) + ")");
        return false;
    }
    key = answer.Count() > 1 ? answer[1] : std::string();
    return true;
}

// Semester terms of the readers database joined by "+", in parentheses.
TSearchQuery semesterTerms(std::initializer_list<int> semesters) {
    std::vector<std::string> values;
    for (const int s : semesters)
        values.push_back(std::to_string(s));
    // Example: {2, 4} gives the terms SEM=2 and SEM=4 joined by "+" and grouped, so the whole
    // alternative is ANDed with the key as one operand.
    return TSearchQuery(AnyOfTerms("SEM=", values)).Grouped();
}

TLinkCount searchCount(const std::string &database, const TSearchQuery &query) {
    TStringList answer;
    const int result = RequestSearch(database, query, 0, 0, {}, answer);
    return countFrom(result, answer);
}

void countReaders(TBooksState &state, const std::string &format, TLinkTotals &totals) {
    std::string keyText;
    // A failed key format leaves both half-years with the same reason, since neither search can be
    // made.
    if (!keyByFormat(state, format, keyText, totals.Autumn)) {
        totals.Spring = totals.Autumn;
        return;
    }
    // The totals are only shown: what cannot stand in a term is left out.
    const TSearchQuery key = TSearchQuery::Lenient({}, keyText);
    const std::string readers = state.Settings.Text(Key("NameRdr"));
    // Autumn takes semester 0 and the odd semesters up to 11, spring the even ones from 2 to 12;
    // each is ANDed with the key.
    totals.Autumn = searchCount(readers, key * semesterTerms({0, 1, 3, 5, 7, 9, 11}));
    // The spring search is skipped after a failed autumn search, and the spring count repeats its
    // reason.
    totals.Spring = totals.Autumn.Counted
                        ? searchCount(readers, key * semesterTerms({2, 4, 6, 8, 10, 12}))
                        : totals.Autumn;
}

void countContingents(TBooksState &state, const std::string &format, TLinkTotals &totals) {
    // The totals format gives the contingents' query itself; the totals are only shown.
    std::string keyText;
    if (!keyByFormat(state, format, keyText, totals.Autumn)) {
        totals.Spring = totals.Autumn;
        return;
    }
    // Here the key is a whole query as the server wrote it, narrowed by each of the link pane's
    // filter terms.
    TSearchQuery query = TSearchQuery::FromServer(keyText);
    for (const auto &term : state.Link.FilterTerms)
        query *= TSearchQuery::Lenient({}, term.text);
    const std::string university = state.Pane(kLeftPane).DbName;
    TStringList hits;
    std::string code;
    // Every portion of hits is read, each formatted with v68; a failed search gives both
    // half-years the same reason with the server's code.
    const int found = SearchAllPortions(university, query, state.Settings.Int(Key("MaxSchPortion")),
                                        1, "v68", hits, &code);
    if (found == kSearchFailed) {
        totals.Autumn = totals.Spring =
            notCounted("поиск контингентов не выполнен (код " + code + ")");
        return;
    }
    TLinkLines lines;
    for (int i = 2; i < hits.Count(); ++i)
        lines.Add(DecodeLineBreaksAll(hits[i]), "LOAFVCN", '!');
    // The branch code followed by eight '!', the same separator the lines were added with.
    const std::string key = state.Link.BranchCode + "!!!!!!!!";
    // "O" counts the autumn half-year and "V" the spring one; each count keeps its own failure
    // reason.
    for (auto [count, halfYear] : {std::pair{&totals.Autumn, "O"}, {&totals.Spring, "V"}}) {
        const TStudentCount students = CountStudentsForLink(university, halfYear, key, '!', lines);
        *count =
            students.Ok() ? TLinkCount{true, students.Students, {}} : notCounted(students.Failure);
    }
}

// The students of the selected record itself: its contingent field's ^Z when
// its semester lies in the half-year.
TLinkCount recordStudents(const TBooksState &state, std::initializer_list<int> semesters) {
    // Example: {0, 1} builds "if val(v68^F)=0 or val(v68^F)=1 then v68^Z fi"; the size test puts "
    // or " before every term but the first, since "if " alone is three characters.
    std::string format = "if ";
    for (const int s : semesters) {
        if (format.size() > 3)
            format += " or ";
        format += "val(v68^F)=" + std::to_string(s);
    }
    format += " then v68^Z fi";
    TStringList answer;
    const int result =
        RequestFormatRecord(state.Pane(kLeftPane).DbName, state.Link.SelectedMfn, format, answer);
    if (!LinkAnswerAccepted(result, answer, 1))
        return notCounted("формат не выполнен (код " + ServerAnswerCode(result, answer) + ")");
    // The answer is counted even when the format gave no text because the record's semester lies
    // outside the half-year.
    return {true, StrToIntOrZero(answer[1]), {}};
}

} // namespace

TLinkTotals CountLinkTotals(TBooksState &state, int itemIndex) {
    TLinkTotals totals;
    const TWorkstationSettings &s = state.Settings;
    const std::string &university = s.Text(Key("NameVUZ"));
    // Both panes must be on the university database; otherwise the totals stay unshown, with
    // Students None.
    if (state.Pane(kLeftPane).DbName != university || state.Link.Database != university)
        return totals;
    const std::string readersFormat = s.Item(ItemKey("ItemSecSchRdr"), itemIndex);
    const std::string booksFormat = s.Item(ItemKey("ItemSecSchCat"), itemIndex);
    const std::string contingentFormat = s.Item(ItemKey("ItemSecSchVuz"), itemIndex);
    // Without any of the three formats the item has no totals and the panel stays hidden.
    if (readersFormat.empty() && booksFormat.empty() && contingentFormat.empty())
        return totals;
    totals.Shown = true;
    // The students have one source only: the readers database when access to it is on and the item
    // has a readers format, else the contingents format, else the record itself. A readers format
    // with access off and no contingents format therefore falls back to the record.
    if (s.On(Key("AccessRDR")) && !readersFormat.empty()) {
        totals.Students = TLinkTotals::Readers;
        countReaders(state, readersFormat, totals);
    } else if (!contingentFormat.empty()) {
        totals.Students = TLinkTotals::Contingents;
        countContingents(state, contingentFormat, totals);
    } else {
        totals.Students = TLinkTotals::Record;
        totals.Autumn = recordStudents(state, {0, 1, 3, 5, 7, 9, 11});
        totals.Spring = recordStudents(state, {2, 4, 6, 8, 10, 12});
    }
    // Without a books format Books keeps its default, Counted with 0, so the caption shows 0
    // books.
    if (!booksFormat.empty()) {
        // The books format gives the books' query itself. The books are counted
        // in the private database ("KVCAT" while [PRIVATE] DBN is empty).
        std::string key;
        // A failed books key format leaves its reason in Books; the search is made only when the
        // format ran.
        if (keyByFormat(state, booksFormat, key, totals.Books))
            totals.Books =
                searchCount(PrivateDatabaseName(state.Settings), TSearchQuery::FromServer(key));
    }
    return totals;
}

QString TLinkCount::Text() const {
    return Counted ? QString::number(Value) : QString::fromUtf8(kStudentsNotCounted);
}

QString LinkTotalsCaption(const QString &rowText, const TLinkTotals &totals,
                          const std::string &halfYearCode) {
    QString caption = rowText + QStringLiteral(":    ВСЕГО книг: ") + totals.Books.Text() +
                      QStringLiteral("   ВСЕГО студентов: ");
    const QString autumn = totals.Autumn.Text() + QStringLiteral(" (ОС)");
    const QString spring = totals.Spring.Text() + QStringLiteral(" (ВС)");
    // The readers variant always puts autumn first; the other variants put spring first for any
    // half-year code but "0".
    if (totals.Students != TLinkTotals::Readers && halfYearCode != "0")
        return caption + spring + QStringLiteral(" / ") + autumn;
    return caption + autumn + QStringLiteral(" / ") + spring;
}

QString LinkTotalsToolTip(const TLinkTotals &totals) {
    QStringList lines;
    // Only the counts that failed give a line, in the order books, autumn, spring; when every
    // count was made the tool tip is empty.
    for (const auto &[count, what] : {std::pair{&totals.Books, "Книги"},
                                      {&totals.Autumn, "Студенты (ОС)"},
                                      {&totals.Spring, "Студенты (ВС)"}})
        if (!count->Counted)
            lines.append(QString::fromUtf8(what) + QStringLiteral(" не подсчитаны: ") +
                         QString::fromStdString(count->Failure));
    return lines.join(u'\n');
}

void ShowLinkTotals(TBooksState &state, TLinkPaneView &view, int itemIndex,
                    const QString &rowText) {
    if (!state.Settings.On(Key("AccessRdrTotal")))
        return;
    const TLinkTotals totals = CountLinkTotals(state, itemIndex);
    // The count runs first; the panel is touched only when the link database is the university
    // one, and otherwise keeps the state BeginRefill gave it.
    if (state.Link.Database != state.Settings.Text(Key("NameVUZ")))
        return;
    view.ShowTotalsPanel(totals.Shown, LinkTotalsCaption(rowText, totals, state.HalfYearCode),
                         LinkTotalsToolTip(totals));
}

std::vector<int> FillingRowHeights(int clientHeight, int rows, int defaultHeight, int lineWidth,
                                   bool table) {
    // A row count below 1 gives no heights.
    std::vector<int> heights(static_cast<std::size_t>(std::max(0, rows)), defaultHeight);
    if (heights.empty())
        return heights;
    int leftover = clientHeight - rows * (defaultHeight + lineWidth);
    if (table) {
        if (leftover > defaultHeight)
            leftover -= defaultHeight;
        leftover -= 1;
    }
    for (int i = 0; i < leftover; ++i)
        ++heights[static_cast<std::size_t>(i % rows)];
    return heights;
}

std::vector<int> FittedColumnWidths(std::vector<int> widths, const std::vector<bool> &titled,
                                    int clientWidth, int lineWidth) {
    const int count = static_cast<int>(widths.size());
    // Fewer than two columns or no client width: the widths come back unchanged.
    if (count < 2 || clientWidth <= 0)
        return widths;
    long long sum = 0;
    // The sum counts one grid line per column.
    for (const int w : widths)
        sum += w + lineWidth;
    const auto isTitled = [&titled](int k) {
        return k < static_cast<int>(titled.size()) && titled[static_cast<std::size_t>(k)];
    };
    if (sum > clientWidth) {
        // Shrinking divides only the titled columns between the first and the last by sum / client
        // width; column 0 and the last keep their width, so the result can still be wider than the
        // client.
        const double factor = static_cast<double>(sum) / clientWidth;
        for (int k = 1; k < count - 1; ++k)
            if (isTitled(k))
                widths[static_cast<std::size_t>(k)] =
                    static_cast<int>(std::lround(widths[static_cast<std::size_t>(k)] / factor));
    } else if (sum < clientWidth) {
        const int share = static_cast<int>((clientWidth - sum) / (count - 1));
        int used = widths[0];
        for (int k = 1; k < count - 1; ++k) {
            if (isTitled(k))
                widths[static_cast<std::size_t>(k)] += share;
            used += widths[static_cast<std::size_t>(k)] + lineWidth;
        }
        widths[static_cast<std::size_t>(count - 1)] = clientWidth - used - 1;
    }
    return widths;
}
