/*
 * Edits one occurrence of a record's field subfield by subfield, through a worksheet loaded from
 * the server that gives one grid row per subfield. Grid row r+1 shows worksheet row r, because row
 * 0 is the title row, and column 1 holds the values. Over the current value cell lies the editor
 * of the row's input mode: radio choices for mode 7, a mask for mode 9, and otherwise a line edit
 * with a tool button when the mode has one. The owner sets the record, field, occurrence, database
 * and worksheet name, calls PrepareSubfields and then shows the dialog; OK rebuilds the occurrence
 * from the rows and stores it. The flag placing_ keeps the grid's current-cell signal and the
 * editors' change signals from acting while the code itself moves the focus or fills an editor.
 * Key presses in the editors reach EditorKeyDown through the event filter.
 */
#include "entry/ui/WSSFormMy.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "controls/BarFormMy.h"
#include "controls/FileChoiceDialog.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/UnicodeForm.h"
#include "controls/WindowHelpers.h"
#include "entry/FileRefLines.h"
#include "entry/OccurrenceRows.h"
#include "entry/ValueChoice.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/EntryGridLook.h"
#include "entry/ui/MaskCell.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/MultiTrmFormMy.h"
#include "entry/ui/RadioCellDelegate.h"
#include "entry/ui/UpMnuFormMy.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "services/FileChoice.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TWSSFormMy *WSSFormMy = nullptr;

namespace {

// Without a wait form this counts as no request running.
bool wssRequestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

} // namespace

