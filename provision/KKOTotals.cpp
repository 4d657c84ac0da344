// After the last record in show mode: the students of the whole selection, the
// total rows of the result table and the summary of the totals panel.
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/StudentsForLink.h"
#include "provision/KKORun.h"
#include "provision/KKOView.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"
#include "services/SearchHelpers.h"

namespace kko {

namespace {

// The readers' semester terms of a half-year, grouped.
TSearchQuery readersOfHalfYear(bool autumn) {
    // Autumn takes the odd semesters 1 to 11 and spring the even ones 2 to 12, as one bracketed
    // union of SEM= terms.
    return TSearchQuery(
               AnyOfTerms("SEM=", autumn
                                      ? std::vector<std::string>{"0", "1", "3", "5", "7", "9", "11"}
                                      : std::vector<std::string>{"2", "4", "6", "8", "10", "12"}))
        .Grouped();
}

// Holds the run, its settings and its result table by reference; Make fills the closing rows and
// the caption from the sums and counts the run has gathered.
class TTotals {
public:
    explicit TTotals(TRun &run) : run_(run), s_(run.settings()), table_(run.table) {}
    void Make();

private:
    TStudentCount readersTotal(const TSearchQuery &query);
    TStudentCount contingentStudents(const TSearchQuery &query);
    TStudentCount wholeSelectionStudents();

