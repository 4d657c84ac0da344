/*
 * Runs the table-input picker, which shows a worksheet of subfield columns read from the server as
 * a grid filled from the record's field FieldTag. One cell editor lies over the current cell: a
 * text edit with a tool button, a mask edit, or a radio-choice panel, chosen by the column's mode.
 * Each edit goes into table_ first and is then copied into the grid's cell, and OK writes table_
 * back to the record only after a change. The placing_ flag marks moves and values set by the
 * program, so the grid's cell-change signal and the editors' change signals ignore them. Undo
 * snapshots are taken once per entered cell, and the prompt panel closes when its cell moves,
 * resizes or loses focus.
 */
#include "pickers/ui/TBIForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "controls/HintHelpers.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/FileRefLines.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/MaskCell.h"
#include "entry/ui/RadioCellDelegate.h"
#include "server/ServerFiles.h"
#include "worksheet/CellPosting.h"
#include "worksheet/EntryMenu.h"
#include "worksheet/SubfieldEditing.h"
#include "worksheet/TextHelpers.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/SubfieldTools.h"
#include "worksheet/ui/ValueTools.h"
#include "worksheet/ui/WSSForm.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// The one table-input window: the registered picker makes it on first use, and the destructor
// clears the pointer.
TTBIForm *TBIForm = nullptr;

namespace {

// The table input as a plug-in function of mode 14 reaches it: the current
// cell, the working record, and the output spread over the current row
// (result 2) or over new rows (result 3).
class TTablePluginTarget : public TUserModeTarget {
public:
    TTablePluginTarget(TTBIForm &form,
                       std::function<void(int, const std::vector<std::string> &)> apply)
        : form_(form), apply_(std::move(apply)) {}
    std::string CurrentValueUtf8() override { return form_.TBIVarEdit->text().toStdString(); }
    TStringList &WorkingRecord() override { return *form_.Record; }
    std::string Database() override { return form_.Database; }
    // Grid column c maps to worksheet entry c - 1 because grid column 0 is fixed. The fixed
    // column, and any column beyond the worksheet, gives an empty result format.
    std::string LineResultFormat() override {
        const int column = form_.TBIStringGrid->Col();
        return column >= 1 && column <= form_.Table().ColumnCount()
                   ? form_.Table().Worksheet().Entry(column - 1, kSubfieldResultFormat)
                   : std::string();
    }
    // The whole window is disabled while the plug-in runs, so no cell can be edited under it.
    void SetBusy(bool busy) override { form_.setEnabled(!busy); }
    // The flag is only set here; runUserMode reads it once the plug-in returns and then closes the
    // table.
    void RecordReplaced() override { replaced = true; }
    void ApplyLines(int result, const std::vector<std::string> &lines) override {
        apply_(result, lines);
    }
    bool replaced = false;

private:
    TTBIForm &form_;
    std::function<void(int, const std::vector<std::string> &)> apply_;
};

} // namespace

