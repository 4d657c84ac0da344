/*
 * Provides two floating keyboards for the record editor and its dialogs: a language keyboard whose
 * keys follow a chosen layout and shift state, and a code keyboard of 128 character keys from a
 * chosen character set. Neither takes the focus; a click becomes a key press and release sent to
 * the focused control of the current target window. Shared state in the anonymous namespace ties
 * the two together: the target, the editor window and the editor's two switch boxes.
 * InitVirtualKeyboards must run first to create the keyboards and wire the boxes.
 * AttachVirtualKeyboards then moves them over any window, an application-wide filter handles Alt+K
 * and Alt+V, and a watcher returns them to the editor when a dialog hides.
 */
#include "worksheet/ui/VirtualKeyboards.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/TextEscapes.h"
#include "server/ServerFiles.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Both are null until InitVirtualKeyboards creates them, and DestroyVirtualKeyboards resets them.
TKBVirtualForm *KBVirtualForm = nullptr;
TCodeKeyboard *CodeKeyboard = nullptr;

namespace {

// The window typed into and placed beside; it is a QPointer, so it reads as null once that window
// is deleted.
QPointer<QWidget> target;
// The record editor window, where the keyboards return when another target hides.
QPointer<QWidget> editorWindow;
// The editor's switch boxes; their checked state decides whether AttachVirtualKeyboards shows a
// keyboard.
QPointer<QCheckBox> codeSwitch, languageSwitch;

// Typing goes to the target's focused control; the keyboards themselves
// never take the focus.
void focusTarget() {
    // Hands activation back to the target after a click on a keyboard, so that typing continues
    // there.
    if (target && target->isVisible())
        target->activateWindow();
}

void typeInto(int key, const QString &text) {
    if (!target)
        return;
    // Falls back to the target window itself when none of its controls has the focus.
    QWidget *control = target->focusWidget() ? target->focusWidget() : target.data();
    // A character is sent as key 0 carrying its text; editing keys use their Qt key code. Both
    // events are delivered synchronously.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(control, &release);
}

// The base size of each key at 100 %: its width (height 22 pixels).
int keyWidth(int key) {
    // Widths are scaled by SetKeyboardScale: at 150 % the space bar becomes 300 by 33 pixels and
    // an ordinary key 33 by 33.
    switch (key) {
    case vkb::kBackspace:
    case vkb::kEnter:
        return 44;
    case vkb::kTab:
        return 33;
    case vkb::kCaps:
        return 38;
    case vkb::kLeftShift:
        return 28;
    case vkb::kRightShift:
        return 50;
    case vkb::kSpace:
        return 200;
    case vkb::kAltGr:
        return 44;
    default:
        return 22;
    }
}
constexpr int kKeyHeight = 22;

// Rows of the language keyboard by key numbers.
const std::vector<std::vector<int>> &keyRows() {
    // Built once: key numbers 0 to 53 in four rows of 14, 14, 13 and 13, then a fifth row with
    // space and AltGr.
    static const std::vector<std::vector<int>> rows = [] {
        std::vector<std::vector<int>> r(5);
        for (int k = 0; k <= 13; ++k)
            r[0].push_back(k);
        for (int k = 14; k <= 27; ++k)
            r[1].push_back(k);
        for (int k = 28; k <= 40; ++k)
            r[2].push_back(k);
        for (int k = 41; k <= 53; ++k)
            r[3].push_back(k);
        r[4] = {vkb::kSpace, vkb::kAltGr};
        return r;
    }();
    return rows;
}

// These four keys get checkable buttons, which show the shift state kept in keys_.
bool isToggleKey(int key) {
    return key == vkb::kCaps || key == vkb::kLeftShift || key == vkb::kRightShift ||
           key == vkb::kAltGr;
}

// Set while Alt+K or Alt+V switches a keyboard: the hot key attaches the
// keyboards to its own window, not to the record editor.
bool switchingByHotkey = false;

// The letter key of an Alt+letter by its place, whatever the layout (the
// Russian one reports Alt+K as "Л").
int altLetter(const QKeyEvent *event) {
    return AltLetterKey(event->key(), event->modifiers());
}

bool isHotkey(const QKeyEvent *event) {
    // Alt must be held and the letter, found by its place, must be K or V.
    return (event->modifiers() & Qt::AltModifier) &&
           (altLetter(event) == Qt::Key_K || altLetter(event) == Qt::Key_V);
}

// Alt+K and Alt+V reach the keyboards from every library window while the
// record editor runs. They are taken on their first delivery, to whichever
// control has the focus: a line edit would otherwise type the letter, and a
// shortcut of the window would take the key before it.
class HotkeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        // Only key presses and shortcut overrides matter, and only while the editor window is
        // visible; all other events pass on.
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !editorWindow ||
            !editorWindow->isVisible())
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Watched objects that are not widgets, and other keys, pass on untouched.
        if (!widget || !isHotkey(key))
            return false;
        QWidget *form = widget->window();
        // An open menu or drop-down list is no window to type into.
        if (form->windowType() == Qt::Popup)
            return false;
        // A key on a keyboard's own window switches for the window it types into.
        for (QWidget *keyboard : {static_cast<QWidget *>(CodeKeyboard),
                                  KBVirtualForm ? KBVirtualForm->KBPanel0 : nullptr})
            if (keyboard && form == keyboard)
                form = target ? target.data() : editorWindow.data();
        // Accepting the override stops the window's shortcuts from consuming the key, so the press
        // follows and is handled below.
        if (type == QEvent::ShortcutOverride) {
            // Claimed here, so that the key press itself comes to this filter.
            key->accept();
            return true;
        }
        // ToggleKeyboardHotkey refuses when the matching switch box is missing, and the key then
        // goes on as usual.
        if (!ToggleKeyboardHotkey(form, key))
            return false;
        key->accept();
        return true;
    }
};
// Created once, on the application, by InitVirtualKeyboards.
QPointer<HotkeyFilter> hotkeys;

