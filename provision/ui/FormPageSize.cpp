/*
 * Builds the page set-up dialog: a paper-size list with width and height, portrait or landscape,
 * four margins and a font list. Each number sits in a read-only edit that its TUpDown drives.
 * Every value is kept in two forms: the edit holds centimetres as text and the up-down holds
 * tenths of a centimetre. tenthsOf reads an edit into tenths, and CentimetresText turns tenths
 * back into the edit's text. A paper-size choice or an orientation click rewrites width and height
 * through showDimensions, and every up-down click goes through upDownClick. Construction ends in
 * FormCreate, which switches numbers to a decimal point and loads the defaults.
 */
#include "FormPageSize.h"
#include "UpDown.h"

#include "controls/Localize.h"
#include "provision/PageSize.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormPageSize *FormPageSize = nullptr;

namespace {

// The edits are read-only, so a value changes only through its up-down, the paper list or the
// orientation.
QLineEdit *makeEdit(QWidget *parent, const char *name) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMaximumWidth(70);
    return edit;
}

// Each up-down runs from 0 to the given maximum, and every caller here passes 32000 tenths.
TUpDown *makeUpDown(QWidget *parent, const char *name, int maximum) {
    auto *upDown = new TUpDown(parent);
    upDown->setObjectName(name);
    upDown->SetRange(0, maximum);
    return upDown;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The edit's centimetres in tenths, truncated.
int tenthsOf(const QLineEdit *edit) {
    return static_cast<int>(edit->text().toDouble() * 10.0 + 1e-9);
}

// A row of a grid: label, edit and its up-down.
void addRow(QGridLayout *grid, int row, QLabel *label, QLineEdit *edit, TUpDown *upDown) {
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(upDown, row, 2);
}

} // namespace