TTBIForm::TTBIForm(QWidget *parent) : QDialog(parent) {
    setObjectName("TBIForm");
    resize(640, 360);

    TBIStringGrid = new TMyAdvStringGrid(this);
    TBIStringGrid->setObjectName("TBIStringGrid");
    // Row 0 holds the column titles and column 0 is fixed, so data cells start at (1, 1)
    // throughout this window.
    TBIStringGrid->SetFixedRows(1);
    TBIStringGrid->SetFixedCols(1);
    TBIStringGrid->verticalHeader()->hide();
    TBIStringGrid->horizontalHeader()->hide();
    TBIStringGrid->verticalHeader()->setDefaultSectionSize(24);
    // The grid never edits its own cells: they only show table_'s text, and typing goes to the
    // editor widgets laid over the current cell.
    TBIStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBIStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The viewport filter sees clicks on the titles, the fixed column and the data cells before
    // the grid handles them (see eventFilter).
    TBIStringGrid->viewport()->installEventFilter(this);
    radioCells_ = new TRadioCellDelegate(TBIStringGrid);
    TBIStringGrid->setItemDelegate(radioCells_);

    // The editors are children of the viewport, so they scroll with the cells. All three start
    // hidden, and placeEditor shows only the one that the column's mode needs.
    PanelTBIVarEdit = new QWidget(TBIStringGrid->viewport());
    PanelTBIVarEdit->setObjectName("PanelTBIVarEdit");
    auto *editRow = new QHBoxLayout(PanelTBIVarEdit);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->setSpacing(0);
    TBIVarEdit = new QLineEdit(PanelTBIVarEdit);
    TBIVarEdit->setObjectName("TBIVarEdit");
    LiftLineEditLimit(TBIVarEdit);
    TakesFirstLineOnly(TBIVarEdit);
    TBIVarEdit->setFrame(false);
    TBIVarEdit->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: purple; font-weight: bold; }"));
    TBIVarEdit->installEventFilter(this);
    TBIVarBitBtn = new QToolButton(PanelTBIVarEdit);
    TBIVarBitBtn->setObjectName("TBIVarBitBtn");
    TBIVarBitBtn->setText(QStringLiteral("..."));
    TBIVarBitBtn->setFocusPolicy(Qt::NoFocus);
    TBIVarBitBtn->setFixedWidth(19);
    editRow->addWidget(TBIVarEdit, 1);
    editRow->addWidget(TBIVarBitBtn);
    PanelTBIVarEdit->hide();
    TBIVarMask = new QLineEdit(TBIStringGrid->viewport());
    TBIVarMask->setObjectName("TBIVarMask");
    TBIVarMask->setStyleSheet(TBIVarEdit->styleSheet());
    TBIVarMask->installEventFilter(this);
    TBIVarMask->hide();
    PanelTBIVarMRG = new QWidget(TBIStringGrid->viewport());
    PanelTBIVarMRG->setObjectName("PanelTBIVarMRG");
    PanelTBIVarMRG->setAutoFillBackground(true); // the cell's own text does not show through
    PanelTBIVarMRG->hide();

    Panel = new QWidget(this);
    Panel->setObjectName("Panel");
    OKBitBtn = new QPushButton(QStringLiteral("@311"), Panel);
    OKBitBtn->setObjectName("OKBitBtn");
    DelRowBitRtn = new QPushButton(QStringLiteral("@316"), Panel);
    DelRowBitRtn->setObjectName("DelRowBitRtn");
    DelAllBitBtn = new QPushButton(QStringLiteral("@317"), Panel);
    DelAllBitBtn->setObjectName("DelAllBitBtn");
    UndoSpeedButton = new QToolButton(Panel);
    UndoSpeedButton->setObjectName("UndoSpeedButton");
    UndoSpeedButton->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    UndoSpeedButton->setToolTip(QStringLiteral("@92"));
    UndoSpeedButton->setEnabled(false);
    UndoSpeedButton->setFocusPolicy(Qt::NoFocus);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), Panel);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // No button of the bar takes focus or acts as default, so Enter and the other keys stay with
    // the cell editor, whose key handler gives Enter its own meaning.
    for (QPushButton *button : {OKBitBtn, DelRowBitRtn, DelAllBitBtn, CancelBitBtn}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    auto *bar = new QHBoxLayout(Panel);
    bar->addWidget(OKBitBtn);
    bar->addWidget(DelRowBitRtn);
    bar->addWidget(DelAllBitBtn);
    bar->addWidget(UndoSpeedButton);
    bar->addStretch();
    bar->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TBIStringGrid, 1);
    layout->addWidget(Panel);

    connect(OKBitBtn, &QPushButton::clicked, this, &TTBIForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DelRowBitRtn, &QPushButton::clicked, this, &TTBIForm::DelRowBitRtnClick);
    connect(DelAllBitBtn, &QPushButton::clicked, this, &TTBIForm::DelAllBitBtnClick);
    connect(UndoSpeedButton, &QToolButton::clicked, this, &TTBIForm::UndoSpeedButtonClick);
    connect(TBIVarBitBtn, &QToolButton::clicked, this, &TTBIForm::TBIVarBitBtnClick);
    // While placing_ is set, the program is putting a value into an editor. Only the user's
    // changes go into the table, through cellEdited.
    connect(TBIVarEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!placing_)
            cellEdited(text);
    });
    connect(TBIVarMask, &QLineEdit::textChanged, this, [this](const QString &) {
        if (!placing_)
            cellEdited(MaskValue(TBIVarMask, mask_));
    });
    // The cell editor moves and sizes with its cell when the grid scrolls or
    // the user resizes a row or a column.
    follow_ = new TCellEditorFollow(
        TBIStringGrid, {PanelTBIVarEdit, TBIVarMask, PanelTBIVarMRG},
        [this](const QRect &rect) { fitEditorToCell(rect); }, [this] { focusEditor(); });
    // The grid's own move to another cell is undone at once and replayed through EnterCell, which
    // refuses the move when the current cell fails validation. placing_ keeps the reverting
    // FocusCell from coming back into this handler.
    connect(TBIStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow, int previousColumn) {
                if (placing_ || (row == previousRow && column == previousColumn))
                    return;
                placing_ = true;
                TBIStringGrid->FocusCell(previousColumn, previousRow);
                placing_ = false;
                EnterCell(column, row);
            });

    InitRadioChoiceMy(
        radio_, PanelTBIVarMRG,
        [this](QRadioButton *, QKeyEvent *event) {
            // Ctrl+Left and Ctrl+Right stop here in the first and the last
            // column too, where they move to no other column.
            return TBIVarEditKeyDown(event->key(), event->modifiers()) || RadioCtrlArrowMy(*event);
        },
        [this](QRadioButton *button) {
            if (placing_)
                return;
            // RadioChoiceCode turns the button's Tag into the code that the cell stores; the cell
            // text takes it converted to the wide string the table keeps.
            radio_.state.value = RadioChoiceCode(radio_.state, button->property("Tag").toInt());
            cellEdited(AnsiToWide(radio_.state.value));
        });
    // A cell that does not show its whole text shows it as the hint.
    new TMouseMoveFilter(TBIStringGrid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(TBIStringGrid, x, y, this); });
    new TMouseMoveFilter(TBIVarEdit,
                         [this](int x, int y) { ShowClippedTextHint(TBIVarEdit, x, y, this); });
    TBINewAdvPanel = MakePromptPanel(this, "TBINewAdvPanel");
    // NewAdvTimer is started by a typed character and AutoServiceTimer by cellEntered. The second
    // one opens the prompt only if the window is still visible when it fires.
    NewAdvTimer = MakePromptTimer(this, "NewAdvTimer", 10);
    AutoServiceTimer = MakePromptTimer(this, "AutoServiceTimer", 1000);
    connect(NewAdvTimer, &QTimer::timeout, this, &TTBIForm::OpenAdvPanel);
    connect(AutoServiceTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            OpenAdvPanel();
    });
    FollowPromptText(this, TBIVarEdit, [this] { return placing_; });
    // Disconnected by the destructor: focus moves while the window's children go.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { watchPromptFocus(); });

    LocalizeControlMy(this, MessageTable());
    // The grid's font size before any setting is applied. ApplyFontSize falls back to it whenever
    // the settings say 8.
    ownFontSize_ = TBIStringGrid->font().pointSize();
    ApplyFontSize();
}

// Undoes this window's links to shared state: the focus watch, a docked prompt, the record
// editor's table-menu client and the global pointer, each only while it still refers to this
// window.
TTBIForm::~TTBIForm() {
    QObject::disconnect(focusWatch_);
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    if (WSForm && WSForm->TableMenuClient() == this)
        WSForm->SetMenuClients(nullptr, WSForm->SubfieldMenuClient());
    FreeRadioChoiceMy(radio_);
    if (TBIForm == this)
        TBIForm = nullptr;
}

// The worksheet mode of a grid column; 0 for column 0 and for any column beyond the worksheet.
int TTBIForm::mode(int column) const {
    return column >= 1 && column <= table_.ColumnCount() ? table_.Worksheet().Mode(column - 1) : 0;
}

// A data column is protected when its worksheet entry says so, and every data column is protected
// while the AdvEntry setting is on.
bool TTBIForm::cellProtected(int column) const {
    return column >= 1 && column <= table_.ColumnCount() &&
           (WsState().Settings.AdvEntry || table_.Worksheet().Protected[column - 1]);
}

QString TTBIForm::titleOf(int column) const {
    return table_.Cell(column, 0);
}

