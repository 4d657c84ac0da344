#include "BarForm.h"

#include <QLineEdit>

TBarForm *BarForm = nullptr;

TBarForm::TBarForm(QWidget *parent) : TBarFormMy(parent) {
    setObjectName("BarForm");
}

void TBarForm::showEvent(QShowEvent *event) {
    BarEdit->clear();
    TBarFormMy::showEvent(event);
}
