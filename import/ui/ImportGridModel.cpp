#include "import/ui/ImportGridModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

// The most characters of a cell the grid shows: the view lays out all it is
// given at every paint, and a cell of a file may hold millions.
constexpr qsizetype kShownCellCharacters = 300;

// The beginning of a long text with "…" after it; a short text whole.
QString shownText(const QString &text) {
    if (text.size() <= kShownCellCharacters)
        return text;
    qsizetype cut = kShownCellCharacters;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace

TImportGridModel::TImportGridModel(TImportKind kind, QObject *parent)
    : QAbstractTableModel(parent), kind_(kind) {}

void TImportGridModel::Refresh() {
    beginResetModel();
    endResetModel();
}

bool TImportGridModel::ToggleMark(int row) {
    if (!grid_.ToggleMark(row))
        return false;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    return true;
}

void TImportGridModel::ClearMarks() {
    grid_.ClearMarks();
    if (grid_.RowCount() > kImportFirstDataRow)
        emit dataChanged(index(kImportFirstDataRow, 0), index(grid_.RowCount() - 1, 0),
                         {Qt::CheckStateRole});
}

// The rows below move up one place and the last place goes: the current cell
// keeps its place, on the row that moved into it (the row above when the
// last row was deleted).
bool TImportGridModel::DeleteRow(int row) {
    if (row < kImportFirstDataRow || row >= grid_.RowCount())
        return false;
    const int last = grid_.RowCount() - 1;
    beginRemoveRows({}, last, last);
    grid_.DeleteRow(row);
    endRemoveRows();
    if (row < last)
        emit dataChanged(index(row, 0), index(last - 1, grid_.ColCount() - 1));
    return true;
}

int TImportGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : grid_.RowCount();
}

int TImportGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : grid_.ColCount();
}

QVariant TImportGridModel::data(const QModelIndex &index, int role) const {
    const int c = index.column();
    const int r = index.row();
    const bool fixed = r < kImportLabelRow || c < kImportFirstDataColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        if (c == 0 && r >= kImportFirstDataRow)
            return {};
        if (c == 1 && r == 0)
            return kind_ == TImportKind::Xml   ? QStringLiteral("Тэг XML")
                   : kind_ == TImportKind::Csv ? QStringLiteral("Поле CSV")
                                               : QStringLiteral("Колонка");
        if (c == 1 && r == 1)
            return QStringLiteral(" NN");
        if (c == 1 && r == kImportLabelRow)
            return QStringLiteral("Метка KVORN");
        // The grid keeps the whole text for the load; a label is edited whole.
        return role == Qt::EditRole ? grid_.Cell(c, r) : shownText(grid_.Cell(c, r));
    case Qt::CheckStateRole:
        if (c == 0 && r >= kImportFirstDataRow)
            return grid_.IsMarked(r) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (r == kImportLabelRow && c >= kImportFirstDataColumn)
            return QBrush(QColor(218, 224, 234));
        if (fixed)
            return QBrush(QColor(0xF0, 0xF0, 0xF0));
        return {};
    case Qt::FontRole:
        if (r < kImportLabelRow) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

bool TImportGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || index.row() != kImportLabelRow ||
        index.column() < kImportFirstDataColumn)
        return false;
    grid_.SetCell(index.column(), index.row(), value.toString().trimmed());
    emit dataChanged(index, index);
    emit LabelEdited(index.column());
    return true;
}

Qt::ItemFlags TImportGridModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() == kImportLabelRow && index.column() >= kImportFirstDataColumn)
        f |= Qt::ItemIsEditable;
    return f;
}
