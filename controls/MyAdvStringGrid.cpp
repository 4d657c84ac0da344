/*
 * Keeps a table widget's fixed title rows and number columns pinned while the data scrolls, and
 * answers every position question as if those bands sat at the viewport's top and left. The frozen
 * counts are worked out afresh on each call from the header sizes and the viewport, so painting,
 * hit tests, scrolling, sizing and cell-control placement always agree. Painting runs the base
 * view twice over: once for the scrolled cells, then again with the header offsets briefly set to
 * zero for each band. A single line list mirrors one row or column, and each change to it is
 * written straight back into the cells.
 */
#include "MyAdvStringGrid.h"

#include "common/Codecs.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Each cell's integer object is kept under this role, and a missing value reads as 0.
constexpr int kObjectRole = Qt::UserRole;
constexpr int kBorderGrip = 3; // pixels either side of a border that start sizing

// The extent of a header's first sections (hidden ones take none).
int leadingExtent(const QHeaderView *header, int count) {
    int extent = 0;
    for (int i = 0; i < count; ++i)
        extent += header->sectionSize(i);
    return extent;
}

// How many of a header's first sections stay in place: all of them while they
// leave room for a section of the default size beside them, none otherwise.
int heldSections(const QHeaderView *header, int fixed, int count, int room) {
    // Asking for more fixed sections than exist is clamped to the count. For example, one fixed
    // row 30 px high with a 30 px default needs 60 px: a 200 px viewport holds it, while a 50 px
    // one makes it scroll with the data.
    const int held = std::min(fixed, count);
    if (held <= 0)
        return 0;
    const int extent = leadingExtent(header, held);
    return extent > 0 && extent + header->defaultSectionSize() <= room ? held : 0;
}

// Scrolls back (by pixels or by one item a step) while a cell still starts
// under a band: `covered` is how far it reaches under it.
void uncover(QScrollBar *bar, bool perPixel, const std::function<int()> &covered) {
    // Scrolling by pixels goes back by exactly the covered amount; scrolling by items goes back
    // one step and measures again. For example, a 25 px band over a row at y 10 covers 15, so a
    // bar at 100 moves to 85. The loop stops at the bar's minimum even if the cell is still
    // covered.
    for (int under = covered(); under > 0 && bar->value() > bar->minimum(); under = covered())
        bar->setValue(bar->value() - (perPixel ? under : 1));
}
} // namespace

QString TGridLineList::Strings(int index) const {
    // The UTF-8 text kept in the string list comes back as a wide string.
    return utf8ToWide(lines_.Strings(index));
}

void TGridLineList::Put(int index, const QString &text) {
    // Every mutator below follows the same order: first it changes the string list, then it calls
    // changed(), so OnChange always sees the new contents.
    lines_.Put(index, wideToUtf8(text));
    changed();
}

void TGridLineList::PutObject(int index, int object) {
    lines_.PutObject(index, object);
    changed();
}

int TGridLineList::AddObject(const QString &text, int object) {
    const int index = lines_.AddObject(wideToUtf8(text), object);
    changed();
    return index;
}

void TGridLineList::InsertObject(int index, const QString &text, int object) {
    lines_.InsertObject(index, wideToUtf8(text), object);
    changed();
}

void TGridLineList::Delete(int index) {
    lines_.Delete(index);
    changed();
}

void TGridLineList::Clear() {
    lines_.Clear();
    changed();
}

void TGridLineList::Exchange(int a, int b) {
    lines_.Exchange(a, b);
    changed();
}

void TGridLineList::EndUpdate() {
    // Update blocks can nest, and only the outermost EndUpdate reports, and only if something
    // changed inside. An EndUpdate with no matching BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0 && pending_)
        changed();
}

void TGridLineList::changed() {
    // While an update is open, the change is only noted, so a block of ten Puts leads to one
    // write-back rather than ten.
    if (updateCount_ > 0) {
        pending_ = true;
        return;
    }
    pending_ = false;
    if (OnChange)
        OnChange();
}

