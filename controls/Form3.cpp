/*
 * Builds the memo window: a text edit fills the upper panel, and a centred "Выход" button below it
 * closes the window. Esc is swallowed. The global Form3 starts null.
 */
#include "Form3.h"

#include "controls/EscapeClosesNothing.h"
#include "controls/Localize.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent) : QDialog(parent) {
    setObjectName("Form3");
    setWindowTitle("Form3");
    resize(520, 380);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Memo1 = new QPlainTextEdit(Panel2);
    Memo1->setObjectName("Memo1");
    auto *memoLayout = new QVBoxLayout(Panel2);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(Memo1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Button1 = new QPushButton(QStringLiteral("Выход"), Panel1);
    Button1->setObjectName("Button1");
    auto *buttonLayout = new QHBoxLayout(Panel1);
    // Stretches on both sides keep the button centred at any width.
    buttonLayout->addStretch();
    buttonLayout->addWidget(Button1);
    buttonLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the memo all the extra height, while the button panel keeps its own.
    layout->addWidget(Panel2, 1);
    layout->addWidget(Panel1);

    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    // "Выход" is a plain button, not the window's Cancel button: Esc closes
    // nothing. The button and the close box close the window.
    KeepOpenOnEscape(this);
    localizeForm(this);
}
