// How the record-entry library's editors open a value picker. Every picker
// (the value-choice window, the multi-choice pickers, the rubricator, the
// thesaurus and authority pickers, the external-program form, the navigator
// in picker mode, the table input, the subfield editor, the server file list)
// is one window made once on first use. An editor fills a TPickerCall with
// the fields the picker reads, opens it with OpenPicker and reads the
// results only when the modal result is 1.
//
// Most pickers live in a folder above the editor (pickers/), and the
// navigator's picker mode is the program's to hand over, so they are reached
// through this table: the program registers each picker's opener
// once at start-up. A kind without an opener has no tool: the editors hide
// its button (HasPicker).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

enum class TPickerKind {
    ValueChoice,    // TAdvEntryForm: menu, dictionary, rubricator, memo, tree pages
    MultiMenu,      // TMultiMnuForm
    MultiTerm,      // TMultiTrmForm
    MultiTree,      // TMultiTreForm
    Rubricator,     // TMultiRubForm
    ExternalInput,  // TExtInputForm
    Authority,      // TAthrForm
    Thesaurus,      // TTezForm
    Navigator,      // TWebNavigatorForm in picker mode
    TableInput,     // TTBIForm
    SubfieldEditor, // TWSSForm
    FileList,       // TFileListForm
    UpMenu,         // TUpMnuForm: the menu of menus (F4); the chosen code in CurrentValue
};

// The fields an editor sets before a picker is shown, and the results the
// picker leaves after OK. Texts are as the pickers' own tables give them:
// 8-bit (code page 1251) texts in std::string unless the comment says UTF-8.
struct TPickerCall {
    QString Caption;
    int InputMode = 0;
    std::string InputParam;
    std::string ResultFormat;
    bool AllowMultiple = false;
    // UTF-8: the memo page's text, the external program's values; for the
    // table input the record editor's value edit (field 1001 of a mode-17 format).
    std::string CurrentValue;
    std::string AdvMemo; // the memo page's text (UTF-8)
    int HelpContext = 0;

    // The rubricator picker.
    std::string RubricatorDatabase, RubricatorPrefix;
    // The navigator in picker mode; its addresses are UTF-8, as the navigator keeps them.
    int NavigatorMode = 0;
    std::string StartUrl, LastUrl;
    // The navigator keeps the address it was last on instead of LastUrl, so
    // that a start address it showed before opens on the page left there.
    bool KeepLastUrl = false;
    // The table input and the subfield editor write the working record
    // themselves: the field, the occurrence and the sub-worksheet.
    std::string SubWorksheet;
    int FieldTag = 0;
    int Occurrence = 0;
    int OccurrenceKind = 0;
    std::string Database;
    int NavigationRequest = 0; // the subfield editor's request to move on (set by the editor)
    // The subfield editor closed because a plug-in function replaced the whole record.
    bool RecordReplaced = false;
    int PendingKey = 0; // a character typed into the field's empty cell, for the first row
    // The server file list.
    std::vector<std::string> Masks;
    int PathCode = 0;
    std::string ChosenSubFolder;

    // Results: one item per chosen value, or one joined text when
    // ResultFormat is set (the rules of JoinByResultFormat).
    std::vector<std::string> SelectedValues;
};

// Opens the picker modally with the calling editor as owner; returns its modal
// result (1 for OK). Registered by the picker's own module.
using TPickerOpener = std::function<int(TPickerCall &call, QWidget *owner)>;

void RegisterPicker(TPickerKind kind, TPickerOpener opener);
bool HasPicker(TPickerKind kind);
// 0 when no opener is registered for the kind.
int OpenPicker(TPickerKind kind, TPickerCall &call, QWidget *owner);
// Forgets every opener (tests).
void ClearPickersForTest();

// Shows a picker modally, then gives the keyboard back to its owner.
int ShowModalForKeyboard(QDialog *dialog, QWidget *owner);

// Joins several chosen values into one field value by a ResultFormat:
// "D" pre "|" post wraps each value, "L^" with two or more codes gives each
// value its subfield code, "L" prefixes each value, "R" puts the separator
// between values, any other first character concatenates; empty when the
// list or the format is empty. withCodes false is the rule of the pickers
// that know no code form (thesaurus, authority file, navigator): every "L"
// argument is a prefix.
std::string JoinByResultFormat(const std::vector<std::string> &values,
                               const std::string &resultFormat, bool withCodes = true);