// A keyboard's first place: beside the window it types into, off its tool bar
// and off the other keyboard when that one is shown.
QRect firstPlace(QWidget *keyboard, QWidget *form) {
    QRect other;
    // Only a visible keyboard other than this one is kept out of the way; otherwise other stays an
    // empty rectangle.
    QWidget *const both[] = {CodeKeyboard, KBVirtualForm ? KBVirtualForm->KBPanel0 : nullptr};
    for (QWidget *k : both)
        if (k && k != keyboard && k->isVisible())
            other = k->frameGeometry();
    const QWidget *window = form->window();
    // The screen's available area, or an empty rectangle when the window has no screen.
    const QRect room = window->screen() ? window->screen()->availableGeometry() : QRect();
    // The last argument tells KeyboardPlace whether this is the language keyboard.
    return vkb::KeyboardPlace(keyboard->size(), window->frameGeometry(), room, other,
                              keyboard != CodeKeyboard);
}

void floatOver(QWidget *keyboard, QWidget *form) {
    // A child of the target, so that a modal target does not block it; it
    // keeps its place on screen.
    const bool placed = keyboard->testAttribute(Qt::WA_WState_Created);
    // Once created, a keyboard keeps its current geometry; only its first showing computes a
    // place.
    const QRect place = placed ? keyboard->geometry() : firstPlace(keyboard, form);
    if (keyboard->parentWidget() != form)
        keyboard->setParent(form, keyboard->windowFlags());
    keyboard->setGeometry(place);
    keyboard->show();
    keyboard->raise();
}

// When a target other than the editor hides (a dialog closes), the keyboards
// go back to the editor before the dialog can take them down with it.
class TargetWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only the hide of the current target counts, and never when the target is the editor
        // itself.
        if (event->type() == QEvent::Hide && watched == target.data() && target != editorWindow) {
            // Removed first, so the watcher stops listening to the dialog once it has acted.
            watched->removeEventFilter(this);
            QWidget *home = editorWindow;
            for (QWidget *keyboard : keyboards())
                if (keyboard && keyboard->parentWidget() == watched) {
                    const bool shown = keyboard->isVisible();
                    keyboard->setParent(home, keyboard->windowFlags());
                    // A keyboard that was showing is shown again only if the editor is visible;
                    // otherwise it stays hidden under the editor.
                    if (shown && home && home->isVisible())
                        keyboard->show();
                }
            target = home;
        }
        return false;
    }
    static std::vector<QWidget *> keyboards();
};
QPointer<TargetWatcher> watcher;

} // namespace

// --- the language keyboard ---

