/*
 * Keeps the table input's grid as parallel text and object rows, row 0 the titles and column 0 the
 * numbers. SetWorksheet installs columns and codes and must come before Fill. Fill replaces every
 * data row and links each row to its source occurrence in originals_ through the row's column-0
 * object. Every change of row order ends with renumber, and WriteToRecord turns each row back into
 * occurrence text with BuildOccurrence.
 */
#include "worksheet/TableInput.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "entry/OccurrenceRows.h"
#include "entry/OnePageWorksheet.h"

#include <cstdlib>

namespace {

const QString kNoCell;
const std::string kNoCode;

} // namespace

void TTableInput::SetWorksheet(const TSubfieldWorksheet &worksheet) {
    worksheet_ = worksheet;
    codes_ = SubfieldRowCodes(worksheet_);
    grid_ = TGridCells();
    grid_.fixedRows = 1;
    // Column 0's title is "№"; each further title is a worksheet row's name converted from 8-bit
    // text, so column c shows worksheet row c-1.
    std::vector<QString> titles{QStringLiteral("№")};
    for (int c = 0; c < worksheet_.RowCount(); ++c)
        titles.push_back(AnsiToWide(worksheet_.Entry(c, kSubfieldName)));
    grid_.texts.push_back(titles);
    grid_.objects.emplace_back(titles.size(), 0);
    // Old originals and snapshots are dropped: a restored snapshot would bring back rows of the
    // previous columns.
    originals_.clear();
    undo_.clear();
    sortColumn_ = 0;
    grid_.texts.push_back(emptyRow());
    grid_.objects.emplace_back(titles.size(), 0);
    renumber();
}

const std::string &TTableInput::ColumnCode(int column) const {
    // Column c maps to codes_[c-1]; column 0 and any column past the last yield the empty kNoCode,
    // returned by reference so it outlives the call.
    return column >= 1 && column <= ColumnCount() ? codes_[static_cast<std::size_t>(column - 1)]
                                                  : kNoCode;
}

std::vector<QString> TTableInput::emptyRow() const {
    return std::vector<QString>(static_cast<std::size_t>(ColumnCount() + 1));
}

void TTableInput::renumber() {
    for (int r = 1; r < grid_.RowCount(); ++r)
        grid_.texts[static_cast<std::size_t>(r)][0] = QString::number(r);
}

void TTableInput::Fill(const TStringList &record, int fieldTag,
                       const std::vector<std::string> &defaults) {
    // The occurrences' texts in one pass over the fields.
    std::vector<std::string> texts;
    for (int n = 1; n <= GetFieldCount(record); ++n) {
        if (GetFieldTag(record, n) == fieldTag)
            texts.push_back(GetFieldValue(record, n, ""));
    }
    const int occurrences = static_cast<int>(texts.size());
    grid_.texts.resize(1);
    grid_.objects.resize(1);
    originals_.clear();
    const std::size_t width = static_cast<std::size_t>(ColumnCount() + 1);
    // At least one row is built, so a field without occurrences still shows a single row of
    // defaults, whose object 0 marks it as added.
    for (int r = 1; r <= std::max(occurrences, 1); ++r) {
        std::vector<QString> row = emptyRow();
        std::vector<int> objects(width, 0);
        const std::string text =
            r <= occurrences ? texts[static_cast<std::size_t>(r - 1)] : std::string();
        if (r <= occurrences) {
            originals_.push_back(text);
            // Example: the first two occurrences get objects 1 and 2, their indexes in originals_
            // plus one; RowOriginal reads them back.
            objects[0] = static_cast<int>(originals_.size());
        }
        const std::vector<std::string> shown =
            text.empty() ? defaults : OccurrenceRowValues(codes_, text);
        for (int c = 1; c <= ColumnCount(); ++c) {
            if (static_cast<std::size_t>(c - 1) < shown.size())
                row[static_cast<std::size_t>(c)] =
                    QString::fromStdString(shown[static_cast<std::size_t>(c - 1)]);
        }
        grid_.texts.push_back(std::move(row));
        grid_.objects.push_back(std::move(objects));
    }
    renumber();
    sortColumn_ = 0;
    // Snapshots taken before this fill would bring back objects indexing the replaced originals_,
    // so undo is cleared.
    undo_.clear();
}