// Until a worksheet loads, the grid holds the title row and one empty value row.
TWSSFormMy::TWSSFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("WSSFormMy");
    resize(620, 420);

    WSSStringGrid = new TMyAdvStringGrid(this);
    WSSStringGrid->setObjectName("WSSStringGrid");
    WSSStringGrid->SetColCount(2);
    WSSStringGrid->SetRowCount(2);
    WSSStringGrid->SetFixedRows(1);
    // A click on the title row leaves the row being edited current, unchecked.
    WSSStringGrid->SetFixedCellsKeepCurrent(true);
    WSSStringGrid->verticalHeader()->hide();
    WSSStringGrid->horizontalHeader()->hide();
    WSSStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WSSStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate draws the value cells of the rows that fitRadioRows gives a menu.
    radioCells_ = new TRadioCellDelegate(WSSStringGrid);
    WSSStringGrid->setItemDelegate(radioCells_);
    WSSStringGrid->setColumnWidth(0, 240);
    WSSStringGrid->horizontalHeader()->setStretchLastSection(true);
    WSSStringGrid->SetCellText(0, 0, QStringLiteral("@315"));
    WSSStringGrid->SetCellText(1, 0, QStringLiteral("@112"));
    SetTitleRowLookMy(WSSStringGrid);
    MarkCurrentNameMy(WSSStringGrid, 0);
    WSSStringGrid->setMouseTracking(true);
    WSSStringGrid->viewport()->installEventFilter(this);
    // A row is chosen with the left or the right button; the others move
    // nothing.
    new TLeftButtonSelectsFilter(WSSStringGrid, Qt::RightButton);

    // The editors are children of the grid's viewport, so they move and clip with the cells. All
    // of them start hidden until placeEditor shows the one for the current row's mode.
    WSSVarEdit = new QLineEdit(WSSStringGrid->viewport());
    WSSVarEdit->setObjectName("WSSVarEdit");
    LiftLineEditLimit(WSSVarEdit);
    TakesFirstLineOnly(WSSVarEdit);
    WSSVarEdit->installEventFilter(this);
    WSSVarEdit->hide();
    WSSVarMask = new QLineEdit(WSSStringGrid->viewport());
    WSSVarMask->setObjectName("WSSVarMask");
    WSSVarMask->installEventFilter(this);
    WSSVarMask->hide();
    WSSVarPanel = new QWidget(WSSStringGrid->viewport());
    WSSVarPanel->setObjectName("WSSVarPanel");
    WSSVarPanel->setAutoFillBackground(true);
    WSSVarPanel->hide();
    WSSVarBitBtn = new QToolButton(WSSStringGrid->viewport());
    WSSVarBitBtn->setObjectName("WSSVarBitBtn");
    WSSVarBitBtn->setText(QStringLiteral("..."));
    WSSVarBitBtn->setToolTip(QStringLiteral("@262"));
    WSSVarBitBtn->setFocusPolicy(Qt::NoFocus);
    WSSVarBitBtn->hide();

    HelpPanel = new QFrame(this);
    HelpPanel->setObjectName("HelpPanel");
    HelpPanel->setFrameShape(QFrame::StyledPanel);
    HelpLabel = new QLabel(HelpPanel);
    HelpLabel->setObjectName("HelpLabel");
    HelpLabel->setWordWrap(true);
    (new QVBoxLayout(HelpPanel))->addWidget(HelpLabel);

    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    BitBtnMore = new QPushButton(QStringLiteral("Дальше"), this);
    BitBtnMore->setObjectName("BitBtnMore");
    BitBtnMore->hide();
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CheckBox1 = new QCheckBox(
        QStringLiteral("Не предлагать больше задание параметров вычисления ККО"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->hide();
    // None of the buttons is default, so Return presses none of them. In an editor, Return moves
    // to the next row instead.
    for (QPushButton *button : {OKBitBtn, BitBtnMore, CancelBitBtn}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // This timer brings back the layout saved by rememberKeyboardLayout 100 ms after
    // PrepareSubfields or showEvent starts it.
    CharsetTimer = new QTimer(this);
    CharsetTimer->setSingleShot(true);
    CharsetTimer->setInterval(100);
    connect(CharsetTimer, &QTimer::timeout, this, &TWSSFormMy::restoreKeyboardLayout);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addWidget(OKBitBtn);
    buttons->addWidget(BitBtnMore);
    buttons->addStretch();
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WSSStringGrid, 1);
    layout->addWidget(HelpPanel);
    layout->addLayout(buttons);

    connect(OKBitBtn, &QPushButton::clicked, this, &TWSSFormMy::OKBitBtnClick);
    // "Дальше" stores the rows just as OK does.
    connect(BitBtnMore, &QPushButton::clicked, this, &TWSSFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(WSSVarBitBtn, &QToolButton::clicked, this, &TWSSFormMy::WSSVarBitBtnClick);
    // A checked box means "don't ask again", so the setting is given its negation.
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool checked) {
        if (Environment.SetAskCalculationParameters)
            Environment.SetAskCalculationParameters(!checked);
    });
    // Each change in the line edit goes straight into the value cell of the row being edited. No
    // row is being edited after hideEditors sets editedRow_ to -1, and nothing is written while
    // placing_ fills the editor.
    connect(WSSVarEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (editedRow_ >= 0 && !placing_)
            setCellValue(editedRow_, text);
    });
    // The cell takes the mask's value as MaskValue reads it through mask_, not the text the mask
    // shows.
    connect(WSSVarMask, &QLineEdit::textChanged, this, [this](const QString &) {
        if (editedRow_ >= 0 && !placing_)
            setCellValue(editedRow_, MaskValue(WSSVarMask, mask_));
    });
    connect(WSSStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                if (placing_ || row == previousRow)
                    return;
                // When the user moves between two value rows, the grid is put back on the row
                // being left and selectRow makes the move. That way the row is validated first and
                // can keep the selection. Moves to or from the title row only place the editor.
                if (previousRow >= 1 && row >= 1) {
                    const int wanted = row;
                    placing_ = true;
                    WSSStringGrid->FocusCell(1, previousRow);
                    placing_ = false;
                    selectRow(wanted);
                    return;
                }
                placeEditor();
            });
    // follow_ keeps the four editors over the value cell as the grid scrolls or resizes. It fits
    // them through fitEditors and refocuses them through focusEditor.
    follow_ = new TCellEditorFollow(
        WSSStringGrid, {WSSVarEdit, WSSVarMask, WSSVarPanel, WSSVarBitBtn},
        [this](const QRect &rect) { fitEditors(rect); }, [this] { focusEditor(); });
    // Scrolled so that the current cell is cut off at the bottom, the row
    // above becomes current, whose editor shows whole.
    connect(WSSStringGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The check Row() > 1 means the first value row is never given up for the title row.
        const int row = WSSStringGrid->Row();
        if (!placing_ && row > 1 && currentCellCutOff())
            selectRow(row - 1);
    });

    // Keys pressed on a radio button go through EditorKeyDown, so the same keys work as in the
    // text editors. A click on a button stores that button's code in the current row.
    InitRadioChoiceMy(
        radio_, WSSVarPanel,
        [this](QRadioButton *, QKeyEvent *event) {
            return EditorKeyDown(event->key(), event->modifiers());
        },
        [this](QRadioButton *button) {
            const int row = currentRow();
            if (row < 0 || placing_)
                return;
            // The "Tag" property holds the button's index among the row's choices.
            const int index = button->property("Tag").toInt();
            setCellValue(row, AnsiToWide(RadioChoiceCode(radio_.state, index)));
            // A code chosen is the user's, even the one the row showed.
            setTaken(row, false);
        });

    // localizeForm returns a font size. Any size other than 8 is applied to the grid, the editors
    // and the help panel.
    const int size = localizeForm(this);
    if (size != 8) {
        for (QWidget *w : std::initializer_list<QWidget *>{WSSStringGrid, WSSVarEdit, WSSVarMask,
                                                           WSSVarPanel, HelpPanel})
            SetControlFontSize(w, size);
    }
}

// The global is cleared only when it points at this instance.
TWSSFormMy::~TWSSFormMy() {
    FreeRadioChoiceMy(radio_);
    if (WSSFormMy == this)
        WSSFormMy = nullptr;
}

// Maps the grid's current row to a worksheet row: grid row 1 gives 0. The title row, or a row
// beyond the worksheet, gives -1.
int TWSSFormMy::currentRow() const {
    const int row = WSSStringGrid->Row() - 1;
    return row >= 0 && row < worksheet_.RowCount() ? row : -1;
}

