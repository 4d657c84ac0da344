// Hints that make long texts readable: a control's hint becomes the whole text
// under the mouse when that text does not fit, and the rows of a link list
// built from several databases name their database.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TMyAdvStringGrid;

// Sets the control's hint to the text under the mouse (x, y in the control's
// own coordinates; the viewport's for item views), or empties it when the
// text fits. Grids, rich and plain text edits, list boxes, edits and tree
// views are handled; form gives the font measure of rich edits.
void ShowClippedTextHint(QWidget *control, int x, int y, QWidget *form);

// Where the rows of a link list come from.
struct TLinkDbNames {
    QString linkDbName;  // the link pane's own database
    QStringList dbNames; // the databases of a search over several
};

// The hint of a link table row: "База данных " and the database that the
// object of column 8 names (0 the pane's own, k + 1 the k-th of dbNames).
void ShowDbNameHint(TMyAdvStringGrid *grid, int x, int y, const TLinkDbNames &names);
// The same for the brief link list, whose column 5 holds the database name.
void ShowDbNameHintBrief(TMyAdvStringGrid *grid, int x, int y);