    TRun &run_;
    const TWorkstationSettings &s_;
    TKKOTable &table_;
};

TStudentCount TTotals::readersTotal(const TSearchQuery &query) {
    TStringList answer;
    const TSequentialCondition &filter = run_.selection.LinkFilter;
    const std::string &readers = s_.Text(Key("NameRdr"));
    // With filterInKO and a non-empty link filter, the filter goes to the server inside a format
    // that yields '1' when it holds; otherwise a plain search runs. StudentSearchCount turns the
    // return code and the answer into the count.
    const int rc = run_.filterInKO && !filter.IsEmpty()
                       ? RequestSearchEx(readers, query, 0, 0, "mfn", 0, 0,
                                         "IF " + filter + " then '1' FI", answer)
                       : RequestSearch(readers, query, 0, 0, "mfn", answer);
    return StudentSearchCount("поиск читателей", rc, answer);
}

// The students of the contingents a query finds in the university database.
TStudentCount TTotals::contingentStudents(const TSearchQuery &query) {
    const std::string &vuz = s_.Text(Key("NameVUZ"));
    TStringList hits;
    std::string code;
    if (SearchAllPortions(vuz, query, s_.Int(Key("MaxSchPortion")), 1, "v68", hits, &code) ==
        kSearchFailed)
        return StudentCountFailed("поиск контингентов", code);
    // With fewer than three lines there is no contingent line to read, so a default count is
    // returned.
    if (hits.Count() < 3)
        return {};
    // With noBriefKont the students are the sum of the Z subfields from the third line on, a
    // non-number counting 0: Z values 25 and 30 give 55.
    if (run_.noBriefKont) {
        int sum = 0;
        for (int i = 2; i < hits.Count(); ++i)
            sum += StrToIntOrZero(GetSubfield(hits[i], "Z"));
        return {sum, {}};
    }
    return CountStudentsForLink(vuz, StudentHalfYearLetter(s_, run_.halfYear),
                                Utf8ToAnsiText(run_.selection.LinkKey), '!',
                                ContingentKeyLines(hits));
}

// The students of the term selected in the left pane.
TStudentCount TTotals::wholeSelectionStudents() {
    const TKKOSelection &sel = run_.selection;
    const bool autumn = !run_.spring();
    const TSearchQuery semesters = readersOfHalfYear(autumn);
    TStringList answer;
    // A record of the university database is selected, and its key comes from a format of that
    // record when one is set.
    if (asciiUpperCase(sel.LeftDatabase) == asciiUpperCase(s_.Text(Key("NameVUZ")))) {
        const bool readers = run_.accessRdr && !sel.SchRdrFormat.empty();
        if (readers || !sel.SchVuzFormat.empty()) {
            const std::string format =
                sel.KeyFormatPrefix + (readers ? sel.SchRdrFormat : sel.SchVuzFormat);
            // Anything but return code 1 with a second line and "0" on the first line is a failed
            // count carrying the server's code.
            if (const int rc = RequestFormatRecord(sel.LeftDatabase, sel.LeftMfn, format, answer);
                rc != 1 || answer.Count() < 2 || answer[0] != "0")
                return StudentCountFailed("формат ключа студентов", ServerAnswerCode(rc, answer));
            const std::string key = FirstLine(answer[1]);
            // For readers, the key's first line is used as a lenient term, intersected with the
            // half-year's semesters.
            if (readers)
                return readersTotal(TSearchQuery::Lenient({}, key) * semesters);
            // The contingents' format gives their query itself; the totals are only shown.
            TSearchQuery query = TSearchQuery::FromServer(key);
            for (int i = 0; i < sel.ExtraTerms.Count(); ++i)
                query *= TSearchQuery::Lenient({}, sel.ExtraTerms[i]);
            return contingentStudents(query);
        }
        // Without a key format, the record's v68^Z is printed when its F is semester 1, 3, 5 or 7
        // in autumn, or 2, 4, 6 or 8 in spring. The first answer line, read as a number and 0 if
        // it is not one, is the count.
        const std::string format =
            autumn ? "if val(v68^F)=1 or val(v68^F)=3 or val(v68^F)=5 or val(v68^F)=7 then "
                     "v68^Z fi"
                   : "if val(v68^F)=2 or val(v68^F)=4 or val(v68^F)=6 or val(v68^F)=8 then "
                     "v68^Z fi";
        if (const int rc = RequestFormatRecord(sel.LeftDatabase, sel.LeftMfn, format, answer);
            rc != 1 || answer.Count() < 2 || answer[0] != "0")
            return StudentCountFailed("формат студентов", ServerAnswerCode(rc, answer));
        return {StrToIntOrZero(FirstLine(answer[1])), {}};
    }
    // A catalogue: the selected term with the search item's prefix. The term
    // goes into the queries as it stands: the lenient term drops only what
    // cannot stand in a term, and an apostrophe can.
    const std::string &term = sel.LeftTerm;
    const std::string prefix = sel.LeftPrefix;
    auto disciplineCode = [&]() {
        // The format is text of the interface code page, as every format the client builds.
        // A term with an apostrophe or a line break can be no literal: the
        // totals are only shown, so they leave the discipline out.
        const TJobLiteralValue name = JobLiteral(Utf8ToAnsiText(term));
        if (!name)
            return std::string();
        const std::string format =
            "(if p(v691) then if s(" + name.Text() + "): v691^D then v691^I,break fi fi/) ";
        if (RequestSearch(sel.LeftDatabase, TSearchQuery::Lenient(prefix, term), 1, 1, format,
                          answer) != 1 ||
            answer[0] != "0" || answer.Count() < 3)
            return std::string();
        TStringList lines;
        lines.SetText(DecodeLineBreaks(answer[2]));
        return lines[0];
    };
    // Readers use their own prefixes where they differ: DISC= goes through the discipline code in
    // IDD=, and KAFCH= becomes KCH=. The term is intersected with the half-year's semesters.
    if (run_.accessRdr) {
        TSearchQuery query;
        if (prefix == "DISC=")
            query = TSearchQuery::Lenient("IDD=", disciplineCode());
        else if (prefix == "KAFCH=")
            query = TSearchQuery::Lenient("KCH=", term);
        else
            query = TSearchQuery::Lenient(prefix, term);
        return readersTotal(query * semesters);
    }
    // Catalogue prefixes mapped to the contingent database's prefixes; a prefix not listed is used
    // unchanged, so SPEC= with term X searches VSPEC=X.
    static const std::pair<const char *, const char *> kContingentPrefixes[] = {
        {"FAK=", "VFAK="}, {"SPEC=", "VSPEC="}, {"NAPR=", "VNAPR="}, {"FO=", "VFO="},
        {"VO=", "VVO="},   {"SEM=", "VSEM="},   {"KAFCH=", "VKAF="},
    };
    TSearchQuery query;
    if (prefix == "DISC=")
        query = TSearchQuery::Lenient("IDV=", disciplineCode());
    else {
        std::string contingentPrefix = prefix;
        for (const auto &[from, to] : kContingentPrefixes)
            if (prefix == from)
                contingentPrefix = to;
        query = TSearchQuery::Lenient(contingentPrefix, term);
    }
    return contingentStudents(query);
}

void TTotals::Make() {
    const TLayout &l = run_.layout;
    TProvisionState &provision = run_.state.Provision;
    const int provided = run_.providedRecords;
    // With further databases, the label names them, and every cell from column 2 to the fourth
    // column from the end, in every row, gets a leading space.
    if (!run_.additionalDatabases.IsEmpty()) {
        if (run_.view)
            run_.view->ShowDatabasesLabel(QStringLiteral("Дополнительно БД: ") +
                                          AnsiToWide(run_.additionalDatabases.Join(",")) +
                                          QStringLiteral(". "));
        for (int row = 0; row < table_.RowCount(); ++row)
            for (int column = 2; column <= table_.ColCount() - 4; ++column)
                table_.SetCell(column, row, QStringLiteral(" ") + table_.Cell(column, row));
    }
    // The table takes the layout's width before the total rows are added.
    table_.SetColCount(l.columns);

    // The students of the whole selection. Only shown: a count that failed
    // shows the "not counted" mark, and the protocol says why.
    TStudentCount students;
    TStudentCount studentsSelection;
    const std::string branch = UpperCaseUtf8(AnsiToUtf8Text(run_.branchCode));
    // A failed count is noted in the protocol and still returned, so the table shows the
    // not-counted mark.
    auto noticed = [this](TStudentCount counted) {
        if (!counted.Ok())
            run_.Notice(Utf8ToAnsiText("Студенты всей выборки не подсчитаны: " + counted.Failure));
        return counted;
    };
    auto count = [this, &noticed](const TSearchQuery &query) {
        return noticed(CountStudents(s_, run_.accessRdr, run_.filterInKO, run_.noBriefKont, query,
                                     run_.selection.LinkFilter, run_.branchCode, run_.halfYear,
                                     run_.branchMode));
    };
    const auto text = [](const TStudentCount &counted) {
        return counted.Ok() ? QString::number(counted.Students) : utf8ToWide(kStudentsNotCounted);
    };
    // With totalStudBook the whole selection is the union of every record's distinct query lines.
    // In branch mode 2 each line is joined by " * " with the VFIL= term of the upper-cased branch
    // code.
    if (run_.totalStudBook) {
        // The students format made each record's query.
        TSearchQuery all;
        const int queries = static_cast<int>(run_.studentQueries.size());
        for (int i = 0; i < queries; ++i) {
            TSearchQuery part = run_.studentQueries[static_cast<std::size_t>(i)].Grouped();
            if (run_.branchMode == 2)
                part = TSearchQuery::Joined(part, " * ", TSearchQuery::Lenient("VFIL=", branch));
            all += part;
            // Progress climbs to 100: with 4 queries it shows 25, 50, 75 and 100, and an empty
            // list never divides.
            if (run_.progress)
                run_.progress->SetProgress((i + 1) * 100 / queries);
        }
        students = count(all);
        // The selection count joins with " + " the queries FindStudents stored per MFN in show
        // mode.
        TSearchQuery selection;
        for (const auto &line : provision.StudentQueries)
            selection = TSearchQuery::Joined(selection, " + ", TSearchQuery::FromServer(line.text));
        studentsSelection = count(selection);
    } else {
        students = noticed(wholeSelectionStudents());
    }

    // The separator, average, fund and total rows.
    int row = table_.AddRow();
    // The separator row has "3" in column 0 and the average row has "2"; the separator's index is
    // kept in the provision state.
    table_.ClearRow(row);
    table_.SetCell(0, row, QStringLiteral("3"));
    provision.SeparatorRow = row;

    row = table_.AddRow();
    table_.SetObject(5, row, kTotalRowMarker);
    table_.SetCell(0, row, QStringLiteral("2"));
    table_.SetCell(
        1, row,
        QStringLiteral(" Среднее по книге (Сумма ККО без учета фондов / Кол-во наименований)"));
    table_.SetCell(2, row, QStringLiteral(" "));
    // Gives the average over the provided records, then the sum and the count in brackets. With no
    // provided records the average is 0; a sum of 7.5 over 3 gives 2.5 followed by (7.5 / 3), as
    // FormatFloat2 writes them.
    auto average = [provided](double sum) {
        return QString::fromStdString(FormatFloat2(provided > 0 ? sum / provided : 0.0) + " (" +
                                      FormatFloat2(sum) + " / " + std::to_string(provided) + ")");
    };
    table_.SetCell(l.coefAll, row, average(run_.sumAllOwn));
    // A negative selection column means the layout has none, so its average is skipped.
    if (l.coefSelection >= 0)
        table_.SetCell(l.coefSelection, row, average(run_.sumSelectionOwn));
    table_.SetCell(l.reduced, row, average(run_.sumReducedOwn));

    // One row per fund sum, with the fund's name in column 2 and its sum in the coefficient
    // column.
    for (const TFundSum &fund : run_.fundSums) {
        row = table_.AddRow();
        table_.SetObject(5, row, kTotalRowMarker);
        table_.SetCell(1, row, QStringLiteral(" Суммарные значения "));
        table_.SetCell(2, row, QStringLiteral(" Для ") + utf8ToWide(fund.Name));
        table_.SetCell(l.coefAll, row, QString::fromStdString(FormatFloat2(fund.Sum)));
    }

    row = table_.AddRow();
    table_.SetObject(5, row, kTotalRowMarker);
    table_.SetCell(1, row, QStringLiteral(" Всего учебников, экземпляров, студентов "));
    table_.SetCell(2, row, QString::number(provided));
    // Branch mode 2 shows the branch's copies. The weighted number follows in brackets when it
    // differs, for example 10(12).
    const int copies = run_.branchMode == 2 ? run_.branchCopies : run_.copies;
    const int weighted = run_.branchMode == 2 ? run_.branchCopiesWeighted : run_.copiesWeighted;
    QString copiesText = QString::number(copies);
    if (weighted != copies)
        copiesText += QStringLiteral("(") + QString::number(weighted) + QStringLiteral(")");
    table_.SetCell(l.copies, row, copiesText);
    // With totalStudBook the whole-selection students go two columns right of copies, or three
    // with a discipline worksheet, and the selection's students go one column right.
    if (run_.totalStudBook) {
        table_.SetCell(l.copies + (run_.disciplineWorksheet ? 3 : 2), row, text(students));
        table_.SetCell(l.copies + 1, row, text(studentsSelection));
    } else {
        // Otherwise a single count goes one column right, shown as "-" when it succeeded with 0.
        table_.SetCell(l.copies + 1, row,
                       students.Ok() && students.Students == 0 ? QStringLiteral("-")
                                                               : text(students));
    }

    // Each row's column 1 object is its own row index, the title row included.
    for (int r = 0; r < table_.RowCount(); ++r)
        table_.SetObject(1, r, r);
    // Without a view the table is filled but nothing is shown.
    if (!run_.view)
        return;
    run_.view->ShowResultTable(table_);

    // The summary caption.
    QString caption;
    // The caption gives the names listed, then those in the semester when they differ, the
    // provided records, the analogues and electronic resources when there are any, and last the
    // students.
    if (run_.branchMode != 0)
        caption += QStringLiteral("Данные для филиала: ") + AnsiToWide(run_.branchCode) +
                   QStringLiteral(": ");
    caption += QStringLiteral("Всего наименований - ") + QString::number(run_.recordsListed);
    if (run_.recordsProcessed != run_.recordsListed)
        caption += QStringLiteral(". В семестре - ") + QString::number(run_.recordsProcessed);
    caption += QStringLiteral(". Есть экз.");
    caption += run_.semesterCounting ? QStringLiteral(",семестр,ЭУ - ") : QStringLiteral(",ЭУ - ");
    caption += QString::number(provided);
    if (run_.analogueRecords > 0)
        caption += QStringLiteral(", без учета аналогов в кол-ве ") +
                   QString::number(run_.analogueRecords);
    if (run_.electronicRecords > 0)
        caption += QStringLiteral(".  Кол-во ЭУ - ") + QString::number(run_.electronicRecords);
    if (run_.totalStudBook) {
        caption += QStringLiteral(".  Всего студентов по книгам - ");
        // The filter note is added only when filterInKO applies a non-empty link filter.
        if (run_.filterInKO && !run_.selection.LinkFilter.IsEmpty())
            caption += QStringLiteral(" (с учетом фильтра) - ");
        caption += text(students);
    } else {
        caption += QStringLiteral(". Всего студентов по \"") + utf8ToWide(run_.selection.LeftTerm) +
                   QStringLiteral("\" - ") + text(students);
    }
    run_.view->SetTotalsCaption(caption);
}

} // namespace

void MakeTotals(TRun &run) {
    TTotals(run).Make();
}

} // namespace kko
