// The tools behind a worksheet line's input mode, as every editor of the
// record-entry library opens them: the record editor's tool button and F3,
// the subfield editor's tool button and the table input's cells. An editor
// describes its row (mode, parameter, result format, field name, current
// text) in a TValueToolCall; OpenValueTool opens the mode's picker through
// the table of worksheet/ui/PickerCalls.h and leaves the chosen value.
//
// The editor then puts the value where its own rules say (the record
// editor's value edit, the subfield rows, the table cell). Input mode 14
// (plug-in functions) applies its output to the editor in front, which the
// editor describes through TUserModeTarget.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>
#include <vector>

class QWidget;

// The row of an editor whose tool is opened.
struct TValueToolCall {
    int InputMode = 0;        // entry 4
    std::string InputParam;   // entry 5 (8-bit)
    std::string ResultFormat; // entry 9: several values joined by it; empty for one value
    QString FieldName;        // entry 1, for the captions
    // The caption's message number: 299 in the record editor and the table
    // input, 315 in the subfield editor.
    int CaptionMessage = 299;
    // The value edit's text: the value-choice window's CurrentValue, the
    // external program's current value, and the memo's text in editors that
    // keep no record of their own (the record editor passes the stored
    // occurrence here for mode 4).
    QString CurrentText;

    // Mode 17: the format runs on a copy of this record (with field 1001
    // holding Mode17Value, UTF-8, when it is not empty) with this database.
    const TStringList *Record = nullptr;
    std::string Database;
    std::string Mode17Value;
    // How a mode-17 answer is read: the record editor's way (also the table
    // input's, which asks it) allows 1-6, 8 and 10-16 and opens nothing for
    // an answer without a ","; the subfield editor's has no mode 5 (it opens
    // no further editor) and reads an answer without a "," as the mode alone.
    bool Mode17ByRecordEditor = true;
    // The navigator picker: the record editor empties its last address, the
    // subfield editor keeps it.
    bool KeepNavigatorLastUrl = false;

    // Results after a taken value.
    QString Value;
    // The value came from a file input (modes 12 and 16): an 8-bit text
    // whose subfield "A" names the file's extension for binary values.
    bool FromFileInput = false;
    // The mode and parameter the tool finally ran with (after mode 17).
    int FinalMode = 0;
    std::string FinalParam;
};

// True when the line's mode has a tool the button can open (a mode whose
// picker has no opener has none). Mode 3 with a result format has none.
bool HasValueTool(int inputMode, const std::string &resultFormat);

// Opens the tool of the row's mode with the editor as owner. True when a
// value was taken (the picker's OK, a file chosen); the value is in
// call.Value. Mode 4 returns the memo's text. Mode 5 (the subfield editor),
// mode 14 (RunUserModeFunction) and mode 99 are not opened here.
bool OpenValueTool(TValueToolCall &call, QWidget *owner);

// F3: the tool of the row's mode for several values, each returned as its
// own UTF-8 value (the result format is not used). Mode 4 gives the memo's
// lines; mode 8 sends CurrentText (every occurrence followed by CR LF) and an
// answer beginning with "!" sets replaceAll (the field's occurrences are
// deleted before the values are appended). Mode 5 (the table input) is the
// editor's own. False when nothing was chosen.
bool OpenMultiValueTool(TValueToolCall &call, QWidget *owner, std::vector<std::string> &values,
                        bool &replaceAll);

// Mode 17: the format of the parameter ("@" + a format file, or the format
// text) on the record; "mode,info" for an allowed mode, else empty after a
// warning box (an "@" answer shows its own text; any other mode
// "Недопустимый метод ввод - " + the number).
std::string EvalInputModeFormat(const TValueToolCall &call, const std::string &parameter);
// Mode 17 as every editor follows it: the format in `param` run as above;
// for an allowed mode true with `mode` and `param` replaced by the mode and
// its info (empty when the subfield editor's answer is a mode number alone),
// else false after the warning box.
bool FollowInputModeFormat(const TValueToolCall &call, int &mode, std::string &param);
// A call of mode 17 takes the mode and parameter its format answers (other
// modes are left as they are); false, after the warning, when the answer
// names no mode the caller may open.
bool ResolveInputModeFormat(TValueToolCall &call);

// A parameter beginning with "@" names a format file: its first output line
// on the record with the database; any other parameter is returned as it is.
std::string ResolveFormatParam(const std::string &parameter, const TStringList &record,
                               const std::string &database);
// Mode 13: the navigator's start address from the line's parameter (8-bit,
// resolved as above), in UTF-8 as the navigator reads its addresses; a
// format's output line is taken as it comes.
std::string NavigatorStartUrl(const std::string &parameter, const TStringList &record,
                              const std::string &database);

// Mode 12: local files through the file dialog seam. kind,filter; kinds 0
// names, 1 paths, 2 a text file's content, 3 binary values. The result is an
// 8-bit text with "\", "{" and "}" escaped; empty after a cancel.
std::string ChooseFilesInput(const std::string &parameter, bool multi, QWidget *owner);
// Mode 16: server files (kind,path code,database,masks); empty while the
// server file list has no window.
std::string ChooseServerFileInput(const std::string &parameter, bool multi,
                                  const std::string &currentDatabase, QWidget *owner);

// The editor in front as a plug-in function (mode 14) reaches it.
class TUserModeTarget {
public:
    virtual ~TUserModeTarget() = default;
    // The current value of the editor ("*" input format), UTF-8.
    virtual std::string CurrentValueUtf8() = 0;
    // The record the input formats run on and result 1 replaces.
    virtual TStringList &WorkingRecord() = 0;
    virtual std::string Database() = 0;
    // The result format of the current line (entry 9).
    virtual std::string LineResultFormat() = 0;
    // Disables the editor while the function runs.
    virtual void SetBusy(bool busy) = 0;
    // Result 1: the working record now holds the output record.
    virtual void RecordReplaced() = 0;
    // Results 2 and 3: the output's lines (UTF-8), not empty, already joined
    // into one line when the line's result format is set.
    virtual void ApplyLines(int result, const std::vector<std::string> &lines) = 0;
};

// Calls the plug-in function named by the parameter ("[*]library,function,
// input format") with the request code; returns the function's result, or
// -1 after an error box (library, function or format).
int RunUserModeFunction(TUserModeTarget &target, const std::string &parameter,
                        const std::string &requestCode);
