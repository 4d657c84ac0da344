// The menu of menus of the record-entry library: the general menus of the
// up-menu file listed by number and title; choosing one opens the
// value-choice window on it, and the code chosen there is the result.
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <string>

class QPushButton;
class QTimer;
class QWidget;
class TMyAdvStringGrid;

class TUpMnuForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpMnuForm(QWidget *parent = nullptr);

    // Pairs of a menu reference and its title.
    TStringList UpMenuLines;
    // After OK: the code chosen in the value-choice window (UTF-8).
    std::string CurrentValue;

    TMyAdvStringGrid *UpMnuStringGrid;
    QWidget *CntPanel;
    QPushButton *OKBitBtn, *CancelBitBtn;
    QTimer *Timer1;

    // Reads the up-menu file ([Main] UPMNU of the workstation ini, default
    // "upmnu.mnu", in the system folder) and fills the grid.
    void LoadUpMenu();
    // The library initialisation (WsState().InitCalls) of the last reading.
    int LoadedAtInit = -1;
    // Fills the grid from UpMenuLines (an odd last line dropped).
    void FillGrid();
    void OKBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool chooseByDigit(const QString &text);
};

extern TUpMnuForm *UpMnuForm;
