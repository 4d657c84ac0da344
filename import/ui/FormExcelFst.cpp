#include "import/ui/FormExcelFst.h"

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
    const auto row = [&](int r, const QString &label, QLineEdit *&edit, const char *name) {
        grid->addWidget(new QLabel(label, this), r, 0);
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(260);
        grid->addWidget(edit, r, 1);
    };
    row(0, QStringLiteral("Имя таблицы для импорта:"), Edit1, "Edit1");
    row(1, QStringLiteral("Коментарий в списке  для импорта:"), Edit2, "Edit2");
    row(2, QStringLiteral("Имя таблицы соответствия полей:"), Edit3, "Edit3");
    Edit3->setText(QStringLiteral("ColonMetka.mnu"));
    grid->addWidget(new QLabel(QStringLiteral("Включить таблицу в список для импорта (IMPORTW.mnu)?"), this),
                    3, 0);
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
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnNo, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnOK);
    buttons->addStretch();
    buttons->addWidget(BitBtnNo);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool TFormExcelFst::AddToList() const {
    return RadioYes->isChecked();
}
