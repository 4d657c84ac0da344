/*
 * Adds two things to the main program's barcode window: the edit is emptied on showings, and the
 * window can act as a captioned name prompt.
 */
#include "BarForm.h"

#include "controls/ProgramShow.h"

#include <QLineEdit>

TBarForm *BarForm = nullptr;

TBarForm::TBarForm(QWidget *parent) : TBarFormMy(parent) {
    setObjectName("BarForm");
}

void TBarForm::UseAsNamePrompt(const QString &caption) {
    // The size is read before the frame flags change, so the prompt keeps the borderless window's
    // size.
    const QSize borderless = sizeHint();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(caption);
    setFixedSize(borderless);
}

void TBarForm::showEvent(QShowEvent *event) {
    if (ShownByProgram(event))
        BarEdit->clear();
    TBarFormMy::showEvent(event);
}
