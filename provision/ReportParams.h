// The report parameter grid without its widgets: the selection worksheet
// (".wss") whose rows the grid shows, the values a row starts with, the rows
// a picked value fills, the input mode a format gives (mode 17) and which rows
// are read-only.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>
#include <vector>

class TWorkstationSettings;

// Entries of a worksheet row (ten lines each).
enum TWorksheetEntry {
    kEntryCode = 0,      // one character: the subfield code of the row's value
    kEntryName = 1,      // shown in column 0
    kEntryMode = 4,      // input mode; a leading "!" protects the row
    kEntryModeParam = 5, // the mode's parameter (for mode 7 the choice pairs)
    kEntrySlot = 6,      // slot pattern
    kEntryHelp = 7,      // help text
    kEntryPrefix = 8,    // search prefix (KoPart4New.wss: a format giving the initial value)
    kEntryMultiple = 9,  // multiple-choice entry, also the picker's result format
};

// The worksheet of the grid: its lines without the first (the row count),
// ten per row; the object of a row's mode line is 1 when the row is protected.
struct TSelectionWorksheet {
    std::string FileName;
    TStringList Lines;
    int RowCount = 0;

    // Entry e of row r (rows from 1); empty beyond the lines.
    const std::string &Entry(int row, int entry) const { return Lines[10 * (row - 1) + entry]; }
    bool Protected(int row) const { return Lines.Objects(10 * (row - 1) + kEntryMode) == 1; }
    // The input mode as a number (0 when not a number).
    int Mode(int row) const;
    // The first character of the row's code, 0 when it has none.
    char CodeChar(int row) const;
};

// What a loaded row shows: columns 1 (value), 2 (prefix) and 3 (slot pattern).
struct TParamRowCells {
    QString Value;
    std::string Prefix;
    std::string Slot;
};

// What the initial values are made from.
struct TParamLoadContext {
    bool DiagnosticsOn = false;                 // [Main] ShoeDebug: the ":" row shows "1"
    std::string AdditionalMenu;                 // [PRIVATE] AddDbnListName: the "@" row's value
    const TStringList *ScratchRecord = nullptr; // KoPart4New.wss formats run over it
};

// Reads "fileName" from the database's folder (through the client file cache)
// and fills the worksheet and the rows' cells: the names, prefixes and slot
// patterns, the protected rows, the diagnostics and database-menu rows, and
// in "KoPart4New.wss" the initial values its formats give. 0 when loaded,
// non-zero when the worksheet is missing or empty.
int LoadSelectionWorksheet(const std::string &database, const std::string &fileName,
                           const TParamLoadContext &context, TSelectionWorksheet &worksheet,
                           std::vector<TParamRowCells> &cells);

// A value picked for the current row (UTF-8): every subfield "^c" whose code c
// is a row's code (in either case) goes into that row, decoded, and leaves the
// value; what remains, when not empty, becomes the current row's value.
// values holds column 1 of rows 1 to n (index 0 is row 1).
void DistributePickedValue(const TSelectionWorksheet &worksheet, int currentRow, std::string value,
                           std::vector<QString> &values);

// Input mode 17: the mode and parameter a format gives for the row.
struct TFormatInputMode {
    enum Kind { Mode, Message, Invalid } kind = Invalid;
    int mode = -1;
    std::string parameter;
    QString message; // Message: the text to show; Invalid: the refusal
};
// The input modes a format may give.
bool IsFormatGivenModeAllowed(int mode);
// Runs the row's mode parameter (a leading "@" names a format file) over a
// copy of the scratch record with one field 1001 of every row's value, in the
// report's database, and reads its first output line.
TFormatInputMode ResolveFormatInputMode(const TSelectionWorksheet &worksheet,
                                        const std::vector<QString> &values,
                                        const TStringList &scratchRecord,
                                        const std::string &database,
                                        const std::string &modeParameter);

// Typing is refused on a row when [Main] AdvEntry is on or the row is protected.
bool IsRowReadOnly(const TWorkstationSettings &settings, const TSelectionWorksheet &worksheet,
                   int row);

// The heading of the grid's name column: its rows are the report's parameters.
QString ParameterHeading();
// The picker window's caption for a row: message 315, a colon, a blank and
// the row's name between quotation marks, as the worksheet editors title
// their pickers.
QString PickerCaption(const std::string &rowName);
