// What the pane grids paint over their cells, decided without widgets: mark
// pictures, sort markers, provision shades and the colours of analogue,
// electronic and out-of-semester textbooks.
#include "main/GridPaint.h"
#include "main/ui/WindowsColors.h"

#include <gtest/gtest.h>

namespace {

using Picture = TCellPaint::Picture;
using Marker = TCellPaint::SortMarker;

// A link table of nine columns (the objects the link fills write up to column 8).
TGridModel linkTable(int rows) {
    return TGridModel(9, rows + 1);
}

} // namespace

TEST(GridPaintTest, MarkPicturesOfTheLinkTableAndOfTheOtherGrids) {
    TGridModel link = linkTable(5);
    const struct {
        const char *mark;
        int mfn;
        Picture picture;
    } rows[] = {
        {"1", 4, Picture::Marked},
        {"2", 0, Picture::NotMarkable}, // painted although it holds no record
        {"3", 5, Picture::Blank},
        {"", 6, Picture::Unmarked},
        {"1", 0, Picture::None}, // an empty row
    };
    for (int r = 1; r <= 5; ++r) {
        link.SetCell(0, r, QString::fromLatin1(rows[r - 1].mark));
        link.SetObject(0, r, rows[r - 1].mfn);
    }
    const TGridPaintState state;
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 0, r, false, state).picture,
                  rows[r - 1].picture)
            << "link row " << r;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 0, 0, false, state).picture,
              Picture::Title);

    // Elsewhere "2" and "3" are not special: a record row shows the unmarked picture.
    TGridModel table(3, 4);
    table.SetCell(0, 1, "1");
    table.SetObject(0, 1, 7);
    table.SetCell(0, 2, "2");
    table.SetObject(0, 2, 8);
    table.SetCell(0, 3, "1"); // no record
    EXPECT_EQ(PaneCellPaint(TPaneGrid::RightTable, table, 0, 1, false, state).picture,
              Picture::Marked);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::RightTable, table, 0, 2, false, state).picture,
              Picture::Unmarked);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::RightTable, table, 0, 3, false, state).picture,
              Picture::None);
    // Term lists: a row is a record row when it shows a term count.
    TGridModel terms(4, 3);
    terms.SetCell(1, 1, "12");
    terms.SetCell(2, 1, "ТЕОРИЯ");
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LeftTerms, terms, 0, 1, false, state).picture,
              Picture::Unmarked);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LeftTerms, terms, 0, 2, false, state).picture,
              Picture::None);
}

TEST(GridPaintTest, SortMarkerByGridOnlyInTheSortedTitle) {
    TGridModel grid(9, 3);
    TGridPaintState state;
    state.SortColumn = 2;
    const struct {
        TPaneGrid grid;
        Marker marker;
    } cases[] = {
        {TPaneGrid::LeftTable, Marker::TitleShade}, {TPaneGrid::RightTable, Marker::RightEdge},
        {TPaneGrid::LinkTable, Marker::RightEdge},  {TPaneGrid::LinkBrief, Marker::Centred},
        {TPaneGrid::LeftTerms, Marker::None},       {TPaneGrid::RightTerms, Marker::None},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PaneCellPaint(c.grid, grid, 2, 0, false, state).sortMarker, c.marker)
            << static_cast<int>(c.grid);
        EXPECT_EQ(PaneCellPaint(c.grid, grid, 1, 0, false, state).sortMarker, Marker::None);
        EXPECT_EQ(PaneCellPaint(c.grid, grid, 2, 1, false, state).sortMarker, Marker::None);
    }
    state.SortColumn = 0;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::RightTable, grid, 0, 0, false, state).sortMarker,
              Marker::None);
}

TEST(GridPaintTest, ProvisionShadesOfTheLinkTable) {
    TGridModel link = linkTable(3);
    for (int r = 1; r <= 3; ++r)
        link.SetObject(0, r, 10 + r);
    link.SetObject(4, 1, 3); // odd: first shade
    link.SetObject(4, 2, 4); // even: second shade
    link.SetObject(5, 3, 5); // fourth shade
    TGridPaintState state;
    state.ProvisionColouring = true;
    state.ProvisionView = true;
    state.SeveralDatabases = true;
    const int expected[] = {state.StrgColor1, state.StrgColor2, state.StrgColor4};
    for (int r = 1; r <= 3; ++r) {
        const TCellPaint paint = PaneCellPaint(TPaneGrid::LinkTable, link, 3, r, false, state);
        EXPECT_EQ(paint.fillColour, expected[r - 1]) << "row " << r;
        EXPECT_EQ(paint.gridColour, kProvisionGridColour);
    }
    // No shades over the university or the readers database, nor without the flag.
    state.CurrentPaneUniversityOrReaders = true;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 3, 2, false, state).fillColour, -1);
    state.CurrentPaneUniversityOrReaders = false;
    state.ProvisionColouring = false;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 3, 2, false, state).fillColour, -1);
    // Several databases without the provision view: shades only on a grid of more than 5 columns.
    state.ProvisionColouring = true;
    state.ProvisionView = false;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 3, 2, false, state).fillColour,
              state.StrgColor2);
    TGridModel narrow(5, 2);
    narrow.SetObject(0, 1, 3);
    narrow.SetObject(4, 1, 4);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, narrow, 3, 1, false, state).fillColour, -1);
}