const QString &TTableInput::Cell(int column, int row) const {
    if (row < 0 || row >= grid_.RowCount() || column < 0 || column > ColumnCount())
        return kNoCell;
    return grid_.texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Only data cells are accepted; resetting the object drops a radio mark, so the text counts as the
// user's.
void TTableInput::SetCell(int column, int row, const QString &text) {
    if (row < 1 || row > RowCount() || column < 1 || column > ColumnCount())
        return;
    grid_.texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    grid_.objects[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 0;
}

void TTableInput::TakeRadioCode(int column, int row, const QString &code) {
    if (row < 1 || row > RowCount() || column < 1 || column > ColumnCount())
        return;
    // SetCell runs first because it clears the object; the mark is set after it.
    SetCell(column, row, code);
    grid_.objects[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
        kCodeTakenByRadio;
}

bool TTableInput::RowEmpty(int row) const {
    if (row == 0)
        return false; // the titles
    // Only data columns count, so the number in column 0 never makes a row non-empty; a row beyond
    // the last reads kNoCell and counts as empty.
    for (int c = 1; c <= ColumnCount(); ++c) {
        if (!Cell(c, row).isEmpty())
            return false;
    }
    return true;
}

void TTableInput::SaveUndoSnapshot() {
    // At the limit the oldest snapshot, at the back, is dropped; each snapshot copies the whole
    // grid and the sort mark.
    if (static_cast<int>(undo_.size()) >= kMaxUndo)
        undo_.pop_back();
    undo_.push_front({grid_, sortColumn_});
}

bool TTableInput::Undo() {
    if (undo_.empty())
        return false;
    grid_ = std::move(undo_.front().grid);
    sortColumn_ = undo_.front().sortColumn;
    undo_.pop_front();
    return true;
}

bool TTableInput::InsertRowAfter(int row, const std::vector<std::string> &defaults) {
    if (row < 0 || row > RowCount())
        return false;
    // Row 0 passes since the titles never count as empty. A new row is refused beside an empty
    // one, and the snapshot comes after these checks, so a refused insert leaves undo as it was.
    if (RowEmpty(row) || (row < RowCount() && RowEmpty(row + 1)))
        return false;
    SaveUndoSnapshot();
    std::vector<QString> cells = emptyRow();
    for (int c = 1; c <= ColumnCount() && static_cast<std::size_t>(c - 1) < defaults.size(); ++c)
        cells[static_cast<std::size_t>(c)] =
            QString::fromStdString(defaults[static_cast<std::size_t>(c - 1)]);
    const auto at = static_cast<std::ptrdiff_t>(row + 1);
    grid_.texts.insert(grid_.texts.begin() + at, std::move(cells));
    grid_.objects.insert(grid_.objects.begin() + at,
                         std::vector<int>(static_cast<std::size_t>(ColumnCount() + 1), 0));
    renumber();
    return true;
}

void TTableInput::DeleteRow(int row) {
    if (row < 1 || row > RowCount())
        return;
    // The grid always keeps one data row: the only one is cleared, column 0's object included, so
    // it forgets its original.
    if (RowCount() == 1) {
        grid_.texts[1] = emptyRow();
        grid_.objects[1].assign(grid_.objects[1].size(), 0);
    } else {
        grid_.texts.erase(grid_.texts.begin() + row);
        grid_.objects.erase(grid_.objects.begin() + row);
    }
    renumber();
}

void TTableInput::DeleteAll() {
    grid_.texts.resize(2);
    grid_.objects.resize(2);
    grid_.texts[1] = emptyRow();
    grid_.objects[1].assign(grid_.objects[1].size(), 0);
    renumber();
}

int TTableInput::SortByColumn(int column, int currentRow) {
    if (column < 1 || column > ColumnCount())
        return currentRow;
    // The sign of sortColumn_ is the direction: sorting column 3 gives 3, again -3, again 3;
    // another column starts at its positive number.
    sortColumn_ = std::abs(sortColumn_) == column ? -sortColumn_ : column;
    grid_.currentRow = currentRow;
    SortGridByColumn(grid_, sortColumn_, 0);
    renumber();
    return grid_.currentRow;
}

std::vector<int> TTableInput::SpreadOverRow(int row, int currentColumn,
                                            const std::string &valueUtf8) {
    std::vector<int> changed;
    if (row < 1 || row > RowCount())
        return changed;
    std::vector<std::string> values;
    for (int c = 1; c <= ColumnCount(); ++c)
        values.push_back(Cell(c, row).toStdString());
    // Cells go in as a 0-based value list; SpreadSubfieldAnswer rewrites it and returns the
    // 0-based indexes it changed, written back as columns index + 1.
    for (int index : SpreadSubfieldAnswer(worksheet_, values, currentColumn - 1, valueUtf8)) {
        SetCell(index + 1, row, QString::fromStdString(values[static_cast<std::size_t>(index)]));
        changed.push_back(index + 1);
    }
    return changed;
}

const std::string &TTableInput::RowOriginal(int row) const {
    static const std::string none;
    if (row < 1 || row > RowCount())
        return none;
    // A 1-based index into originals_; 0 or any value out of range gives the empty text.
    const int index = grid_.objects[static_cast<std::size_t>(row)][0];
    return index >= 1 && index <= static_cast<int>(originals_.size())
               ? originals_[static_cast<std::size_t>(index - 1)]
               : none;
}

int TTableInput::RowForNewValue(bool reuseEmptyLast) {
    // An empty row that stands for an occurrence of subfields no column
    // shows is not free for a new value.
    if (reuseEmptyLast && RowEmpty(RowCount()) && RowOriginal(RowCount()).empty())
        return RowCount();
    grid_.texts.push_back(emptyRow());
    grid_.objects.emplace_back(static_cast<std::size_t>(ColumnCount() + 1), 0);
    renumber();
    return RowCount();
}

std::string TTableInput::RowText(int row) const {
    std::vector<std::string> values;
    std::vector<bool> taken;
    for (int c = 1; c <= ColumnCount(); ++c) {
        values.push_back(Cell(c, row).toStdString());
        taken.push_back(row >= 1 && row <= RowCount() &&
                        grid_.objects[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] ==
                            kCodeTakenByRadio);
    }
    return BuildOccurrence(codes_, WithoutLoneTakenCodes(values, taken), RowOriginal(row));
}

void TTableInput::WriteToRecord(TStringList &record, int fieldTag) const {
    std::vector<std::string> fields;
    // Every data row is passed, empty ones included, so list position r stands for row r.
    for (int r = 1; r <= RowCount(); ++r)
        fields.push_back(RowText(r));
    StoreTableRows(record, fieldTag, fields);
}
