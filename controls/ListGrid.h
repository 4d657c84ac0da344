// A grid that lists choices to read, not to edit. A typed letter looks no row
// up in it: the rows move by the moving keys and the mouse only, and a window
// that finds rows by key does so through its own key field. Otherwise a
// letter would make another row current and change what Insert or OK takes.
#pragma once

#include "controls/MyAdvStringGrid.h"

class TListStringGrid : public TMyAdvStringGrid {
public:
    using TMyAdvStringGrid::TMyAdvStringGrid;
    void keyboardSearch(const QString &) override {}
};
