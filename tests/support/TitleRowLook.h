// The look of the editors' title rows and current names in a grabbed grid.
#pragma once

#include "controls/MyAdvStringGrid.h"
#include "entry/ui/EntryGridLook.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

// A title cell drawn on the editors' grey, with white text on it.
inline void ExpectWhiteOnTitleGrey(const QImage &shown, const QRect &title) {
    EXPECT_EQ(shown.pixelColor(title.right() - 3, title.center().y()), kTitleRowGrey);
    int white = 0;
    for (int x = title.left(); x < title.right(); ++x)
        for (int y = title.top(); y < title.bottom(); ++y)
            white += shown.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_GT(white, 0) << "the title is white";
}

// The title cell of a grid's column as the grid draws it.
inline QImage TitleCellImage(TMyAdvStringGrid *grid, int column) {
    const QImage shot = grid->viewport()->grab().toImage();
    return shot.copy(grid->visualRect(grid->model()->index(0, column)));
}

// Whether anything is drawn on a cell's background (its bottom-right corner
// gives the background; the last row and column are the grid lines).
inline bool DrawnOnBackground(const QImage &cell) {
    const QRgb background = cell.pixel(cell.width() - 1, cell.height() - 2);
    for (int y = 0; y < cell.height() - 1; ++y)
        for (int x = 0; x < cell.width() - 1; ++x)
            if (cell.pixel(x, y) != background)
                return true;
    return false;
}

// The dark pixels inside a row's name cell, as the user sees them: more in
// the current row's bold name than in the same name left.
inline int NameCellInk(TMyAdvStringGrid *grid, int nameColumn, int row) {
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->CellRect(nameColumn, row).adjusted(1, 1, -2, -2);
    int dark = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}
