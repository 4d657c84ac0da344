/*
 * Builds and drives the radio-choice cell editor: a fixed set of kRadioChoiceButtons radio buttons
 * is created once on a host panel, and their captions, visibility and checked state are refreshed
 * from a TRadioChoiceState filled from a menu text. InitRadioChoiceMy must run before the other
 * functions, which use the stored button pointers, and FreeRadioChoiceMy deletes the buttons
 * again. Key presses on any button go through one shared event filter to the group's onKey
 * handler. Clicks by the user and checks made from code both end in onClick, so an editor has a
 * single path for the chosen item. Button widths come from RadioChoiceButtonWidth, fed with the
 * caption lengths and the widest measured button.
 */
#include "entry/ui/MyRadioGroup.h"

#include "common/Codecs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

// Hands a button's key presses to the group's key handler. A key the handler
// took goes no further: Esc that gave a row its value back must not reach the
// dialog as well, which would close it as Cancel does.
class TRadioKeyFilter : public QObject {
public:
    // The group is held by reference, so it has to stay where it is for as long as the filter,
    // which is parented to the host panel, lives.
    TRadioKeyFilter(TMyRadioGroup &group, QObject *parent) : QObject(parent), group_(group) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only key presses are offered to the handler. When it returns true, the event stops here,
        // so neither the button nor the dialog sees it; every other event goes through the default
        // filter.
        if (event->type() == QEvent::KeyPress && group_.onKey &&
            group_.onKey(static_cast<QRadioButton *>(watched), static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    TMyRadioGroup &group_;
};

// The width of count buttons sharing the panel (see RadioChoiceButtonWidth):
// buttonAt gives the button that shows caption i, whose characters are counted
// and which is measured for its circle and whole caption in its own font, with
// a blank's room before the next button's circle.
int buttonsWidth(int count, int panelWidth, int characterWidth,
                 const std::function<const QRadioButton &(int)> &buttonAt) {
    // lengths feeds RadioChoiceButtonWidth's character rule. measured keeps the widest size hint
    // plus one average character, so hints of 60 and 80 pixels with a 6-pixel average character
    // give 86.
    std::vector<int> lengths;
    int measured = 0;
    for (int i = 0; i < count; ++i) {
        const QRadioButton &button = buttonAt(i);
        lengths.push_back(static_cast<int>(button.text().size()));
        measured =
            std::max(measured, button.sizeHint().width() + button.fontMetrics().averageCharWidth());
    }
    return RadioChoiceButtonWidth(lengths, panelWidth, characterWidth, measured);
}

// Puts the check on button index alone, or on none when index is -1, then records it in the state.
// It walks all kRadioChoiceButtons, hidden ones included, so no button left over from an earlier
// menu stays checked; onClick runs only for a real index.
void check(TMyRadioGroup &group, int index) {
    for (int i = 0; i < kRadioChoiceButtons; ++i) {
        QRadioButton *button = group.buttons[static_cast<std::size_t>(i)];
        // Exclusive buttons cannot all be unchecked; the group keeps the rule itself.
        button->setAutoExclusive(false);
        button->setChecked(i == index);
        button->setAutoExclusive(true);
    }
    group.state.checkedIndex = index;
    if (index >= 0 && group.onClick)
        group.onClick(group.buttons[static_cast<std::size_t>(index)]);
}

} // namespace

bool RadioCtrlArrowMy(const QKeyEvent &event) {
    return (event.modifiers() & Qt::ControlModifier) &&
           (event.key() == Qt::Key_Left || event.key() == Qt::Key_Right);
}

// Buttons and filter are parented to the host panel; the click lambda captures the group by
// reference, so the group must not move after this call.
void InitRadioChoiceMy(TMyRadioGroup &group, QWidget *hostPanel,
                       std::function<bool(QRadioButton *, QKeyEvent *)> onKey,
                       std::function<void(QRadioButton *)> onClick) {
    group.hostPanel = hostPanel;
    group.onKey = std::move(onKey);
    group.onClick = std::move(onClick);
    // A fresh state means count 0, so the buttons only get shown and captioned by
    // FillRadioChoiceMy.
    group.state = TRadioChoiceState();
    auto *filter = new TRadioKeyFilter(group, hostPanel);
    for (int i = 0; i < kRadioChoiceButtons; ++i) {
        auto *button = new QRadioButton(hostPanel);
        button->setObjectName(QStringLiteral("RadioChoice%1").arg(i));
        // The "Tag" property is how a click handler turns a button back into its item index, as
        // TTBIFormMy's handler does with property("Tag").
        button->setProperty("Tag", i);
        button->move(0, 0);
        button->installEventFilter(filter);
        QObject::connect(button, &QRadioButton::clicked, hostPanel, [&group, button, i] {
            // A user click records the index before onClick runs, so the state matches what check
            // would leave after a check made from code.
            group.state.checkedIndex = i;
            if (group.onClick)
                group.onClick(button);
        });
        group.buttons[static_cast<std::size_t>(i)] = button;
    }
}

void FreeRadioChoiceMy(TMyRadioGroup &group) {
    // Each pointer is nulled after delete, so a second call deletes nothing.
    for (QRadioButton *&button : group.buttons) {
        delete button;
        button = nullptr;
    }
    group.state = TRadioChoiceState();
}

bool FillRadioChoiceMy(TMyRadioGroup &group, const std::string &value,
                       const std::string &itemsText) {
    // FillRadioChoiceState sets count, captions and checkedIndex; its result, whether the value
    // was among the codes, is what this returns.
    const bool found = FillRadioChoiceState(group.state, value, itemsText);
    for (int i = 0; i < kRadioChoiceButtons; ++i) {
        QRadioButton *button = group.buttons[static_cast<std::size_t>(i)];
        // Buttons past count are hidden but kept for the next menu.
        const bool used = i < group.state.count;
        button->setVisible(used);
        if (used)
            button->setText(AnsiToWide(RadioChoiceCaption(group.state, i)));
    }
    // check runs onClick for the button checked, so filling the editor can write into the cell
    // unless the handler guards against that.
    check(group, group.state.checkedIndex);
    return found;
}

void LayoutRadioChoiceMy(TMyRadioGroup &group, int characterWidth) {
    // Every used button gets the same width and lies at x = width * i, so with a width of 70 the
    // third button starts at 140; with count 0 nothing is placed but the panel is still shown.
    const int width = buttonsWidth(group.state.count, group.hostPanel->width(), characterWidth,
                                   [&group](int i) -> const QRadioButton & {
                                       return *group.buttons[static_cast<std::size_t>(i)];
                                   });
    for (int i = 0; i < group.state.count; ++i)
        group.buttons[static_cast<std::size_t>(i)]->setGeometry(width * i, 0, width,
                                                                group.hostPanel->height());
    group.hostPanel->show();
}

void SelectRadioChoiceMy(TMyRadioGroup &group, const std::string &code) {
    const int index = RadioChoiceIndexOf(group.state, code);
    // A code that is none of the items (index -1) leaves the current check alone.
    if (index >= 0)
        check(group, index);
}

bool ShowRadioValueMy(TMyRadioGroup &group, const std::string &value, const std::string &itemsText,
                      bool newEntry) {
    // A found value is already checked by the fill; an empty menu has nothing to check. Both
    // return false.
    if (FillRadioChoiceMy(group, value, itemsText) || group.state.count == 0)
        return false;
    // Here the value was not found: an empty value in a new entry keeps the button the fill
    // checked, and true tells the caller to store that code.
    if (value.empty() && newEntry)
        return true;
    // Any other unknown value unchecks every button, and the group's value keeps it, so
    // editorValue-style readers still get the stored text.
    check(group, -1);
    group.state.value = value;
    return false;
}

void RestoreRadioValueMy(TMyRadioGroup &group, const std::string &value) {
    // The value is stored before check, so a handler run by check already sees it; with index -1,
    // check unchecks all and runs no handler.
    group.state.value = value;
    check(group, RadioChoiceIndexOf(group.state, value));
}

QWidget *RadioChoiceFocusMy(const TMyRadioGroup &group) {
    if (group.state.count == 0)
        return group.hostPanel;
    // checkedIndex -1 becomes 0, the first button.
    const int index = std::max(group.state.checkedIndex, 0);
    return group.buttons[static_cast<std::size_t>(index)];
}

void FocusRadioChoiceMy(TMyRadioGroup &group) {
    if (group.state.count > 0)
        RadioChoiceFocusMy(group)->setFocus();
}

void FocusCellEditorMy(TMyRadioGroup &radio, QWidget *mask, QWidget *edit, QWidget *otherwise) {
    // The radio panel is tried first, then the mask, then the text edit; otherwise may be null,
    // and then nothing takes the focus.
    if (radio.hostPanel->isVisible())
        FocusRadioChoiceMy(radio);
    else if (mask->isVisible())
        mask->setFocus();
    else if (edit->isVisible())
        edit->setFocus();
    else if (otherwise)
        otherwise->setFocus();
}

int RadioChoiceFitWidthMy(const std::string &itemsText, int characterWidth,
                          const QWidget *hostPanel) {
    // A throwaway state and one probe button, recaptioned for each item, stand in for the real
    // group, so no editor is touched. The value is empty because only count and captions matter
    // here.
    TRadioChoiceState state;
    FillRadioChoiceState(state, std::string(), itemsText);
    QRadioButton probe;
    if (hostPanel)
        probe.setFont(hostPanel->font());
    // No panel to share: every button as wide as the widest needs.
    return state.count * buttonsWidth(state.count, std::numeric_limits<int>::max(), characterWidth,
                                      [&](int i) -> const QRadioButton & {
                                          probe.setText(AnsiToWide(RadioChoiceCaption(state, i)));
                                          return probe;
                                      });
}