TKBVirtualForm::TKBVirtualForm(QWidget *parent) : QWidget(parent) {
    // The keys live in KBPanel0, a parentless tool window that stays on top and accepts no focus.
    // The form only owns it and handles its events.
    setObjectName(QStringLiteral("KBVirtualForm"));
    KBPanel0 =
        new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    KBPanel0->setObjectName(QStringLiteral("KBPanel0"));
    KBPanel0->setAttribute(Qt::WA_ShowWithoutActivating);
    KBPanel0->setWindowTitle(QStringLiteral("Языковая ВК"));
    TopPanel = new QWidget(KBPanel0);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    LangLabel = new QLabel(QStringLiteral("Язык"), TopPanel);
    LangLabel->setObjectName(QStringLiteral("LangLabel"));
    LangComboBox = new QComboBox(TopPanel);
    LangComboBox->setObjectName(QStringLiteral("LangComboBox"));
    LangComboBox->setFocusPolicy(Qt::NoFocus);
    KBScalePlusSpeedButton = new QToolButton(TopPanel);
    KBScalePlusSpeedButton->setObjectName(QStringLiteral("KBScalePlusSpeedButton"));
    KBScalePlusSpeedButton->setText(QStringLiteral(">"));
    KBScalePlusSpeedButton->setToolTip(QStringLiteral("Увеличить"));
    KBScaleMinusSpeedButton = new QToolButton(TopPanel);
    KBScaleMinusSpeedButton->setObjectName(QStringLiteral("KBScaleMinusSpeedButton"));
    KBScaleMinusSpeedButton->setText(QStringLiteral("<"));
    KBScaleMinusSpeedButton->setToolTip(QStringLiteral("Уменьшить"));
    // Scaling starts at 100 %, the minimum, so shrinking is disabled from the start.
    KBScaleMinusSpeedButton->setEnabled(false);
    // Speed buttons, like the keys: the focus stays in the editor.
    KBScalePlusSpeedButton->setFocusPolicy(Qt::NoFocus);
    KBScaleMinusSpeedButton->setFocusPolicy(Qt::NoFocus);
    auto *top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(2, 2, 2, 2);
    top->addWidget(LangLabel);
    top->addWidget(LangComboBox, 1);
    top->addWidget(KBScaleMinusSpeedButton);
    top->addWidget(KBScalePlusSpeedButton);
    KBPanel = new QWidget(KBPanel0);
    KBPanel->setObjectName(QStringLiteral("KBPanel"));
    auto *rows = new QVBoxLayout(KBPanel);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(1);
    for (const std::vector<int> &row : keyRows()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(1);
        for (const int key : row) {
            auto *button = new QToolButton(KBPanel);
            button->setObjectName(QStringLiteral("KB%1").arg(key));
            button->setFocusPolicy(Qt::NoFocus);
            // Only CapsLock, both Shifts and AltGr are checkable.
            button->setCheckable(isToggleKey(key));
            // KB is indexed by key number, the same numbers keyRows and vkb use.
            KB[key] = button;
            line->addWidget(button);
            // Each button passes its key number to KBClick.
            connect(button, &QToolButton::clicked, this, [this, key] { KBClick(key); });
        }
        line->addStretch();
        rows->addLayout(line);
    }
    auto *layout = new QVBoxLayout(KBPanel0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(KBPanel);
    // activated fires only on a user's choice, not on setCurrentIndex, so InitKeyboard calls
    // LangComboBoxChange itself.
    connect(LangComboBox, &QComboBox::activated, this, &TKBVirtualForm::LangComboBoxChange);
    connect(KBScalePlusSpeedButton, &QToolButton::clicked, this,
            &TKBVirtualForm::KBScalePlusSpeedButtonClick);
    connect(KBScaleMinusSpeedButton, &QToolButton::clicked, this,
            &TKBVirtualForm::KBScaleMinusSpeedButtonClick);
    localizeLibraryForm(KBPanel0);
    // Watches the floating window to catch its close.
    KBPanel0->installEventFilter(this);
    // Kept as a QPointer so that the destructor deletes the window only if it still exists.
    panel_ = KBPanel0;
}

TKBVirtualForm::~TKBVirtualForm() {
    // Deleting through a null pointer does nothing when the window is already gone.
    delete panel_.data();
}

bool TKBVirtualForm::eventFilter(QObject *watched, QEvent *event) {
    // Closing the floating window switches the keyboard off.
    if (watched == KBPanel0 && event->type() == QEvent::Close && languageSwitch)
        languageSwitch->setChecked(false);
    return QWidget::eventFilter(watched, event);
}

void TKBVirtualForm::InitKeyboard(const TStringList &languageList) {
    // Order matters: the list is filled, the first language selected and the captions drawn before
    // the window is hidden and sized at 100 %.
    FillLanguageList(languageList);
    LangComboBox->setCurrentIndex(0);
    LangComboBoxChange();
    KBPanel0->hide();
    SetKeyboardScale(100);
}

void TKBVirtualForm::FillLanguageList(const TStringList &languageList) {
    LangComboBox->clear();
    for (const auto &[name, layout] : vkb::LanguageItems(languageList))
        LangComboBox->addItem(name, layout);
}

int TKBVirtualForm::Layout() const {
    // The layout number stored with the current item, or 0 when the list is empty.
    return LangComboBox->currentIndex() >= 0 ? LangComboBox->currentData().toInt() : 0;
}

void TKBVirtualForm::ShowLayoutState(int layout, int state) {
    for (int key = 0; key <= vkb::kAltGr; ++key) {
        QToolButton *button = KB[key];
        const QString caption = vkb::KeyCaption(layout, key, state);
        // A key with no caption in this layout and state is blanked and disabled, unless it is a
        // checked toggle key, which stays usable so it can be released.
        if (caption.isEmpty()) {
            if (!button->isChecked()) {
                button->setText(QString());
                button->setEnabled(false);
            }
            continue;
        }
        button->setEnabled(true);
        button->setText(caption);
    }
}

void TKBVirtualForm::showShiftKeys() {
    // The blockers keep this sync from emitting signals while the buttons are set from keys_.
    const QSignalBlocker a(KB[vkb::kCaps]), b(KB[vkb::kLeftShift]), c(KB[vkb::kRightShift]),
        d(KB[vkb::kAltGr]);
    KB[vkb::kCaps]->setChecked(keys_.Caps);
    KB[vkb::kLeftShift]->setChecked(keys_.LeftShift);
    KB[vkb::kRightShift]->setChecked(keys_.RightShift);
    KB[vkb::kAltGr]->setChecked(keys_.AltGr);
}

void TKBVirtualForm::LangComboBoxChange() {
    // Changing language clears every shift key and draws the plain state 0.
    keys_ = vkb::TShiftKeys{};
    showShiftKeys();
    ShowLayoutState(Layout(), 0);
    focusTarget();
}

void TKBVirtualForm::KBClick(int key) {
    focusTarget();
    QChar character;
    // ClickKey updates keys_ and tells what the click produces. A checkable button has already
    // toggled itself, so showShiftKeys puts it back in line with keys_.
    const vkb::TKeyAction action = vkb::ClickKey(keys_, Layout(), key, character);
    showShiftKeys();
    switch (action) {
    case vkb::TKeyAction::Character:
        typeInto(0, QString(character));
        break;
    case vkb::TKeyAction::Backspace:
        typeInto(Qt::Key_Backspace, QString());
        break;
    case vkb::TKeyAction::Tab:
        typeInto(Qt::Key_Tab, QStringLiteral("\t"));
        break;
    case vkb::TKeyAction::Enter:
        typeInto(Qt::Key_Return, QStringLiteral("\r"));
        break;
    case vkb::TKeyAction::None:
        break;
    }
    // Captions are redrawn for the new shift state, for example after Shift has been released by
    // typing.
    ShowLayoutState(Layout(), keys_.State);
}

void TKBVirtualForm::SetKeyboardScale(int percent) {
    scale_ = percent;
    QFont font = KBPanel->font();
    // The font is 8 points at 100 %, so 150 % gives 12, and it never goes below 6.
    font.setPointSize(std::max(6, 8 * percent / 100));
    for (int key = 0; key <= vkb::kAltGr; ++key) {
        KB[key]->setFixedSize(keyWidth(key) * percent / 100, kKeyHeight * percent / 100);
        KB[key]->setFont(font);
    }
    // The floating window shrinks or grows to fit the new key sizes.
    KBPanel0->adjustSize();
}

void TKBVirtualForm::KBScalePlusSpeedButtonClick() {
    // Steps of 25 from 100 to 200 %, five scales in all; each button is enabled only while its
    // direction has room left.
    SetKeyboardScale(std::min(200, scale_ + 25));
    KBScalePlusSpeedButton->setEnabled(scale_ < 200);
    KBScaleMinusSpeedButton->setEnabled(true);
    focusTarget();
}

void TKBVirtualForm::KBScaleMinusSpeedButtonClick() {
    SetKeyboardScale(std::max(100, scale_ - 25));
    KBScaleMinusSpeedButton->setEnabled(scale_ > 100);
    KBScalePlusSpeedButton->setEnabled(true);
    focusTarget();
}

// --- the code keyboard ---

TCodeKeyboard::TCodeKeyboard(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    // Unlike the language keyboard, this widget is itself the floating tool window.
    setObjectName(QStringLiteral("FlyUnicodePanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Виртуальная клавиатура"));
    FlyUnicodeTopPanel = new QWidget(this);
    FlyUnicodeTopPanel->setObjectName(QStringLiteral("FlyUnicodeTopPanel"));
    Label1 = new QLabel(QStringLiteral("Набор"), FlyUnicodeTopPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    LanguageComboBox = new QComboBox(FlyUnicodeTopPanel);
    LanguageComboBox->setObjectName(QStringLiteral("LanguageComboBox"));
    LanguageComboBox->setFocusPolicy(Qt::NoFocus);
    for (const auto &[name, number] : vkb::CharacterSets())
        LanguageComboBox->addItem(name, number);
    KeyBoardSpinUp = new QToolButton(FlyUnicodeTopPanel);
    KeyBoardSpinUp->setObjectName(QStringLiteral("KeyBoardSpinButtonUp"));
    KeyBoardSpinUp->setArrowType(Qt::UpArrow);
    KeyBoardSpinDown = new QToolButton(FlyUnicodeTopPanel);
    KeyBoardSpinDown->setObjectName(QStringLiteral("KeyBoardSpinButtonDown"));
    KeyBoardSpinDown->setArrowType(Qt::DownArrow);
    // The spin button's halves are speed buttons: the focus stays in the editor.
    KeyBoardSpinUp->setFocusPolicy(Qt::NoFocus);
    KeyBoardSpinDown->setFocusPolicy(Qt::NoFocus);
    KeyBoardCheckBox = new QCheckBox(FlyUnicodeTopPanel);
    KeyBoardCheckBox->setObjectName(QStringLiteral("KeyBoardCheckBox"));
    KeyBoardCheckBox->setToolTip(QStringLiteral("Язык в соответствии с переключателем клавиатуры"));
    KeyBoardCheckBox->setFocusPolicy(Qt::NoFocus);
    KeyBoardLabel = new QLabel(FlyUnicodeTopPanel);
    KeyBoardLabel->setObjectName(QStringLiteral("KeyBoardLabel"));
    KeyBoardLabel->setMinimumWidth(24);
    QFont large = KeyBoardLabel->font();
    large.setPointSize(14);
    KeyBoardLabel->setFont(large);
    auto *top = new QHBoxLayout(FlyUnicodeTopPanel);
    top->setContentsMargins(2, 2, 2, 2);
    top->addWidget(Label1);
    top->addWidget(LanguageComboBox, 1);
    auto *spin = new QVBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(KeyBoardSpinUp);
    spin->addWidget(KeyBoardSpinDown);
    top->addLayout(spin);
    top->addWidget(KeyBoardCheckBox);
    top->addWidget(KeyBoardLabel);
    KeyBoardPanel = new QWidget(this);
    KeyBoardPanel->setObjectName(QStringLiteral("KeyBoardPanel"));
    // Leaves room for 128 keys of 18 pixels, 16 per row in 8 rows.
    KeyBoardPanel->setMinimumSize(16 * 18, 8 * 18);
    const QString fontName = WsState().Settings.FontName;
    for (int i = 0; i < 128; ++i) {
        auto *button = new QToolButton(KeyBoardPanel);
        button->setObjectName(QStringLiteral("CodeKey%1").arg(i));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        // The font named in the settings, or the button's own family when none is set.
        QFont font(fontName.isEmpty() ? button->font().family() : fontName);
        font.setPointSize(10);
        button->setFont(font);
        button->setMouseTracking(true);
        // The filter turns mouse moves and entries over a key into the character display.
        button->installEventFilter(this);
        CodeKeys[i] = button;
        connect(button, &QToolButton::clicked, this, [this, i] { CodeKeyClick(i); });
    }
    KeyBoardPanel->installEventFilter(this);
    KeyBoardCodeLabel = new QLabel(QStringLiteral("U+0000"), this);
    KeyBoardCodeLabel->setObjectName(QStringLiteral("KeyBoardCodeLabel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FlyUnicodeTopPanel);
    layout->addWidget(KeyBoardPanel, 1);
    layout->addWidget(KeyBoardCodeLabel);
    FlyUnicodeTimer = new QTimer(this);
    // Polls the keyboard layout every 10 ms while the box is ticked.
    FlyUnicodeTimer->setInterval(10);
    connect(FlyUnicodeTimer, &QTimer::timeout, this, &TCodeKeyboard::FlyUnicodeTimerTimer);
    connect(LanguageComboBox, &QComboBox::activated, this, &TCodeKeyboard::LanguageComboBoxChange);
    connect(KeyBoardCheckBox, &QCheckBox::clicked, this, &TCodeKeyboard::KeyBoardCheckBoxClick);
    connect(KeyBoardSpinUp, &QToolButton::clicked, this, &TCodeKeyboard::KeyBoardSpinButtonUpClick);
    connect(KeyBoardSpinDown, &QToolButton::clicked, this,
            &TCodeKeyboard::KeyBoardSpinButtonDownClick);
    localizeLibraryForm(this);
    // With the box unticked at creation, KeyBoardCheckBoxClick enables the controls and draws the
    // first set.
    LanguageComboBox->setCurrentIndex(0);
    KeyBoardCheckBoxClick();
    resize(300, 224);
}

void TCodeKeyboard::showSet(int number) {
    setNumber_ = number;
    for (int i = 0; i < 128; ++i) {
        const QChar c = vkb::CodeKeyCharacter(number, i);
        // Control characters show as their glyph characters.
        const QChar shown = c.unicode() < 32 ? QChar(0x2400 + c.unicode()) : c;
        CodeKeys[i]->setText(c.isNull()                              ? QString()
                             : QString(shown) == QStringLiteral("&") ? QStringLiteral("&&")
                                                                     : QString(shown));
        // The property holds the real character, the one a click types.
        CodeKeys[i]->setProperty("character", c.isNull() ? QString() : QString(c));
    }
}

void TCodeKeyboard::LanguageComboBoxChange() {
    if (LanguageComboBox->currentIndex() >= 0)
        showSet(LanguageComboBox->currentData().toInt());
    focusTarget();
}

void TCodeKeyboard::KeyBoardCheckBoxClick() {
    // Ticked: the set follows the system keyboard layout and manual choice is disabled.
    if (KeyBoardCheckBox->isChecked()) {
        const int page = vkb::CodePageOfLanguage(currentKeyboardLayout().languageId());
        // setCurrentIndex emits no activated, so the set itself is drawn by the timer; a page not
        // in the list leaves the box with no selection.
        LanguageComboBox->setCurrentIndex(LanguageComboBox->findData(page));
        LanguageComboBox->setEnabled(false);
        KeyBoardSpinUp->setEnabled(false);
        KeyBoardSpinDown->setEnabled(false);
        // Reset so that the timer's next comparison starts over.
        lastCodePage_ = 0;
        FlyUnicodeTimer->start();
    } else {
        LanguageComboBox->setEnabled(true);
        KeyBoardSpinUp->setEnabled(true);
        KeyBoardSpinDown->setEnabled(true);
        FlyUnicodeTimer->stop();
        // Unticked with no selection falls back to the first set.
        if (LanguageComboBox->currentIndex() < 0)
            LanguageComboBox->setCurrentIndex(0);
        LanguageComboBoxChange();
    }
    focusTarget();
}

void TCodeKeyboard::FlyUnicodeTimerTimer() {
    const int page = vkb::CodePageOfLanguage(currentKeyboardLayout().languageId());
    // Redraws only when the layout's code page has changed since the last tick.
    if (page == lastCodePage_)
        return;
    lastCodePage_ = page;
    showSet(page);
    LanguageComboBox->setCurrentIndex(LanguageComboBox->findData(page));
}

void TCodeKeyboard::KeyBoardSpinButtonDownClick() {
    const int count = LanguageComboBox->count();
    // With fewer than two sets there is nothing to step through.
    if (count < 2)
        return;
    const int next = LanguageComboBox->currentIndex() + 1;
    // Steps forward and wraps from the last set to the first.
    LanguageComboBox->setCurrentIndex(next >= count ? 0 : next);
    LanguageComboBoxChange();
}

void TCodeKeyboard::KeyBoardSpinButtonUpClick() {
    const int count = LanguageComboBox->count();
    if (count < 2)
        return;
    const int previous = LanguageComboBox->currentIndex() - 1;
    // Steps back and wraps from the first set to the last.
    LanguageComboBox->setCurrentIndex(previous < 0 ? count - 1 : previous);
    LanguageComboBoxChange();
}

void TCodeKeyboard::KeyBoardPanelResize() {
    const int width = KeyBoardPanel->width(), height = KeyBoardPanel->height();
    const int side = vkb::CodeKeySide(width, height);
    // A width of 288 with side 18 gives 16 keys per row, so key 20 lands at (72, 18); at least one
    // key per row.
    const int perRow = std::max(1, width / side);
    for (int i = 0; i < 128; ++i) {
        CodeKeys[i]->setGeometry((i % perRow) * side, (i / perRow) * side, side, side);
        QFont font = CodeKeys[i]->font();
        // The font scales with the key: side 18 gives 10 points, and never less than 6.
        font.setPointSize(std::max(6, side * 10 / 18));
        CodeKeys[i]->setFont(font);
    }
}

void TCodeKeyboard::CodeKeyClick(int i) {
    focusTarget();
    const QString character = CodeKeys[i]->property("character").toString();
    // Only the first character of the stored property is typed; keys without a character type
    // nothing.
    if (!character.isEmpty())
        typeInto(0, character.left(1));
}

void TCodeKeyboard::CodeKeyMouseMove(int i) {
    const QString character = CodeKeys[i]->property("character").toString();
    KeyBoardLabel->setText(character);
    const int code = character.isEmpty() ? 0 : character.at(0).unicode();
    // Shows the code as four upper-case hex digits, so "A" gives U+0041 and an empty key U+0000.
    KeyBoardCodeLabel->setText(QStringLiteral("U+") +
                               QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper());
}

bool TCodeKeyboard::eventFilter(QObject *watched, QEvent *event) {
    // Keys are laid out again on each resize of the panel.
    if (watched == KeyBoardPanel && event->type() == QEvent::Resize)
        KeyBoardPanelResize();
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
        for (int i = 0; i < 128; ++i)
            if (watched == CodeKeys[i]) {
                CodeKeyMouseMove(i);
                break;
            }
    return QWidget::eventFilter(watched, event);
}

void TCodeKeyboard::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    // Closing the window unticks the switch, which keeps the box in step with what is shown.
    if (codeSwitch)
        codeSwitch->setChecked(false);
}

// --- switching and targets ---

std::vector<QWidget *> TargetWatcher::keyboards() {
    // Lists whichever of the two floating windows exist.
    std::vector<QWidget *> list;
    if (CodeKeyboard)
        list.push_back(CodeKeyboard);
    if (KBVirtualForm && KBVirtualForm->KBPanel0)
        list.push_back(KBVirtualForm->KBPanel0);
    return list;
}

void InitVirtualKeyboards(QWidget *editor, QCheckBox *codeBox, QCheckBox *languageBox) {
    // A second call for the same editor with both keyboards alive does nothing.
    if (editorWindow == editor && CodeKeyboard && KBVirtualForm)
        return;
    editorWindow = editor;
    target = editor;
    codeSwitch = codeBox;
    languageSwitch = languageBox;
    if (!CodeKeyboard) {
        // The code keyboard starts as a hidden child of the editor; the language keyboard's window
        // is parentless.
        CodeKeyboard = new TCodeKeyboard(editor);
        CodeKeyboard->hide();
        // Clears the global when Qt deletes the keyboard along with its parent.
        QObject::connect(CodeKeyboard, &QObject::destroyed, [] { CodeKeyboard = nullptr; });
    }
    if (!KBVirtualForm) {
        KBVirtualForm = new TKBVirtualForm;
        TStringList languages;
        // The language list is read from the server file lang.mnu with path code "0".
        GetServerTextFile("0", "", "lang.mnu", languages);
        KBVirtualForm->InitKeyboard(languages);
        // The floating window takes the text of the language switch box as its title when there is
        // one.
        KBVirtualForm->KBPanel0->setWindowTitle(languageBox ? languageBox->text()
                                                            : QStringLiteral("Языковая ВК"));
    }
    if (!hotkeys) {
        hotkeys = new HotkeyFilter(qApp);
        // One filter for the whole application, so the hot keys work in every window.
        qApp->installEventFilter(hotkeys);
    }
    // Ticking a box attaches the keyboards to the record editor; the hot key
    // attaches them to its own window after it has ticked the box.
    QObject::connect(codeBox, &QCheckBox::toggled, editor, [editor](bool on) {
        // A hot key switch attaches to its own window after setChecked, so the tick must not
        // attach to the editor here; unticking only hides.
        if (on && !switchingByHotkey)
            AttachVirtualKeyboards(editor);
        else if (CodeKeyboard)
            CodeKeyboard->hide();
    });
    QObject::connect(languageBox, &QCheckBox::toggled, editor, [editor](bool on) {
        if (on && !switchingByHotkey)
            AttachVirtualKeyboards(editor);
        else if (KBVirtualForm)
            KBVirtualForm->KBPanel0->hide();
    });
}

void DestroyVirtualKeyboards() {
    // Deleting the keyboards also removes their floating windows; the QPointers of the filters
    // turn null once deleted.
    delete KBVirtualForm;
    KBVirtualForm = nullptr;
    delete CodeKeyboard;
    CodeKeyboard = nullptr;
    delete hotkeys.data();
    delete watcher.data();
    target = nullptr;
    editorWindow = nullptr;
}

void AttachVirtualKeyboards(QWidget *form) {
    // A null window leaves everything as it was.
    if (!form)
        return;
    target = form;
    // Any window other than the editor is watched, so that its hide returns the keyboards to the
    // editor.
    if (form != editorWindow) {
        if (!watcher)
            watcher = new TargetWatcher(qApp);
        form->installEventFilter(watcher);
    }
    if (CodeKeyboard) {
        // Each keyboard is shown over the window only while its switch is ticked, and is hidden
        // otherwise.
        if (codeSwitch && codeSwitch->isChecked())
            floatOver(CodeKeyboard, form);
        else
            CodeKeyboard->hide();
    }
    if (KBVirtualForm) {
        QWidget *panel = KBVirtualForm->KBPanel0;
        if (languageSwitch && languageSwitch->isChecked())
            floatOver(panel, form);
        else
            panel->hide();
    }
    focusTarget();
}

void HideVirtualKeyboards() {
    // Hides both without unticking the switches, so the next attach shows them again.
    if (CodeKeyboard)
        CodeKeyboard->hide();
    if (KBVirtualForm)
        KBVirtualForm->KBPanel0->hide();
}

bool ToggleKeyboardHotkey(QWidget *form, QKeyEvent *event) {
    if (!(event->modifiers() & Qt::AltModifier))
        return false;
    // Alt+K toggles the language keyboard and Alt+V the code keyboard, each only when its switch
    // box exists.
    const bool language = altLetter(event) == Qt::Key_K && languageSwitch;
    if (!language && !(altLetter(event) == Qt::Key_V && codeSwitch))
        return false;
    // Only the language key retargets before toggling; AttachVirtualKeyboards sets the target for
    // both anyway.
    if (language)
        target = form;
    QCheckBox *box = language ? languageSwitch.data() : codeSwitch.data();
    // The flag keeps the box's toggled handler from attaching to the editor while the box is
    // flipped.
    switchingByHotkey = true;
    box->setChecked(!box->isChecked());
    switchingByHotkey = false;
    // Attaches to the hot key's window; a keyboard that was just unticked is hidden here instead.
    AttachVirtualKeyboards(form);
    return true;
}

QWidget *KeyboardTarget() {
    // The window typed into, or null when it was deleted.
    return target;
}
