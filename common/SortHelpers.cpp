/*
 * Orders string lists and the rows of string grids. The cell comparisons (text by letterWeight,
 * integers, dates turned into day numbers, date-times) serve sortGrid. sortGrid sorts a
 * permutation of the non-fixed row indexes over a key column read from a copy of the grid, then
 * writes whole rows back from that copy, in reverse for descending sorts. The current row is
 * followed through the sort by writing kCurrentRowMarker into its first object beforehand and
 * searching for it afterwards. The list sorts hand three-way comparisons of original indexes to
 * TStringList::CustomSort.
 */
#include "common/SortHelpers.h"

#include "common/Codecs.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace {

int sign(long long v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// A year written with one or two digits lies in the hundred years around the
// current one: from fifty years back to 49 years ahead, as the desktop's
// short-date reading takes it.
int fullYear(const QString &digits) {
    // Two-digit case with a base of 1975: "20" gives 1900 + 20 = 1920, which is below the base, so
    // the year becomes 2020. "80" gives 1980. Three or four digits are taken as written, so "024"
    // is the year 24.
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    const int base = QDate::currentDate().year() - 50;
    int full = base / 100 * 100 + year;
    if (full < base)
        full += 100;
    return full;
}

// Days since 30.12.1899 (the desktop's day 0) of a date written day, month and
// year with the separator; 0 when the text is no valid date.
long long dayNumber(const QString &text, char separator) {
    static const QRegularExpression dotted(
        QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})\\s*$"));
    static const QRegularExpression dashed(
        QStringLiteral("^\\s*(\\d{1,2})-(\\d{1,2})-(\\d{1,4})\\s*$"));
    // Any separator other than '.' selects the dashed pattern.
    const auto m = (separator == '.' ? dotted : dashed).match(text);
    if (!m.hasMatch())
        return 0;
    // QDate takes year, month and day in that order. A date such as 31.02 is invalid and, like
    // unmatched text, yields 0, so such cells sort as if they held 30.12.1899.
    const QDate date(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return 0;
    // Worked case: 01.01.1900 gives 2.
    return date.toJulianDay() - QDate(1899, 12, 30).toJulianDay();
}

// Alphabetical weight of a character without regard to case: Ё sorts right
// after Е, as in the Russian alphabet; everything else by its code.
int letterWeight(QChar c) {
    // Doubling the code leaves an odd slot after each letter: Е (0x415) weighs 0x82A, Ё weighs
    // 0x82B and Ж (0x416) weighs 0x82C. Comparing upper cases makes "a" and "A" equal.
    const char16_t u = c.toUpper().unicode();
    if (u == u'Ё')
        return 2 * u'Е' + 1;
    return 2 * u;
}

void sortGrid(TGridCells &grid, int column, int kind, bool columnZeroDescending) {
    // The sign of column carries the direction and its magnitude picks the column, so -2 sorts
    // column 2 descending.
    const int c = column < 0 ? -column : column;
    const int rows = grid.RowCount();
    if (c >= grid.ColCount())
        return;

    // The current row is marked only when no row already holds the marker in its first object;
    // otherwise the row found after the sort could be a different one.
    bool marked = false;
    int remembered = 0;
    const bool markerPresent =
        std::any_of(grid.objects.begin(), grid.objects.end(),
                    [](const auto &row) { return !row.empty() && row[0] == kCurrentRowMarker; });
    if (!markerPresent && grid.currentRow >= 0 && grid.currentRow < rows &&
        !grid.objects[grid.currentRow].empty()) {
        // The row's own first object is kept in remembered and put back after the sort.
        remembered = grid.objects[static_cast<std::size_t>(grid.currentRow)][0];
        grid.objects[static_cast<std::size_t>(grid.currentRow)][0] = kCurrentRowMarker;
        marked = true;
    }

    // Rows are read from this copy, so writing a row into place never overwrites a row that has
    // not been moved yet.
    const TGridCells scratch = grid;
    // Fixed rows at the top stay where they are; order holds positions relative to the first
    // non-fixed row.
    const int fixed = std::clamp(grid.fixedRows, 0, rows);
    std::vector<QString> keys;
    keys.reserve(static_cast<std::size_t>(rows - fixed));
    for (int r = fixed; r < rows; ++r)
        keys.push_back(scratch.texts[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps rows with equal keys in their order; kind picks the comparison used
    // for every pair.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        switch (kind) {
        case 1:
            return CompareCellsAsNumbers(keys, a, b) < 0;
        case 2:
            return CompareCellsAsDates(keys, a, b) < 0;
        case 3:
            return CompareCellsAsDateTimes(keys, a, b) < 0;
        default:
            return compareAlphabetically(keys[static_cast<std::size_t>(a)],
                                         keys[static_cast<std::size_t>(b)]) < 0;
        }
    });

    // Descending reads the ascending order backwards, so equal keys come out reversed.
    const bool descending = column < 0 || (column == 0 && columnZeroDescending);
    const std::size_t count = order.size();
    // Worked case: with order {2, 0, 1} in descending mode, sorted row 0 takes relative row 1.
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t from =
            static_cast<std::size_t>(fixed + order[descending ? count - 1 - k : k]);
        const std::size_t to = static_cast<std::size_t>(fixed) + k;
        grid.texts[to] = scratch.texts[from];
        grid.objects[to] = scratch.objects[from];
    }

    // The first row carrying the marker becomes the current row and gets its first object back.
    if (marked) {
        for (int r = 0; r < rows; ++r) {
            auto &objects = grid.objects[static_cast<std::size_t>(r)];
            if (!objects.empty() && objects[0] == kCurrentRowMarker) {
                grid.currentRow = r;
                objects[0] = remembered;
                break;
            }
        }
    }
}

} // namespace

