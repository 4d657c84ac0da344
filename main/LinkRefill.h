// The link pane's refill: a selection in the left pane clears the link pane
// at once and schedules the refill; the refill finds and reads the selected
// record, makes the link key and the link query with the search item's
// formats, counts the hits of the link database and shows them as a brief
// list or as a table, and ends with the totals.
//
// The logic works on the state and on the link pane's view (TLinkPaneView):
// the main window implements the view with its widgets, the tests with grids
// held in memory.
#pragma once

#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/StringList.h"

#include <QString>
#include <string>

class TBooksState;
class TGridAccess;

// The formats of the left pane's search item that lead to the link pane, as
// the kinds of the left and the link database choose them.
struct TLinkItem {
    // Prefix of the left dictionary's terms.
    std::string SearchPrefix;
    // Makes the link key ("*": the term shown; "@name": a format file).
    std::string KeyFormat;
    // Makes the terms of the link query; empty: the pane links the item to itself.
    std::string SearchFormat;
    // The pane's title.
    std::string TitleFormat;
    // The hits' brief format (empty: [Main] BriefPft or BriefPftKO).
    std::string BriefFormat;
    // The link table's worksheet, upper-cased with ".WSS" (empty: a brief list);
    // its columns and row format are the panes' (state.Views).
    std::string TableWorksheet;
    // The item's semester format and value; HasSemester when the item has an
    // entry in the semester-format list.
    bool HasSemester = false;
    std::string SemesterFormat;
    std::string SemesterValue;
};

// The link item of a search item index from the left pane's current item
// lists (state.Views.Items, chosen by the kinds of the left and link database).
TLinkItem CurrentLinkItem(const TBooksState &state, int itemIndex);

// The link query: each non-empty line an exact search term, joined by "+"; a
// line the format framed in double quotes itself gives the term it frames.
// Refused at the first term that cannot stand as one (a double quote, a line
// break, a trailing "$").
TSearchTermValue MakeLinkQuery(const TStringList &terms);

// The link key from the UTF-8 text a key format gave: leading blanks removed
// from both forms, every apostrophe from the 8-bit form, and the prefix that
// puts the key into field 991 of every record the server formats
// ("&unifor('+M" + key + "'),"; empty for an empty key format or a key holding a line break).
struct TLinkKey {
    std::string Utf8;
    std::string Ansi;
    std::string Prefix;
};
TLinkKey MakeLinkKey(std::string_view utf8, bool hasKeyFormat);
// That prefix for a key (8-bit, without apostrophes) as the start of a
// condition; refused when the key cannot be a literal.
TSequentialCondition LinkKeyPrefix(std::string_view keyAnsi);

// When a format file's name gets ".pft": when it has no "." at all, or (the
// brief format of a record that links to itself) when it holds neither ".pft"
// nor ".PFT", so that "KV.BRIEF" reads "KV.BRIEF.pft".
enum class TPftExtension { UnlessDotted, UnlessNamed };

// The text of a format entry: "@name" reads the format file (".pft" appended
// as the rule says) from the database's folder, each line cut at its first
// "/*" outside quotes, the lines joined without separator; any other entry is
// the format itself.
std::string FormatEntryText(const std::string &entry, const std::string &database,
                            TPftExtension extension = TPftExtension::UnlessDotted);

// What the refill does to the link pane's widgets. Grids are the link brief
// list (StrgLink) and the link table (StrgTabLink).
class TLinkPaneView {
public:
    virtual ~TLinkPaneView() = default;
    virtual TGridAccess &BriefGrid() = 0;
    virtual TGridAccess &TableGrid() = 0;
    // Rows of the default height that fit the grid's client area.
    virtual int FittingRows(bool table) const = 0;

    // Wait cursor on; the pane's panels back to their state before a fill:
    // totals and key panels hidden, the refinement note hidden unless kept.
    virtual void BeginRefill(bool keepRefinement) = 0;
    // Normal cursor; row 1 of the brief list current.
    virtual void EndRefill() = 0;
    virtual void SetTitle(const QString &title) = 0;
    virtual QString Title() const = 0;
    // The totals panel with a caption (shown), or hidden; the tool tip says
    // why a count of the caption was not made.
    virtual void ShowTotalsPanel(bool shown, const QString &caption = {},
                                 const QString &toolTip = {}) = 0;
    // The link table shown (special: built whole, with its own colour), or the brief list.
    virtual void ShowTableMode(bool special) = 0;
    virtual void ShowBriefMode() = 0;
    // The link table's colour once it is filled: the special table's own, else
    // the active pane's colour when the link pane is active, else the window
    // colour (whatever colour the table before it had).
    virtual void ColourTable(bool special) = 0;
    // The special table was filled: its scroll bar replaces the brief one.
    virtual void ShowWholeTable() = 0;
    // Self-link special table: the single-record commands are hidden.
    virtual void HideRecordCommands() = 0;
    virtual void SetTablePaging(bool previous, bool next) = 0;
    // BriefRecScrollBar: enabled with its range, or disabled (and the key panel hidden).
    virtual void SetBriefScrolling(bool enabled, int maximum, int pageStep) = 0;
    // PanelLinkResize.
    virtual void Resize() = 0;
};

// The selection's part of the state: the link pane's lists, marks, filters
// and flags emptied, the further databases dropped. (The window empties the
// grids and restarts the refill's timer.)
void ClearLinkPaneForSelection(TBooksState &state);

// The refill for the row of the left grid (the term list, or the record table
// when leftTable), over the further databases of dbList when it is not null,
// with the link database linkDb and the left search item itemIndex. Runs with
// the current pane index 1. The totals follow (ShowLinkTotals).
void FillLinkPane(TBooksState &state, TLinkPaneView &view, const TGridAccess &leftGrid,
                  bool leftTable, int row, const TStringList *dbList, const std::string &linkDb,
                  int itemIndex);