// The editors are hidden and loaded_ is cleared first, so a failed load leaves no editor on screen
// and placeEditor shows none. An empty text or a parse error shows a warning, with the parser's
// message after InputParam or a general message when the parser gave none, and installs an empty
// worksheet.
bool TTBIForm::LoadSubWorksheet() {
    hideEditors();
    loaded_ = false;
    TStringList text;
    GetServerTextFile("10", Database, InputParam, text);
    TSubfieldWorksheet worksheet;
    QString error;
    if (text.Count() == 0 || !ParseSubfieldWorksheet(text, worksheet, error)) {
        msgbox::warning(MessageCaption(140, false),
                        error.isEmpty() ? MessageTable().Message(313)
                                        : AnsiToWide(InputParam) + QStringLiteral(": ") + error);
        table_.SetWorksheet(TSubfieldWorksheet());
        return false;
    }
    // File references in the worksheet lines are resolved against Database before the table takes
    // the worksheet.
    ResolveFileRefLinesMy(Database, worksheet.Lines, 0);
    table_.SetWorksheet(worksheet);
    loaded_ = true;
    return true;
}

// One default per worksheet column, worked out from the record; without a record each default is
// empty. Fill and inserted rows take these values.
std::vector<std::string> TTBIForm::columnDefaults() const {
    std::vector<std::string> defaults;
    for (int c = 0; c < table_.ColumnCount(); ++c)
        defaults.push_back(
            Record ? LibrarySubfieldDefault(*Record, Database,
                                            table_.Worksheet().Entry(c, kSubfieldDefault))
                   : std::string());
    return defaults;
}

// modified_ and the undo state are reset, so a newly shown table counts as unchanged and OK writes
// nothing until the user changes it.
void TTBIForm::fillTable() {
    if (Record)
        table_.Fill(*Record, FieldTag, columnDefaults());
    modified_ = false;
    snapshotTaken_ = false;
    UndoSpeedButton->setEnabled(false);
}

// Copies the table into the grid, keeping the current cell.
void TTBIForm::showTable() {
    // The current cell is read before the cells are replaced and restored afterwards, clamped into
    // the new table. For example, row 5 of a table cut to 3 rows becomes row 3, and column 0
    // becomes column 1.
    const int row = TBIStringGrid->Row(), column = TBIStringGrid->Col();
    placing_ = true;
    TBIStringGrid->setUpdatesEnabled(false);
    TBIStringGrid->SetCells(table_.Cells());
    for (int c = 0; c <= table_.ColumnCount(); ++c) {
        QTableWidgetItem *title = TBIStringGrid->CellItem(c, 0);
        QFont font = TBIStringGrid->font();
        font.setBold(true);
        title->setFont(font);
        // SortColumn may be negative, so its absolute value names the column whose title turns
        // red.
        title->setForeground(c > 0 && std::abs(table_.SortColumn()) == c ? QColor(Qt::red)
                                                                         : QColor(Qt::black));
        const QBrush band(QColor(192, 192, 192));
        title->setBackground(band);
        for (int r = 1; r <= table_.RowCount(); ++r) {
            QTableWidgetItem *item = TBIStringGrid->CellItem(c, r);
            // Data rows alternate between the palette's base and button colours, while column 0
            // keeps the grey band of the titles.
            item->setBackground(c == 0 ? band : (r % 2 ? palette().base() : palette().button()));
        }
    }
    TBIStringGrid->setUpdatesEnabled(true);
    TBIStringGrid->FocusCell(std::clamp(column, 1, std::max(1, table_.ColumnCount())),
                             std::clamp(row, 1, table_.RowCount()));
    placing_ = false;
}

// The library's font, and its size when that is not 8 points, for the table
// and its cell editors (the settings are read again at each initialisation).
void TTBIForm::ApplyFontSize() {
    const TWsSettings &settings = WsState().Settings;
    SetControlTreeFont(this, settings.FontName, settings.FontCharSet);
    // With 8 in the settings the saved own size is used. Any other size goes to the grid and to
    // all three editors, and the default column width becomes twice that size; for example, 10
    // gives sections 20 wide.
    const int size = settings.FontSize != 8 ? settings.FontSize : ownFontSize_;
    for (QWidget *control :
         {static_cast<QWidget *>(TBIStringGrid), static_cast<QWidget *>(TBIVarEdit),
          static_cast<QWidget *>(TBIVarMask), PanelTBIVarMRG})
        SetControlFontSize(control, size);
    if (settings.FontSize != 8)
        TBIStringGrid->horizontalHeader()->setDefaultSectionSize(2 * size);
}

void TTBIForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a showing by the program rebuilds the table; any other show event leaves it as the user
    // left it.
    if (!ShownByProgram(event))
        return;
    ApplyFontSize();
    // This window becomes the record editor's table-menu client while it is shown; the destructor
    // releases it.
    if (WSForm)
        WSForm->SetMenuClients(this, WSForm->SubfieldMenuClient());
    table_.ClearSortMark();
    fillTable();
    // Radio-choice columns (mode 7) give the grid's delegate their button menu from the worksheet
    // parameter, so the cells can show it.
    radioCells_->ClearMenus();
    for (int c = 1; c <= table_.ColumnCount(); ++c)
        if (mode(c) == 7)
            radioCells_->SetColumnMenu(c, table_.Worksheet().Entry(c - 1, kSubfieldParameter));
    // The grid has one more row and one more column than the table: the title row and the fixed
    // column.
    TBIStringGrid->SetColCount(table_.ColumnCount() + 1);
    TBIStringGrid->SetRowCount(table_.RowCount() + 1);
    // (1, 1) is made current before showTable, so its clamp keeps the first data cell.
    placing_ = true;
    TBIStringGrid->FocusCell(1, 1);
    placing_ = false;
    showTable();
    TBIStringGrid->resizeColumnsToContents();
    // A radio-choice column is as wide as its buttons with their whole captions.
    for (int c = 1; c <= table_.ColumnCount(); ++c) {
        const int buttons =
            mode(c) == 7
                ? RadioChoiceFitWidthMy(table_.Worksheet().Entry(c - 1, kSubfieldParameter),
                                        WsState().Settings.FontSize, PanelTBIVarMRG)
                : 0;
        // Each data column is at least 64 wide, and wider when its content or its radio buttons
        // need it.
        TBIStringGrid->setColumnWidth(c, std::max({TBIStringGrid->columnWidth(c), 64, buttons}));
    }
    // The first cell's text as it was entered is what Esc restores.
    cellTextOnEntry_ = table_.Cell(1, 1);
    placeEditor();
    cellEntered();
}