int compareAlphabetically(const QString &a, const QString &b) {
    // Returns the first weight difference rather than -1, 0 or 1. When one text is a prefix of the
    // other, the shorter one comes first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = letterWeight(a[i]) - letterWeight(b[i]);
        if (d != 0)
            return d;
    }
    return sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

void SortListByObjects(TStringList &list) {
    if (list.Count() < 2)
        return;
    // Compares rather than subtracts, so objects at opposite ends of the int range cannot
    // overflow. CustomSort keeps lines with equal objects in their order.
    list.CustomSort([](const TStringList &l, int a, int b) {
        const int x = l.Objects(a), y = l.Objects(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
}

namespace {

std::string utf8SortKey(const std::string &line) {
    return asciiUpperCase(Utf8ToAnsiText(line));
}

} // namespace

int CompareUtf8ListItems(const TStringList &list, int a, int b) {
    // Converts both lines anew on every call; SortUtf8Lines converts each line once.
    return utf8SortKey(list.Strings(a)).compare(utf8SortKey(list.Strings(b)));
}

void SortUtf8Lines(TStringList &list, bool descending) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(list.Count()));
    // keys[i] belongs to the line at index i before the sort, which is the index CustomSort
    // passes.
    for (const auto &line : list)
        keys.push_back(utf8SortKey(line.text));
    // CustomSort compares the lines by their indexes from before the sort.
    list.CustomSort([&keys, descending](const TStringList &, int a, int b) {
        const int order =
            keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
        // Negating the result keeps the sort stable, so equal lines stay in their order in both
        // directions.
        return descending ? -order : order;
    });
}

int CompareCellsAsNumbers(const std::vector<QString> &cells, int a, int b) {
    const long long x = StrToIntOrZero(WideToAnsi(cells[static_cast<std::size_t>(a)]));
    const long long y = StrToIntOrZero(WideToAnsi(cells[static_cast<std::size_t>(b)]));
    // The difference is taken in long long and reduced to its sign.
    return sign(x - y);
}

int CompareCellsAsDates(const std::vector<QString> &cells, int a, int b) {
    return sign(dayNumber(cells[static_cast<std::size_t>(a)], '.') -
                dayNumber(cells[static_cast<std::size_t>(b)], '.'));
}

int CompareCellsAsDateTimes(const std::vector<QString> &cells, int a, int b) {
    const QString &x = cells[static_cast<std::size_t>(a)];
    const QString &y = cells[static_cast<std::size_t>(b)];
    // The date sits in the first ten characters ("dd-mm-yyyy"). A cell whose first ten characters
    // are not a valid date counts as day 0.
    const int byDate = sign(dayNumber(x.left(10), '-') - dayNumber(y.left(10), '-'));
    if (byDate != 0)
        return byDate;
    // The eight characters from index 12 are compared as text, so zero-padded times such as
    // "09:05:00" and "10:00:00" order correctly.
    return sign(WideToAnsi(x.mid(12, 8)).compare(WideToAnsi(y.mid(12, 8))));
}

void SortGridByColumn(TGridCells &grid, int column, int kind) {
    // The two entry points differ only in whether column 0 sorts descending.
    sortGrid(grid, column, kind, false);
}

void SortGridByColumnMy(TGridCells &grid, int column, int kind) {
    sortGrid(grid, column, kind, true);
}
