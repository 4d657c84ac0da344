/*
 * Builds the recompute question by hand: a centred label sits above a panel whose two buttons and
 * check box Panel2Resize places at fixed positions on every resize and on show. The buttons end
 * the dialog with kYes or kNo through done. Esc is swallowed, so only the buttons and the close
 * box end it. The starting size is computed once from the size hints after localizeForm has
 * relabelled the widgets. AskRecomputeProvision runs the dialog modally and reads the box
 * afterwards.
 */
#include "Form2.h"

#include "controls/EscapeClosesNothing.h"
#include "controls/Localize.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm2::TForm2(QWidget *parent) : QDialog(parent) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("Внимание!"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Label1 = new QLabel(QStringLiteral("Выполнить формирование ККО на откорректированных записях?"),
                        Panel1);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    auto *questionLayout = new QVBoxLayout(Panel1);
    questionLayout->setContentsMargins(12, 12, 12, 4);
    questionLayout->addWidget(Label1);

    // The buttons and the check box are placed by Panel2Resize.
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    BitBtnCalcYes = new QPushButton(QStringLiteral("Да"), Panel2);
    BitBtnCalcYes->setObjectName("BitBtnCalcYes");
    BitBtnCalcNo = new QPushButton(QStringLiteral("Нет"), Panel2);
    BitBtnCalcNo->setObjectName("BitBtnCalcNo");
    // Neither is the default button: Enter on the check box answers nothing.
    // "Да" has the focus when the question shows, so Enter there still says
    // yes (Enter on a focused button clicks it).
    BitBtnCalcYes->setAutoDefault(false);
    BitBtnCalcNo->setAutoDefault(false);
    CheckBoxCountKKO =
        new QCheckBox(QStringLiteral("Запомнить и больше НЕ предлагать выбор           "), Panel2);
    CheckBoxCountKKO->setObjectName("CheckBoxCountKKO");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2, 1);

    // done with 6 or 7 makes exec return that code. The close box gives Rejected, which is 0, so
    // it never matches kYes.
    connect(BitBtnCalcYes, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(BitBtnCalcNo, &QPushButton::clicked, this, [this] { done(kNo); });
    // The question has no Cancel button: Esc answers nothing and closes
    // nothing.
    KeepOpenOnEscape(this);
    localizeForm(this);

    // Measured after localizeForm, so translated labels decide the size. The 20 is the offset
    // Panel2Resize puts between the two buttons.
    const int buttonsWidth =
        BitBtnCalcYes->sizeHint().width() + BitBtnCalcNo->sizeHint().width() + 20;
    const int width = std::max({Label1->sizeHint().width() + 24, buttonsWidth + 24,
                                CheckBoxCountKKO->sizeHint().width() + 8, 380});
    const int buttonsHeight = BitBtnCalcYes->sizeHint().height();
    // The panel's height is 5 above the buttons, 10 between the buttons and the box, and 8 below.
    // For example, buttons 30 high and a box 20 high give 73.
    Panel2->setMinimumHeight(5 + buttonsHeight + 10 + CheckBoxCountKKO->sizeHint().height() + 8);
    resize(width, Panel1->sizeHint().height() + Panel2->minimumHeight());
}

void TForm2::Panel2Resize() {
    const int width = Panel2->width();
    const QSize yes = BitBtnCalcYes->sizeHint();
    const QSize no = BitBtnCalcNo->sizeHint();
    // Both buttons share one width, so that they look alike.
    const int buttonWidth = std::max({yes.width(), no.width(), 75});
    // Centres the pair, e.g. with a panel 400 wide and buttons 75 wide: left = (400 - 150 - 10) /
    // 2 = 120.
    const int left = (width - 2 * buttonWidth - 10) / 2;
    const int top = 5;
    BitBtnCalcYes->setGeometry(left, top, buttonWidth, yes.height());
    BitBtnCalcNo->setGeometry(left + buttonWidth + 20, top, buttonWidth, no.height());
    CheckBoxCountKKO->setGeometry(1, top + yes.height() + 10, width - 2,
                                  CheckBoxCountKKO->sizeHint().height());
}

void TForm2::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    Panel2Resize();
}

void TForm2::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    Panel2Resize();
    BitBtnCalcYes->setFocus();
}

bool AskRecomputeProvision(QWidget *parent, bool &remember) {
    // The dialog lives on the stack, so its check box can still be read after exec returns.
    TForm2 form(parent);
    const bool yes = form.exec() == TForm2::kYes;
    // The box counts only when a button ended the dialog: closing the window gives Rejected, and a
    // ticked box is then ignored.
    remember = form.CheckBoxCountKKO->isChecked() && form.result() != QDialog::Rejected;
    return yes;
}