bool TWSSFormMy::rowProtected(int row) const {
    return typingRefused(row, false);
}

// A row outside the worksheet counts as open. When the environment has no AdvancedEntry callback,
// false is passed for it.
bool TWSSFormMy::typingRefused(int row, bool maskEdit) const {
    if (row < 0 || row >= worksheet_.RowCount())
        return false;
    return TypedCharacterRefused(worksheet_.Protected[row], maskEdit,
                                 Environment.AdvancedEntry && Environment.AdvancedEntry());
}

QString TWSSFormMy::cellValue(int row) const {
    return WSSStringGrid->Cells(1, row + 1);
}

void TWSSFormMy::setCellValue(int row, const QString &value) {
    WSSStringGrid->SetCellText(1, row + 1, value);
}

// The list grows with false entries, so any row can be set: setTaken(5, true) on 3 entries grows
// the list to 6.
void TWSSFormMy::setTaken(int row, bool taken) {
    if (row >= static_cast<int>(takenCodes_.size()))
        takenCodes_.resize(static_cast<std::size_t>(row) + 1, false);
    takenCodes_[static_cast<std::size_t>(row)] = taken;
}

// Only the value cells are emptied; the names and the taken flags stay.
void TWSSFormMy::ClearValues() {
    for (int r = 1; r < WSSStringGrid->RowCount(); ++r)
        WSSStringGrid->SetCellText(1, r, QString());
}

// Returns the row's subfield as the record holds it now, split out by the worksheet's subfield
// codes. It returns empty with no record or for a row outside the values.
std::string TWSSFormMy::recordSubfield(int row) const {
    if (!RecordList)
        return {};
    const std::vector<std::string> values = OccurrenceRowValues(
        SubfieldRowCodes(worksheet_), SubfieldOccurrenceText(*RecordList, FieldTag, Occurrence));
    return row >= 0 && row < static_cast<int>(values.size()) ? values[row] : std::string();
}

void TWSSFormMy::applyDefault(int row) {
    if (!RecordList)
        return;
    // Over an occurrence the record holds, the field an "@" default appends
    // for its format would stay behind as one more occurrence nobody asked
    // for: it goes again once the format ran.
    const bool held = FindFieldOccurrence(*RecordList, FieldTag, Occurrence) > 0;
    const int fields = GetFieldCount(*RecordList);
    bool applied = false;
    const std::string value = RunSubfieldDefault(*RecordList, DatabaseName, FieldTag,
                                                 worksheet_.Entry(row, kSubfieldDefault), applied);
    while (held && GetFieldCount(*RecordList) > fields)
        SetFieldValue(*RecordList, GetFieldCount(*RecordList), std::string());
    // The row takes the format's result only when the format reports it applied; otherwise the
    // cell stays as it was.
    if (applied)
        setCellValue(row, QString::fromStdString(value));
}

// The names are compared without regard to case, in cp1251. The answer is false when the
// environment names no calculation worksheet.
bool TWSSFormMy::isCalculationWorksheet() const {
    return Environment.CalculationWorksheet &&
           cp1251UpperCase(WorksheetName) == cp1251UpperCase(Environment.CalculationWorksheet());
}

