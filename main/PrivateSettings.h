// The personal settings without their window: the rows of the settings
// worksheet, the value each row shows, the nine private values, the lines
// Apply sends back with "8", and what the main window takes over afterwards.
#pragma once

#include "common/ServerValues.h"
#include "common/StringList.h"

#include <array>
#include <string>
#include <vector>

class TBooksState;

// One row of the settings worksheet (ten lines a row after its count line).
struct TPrivateSettingRow {
    std::string Key;       // a [PRIVATE] key or one of the special keys
    std::string Name;      // shown in column 0
    int Mode = 0;          // input mode: 7 radio choice, 1 menu, 2 dictionary ...
    // The mode's parameter (a menu name and the like); for a radio row the
    // window puts its menu's text here when it reads the worksheet.
    std::string Parameter;
    std::string Check;     // format control; "!" + name runs a built-in check
    std::string Help;      // shown under the grid
    std::string Multiple;  // multiple-choice entry
};
// The rows of the worksheet's lines (count line first, as the file holds them).
std::vector<TPrivateSettingRow> ParsePrivateWorksheet(const TStringList &lines);

// The value a row of the key shows: the [PRIVATE] value, or the special
// key's own form (AccessRdr "1" while reader access is off, RecUpdifBatch
// the batch actualisation as "1"/"0").
std::string ShownPrivateValue(const TBooksState &state, const std::string &key);

// The nine private values: name and value, [PRIVATE] PRPARNAMEn / PRPARVALUEn.
struct TPrivateValue {
    std::string Name;
    std::string Value;
};
using TPrivateValues = std::array<TPrivateValue, 9>;
TPrivateValues ReadPrivateValues();
// The [PRIVATE] key of private value n: "PRPARVALUE" + n.
std::string PrivateValueKey(int n);
// Ctrl+n in an editor: private value n takes the value in the workstation
// ini and in the changed-settings list, so that the exit sends it back with
// the other [PRIVATE] lines. A line of that key already in the list (an
// Apply's) takes the value where it stands, so the value stored last is the
// one sent; otherwise the line is added at the end, after a "[PRIVATE]"
// header unless the list's last section already is [PRIVATE]. A value that
// cannot stand on its line (a line break) is refused and nothing is written.
TServerValue StorePrivateValue(TBooksState &state, int n, const std::string &value);

// A row of the first page as the user left it.
struct TPrivateSettingValue {
    std::string Key;
    std::string Value;
};

// The first name or value Apply would send that a settings line cannot carry:
// a line break in it would start a line of its own, a key or a section the
// user never set (the server and the ini read each line apart). An accepted
// value when every one can go.
TServerValue RefusedPrivateValue(const TPrivateValues &values,
                                 const std::vector<TPrivateSettingValue> &rows);

// Apply: appends "[PRIVATE]", the nine name and value pairs, a line per row
// by its key, the six always-sent lines and, with an AccessRdr row, "[MAIN]"
// and its line to the changed-settings list; writes the same values into the
// workstation ini and the settings held in the state.
void ApplyPrivateSettings(TBooksState &state, const TPrivateValues &values,
                          const std::vector<TPrivateSettingValue> &rows);

// What the personal-settings launcher takes over from the workstation ini
// after the window closed. The private database as the status bar shows it
// ("DBN", then ", " and [PRIVATE] DatFinOs when set).
struct TPrivateTakeOver {
    std::string DatabaseText;
    bool AccessRdrChanged = false;
};
TPrivateTakeOver TakeOverPrivateSettings(TBooksState &state, bool accessRdrBefore);
