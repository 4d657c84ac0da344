// A check for every window: walks the window's widgets and reports each label,
// button and check box that is narrower than its text needs, so that no text
// is cut at any interface font size. Run it over a window made at FontSize 1
// and at FontSize 4 (forms apply the interface font when they are made):
//
//     for (int fontSize : {1, 4}) {
//         FontSizeScope scope(fontSize);
//         TMyForm form;
//         EXPECT_TEXTS_FIT(form);
//     }
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Shows the window (offscreen), lets its layouts settle and returns one line
// per visible label, button or check box whose width is less than its text
// needs: "objectName: text (width < needed)". Word-wrapped labels are left out.
// With the environment variable KV_SCREENSHOT_DIR set to a folder, a picture
// of the window goes there too ("<objectName>-<points>pt.png"), to look at.
// Header sections shown (wider than a pixel) whose titles do not fit, and
// tree items whose captions their column cuts, are listed too.
QStringList CutTexts(QWidget *window);

// The cells of the given rows of a grid (titles and totals, say: not the data
// rows whose long texts the grid's hint shows) whose texts, wrapped at their
// column's width, need more height than their row or hold a word wider than
// the column: "objectName (column, row): text (width wide, height high)".
class QTableWidget;
QStringList CutCells(QTableWidget *grid, const QList<int> &rows);

// Expects the panel shown with the given number of radio buttons, each wide
// enough for its circle, its spacing, its whole caption and a blank before the
// next button's circle, and none past the panel's right edge; what names the
// panel in the failures.
void ExpectRadioCaptionsFit(QWidget *panel, const char *what, int buttons);

// The interface font size code ([Main] FontSize) for the windows made while
// the scope lives; the previous size comes back afterwards.
class FontSizeScope {
public:
    explicit FontSizeScope(int fontSize);
    ~FontSizeScope();
    FontSizeScope(const FontSizeScope &) = delete;
    FontSizeScope &operator=(const FontSizeScope &) = delete;

private:
    int previous_;
};

#define EXPECT_TEXTS_FIT(window)                                                                   \
    EXPECT_TRUE(CutTexts(&(window)).isEmpty()) << CutTexts(&(window)).join("\n").toStdString()
