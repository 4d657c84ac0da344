/*
 * Builds the dialog that lists a picker's chosen values and lets the user delete one. The subclass
 * supplies the values through ChosenTexts and removes one through ForgetChosen. Each showing that
 * ShownByProgram accepts refills the list from ChosenTexts, so list rows and the picker's values
 * stay in the same order, and a delete removes the same index from both.
 */
#include "pickers/ui/ChosenListForm.h"

#include "controls/EscapeClosesNothing.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/ProgramShow.h"
#include "worksheet/ui/DialogHelpers.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TChosenListForm::TChosenListForm(QWidget *picker, const QString &buttonCaption,
                                 const QString &buttonName)
    : QDialog(picker) {
    setWindowTitle(QStringLiteral("@710"));
    setMinimumWidth(310);
    SelListBox = new QListWidget(this);
    SelListBox->setObjectName("SelListBox");
    // Only the left button makes a row current, so Delete acts on the row the user picked.
    new TLeftButtonSelectsFilter(SelListBox);
    DelBitBtn = new QPushButton(QStringLiteral("@273"), this);
    DelBitBtn->setObjectName("DelBitBtn");
    ownButton_ = new QPushButton(buttonCaption, this);
    ownButton_->setObjectName(buttonName);
    OKBitBtn = new QPushButton(QStringLiteral("@90"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    // None is the default button: Enter in the list removes no term.
    for (QPushButton *button : {DelBitBtn, ownButton_, OKBitBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DelBitBtn);
    buttons->addWidget(ownButton_);
    buttons->addStretch();
    buttons->addWidget(OKBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SelListBox, 1);
    layout->addLayout(buttons);
    connect(DelBitBtn, &QPushButton::clicked, this, &TChosenListForm::DelBitBtnClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The list has no Cancel button: Esc closes nothing. OK and the close
    // box close it.
    KeepOpenOnEscape(this);
    // An item too long for the list shows whole as the list's hint.
    new TMouseMoveFilter(SelListBox->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(SelListBox, x, y, this); });
    if (const int size = localizeLibraryForm(this); size != 8)
        SetControlFontSize(SelListBox, size);
}

void TChosenListForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        FormShow();
}

void TChosenListForm::FormShow() {
    SelListBox->clear();
    const TStringList &texts = ChosenTexts();
    for (int i = 0; i < texts.Count(); ++i)
        SelListBox->addItem(QString::fromStdString(texts[i]));
    // The first value becomes current, so Delete has a row to act on; an empty list has no current
    // row.
    if (SelListBox->count() > 0)
        SelListBox->setCurrentRow(0);
}

void TChosenListForm::DelBitBtnClick() {
    const int row = SelListBox->currentRow();
    // With no current row (-1), or an index the picker's values do not reach, nothing is removed,
    // since ForgetChosen takes the same index.
    if (row < 0 || row >= ChosenTexts().Count())
        return;
    // The item goes before the picker forgets its value, keeping both in step; afterwards the
    // first row is current again, not the row below the deleted one.
    delete SelListBox->takeItem(row);
    ForgetChosen(row);
    if (SelListBox->count() > 0)
        SelListBox->setCurrentRow(0);
}
