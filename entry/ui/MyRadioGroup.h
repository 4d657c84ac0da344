// The radio-choice cell editor (input mode 7): ten radio buttons on a host
// panel showing the items of a menu, the checked one giving the value.
#pragma once

#include "entry/RadioChoice.h"

#include <array>
#include <functional>

class QKeyEvent;
class QRadioButton;
class QWidget;

struct TMyRadioGroup {
    QWidget *hostPanel = nullptr;
    std::array<QRadioButton *, kRadioChoiceButtons> buttons{};
    TRadioChoiceState state;
    // The editors' handlers: a click (also when a button is checked from code)
    // and a key pressed on a button, true when the editor took it (the button
    // and the window then see nothing of it).
    std::function<void(QRadioButton *)> onClick;
    std::function<bool(QRadioButton *, QKeyEvent *)> onKey;
};

// Ctrl+Left or Ctrl+Right on a button: a key the record editor, the subfield
// editor and the table input hand to their cell key handler and then drop,
// whether the handler used it or not, so that it never checks the next button.
bool RadioCtrlArrowMy(const QKeyEvent &event);

// Creates the ten buttons on the host panel (button i has the property "Tag"
// i and lies at the panel's top); count 0, nothing checked, no value.
void InitRadioChoiceMy(TMyRadioGroup &group, QWidget *hostPanel,
                       std::function<bool(QRadioButton *, QKeyEvent *)> onKey,
                       std::function<void(QRadioButton *)> onClick);
// Deletes the buttons and empties the items.
void FreeRadioChoiceMy(TMyRadioGroup &group);
// Fills and checks the buttons from a menu text in wire-line form (see
// FillRadioChoiceState); the checked button runs the click handler.
bool FillRadioChoiceMy(TMyRadioGroup &group, const std::string &value,
                       const std::string &itemsText);
// Sizes the buttons in use side by side over the host panel's height and shows
// the panel. Every button is as wide as the widest needs: its circle and whole
// caption in the buttons' font with a blank's room after it, or the caption's
// characters at characterWidth pixels (see RadioChoiceButtonWidth) when that
// is more; the panel's width shared by the buttons when it is less.
void LayoutRadioChoiceMy(TMyRadioGroup &group, int characterWidth = kRadioCharacterWidth);
// Checks the first button in use whose code equals the code (case ignored).
void SelectRadioChoiceMy(TMyRadioGroup &group, const std::string &code);
// How every editor shows a cell's value (8-bit) in its radio choice, filled
// from the menu text: the button of the value's code checked. An empty value
// in a new row or occurrence (one that holds nothing yet) checks the first
// button, and the result is true: the cell takes that code (the group's
// value), so that what the row shows checked is what it stores. Any other
// value that is none of the codes (a stored code the menu lacks, a subfield
// the stored occurrence lacks) checks no button and stays untouched until a
// button is chosen; the group's value is then the cell's. The click handler
// runs for a checked button, as FillRadioChoiceMy runs it.
bool ShowRadioValueMy(TMyRadioGroup &group, const std::string &value, const std::string &itemsText,
                      bool newEntry);
// Gives the buttons a value back (Esc on a changed radio cell): the button of
// its code checked, or none when it is none of the codes; the group's value
// becomes it. The click handler runs for a checked button.
void RestoreRadioValueMy(TMyRadioGroup &group, const std::string &value);
// The widget that takes the choice's focus: the checked button, or the first
// in use when none is checked; the host panel when the choice has no buttons.
QWidget *RadioChoiceFocusMy(const TMyRadioGroup &group);
// The focus to that widget, so that the editor's keys reach it.
void FocusRadioChoiceMy(TMyRadioGroup &group);
// The focus to an editor's cell editor that is shown: the radio choice, the
// mask edit or the text edit, in that order; `otherwise` (when given) when
// none is.
void FocusCellEditorMy(TMyRadioGroup &radio, QWidget *mask, QWidget *edit,
                       QWidget *otherwise = nullptr);
// The width a host panel needs to show every button of a menu text side by
// side with its whole caption: the buttons' width as LayoutRadioChoiceMy
// makes it with no panel to share (measured in the font of the host panel,
// the application's font without one) times their number; 0 for an empty
// menu.
int RadioChoiceFitWidthMy(const std::string &itemsText, int characterWidth = kRadioCharacterWidth,
                          const QWidget *hostPanel = nullptr);
