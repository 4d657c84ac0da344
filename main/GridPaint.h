// What the six pane grids paint over a cell beyond its text: the pictures of
// the mark column, the sort marker in a title cell, the shades of provision
// rows and of records from several databases, and the text colours of
// analogue textbooks, electronic resources and textbooks not used in the
// current semester. The window's item delegates ask here and paint the answer.
#pragma once

#include "main/GridAccess.h"

#include <QString>

// The six grids of the panes.
enum class TPaneGrid {
    LeftTerms,  // StrG1
    LeftTable,  // StrgTab
    RightTerms, // StrG2
    RightTable, // StrgTab2
    LinkBrief,  // StrgLink
    LinkTable,  // StrgTabLink
};

// The window's state the painting reads.
struct TGridPaintState {
    // The grid's sorted column (0: none).
    int SortColumn = 0;
    // Provision colouring of the link table is on (a provision table is
    // shown, or the link search spans several databases), and the provision
    // view (ToolButtonKum visible and down) is shown.
    bool ProvisionColouring = false;
    bool ProvisionView = false;
    // The link table spans several databases: the provision table's own list
    // of databases in the provision view, the link search's otherwise.
    bool SeveralDatabases = false;
    // The current pane's database is the university or the readers database.
    bool CurrentPaneUniversityOrReaders = false;
    // Colour numbers ([Display] ColorNoSem, ColorAnalog, StrgColor1, 2 and 4).
    int ColorNoSem = 0;
    int ColorAnalog = 0x00800000;
    int StrgColor1 = 0x02F1F1F1;
    int StrgColor2 = 0x02E0E0E0;
    int StrgColor4 = 0x02EAE0DA;
    // [PRIVATE] ShowAnalog, ShowElectro; [MAIN] AccessAddDbnList.
    bool ShowAnalog = false;
    bool ShowElectro = false;
    bool AccessAddDbnList = false;
};

// Colour numbers the painting uses beside the settings.
inline constexpr int kSortedTitleColour = 0x02FFEFE0;
inline constexpr int kProvisionGridColour = 0x02FFFFF1;
inline constexpr int kOliveColour = 0x00008080;
inline constexpr int kMaroonColour = 0x00000080;
inline constexpr int kBlackColour = 0x00000000;

struct TCellPaint {
    enum class Picture {
        None,
        Title,       // the mark column's title picture, centred
        Marked,      // the marked picture, centred
        Unmarked,    // the unmarked picture, centred
        Blank,       // the filled cell only
        NotMarkable, // the picture of a row that cannot be marked, stretched over the cell
    };
    enum class SortMarker {
        None,
        TitleShade, // the title cell filled with kSortedTitleColour, its text again
        RightEdge,  // the marker 20 pixels left of the right edge, 1 below the top
        Centred,    // the marker centred, as a picture 10 pixels high
    };

    Picture picture = Picture::None;
    SortMarker sortMarker = SortMarker::None;
    // The cell filled with this colour number and its text written again (-1: no fill).
    int fillColour = -1;
    // The text written again in this colour number (-1: as the grid writes it).
    int textColour = -1;
    // A text written instead of the cell's (in textColour).
    QString text;
    bool replaceText = false;
    // The grid's own colour changes to this colour number (-1: unchanged).
    int gridColour = -1;
};

// row and column count from 0, row 0 the titles; selected: the cell is
// selected or has the focus.
TCellPaint PaneCellPaint(TPaneGrid grid, const TGridAccess &cells, int column, int row,
                         bool selected, const TGridPaintState &state);

// A record row of the grid (its mark column shows a mark picture).
bool IsRecordRow(TPaneGrid grid, const TGridAccess &cells, int row);
