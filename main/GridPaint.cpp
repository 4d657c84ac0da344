/*
 * Decides what each cell of a pane grid paints beyond its text and returns it as a TCellPaint.
 * PaneCellPaint sends column 0 to markColumn and the title row to sortMarker. Other cells of the
 * link table and the brief list go to their colour helpers, and the term grids and main tables get
 * nothing there. Rows carry their markers as cell objects: the MFN in column 0, a shade in 4, the
 * total marker or fill colour in 5, kind markers in 6 and 7, and a database number in 8.
 */
#include "GridPaint.h"

namespace {

// A total row of a computed provision table: marker 5 in column 5, no record.
bool totalRow(const TGridAccess &cells, int row) {
    // Bounds and column count are checked first, so a grid without column 5 never has its objects
    // read.
    return row >= 1 && row < cells.RowCount() && cells.ColCount() > 5 && cells.Objects(5, row) == 5;
}

// The shade number of a row: 0 or odd the first shade, even the second. A
// computed provision table holds a colour in column 4 and numbers each row's
// database in column 8 (1 the link database, 2 the next ...), so its rows
// take the shade of their database's number.
int linkShade(const TGridAccess &cells, int row, const TGridPaintState &state) {
    // Total rows take StrgColor4 whatever their database number.
    if (totalRow(cells, row))
        return state.StrgColor4;
    // Column 8's number is used only in the provision view, on a grid wide enough, and when it is
    // positive; otherwise column 4's object decides.
    const bool numbered = state.ProvisionView && cells.ColCount() > 8 && cells.Objects(8, row) > 0;
    const int shade = numbered ? cells.Objects(8, row) : cells.Objects(4, row);
    // Example: database number 1 is odd and gives StrgColor1, 2 gives StrgColor2, and 0 gives
    // StrgColor1.
    return shade == 0 || shade % 2 != 0 ? state.StrgColor1 : state.StrgColor2;
}

void markColumn(TPaneGrid grid, const TGridAccess &cells, int row, TCellPaint &paint) {
    if (row == 0) {
        paint.picture = TCellPaint::Picture::Title;
        return;
    }
    const QString mark = cells.Cells(0, row);
    if (grid == TPaneGrid::LinkTable) {
        // A row whose object is below 1 still gets a picture when its mark is "2", because that
        // mark is tested after this early return.
        if (cells.Objects(0, row) < 1 && mark != QLatin1String("2"))
            return;
        if (mark == QLatin1String("1"))
            paint.picture = TCellPaint::Picture::Marked;
        else if (mark == QLatin1String("3"))
            paint.picture = TCellPaint::Picture::Blank;
        else if (mark == QLatin1String("2"))
            paint.picture = TCellPaint::Picture::NotMarkable;
        else
            paint.picture = TCellPaint::Picture::Unmarked;
        return;
    }
    // In the other grids only record rows get a picture, and any mark but "1" (including "2")
    // shows as unmarked.
    if (!IsRecordRow(grid, cells, row))
        return;
    paint.picture =
        mark == QLatin1String("1") ? TCellPaint::Picture::Marked : TCellPaint::Picture::Unmarked;
}

void sortMarker(TPaneGrid grid, int column, const TGridPaintState &state, TCellPaint &paint) {
    // A SortColumn of 0 means no sorted column, so no title gets a marker.
    if (state.SortColumn <= 0 || column != state.SortColumn)
        return;
    switch (grid) {
    case TPaneGrid::LeftTable:
        paint.sortMarker = TCellPaint::SortMarker::TitleShade;
        break;
    case TPaneGrid::RightTable:
    case TPaneGrid::LinkTable:
        paint.sortMarker = TCellPaint::SortMarker::RightEdge;
        break;
    case TPaneGrid::LinkBrief:
        paint.sortMarker = TCellPaint::SortMarker::Centred;
        break;
    // The term grids get no sort marker.
    default:
        break;
    }
}

void linkTableColours(const TGridAccess &cells, int column, int row, const TGridPaintState &state,
                      TCellPaint &paint) {
    // Shading covers record rows and total rows. The provision view changes the grid colour even
    // for one database; outside it, shading also needs more than 5 columns.
    if (state.ProvisionColouring && !state.CurrentPaneUniversityOrReaders &&
        (IsRecordRow(TPaneGrid::LinkTable, cells, row) || totalRow(cells, row))) {
        if (state.ProvisionView) {
            paint.gridColour = kProvisionGridColour;
            if (state.SeveralDatabases)
                paint.fillColour = linkShade(cells, row, state);
        } else if (state.SeveralDatabases && cells.ColCount() > 5) {
            paint.fillColour = linkShade(cells, row, state);
        }
    }
    // Only rows with a positive column 0 object go on to the text colours below; other rows keep
    // just the shading.
    if (cells.Objects(0, row) <= 0)
        return;
    // The tests run in sequence and the last match wins, so an analogue marker (8) overrides the
    // electronic colour.
    if (column == 1) {
        if (cells.ColCount() > 7 && cells.Objects(7, row) == 9 && state.ColorNoSem != 0)
            paint.textColour = state.ColorNoSem;
        if (state.ShowElectro && cells.ColCount() > 6 && cells.Objects(6, row) == 6 &&
            state.ColorAnalog != 0)
            paint.textColour = kOliveColour;
        if (state.ShowAnalog && cells.ColCount() > 7 && cells.Objects(7, row) == 8 &&
            state.ColorAnalog != 0)
            paint.textColour = state.ColorAnalog;
    } else if (column == 2 && cells.ColCount() > 7 && cells.Objects(7, row) == 9) {
        // Column 2 of a row whose column 7 object is 9 shows this fixed text in maroon instead of
        // its own.
        paint.text = QStringLiteral("Нет в семестре");
        paint.replaceText = true;
        paint.textColour = kMaroonColour;
    }
}

void briefColours(const TGridAccess &cells, int column, int row, bool selected,
                  const TGridPaintState &state, TCellPaint &paint) {
    // Column 4's text gives the kind; selected cells keep the grid's own text colour.
    if (column == 1 && !selected && state.ColorAnalog != 0) {
        const QString kind = cells.Cells(4, row);
        if (kind == QLatin1String("AN"))
            paint.textColour = state.ColorAnalog;
        else if (state.ShowElectro && kind == QLatin1String("EL"))
            paint.textColour = kOliveColour;
    }
    if (state.AccessAddDbnList && !state.CurrentPaneUniversityOrReaders &&
        IsRecordRow(TPaneGrid::LinkBrief, cells, row) && cells.Objects(5, row) > 0) {
        // Column 5's object is taken as the fill colour number; on a selected cell the text is
        // written black.
        paint.fillColour = cells.Objects(5, row);
        if (selected)
            paint.textColour = kBlackColour;
    }
}

} // namespace

