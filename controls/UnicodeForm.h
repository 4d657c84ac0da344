// The character map: a grid of the 224 characters (codes 32 to 255) of a
// chosen code page, a buffer the user fills from it, and OK, which inserts the
// buffer into the control being edited (set as Target before showing).
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TMyAdvStringGrid;

class TUnicodeForm : public QDialog {
    Q_OBJECT
public:
    explicit TUnicodeForm(QWidget *parent = nullptr);

    QLineEdit *BufEdit;
    QToolButton *SpeedButton1;
    QComboBox *LanguageComboBox;
    QCheckBox *KeyBoardCheckBox;
    TMyAdvStringGrid *UnicodeStringGrid;
    QWidget *ZoomPanel;
    QLabel *ZoomLabel;
    QPushButton *OKBitBtn;
    QPushButton *CancelBitBtn;
    QTimer *Timer1;

    // The control the characters go into: a rich edit, edit, memo or grid.
    QPointer<QWidget> Target;

    // The code page the grid shows.
    int CodePage() const { return codePage_; }
    // Refills the grid with a code page's characters.
    void FillGrid(int codePage);
    // The grid's current character into the buffer, at its caret.
    void AddCurrentChar();

    void OKBitBtnClick();
    void LanguageComboBoxChange();
    void KeyBoardCheckBoxClick();
    void Timer1Timer();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectCodePageItem(int codePage);
    void showZoom(int column, int row);

    int codePage_ = 1251;
    int lastKeyboardCodePage_ = 0;
};

extern TUnicodeForm *UnicodeForm;
