// How the main program's worksheet dialogs draw their grids: the title row
// white bold on grey, and the name cell of the current row black bold.
#pragma once

#include <QString>
#include <QStyledItemDelegate>

class TMyAdvStringGrid;

// The title row (row 0) white bold on grey, also after rows are added.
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
