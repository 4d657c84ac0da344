// User modes: functions of plug-in libraries that the library's staff write
// themselves, named in [USERMODE] of the workstation ini. The main window
// offers each as a button of its user-mode tool bar (and, by the entry's
// group, as an item of its Service or Help menu); a click hands the records
// chosen in the active pane to the function.
//
// A plug-in function has the C signature
//     int f(const char *input, char *output, int size);
// input is the chosen records, one wire line each followed by CR LF, as one
// zero-terminated 8-bit text; output is a buffer of size + 1 bytes, zero-filled
// before the call, into which the function writes a zero-terminated text of at most
// size bytes; size is [USERMODE] BUFSIZE (default 32000). The main
// window uses neither the output nor the result.
//
// A library name written with a leading "*" chose the register calling
// convention (arguments in EAX, EDX and ECX) on the 32-bit platform the
// settings were first written for. x86-64 Linux has one C calling convention:
// such a library is called like any other and must export the C signature.
//
// Libraries are loaded only under the names the settings give (as the
// system's loader finds them: a name without a folder is looked for in the
// loader's folders), once each while the program runs (format/PluginLibrary.h).
#pragma once

#include "common/StringList.h"

#include <string>
#include <vector>

class TBooksState;
class TIniFile;
struct TChosenRecords;
struct TPaneView;

struct TUserModeEntry {
    // The library as written (with its "*") and the exported function.
    std::string Library;
    std::string Function;
    // Kept for the worksheet editors; the main window's call does not use it.
    std::string Pft;
    // 0 the Service menu, 1 the Help menu also get an item; other values: the tool bar only.
    int Group = -1;
    std::string Icon;
    // The button's hint and the menu item's caption.
    std::string Name;
};

// The entries of [USERMODE] (UMNUMB of them, numbered from 0) in ascending
// number; an entry without a library or a function is skipped.
std::vector<TUserModeEntry> ReadUserModes(const TIniFile &ini);

// The entry's library, loaded on first use; null when it cannot be loaded.
void *LoadUserModeLibrary(const TUserModeEntry &entry);

// The input of a call: with a query its first [DISPLAY] MaxShowPortion hits,
// each formatted as the whole record; with MFNs each record read with "C".
// One line per record: the record list's lines, each followed by CR LF, as a
// wire line (the tags are not part of it). The pane's record list is used on the way.
void BuildUserModeInput(TBooksState &state, const TChosenRecords &chosen, TStringList &input);

// The plug-in call with a buffer of bufSize + 1 bytes (a negative size counts
// as 0); output gets the buffer's text split into lines. False after an error
// box naming the library or the function when either is missing.
bool RunUserModeFunctionMy(const TUserModeEntry &entry, const TStringList &input,
                           TStringList &output, int bufSize);

// A click on the entry's button or menu item: nothing while a request runs;
// the active pane becomes the current one; a read-only database is refused
// (message 1021); the chosen records of the view become the input and the
// function is called with [USERMODE] BUFSIZE as read now.
void UserModeButtonClick(TBooksState &state, const TUserModeEntry &entry, const TPaneView &view);

// The records a user mode takes from the view: the marks, and in the left
// pane's term list without marked terms the current row's term.
TChosenRecords UserModeRecords(const TBooksState &state, const TPaneView &view);