TFormPageSize::TFormPageSize(QWidget *parent) : QDialog(parent) {
    setObjectName("FormPageSize");
    setWindowTitle(QStringLiteral("@345"));

    auto *paper = new QGroupBox(this);
    paper->setObjectName("GroupBoxPaper");
    ComboBoxPageSize = new QComboBox(paper);
    ComboBoxPageSize->setObjectName("ComboBoxPageSize");
    // The last entry of this list is treated as the free size "other" by ApplyPageSettings and
    // upDownClick.
    ComboBoxPageSize->addItems(PaperSizeNames());
    LabelWidth = makeLabel(paper, "LabelWidth", QStringLiteral("Ширина, см"));
    LabelHeight = makeLabel(paper, "LabelHeight", QStringLiteral("Высота, см"));
    EditWidth = makeEdit(paper, "EditWidth");
    EditHeight = makeEdit(paper, "EditHeight");
    UpDownWidth = makeUpDown(paper, "UpDownWidth", 32000);
    UpDownHeight = makeUpDown(paper, "UpDownHeight", 32000);
    auto *paperGrid = new QGridLayout(paper);
    paperGrid->addWidget(ComboBoxPageSize, 0, 0, 1, 3);
    addRow(paperGrid, 1, LabelWidth, EditWidth, UpDownWidth);
    addRow(paperGrid, 2, LabelHeight, EditHeight, UpDownHeight);

    RadioGroupOr = new QGroupBox(QStringLiteral("@817"), this);
    RadioGroupOr->setObjectName("RadioGroupOr");
    RadioGroupOrPortrait = new QRadioButton(QStringLiteral("@819"), RadioGroupOr);
    RadioGroupOrPortrait->setObjectName("RadioGroupOrItem0");
    RadioGroupOrLandscape = new QRadioButton(QStringLiteral("@818"), RadioGroupOr);
    RadioGroupOrLandscape->setObjectName("RadioGroupOrItem1");
    auto *orientation = new QVBoxLayout(RadioGroupOr);
    orientation->addWidget(RadioGroupOrPortrait);
    orientation->addWidget(RadioGroupOrLandscape);

    auto *margins = new QGroupBox(this);
    margins->setObjectName("GroupBoxMargins");
    LabelUp = makeLabel(margins, "LabelUp", QStringLiteral("@339"));
    LabelDown = makeLabel(margins, "LabelDown", QStringLiteral("@341"));
    LabelLeft = makeLabel(margins, "LabelLeft", QStringLiteral("@340"));
    LabelRight = makeLabel(margins, "LabelRight", QStringLiteral("@342"));
    EditUp = makeEdit(margins, "EditUp");
    EditDown = makeEdit(margins, "EditDown");
    EditLeft = makeEdit(margins, "EditLeft");
    EditRight = makeEdit(margins, "EditRight");
    UpDownUp = makeUpDown(margins, "UpDownUp", 32000);
    UpDownDown = makeUpDown(margins, "UpDownDown", 32000);
    UpDownLeft = makeUpDown(margins, "UpDownLeft", 32000);
    UpDownRight = makeUpDown(margins, "UpDownRight", 32000);
    auto *marginGrid = new QGridLayout(margins);
    addRow(marginGrid, 0, LabelUp, EditUp, UpDownUp);
    addRow(marginGrid, 1, LabelDown, EditDown, UpDownDown);
    addRow(marginGrid, 2, LabelLeft, EditLeft, UpDownLeft);
    addRow(marginGrid, 3, LabelRight, EditRight, UpDownRight);

    GroupBoxFont = new QGroupBox(QStringLiteral("@638"), this);
    GroupBoxFont->setObjectName("GroupBoxFont");
    ComboBoxFont = new QComboBox(GroupBoxFont);
    ComboBoxFont->setObjectName("ComboBoxFont");
    auto *fontLayout = new QVBoxLayout(GroupBoxFont);
    fontLayout->addWidget(ComboBoxFont);

    ButtonOK = new QPushButton(QStringLiteral("@344"), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonCancel = new QPushButton(QStringLiteral("@312"), this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonDefault = new QPushButton(QStringLiteral("@641"), this);
    ButtonDefault->setObjectName("ButtonDefault");
    // None is the default button: Enter in a value, on the orientation or in
    // the font list clicks nothing (Enter on a focused button still clicks it).
    for (QPushButton *button : {ButtonOK, ButtonCancel, ButtonDefault})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonDefault);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto *grid = new QGridLayout(this);
    grid->addWidget(paper, 0, 0);
    grid->addWidget(RadioGroupOr, 0, 1);
    grid->addWidget(margins, 1, 0);
    grid->addWidget(GroupBoxFont, 1, 1, Qt::AlignTop);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // activated fires only on a user's choice, not on setCurrentIndex from code, so
    // ApplyPageSettings selecting "other" leaves width and height as they are.
    connect(ComboBoxPageSize, &QComboBox::activated, this, &TFormPageSize::ComboBoxPageSizeChange);
    // clicked is not emitted by setChecked, so ResetPageDefaults checking Portrait does not
    // re-orient the dimensions.
    connect(RadioGroupOrPortrait, &QRadioButton::clicked, this, &TFormPageSize::RadioGroupOrClick);
    connect(RadioGroupOrLandscape, &QRadioButton::clicked, this, &TFormPageSize::RadioGroupOrClick);
    // Each up-down is tied to its own edit; pageSize marks width and height, whose clicks depend
    // on the chosen paper size.
    const auto wire = [this](TUpDown *upDown, QLineEdit *edit, bool pageSize) {
        connect(upDown, &TUpDown::clicked, this,
                [this, upDown, edit, pageSize] { upDownClick(upDown, edit, pageSize); });
    };
    wire(UpDownWidth, EditWidth, true);
    wire(UpDownHeight, EditHeight, true);
    wire(UpDownUp, EditUp, false);
    wire(UpDownDown, EditDown, false);
    wire(UpDownLeft, EditLeft, false);
    wire(UpDownRight, EditRight, false);
    // OK and Cancel only close the dialog with accept or reject; no value is read or stored here.
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    localizeForm(this);
    // The defaults are loaded once every control exists and has been localized.
    FormCreate();
}

void TFormPageSize::FormCreate() {
    UseDecimalPoint();
    // ResetPageDefaults selects the first entry again, and ApplyPageSettings finally moves the
    // choice to the last entry.
    ComboBoxPageSize->setCurrentIndex(0);
    ResetPageDefaults();
}

int TFormPageSize::Orientation() const {
    // Portrait is the answer whenever Landscape is not checked.
    return RadioGroupOrLandscape->isChecked() ? 1 : 0;
}

void TFormPageSize::ResetPageDefaults() {
    ComboBoxPageSize->setCurrentIndex(0);
    RadioGroupOrPortrait->setChecked(true);
    // All values are passed in tenths: margins of 30, 15, 20 and 20, and paper of 210 by 297.
    EditLeft->setText(CentimetresText(30));
    EditRight->setText(CentimetresText(15));
    EditUp->setText(CentimetresText(20));
    EditDown->setText(CentimetresText(20));
    EditWidth->setText(CentimetresText(210));
    EditHeight->setText(CentimetresText(297));
    // Copies the edits into the up-downs and selects "other".
    ApplyPageSettings();
}

// No paper size name is stored anywhere, so the size is always "other".
void TFormPageSize::ApplyPageSettings() {
    // With an empty paper list the index is -1, which selects nothing.
    ComboBoxPageSize->setCurrentIndex(ComboBoxPageSize->count() - 1);
    // Each up-down takes its edit's value in tenths, so the next click steps on from what is
    // shown.
    for (const auto &[upDown, edit] :
         {std::pair{UpDownWidth, EditWidth}, std::pair{UpDownHeight, EditHeight},
          std::pair{UpDownUp, EditUp}, std::pair{UpDownDown, EditDown},
          std::pair{UpDownLeft, EditLeft}, std::pair{UpDownRight, EditRight}})
        upDown->SetPosition(tenthsOf(edit));
    FillFontList();
}

void TFormPageSize::FillFontList() {
    // All font families the system reports, made unique and sorted case-sensitively.
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    families.sort();
    ComboBoxFont->clear();
    ComboBoxFont->addItems(families);
    // -1 leaves the list with no choice when the system reports no family.
    ComboBoxFont->setCurrentIndex(families.isEmpty() ? -1 : 0);
}

// width and height are in tenths.
void TFormPageSize::showDimensions(int width, int height) {
    EditWidth->setText(CentimetresText(width));
    EditHeight->setText(CentimetresText(height));
    // The up-downs are set as well, so a later click continues from the new size.
    UpDownWidth->SetPosition(width);
    UpDownHeight->SetPosition(height);
}

void TFormPageSize::ComboBoxPageSizeChange() {
    int width = 0, height = 0;
    // The paper index and the orientation decide both values, which PaperSizeDimensions writes
    // through the references.
    PaperSizeDimensions(ComboBoxPageSize->currentIndex(), Orientation() == 1, width, height);
    showDimensions(width, height);
}

void TFormPageSize::RadioGroupOrClick() {
    // The start is what the edits show, so a custom size is oriented as well.
    int width = tenthsOf(EditWidth);
    int height = tenthsOf(EditHeight);
    OrientDimensions(Orientation() == 1, width, height);
    showDimensions(width, height);
}

// Margins follow their up-downs; width and height only for the paper size
// "other", a fixed size puts its up-down back.
void TFormPageSize::upDownClick(TUpDown *upDown, QLineEdit *edit, bool pageSize) {
    // For a fixed paper size (any entry but the last), the click is undone by putting the up-down
    // back on the edit's value; on the first entry, a width up-down stepped to 211 returns to the
    // 210 shown.
    if (pageSize && ComboBoxPageSize->currentIndex() != ComboBoxPageSize->count() - 1) {
        upDown->SetPosition(tenthsOf(edit));
        return;
    }
    // Otherwise the edit follows the up-down's new position, which is in tenths.
    edit->setText(CentimetresText(upDown->Position()));
}
