// The record-entry library's two on-screen keyboards, small floating windows
// that stay on top and type into the focused control of the keyboard target
// (the library window in front): the language keyboard (56 keys showing a
// national layout in four shift states, scaled from 100 to 200 %) and the
// code keyboard (128 buttons with the upper half of a code page or a block of
// Unicode characters, optionally following the keyboard layout). The record
// editor's check boxes "Кодовая ВК" and "Языковая ВК" switch them, and so do
// Alt+V and Alt+K in every library window while the editor runs.
#pragma once

#include "common/StringList.h"
#include "worksheet/VirtualKeyboard.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QTimer;
class QToolButton;

class TKBVirtualForm : public QWidget {
    Q_OBJECT
public:
    explicit TKBVirtualForm(QWidget *parent = nullptr);
    ~TKBVirtualForm() override;

    // The floating window; the form itself is never shown.
    QWidget *KBPanel0;
    QWidget *TopPanel;
    QLabel *LangLabel;
    QComboBox *LangComboBox;
    QToolButton *KBScalePlusSpeedButton, *KBScaleMinusSpeedButton;
    QWidget *KBPanel;
    QToolButton *KB[vkb::kAltGr + 1];

    // Once, with the server's "lang.mnu" (empty: the built-in list).
    void InitKeyboard(const TStringList &languageList);
    void FillLanguageList(const TStringList &languageList);
    void ShowLayoutState(int layout, int state);
    void SetKeyboardScale(int percent);
    int Scale() const { return scale_; }
    int Layout() const;
    const vkb::TShiftKeys &Keys() const { return keys_; }

    void KBClick(int key);
    void LangComboBoxChange();
    void KBScalePlusSpeedButtonClick();
    void KBScaleMinusSpeedButtonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showShiftKeys();

    QPointer<QWidget> panel_;
    vkb::TShiftKeys keys_;
    int scale_ = 100;
};

class TCodeKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit TCodeKeyboard(QWidget *parent = nullptr);

    // The floating window is this widget itself.
    QWidget *FlyUnicodeTopPanel;
    QLabel *Label1;
    QComboBox *LanguageComboBox;
    QToolButton *KeyBoardSpinUp, *KeyBoardSpinDown;
    QCheckBox *KeyBoardCheckBox;
    QLabel *KeyBoardLabel;
    QWidget *KeyBoardPanel;
    QToolButton *CodeKeys[128];
    QLabel *KeyBoardCodeLabel;
    QTimer *FlyUnicodeTimer;

    void LanguageComboBoxChange();
    void KeyBoardCheckBoxClick();
    void FlyUnicodeTimerTimer();
    void KeyBoardSpinButtonDownClick();
    void KeyBoardSpinButtonUpClick();
    void KeyBoardPanelResize();
    void CodeKeyClick(int i);
    void CodeKeyMouseMove(int i);
    // The character set shown (its number).
    int SetNumber() const { return setNumber_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showSet(int number);

    int setNumber_ = 1251;
    int lastCodePage_ = 0;
};

extern TKBVirtualForm *KBVirtualForm;
extern TCodeKeyboard *CodeKeyboard;

// Makes both keyboards (once) with the editor's two switches and the
// editor as the first keyboard target; reads "lang.mnu" from the server.
void InitVirtualKeyboards(QWidget *editor, QCheckBox *codeSwitch, QCheckBox *languageSwitch);
// Destroys them (the program's end, tests).
void DestroyVirtualKeyboards();
// Makes the form the keyboard target and floats each switched-on keyboard
// over it; hides each switched-off one.
void AttachVirtualKeyboards(QWidget *form);
// Hides both keyboards; their switches stay as they are, so that the next
// attachment shows the switched-on ones again.
void HideVirtualKeyboards();
// Alt+K switches the language keyboard, Alt+V the code keyboard, for the
// form; true when the key was one of them.
bool ToggleKeyboardHotkey(QWidget *form, QKeyEvent *event);
QWidget *KeyboardTarget();
