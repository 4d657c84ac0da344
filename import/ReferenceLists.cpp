/*
 * Keeps the reference-list editor's logic apart from its widgets. Lists come from setting pairs of
 * caption and file keys, and their in-memory copies live partly in the books state and partly in
 * TReferenceCopies. A copy is turned into editor rows, changed by the row, sort and search
 * operations, and written back as menu lines. Saving runs the checked dialog targets in order
 * through a store function, and the server store writes each file with path code 10.
 */
#include "import/ReferenceLists.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "common/TextUtils.h"
#include "import/Spreadsheet.h"
#include "main/BooksState.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/MenuReading.h"

#include <algorithm>
#include <array>

namespace {

// The two setting keys of one list: the caption shown for it and the file it is kept in.
struct ListKeys {
    TSettingId caption;
    TSettingId file;
};

// Indexed by list number minus one, so entry 0 is list 1 and entry 12 is list 13.
const std::array<ListKeys, kReferenceListCount> kListKeys{{
    {Key("SpravName1"), Key("NameFOMNU")},
    {Key("SpravName2"), Key("NameVOMNU")},
    {Key("SpravName3"), Key("NameFAKMNU")},
    {Key("SpravName4"), Key("NameSpecMNU")},
    {Key("SpravName5"), Key("NameNaprMNU")},
    {Key("SpravName6"), Key("NameKafMnu")},
    {Key("SpravName7"), Key("NameKafVpMnu")},
    {Key("SpravName8"), Key("NameDiscMNU")},
    {Key("SpravName9"), Key("NameCyclMNU")},
    {Key("SpravName10"), Key("NameKompMNU")},
    {Key("SpravName11"), Key("NaznFond")},
    {Key("SpravName12"), Key("NaznCatDelim")},
    {Key("SpravName13"), Key("DbNameForKKO")},
}};

// The joined sort key: the clicked column, a separator, the other column.
QString sortKey(const TReferenceRow &row, int column) {
    return column == 0 ? (row.Code + QStringLiteral("?????") + row.Text).toUpper()
                       : (row.Text + QStringLiteral("?????") + row.Code).toUpper();
}

// The column's own text, without the other column, as the key search compares it.
const QString &cell(const TReferenceRow &row, int column) {
    return column == 0 ? row.Code : row.Text;
}

} // namespace

// Numbers follow the table position, not the result position: a list skipped for an empty caption
// or file leaves a gap, so list 4 keeps Number 4 even when list 3 is missing.
std::vector<TReferenceList> ConfiguredReferenceLists(const TWorkstationSettings &settings) {
    std::vector<TReferenceList> lists;
    for (int i = 0; i < kReferenceListCount; ++i) {
        const std::string &caption = settings.Text(kListKeys[i].caption);
        std::string file = settings.Text(kListKeys[i].file);
        // List 13's name is completed before the emptiness test, and only when set, so an unset
        // name still skips the list.
        if (i + 1 == kCatalogueDbList && !file.empty())
            file = MenuFileName(file);
        if (caption.empty() || file.empty())
            continue;
        // Only the caption is widened to a QString; the file name stays 8-bit for the server
        // calls.
        lists.push_back({i + 1, AnsiToWide(caption), file});
    }
    return lists;
}

TStringList *ReferenceListCopy(TBooksState &state, TReferenceCopies &copies, int number) {
    if (number == 1)
        return &state.FormsOfStudy;
    if (number == 2)
        return &state.KindsOfStudy;
    if (number == kCategoryIdList)
        return &state.CategoryDelimiters;
    // Lists 3 to 11 map to Others[0] to Others[8]; list 12 was taken above, so it never reaches
    // this index.
    if (number >= 3 && number <= kPurposeList)
        return &copies.Others[number - 3];
    return nullptr;
}

void ReadEmptyReferenceCopies(TBooksState &state, TReferenceCopies &copies) {
    const TWorkstationSettings &s = state.Settings;
    // Stops before list 13, whose lines are read each time the editor is shown rather than kept.
    for (int number = 1; number < kCatalogueDbList; ++number) {
        TStringList *copy = ReferenceListCopy(state, copies, number);
        const std::string &file = s.Text(kListKeys[number - 1].file);
        // A copy that already holds lines is kept as it is, so the same list is never read twice
        // in a run; a list with no file name stays empty.
        if (!copy->IsEmpty() || file.empty())
            continue;
        const std::string &db =
            number == kPurposeList ? state.PrivateDatabase : state.CurrentPaneRecord().DbName;
        TStringList lines;
        // The server's lines pass through CopyFromSavedLines, so list 12 ends up upper-cased UTF-8
        // like a copy made after saving.
        GetServerTextFile("10", db, file, lines);
        *copy = CopyFromSavedLines(lines, number);
    }
}

