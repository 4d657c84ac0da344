// The look of the editors' title rows in a grabbed grid.
#pragma once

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
