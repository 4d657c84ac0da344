// The pick list of the nine private values: a copy of the personal settings
// window's second page; the caller reads column 2 of the selected row after OK.
#pragma once

#include <QDialog>

class QPushButton;
class TMyAdvStringGrid;

class TMnuPrivateForm : public QDialog {
    Q_OBJECT
public:
    // source: the personal settings window's grid of private values.
    explicit TMnuPrivateForm(TMyAdvStringGrid *source, QWidget *parent = nullptr);

    TMyAdvStringGrid *MnuUnnamedStringGrid;
    QPushButton *OKBitBtn, *CancelBitBtn;

    // The value of the selected row (column 2).
    QString SelectedValue() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMyAdvStringGrid *source_;
};

extern TMnuPrivateForm *MnuPrivateForm;