void DropReferenceCopies(const TWorkstationSettings &settings, TReferenceCopies &copies,
                         const std::string &fileName) {
    // Lists 1, 2 and 12 belong to the books state and are not dropped here.
    for (int number = 3; number <= kPurposeList; ++number)
        if (sameName(settings.Text(kListKeys[number - 1].file), fileName))
            copies.Others[number - 3].Clear();
}

TReferenceRows MenuRowsFromCopy(const TStringList &copy, int number) {
    TStringList lines;
    for (const auto &line : copy)
        lines.Append(number == kCategoryIdList ? Utf8ToAnsiText(line.text) : line.text);
    const TStringList pairs = ReferenceMenuPairs(lines);
    TReferenceRows rows;
    // Lines are read two at a time as code and explanation; an odd last line has no partner and is
    // left out.
    for (int i = 0; i + 1 < pairs.Count(); i += 2)
        rows.push_back({AnsiToWide(pairs[i]), AnsiToWide(pairs[i + 1])});
    return rows;
}

TStringList MenuLinesFromRows(const TReferenceRows &rows) {
    // A cell is one line of the file, up to its first line break: a break
    // written into it would make every later code an explanation.
    const auto line = [](const QString &cell) {
        std::string text = WideToAnsi(cell);
        // With no line break, find_first_of gives npos and the size stays as it is; "AB\r\nC"
        // keeps "AB".
        text.resize(std::min(text.size(), text.find_first_of("\r\n")));
        return text;
    };
    TStringList pairs;
    for (const TReferenceRow &row : rows) {
        pairs.Append(line(row.Code));
        pairs.Append(line(row.Text));
    }
    return ReferenceMenuLines(pairs);
}

TStringList CopyFromSavedLines(const TStringList &lines, int number) {
    if (number != kCategoryIdList)
        return lines;
    TStringList copy;
    for (const auto &line : lines)
        copy.Append(UpperCaseUtf8(AnsiToUtf8Text(line.text)));
    return copy;
}

QString CharactersLostInMenu(const TReferenceRows &rows) {
    QString all;
    for (const TReferenceRow &row : rows)
        all += row.Code + row.Text;
    return CharactersOutsideCp1251(all);
}

int InsertRowAfter(TReferenceRows &rows, int current) {
    // Clamped so that -1 inserts at the top and a current past the end appends; with 3 rows,
    // current 2 gives position 3.
    const int at = std::clamp(current + 1, 0, static_cast<int>(rows.size()));
    rows.insert(rows.begin() + at, TReferenceRow{});
    return at;
}

int InsertRowBefore(TReferenceRows &rows, int current) {
    // With 3 rows, a current of 5 inserts at position 3, after the last row.
    const int at = std::clamp(current, 0, static_cast<int>(rows.size()));
    rows.insert(rows.begin() + at, TReferenceRow{});
    return at;
}

int DeleteRow(TReferenceRows &rows, int current) {
    // An out-of-range current erases nothing but still gets the blank-row and clamping treatment
    // below.
    if (current >= 0 && current < static_cast<int>(rows.size()))
        rows.erase(rows.begin() + current);
    if (rows.empty()) {
        rows.push_back({});
        return 0;
    }
    // Deleting row 2 of 3 leaves 2 rows, and min(2, 1) makes row 1 current.
    return std::min(std::max(current, 0), static_cast<int>(rows.size()) - 1);
}

int PasteRows(TReferenceRows &rows, int current, const TReferenceRows &buffer) {
    for (const TReferenceRow &pair : buffer) {
        // Each pair goes after the one pasted before it, which keeps buffer order; an empty buffer
        // returns current unchanged.
        current = InsertRowAfter(rows, current);
        rows[current] = pair;
    }
    return current;
}

bool HasNonEmptyRow(const TReferenceRows &rows) {
    return std::any_of(rows.begin(), rows.end(), [](const TReferenceRow &row) {
        return !row.Code.isEmpty() || !row.Text.isEmpty();
    });
}

