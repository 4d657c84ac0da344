// The record of one pane of the main window: the database open in it, its
// menus and format choice, the worksheet loaded for the entry forms and the
// reading state of its hits. The main window keeps three, indexed by the
// current pane index: 0 the left (search) pane, 1 the link pane, 2 the right
// (transfer) pane.
#pragma once

#include "common/StringList.h"

#include <array>
#include <string>
#include <vector>

// The state byte of a pane.
inline constexpr unsigned char kPaneCreated = 255;
inline constexpr unsigned char kPaneOpened = 3;

// One parsed line of the pane's worksheet, as the entry forms use it.
struct TWorksheetLineRecord {
    std::array<std::string, 10> entries;
    bool protectedLine = false;
};

struct TEntryContext {
    // Emptied whenever a database is opened in the pane.
    TStringList ScratchList;
    // The lines of the pane's current worksheet, in the layout LoadWorksheetMy makes.
    TStringList WorksheetLines;
    // The format-choice table: pairs of key value and upper-case format name;
    // the first entry's object is the tag, the second's the key width.
    TStringList FormatChoice;
    // The format-choice file's first line when it is a choice expression, not a tag.
    std::string ChoiceFormat;
    unsigned char State = kPaneCreated;
    // Formatted hit lines (MFN, "#" and text), the MFN also the object.
    TStringList BriefLines;
    // 1 when the pane's list comes from a query.
    int QueryFlag = 0;
    // Hits the server reported (0 or less: none).
    int HitTotal = 0;
    // Hits loaded into BriefLines; -1 when a portion brought no further hits.
    int BriefPosition = 0;
    // Link pane: for a search over several databases, the database of each
    // brief line (same index); empty for a search of the pane's database.
    TStringList BriefDatabases;
    // Formatted rows of the pane's table view.
    TStringList TableRows;
    int TablePosition = 0;
    int TableSort = 0;
    // Cleared when a database is opened; the third (kEditorChangedFlag) is
    // raised by the one-page worksheet dialog when its value edit changes and
    // is handed to the record editor as its changed flag.
    static constexpr int kEditorChangedFlag = 2;
    std::array<unsigned char, 3> Flags{};
    std::array<int, 2> Counters{};
    // The parsed worksheet lines of the entry forms; emptied with every worksheet load.
    std::vector<TWorksheetLineRecord> WorksheetLineRecords;
    // Page names of the current worksheet.
    TStringList PageNames;
    // The display-format list (upper-case code, " - ", description), the
    // first entry's object the index of the chosen entry.
    TStringList FormatMenu;
    // The second format list, in the same form.
    TStringList SecondMenu;
    // The database's next MFN minus 1.
    int MaxMfn = 0;
    // The database open in the pane.
    std::string DbName;
    // A record of the pane's database read for a command.
    TStringList RecordList;
    // Job files of the pane's commands are read here.
    TStringList JobLines;
    // The autoinput job ([Main] AutoInFile), read before the pane's first write.
    TStringList AutoInputJob;
};

// A record of the text viewer: five texts, left empty by the main window.
struct TDisplayContext {
    std::array<std::string, 5> Texts;
};
