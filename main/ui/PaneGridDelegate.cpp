/*
 * Paints each cell of a pane grid by what the pane painting rules decide for it. Decide asks
 * PaneCellPaint for the cell, passing the grid through a TGridAdapter and the window's state as
 * paintState gives it at that moment. paint() then takes one of three paths. A cell with a mark
 * picture gets only its background and the picture. A TitleShade title cell gets a shade and
 * top-left text. Any other cell is drawn by the style with the decided colours and text, then gets
 * its sort marker.
 */
#include "PaneGridDelegate.h"

#include "GridAdapter.h"
#include "WindowsColors.h"

#include "controls/MyAdvStringGrid.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace {

constexpr int kPictureSize = 13;

// Centres a width×height box in the cell; a 20×18 cell at (0,0) with 13×13 gives left (20-13)/2=3
// and top (18-13)/2=2.
QRect centred(const QRect &cell, int width, int height) {
    return {cell.left() + (cell.width() - width) / 2, cell.top() + (cell.height() - height) / 2,
            width, height};
}

// The pictures of the mark column: a check box, ticked for a marked row.
void drawMarkPicture(QPainter *painter, const QRect &cell, bool marked, const QWidget *widget) {
    QStyleOptionButton box;
    box.rect = centred(cell, kPictureSize, kPictureSize);
    box.state = QStyle::State_Enabled | (marked ? QStyle::State_On : QStyle::State_Off);
    // Without a widget the application's style draws the box.
    const QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

} // namespace

// The title picture of the mark column: a small tick.
void DrawMarkTitlePicture(QPainter *painter, const QRect &cell, const QColor &colour) {
    // A 9×9 box whose tick runs from 5 below its top-left, down to the bottom 3 along, then up to
    // 1 below the top-right corner.
    const QRect r = centred(cell, 9, 9);
    QPainterPath tick;
    tick.moveTo(r.left(), r.top() + 5);
    tick.lineTo(r.left() + 3, r.bottom());
    tick.lineTo(r.right(), r.top() + 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 2));
    painter->drawPath(tick);
    painter->restore();
}

namespace {

// A row that cannot be marked: its mark cell hatched.
void drawNotMarkable(QPainter *painter, const QRect &cell, const QPalette &palette) {
    // The hatching uses the palette's Mid colour over whatever the cell already holds.
    painter->fillRect(cell, QBrush(palette.color(QPalette::Mid), Qt::BDiagPattern));
}

// The sort marker: a small triangle pointing down.
void drawSortMarker(QPainter *painter, const QRect &area, const QColor &colour) {
    QPainterPath triangle;
    triangle.moveTo(area.left(), area.top());
    triangle.lineTo(area.right(), area.top());
    triangle.lineTo(area.center().x(), area.bottom());
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, colour);
    painter->restore();
}

void drawTextTopLeft(QPainter *painter, const QRect &cell, const QString &text,
                     const QColor &colour) {
    painter->save();
    painter->setPen(colour);
    // The text is inset 2 pixels from the left and 1 from the top and right.
    painter->drawText(cell.adjusted(2, 1, -1, 0), Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}

} // namespace

TPaneGridDelegate::TPaneGridDelegate(TPaneGrid kind, TMyAdvStringGrid *grid,
                                     std::function<TGridPaintState()> paintState)
    : QStyledItemDelegate(grid), kind_(kind), grid_(grid), paintState_(std::move(paintState)) {}

TCellPaint TPaneGridDelegate::Decide(int column, int row, bool selected) const {
    // The adapter is made afresh for each decision; with no paintState a default TGridPaintState
    // is passed.
    const TGridAdapter cells(grid_);
    return PaneCellPaint(kind_, cells, column, row, selected,
                         paintState_ ? paintState_() : TGridPaintState());
}

void TPaneGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    // A focused cell is treated as selected even when it is not.
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const TCellPaint d = Decide(index.column(), index.row(), selected);
    const QPalette &palette = option.palette;
    const QRect cell = option.rect;

    if (d.picture != TCellPaint::Picture::None) {
        const QVariant background = index.data(Qt::BackgroundRole);
        // The model's own background is kept unless it is missing or NoBrush, in which case the
        // palette's Base is used.
        painter->fillRect(cell, background.canConvert<QBrush>() &&
                                        background.value<QBrush>().style() != Qt::NoBrush
                                    ? background.value<QBrush>()
                                    : palette.brush(QPalette::Base));
        switch (d.picture) {
        case TCellPaint::Picture::Title:
            DrawMarkTitlePicture(painter, cell, palette.color(QPalette::ButtonText));
            break;
        case TCellPaint::Picture::Marked:
        case TCellPaint::Picture::Unmarked:
            drawMarkPicture(painter, cell, d.picture == TCellPaint::Picture::Marked, grid_);
            break;
        case TCellPaint::Picture::NotMarkable:
            drawNotMarkable(painter, cell, palette);
            break;
        default:
            break;
        }
        // Picture cells show no text.
        return;
    }

    QStyleOptionViewItem shown(option);
    initStyleOption(&shown, index);
    // fillColour takes precedence; gridColour shades the cell only when no fill is decided.
    if (d.fillColour >= 0 || d.gridColour >= 0)
        shown.backgroundBrush =
            WindowsColor(d.fillColour >= 0 ? d.fillColour : d.gridColour, palette);
    if (d.textColour >= 0) {
        const QColor text = WindowsColor(d.textColour, palette);
        // Setting HighlightedText too keeps the decided colour on a selected cell.
        shown.palette.setColor(QPalette::Text, text);
        shown.palette.setColor(QPalette::HighlightedText, text);
    }
    if (d.replaceText)
        shown.text = d.text;
    // This title look skips the style's drawing, so no selection or focus frame is painted.
    if (d.sortMarker == TCellPaint::SortMarker::TitleShade) {
        painter->fillRect(cell, WindowsColor(kSortedTitleColour, palette));
        drawTextTopLeft(painter, cell, shown.text, palette.color(QPalette::ButtonText));
        return;
    }
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);

    const QColor marker = palette.color(QPalette::ButtonText);
    // RightEdge puts a 9×5 triangle 20 pixels in from the right edge. Centred trims a centred
    // 10×10 box by 2 at the top and 3 at the bottom, giving 10×5.
    if (d.sortMarker == TCellPaint::SortMarker::RightEdge)
        drawSortMarker(painter, QRect(cell.right() - 20, cell.top() + 1, 9, 5), marker);
    else if (d.sortMarker == TCellPaint::SortMarker::Centred)
        drawSortMarker(painter, centred(cell, 10, 10).adjusted(0, 2, 0, -3), marker);
}
