#include "FormShowBuf.h"

#include "common/Codecs.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TFormShowBuf::TFormShowBuf(QWidget *parent) : QDialog(parent) {
    setObjectName("FormShowBuf");
    setWindowTitle(QStringLiteral("@1045"));
    StringGrid1 = new TMyAdvStringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(1);
    StringGrid1->SetFixedRows(1);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(0, 20);
    StringGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    BitBtnOk = new QPushButton(QStringLiteral("@344"), this);
    BitBtnOk->setObjectName("BitBtnOk");
    BitBtnAllDisc = new QPushButton(QStringLiteral("Все дисциплины"), this);
    BitBtnAllDisc->setObjectName("BitBtnAllDisc");
    BitBtnDelSelDisc = new QPushButton(QStringLiteral("Снять отметки"), this);
    BitBtnDelSelDisc->setObjectName("BitBtnDelSelDisc");
    BitBtnCancel = new QPushButton(QStringLiteral("@92"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnAllDisc);
    buttons->addWidget(BitBtnDelSelDisc);
    buttons->addStretch();
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);
    const int points = localizeForm(this);
    if (points != 8)
        SetControlFontSize(StringGrid1, points);
    resize(620, 360);

    connect(BitBtnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(BitBtnAllDisc, &QPushButton::clicked, this, &TFormShowBuf::BitBtnAllDiscClick);
    connect(BitBtnDelSelDisc, &QPushButton::clicked, this, &TFormShowBuf::BitBtnDelSelDiscClick);
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0 && row >= 1)
            ToggleMark(row);
    });
}

void TFormShowBuf::FillList(const TStringList &rows, const QString &header) {
    StringGrid1->SetRowCount(rows.Count() + 1);
    StringGrid1->SetCellText(0, 0, QStringLiteral("+"));
    StringGrid1->SetCellText(1, 0, header);
    for (int i = 0; i < rows.Count(); ++i) {
        StringGrid1->SetCellText(0, i + 1, QStringLiteral("1"));
        StringGrid1->SetObject(0, i + 1, rows.Objects(i));
        StringGrid1->SetCellText(1, i + 1, QString::fromUtf8(rows[i]));
    }
}

bool TFormShowBuf::Marked(int row) const { return StringGrid1->Cells(0, row) == "1"; }

void TFormShowBuf::ToggleMark(int row) {
    StringGrid1->SetCellText(0, row, Marked(row) ? QStringLiteral("0") : QStringLiteral("1"));
}

void TFormShowBuf::BitBtnAllDiscClick() {
    for (int row = 1; row < StringGrid1->RowCount(); ++row)
        StringGrid1->SetCellText(0, row, QStringLiteral("1"));
}

void TFormShowBuf::BitBtnDelSelDiscClick() {
    for (int row = 1; row < StringGrid1->RowCount(); ++row)
        StringGrid1->SetCellText(0, row, QStringLiteral("0"));
}

bool PickReplacementDisciplines(QWidget *parent, const TStringList &rows,
                                std::vector<int> &marks) {
    TFormShowBuf form(parent);
    form.PickReplacementMode = true;
    form.setWindowTitle(QStringLiteral("Отметьте дисциплины для замены"));
    form.FillList(rows, QStringLiteral("Дисциплина - Кафедра"));
    if (form.exec() != 1)
        return false;
    marks.assign(static_cast<std::size_t>(rows.Count()), 0);
    for (int i = 0; i < rows.Count(); ++i)
        marks[static_cast<std::size_t>(i)] = form.Marked(i + 1) ? 1 : 0;
    return true;
}