// The rows are compared by their joined keys and never split again, so a text
// that holds the separator itself keeps its code and explanation intact.
void SortMenuRows(TReferenceRows &rows, int column, int state) {
    // State 0, or any other value, leaves the rows in their order.
    if (state != 1 && state != 2)
        return;
    std::vector<std::pair<QString, TReferenceRow>> keyed;
    keyed.reserve(rows.size());
    for (TReferenceRow &row : rows)
        keyed.emplace_back(sortKey(row, column), std::move(row));
    // The stable sort keeps rows with equal joined keys in their previous order.
    std::stable_sort(keyed.begin(), keyed.end(), [state](const auto &a, const auto &b) {
        return state == 1 ? a.first < b.first : b.first < a.first;
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
}

int KeySearchRow(const TReferenceRows &rows, int column, const QString &key, int state) {
    const QString upper = key.toUpper();
    // An empty key, an unsorted list or no rows all select row 0.
    if (upper.isEmpty() || (state != 1 && state != 2) || rows.empty())
        return 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only the key's length of each cell is compared, so "AB" against "ABC" compares "AB" with
        // "AB" and matches; this assumes the rows are already sorted by this column in this state.
        const QString text = cell(rows[i], column).left(upper.size()).toUpper();
        if (state == 1 ? text >= upper : text <= upper)
            return static_cast<int>(i);
    }
    return static_cast<int>(rows.size()) - 1;
}

TSaveTargets InitialSaveTargets(bool fileInUniversity, bool accessRdr) {
    TSaveTargets t;
    if (fileInUniversity) {
        t.Vuz = t.VuzEnabled = true;
        t.Cat = t.CatEnabled = true;
        t.Rdr = t.RdrEnabled = accessRdr;
    } else {
        // DEPOSIT is the only place such a list can go, so it comes checked.
        t.Deposit = t.DepositEnabled = true;
    }
    return t;
}

void SetDepositChecked(TSaveTargets &t, bool checked, bool accessRdr) {
    // The Deposit box's enabled state is never changed here; only the database boxes follow it.
    t.Deposit = checked;
    if (checked) {
        t.Vuz = t.Rdr = t.Cat = false;
        t.VuzEnabled = t.RdrEnabled = t.CatEnabled = false;
    } else {
        // Unchecking leaves the database boxes unchecked, only enabled again.
        t.VuzEnabled = t.CatEnabled = true;
        t.RdrEnabled = accessRdr;
    }
}

std::vector<TSaveTarget> ChosenSaveTargets(const TSaveTargets &t,
                                           const TWorkstationSettings &settings,
                                           const std::string &catalogueDb) {
    std::vector<TSaveTarget> targets;
    // A target counts only when both checked and enabled, so a box left checked but disabled saves
    // nothing.
    if (t.Vuz && t.VuzEnabled)
        targets.push_back({settings.Text(Key("NameVUZ")), QStringLiteral("Cохранен в БД VUZ. ")});
    if (t.Rdr && t.RdrEnabled)
        targets.push_back({settings.Text(Key("NameRdr")), QStringLiteral("Сохранено в БД RDR. ")});
    if (t.Cat && t.CatEnabled)
        targets.push_back({catalogueDb, QStringLiteral("Сохранено в БД ") +
                                            AnsiToWide(catalogueDb) + QStringLiteral(".")});
    if (t.Deposit && t.DepositEnabled)
        targets.push_back({std::string(), QStringLiteral("Сохранено в папке DEPOSIT.")});
    return targets;
}

TSaveOutcome SaveReferenceList(const std::string &fileName, const TStringList &lines,
                               const std::vector<TSaveTarget> &targets, const TStoreMenu &store) {
    TSaveOutcome outcome;
    for (const TSaveTarget &target : targets) {
        // Each target gets its own copy of the lines, because the store may replace them with what
        // it reads back.
        TStringList written = lines;
        const QString code = store(target.Database, fileName, written);
        if (code.isEmpty()) {
            outcome.Report += target.Report;
            // A later success overwrites the earlier one, so SavedLines holds the last successful
            // target's lines.
            outcome.SavedLines = written;
            continue;
        }
        // A refused target does not stop the loop; later targets are still tried.
        outcome.Failures.append(QStringLiteral("Файл %1 не сохранен %2: код сервера %3")
                                    .arg(AnsiToWide(fileName),
                                         target.Database.empty() ? QStringLiteral("в папке DEPOSIT")
                                                                 : QStringLiteral("в БД ") +
                                                                       AnsiToWide(target.Database),
                                         code));
    }
    return outcome;
}

QString StoreMenuOnServer(const std::string &database, const std::string &name,
                          TStringList &lines) {
    TStringList answer;
    const int result = StoreMenuFile("10", database, name, lines, answer);
    // A failed request reports its own result number as the code.
    if (result != 1)
        return QString::number(result);
    const std::string code = answer.IsEmpty() ? std::string() : answer[0];
    // The first answer line is the server's code, and "0" means success; an empty answer gives
    // "?", so it is never taken for success.
    return code == "0" ? QString() : AnsiToWide(code.empty() ? "?" : code);
}

bool ServerFolderHasFile(const std::string &database, const std::string &name) {
    TStringList answer;
    // A failed request counts as the file being absent.
    if (RequestListFiles("10", database, name, answer) != 1)
        return false;
    // Both sides are upper-cased in code page 1251, so names differing only in Cyrillic or Latin
    // case still match.
    const std::string wanted = cp1251UpperCase(name);
    for (const auto &line : answer)
        if (cp1251UpperCase(line.text) == wanted)
            return true;
    return false;
}