// Reads the worksheet's text file for the database from the server. If the text is empty or does
// not parse, the worksheet is emptied, a warning names the worksheet (and the parse error, when
// there is one) and false is returned.
bool TWSSFormMy::LoadSubfields() {
    TStringList text;
    GetServerTextFile("10", DatabaseName, WorksheetName, text);
    QString error;
    if (text.Count() == 0 || !ParseSubfieldWorksheet(text, worksheet_, error)) {
        worksheet_ = TSubfieldWorksheet();
        msgbox::warning(MessageTable().Message(140),
                        MessageTable().Message(313) + QStringLiteral(" ") +
                            AnsiToWide(WorksheetName) +
                            (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        return false;
    }
    const QString heading0 = WSSStringGrid->Cells(0, 0), heading1 = WSSStringGrid->Cells(1, 0);
    // The grid gets one row per subfield below the title. The two headings saved above are written
    // back after the resize.
    WSSStringGrid->SetRowCount(worksheet_.RowCount() + 1);
    WSSStringGrid->SetCellText(0, 0, heading0);
    WSSStringGrid->SetCellText(1, 0, heading1);
    for (int r = 0; r < worksheet_.RowCount(); ++r)
        WSSStringGrid->SetCellText(0, r + 1, AnsiToWide(worksheet_.Entry(r, kSubfieldName)));
    ResolveFileRefLinesMy(DatabaseName, worksheet_.Lines, 0);
    return true;
}

void TWSSFormMy::rememberKeyboardLayout() {
    keyboardGroup_ = currentKeyboardGroup();
}

void TWSSFormMy::restoreKeyboardLayout() {
    activateKeyboardLayout(keyboardGroup_);
}

void TWSSFormMy::PrepareSubfields(int) {
    rememberKeyboardLayout();
    hideEditors();
    // The occurrence is captured before any row is filled. OK rebuilds against it, and placeEditor
    // treats it being empty as a new occurrence.
    preparedOccurrence_ =
        RecordList ? SubfieldOccurrenceText(*RecordList, FieldTag, Occurrence) : std::string();
    // The worksheet is reloaded only when its name or database differs from the last successful
    // load. A failure clears both names, so the next call tries again. It also leaves one empty
    // value row, and with prepared_ false, OK does nothing.
    const bool load = WorksheetName != loadedWorksheet_ || DatabaseName != loadedDatabase_;
    if (load) {
        if (!LoadSubfields()) {
            loadedWorksheet_.clear();
            loadedDatabase_.clear();
            prepared_ = false;
            WSSStringGrid->SetRowCount(2);
            WSSStringGrid->SetCellText(0, 1, QString());
            WSSStringGrid->SetCellText(1, 1, QString());
            HelpLabel->clear();
            return;
        }
        loadedWorksheet_ = WorksheetName;
        loadedDatabase_ = DatabaseName;
        prepared_ = true;
    }
    // Every opening starts from the occurrence it was given, never from what
    // an earlier use left in the rows. A row whose subfield the occurrence
    // does not hold shows its default; a subfield the occurrence holds is
    // never replaced by one, so that an unchanged OK gives it back.
    takenCodes_.assign(static_cast<std::size_t>(worksheet_.RowCount()), false);
    const std::vector<std::string> held =
        OccurrenceRowValues(SubfieldRowCodes(worksheet_), preparedOccurrence_);
    // The first pass empties each cell and runs the default only for rows the occurrence lacks.
    // The second pass fills each row still empty from the record. With rows a and b over an
    // occurrence holding only subfield a, row b may get its default while row a shows the record's
    // value.
    for (int r = 0; r < worksheet_.RowCount(); ++r) {
        setCellValue(r, QString());
        if (held[static_cast<std::size_t>(r)].empty())
            applyDefault(r);
    }
    for (int r = 0; r < worksheet_.RowCount(); ++r) {
        if (cellValue(r).isEmpty())
            setCellValue(r, QString::fromStdString(recordSubfield(r)));
    }
    // The calculation's parameter field leaves out the flags that are off: a
    // flag row that neither the field nor a default fills shows "0", off.
    if (isCalculationWorksheet())
        for (int r = 0; r < worksheet_.RowCount(); ++r)
            if (worksheet_.Mode(r) == 7 && cellValue(r).isEmpty())
                setCellValue(r, QStringLiteral("0"));
    // The focus moves under placing_, so the current-cell signal places no editor here.
    // placeEditor hides everything anyway while the dialog is not visible.
    placing_ = true;
    WSSStringGrid->FocusCell(1, 1);
    placing_ = false;
    // The help shown is the first row's, since the focus now sits on grid row 1.
    HelpLabel->setText(worksheet_.RowCount() > 0 ? AnsiToWide(worksheet_.Entry(0, kSubfieldHelp))
                                                 : QString());
    CharsetTimer->start();
}

void TWSSFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // This runs only when the program itself shows the dialog.
    rememberKeyboardLayout();
    const bool calculation = isCalculationWorksheet() && Environment.AskCalculationParameters &&
                             Environment.AskCalculationParameters();
    CheckBox1->setVisible(calculation);
    CheckBox1->setChecked(false);
    // Clearing the loaded names makes the next PrepareSubfields reload the worksheet even when its
    // name and database are unchanged.
    loadedWorksheet_.clear();
    loadedDatabase_.clear();
    fitRadioRows();
    placing_ = true;
    WSSStringGrid->FocusCell(1, 1);
    placing_ = false;
    placeEditor();
    // Pending text goes in only when the current row uses the line edit. It is dropped in every
    // case.
    if (!PendingText.isEmpty() && WSSVarEdit->isVisible())
        setEditorValue(PendingText);
    PendingText.clear();
    CharsetTimer->start();
}

// Registers each mode-7 row's menu with the delegate at its grid row, and widens the dialog by
// whatever the widest radio choice lacks. For example, with 300 pixels needed and 250 shown beside
// the name column, the dialog grows by 50.
void TWSSFormMy::fitRadioRows() {
    int needed = 0;
    radioCells_->ClearMenus();
    for (int r = 0; r < worksheet_.RowCount(); ++r)
        if (worksheet_.Mode(r) == 7) {
            radioCells_->SetRowMenu(r + 1, worksheet_.Entry(r, kSubfieldParameter));
            needed = std::max(needed, RadioChoiceFitWidthMy(worksheet_.Entry(r, kSubfieldParameter),
                                                            kRadioCharacterWidth, WSSVarPanel));
        }
    const int shown = WSSStringGrid->viewport()->width() - WSSStringGrid->columnWidth(0);
    if (needed > shown)
        resize(width() + needed - shown, height());
}

// Made smaller over the current cell, the dialog grows back by a row.
void TWSSFormMy::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Each growth is one default row height. The resize that follows checks again, so the dialog
    // grows until the cell shows whole.
    if (isVisible() && currentCellCutOff())
        resize(width(), height() + WSSStringGrid->verticalHeader()->defaultSectionSize());
}

