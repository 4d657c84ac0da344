/*
 * Shows the menu list read from a local file as numbered descriptions and opens the chosen menu in
 * the value-choice window, accepting itself once that window is accepted. The constructor reads
 * the file as pairs of lines, a menu file name followed by its description, and fills one grid row
 * per pair. OK, a left double click and the timer all go through OKBitBtnClick. When the program
 * shows the dialog with a single menu, the timer opens that menu without asking for a choice, and
 * while another window's request runs the timer keeps retrying.
 */
#include "entry/ui/UpMnuFormMy.h"

#include "common/Codecs.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "services/SearchHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Starts null; callers such as the subfield worksheet's F4 key check it before use.
TUpMnuFormMy *UpMnuFormMy = nullptr;

TUpMnuFormMy::TUpMnuFormMy(const std::string &fileName, QWidget *parent) : QDialog(parent) {
    setObjectName("UpMnuFormMy");
    setWindowTitle(QStringLiteral("@938"));
    resize(420, 320);
    // Only the left button and the moving keys move the row that OK opens: a
    // typed letter looks no menu up.
    UpMnuStringGrid = new TListStringGrid(this);
    UpMnuStringGrid->setObjectName("UpMnuStringGrid");
    new TLeftButtonSelectsFilter(UpMnuStringGrid);
    UpMnuStringGrid->SetColCount(2);
    UpMnuStringGrid->SetFixedRows(0);
    UpMnuStringGrid->verticalHeader()->hide();
    UpMnuStringGrid->horizontalHeader()->hide();
    UpMnuStringGrid->horizontalHeader()->setStretchLastSection(true);
    UpMnuStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UpMnuStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UpMnuStringGrid->setColumnWidth(0, 40);
    OKBitBtn = new QPushButton(QStringLiteral("@482"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setToolTip(QStringLiteral("@385"));
    OKBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setToolTip(QStringLiteral("@386"));
    // A single-shot timer of one millisecond. It runs OK just after the dialog has been shown, so
    // a lone menu opens without a click.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBitBtn);
    buttons->addStretch();
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(UpMnuStringGrid, 1);
    layout->addLayout(buttons);
    connect(OKBitBtn, &QPushButton::clicked, this, &TUpMnuFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TUpMnuFormMy::OKBitBtnClick);
    new TLeftDoubleClick(UpMnuStringGrid, [this](const QModelIndex &) { OKBitBtnClick(); });
    localizeForm(this);

    TStringList lines;
    if (lines.LoadFromFile(MakeFullFileName(fileName))) {
        // An unpaired last line is dropped: a file of 5 lines gives 2 menus. Each even index holds
        // a file name and the odd index after it holds that menu's description.
        for (int i = 0; i + 1 < lines.Count(); i += 2) {
            menus_.Append(lines[i]);
            menus_.Append(lines[i + 1]);
        }
    }
    // There is one grid row per pair, so an unreadable or empty file leaves the grid with no rows.
    const int rows = menus_.Count() / 2;
    UpMnuStringGrid->SetRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        // Column 0 holds the row's number counted from 1, and column 1 holds the description.
        UpMnuStringGrid->SetCellText(0, r, QString::number(r + 1));
        UpMnuStringGrid->SetCellText(1, r, AnsiToWide(menus_[2 * r + 1]));
    }
    // Putting the focus on the first row lets OK open the first menu without a click.
    if (rows > 0)
        UpMnuStringGrid->FocusCell(1, 0);
}

void TUpMnuFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // Exactly one pair opens at once through the timer. With no menus or with several, the user
    // chooses.
    if (menus_.Count() / 2 == 1)
        Timer1->start();
    else
        UpMnuStringGrid->setFocus();
}

void TUpMnuFormMy::OKBitBtnClick() {
    // Another window's request runs the event loop, and this window's timer
    // with it: the menu opens once the request has ended.
    if (IsRequestInProgressMy()) {
        // Only the timer's call is retried, 50 ms later and for as long as the request lasts. A
        // click during a request does nothing.
        if (sender() == Timer1)
            Timer1->start(50);
        return;
    }
    const int row = UpMnuStringGrid->Row();
    // Nothing happens when there is no value-choice window, no current row, or a row beyond the
    // pairs read.
    if (!AdvEntryFormMy || row < 0 || 2 * row + 1 >= menus_.Count())
        return;
    AdvEntryFormMy->setWindowTitle(AnsiToWide(menus_[2 * row + 1]));
    // Mode 1 takes the menu's file name as its parameter, and the window's title is the menu's
    // description.
    AdvEntryFormMy->InputMode = 1;
    AdvEntryFormMy->ModeParameter = menus_[2 * row];
    // The chosen value stays in AdvEntryFormMy->Value, which the caller reads once this dialog is
    // accepted.
    if (AdvEntryFormMy->exec() == QDialog::Accepted)
        accept();
}
