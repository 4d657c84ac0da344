// The tools of a subfield row, as the subfield editor and the table input
// open them by the row's input mode: the pickers of the picker table, the
// local and server file inputs, and mode 17 (a format that names the real
// tool). The caller spreads the value it gets over its rows. Also what both
// editors share around them: the inline prompt beside the current cell, the
// record editor's insert command and the menu of menus.
#pragma once

#include "common/StringList.h"

#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QObject;
class QTimer;
class QWidget;
class TAdvInlineHost;

struct TSubfieldToolRequest {
    QString Caption;          // the value-choice window's and multi-choice pickers' caption
    std::string Name;         // the row's name (entry 1): the navigator's caption
    int Mode = 0;             // entry 4, "!" removed
    std::string Parameter;    // entry 5
    std::string ResultFormat; // entry 9
    std::string CurrentValue; // the editor's text (UTF-8)
    std::string Database;
    TStringList Record; // the record a mode-17 format runs on
    // Field 1001 of a mode-17 format (UTF-8): the subfield editor's field as
    // built now; the record editor's value edit for the table input.
    std::string FieldValue;
    int FieldTag = 0;
    int Occurrence = 0;
};

// True when the mode has a tool here (its picker is registered). `table`
// selects the table input's rules, else the subfield editor's.
bool SubfieldRowHasTool(int mode, const std::string &resultFormat, bool table);

// Opens the tool of the request's mode; true with the chosen value (UTF-8)
// after OK. Mode 17 runs its format first and shows its message or a refused
// mode in a warning box. Mode 14 (also named by a mode-17 format) is the
// caller's plug-in call: false, with its parameter in `pluginParameter`.
bool RunSubfieldTool(const TSubfieldToolRequest &request, QWidget *owner, bool table,
                     std::string &value, std::optional<std::string> *pluginParameter = nullptr);

// F3 of the table input: several values (UTF-8), each for a row of its own.
// `spread` tells whether each value is spread over its row or goes into the
// current column. Mode 14 as in RunSubfieldTool.
bool RunMultiRowTool(const TSubfieldToolRequest &request, QWidget *owner,
                     std::vector<std::string> &values, bool &spread,
                     std::optional<std::string> *pluginParameter = nullptr);

// The inline prompt of the subfield editor and the table input: the value-
// choice window's page of a row's menu or dictionary lent to a panel beside
// the current cell.

// A panel of the editor that holds the lent page (hidden at first).
QWidget *MakePromptPanel(QWidget *parent, const char *name);
// The editor's one-shot timers of the prompt (10 ms after typing, one second
// in an empty cell with [Main] AutoService).
QTimer *MakePromptTimer(QObject *parent, const char *name, int interval);
// Closes the host's open prompt when the focus moved to another control of
// the editor's window than its text editor and the prompt's panel.
void ClosePromptOnFocusLoss(TAdvInlineHost *host, QWidget *window, QWidget *edit, QWidget *panel);
// True when a row of this mode and result format (entry 9) may open the
// prompt: [MAIN] PRNEWADV on, no prompt open, mode 1, 2 or 15 and no entry 9.
bool PromptAllowedFor(int mode, const std::string &resultFormat);
// Lends the page of the mode, with the row's parameter and the editor's text
// (UTF-8) as the current value, to the panel at the geometry (in the panel's
// parent). False, with nothing lent, while the prompt was closed in this
// cell or is docked, while the value-choice window is shown as a dialog (its
// page stays there), or when the mode has no page.
bool OpenPromptPanel(TAdvInlineHost *host, QWidget *panel, const QRect &geometry, int mode,
                     const std::string &parameter, const std::string &currentValue);
// Hides the panel and gives the page back; the prompt counts as closed in
// this cell.
void ClosePromptPanel(TAdvInlineHost *host, QWidget *panel);
// Copies every change of the editor's text into the page's search edit while
// the host's prompt is open, so that the list follows the text: typed, or put
// in by a key (F6, F7, a private value) or a double click. A change made
// while placing() answers true only shows a cell's text and is not copied.
void FollowPromptText(const TAdvInlineHost *host, QLineEdit *edit,
                      std::function<bool()> placing = {});

// A key of the editor while its prompt is open. Up, Down, PgUp and PgDn
// (without Alt) first make the lent list active (pink) and then move in it;
// Esc closes the prompt; Enter accepts the list's value when the list is
// active, else closes the prompt, and then acts as Enter in the editor.
enum class TPromptKey { NotTaken, Consumed, ThenEnter };
TPromptKey PromptListKey(const TAdvInlineHost *host, int key, bool alt);

// A paste key (IsPasteKey) in an editor's text editor: the record editor's
// insert command (the clipboard's first line, or a picture in a picture
// line), prepared for the editor in front. False without a record editor.
bool InsertThroughEntryMenu(QLineEdit *edit);

// F4: the menu of menus; true with the value chosen through it after OK.
bool ChooseFromMenuOfMenus(QWidget *owner, QString &value);