// Accept and reject both end here. The timers stop and the prompt closes; a close without OK
// undoes what was typed into the mask edit; and the undo history is dropped, so the next showing
// starts without one.
void TTBIForm::done(int result) {
    NewAdvTimer->stop();
    AutoServiceTimer->stop();
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    if (result != Accepted && TBIVarMask->isVisible())
        TBIVarMask->undo();
    hideEditors();
    table_.ClearUndo();
    QDialog::done(result);
}

void TTBIForm::hideEditors() {
    PanelTBIVarEdit->hide();
    TBIVarMask->hide();
    PanelTBIVarMRG->hide();
    // follow_ stops tracking the cell, so no hidden editor is moved.
    follow_->Stop();
}

// A move to another cell first validates the current cell. When that fails, the caret stays in its
// editor and the method returns false, which the click handler uses to skip the editor menu.
// Entering the same cell again skips the validation.
bool TTBIForm::EnterCell(int column, int row) {
    if (column < 1 || row < 1 || row > table_.RowCount() || column > table_.ColumnCount())
        return false;
    if ((column != TBIStringGrid->Col() || row != TBIStringGrid->Row()) && !ValidateCurrentCell()) {
        focusEditor();
        return false;
    }
    hideEditors();
    placing_ = true;
    TBIStringGrid->FocusCell(column, row);
    placing_ = false;
    // The first edit in the new cell takes a fresh undo snapshot, and the text the cell was
    // entered with becomes what Esc restores.
    snapshotTaken_ = false;
    cellTextOnEntry_ = table_.Cell(column, row);
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    placeEditor();
    cellEntered();
    return true;
}

bool TTBIForm::promptCell(int column) const {
    return column >= 1 && column <= table_.ColumnCount() &&
           PromptAllowedFor(mode(column),
                            table_.Worksheet().Entry(column - 1, kSubfieldResultFormat));
}

// The current cell entered again after the table changed under it.
void TTBIForm::reenterCell() {
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    placeEditor();
    cellEntered();
}

// After the editor is placed in an entered cell: the prompt may open again,
// and by itself in an empty cell when [Main] AutoService is on.
void TTBIForm::cellEntered() {
    if (AdvEntryFormMade())
        AdvEntryForm()->InlineClosed = false;
    AutoServiceTimer->stop();
    if (WsState().Settings.AutoService && promptCell(TBIStringGrid->Col()) &&
        TBIVarEdit->isVisible() && TBIVarEdit->text().isEmpty())
        AutoServiceTimer->start();
}

void TTBIForm::OpenAdvPanel() {
    // The prompt is placed by the current cell's rectangle, mapped from viewport to window
    // coordinates, so TablePromptGeometry can fit it within the window's width and height.
    const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
    if (column < 1 || row < 1 || column > table_.ColumnCount() || !TBIVarEdit->isVisible())
        return;
    const QPoint origin = TBIStringGrid->viewport()->mapTo(this, QPoint(0, 0));
    const QRect cell =
        TBIStringGrid->visualRect(TBIStringGrid->model()->index(row, column)).translated(origin);
    // Focus goes back to the text edit only when the panel actually opened.
    if (OpenPromptPanel(this, TBINewAdvPanel, TablePromptGeometry(cell, width(), height()),
                        mode(column), table_.Worksheet().Entry(column - 1, kSubfieldParameter),
                        TBIVarEdit->text().toStdString()))
        TBIVarEdit->setFocus();
}

void TTBIForm::CloseAdvPanel() {
    ClosePromptPanel(this, TBINewAdvPanel);
}

void TTBIForm::ApplyAdvPanelValue() {
    CloseAdvPanel();
    // The prompt's value goes through spreadOverCurrentRow, the same path as a tool's value, so it
    // may fill other columns of the row too.
    spreadOverCurrentRow(AdvEntryForm()->CurrentValue);
    if (TBIVarEdit->isVisible())
        TBIVarEdit->setFocus();
}

void TTBIForm::watchPromptFocus() {
    ClosePromptOnFocusLoss(this, this, TBIVarEdit, TBINewAdvPanel);
}

void TTBIForm::placeEditor() {
    hideEditors();
    const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
    // Nothing is shown before the worksheet is loaded or while the window is hidden; showEvent
    // calls placeEditor again once the window is shown.
    if (!loaded_ || !isVisible() || column < 1 || row < 1 || column > table_.ColumnCount())
        return;
    const std::string &parameter = table_.Worksheet().Entry(column - 1, kSubfieldParameter);
    placing_ = true;
    const QString value = table_.Cell(column, row);
    switch (mode(column)) {
    case 7:
        // A new row takes the code its checked button shows, as the value the
        // cell was entered with; that alone is no change of the table, and
        // the row stores nothing by it.
        if (ShowRadioValueMy(radio_, WideToAnsi(value), parameter,
                             table_.RowOriginal(row).empty())) {
            cellTextOnEntry_ = AnsiToWide(radio_.state.value);
            table_.TakeRadioCode(column, row, cellTextOnEntry_);
            TBIStringGrid->SetCellText(column, row, cellTextOnEntry_);
        }
        PanelTBIVarMRG->show();
        PanelTBIVarMRG->raise();
        break;
    case 9:
        // A mode-9 column takes its edit mask from the worksheet parameter. mask_ is kept for the
        // mask edit's change handler and for ValidateCurrentCell.
        mask_ = TEditMask(AnsiToWide(parameter));
        PlaceMaskValue(TBIVarMask, mask_, value);
        // A protected cell's mask edit still takes typed characters, but no
        // dropped or selection-pasted text (its keys and menu are filtered).
        LockCellEditorToTool(TBIVarMask, false, cellProtected(column));
        TBIVarMask->show();
        TBIVarMask->raise();
        break;
    default:
        // The tool button shows only for a column with a mode above 0 for which SubfieldRowHasTool
        // finds a tool.
        TBIVarBitBtn->setVisible(
            mode(column) > 0 &&
            SubfieldRowHasTool(mode(column),
                               table_.Worksheet().Entry(column - 1, kSubfieldResultFormat), true));
        // A protected cell takes values from its tool and the row above only:
        // the edit's own menu cannot cut, paste or delete there either.
        LockCellEditorToTool(TBIVarEdit, cellProtected(column), cellProtected(column));
        TBIVarEdit->setText(value);
        PanelTBIVarEdit->show();
        PanelTBIVarEdit->raise();
        break;
    }
    focusEditor();
    // From here follow_ tracks this cell and refits the editor whenever the cell moves or resizes.
    follow_->Follow(column, row);
    placing_ = false;
}