TMyAdvStringGrid::TMyAdvStringGrid(QWidget *parent) : QTableWidget(parent) {
    // Titles and row numbers are fixed cells, so Qt's own headers stay hidden.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab and Shift+Tab move the focus to the next or previous control, not
    // the current cell to the next or previous one: a grid is left with one key.
    // So also a cell editor that hides while it has the focus, or moves itself
    // between cells, never makes the grid step to another cell.
    setTabKeyNavigation(false);
    // Tracking delivers moves with no button held, which the border-cursor logic in mouseMoveEvent
    // needs.
    setMouseTracking(true);
    // When a row or column is resized, the cells move under any placed controls, so those controls
    // are placed again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { placeCellControls(); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { placeCellControls(); });
}

QTableWidgetItem *TMyAdvStringGrid::CellItem(int column, int row) {
    if (column < 0 || row < 0 || column >= columnCount() || row >= rowCount())
        return nullptr;
    QTableWidgetItem *it = item(row, column);
    // A new item gets its fixed or editable look before it enters the grid, so a fixed cell is
    // never briefly selectable.
    if (!it) {
        it = new QTableWidgetItem;
        applyFixedLook(it, column, row);
        setItem(row, column, it);
    }
    return it;
}

QString TMyAdvStringGrid::GetCellText(int column, int row) const {
    // Negative positions are turned away here, and item() yields no item beyond the grid, so
    // reading outside gives an empty text.
    const QTableWidgetItem *it = (column < 0 || row < 0) ? nullptr : item(row, column);
    return it ? it->text() : QString();
}

void TMyAdvStringGrid::SetCellText(int column, int row, const QString &text) {
    if (QTableWidgetItem *it = CellItem(column, row))
        it->setText(text);
}

int TMyAdvStringGrid::Objects(int column, int row) const {
    const QTableWidgetItem *it = (column < 0 || row < 0) ? nullptr : item(row, column);
    // A cell with no item, or with no object set, reads as 0.
    return it ? it->data(kObjectRole).toInt() : 0;
}

void TMyAdvStringGrid::SetObject(int column, int row, int object) {
    if (QTableWidgetItem *it = CellItem(column, row))
        it->setData(kObjectRole, object);
}

void TMyAdvStringGrid::SetColCount(int count) {
    // Negative counts become 0. The refresh gives any new fixed cells their items and look.
    setColumnCount(std::max(0, count));
    refreshFixedLook();
}

void TMyAdvStringGrid::SetRowCount(int count) {
    setRowCount(std::max(0, count));
    refreshFixedLook();
}

void TMyAdvStringGrid::SetFixedRows(int count) {
    fixedRows_ = std::max(0, count);
    refreshFixedLook();
}

void TMyAdvStringGrid::SetFixedCols(int count) {
    fixedCols_ = std::max(0, count);
    refreshFixedLook();
}

void TMyAdvStringGrid::SetFixedColor(const QColor &color) {
    fixedColor_ = color;
    refreshFixedLook();
}

void TMyAdvStringGrid::SetEditing(bool on) {
    editing_ = on;
    // Only items that already exist are changed here; cells made later take editing_ through
    // applyFixedLook.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem *it = item(r, c); it && !isFixed(c, r))
                it->setFlags(it->flags().setFlag(Qt::ItemIsEditable, on));
}

void TMyAdvStringGrid::SetFixedRowColor(const QColor &color) {
    fixedRowColor_ = color;
    refreshFixedLook();
}

void TMyAdvStringGrid::applyFixedLook(QTableWidgetItem *item, int column, int row) {
    if (isFixed(column, row)) {
        // Fixed cells are enabled only: they cannot be selected or edited, so Qt's view never
        // highlights them as a selection.
        item->setFlags(Qt::ItemIsEnabled);
        // The corner cells, which lie in both a fixed row and a fixed column, take the row colour
        // while one is set.
        if (row < fixedRows_ && fixedRowColor_.isValid())
            item->setBackground(fixedRowColor_);
        else
            item->setBackground(fixedColor_.isValid() ? QBrush(fixedColor_) : palette().button());
    } else {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editing_)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        // An empty brush lets the view's own background show through again once a cell stops being
        // fixed.
        item->setBackground(QBrush());
    }
}

void TMyAdvStringGrid::refreshFixedLook() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            const bool fixed = isFixed(c, r);
            QTableWidgetItem *it = item(r, c);
            // Missing fixed cells are created so that their heading background shows. Missing data
            // cells stay without an item until they are written.
            if (!it && fixed)
                it = CellItem(c, r);
            else if (it)
                applyFixedLook(it, c, r);
        }
}