bool TWSSFormMy::currentCellCutOff() const {
    const int row = WSSStringGrid->Row();
    // The title row never counts as cut off.
    return row >= 1 && CellCutOffAtBottom(WSSStringGrid, 1, row);
}

void TWSSFormMy::done(int result) {
    // Cancel, Esc or closing undoes the visible mask's typing before the editors are hidden. The
    // keyboard layout is restored for any result.
    if (result != Accepted && WSSVarMask->isVisible())
        WSSVarMask->undo();
    hideEditors();
    restoreKeyboardLayout();
    QDialog::done(result);
}

void TWSSFormMy::hideEditors() {
    WSSVarEdit->hide();
    WSSVarMask->hide();
    WSSVarPanel->hide();
    WSSVarBitBtn->hide();
    // With no row being edited, the editors' change handlers write no cells.
    editedRow_ = -1;
    follow_->Stop();
}

// Leaving a row validates it first; a refused row keeps the selection.
void TWSSFormMy::selectRow(int row) {
    if (row < 1 || row >= WSSStringGrid->RowCount())
        return;
    if (!ValidateCurrentRow()) {
        focusEditor();
        return;
    }
    const int old = currentRow();
    if (old >= 0)
        setCellValue(old, cellValue(old).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    hideEditors();
    placing_ = true;
    WSSStringGrid->FocusCell(1, row);
    placing_ = false;
    const int now = currentRow();
    HelpLabel->setText(now >= 0 ? AnsiToWide(worksheet_.Entry(now, kSubfieldHelp)) : QString());
    placeEditor();
}

// The editor of the current row's input mode, over its value cell.
void TWSSFormMy::placeEditor() {
    const int row = currentRow();
    // While the dialog is hidden, as during PrepareSubfields, no editor is shown. showEvent places
    // the editor once the dialog is visible.
    if (row < 0 || !isVisible()) {
        hideEditors();
        return;
    }
    // placing_ stays set for the whole fill, so filling an editor writes nothing back through its
    // change signal or the radio callback.
    placing_ = true;
    const int mode = worksheet_.Mode(row);
    WSSVarEdit->hide();
    WSSVarMask->hide();
    WSSVarPanel->hide();
    WSSVarBitBtn->hide();
    follow_->Stop();
    editedRow_ = row;
    // A protected row changes only through its tool: its editors take no
    // text from their context menus, drops or editing keys. A mask has no
    // tool: only its worksheet's "!" closes it.
    WSSVarEdit->setReadOnly(rowProtected(row));
    WSSVarMask->setReadOnly(typingRefused(row, true));
    if (mode == 7) {
        // A new occurrence shows its first code checked and takes it; taken
        // so, it stores nothing by itself (WithoutLoneTakenCodes).
        if (ShowRadioValueMy(radio_, WideToAnsi(cellValue(row)),
                             worksheet_.Entry(row, kSubfieldParameter),
                             preparedOccurrence_.empty())) {
            setCellValue(row, AnsiToWide(radio_.state.value));
            setTaken(row, true);
        }
        WSSVarPanel->show();
    } else if (mode == 9) {
        // The mask is rebuilt from the row's parameter each time the row is entered.
        mask_ = TEditMask(AnsiToWide(worksheet_.Entry(row, kSubfieldParameter)));
        PlaceMaskValue(WSSVarMask, mask_, cellValue(row));
        WSSVarMask->show();
    } else {
        if (rowHasTool(row))
            WSSVarBitBtn->show();
        WSSVarEdit->setText(cellValue(row));
        WSSVarEdit->show();
    }
    focusEditor();
    // The editor follows grid cell (1, row + 1), the value cell of this worksheet row.
    follow_->Follow(1, row + 1);
    placing_ = false;
}

// The shown editor over the part of the value cell that shows, a tool button
// at the text editor's right end.
void TWSSFormMy::fitEditors(const QRect &rect) {
    FitCellEditorWidgets(rect, WSSVarPanel, WSSVarMask, WSSVarEdit, WSSVarBitBtn);
    if (!WSSVarPanel->isHidden())
        LayoutRadioChoiceMy(radio_);
}

bool TWSSFormMy::ValidateCurrentRow() {
    const int row = currentRow();
    if (row < 0)
        return true;
    // With no current row there is nothing to refuse. The mask is checked only when it is placed
    // over the cell, against the row's control entry and the cell's value.
    return ValidateCellMy(follow_->Placed(WSSVarMask) ? WSSVarMask : nullptr, mask_,
                          worksheet_.Entry(row, kSubfieldControl), cellValue(row));
}

void TWSSFormMy::focusEditor() {
    // The cell is scrolled into view before whichever editor is shown takes the focus.
    follow_->Reveal();
    FocusCellEditorMy(radio_, WSSVarMask, WSSVarEdit);
}

void TWSSFormMy::OKBitBtnClick() {
    // OK does nothing until a worksheet has loaded and a record is set. A row that fails
    // validation keeps the dialog open with the focus in its editor.
    if (!prepared_ || !RecordList)
        return;
    if (!ValidateCurrentRow()) {
        focusEditor();
        return;
    }
    const int row = currentRow();
    if (row >= 0)
        setCellValue(row, cellValue(row).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    // The values are collected in worksheet order, one per row.
    std::vector<std::string> values;
    for (int r = 0; r < worksheet_.RowCount(); ++r)
        values.push_back(cellValue(r).toStdString());
    // Built against the occurrence the rows were prepared from: what no row
    // shows stays, and unchanged rows give the occurrence back as it was.
    StoreSubfieldOccurrence(*RecordList, FieldTag, Occurrence,
                            BuildOccurrence(SubfieldRowCodes(worksheet_),
                                            WithoutLoneTakenCodes(values, takenCodes_),
                                            preparedOccurrence_));
    accept();
}

QString TWSSFormMy::editorValue() const {
    // The value comes from whichever editor shows: the radio's code, the mask's value, or the line
    // edit's text.
    if (WSSVarPanel->isVisible())
        return AnsiToWide(radio_.state.value);
    if (WSSVarMask->isVisible())
        return MaskValue(WSSVarMask, mask_);
    return WSSVarEdit->text();
}

void TWSSFormMy::setEditorValue(const QString &value) {
    const int row = currentRow();
    if (row < 0)
        return;
    // The radio and the mask reach the cell through their own handlers. The line edit's cell is
    // set directly as well, so the value lands even when no row is being edited.
    if (WSSVarPanel->isVisible()) {
        SelectRadioChoiceMy(radio_, WideToAnsi(value));
    } else if (WSSVarMask->isVisible()) {
        WSSVarMask->setText(value);
    } else {
        WSSVarEdit->setText(value);
        setCellValue(row, value);
    }
}

// Nothing is inserted while the radio panel shows.
void TWSSFormMy::insertAtCaret(const QString &text) {
    if (WSSVarEdit->isVisible())
        WSSVarEdit->insert(text);
    else if (WSSVarMask->isVisible())
        WSSVarMask->insert(text);
}

// Modes 1, 2, 3, 4, 6 and 12 have a tool unless SeveralValuesHaveNoTool refuses it for the row's
// result format. Every other mode has none.
bool TWSSFormMy::rowHasTool(int row) const {
    const int mode = worksheet_.Mode(row);
    switch (mode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 12:
        return !SeveralValuesHaveNoTool(mode, worksheet_.Entry(row, kSubfieldResultFormat),
                                        TToolEditor::Workstation);
    default:
        return false;
    }
}

// The tool of the current row by its input mode; an answer of a menu,
// dictionary, rubricator or tree is spread over the rows by subfield code.
void TWSSFormMy::WSSVarBitBtnClick() {
    restoreKeyboardLayout();
    const int row = currentRow();
    if (row < 0 || !AdvEntryFormMy || !rowHasTool(row))
        return;
    const int mode = worksheet_.Mode(row);
    const std::string &parameter = worksheet_.Entry(row, kSubfieldParameter);
    const std::string &resultFormat = worksheet_.Entry(row, kSubfieldResultFormat);
    TAdvEntryFormMy &choice = *AdvEntryFormMy;
    choice.setWindowTitle(MessageQuotedCaption(315, worksheet_.Entry(row, kSubfieldName)));
    choice.InputMode = mode;
    choice.ModeParameter = parameter;
    // A parameter of "TEMP.MNU", in any case, leaves the value-choice window with no parameter.
    if (cp1251UpperCase(parameter) == "TEMP.MNU")
        choice.ModeParameter.clear();
    std::string answer;
    bool answered = false;
    switch (mode) {
    case 1:
    case 2:
    case 3:
    case 6:
        // Mode 1 with a result format opens the multi-menu picker, and its first selected value,
        // converted to UTF-8, is the answer. Without the picker nothing happens.
        if (mode == 1 && !resultFormat.empty()) {
            if (!MultiMnuFormMy)
                return;
            MultiMnuFormMy->SelectedValues.Clear();
            MultiMnuFormMy->setWindowTitle(choice.windowTitle());
            MultiMnuFormMy->InputParam = parameter;
            MultiMnuFormMy->ResultFormat = resultFormat;
            if (MultiMnuFormMy->exec() == QDialog::Accepted &&
                MultiMnuFormMy->SelectedValues.Count() > 0) {
                answer = AnsiToUtf8Text(MultiMnuFormMy->SelectedValues[0]);
                answered = true;
            }
            break;
        }
        // Mode 2 with a result format opens the multi-term picker, and its first selected value is
        // taken as it is.
        if (mode == 2 && !resultFormat.empty()) {
            if (!MultiTrmFormMy)
                return;
            MultiTrmFormMy->ChosenTerms.Clear();
            MultiTrmFormMy->SelectedValues.Clear();
            MultiTrmFormMy->setWindowTitle(choice.windowTitle());
            MultiTrmFormMy->InputParam = parameter;
            MultiTrmFormMy->ResultFormat = resultFormat;
            if (MultiTrmFormMy->exec() == QDialog::Accepted &&
                MultiTrmFormMy->SelectedValues.Count() > 0) {
                answer = MultiTrmFormMy->SelectedValues[0];
                answered = true;
            }
            break;
        }
        // Otherwise the value-choice window starts from the cell's value, and its accepted value
        // is the answer.
        choice.Value = cellValue(row).toStdString();
        if (choice.exec() == QDialog::Accepted) {
            answer = choice.Value;
            answered = true;
        }
        break;
    case 4:
        // Mode 4 edits the value as a memo. The accepted text replaces the editor's value and is
        // not spread over other rows.
        choice.AdvMemo->setPlainText(cellValue(row));
        if (choice.exec() == QDialog::Accepted)
            setEditorValue(choice.AdvMemo->toPlainText());
        break;
    case 12: {
        // A result format starting with 'R' asks for lines and passes on the rest of the format:
        // "Rxyz" gives lines with "xyz". An empty output changes nothing.
        const bool lines = !resultFormat.empty() && resultFormat[0] == 'R';
        std::string output;
        ChooseFilesInputMy(this, parameter, lines, output,
                           lines ? resultFormat.substr(1) : std::string());
        if (!output.empty())
            setEditorValue(AnsiToWide(output));
        break;
    }
    default:
        break;
    }
    if (answered) {
        std::vector<std::string> values;
        for (int r = 0; r < worksheet_.RowCount(); ++r)
            values.push_back(cellValue(r).toStdString());
        // The spread writes into values and returns the rows it changed. Each changed row stops
        // counting as taken. The current row goes through its editor so the editor shows the new
        // value; the other rows are set in their cells.
        for (int changed : SpreadSubfieldAnswer(worksheet_, values, row, answer)) {
            setTaken(changed, false);
            if (changed == row)
                setEditorValue(QString::fromStdString(values[changed]));
            else
                setCellValue(changed, QString::fromStdString(values[changed]));
        }
    }
    // The focus returns to the line edit when it shows.
    if (WSSVarEdit->isVisible()) {
        WSSVarEdit->setFocus();
        restoreKeyboardLayout();
    }
}

// Returns true when the key is used up. False lets the editor, or for Esc the dialog, handle it.
bool TWSSFormMy::EditorKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // An Alt+letter counts by the key's place, whatever the layout.
    key = AltLetterKey(key, modifiers);
    const int row = currentRow();
    if (row < 0)
        return false;
    const bool isProtected = rowProtected(row);
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool radio = WSSVarPanel->isVisible();
    const int rows = worksheet_.RowCount();

    // With Ctrl or Alt, digit 0 picks a private value. Ctrl with a digit from 1 to 9 stores the
    // editor's value under that digit, and Alt with the digit puts the stored value in. A
    // protected row can store but cannot take a value. The key is used up even when nothing
    // happens.
    if ((ctrl || alt) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        if (digit == 0) {
            std::string value;
            if (!isProtected && Environment.PickPrivateValue && Environment.PickPrivateValue(value))
                setEditorValue(AnsiToWide(value));
        } else if (ctrl) {
            if (Environment.StorePrivateValue)
                Environment.StorePrivateValue(digit, WideToAnsi(editorValue()));
        } else if (!isProtected && Environment.PrivateValue) {
            setEditorValue(AnsiToWide(Environment.PrivateValue(digit)));
        }
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // Moves to the next row and stops at the last one. With 5 rows, row 2 goes to grid row 4
        // (worksheet row 3), and row 4 stays at grid row 5.
        selectRow(std::min(row + 1, rows - 1) + 1);
        return true;
    case Qt::Key_Up:
        // Row 0 stays on grid row 1.
        selectRow(std::max(row - 1, 0) + 1);
        return true;
    case Qt::Key_PageUp:
        selectRow(1);
        return true;
    case Qt::Key_PageDown:
        // Grid row rows is the last worksheet row, rows - 1.
        selectRow(rows);
        return true;
    case Qt::Key_Escape: {
        // A mask edit first undoes what was typed since the row was entered.
        // A changed row gets the record's value back; on a row as the record
        // holds it Esc goes on to the dialog, which it closes as Cancel does.
        if (WSSVarMask->isVisible() && RestoreMaskValue(WSSVarMask))
            return true;
        const QString stored = QString::fromStdString(recordSubfield(row));
        if (cellValue(row) == stored)
            return false;
        if (radio)
            RestoreRadioValueMy(radio_, WideToAnsi(stored));
        else if (WSSVarMask->isVisible())
            PlaceMaskValue(WSSVarMask, mask_, stored);
        else
            WSSVarEdit->setText(stored);
        setCellValue(row, stored);
        return true;
    }
    case Qt::Key_F2:
        if (WSSVarBitBtn->isVisible())
            WSSVarBitBtnClick();
        return true;
    // F4 opens the menu of menus and inserts the value chosen through it at the caret. It does
    // nothing with Alt, on a protected row or in a radio row.
    case Qt::Key_F4:
        if (!isProtected && !alt && !radio && UpMnuFormMy && UpMnuFormMy->HasMenus() &&
            UpMnuFormMy->exec() == QDialog::Accepted && AdvEntryFormMy)
            insertAtCaret(QString::fromStdString(AdvEntryFormMy->Value));
        return true;
    case Qt::Key_F5:
        // The Unicode table types into the line edit only.
        if (WSSVarEdit->isVisible() && UnicodeForm) {
            UnicodeForm->Target = WSSVarEdit;
            UnicodeForm->exec();
        }
        return true;
    case Qt::Key_F6:
    case Qt::Key_F7:
        // F6 switches the keyboard layout of the text and F7 inverts its case. Either works on the
        // selection or, without one, on the whole text, and the caret goes back to where it was.
        // F6 also switches the keyboard to the next layout.
        if (!isProtected && !radio) {
            QLineEdit *edit = WSSVarMask->isVisible() ? WSSVarMask : WSSVarEdit;
            const int caret = edit->cursorPosition();
            const bool part = edit->hasSelectedText();
            const std::string text = WideToAnsi(part ? edit->selectedText() : edit->text());
            const QString changed =
                AnsiToWide(key == Qt::Key_F6 ? SwitchTextLayout(text) : InvertTextCase(text));
            if (part)
                edit->insert(changed);
            else
                edit->setText(changed);
            edit->setCursorPosition(caret);
            if (key == Qt::Key_F6)
                activateNextKeyboardLayout();
        }
        return true;
    case Qt::Key_F12:
        // The text from the bar form is inserted, and then the next row becomes current.
        if (!isProtected && !radio && BarFormMy && BarFormMy->exec() == QDialog::Accepted) {
            insertAtCaret(BarFormMy->BarEdit->text());
            selectRow(std::min(row + 1, rows - 1) + 1);
        }
        return true;
    case Qt::Key_L:
        // Alt+L inserts today's date as eight digits, year first.
        if (alt) {
            if (!isProtected && !radio)
                insertAtCaret(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            return true;
        }
        break;
    case Qt::Key_V:
    case Qt::Key_Insert:
        // Ctrl+V, Ctrl+Insert and Shift+Insert paste text, or a picture
        // encoded as text.
        if ((ctrl || (shift && key == Qt::Key_Insert)) && !alt && !isProtected &&
            WSSVarEdit->isVisible()) {
            PasteClipboardToLineEdit(WSSVarEdit);
            return true;
        }
        break;
    default:
        // So does any other key the desktop binds to pasting (F18 under X11):
        // the line edit itself would paste the clipboard whole.
        if (IsPasteKey(key, modifiers) && !alt && !isProtected && WSSVarEdit->isVisible()) {
            PasteClipboardToLineEdit(WSSVarEdit);
            return true;
        }
        break;
    }
    // Outside a radio row, a protected row swallows the keys that would change its text.
    if (isProtected && !radio) {
        const bool editing = key == Qt::Key_Delete || key == Qt::Key_Insert ||
                             key == Qt::Key_Backspace ||
                             (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) ||
                             IsPasteKey(key, modifiers);
        if (editing)
            return true;
        // A typed character opens the row's tool instead (a mask row that
        // only [Main] AdvEntry protects takes it, having no tool).
        if (!ctrl && !alt && key >= Qt::Key_Space && key < Qt::Key_Escape &&
            typingRefused(row, WSSVarMask->isVisible())) {
            if (!wssRequestRunning() && WSSVarBitBtn->isVisible())
                WSSVarBitBtnClick();
            return true;
        }
    }
    return false;
}

bool TWSSFormMy::eventFilter(QObject *watched, QEvent *event) {
    // The editor's own menu pastes as Ctrl+V does.
    if (watched == WSSVarEdit && event->type() == QEvent::ContextMenu) {
        PopupLineEditMenu(WSSVarEdit, static_cast<QContextMenuEvent *>(event)->globalPos(),
                          [this] { EditorKeyDown(Qt::Key_V, Qt::ControlModifier); });
        return true;
    }
    // Key presses in either text editor go to EditorKeyDown first; only the keys it leaves reach
    // the editor.
    if ((watched == WSSVarEdit || watched == WSSVarMask) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (EditorKeyDown(key->key(), key->modifiers()))
            return true;
    }
    // The layout in use when a key is released in the line edit is what restoreKeyboardLayout
    // brings back.
    if (watched == WSSVarEdit && event->type() == QEvent::KeyRelease)
        rememberKeyboardLayout();
    if (watched == WSSStringGrid->viewport() && event->type() == QEvent::MouseMove) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Moving the mouse over the grid shows a hint with the text of a cell that is cut off.
        ShowClippedTextHint(WSSStringGrid, mouse->pos().x(), mouse->pos().y(), this);
    }
    return QDialog::eventFilter(watched, event);
}