void TTBIForm::focusEditor() {
    follow_->Reveal();
    // The text edit shows within its panel.
    FocusCellEditorMy(radio_, TBIVarMask, TBIVarEdit);
}

void TTBIForm::fitEditorToCell(const QRect &rect) {
    for (QWidget *editor : {PanelTBIVarEdit, static_cast<QWidget *>(TBIVarMask), PanelTBIVarMRG})
        editor->setGeometry(rect);
    // The prompt stands beside the cell as it was when it opened: a cell moved
    // or sized by a scroll of the grid or a resized row or column closes it,
    // as the focus leaving the editor does. (The editor's own geometry cannot
    // tell: a scroll of the grid moves the viewport's children before this.)
    const bool moved = rect != fittedCell_;
    fittedCell_ = rect;
    if (moved && AdvPromptDockedIn(this))
        CloseAdvPanel();
    // A shown radio panel lays its buttons out again for the new cell size.
    if (!PanelTBIVarMRG->isHidden())
        LayoutRadioChoiceMy(radio_, WsState().Settings.FontSize);
}

// At most one undo snapshot is taken per entered cell. EnterCell and the row commands clear
// snapshotTaken_, so the first edit after them saves the table once and later keystrokes in that
// cell save nothing more.
void TTBIForm::snapshotOnce() {
    if (snapshotTaken_)
        return;
    table_.SaveUndoSnapshot();
    snapshotTaken_ = true;
    UndoSpeedButton->setEnabled(true);
}

void TTBIForm::setModified() {
    modified_ = true;
}

// Each edit goes into table_ and then into the grid's cell, so the two stay alike. The title row
// and the fixed column are never written.
void TTBIForm::cellEdited(const QString &text) {
    const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
    if (column < 1 || row < 1)
        return;
    snapshotOnce();
    table_.SetCell(column, row, text);
    TBIStringGrid->SetCellText(column, row, text);
    setModified();
}

// Only the visible editor takes the text. For the text and mask edits, their change signal then
// writes the cell through cellEdited unless placing_ is set.
void TTBIForm::setEditorText(const QString &text) {
    if (TBIVarEdit->isVisible())
        TBIVarEdit->setText(text);
    else if (TBIVarMask->isVisible())
        TBIVarMask->setText(text);
    else if (PanelTBIVarMRG->isVisible())
        SelectRadioChoiceMy(radio_, WideToAnsi(text));
}

// Column 0, the title row and columns beyond the worksheet pass. A placed mask edit must pass
// CheckMaskValue. A control entry starting with '!' runs the built-in check named after it on the
// cell's text, and the answer to that check decides.
bool TTBIForm::ValidateCurrentCell() {
    const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
    if (column < 1 || row < 1 || column > table_.ColumnCount())
        return true;
    if (follow_->Placed(TBIVarMask) && !CheckMaskValue(TBIVarMask, mask_))
        return false;
    const std::string &control = table_.Worksheet().Entry(column - 1, kSubfieldControl);
    if (!control.empty() && control[0] == '!')
        return TakeBuiltinCheckAnswer(
            RunBuiltinCheck(table_.Cell(column, row).toStdString(), control.substr(1)));
    return true;
}

void TTBIForm::OKBitBtnClick() {
    if (!ValidateCurrentCell()) {
        focusEditor();
        return;
    }
    // The record is written back only after a change, and only from a loaded worksheet, so an
    // untouched table leaves the field as it was.
    if (modified_ && loaded_ && Record)
        table_.WriteToRecord(*Record, FieldTag);
    accept();
}

// Row 0 inserts before the first data row, just after the titles. When the table refuses the
// insertion, a warning shows and nothing changes.
void TTBIForm::InsertRowAfter(int column, int row) {
    if (row < 0 || row > table_.RowCount())
        return;
    if (!table_.InsertRowAfter(row, columnDefaults())) {
        msgbox::warning(MessageCaption(138, false), MessageTable().Message(318));
        return;
    }
    UndoSpeedButton->setEnabled(true);
    // An inserted row alone changes nothing: only what is typed or chosen in
    // it (or a deletion or a sort) makes OK write the table back.
    hideEditors();
    TBIStringGrid->SetRowCount(table_.RowCount() + 1);
    showTable();
    placing_ = true;
    // The new row becomes current at the same column, or at column 1 when the column was the fixed
    // one.
    TBIStringGrid->FocusCell(std::max(column, 1), row + 1);
    placing_ = false;
    snapshotTaken_ = false;
    cellTextOnEntry_ = table_.Cell(std::max(column, 1), row + 1);
    reenterCell();
}

void TTBIForm::DelRowBitRtnClick() {
    // Each structural change saves a snapshot first, whatever snapshotTaken_ says. The flag is
    // cleared afterwards, so the next edit gets a snapshot of its own.
    table_.SaveUndoSnapshot();
    UndoSpeedButton->setEnabled(true);
    hideEditors();
    table_.DeleteRow(TBIStringGrid->Row());
    setModified();
    TBIStringGrid->SetRowCount(table_.RowCount() + 1);
    showTable();
    snapshotTaken_ = false;
    cellTextOnEntry_ = table_.Cell(TBIStringGrid->Col(), TBIStringGrid->Row());
    reenterCell();
}

void TTBIForm::DelAllBitBtnClick() {
    table_.SaveUndoSnapshot();
    UndoSpeedButton->setEnabled(true);
    hideEditors();
    table_.DeleteAll();
    setModified();
    // After DeleteAll the grid is sized to the title row plus one data row, and the first data
    // cell becomes current.
    TBIStringGrid->SetRowCount(2);
    showTable();
    placing_ = true;
    TBIStringGrid->FocusCell(1, 1);
    placing_ = false;
    snapshotTaken_ = false;
    cellTextOnEntry_ = table_.Cell(1, 1);
    reenterCell();
}

