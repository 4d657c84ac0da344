// The list of chosen values a picker shows on request: the values in the
// order chosen, "delete" for the current one, one button of the picker's
// own (find the value in the picker) and OK.
#pragma once

#include "common/StringList.h"

#include <QDialog>

class QListWidget;
class QPushButton;

class TChosenListForm : public QDialog {
    Q_OBJECT
public:
    // The picker's own button has this caption and name.
    TChosenListForm(QWidget *picker, const QString &buttonCaption, const QString &buttonName);
    QListWidget *SelListBox;
    QPushButton *DelBitBtn, *OKBitBtn;

    // Fills the list from the picker's chosen values.
    void FormShow();
    // Deletes the current value here and in the picker.
    void DelBitBtnClick();

protected:
    // The picker's chosen values (UTF-8), and its forgetting the one at a row.
    virtual const TStringList &ChosenTexts() const = 0;
    virtual void ForgetChosen(int row) = 0;
    QPushButton *ownButton() const { return ownButton_; }
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *ownButton_;
};
