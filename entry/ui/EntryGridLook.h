// How the worksheet grids draw their cells, in the main program's dialogs and
// in the record editor's pages alike: the title row white bold on grey, the
// name cell of the current row black bold, the occurrence numbers as buttons
// and the marks of marked rows as a picture.
#pragma once

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>

class QPainter;
class QRect;
class TMyAdvStringGrid;

// The grey of the editors' title rows.
inline const QColor kTitleRowGrey(0x80, 0x80, 0x80);

// The title row (row 0) white bold on grey, also after rows are added; fixed
// columns keep the fixed colour.
void SetTitleRowLookMy(TMyAdvStringGrid *grid);

// The name cell of the current row drawn black and bold, 2 pixels in; an
// empty name shows `emptyName` there. Only the drawing: the cell's text stays
// as it is.
class TCurrentNameDelegate : public QStyledItemDelegate {
public:
    explicit TCurrentNameDelegate(QObject *parent, QString emptyName = QString())
        : QStyledItemDelegate(parent), emptyName_(std::move(emptyName)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QString emptyName_;
};

// Gives a name column that delegate; the name cells of the rows left and
// entered are drawn anew at every move.
void MarkCurrentNameMy(TMyAdvStringGrid *grid, int nameColumn,
                       const QString &emptyName = QString());

// The occurrence-number cells below the title row drawn as buttons with the
// number on them; the row `PressedRow` (none while -1) is drawn pressed.
class TOccurrenceButtonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int PressedRow = -1;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// The mark picture, black and centred in `rect`.
void DrawMarkPicture(QPainter *painter, const QRect &rect);

// A cell holding `mark` shows the mark picture over its own background
// instead of the text; other cells are drawn as usual.
// A delegate that draws a picture over a cell: the cell's own background and
// frame first, without its text.
class TPictureCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void paintWithoutText(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const;
};

class TMarkPictureDelegate : public TPictureCellDelegate {
public:
    TMarkPictureDelegate(QObject *parent, QString mark)
        : TPictureCellDelegate(parent), mark_(std::move(mark)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QString mark_;
};
