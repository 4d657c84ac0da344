#include "worksheet/TableInput.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "worksheet/SubfieldEditing.h"

#include <cstdlib>

namespace {

const QString kNoCell;
const std::string kNoCode;

} // namespace

void TTableInput::SetWorksheet(const TSubfieldWorksheet &worksheet) {
    worksheet_ = worksheet;
    codes_.clear();
    for (int c = 0; c < worksheet_.RowCount(); ++c)
        codes_.push_back(worksheet_.Entry(c, kSubfieldCode));
    grid_ = TGridCells();
    grid_.fixedRows = 1;
    std::vector<QString> titles{QStringLiteral("№")};
    for (int c = 0; c < worksheet_.RowCount(); ++c)
        titles.push_back(AnsiToWide(worksheet_.Entry(c, kSubfieldName)));
    grid_.texts.push_back(titles);
    grid_.objects.emplace_back(titles.size(), 0);
    keptParts_.clear();
    undo_.clear();
    sortColumn_ = 0;
    grid_.texts.push_back(emptyRow());
    grid_.objects.emplace_back(titles.size(), 0);
    renumber();
}

const std::string &TTableInput::ColumnCode(int column) const {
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
    keptParts_.clear();
    const std::size_t width = static_cast<std::size_t>(ColumnCount() + 1);
    for (int r = 1; r <= std::max(occurrences, 1); ++r) {
        std::vector<QString> row = emptyRow();
        std::vector<int> objects(width, 0);
        const std::string text =
            r <= occurrences ? GetFieldValue(record, FindFieldOccurrence(record, fieldTag, r), "")
                             : std::string();
        for (int c = 1; c <= ColumnCount(); ++c) {
            const std::string value =
                text.empty() ? (static_cast<std::size_t>(c - 1) < defaults.size()
                                    ? defaults[static_cast<std::size_t>(c - 1)]
                                    : std::string())
                             : SubfieldRowValue(text, codes_[static_cast<std::size_t>(c - 1)]);
            row[static_cast<std::size_t>(c)] = QString::fromStdString(value);
        }
        if (!text.empty()) {
            const TUnclaimedParts kept = UnclaimedSubfields(codes_, text);
            if (!kept.Introduction.empty() || !kept.Subfields.empty()) {
                keptParts_.emplace_back(kept.Introduction, kept.Subfields);
                objects[0] = static_cast<int>(keptParts_.size());
            }
        }
        grid_.texts.push_back(std::move(row));
        grid_.objects.push_back(std::move(objects));
    }
    renumber();
    sortColumn_ = 0;
    undo_.clear();
}

const QString &TTableInput::Cell(int column, int row) const {
    if (row < 0 || row >= grid_.RowCount() || column < 0 || column > ColumnCount())
        return kNoCell;
    return grid_.texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TTableInput::SetCell(int column, int row, const QString &text) {
    if (row < 1 || row > RowCount() || column < 1 || column > ColumnCount())
        return;
    grid_.texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

bool TTableInput::RowEmpty(int row) const {
    if (row == 0)
        return false; // the titles
    for (int c = 1; c <= ColumnCount(); ++c) {
        if (!Cell(c, row).isEmpty())
            return false;
    }
    return true;
}

void TTableInput::SaveUndoSnapshot() {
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
    for (int index : SpreadSubfieldAnswer(worksheet_, values, currentColumn - 1, valueUtf8)) {
        SetCell(index + 1, row, QString::fromStdString(values[static_cast<std::size_t>(index)]));
        changed.push_back(index + 1);
    }
    return changed;
}

int TTableInput::RowForNewValue(bool reuseEmptyLast) {
    if (reuseEmptyLast && RowEmpty(RowCount()))
        return RowCount();
    grid_.texts.push_back(emptyRow());
    grid_.objects.emplace_back(static_cast<std::size_t>(ColumnCount() + 1), 0);
    renumber();
    return RowCount();
}

std::string TTableInput::RowText(int row) const {
    // A row the user emptied gives no field, whatever its occurrence held besides.
    if (RowEmpty(row))
        return {};
    std::string introduction, body, kept;
    const int keptIndex = grid_.objects[static_cast<std::size_t>(row)][0];
    if (keptIndex > 0) {
        introduction = keptParts_[static_cast<std::size_t>(keptIndex - 1)].first;
        kept = keptParts_[static_cast<std::size_t>(keptIndex - 1)].second;
    }
    for (int c = 1; c <= ColumnCount(); ++c) {
        const QString &cell = Cell(c, row);
        if (cell.isEmpty())
            continue;
        const std::string &code = codes_[static_cast<std::size_t>(c - 1)];
        if (code == "*")
            introduction = cell.toStdString();
        else
            body += "^" + AnsiToUtf8Text(code) + cell.toStdString();
    }
    return introduction + body + kept;
}

void TTableInput::WriteToRecord(TStringList &record, int fieldTag) const {
    for (int n = FindFieldOccurrence(record, fieldTag, 1); n > 0;
         n = FindFieldOccurrence(record, fieldTag, 1))
        SetFieldValue(record, n, std::string());
    for (int r = 1; r <= RowCount(); ++r) {
        const std::string text = RowText(r);
        if (!text.empty())
            AddField(record, fieldTag, r, text);
    }
}
