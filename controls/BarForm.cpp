#include "BarForm.h"

#include "controls/ProgramShow.h"

#include <QLineEdit>

TBarForm *BarForm = nullptr;

TBarForm::TBarForm(QWidget *parent) : TBarFormMy(parent) {
    setObjectName("BarForm");
}

void TBarForm::showEvent(QShowEvent *event) {
    if (ShownByProgram(event))
        BarEdit->clear();
    TBarFormMy::showEvent(event);
}
