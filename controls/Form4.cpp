/*
 * Builds the literature choice: four radio buttons in a group box centred in the upper panel, and
 * two buttons at the edges of a lower panel of fixed height. A QButtonGroup gives the items ids 0
 * to 3, and ItemIndex and SetItemIndex read and set the choice through those ids. Positions are
 * set by hand: the dialog filters resize events of both panels and also places everything on show.
 * "Выполнить" accepts and "Отменить" rejects.
 */
#include "Form4.h"

#include "controls/Localize.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TForm4 *Form4 = nullptr;

TForm4::TForm4(QWidget *parent) : QDialog(parent) {
    setObjectName("Form4");
    setWindowTitle(QStringLiteral("Формировать таблицу для: "));
    resize(360, 220);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    RadioGroup1 = new QGroupBox(Panel2);
    RadioGroup1->setObjectName("RadioGroup1");
    items_ = new QButtonGroup(this);
    auto *itemsLayout = new QVBoxLayout(RadioGroup1);
    // Ids follow the list's order: 0 is all, 1 main, 2 additional, 3 main without the additional.
    int id = 0;
    for (const char *text : {"Всей литературы", "Основной литературы", "Дополнительной литературы",
                             "Основной без учета дополнительной"}) {
        auto *button = new QRadioButton(QString::fromUtf8(text), RadioGroup1);
        button->setObjectName(QString("RadioGroup1Item%1").arg(id));
        items_->addButton(button, id++);
        itemsLayout->addWidget(button);
    }
    RadioGroup1->adjustSize();

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(45);
    ButtonOK = new QPushButton(QStringLiteral("Выполнить"), Panel1);
    ButtonOK->setObjectName("ButtonOK");
    ButtonNO = new QPushButton(QStringLiteral("Отменить"), Panel1);
    ButtonNO->setObjectName("ButtonNO");
    // Neither is the default button: Enter on a literature item runs nothing
    // (Enter on a focused button still clicks it).
    ButtonOK->setAutoDefault(false);
    ButtonNO->setAutoDefault(false);
    for (QPushButton *b : {ButtonOK, ButtonNO})
        b->resize(110, 25);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2, 1);
    layout->addWidget(Panel1);

    Panel1->installEventFilter(this);
    Panel2->installEventFilter(this);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonNO, &QPushButton::clicked, this, &QDialog::reject);
    localizeForm(this);
    // The box is sized again after localizeForm, whose labels may be wider, so the centring uses
    // its final size.
    RadioGroup1->adjustSize();
}

// checkedId is -1 while no item is checked, as none is when the dialog is built.
int TForm4::ItemIndex() const {
    return items_->checkedId();
}

void TForm4::SetItemIndex(int index) {
    // An index outside 0 to 3 has no button and changes nothing.
    if (QAbstractButton *b = items_->button(index))
        b->setChecked(true);
}

void TForm4::Panel2Resize() {
    // Centres the group box, e.g. a panel 360 by 175 and a box 200 by 120 give the position (80,
    // 27).
    RadioGroup1->move((Panel2->width() - RadioGroup1->width()) / 2,
                      (Panel2->height() - RadioGroup1->height()) / 2);
}

void TForm4::placeButtons(int top) {
    ButtonOK->move(10, top);
    ButtonNO->move(Panel1->width() - ButtonNO->width() - 10, top);
}

void TForm4::showEvent(QShowEvent *event) {
    Panel2Resize();
    placeButtons(10);
    QDialog::showEvent(event);
}

bool TForm4::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == Panel2) {
            Panel2Resize();
            placeButtons(10);
        } else if (watched == Panel1) {
            placeButtons(8);
        }
    }
    // The event is always passed on, so the panels still resize normally.
    return QDialog::eventFilter(watched, event);
}