// In the left and right tables a positive MFN object makes a record row. In the link table the
// test is at least 1, and in the other grids it is a non-empty column 1.
bool IsRecordRow(TPaneGrid grid, const TGridAccess &cells, int row) {
    if (row < 1 || row >= cells.RowCount())
        return false;
    switch (grid) {
    case TPaneGrid::LeftTable:
    case TPaneGrid::RightTable:
        return cells.Objects(0, row) > 0;
    case TPaneGrid::LinkTable:
        return cells.Objects(0, row) >= 1;
    default:
        return !cells.Cells(1, row).isEmpty();
    }
}

TCellPaint PaneCellPaint(TPaneGrid grid, const TGridAccess &cells, int column, int row,
                         bool selected, const TGridPaintState &state) {
    TCellPaint paint;
    // Column 0 is handled before the title row, so the mark column's title gets the Title picture
    // and never a sort marker.
    if (column == 0) {
        markColumn(grid, cells, row, paint);
        return paint;
    }
    if (row == 0) {
        sortMarker(grid, column, state, paint);
        return paint;
    }
    if (grid == TPaneGrid::LinkTable)
        linkTableColours(cells, column, row, state, paint);
    else if (grid == TPaneGrid::LinkBrief)
        briefColours(cells, column, row, selected, state, paint);
    return paint;
}
