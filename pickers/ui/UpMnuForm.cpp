#include "pickers/ui/UpMnuForm.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "server/ServerFiles.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Starts as null. The window itself is created elsewhere.
TUpMnuForm *UpMnuForm = nullptr;

TUpMnuForm::TUpMnuForm(QWidget *parent) : QDialog(parent) {
    setObjectName("UpMnuForm");
    setWindowTitle(QStringLiteral("@938"));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(402, 189);
    // Only the left button and the moving keys move the row that OK opens: a
    // typed letter looks no menu up (digits choose one by number).
    UpMnuStringGrid = new TListStringGrid(this);
    UpMnuStringGrid->setObjectName("UpMnuStringGrid");
    new TLeftButtonSelectsFilter(UpMnuStringGrid);
    UpMnuStringGrid->SetColCount(2);
    UpMnuStringGrid->SetRowCount(0);
    UpMnuStringGrid->SetFixedRows(0);
    // The fixed column 0 holds the row number, and column 1 holds the title.
    UpMnuStringGrid->SetFixedCols(1);
    UpMnuStringGrid->verticalHeader()->hide();
    UpMnuStringGrid->horizontalHeader()->hide();
    UpMnuStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UpMnuStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UpMnuStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    UpMnuStringGrid->setColumnWidth(0, 30);
    UpMnuStringGrid->setWordWrap(false);
    UpMnuStringGrid->horizontalHeader()->setStretchLastSection(true);
    // The form filters the grid's key presses, so a digit chooses a menu even while the grid has
    // focus and would otherwise take the key.
    UpMnuStringGrid->installEventFilter(this);

    CntPanel = new QWidget(this);
    CntPanel->setObjectName("CntPanel");
    OKBitBtn = new QPushButton(QStringLiteral("@482"), CntPanel);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setToolTip(QStringLiteral("@385"));
    OKBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), CntPanel);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setToolTip(QStringLiteral("@386"));
    CancelBitBtn->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // When started with no argument, the timer fires about 1 ms later, once control is back in the
    // event loop. By then the dialog has finished showing, so a single menu opens right after the
    // window appears.
    Timer1->setInterval(1);
    auto *panel = new QHBoxLayout(CntPanel);
    panel->addWidget(OKBitBtn);
    panel->addStretch();
    panel->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(UpMnuStringGrid, 1);
    layout->addWidget(CntPanel);

    connect(OKBitBtn, &QPushButton::clicked, this, &TUpMnuForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click anywhere acts as OK on the current row.
    new TLeftDoubleClick(UpMnuStringGrid, [this](const QModelIndex &) { OKBitBtnClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        // Another window's request runs the event loop, and this timer with
        // it: the menu opens once the request has ended.
        if (IsRequestInProgressMy()) {
            // Checks again every 50 ms until no request is in progress. The stop above makes each
            // timeout run only once.
            Timer1->start(50);
            return;
        }
        OKBitBtnClick();
    });
    // A title too long for its cell shows whole as the grid's hint.
    new TMouseMoveFilter(UpMnuStringGrid->viewport(), [this](int x, int y) {
        ShowClippedTextHint(UpMnuStringGrid, x, y, this);
    });
    localizeLibraryForm(this);
}

void TUpMnuForm::LoadUpMenu() {
    // openUpMenu compares this count with the current one and reads the file again after a new
    // library initialisation.
    LoadedAtInit = WsState().InitCalls;
    UpMenuLines.Clear();
    std::string name = "upmnu.mnu";
    // With no ini the default name stays. An ini entry set to an empty value leaves no name, so
    // nothing is read and openUpMenu returns 2 without showing the window.
    if (TIniFile *ini = WsState().Ini)
        name = ini->ReadString("Main", "UPMNU", name);
    if (!name.empty())
        GetServerTextFile("0", "", name, UpMenuLines);
    FillGrid();
}

void TUpMnuForm::FillGrid() {
    // The lines come as reference then title, so an odd count ends in a reference with no title,
    // and that line is dropped. For example, 5 lines give 2 rows.
    if (UpMenuLines.Count() % 2 == 1)
        UpMenuLines.Delete(UpMenuLines.Count() - 1);
    const int rows = UpMenuLines.Count() / 2;
    UpMnuStringGrid->SetRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        UpMnuStringGrid->SetCellText(0, r, QString::number(r + 1));
        UpMnuStringGrid->SetCellText(1, r, AnsiToWide(UpMenuLines[2 * r + 1]));
    }
    if (rows > 0)
        UpMnuStringGrid->FocusCell(1, 0);
}

void TUpMnuForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The code below runs only for shows that ShownByProgram accepts.
    if (!ShownByProgram(event))
        return;
    // A single menu opens at once.
    if (UpMnuStringGrid->RowCount() == 1)
        Timer1->start();
    else
        UpMnuStringGrid->setFocus();
}

void TUpMnuForm::OKBitBtnClick() {
    const int row = UpMnuStringGrid->Row();
    // Does nothing when there is no current row, or when the row lies past the last complete pair.
    if (row < 0 || 2 * row + 1 >= UpMenuLines.Count())
        return;
    TPickerCall call;
    call.Caption = AnsiToWide(UpMenuLines[2 * row + 1]);
    call.InputMode = 1;
    call.InputParam = UpMenuLines[2 * row];
    if (OpenPicker(TPickerKind::ValueChoice, call, this) != 1)
        return;
    CurrentValue = call.CurrentValue;
    // When the picker returns no current value, the first of its selected values is used instead.
    if (CurrentValue.empty() && !call.SelectedValues.empty())
        CurrentValue = call.SelectedValues.front();
    // The dialog is accepted only when the picker returned 1; otherwise it stays open on the same
    // row.
    accept();
}

bool TUpMnuForm::chooseByDigit(const QString &text) {
    // Only a single character from 1 to 9 counts, so only the first nine menus can be chosen by
    // key.
    if (text.size() != 1 || text[0] < QLatin1Char('1') || text[0] > QLatin1Char('9'))
        return false;
    const int number = text[0].digitValue();
    // A digit above the row count is passed on, for example 5 with three rows.
    if (number > UpMnuStringGrid->RowCount())
        return false;
    // Makes row number-1 current, because OKBitBtnClick reads the current row.
    UpMnuStringGrid->FocusCell(1, number - 1);
    OKBitBtnClick();
    return true;
}

void TUpMnuForm::keyPressEvent(QKeyEvent *event) {
    if (chooseByDigit(event->text()))
        return;
    QDialog::keyPressEvent(event);
}

bool TUpMnuForm::eventFilter(QObject *watched, QEvent *event) {
    // Returning true keeps the grid from also handling a digit that has chosen a menu.
    if (watched == UpMnuStringGrid && event->type() == QEvent::KeyPress &&
        chooseByDigit(static_cast<QKeyEvent *>(event)->text()))
        return true;
    return QDialog::eventFilter(watched, event);
}
