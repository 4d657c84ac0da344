// Helpers that the record-entry library's dialogs share beside those of
// controls/ (IsRequestInProgressMy, ShowClippedTextHint, SortGridByColumn ...):
// the creation step with the library's font, the hot keys of the pickers'
// search edits, starting an external program, and the RTF clean-up of rich
// displays.
#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QTextEdit;
class QWidget;

// The creation step of every dialog of the library: its texts from the message
// table, then the library's font name and charset, which WsInit reads from the
// workstation ini. Returns the library's font size, which the dialog gives its
// main text controls when it is not 8 points.
int localizeLibraryForm(QWidget *form);

// What a picker's search edit tells the hot keys: the list its paging keys
// move (the list of the picker's current page; null when none) and the
// search that runs at once after a scanned barcode.
struct TKeyEditHooks {
    std::function<QWidget *()> list;
    std::function<void()> search;
};
// The picker registers its search edit once; the entry goes with the edit.
void RegisterKeyEdit(QWidget *edit, TKeyEditHooks hooks);

// The hot keys of a Unicode edit or combo box (a QLineEdit or a QComboBox):
// F6 retypes the selection (or the whole text) in the other keyboard layout
// and switches the system to its next layout, F7 swaps the letters' case, F12
// takes a barcode from the barcode window into the selection, runs the
// picker's search and sends Enter; in a registered search edit Page Up, Page
// Down, Up and Down without Alt go to the picker's list. The key is set to 0
// when it was taken.
void HandleEditHotkey(QWidget *control, int &key, Qt::KeyboardModifiers modifiers);

// F6 and F7 of an editor: the selection of the edit, or its whole text when
// nothing is selected, retyped in the other keyboard layout (switchLayout) or
// with its letters' case swapped; the caret stays where it was. A retyping
// then switches the system to its next keyboard layout.
void RetypeEditText(QLineEdit *edit, bool switchLayout);
// F12 of an editor: the barcode window; true with the scanned text after OK.
bool ScanBarcode(QString &text);

// The text a cell editor takes by itself on a line or subfield row whose
// values come only through its tool. Where typed characters are refused the
// edit is read-only, which also keeps out its undo, a drop and the paste of
// the X11 selection; where only pastes are refused (a mask edit that [Main]
// AdvEntry alone protects still takes typed digits) it takes no drop and no
// middle-button paste. Values the tool gives are set by the code, which a
// read-only edit still takes.
void LockCellEditorToTool(QLineEdit *edit, bool typingRefused, bool pastesRefused);

// True for Qt's own editing keys that remove or replace an edit's text: the
// usual ones and, on X11, Ctrl+K, Ctrl+U and the word deletions. A protected
// cell's writable mask edit refuses them.
bool KeyDeletesText(const QKeyEvent *key);

// Starts the command line as a new process, its words split as a shell would
// split them but without a shell (no redirections, pipes or expansions). With
// bit 0 of flags the record editor window is disabled and the event loop runs
// until the program ends. The process id, or -1 when it did not start.
// showMode is the caller's window show mode; a desktop program opens its own
// windows as it chooses.
long long RunExternalProgram(const QString &commandLine, int showMode, int flags);

// The edit's content as RTF, cleaned of one level of escaping (a "{" text put
// into the edit as plain text becomes RTF again); the stream is replaced.
void NormalizeRtfStream(QTextEdit *edit, QByteArray &stream);