void TMyAdvStringGrid::InsertRows(int row, int count) {
    // A row equal to rowCount() is allowed and appends the rows. Each insert goes in at the same
    // row, so the new rows come before the old one.
    if (row < 0 || row > rowCount() || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        insertRow(row);
    refreshFixedLook();
}

void TMyAdvStringGrid::RemoveRows(int row, int count) {
    if (row < 0 || row >= rowCount() || count <= 0)
        return;
    // The count stops once the grid runs out of rows: RemoveRows(3, 10) on five rows removes two.
    for (int i = 0; i < count && row < rowCount(); ++i)
        removeRow(row);
    refreshFixedLook();
}

void TMyAdvStringGrid::MouseToCell(int x, int y, int &column, int &row) const {
    column = columnAt(x);
    row = rowAt(y);
}

QRect TMyAdvStringGrid::CellRect(int column, int row) const {
    // This goes through the overridden visualRect, so a held fixed cell reports the place where it
    // is drawn.
    return visualRect(model()->index(row, column));
}

int TMyAdvStringGrid::frozenRows() const {
    return heldSections(verticalHeader(), fixedRows_, rowCount(), viewport()->height());
}

int TMyAdvStringGrid::frozenCols() const {
    return heldSections(horizontalHeader(), fixedCols_, columnCount(), viewport()->width());
}

int TMyAdvStringGrid::frozenHeight() const {
    return leadingExtent(verticalHeader(), frozenRows());
}

int TMyAdvStringGrid::frozenWidth() const {
    return leadingExtent(horizontalHeader(), frozenCols());
}

int TMyAdvStringGrid::rowAt(int y) const {
    const int rows = frozenRows();
    // In the band, rows sit at their unscrolled header positions. A hidden row has height 0 and is
    // never matched.
    if (y >= 0 && y < frozenHeight())
        for (int r = 0; r < rows; ++r)
            if (y < verticalHeader()->sectionPosition(r) + rowHeight(r))
                return r;
    // Below the band, or when nothing is held, the base view's scrolled lookup applies. A data row
    // that has scrolled under the band is therefore never returned for a point inside the band.
    return QTableWidget::rowAt(y);
}

int TMyAdvStringGrid::columnAt(int x) const {
    const int columns = frozenCols();
    if (x >= 0 && x < frozenWidth())
        for (int c = 0; c < columns; ++c)
            if (x < horizontalHeader()->sectionPosition(c) + columnWidth(c))
                return c;
    return QTableWidget::columnAt(x);
}

int TMyAdvStringGrid::rowViewportPosition(int row) const {
    // A held fixed row keeps its position before scrolling, which is what the base view would
    // report at offset 0.
    if (row >= 0 && row < frozenRows())
        return verticalHeader()->sectionPosition(row);
    return QTableWidget::rowViewportPosition(row);
}

int TMyAdvStringGrid::columnViewportPosition(int column) const {
    if (column >= 0 && column < frozenCols())
        return horizontalHeader()->sectionPosition(column);
    return QTableWidget::columnViewportPosition(column);
}

int TMyAdvStringGrid::TopRow() const {
    const int band = frozenHeight();
    // The base lookup gives the scrolled row at the band's lower edge; it is never less than the
    // first data row. For example, with a 25 px band and row 7 starting at y 20, row 7 is partly
    // covered and row 8 is returned.
    int row = std::max(QTableWidget::rowAt(band), fixedRows_);
    if (row < rowCount() && QTableWidget::rowViewportPosition(row) < band)
        ++row;
    return row;
}

QRect TMyAdvStringGrid::ScrolledArea() const {
    return viewport()->rect().adjusted(frozenWidth(), frozenHeight(), 0, 0);
}

QModelIndex TMyAdvStringGrid::indexAt(const QPoint &pos) const {
    // With no band held, the base hit test already matches rowAt and columnAt.
    if (frozenRows() == 0 && frozenCols() == 0)
        return QTableWidget::indexAt(pos);
    const int row = rowAt(pos.y()), column = columnAt(pos.x());
    return row >= 0 && column >= 0 ? model()->index(row, column) : QModelIndex();
}

QRect TMyAdvStringGrid::visualRect(const QModelIndex &index) const {
    QRect rect = QTableWidget::visualRect(index);
    if (!rect.isValid())
        return rect;
    // The base view subtracts the scroll offset. Adding it back puts a held row where it is
    // painted: with an offset of 100, row 0 moves from y -100 to y 0.
    if (index.row() < frozenRows())
        rect.translate(0, verticalOffset());
    if (index.column() < frozenCols())
        rect.translate(horizontalOffset(), 0);
    return rect;
}

void TMyAdvStringGrid::scrollTo(const QModelIndex &index, ScrollHint hint) {
    const int rows = frozenRows(), columns = frozenCols();
    if (!index.isValid() || (rows == 0 && columns == 0)) {
        QTableWidget::scrollTo(index, hint);
        return;
    }
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    // The scroll values are read before the base call, which may change them.
    const int top = vertical->value(), left = horizontal->value();
    QTableWidget::scrollTo(index, hint);
    // Qt's view counts a cell under a band as shown: it is brought out below
    // (right of) the band; a cell of the band itself needs no move on its axis.
    if (index.row() < rows)
        vertical->setValue(top);
    else if (rows > 0)
        uncover(vertical, verticalScrollMode() == ScrollPerPixel,
                [&] { return frozenHeight() - rowViewportPosition(index.row()); });
    // The horizontal axis follows the same rule as the vertical one.
    if (index.column() < columns)
        horizontal->setValue(left);
    else if (columns > 0)
        uncover(horizontal, horizontalScrollMode() == ScrollPerPixel,
                [&] { return frozenWidth() - columnViewportPosition(index.column()); });
}

void TMyAdvStringGrid::paintEvent(QPaintEvent *event) {
    // Only a band whose cells have scrolled away from it is painted apart.
    const int height = frozenRows() > 0 && verticalOffset() != 0 ? frozenHeight() : 0;
    const int width = frozenCols() > 0 && horizontalOffset() != 0 ? frozenWidth() : 0;
    if (height == 0 && width == 0) {
        QTableWidget::paintEvent(event);
        return;
    }
    const QRect all = viewport()->rect();
    const QRegion dirty = event->region();
    // The base view paints only the part outside both bands, using a paint event narrowed to that
    // region.
    const QRegion scrolled = dirty.subtracted(QRect(0, 0, all.width(), height))
                                 .subtracted(QRect(0, 0, width, all.height()));
    if (!scrolled.isEmpty()) {
        QPaintEvent part(scrolled);
        QTableWidget::paintEvent(&part);
    }
    // Whole cells are drawn, so each part reaches into the next: the bands
    // are painted over the scrolled cells, the corner over both bands.
    paintAtRest(dirty.intersected(QRect(width, 0, all.width() - width, height)), true, false);
    // The left band spans from below the top band to the bottom, and the corner is painted last,
    // on top of both bands.
    paintAtRest(dirty.intersected(QRect(0, height, width, all.height() - height)), false, true);
    paintAtRest(dirty.intersected(QRect(0, 0, width, height)), true, true);
}

void TMyAdvStringGrid::paintAtRest(const QRegion &region, bool rowsAtRest, bool columnsAtRest) {
    if (region.isEmpty())
        return;
    {
        // The background is filled first because the base paint draws only cells, and scrolled
        // cells already painted there would otherwise show through gaps.
        QPainter painter(viewport());
        const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
        for (const QRect &rect : region)
            painter.fillRect(rect, background);
    }
    // The view paints by its headers' offsets (the headers themselves are
    // hidden): at 0 for the axis at rest, the same cells, delegates and states.
    QHeaderView *rows = verticalHeader();
    QHeaderView *columns = horizontalHeader();
    // The offsets are set back once the cells are drawn; without that, the next paint and all hit
    // tests would see the grid as scrolled to zero.
    const int top = rows->offset(), left = columns->offset();
    if (rowsAtRest)
        rows->setOffset(0);
    if (columnsAtRest)
        columns->setOffset(0);
    QPaintEvent part(region);
    QTableWidget::paintEvent(&part);
    rows->setOffset(top);
    columns->setOffset(left);
}

TGridLineList &TMyAdvStringGrid::GetColumnList(int column) {
    // The handler is removed before refilling, so that Clear and AddObject do not write into
    // whatever row or column the list stood for before.
    list_.OnChange = nullptr;
    list_.Clear();
    for (int r = 0; r < rowCount(); ++r)
        list_.AddObject(GetCellText(column, r), Objects(column, r));
    // There is only one list: a later GetRowList or GetColumnList redirects every reference
    // already handed out.
    listIndex_ = column;
    listIsColumn_ = true;
    list_.OnChange = [this] { writeBack(); };
    return list_;
}

TGridLineList &TMyAdvStringGrid::GetRowList(int row) {
    list_.OnChange = nullptr;
    list_.Clear();
    for (int c = 0; c < columnCount(); ++c)
        list_.AddObject(GetCellText(c, row), Objects(c, row));
    listIndex_ = row;
    listIsColumn_ = false;
    list_.OnChange = [this] { writeBack(); };
    return list_;
}

void TMyAdvStringGrid::writeBack() {
    // The whole list is written back after each change, so a Delete leaves the last cell with its
    // old text and object.
    if (listIsColumn_)
        SetColumnFromList(listIndex_, list_.Lines());
    else
        SetRowFromList(listIndex_, list_.Lines());
}

void TMyAdvStringGrid::SetColumnFromList(int column, const TStringList &lines) {
    for (int r = 0; r < lines.Count() && r < rowCount(); ++r) {
        SetCellText(column, r, utf8ToWide(lines.Strings(r)));
        SetObject(column, r, lines.Objects(r));
    }
}

void TMyAdvStringGrid::SetRowFromList(int row, const TStringList &lines) {
    for (int c = 0; c < lines.Count() && c < columnCount(); ++c) {
        SetCellText(c, row, utf8ToWide(lines.Strings(c)));
        SetObject(c, row, lines.Objects(c));
    }
}

TGridCells TMyAdvStringGrid::GetCells() const {
    TGridCells cells;
    cells.fixedRows = fixedRows_;
    cells.currentRow = currentRow();
    const auto rows = static_cast<std::size_t>(rowCount());
    const auto columns = static_cast<std::size_t>(columnCount());
    // The tables are indexed [row][column], the reverse of the grid's own (column, row) calls.
    cells.texts.assign(rows, std::vector<QString>(columns));
    cells.objects.assign(rows, std::vector<int>(columns, 0));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            cells.texts[r][c] = GetCellText(int(c), int(r));
            cells.objects[r][c] = Objects(int(c), int(r));
        }
    return cells;
}

