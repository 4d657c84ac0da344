/*
 * A filter dialog laid out as a two-row grid: row 0 holds one title per column and row 1 the value
 * typed for it. A single line edit lies over the current value cell, and every change to its text
 * is written straight into that cell, so row 1 always holds what was typed. SetTitles sets the
 * columns, and Values reads row 1 back in column order. The Set button ends exec() with 1 and the
 * Exit button with 2, so callers can tell them apart from a plain close, which rejects with 0.
 */
#include "FormMaskLog.h"

#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/MouseMoveFilter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormMaskLog *FormMaskLog = nullptr;

TFormMaskLog::~TFormMaskLog() {
    // The main window owns the window; the global must not outlive it.
    if (FormMaskLog == this)
        FormMaskLog = nullptr;
}

TFormMaskLog::TFormMaskLog(QWidget *parent) : QDialog(parent) {
    setObjectName("FormMaskLog");
    setWindowTitle(QStringLiteral("@1044"));
    StrgMask = new TMyAdvStringGrid(this);
    StrgMask->setObjectName("StrgMask");
    StrgMask->SetColCount(1);
    StrgMask->SetRowCount(2);
    StrgMask->SetFixedRows(1);
    StrgMask->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid's height is three default rows plus a small margin, enough for the title row and
    // the value row.
    StrgMask->setFixedHeight(3 * StrgMask->verticalHeader()->defaultSectionSize() + 6);
    // The editor is a child of the viewport, so the viewport-relative rectangles from CellRect can
    // be used directly as its geometry.
    VarEdit = new QLineEdit(StrgMask->viewport());
    VarEdit->setObjectName("VarEdit");
    VarEdit->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: purple; }"));
    BitBtnSet = new QPushButton(QStringLiteral("@344"), this);
    BitBtnSet->setObjectName("BitBtnSet");
    BitBtnSet->setToolTip(QStringLiteral("Выполнить фильтрацию по заданным значениям"));
    BitBtnClear = new QPushButton(QStringLiteral("@271"), this);
    BitBtnClear->setObjectName("BitBtnClear");
    BitBtnClear->setToolTip(QStringLiteral("Очистить"));
    BitBtnExit = new QPushButton(QStringLiteral("@92"), this);
    BitBtnExit->setObjectName("BitBtnExit");
    BitBtnExit->setToolTip(QStringLiteral("Выйти без изменения"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnSet);
    buttons->addWidget(BitBtnClear);
    buttons->addStretch();
    buttons->addWidget(BitBtnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StrgMask);
    layout->addLayout(buttons);
    resize(560, 130);
    localizeForm(this);

    connect(BitBtnSet, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnExit, &QPushButton::clicked, this, [this] { done(2); });
    connect(BitBtnClear, &QPushButton::clicked, this, &TFormMaskLog::BitBtnClearClick);
    // Col() is negative when there is no current cell; the typed text then goes nowhere.
    connect(VarEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (StrgMask->Col() >= 0)
            StrgMask->SetCellText(StrgMask->Col(), 1, text);
    });
    // When the current cell changes, the editor moves onto the new column and shows that column's
    // value.
    connect(StrgMask, &QTableWidget::currentCellChanged, this, [this] { placeEditor(); });
    new TMouseMoveFilter(StrgMask->viewport(), [this](int x, int y) { StrgMaskMouseMove(x, y); });
    // Only the left button moves the value editor to another column.
    new TLeftButtonSelectsFilter(StrgMask);
}

void TFormMaskLog::SetTitles(const QStringList &titles) {
    // Values already typed stay in the columns that remain; with an empty list there are no
    // columns and placeEditor hides the editor.
    StrgMask->SetColCount(static_cast<int>(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        StrgMask->SetCellText(c, 0, titles[c]);
    if (!titles.isEmpty())
        StrgMask->FocusCell(0, 1);
    placeEditor();
}

QStringList TFormMaskLog::Values() const {
    QStringList values;
    for (int c = 0; c < StrgMask->ColCount(); ++c)
        values.append(StrgMask->Cells(c, 1));
    return values;
}

void TFormMaskLog::BitBtnClearClick() {
    for (int c = 0; c < StrgMask->ColCount(); ++c)
        StrgMask->SetCellText(c, 1, {});
    VarEdit->clear();
}

void TFormMaskLog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The max(1, …) only guards the division; with no columns the loop runs zero times. For
    // example, a 540-pixel viewport with 4 columns gives each column 134.
    const int columns = std::max(1, StrgMask->ColCount());
    for (int c = 0; c < StrgMask->ColCount(); ++c)
        StrgMask->setColumnWidth(c, StrgMask->viewport()->width() / columns - 1);
    // The first column becomes current. What was typed is already in its own
    // cell (every change of the editor is written there), so the move loses
    // nothing; the editor then takes the first column's value.
    if (StrgMask->ColCount() > 0)
        StrgMask->FocusCell(0, 1);
    placeEditor();
}

// The value editor lies over the current value cell.
void TFormMaskLog::placeEditor() {
    const int column = StrgMask->Col();
    if (column < 0 || StrgMask->ColCount() == 0) {
        VarEdit->hide();
        return;
    }
    const QRect cell = StrgMask->CellRect(column, 1);
    // The editor is never wider than the viewport, even when the cell is.
    VarEdit->setGeometry(cell.x(), cell.y(), std::min(cell.width(), StrgMask->viewport()->width()),
                         cell.height());
    {
        // With signals blocked, loading the cell's value does not pass through the textChanged
        // handler and get written back into the cell.
        const QSignalBlocker quiet(VarEdit);
        VarEdit->setText(StrgMask->Cells(column, 1));
    }
    VarEdit->show();
    VarEdit->raise();
    // Focus goes to the editor so that typing lands in the value at once.
    VarEdit->setFocus();
}

void TFormMaskLog::StrgMaskMouseMove(int x, int y) {
    ShowClippedTextHint(StrgMask, x, y, this);
}
