/*
 * Builds the branch dialog: a group box of radio buttons over a fixed-height bottom panel whose
 * Apply and Cancel buttons are placed by hand. SetBranches rebuilds the buttons together with a
 * parallel vector of objects. Each button's id in the QButtonGroup is its index in that vector, so
 * ItemIndex, SetItemIndex and ItemObject share one numbering. The event filter catches the bottom
 * panel's resize and show events and places the two buttons at its edges. Apply accepts the dialog
 * and Cancel rejects it.
 */
#include "FormFilial.h"

#include "common/Codecs.h"
#include "controls/Localize.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The single dialog instance; it stays null until it is created elsewhere.
TFormFilial *FormFilial = nullptr;

TFormFilial::TFormFilial(QWidget *parent) : QDialog(parent) {
    setObjectName("FormFilial");
    setWindowTitle(QStringLiteral("Формирование данных по филиалам"));

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    RadioGroupFilial = new QGroupBox(Panel2);
    RadioGroupFilial->setObjectName("RadioGroupFilial");
    items_ = new QButtonGroup(this);
    itemsLayout_ = new QVBoxLayout(RadioGroupFilial);
    auto *client = new QVBoxLayout(Panel2);
    client->addWidget(RadioGroupFilial);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(35);
    BitBtnDo = new QPushButton(QStringLiteral("Применить"), Panel1);
    BitBtnDo->setObjectName("BitBtnDo");
    BitBtnNo = new QPushButton(QStringLiteral("Отменить"), Panel1);
    BitBtnNo->setObjectName("BitBtnNo");
    // Neither is the default button: Enter on a branch computes nothing
    // (Enter on a focused button still clicks it).
    BitBtnDo->setAutoDefault(false);
    BitBtnNo->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2, 1);
    layout->addWidget(Panel1);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // An empty list leaves the main-fund item alone, checked, until the real branches are set.
    SetBranches({});
    // Panel1Resize reads both buttons, so the filter is installed only after they exist.
    Panel1->installEventFilter(this);
    connect(BitBtnDo, &QPushButton::clicked, this, &TFormFilial::BitBtnDoClick);
    connect(BitBtnNo, &QPushButton::clicked, this, &TFormFilial::BitBtnNoClick);
    localizeForm(this);
}

void TFormFilial::SetBranches(const TStringList &branches) {
    // Each old button leaves the group before it is deleted, so the group's id lookup never keeps
    // a deleted pointer.
    for (QAbstractButton *b : items_->buttons()) {
        items_->removeButton(b);
        delete b;
    }
    objects_.clear();
    // The id is taken before push_back, so ids run 0, 1, 2 and so on; with two branches objects_
    // ends with three entries.
    auto add = [this](const QString &text, int object) {
        const int id = static_cast<int>(objects_.size());
        auto *button = new QRadioButton(text, RadioGroupFilial);
        button->setObjectName(QStringLiteral("RadioGroupFilialItem%1").arg(id));
        items_->addButton(button, id);
        itemsLayout_->addWidget(button);
        objects_.push_back(object);
    };
    // Item 0 always maps to object 0, the value ItemObject also returns for any index out of
    // range.
    add(QStringLiteral("Основной фонд"), 0);
    for (const auto &line : branches)
        add(AnsiToWide(line.text), line.object);
    // Checks item 0, so there is a choice even when the user changes nothing.
    SetItemIndex(0);
    // The dialog grows or shrinks to fit the new number of buttons.
    adjustSize();
}

int TFormFilial::ItemCount() const {
    return static_cast<int>(objects_.size());
}

int TFormFilial::ItemIndex() const {
    // The checked button's id equals its index in objects_; the result is -1 when no button is
    // checked.
    return items_->checkedId();
}

void TFormFilial::SetItemIndex(int index) {
    // An index with no button is ignored, and the current choice stays.
    if (QAbstractButton *b = items_->button(index))
        b->setChecked(true);
}

int TFormFilial::ItemObject(int index) const {
    // Negative or too large indices, including the -1 from ItemIndex, give 0, the main fund's
    // object.
    return index >= 0 && index < ItemCount() ? objects_[static_cast<std::size_t>(index)] : 0;
}

void TFormFilial::BitBtnDoClick() {
    accept();
}

void TFormFilial::BitBtnNoClick() {
    reject();
}

void TFormFilial::Panel1Resize() {
    for (QPushButton *b : {BitBtnDo, BitBtnNo})
        b->resize(std::max(b->sizeHint().width(), 90), 25);
    // The extra 20 pixels cover the two 3-pixel edge margins and a gap between the buttons.
    setMinimumWidth(BitBtnDo->width() + BitBtnNo->width() + 20);
    BitBtnDo->move(3, 5);
    // Cancel sits 3 pixels from the right edge; with a 300-pixel panel and a 90-pixel button its x
    // is 207.
    BitBtnNo->move(Panel1->width() - BitBtnNo->width() - 3, 5);
}

bool TFormFilial::eventFilter(QObject *watched, QEvent *event) {
    // Both resize and show re-place the buttons, so they are in position from the first display.
    if (watched == Panel1 && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        Panel1Resize();
    // The event is always passed on, so the filter never swallows it.
    return QDialog::eventFilter(watched, event);
}