void TMyAdvStringGrid::SetCells(const TGridCells &cells) {
    // The raw Qt setters are used so that only one restyle happens, at the end, after all the
    // cells are filled.
    setRowCount(cells.RowCount());
    setColumnCount(cells.ColCount());
    for (int r = 0; r < cells.RowCount(); ++r)
        for (int c = 0; c < cells.ColCount(); ++c) {
            SetCellText(c, r, cells.texts[std::size_t(r)][std::size_t(c)]);
            SetObject(c, r, cells.objects[std::size_t(r)][std::size_t(c)]);
        }
    refreshFixedLook();
}

void TMyAdvStringGrid::SortByColumn(int column, int kind, bool myEdition) {
    TGridCells cells = GetCells();
    // The current column is taken before SetCells rebuilds the cells; -1 becomes column 0 when the
    // current cell is set again.
    const int current = currentColumn();
    if (myEdition)
        SortGridByColumnMy(cells, column, kind);
    else
        SortGridByColumn(cells, column, kind);
    SetCells(cells);
    // cells.currentRow is whatever the sort left in it, and -1 leaves the current cell alone.
    if (cells.currentRow >= 0)
        setCurrentCell(cells.currentRow, std::max(0, current));
}

void TMyAdvStringGrid::SetCellControl(int column, int row, QWidget *control) {
    if (!control)
        return;
    // A control already placed elsewhere leaves its old cell first, so it stands over one cell
    // only.
    RemoveCellControl(control);
    // As a child of the viewport, the control uses viewport coordinates, the same as CellRect, and
    // is clipped at the viewport's edges.
    control->setParent(viewport());
    cellControls_.append({control, column, row});
    placeCellControls();
    control->show();
}

