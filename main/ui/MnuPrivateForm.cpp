/*
 * Shows a three-column list copied from a source grid so the user can pick a row. OK, or a left
 * double click on a data row, ends the dialog with result 1, and Cancel ends it with 2.
 * SelectedValue then gives the third column of the current row. The copy is taken anew each time
 * the program shows the form.
 */
#include "MnuPrivateForm.h"

#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TMnuPrivateForm *MnuPrivateForm = nullptr;

TMnuPrivateForm::TMnuPrivateForm(TMyAdvStringGrid *source, QWidget *parent)
    : QDialog(parent), source_(source) {
    setObjectName("MnuPrivateForm");
    setWindowTitle(QStringLiteral("@832"));
    resize(460, 300);
    MnuUnnamedStringGrid = new TListStringGrid(this);
    MnuUnnamedStringGrid->setObjectName("MnuUnnamedStringGrid");
    MnuUnnamedStringGrid->SetColCount(3);
    MnuUnnamedStringGrid->SetRowCount(10);
    MnuUnnamedStringGrid->SetFixedRows(1);
    // A click on a title leaves the row that OK takes.
    MnuUnnamedStringGrid->SetFixedCellsKeepCurrent(true);
    MnuUnnamedStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MnuUnnamedStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MnuUnnamedStringGrid->horizontalHeader()->hide();
    MnuUnnamedStringGrid->verticalHeader()->hide();
    MnuUnnamedStringGrid->horizontalHeader()->setStretchLastSection(true);
    MnuUnnamedStringGrid->setColumnWidth(0, 30);
    MnuUnnamedStringGrid->setColumnWidth(1, 150);
    // Only the left button chooses the value that OK inserts.
    new TLeftButtonSelectsFilter(MnuUnnamedStringGrid);
    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // Neither is the default button: Enter in the list clicks nothing; OK, a
    // double click on a row or Enter on a focused OK takes the value.
    for (QPushButton *button : {OKBitBtn, CancelBitBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBitBtn);
    buttons->addStretch();
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MnuUnnamedStringGrid, 1);
    layout->addLayout(buttons);
    // The results are 1 for OK and 2 for Cancel, not QDialog's Accepted and Rejected.
    connect(OKBitBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBitBtn, &QPushButton::clicked, this, [this] { done(2); });
    new TLeftDoubleClick(MnuUnnamedStringGrid, [this](const QModelIndex &index) {
        // A double click on the title row 0 does nothing.
        if (index.row() >= 1)
            done(1);
    });
    localizeForm(this);
}

QString TMnuPrivateForm::SelectedValue() const {
    // Takes column 2 of the current row. The current row follows the left-button choice and stays
    // put on title clicks.
    return MnuUnnamedStringGrid->Cells(2, MnuUnnamedStringGrid->Row());
}

void TMnuPrivateForm::showEvent(QShowEvent *event) {
    if (!ShownByProgram(event)) {
        QDialog::showEvent(event);
        return;
    }
    if (source_) {
        // Each time, the list takes the source's row count, title row included, and the source's
        // first three columns. Without a source, the list keeps what it has.
        MnuUnnamedStringGrid->SetRowCount(source_->RowCount());
        for (int r = 0; r < source_->RowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                MnuUnnamedStringGrid->SetCellText(c, r, source_->Cells(c, r));
    }
    // When no data row is current, the first data row is focused at column 1, so OK has a value to
    // take.
    if (MnuUnnamedStringGrid->Row() < 1)
        MnuUnnamedStringGrid->FocusCell(1, 1);
    QDialog::showEvent(event);
}
