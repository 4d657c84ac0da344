// The barcode entry of the main program: a borderless window centred on the
// screen with one edit that a scanner or the user types a code into. Enter
// accepts, Escape empties the edit and cancels; the text stays for the next
// showing.
#pragma once

#include <QDialog>

class QLineEdit;

class TBarFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TBarFormMy(QWidget *parent = nullptr);

    QLineEdit *BarEdit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

extern TBarFormMy *BarFormMy;