void TMyAdvStringGrid::RemoveCellControl(QWidget *control) {
    // Entries whose control has been destroyed are dropped here as well. The loop runs backwards
    // so that removeAt does not skip entries.
    for (int i = cellControls_.size() - 1; i >= 0; --i)
        if (cellControls_[i].control == control || !cellControls_[i].control)
            cellControls_.removeAt(i);
    if (control) {
        control->hide();
        // The mask is cleared so that the control shows whole if it is used again outside the
        // grid.
        control->clearMask();
    }
}

void TMyAdvStringGrid::placeCellControls() {
    const QRect all = viewport()->rect();
    const int height = frozenHeight(), width = frozenWidth();
    for (const CellControl &cc : cellControls_) {
        if (!cc.control)
            continue;
        const QRect cell = CellRect(cc.column, cc.row);
        cc.control->setGeometry(cell);
        // What a band drawn over the cell covers is cut off the control; a
        // control covered whole keeps a mask outside itself (an empty one would
        // show it all), so it stays what it was, focus included.
        QRegion shown(cell);
        // Only cells outside a band can slide beneath it. For example, a cell from y 15 to 35
        // under a 25 px band keeps its lower 10 px, so the mask is y 10 to 20 in the control's own
        // coordinates.
        if (cc.row >= frozenRows())
            shown -= QRect(0, 0, all.width(), height);
        if (cc.column >= frozenCols())
            shown -= QRect(0, 0, width, all.height());
        if (shown == QRegion(cell))
            cc.control->clearMask();
        else if (shown.isEmpty())
            cc.control->setMask(QRegion(-1, -1, 1, 1));
        else
            cc.control->setMask(shown.translated(-cell.topLeft()));
    }
    // This is emitted on every placement, even when no control is registered.
    emit CellsMoved();
}

void TMyAdvStringGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    // Viewport resizes and section changes reach this method, so controls follow them too.
    placeCellControls();
}

void TMyAdvStringGrid::scrollContentsBy(int dx, int dy) {
    // The base scroll shifts the viewport's existing pixels, a pinned band's included, so those
    // pixels are wrong until repainted.
    QTableWidget::scrollContentsBy(dx, dy);
    // The viewport's pixels moved, a band's with them: it is painted anew.
    if ((dy != 0 && frozenRows() > 0) || (dx != 0 && frozenCols() > 0))
        viewport()->update();
    placeCellControls();
}

int TMyAdvStringGrid::columnBorderAt(const QPoint &pos) const {
    // Column borders can be grabbed only within the fixed rows, and only while ColSizing is on.
    if (!ColSizing || rowAt(pos.y()) < 0 || rowAt(pos.y()) >= fixedRows_)
        return -1;
    const int held = frozenCols(), band = frozenWidth();
    for (int c = 0; c < columnCount(); ++c) {
        const int right = columnViewportPosition(c) + columnWidth(c);
        // A border hidden under the held columns cannot be grabbed through them.
        if (c >= held && right < band)
            continue; // scrolled under the fixed columns
        // Borders within 3 px of the point count as a hit. The lowest matching column wins, so a
        // narrow column beside another gives the first one.
        if (std::abs(pos.x() - right) <= kBorderGrip)
            return c;
    }
    return -1;
}

int TMyAdvStringGrid::rowBorderAt(const QPoint &pos) const {
    if (!RowSizing || columnAt(pos.x()) < 0 || columnAt(pos.x()) >= fixedCols_)
        return -1;
    const int held = frozenRows(), band = frozenHeight();
    for (int r = 0; r < rowCount(); ++r) {
        const int bottom = rowViewportPosition(r) + rowHeight(r);
        if (r >= held && bottom < band)
            continue; // scrolled under the fixed rows
        if (std::abs(pos.y() - bottom) <= kBorderGrip)
            return r;
    }
    return -1;
}

QModelIndex TMyAdvStringGrid::fixedButtonAt(const QPoint &pos) const {
    if (!fixedKeepCurrent_)
        return {};
    // Cells are hit as they are drawn, so a pinned band takes the press over the data scrolled
    // beneath it.
    const QModelIndex index = indexAt(pos);
    return index.isValid() && isFixed(index.column(), index.row()) ? index : QModelIndex();
}