void TTBIForm::UndoSpeedButtonClick() {
    // Undo returns false when there is nothing to undo. Otherwise the button stays enabled only
    // while more steps remain.
    if (!table_.Undo())
        return;
    UndoSpeedButton->setEnabled(table_.CanUndo());
    hideEditors();
    TBIStringGrid->SetRowCount(table_.RowCount() + 1);
    showTable();
    snapshotTaken_ = false;
    cellTextOnEntry_ = table_.Cell(TBIStringGrid->Col(), TBIStringGrid->Row());
    reenterCell();
}

void TTBIForm::SortByColumn(int column) {
    if (column < 1 || column > table_.ColumnCount() || !ValidateCurrentCell())
        return;
    table_.SaveUndoSnapshot();
    UndoSpeedButton->setEnabled(true);
    hideEditors();
    // The table's SortByColumn takes the current row and returns the row to focus after sorting,
    // so the caret moves with its data; a current row sorted from 2 to 5 leaves (column, 5)
    // current.
    const int row = table_.SortByColumn(column, TBIStringGrid->Row());
    setModified();
    showTable();
    placing_ = true;
    TBIStringGrid->FocusCell(column, std::max(row, 1));
    placing_ = false;
    snapshotTaken_ = false;
    cellTextOnEntry_ = table_.Cell(column, TBIStringGrid->Row());
    reenterCell();
}

void TTBIForm::spreadOverCurrentRow(const std::string &valueUtf8) {
    const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
    snapshotOnce();
    // SpreadOverRow returns the columns it changed. When the current column is among them, its
    // editor takes the new text too, so the next keystroke edits the new value.
    for (int changed : table_.SpreadOverRow(row, column, valueUtf8)) {
        if (changed == column)
            setEditorText(table_.Cell(column, row));
        TBIStringGrid->SetCellText(changed, row, table_.Cell(changed, row));
    }
    setModified();
}

// Each value in a row of its own: the first in the last row when that row is
// empty, the others in new rows at the end.
void TTBIForm::valuesAsNewRows(const std::vector<std::string> &values, bool spread) {
    const int column = TBIStringGrid->Col();
    snapshotOnce();
    bool first = true;
    for (const std::string &value : values) {
        const int row = table_.RowForNewValue(first);
        first = false;
        // With spread, a value may fill other columns of its row; without it only the current
        // column of that row is set.
        if (spread)
            table_.SpreadOverRow(row, column, value);
        else
            table_.SetCell(column, row, QString::fromStdString(value));
    }
    setModified();
    TBIStringGrid->SetRowCount(table_.RowCount() + 1);
    showTable();
    // The editor is placed again because the rows under it changed.
    placeEditor();
}

// Mode 14: the column's plug-in function with the request code and the
// current row. A whole record replaces the working record and closes the
// table, the record editor then showing the new record.
void TTBIForm::runUserMode(const std::string &parameter, int row, const char *request) {
    if (!Record)
        return;
    // Result 2 spreads the first line over the current row; any other result adds all the lines as
    // new rows, spread over each.
    TTablePluginTarget target(*this, [this](int result, const std::vector<std::string> &lines) {
        if (result == 2)
            spreadOverCurrentRow(lines.front());
        else
            valuesAsNewRows(lines, true);
    });
    // The request code and the row number go to the plug-in as one string: code "2" with row 4
    // gives "24".
    RunUserModeFunction(target, parameter, request + std::to_string(row));
    // QDialog::accept is called directly, not OKBitBtnClick, so the table is not written over the
    // replaced record; the overridden done still runs and closes the prompt.
    if (target.replaced)
        QDialog::accept();
}

void TTBIForm::TBIVarBitBtnClick() {
    const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
    if (column < 1 || row < 1 || column > table_.ColumnCount())
        return;
    // While the prompt is pending or docked, the tool does not open, and the click only gives the
    // focus back to the edit.
    if (AutoServiceTimer->isActive() || AdvPromptDocked()) {
        if (TBIVarEdit->isVisible())
            TBIVarEdit->setFocus();
        return;
    }
    TSubfieldToolRequest request;
    request.Caption = MessageTable().Message(315) + QStringLiteral(": ") + titleOf(column);
    request.Name = table_.Worksheet().Entry(column - 1, kSubfieldName);
    request.Mode = mode(column);
    request.Parameter = table_.Worksheet().Entry(column - 1, kSubfieldParameter);
    request.ResultFormat = table_.Worksheet().Entry(column - 1, kSubfieldResultFormat);
    request.CurrentValue = TBIVarEdit->text().toStdString();
    request.Database = Database;
    if (Record)
        request.Record = *Record;
    request.FieldValue = RecordEditorText;
    std::string value;
    std::optional<std::string> plugin;
    // A tool either returns a value, which spreads over the current row, or names a plug-in
    // function, which runs with request code "2" for this row.
    if (RunSubfieldTool(request, this, true, value, &plugin))
        spreadOverCurrentRow(value);
    else if (plugin)
        runUserMode(*plugin, row, "2");
    if (isVisible() && TBIVarEdit->isVisible())
        TBIVarEdit->setFocus();
}

void TTBIForm::MultiRowInput() {
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    const int column = TBIStringGrid->Col();
    if (column < 1 || column > table_.ColumnCount())
        return;
    TSubfieldToolRequest request;
    request.Caption = MessageTable().Message(315) + QStringLiteral(": ") + titleOf(column);
    request.Name = table_.Worksheet().Entry(column - 1, kSubfieldName);
    request.Mode = mode(column);
    request.Parameter = table_.Worksheet().Entry(column - 1, kSubfieldParameter);
    request.Database = Database;
    if (Record)
        request.Record = *Record;
    request.FieldValue = RecordEditorText;
    std::vector<std::string> values;
    std::optional<std::string> plugin;
    bool spread = true;
    // The tool returns several values, each put in a row of its own, and says through spread
    // whether each may fill its whole row. A plug-in answer runs with request code "3" for the
    // current row.
    if (RunMultiRowTool(request, this, values, spread, &plugin))
        valuesAsNewRows(values, spread);
    else if (plugin)
        runUserMode(*plugin, TBIStringGrid->Row(), "3");
}

