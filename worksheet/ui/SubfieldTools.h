// The tools of a subfield row, as the subfield editor and the table input
// open them by the row's input mode: the pickers of the picker table, the
// local file input, and mode 17 (a format that names the real tool). The
// caller spreads the value it gets over its rows.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>
#include <vector>

class QWidget;

struct TSubfieldToolRequest {
    QString Caption;          // the value-choice window's and multi-choice pickers' caption
    std::string Name;         // the row's name (entry 1): the navigator's caption
    int Mode = 0;             // entry 4, "!" removed
    std::string Parameter;    // entry 5
    std::string ResultFormat; // entry 9
    std::string CurrentValue; // the editor's text (UTF-8)
    std::string Database;
    TStringList Record;     // the record a mode-17 format runs on
    std::string FieldValue; // the subfield editor's field as built now (UTF-8)
    int FieldTag = 0;
    int Occurrence = 0;
};

// True when the mode has a tool here (its picker is registered). `table`
// selects the table input's rules, else the subfield editor's.
bool SubfieldRowHasTool(int mode, const std::string &resultFormat, bool table);

// Opens the tool of the request's mode; true with the chosen value (UTF-8)
// after OK. Mode 17 runs its format first and shows its message or a refused
// mode in a warning box.
bool RunSubfieldTool(const TSubfieldToolRequest &request, QWidget *owner, bool table,
                     std::string &value);

// F3 of the table input: several values (UTF-8), each for a row of its own.
// `spread` tells whether each value is spread over its row or goes into the
// current column.
bool RunMultiRowTool(const TSubfieldToolRequest &request, QWidget *owner,
                     std::vector<std::string> &values, bool &spread);
