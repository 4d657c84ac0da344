/*
 * Builds a dialog that asks under which names to keep a table and whether to list it for import.
 * It has three captioned line edits in a grid, a yes/no pair of radio buttons, and Save/Cancel
 * buttons that accept or reject it. The edits and buttons are public members, so the answers can
 * be read from them and from AddToList() once exec() returns.
 */
#include "import/ui/FormExcelFst.h"

#include "controls/Localize.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormExcelFst::TFormExcelFst(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormExcelFst"));
    setWindowTitle(QStringLiteral("Запомнить таблицу преобразования?"));
    auto *grid = new QGridLayout;
    QList<QWidget *> labelsAndEdits;
    // Each caption is named after its grid row plus one, so row 0 gets Label1. Captions and edits
    // are collected so the font step at the end can resize them together.
    const auto label = [&](int r, const QString &text) {
        auto *caption = new QLabel(text, this);
        caption->setObjectName(QStringLiteral("Label%1").arg(r + 1));
        grid->addWidget(caption, r, 0);
        labelsAndEdits << caption;
    };
    // The caption goes in column 0 and the edit in column 1, at least 260 pixels wide. The new
    // edit is written through the reference, which is how Edit1 to Edit3 get set.
    const auto row = [&](int r, const QString &text, QLineEdit *&edit, const char *name) {
        label(r, text);
        edit = new QLineEdit(this);
        labelsAndEdits << edit;
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(260);
        grid->addWidget(edit, r, 1);
    };
    row(0, QStringLiteral("Имя таблицы для импорта:"), Edit1, "Edit1");
    row(1, QStringLiteral("Коментарий в списке  для импорта:"), Edit2, "Edit2");
    row(2, QStringLiteral("Имя таблицы соответствия полей:"), Edit3, "Edit3");
    Edit3->setText(QStringLiteral("ColonMetka.mnu"));
    label(3, QStringLiteral("Включить таблицу в список для импорта (IMPORTW.mnu)?"));
    // Neither radio button is checked at start, so AddToList() stays false unless "да" is picked.
    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *choice = new QHBoxLayout(RadioGroup1);
    RadioYes = new QRadioButton(QStringLiteral("да"), RadioGroup1);
    RadioNo = new QRadioButton(QStringLiteral("нет"), RadioGroup1);
    choice->addWidget(RadioYes);
    choice->addWidget(RadioNo);
    grid->addWidget(RadioGroup1, 3, 1);

    BitBtnOK = new QPushButton(QStringLiteral("Сохранить"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnNo = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtnNo->setObjectName(QStringLiteral("BitBtnNo"));
    // Neither is the default button: Enter in a name or the comment saves
    // nothing (Enter on a focused button still clicks it).
    for (QPushButton *button : {BitBtnOK, BitBtnNo})
        button->setAutoDefault(false);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnNo, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnOK);
    buttons->addStretch();
    buttons->addWidget(BitBtnNo);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Only the captions and edits follow a size other than 8 points; the radio buttons and push
    // buttons keep the font localizeForm left them.
    if (const int points = localizeForm(this); points != 8)
        for (QWidget *w : labelsAndEdits)
            SetControlFontSize(w, points);
}

// False both when "нет" is chosen and when neither button was touched.
bool TFormExcelFst::AddToList() const {
    return RadioYes->isChecked();
}