void TMyAdvStringGrid::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A column border takes precedence over a row border at the same point.
        sizingColumn_ = columnBorderAt(pos);
        sizingRow_ = sizingColumn_ < 0 ? rowBorderAt(pos) : -1;
        // The border follows the mouse by the distance it moves.
        if (sizingColumn_ >= 0) {
            // The gap between the border and the press is kept: with the border at 120 and a press
            // at 118 the gap is 2, so a move to 150 puts the border at 152.
            sizingGrab_ =
                columnViewportPosition(sizingColumn_) + columnWidth(sizingColumn_) - pos.x();
            // A sizing press skips the base handler, so neither the current cell nor the selection
            // changes.
            return;
        }
        if (sizingRow_ >= 0) {
            sizingGrab_ = rowViewportPosition(sizingRow_) + rowHeight(sizingRow_) - pos.y();
            return;
        }
    }
    // Qt's view would make the pressed cell current: a fixed cell is only told of.
    if (const QModelIndex fixed = fixedButtonAt(pos); fixed.isValid()) {
        fixedPressed_ = fixed;
        fixedLastPressed_ = fixed;
        fixedDoubleClicked_ = false;
        emit FixedCellPressed(fixed.column(), fixed.row());
        emit pressed(fixed);
        return;
    }
    // A press anywhere else breaks the pairing with the last pressed fixed cell, so a double click
    // that follows starts afresh.
    fixedLastPressed_ = QPersistentModelIndex();
    QTableWidget::mousePressEvent(event);
}

void TMyAdvStringGrid::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (sizingColumn_ >= 0) {
        setColumnWidth(
            sizingColumn_,
            std::max(kBorderGrip, pos.x() + sizingGrab_ - columnViewportPosition(sizingColumn_)));
        return;
    }
    if (sizingRow_ >= 0) {
        setRowHeight(sizingRow_, std::max(kBorderGrip,
                                          pos.y() + sizingGrab_ - rowViewportPosition(sizingRow_)));
        return;
    }
    if (columnBorderAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (rowBorderAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
    // A drag from a fixed cell selects nothing.
    if (fixedPressed_.isValid() && event->buttons() != Qt::NoButton)
        return;
    QTableWidget::mouseMoveEvent(event);
}

void TMyAdvStringGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (sizingColumn_ >= 0 || sizingRow_ >= 0) {
        // The release that ends sizing is swallowed, just as the press was.
        sizingColumn_ = sizingRow_ = -1;
        return;
    }
    if (fixedPressed_.isValid()) {
        const QModelIndex fixed = fixedPressed_;
        fixedPressed_ = QPersistentModelIndex();
        // A click needs the left button released over the same fixed cell, and no double click
        // since the press.
        if (event->button() == Qt::LeftButton && !fixedDoubleClicked_ &&
            indexAt(event->position().toPoint()) == fixed)
            emit clicked(fixed);
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void TMyAdvStringGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    const QModelIndex fixed = fixedButtonAt(event->position().toPoint());
    if (!fixed.isValid()) {
        QTableWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click on the fixed cell pressed first is
    // no click of its own; on another cell it is a press.
    if (fixed != fixedLastPressed_) {
        mousePressEvent(event);
        return;
    }
    // The press is taken up again so that the closing release is swallowed, and
    // fixedDoubleClicked_ stops that release from clicking.
    fixedPressed_ = fixed;
    fixedDoubleClicked_ = true;
    emit doubleClicked(fixed);
}

QModelIndex TMyAdvStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex index = QTableWidget::moveCursor(action, modifiers);
    if (!fixedKeepCurrent_ || !index.isValid() || !isFixed(index.column(), index.row()))
        return index;
    // A step into the fixed area is pulled back to the first data row or column. With one fixed
    // row, Up from row 1 stays on row 1.
    const int row = std::max(index.row(), fixedRows_);
    const int column = std::max(index.column(), fixedCols_);
    // A grid with no data row or column keeps the current index unchanged.
    if (row >= rowCount() || column >= columnCount())
        return currentIndex();
    return model()->index(row, column);
}