// Key handling shared by the three cell editors, the radio buttons and the editor menu; true means
// the key was consumed.
bool TTBIForm::TBIVarEditKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // An Alt+letter counts by the key's place, whatever the layout.
    key = AltLetterKey(key, modifiers);
    const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
    if (column < 1 || row < 1)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool isProtected = cellProtected(column);
    const bool radio = PanelTBIVarMRG->isVisible();
    QLineEdit *edit = TBIVarMask->isVisible() ? TBIVarMask : TBIVarEdit;
    const int rows = table_.RowCount(), columns = table_.ColumnCount();

    // While the prompt is open, the list keys belong to its list.
    switch (PromptListKey(this, key, alt)) {
    case TPromptKey::Consumed:
        return true;
    case TPromptKey::ThenEnter:
        // After ThenEnter the key goes on as Return and moves to the next cell.
        key = Qt::Key_Return;
        break;
    case TPromptKey::NotTaken:
        break;
    }
    // A protected cell drops every key that deletes, inserts or pastes text.
    if (isProtected &&
        (key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_Backspace ||
         (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) || IsPasteKey(key, modifiers)))
        return true;
    // Pastes in the text edit go through the record editor's insert command. When that inserts
    // nothing, the key goes on to the edit.
    if (((shift && key == Qt::Key_Insert) || (ctrl && key == Qt::Key_V) ||
         IsPasteKey(key, modifiers)) &&
        TBIVarEdit->isVisible() && InsertThroughEntryMenu(TBIVarEdit))
        return true;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves down. From the last row it moves right, and from the last cell it stays put.
        if (row < rows)
            EnterCell(column, row + 1);
        else if (column < columns)
            EnterCell(column + 1, row);
        return true;
    case Qt::Key_Escape:
        // The cell as it was entered: the mask edit undoes what was typed
        // since, the radio choice shows its code checked again (none for a
        // code the menu lacks), the text editor takes it back.
        if (TBIVarMask->isVisible()) {
            RestoreMaskValue(TBIVarMask);
        } else if (radio) {
            if (table_.Cell(column, row) != cellTextOnEntry_) {
                RestoreRadioValueMy(radio_, WideToAnsi(cellTextOnEntry_));
                cellEdited(cellTextOnEntry_);
            }
        } else {
            setEditorText(cellTextOnEntry_);
        }
        snapshotTaken_ = false;
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (alt)
            return false;
        // PageUp jumps to the first row of the same column, and PageDown to the last.
        EnterCell(column, key == Qt::Key_PageUp ? 1 : rows);
        return true;
    case Qt::Key_Left:
        // With Ctrl always (the radio choice too); else from the caret at the edit's start.
        if (column > 1 && (ctrl || (!radio && edit->cursorPosition() == 0))) {
            EnterCell(column - 1, row);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (column < columns &&
            (ctrl || (!radio && edit->cursorPosition() == edit->text().size()))) {
            EnterCell(column + 1, row);
            return true;
        }
        return false;
    case Qt::Key_Up:
        if (alt || shift)
            return false;
        if (row > 1)
            EnterCell(column, row - 1);
        return true;
    case Qt::Key_Down:
        if (alt || shift)
            return false;
        // Ctrl+Down, or Down in the last row, inserts a row after this one once the current cell
        // validates.
        if (ctrl || row == rows) {
            if (ValidateCurrentCell())
                InsertRowAfter(column, row);
        } else {
            EnterCell(column, row + 1);
        }
        return true;
    case Qt::Key_F2:
        // Alt+F2 opens the prompt in a prompt column even after the user closed it in this cell.
        // F2 alone runs the tool button when it shows.
        if (alt && promptCell(column)) {
            AdvEntryForm()->InlineClosed = false;
            OpenAdvPanel();
        } else if (TBIVarEdit->isVisible() && TBIVarBitBtn->isVisible()) {
            TBIVarBitBtnClick();
        }
        return true;
    case Qt::Key_F3:
        MultiRowInput();
        return true;
    case Qt::Key_L:
        if (!alt)
            break;
        if (!isProtected && !radio)
            edit->insert(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        return true;
    case Qt::Key_F4: {
        if (alt || isProtected)
            return false;
        // The menu of menus: its value goes in at the text editor's caret.
        QString value;
        if (!radio && ChooseFromMenuOfMenus(this, value) && TBIVarEdit->isVisible())
            TBIVarEdit->insert(value);
        return true;
    }
    case Qt::Key_F6:
    case Qt::Key_F7:
        if (!isProtected && !radio)
            RetypeEditText(edit, key == Qt::Key_F6);
        return true;
    case Qt::Key_F8:
        openEditorMenu();
        return true;
    case Qt::Key_F12: {
        if (isProtected || radio)
            return true;
        QString text;
        // A scanned code goes in at the caret and moves the caret on to the next column, so a row
        // can be filled one scan per column.
        if (ScanBarcode(text)) {
            edit->insert(text);
            if (column < columns)
                EnterCell(column + 1, row);
        }
        return true;
    }
    default:
        break;
    }
    // A character in a protected cell opens the tool (the value comes only from it).
    if (isProtected && edit == TBIVarEdit && !ctrl && !alt && key >= Qt::Key_Space &&
        key < Qt::Key_Escape) {
        if (TBIVarBitBtn->isVisible() && !AdvPromptDockedIn(this))
            TBIVarBitBtnClick();
        return true;
    }
    return false;
}

// The editor's own context menu (the library's menu serves only the insert
// command here).
void TTBIForm::openEditorMenu() {
    // The radio panel has no editor menu: F8 and a right click do nothing there.
    QWidget *editor = TBIVarEdit->isVisible()   ? static_cast<QWidget *>(TBIVarEdit)
                      : TBIVarMask->isVisible() ? static_cast<QWidget *>(TBIVarMask)
                                                : nullptr;
    if (!editor)
        return;
    const QPoint at(0, editor->height());
    // A keyboard context-menu event is sent to the editor at its lower left corner; for the text
    // edit the filter below turns it into the library's own line menu.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &menu);
}

