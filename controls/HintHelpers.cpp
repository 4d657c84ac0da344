#include "HintHelpers.h"

#include "controls/MyAdvStringGrid.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeView>

namespace {

// A new hint replaces the one shown, so that the desktop shows the new text.
// A text that looks like markup (record texts and menu lines may hold tags)
// is shown as it is written, never rendered.
void setHint(QWidget *control, const QString &text) {
    const QString hint = Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
    if (control->toolTip() == hint)
        return;
    control->setToolTip(hint);
    QToolTip::hideText();
}

int textWidth(const QFont &font, const QString &text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

void tableHint(QTableWidget *grid, int x, int y) {
    int row = grid->rowAt(y), column = grid->columnAt(x);
    // The forms' grid knows its fixed rows and columns held in place; a cell
    // that scrolls shows only right of its fixed columns.
    const auto *own = qobject_cast<const TMyAdvStringGrid *>(grid);
    if (own)
        own->MouseToCell(x, y, column, row);
    // Outside the rows (or the columns) no cell is under the mouse: the hint
    // is emptied, so that a text the mouse left is not shown there.
    QString text;
    if (row >= 0 && column >= 0) {
        const QTableWidgetItem *item = grid->item(row, column);
        text = item ? item->text() : QString();
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        const QFont font = item ? item->font() : grid->font();
        // A cell that shows whole, text and cell, needs no hint (a last column
        // stretched to the viewport's edge shows whole).
        const int shownFrom = own && column >= own->FixedCols() ? own->ScrolledArea().left() : 0;
        if (textWidth(font, text) < grid->columnWidth(column) && cell.left() >= shownFrom &&
            cell.left() + grid->columnWidth(column) <= grid->viewport()->width())
            text.clear();
    }
    setHint(grid, text);
}

} // namespace

void ShowClippedTextHint(QWidget *control, int x, int y, QWidget *form) {
    if (!control)
        return;
    if (auto *grid = qobject_cast<QTableWidget *>(control)) {
        tableHint(grid, x, y);
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        const QString text = rich->toPlainText();
        // Measured as the form draws it, in the control's font.
        const int width = form ? QFontMetrics(rich->font(), form).horizontalAdvance(text)
                               : textWidth(rich->font(), text);
        setHint(rich, width < rich->width() ? QString() : text);
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        const QListWidgetItem *item = list->itemAt(x, y);
        const QString text = item ? item->text() : QString();
        const bool fits = item && textWidth(list->font(), text) < list->viewport()->width();
        setHint(list, fits ? QString() : text);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        setHint(edit,
                textWidth(edit->font(), edit->text()) < edit->width() ? QString() : edit->text());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        const QString text = memo->toPlainText().remove(QChar('\n'));
        setHint(memo, textWidth(memo->font(), text) < memo->width() ? QString() : text);
    } else if (auto *tree = qobject_cast<QTreeView *>(control)) {
        const QModelIndex index = tree->indexAt(QPoint(x, y));
        if (!index.isValid())
            return;
        const QString text = index.data().toString();
        // The text starts after the node's indentation (and its picture) and
        // shows whole when it ends inside its column and the visible area.
        const QRect rect = tree->visualRect(index);
        const int margin =
            tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        int right = rect.left() + 2 * margin + textWidth(tree->font(), text);
        if (!index.data(Qt::DecorationRole).isNull())
            right += (tree->iconSize().isValid()
                          ? tree->iconSize().width()
                          : tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree)) +
                     margin;
        const bool fits =
            rect.left() >= 0 && right <= rect.right() + 1 && right <= tree->viewport()->width();
        setHint(tree, fits ? QString() : text);
    }
}

void ShowDbNameHint(TMyAdvStringGrid *grid, int x, int y, const TLinkDbNames &names) {
    int column = -1, row = -1;
    grid->MouseToCell(x, y, column, row);
    if (row < 0)
        return;
    const int k = grid->Objects(8, row) - 1;
    QString text;
    if (k < 0)
        text = QStringLiteral("База данных ") + names.linkDbName;
    else if (k < names.dbNames.size())
        text = QStringLiteral("База данных ") + names.dbNames[k];
    setHint(grid, text);
}

void ShowDbNameHintBrief(TMyAdvStringGrid *grid, int x, int y) {
    int column = -1, row = -1;
    grid->MouseToCell(x, y, column, row);
    if (row < 0 || row >= grid->RowCount() || column < 0 || column > 5)
        return;
    setHint(grid, QStringLiteral("База данных ") + grid->GetCellText(5, row));
}
