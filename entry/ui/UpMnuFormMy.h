// The menu of menus: a local list of menu files, each opened in the value-choice
// window; the value chosen there is the answer. One instance, made at start-up,
// which reads the list once (before the login, so the default name applies).
#pragma once

#include "common/StringList.h"

#include <QDialog>

class QPushButton;
class QTimer;
class TMyAdvStringGrid;

class TUpMnuFormMy : public QDialog {
    Q_OBJECT
public:
    // fileName: the list's local file ([MAIN] UpMnu, default "UpMnu.mnu"),
    // completed to a full path in the start folder.
    explicit TUpMnuFormMy(const std::string &fileName = "UpMnu.mnu", QWidget *parent = nullptr);

    TMyAdvStringGrid *UpMnuStringGrid;
    QPushButton *OKBitBtn, *CancelBitBtn;
    QTimer *Timer1;

    bool HasMenus() const { return menus_.Count() >= 2; }
    // Pairs of menu file name and description.
    const TStringList &Menus() const { return menus_; }
    void OKBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TStringList menus_;
};

extern TUpMnuFormMy *UpMnuFormMy;