// The Menu* answers describe this window to the record editor's menu: active while shown, in the
// table-text situation, with the text editor as its edit control.
bool TTBIForm::MenuActive() const {
    return isVisible();
}

int TTBIForm::MenuSituation() const {
    return kMenuTableText;
}

QLineEdit *TTBIForm::MenuEditControl() const {
    return TBIVarEdit;
}

bool TTBIForm::MenuLineProtected() const {
    return cellProtected(TBIStringGrid->Col());
}

bool TTBIForm::MenuPictureLine() const {
    const int column = TBIStringGrid->Col();
    if (column < 1 || column > table_.ColumnCount())
        return false;
    const std::string &parameter = table_.Worksheet().Entry(column - 1, kSubfieldParameter);
    // A mode-12 column whose parameter has "3" as its first comma-separated item counts as a
    // picture line: "3,x" does, "30,x" does not.
    return mode(column) == 12 && parameter.substr(0, parameter.find(',')) == "3";
}

bool TTBIForm::MenuToolShown() const {
    return TBIVarBitBtn->isVisible();
}

void TTBIForm::MenuKeyDown(QKeyEvent *event) {
    TBIVarEditKeyDown(event->key(), event->modifiers());
}

bool TTBIForm::eventFilter(QObject *watched, QEvent *event) {
    // A left double click in the text editor takes the value of the row above.
    if (watched == TBIVarEdit && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const int column = TBIStringGrid->Col(), row = TBIStringGrid->Row();
        if (row > 1 && column >= 1 && column <= table_.ColumnCount())
            TBIVarEdit->setText(table_.Cell(column, row - 1));
        return true;
    }
    if ((watched == TBIVarEdit || watched == TBIVarMask) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (TBIVarEditKeyDown(key->key(), key->modifiers()))
            return true;
        // A protected cell's mask edit also drops any other key that KeyDeletesText reports.
        if (watched == TBIVarMask && cellProtected(TBIStringGrid->Col()) && KeyDeletesText(key))
            return true;
        // A character typed in a cell of a menu or a dictionary opens the prompt.
        const QString text = key->text();
        const int column = TBIStringGrid->Col();
        // The prompt opens through NewAdvTimer, so it appears after the edit has taken the
        // character typed.
        if (watched == TBIVarEdit && IsTypedCharacter(text) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && promptCell(column) &&
            !cellProtected(column))
            NewAdvTimer->start();
        return false;
    }
    // The text editor's own menu pastes as Shift+Insert and Ctrl+V do: the
    // record editor's insert command, which takes the clipboard's first line.
    // A protected cell's edit is read-only, and its menu has no Paste.
    if (watched == TBIVarEdit && event->type() == QEvent::ContextMenu) {
        PopupLineEditMenu(TBIVarEdit, static_cast<QContextMenuEvent *>(event)->globalPos(), [this] {
            if (!InsertThroughEntryMenu(TBIVarEdit))
                PasteClipboardToLineEdit(TBIVarEdit);
        });
        return true;
    }
    // A protected cell's mask edit: its menu pastes, cuts and deletes nothing.
    if (watched == TBIVarMask && event->type() == QEvent::ContextMenu &&
        cellProtected(TBIStringGrid->Col())) {
        // Made while the edit is read-only, the standard menu offers only
        // what reads the text (copy, select all).
        TBIVarMask->setReadOnly(true);
        QMenu *menu = TBIVarMask->createStandardContextMenu();
        TBIVarMask->setReadOnly(false);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // The prompt is placed by the cell and the window's size when it opens:
    // any resize of the grid (the window made wider, narrower, lower or
    // higher) closes it for the cell, also one that leaves the cell in place.
    if (watched == TBIStringGrid->viewport() && event->type() == QEvent::Resize &&
        AdvPromptDockedIn(this))
        CloseAdvPanel();
    // A double click's second press comes as its own event: of a button other
    // than left or right it does nothing on a data cell either.
    if (watched == TBIStringGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        int column = -1, row = -1;
        TBIStringGrid->MouseToCell(mouse->position().toPoint().x(), mouse->position().toPoint().y(),
                                   column, row);
        if (row >= 1 && column >= 1 && mouse->button() != Qt::LeftButton &&
            mouse->button() != Qt::RightButton)
            return true;
    }
    if (watched == TBIStringGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        int column = -1, row = -1;
        TBIStringGrid->MouseToCell(mouse->position().toPoint().x(), mouse->position().toPoint().y(),
                                   column, row);
        // A press on the fixed column inserts a row after that row, with any button. Its title
        // cell (row 0) inserts before the first data row.
        if (column == 0 && row >= 0) {
            if (ValidateCurrentCell())
                InsertRowAfter(1, row);
            return true;
        }
        // A left click on a column title sorts the table by that column.
        if (row == 0 && column >= 1 && mouse->button() == Qt::LeftButton) {
            SortByColumn(column);
            return true;
        }
        if (row >= 1 && column >= 1) {
            // The left button enters a cell, the right one too and opens its
            // editor's menu; the others do nothing.
            if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
                return true;
            if (EnterCell(column, row) && mouse->button() == Qt::RightButton)
                openEditorMenu();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Registers the table input under its picker kind. The first call builds the shared window. Each
// call fills it from the call and from the shared worksheet state, loads the worksheet and shows
// the window modally, returning 1 after OK and 2 otherwise.
void RegisterSubfieldPickers() {
    RegisterSubfieldEditor();
    RegisterPicker(TPickerKind::TableInput, [](TPickerCall &call, QWidget *owner) {
        if (!TBIForm)
            TBIForm = new TTBIForm(owner ? owner->window() : nullptr);
        TTBIForm &form = *TBIForm;
        form.setWindowTitle(call.Caption);
        form.InputParam = call.InputParam;
        // An empty database in the call means the worksheet's current database.
        form.Database = call.Database.empty() ? WsState().CurrentDatabase : call.Database;
        form.Record = &WsState().Record;
        form.FieldTag = call.FieldTag;
        form.DefaultHelpContext = call.HelpContext > 0 ? call.HelpContext : 5301;
        form.RecordEditorText = call.CurrentValue;
        form.LoadSubWorksheet();
        return ShowModalForKeyboard(&form, owner) == QDialog::Accepted ? 1 : 2;
    });
}