// A computed provision table holds each row's colour (any number) in column
// 4 and its database's number in the table's list in column 8: the rows of
// each database take one shade, the total rows (no record, marker 5) the
// fourth.
TEST(GridPaintTest, ProvisionRowsTakeTheShadeOfTheirDatabase) {
    TGridModel link = linkTable(5);
    const struct {
        int mfn, colour, database, marker, shade;
    } rows[] = {
        {11, 0x02E6F0FA, 1, 0, 1}, {12, 0x02FAF0E6, 2, 0, 2}, {13, 0x02E6F0FA, 3, 0, 1},
        {12, 0x02FAF0E6, 2, 0, 2}, {0, 0, 0, 5, 4},
    };
    for (int r = 1; r <= 5; ++r) {
        link.SetObject(0, r, rows[r - 1].mfn);
        link.SetObject(4, r, rows[r - 1].colour);
        link.SetObject(8, r, rows[r - 1].database);
        link.SetObject(5, r, rows[r - 1].marker);
    }
    TGridPaintState state;
    state.ProvisionColouring = true;
    state.ProvisionView = true;
    state.SeveralDatabases = true;
    const int shades[] = {0, state.StrgColor1, state.StrgColor2, 0, state.StrgColor4};
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 2, r, false, state).fillColour,
                  shades[rows[r - 1].shade])
            << "row " << r;
    // One database: the table's colour, no shades.
    state.SeveralDatabases = false;
    for (int r = 1; r <= 5; ++r) {
        const TCellPaint paint = PaneCellPaint(TPaneGrid::LinkTable, link, 2, r, false, state);
        EXPECT_EQ(paint.fillColour, -1) << "row " << r;
        EXPECT_EQ(paint.gridColour, kProvisionGridColour) << "row " << r;
    }
}

TEST(GridPaintTest, TextColoursOfTextbooks) {
    TGridModel link = linkTable(3);
    for (int r = 1; r <= 3; ++r)
        link.SetObject(0, r, r);
    link.SetObject(7, 1, 9); // not used in the semester
    link.SetObject(6, 2, 6); // electronic
    link.SetObject(7, 3, 8); // analogue
    TGridPaintState state;

    // ColorNoSem 0: the title keeps the grid's colour, column 2 still says so.
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 1, false, state).textColour, -1);
    const TCellPaint note = PaneCellPaint(TPaneGrid::LinkTable, link, 2, 1, false, state);
    EXPECT_TRUE(note.replaceText);
    EXPECT_EQ(note.text, QStringLiteral("Нет в семестре"));
    EXPECT_EQ(note.textColour, kMaroonColour);
    state.ColorNoSem = 0x000000FF;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 1, false, state).textColour, 0x000000FF);

    // Electronic and analogue only with their switches and a ColorAnalog.
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 2, false, state).textColour, -1);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 3, false, state).textColour, -1);
    state.ShowElectro = true;
    state.ShowAnalog = true;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 2, false, state).textColour,
              kOliveColour);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 3, false, state).textColour,
              state.ColorAnalog);
    state.ColorAnalog = 0;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 2, false, state).textColour, -1);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkTable, link, 1, 3, false, state).textColour, -1);

    // The brief list: "AN" and "EL" in column 4, column 1 not selected.
    TGridModel brief(6, 3);
    brief.SetCell(1, 1, "Учебник");
    brief.SetCell(4, 1, "AN");
    brief.SetCell(1, 2, "Ресурс");
    brief.SetCell(4, 2, "EL");
    state.ColorAnalog = 0x00800000;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 1, 1, false, state).textColour,
              0x00800000);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 1, 1, true, state).textColour, -1);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 1, 2, false, state).textColour,
              kOliveColour);
    state.ShowElectro = false;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 1, 2, false, state).textColour, -1);
}

TEST(GridPaintTest, BriefRowsOfSeveralDatabasesTakeTheirColour) {
    TGridModel brief(6, 3);
    brief.SetCell(1, 1, "Учебник");
    brief.SetCell(5, 1, "KVCAT");
    brief.SetObject(5, 1, 0x02E0E0E0);
    brief.SetCell(1, 2, "Пособие"); // no colour
    TGridPaintState state;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 2, 1, false, state).fillColour, -1);
    state.AccessAddDbnList = true;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 2, 1, false, state).fillColour,
              0x02E0E0E0);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 2, 1, false, state).textColour, -1);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 2, 1, true, state).textColour,
              kBlackColour);
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 2, 2, false, state).fillColour, -1);
    state.CurrentPaneUniversityOrReaders = true;
    EXPECT_EQ(PaneCellPaint(TPaneGrid::LinkBrief, brief, 2, 1, false, state).fillColour, -1);
}

TEST(GridPaintTest, ColourNumbersBecomeColours) {
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    const struct {
        unsigned int number;
        QColor colour;
    } cases[] = {
        {0x02EAE0DAu, QColor(0xDA, 0xE0, 0xEA)}, // palette-relative: red in the lowest byte
        {0x00800000u, QColor(0, 0, 0x80)},       // navy
        {0x00008080u, QColor(0x80, 0x80, 0)},    // olive
        {0xFF000005u, QColor(1, 2, 3)},          // the window colour
        {0xFF000008u, QColor(4, 5, 6)},          // the window text
        {0xFF000018u, QColor(0xFF, 0xFF, 0xE1)}, // hint background, the active pane's default
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowsColor(static_cast<int>(c.number), palette), c.colour)
            << std::hex << c.number;
}
