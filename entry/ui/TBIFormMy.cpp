/*
 * Edits the occurrences of one repeating field of the current record as a table. A subfield
 * worksheet fetched from the server as text file "10" gives one column per worksheet row, and each
 * occurrence of FieldTag fills one table row. One editor at a time lies over the current cell
 * (text edit with tool button, mask edit or radio panel), chosen by the column's input mode and
 * kept in place by TCellEditorFollow; what it takes is written straight into the cell by setCell,
 * which marks the table changed. The placing_ flag silences the cell-change, edit and click
 * handlers while code moves the current cell or fills an editor. On OK a changed table with a
 * loaded worksheet is rebuilt into occurrences, each merged with the original occurrence its
 * number cell points to, and stored into the record.
 */
#include "entry/ui/TBIFormMy.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "controls/BarFormMy.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/FileRefLines.h"
#include "entry/OccurrenceRows.h"
#include "entry/OnePageWorksheet.h"
#include "entry/RadioChoice.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/EditorText.h"
#include "entry/ui/MaskCell.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/MultiTreFormMy.h"
#include "entry/ui/MultiTrmFormMy.h"
#include "entry/ui/RadioCellDelegate.h"
#include "entry/ui/UpMnuFormMy.h"
#include "server/ServerFiles.h"
#include "services/FileChoice.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The destructor clears this when it points to the form being destroyed.
TTBIFormMy *TBIFormMy = nullptr;

TTBIFormMy::TTBIFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("TBIFormMy");
    resize(640, 400);
    // The grid starts with the number column and a title row plus one data row; FormShow resizes
    // it to the worksheet and the occurrences.
    TBIStringGrid = new TMyAdvStringGrid(this);
    TBIStringGrid->setObjectName("TBIStringGrid");
    TBIStringGrid->SetColCount(1);
    TBIStringGrid->SetRowCount(2);
    TBIStringGrid->SetFixedRows(1);
    TBIStringGrid->SetFixedCols(1);
    // A title or number cell is a button, never the current cell: the data
    // cell stays current with its editor while a click sorts or inserts.
    TBIStringGrid->SetFixedCellsKeepCurrent(true);
    TBIStringGrid->verticalHeader()->hide();
    TBIStringGrid->horizontalHeader()->hide();
    TBIStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBIStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    radioCells_ = new TRadioCellDelegate(TBIStringGrid);
    TBIStringGrid->setItemDelegate(radioCells_);

    // Editors are children of the grid's viewport, so they can be laid over cell rectangles in the
    // viewport's coordinates.
    TBIVarEdit = new QLineEdit(TBIStringGrid->viewport());
    TBIVarEdit->setObjectName("TBIVarEdit");
    LiftLineEditLimit(TBIVarEdit);
    TakesFirstLineOnly(TBIVarEdit);
    TBIVarMask = new QLineEdit(TBIStringGrid->viewport());
    TBIVarMask->setObjectName("TBIVarMask");
    TBIVarPanel = new QWidget(TBIStringGrid->viewport());
    TBIVarPanel->setObjectName("TBIVarPanel");
    TBIVarPanel->setAutoFillBackground(true); // the cell's own text does not show through
    TBIVarBitBtn = new QToolButton(TBIStringGrid->viewport());
    TBIVarBitBtn->setObjectName("TBIVarBitBtn");
    TBIVarBitBtn->setText(QStringLiteral("..."));
    TBIVarBitBtn->setToolTip(QStringLiteral("@262"));
    TBIVarEdit->installEventFilter(this);
    TBIVarMask->installEventFilter(this);
    // follow_ must exist before hideEditors, which stops it. It calls fitEditors with the cell's
    // rectangle and focusEditor when it reveals the cell.
    follow_ = new TCellEditorFollow(
        TBIStringGrid, {TBIVarEdit, TBIVarMask, TBIVarPanel, TBIVarBitBtn},
        [this](const QRect &rect) { fitEditors(rect); }, [this] { focusEditor(); });
    hideEditors();

    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    DelRowBitRtn = new QPushButton(QStringLiteral("@316"), this);
    DelRowBitRtn->setObjectName("DelRowBitRtn");
    DelAllBitBtn = new QPushButton(QStringLiteral("@317"), this);
    DelAllBitBtn->setObjectName("DelAllBitBtn");
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // None is the default button: Enter on the grid, the tool button or a
    // radio choice clicks nothing (Enter on a focused button still clicks it).
    for (QPushButton *button : {OKBitBtn, DelRowBitRtn, DelAllBitBtn, CancelBitBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBitBtn);
    buttons->addStretch();
    buttons->addWidget(DelRowBitRtn);
    buttons->addWidget(DelAllBitBtn);
    buttons->addStretch();
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TBIStringGrid, 1);
    layout->addLayout(buttons);

    connect(OKBitBtn, &QPushButton::clicked, this, &TTBIFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DelRowBitRtn, &QPushButton::clicked, this, &TTBIFormMy::DelRowBitRtnClick);
    connect(DelAllBitBtn, &QPushButton::clicked, this, &TTBIFormMy::DelAllBitBtnClick);
    connect(TBIVarBitBtn, &QToolButton::clicked, this, &TTBIFormMy::TBIVarBitBtnClick);
    // Every edit is written into the cell at once, so the cell always holds what the editor shows;
    // the guard skips title and number cells and edits made while placing.
    connect(TBIVarEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!placing_ && TBIStringGrid->Row() >= 1 && TBIStringGrid->Col() >= 1)
            setCell(TBIStringGrid->Row(), TBIStringGrid->Col(), text);
    });
    // A mask cell stores what MaskValue makes of the edit's text, not the raw text.
    connect(TBIVarMask, &QLineEdit::textEdited, this, [this](const QString &) {
        if (!placing_ && TBIStringGrid->Row() >= 1 && TBIStringGrid->Col() >= 1)
            setCell(TBIStringGrid->Row(), TBIStringGrid->Col(), MaskValue(TBIVarMask, mask_));
    });
    // The cell left is checked first; a refused cell stays current, its
    // editor keeping the focus.
    connect(TBIStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow, int previousColumn) {
                // A move made by code (FormShow, sorting, inserting) goes through unchecked; those
                // paths set placing_ and call placeEditor themselves.
                if (placing_)
                    return;
                // Leaving data cell (2,3) for (2,4) with a value that fails its check sends the
                // current cell back to (2,3) under placing_, so this handler does not run again,
                // and the editor there keeps its text and takes the focus.
                if (previousRow >= 1 && previousColumn >= 1 &&
                    (row != previousRow || column != previousColumn) &&
                    !validateCell(previousRow, previousColumn)) {
                    placing_ = true;
                    TBIStringGrid->FocusCell(previousColumn, previousRow);
                    placing_ = false;
                    focusEditor();
                    return;
                }
                // A move that passed (or one from a title or number cell) gets the new cell's
                // editor.
                placeEditor();
            });
    // A heading sorts and a number inserts a row, once the current cell passed
    // its check, as a move out of it would need.
    connect(TBIStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Row 0 of a data column is a heading; column 0 of a data row is its number. Clicking
        // number 3 inserts a row after row 3 with the current cell in column 1.
        const bool heading = row == 0 && column >= 1, number = row >= 1 && column == 0;
        if ((!heading && !number) || !validateCurrentCell())
            return;
        if (heading)
            SortByColumn(column);
        else
            InsertRowAfter(row, 1);
    });
    // A cell is chosen with the left button; a right click on a data cell
    // makes it current and opens its editor's menu. The other buttons move
    // nothing.
    new TLeftButtonSelectsFilter(TBIStringGrid, Qt::RightButton);
    TBIStringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click outside the data cells opens nothing.
    connect(TBIStringGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = TBIStringGrid->indexAt(at);
        if (!index.isValid() || index.row() < 1 || index.column() < 1)
            return;
        TBIStringGrid->FocusCell(index.column(), index.row());
        showEditorMenu();
    });

    // The key handler answers with EditorKeyDown's verdict, so keys on a radio button behave as
    // they do in the text editors.
    InitRadioChoiceMy(
        radio_, TBIVarPanel,
        [this](QRadioButton *, QKeyEvent *event) {
            return EditorKeyDown(event->key(), event->modifiers());
        },
        [this](QRadioButton *button) {
            // Checks made from code while placeEditor fills the panel reach this handler with
            // placing_ set and write nothing, so showing a cell alone never marks the table
            // changed.
            if (placing_ || TBIStringGrid->Row() < 1 || TBIStringGrid->Col() < 1)
                return;
            // The button's Tag is its item index, and the cell stores that item's code, not its
            // caption.
            const int index = button->property("Tag").toInt();
            setCell(TBIStringGrid->Row(), TBIStringGrid->Col(),
                    AnsiToWide(RadioChoiceCode(radio_.state, index)));
        });
    // The table, its cell editors and the radio panel take the interface size,
    // the table's rows and columns twice that in pixels.
    if (const int points = localizeForm(this); points != 8) {
        for (QWidget *w :
             {static_cast<QWidget *>(TBIStringGrid), static_cast<QWidget *>(TBIVarEdit),
              static_cast<QWidget *>(TBIVarMask), TBIVarPanel})
            SetControlFontSize(w, points);
        TBIStringGrid->verticalHeader()->setDefaultSectionSize(2 * points);
        TBIStringGrid->horizontalHeader()->setDefaultSectionSize(2 * points);
    }
}

TTBIFormMy::~TTBIFormMy() {
    // The buttons are deleted while their host panel, a child of the dialog, still exists.
    FreeRadioChoiceMy(radio_);
    if (TBIFormMy == this)
        TBIFormMy = nullptr;
}

void TTBIFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // FormShow runs only for a show the program makes; a show that ShownByProgram rejects leaves
    // the table as it was.
    if (ShownByProgram(event))
        FormShow();
}

void TTBIFormMy::FormShow() {
    // placing_ stays set through the whole fill, so FocusCell and the editors' signals run no
    // checks or writes until the table is complete.
    placing_ = true;
    hideEditors();
    TStringList text;
    GetServerTextFile("10", DatabaseName, InputParam, text);
    worksheet_ = TSubfieldWorksheet();
    QString error;
    // An empty answer or a parse error leaves no worksheet, hence no data columns; the warning
    // names the InputParam and any parser error.
    loaded_ = !text.IsEmpty() && ParseSubfieldWorksheet(text, worksheet_, error);
    if (!loaded_) {
        worksheet_ = TSubfieldWorksheet();
        msgbox::warning(MessageTable().Message(140),
                        MessageTable().Message(313) + QStringLiteral(" ") + AnsiToWide(InputParam) +
                            (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    } else {
        // File references in the worksheet lines are resolved against the database before any
        // column is built.
        ResolveFileRefLinesMy(DatabaseName, worksheet_.Lines, 0);
    }
    const int columns = worksheet_.RowCount();
    // Without a record list there are no occurrences, and the table still gets one empty data row:
    // 3 occurrences give 4 grid rows, none gives 2.
    const int occurrences = RecordList ? CountFieldOccurrences(*RecordList, FieldTag) : 0;
    TBIStringGrid->clearContents();
    TBIStringGrid->SetColCount(columns + 1);
    TBIStringGrid->SetRowCount(std::max(occurrences, 1) + 1);
    TBIStringGrid->SetCellText(0, 0, QStringLiteral("№"));
    TBIStringGrid->setColumnWidth(0, 28);
    const QFontMetrics metrics(TBIStringGrid->font());
    for (int c = 1; c <= columns; ++c) {
        const QString heading = AnsiToWide(worksheet_.Entry(c - 1, kSubfieldName));
        TBIStringGrid->SetCellText(c, 0, heading);
        // A column is at least 50 pixels, or its heading's width plus 12 when that is more.
        TBIStringGrid->setColumnWidth(c, std::max(50, metrics.horizontalAdvance(heading) + 12));
    }
    // Each row remembers the occurrence it shows (its number cell's object),
    // through sorts, insertions and deletions, so that writing back keeps
    // what no column shows.
    originals_.clear();
    const std::vector<std::string> codes = SubfieldRowCodes(worksheet_);
    for (int r = 1; r < TBIStringGrid->RowCount(); ++r) {
        TBIStringGrid->SetCellText(0, r, QString::number(r));
        // Rows past the occurrences, possible only with no occurrences, get a number but no
        // original.
        if (r > occurrences)
            continue;
        // The number cell's object is a 1-based index into originals_, so 0 means no occurrence.
        originals_.push_back(
            GetFieldValue(*RecordList, FindFieldOccurrence(*RecordList, FieldTag, r), ""));
        TBIStringGrid->SetObject(0, r, static_cast<int>(originals_.size()));
        const std::vector<std::string> values = OccurrenceRowValues(codes, originals_.back());
        for (int c = 1; c <= columns; ++c)
            TBIStringGrid->SetCellText(c, r, utf8ToWide(values[static_cast<std::size_t>(c - 1)]));
    }
    // Radio columns are widened after the headings set their widths, and only ever widened.
    fitRadioColumns();
    changed_ = false;
    sortColumn_ = 0;
    // Focusing (1,1) under placing_ is not checked; placeEditor then lays the first editor
    // explicitly.
    if (columns > 0)
        TBIStringGrid->FocusCell(1, 1);
    placing_ = false;
    placeEditor();
}

void TTBIFormMy::fitRadioColumns() {
    // Menus are cleared first, so columns of an earlier worksheet keep no captions.
    radioCells_->ClearMenus();
    for (int c = 1; c <= worksheet_.RowCount(); ++c) {
        if (worksheet_.Mode(c - 1) != 7)
            continue;
        const std::string &items = worksheet_.Entry(c - 1, kSubfieldParameter);
        radioCells_->SetColumnMenu(c, items);
        TBIStringGrid->setColumnWidth(
            c, std::max(TBIStringGrid->columnWidth(c),
                        RadioChoiceFitWidthMy(items, kRadioCharacterWidth, TBIVarPanel)));
    }
}

bool TTBIFormMy::columnProtected(int column) const {
    return typingRefused(column, false);
}

bool TTBIFormMy::typingRefused(int column, bool maskEdit) const {
    // A column outside the worksheet counts as unmarked; TypedCharacterRefused combines the
    // worksheet's mark with the editor kind and the AdvancedEntry setting.
    const bool marked =
        column >= 1 && column <= worksheet_.RowCount() && worksheet_.Protected[column - 1];
    return TypedCharacterRefused(marked, maskEdit,
                                 Environment.AdvancedEntry && Environment.AdvancedEntry());
}

void TTBIFormMy::hideEditors() {
    for (QWidget *w :
         std::initializer_list<QWidget *>{TBIVarEdit, TBIVarMask, TBIVarPanel, TBIVarBitBtn})
        w->hide();
    follow_->Stop();
}

// Every call starts from hidden editors; title cells, number cells, columns past the worksheet and
// a hidden dialog get none.
void TTBIFormMy::placeEditor() {
    const int row = TBIStringGrid->Row();
    const int column = TBIStringGrid->Col();
    hideEditors();
    if (row < 1 || column < 1 || column > worksheet_.RowCount() || !isVisible())
        return;
    placing_ = true;
    const int mode = worksheet_.Mode(column - 1);
    const QString value = TBIStringGrid->Cells(column, row);
    const std::string &parameter = worksheet_.Entry(column - 1, kSubfieldParameter);
    // A protected column changes only through its tool: its editors take no
    // text from their context menus, drops or editing keys. A mask has no
    // tool: only its worksheet's "!" closes it.
    TBIVarEdit->setReadOnly(columnProtected(column));
    TBIVarMask->setReadOnly(typingRefused(column, true));
    // Mode 7 takes the radio panel, 9 the mask edit, 0 the plain text edit, and any other mode the
    // text edit with its tool button.
    if (mode == 7) {
        // A new row shows its first code checked and takes it; that alone is
        // no change of the table, and the row stores nothing by it
        // (WithoutLoneTakenCodes).
        if (ShowRadioValueMy(radio_, WideToAnsi(value), parameter, rowOriginal(row).empty())) {
            // kCodeTakenByRadio marks the code as taken rather than chosen; setCell resets the
            // object to 0 once the user picks a button, and changed_ is left alone here.
            TBIStringGrid->SetCellText(column, row, AnsiToWide(radio_.state.value));
            TBIStringGrid->SetObject(column, row, kCodeTakenByRadio);
        }
        TBIVarPanel->show();
    } else if (mode == 9) {
        // The mask is rebuilt from the column's parameter on each placement, so validateCell and
        // MaskValue use the current column's mask.
        mask_ = TEditMask(AnsiToWide(parameter));
        PlaceMaskValue(TBIVarMask, mask_, value);
        TBIVarMask->show();
    } else {
        if (mode != 0)
            TBIVarBitBtn->show();
        TBIVarEdit->setText(value);
        TBIVarEdit->show();
    }
    // Focus comes before follow_ starts tracking the cell, and placing_ is cleared last, so
    // nothing done while placing writes into the cell.
    focusEditor();
    follow_->Follow(column, row);
    placing_ = false;
}

// The shown editor over the part of the cell that shows, a tool button at the
// text editor's right end.
void TTBIFormMy::fitEditors(const QRect &rect) {
    FitCellEditorWidgets(rect, TBIVarPanel, TBIVarMask, TBIVarEdit, TBIVarBitBtn);
    // The radio buttons are laid out again for each new cell rectangle, but only while the panel
    // is in use.
    if (!TBIVarPanel->isHidden())
        LayoutRadioChoiceMy(radio_);
}

bool TTBIFormMy::validateCell(int row, int column) {
    // Title cells, number cells and columns past the worksheet always pass.
    if (row < 1 || column < 1 || column > worksheet_.RowCount())
        return true;
    // The mask edit is passed only when follow_ reports it placed; otherwise nullptr goes in, and
    // only the column's control entry and the cell text are checked.
    return ValidateCellMy(follow_->Placed(TBIVarMask) ? TBIVarMask : nullptr, mask_,
                          worksheet_.Entry(column - 1, kSubfieldControl),
                          TBIStringGrid->Cells(column, row));
}

bool TTBIFormMy::validateCurrentCell() {
    if (validateCell(TBIStringGrid->Row(), TBIStringGrid->Col()))
        return true;
    // A refused cell gets its editor's focus back, so the user can correct it at once.
    focusEditor();
    return false;
}

void TTBIFormMy::focusEditor() {
    follow_->Reveal();
    FocusCellEditorMy(radio_, TBIVarMask, TBIVarEdit);
}

void TTBIFormMy::setCell(int row, int column, const QString &value) {
    TBIStringGrid->SetCellText(column, row, value);
    // Object 0 also clears kCodeTakenByRadio, so writeBack keeps the value.
    TBIStringGrid->SetObject(column, row, 0); // a value given is the user's
    changed_ = true;
}

void TTBIFormMy::setEditorValue(const QString &value) {
    const int row = TBIStringGrid->Row(), column = TBIStringGrid->Col();
    if (row < 1 || column < 1)
        return;
    setCell(row, column, value);
    // Placing again refills the editor from the new cell value.
    placeEditor();
}

QString TTBIFormMy::editorValue() const {
    // Whichever editor shows decides the source: the radio group's value, the mask's value, or the
    // edit's text.
    if (TBIVarPanel->isVisible())
        return AnsiToWide(radio_.state.value);
    if (TBIVarMask->isVisible())
        return MaskValue(TBIVarMask, mask_);
    return TBIVarEdit->text();
}

bool TTBIFormMy::rowHasValue(int row) const {
    for (int c = 1; c < TBIStringGrid->ColCount(); ++c)
        if (!TBIStringGrid->Cells(c, row).isEmpty())
            return true;
    return false;
}

// Number cell object 0 makes rowOriginal return empty, so writeBack builds the row as a new
// occurrence.
void TTBIFormMy::clearRow(int row) {
    for (int c = 1; c < TBIStringGrid->ColCount(); ++c) {
        TBIStringGrid->SetCellText(c, row, QString());
        TBIStringGrid->SetObject(c, row, 0);
    }
    TBIStringGrid->SetObject(0, row, 0); // the row no longer stands for its occurrence
}

void TTBIFormMy::renumber(int from) {
    // Row 0 keeps its "№"; numbering restarts at from, or at 1 when from is below it.
    for (int r = std::max(1, from); r < TBIStringGrid->RowCount(); ++r)
        TBIStringGrid->SetCellText(0, r, QString::number(r));
}

bool TTBIFormMy::InsertRowAfter(int row, int column) {
    const int last = TBIStringGrid->RowCount() - 1;
    // An insertion needs a row with a value, and between rows the next row also needs one. With
    // rows 1–3 and row 3 empty, inserting after 2 or after 3 is refused.
    if (row < 1 || row > last || !rowHasValue(row) || (row < last && !rowHasValue(row + 1))) {
        msgbox::warning(MessageTable().Message(138), MessageTable().Message(318));
        return false;
    }
    placing_ = true;
    hideEditors();
    // The new row's number cell has no object, so it stands for no occurrence.
    TBIStringGrid->InsertRows(row + 1, 1);
    renumber(row + 1);
    TBIStringGrid->FocusCell(std::max(1, column), row + 1);
    placing_ = false;
    // An empty row adds nothing to the field: only what is typed into it
    // (or a deletion, a sort) has OK write the field back.
    placeEditor();
    return true;
}

void TTBIFormMy::DelRowBitRtnClick() {
    // With no current data row, row 1 is taken.
    const int row = std::max(1, TBIStringGrid->Row());
    placing_ = true;
    hideEditors();
    // With more than one data row, the current row goes and the same row index is focused, clamped
    // to the new last row: deleting row 4 of 4 focuses row 3. The only data row is emptied
    // instead, keeping one row.
    if (TBIStringGrid->RowCount() > 2) {
        TBIStringGrid->RemoveRows(row, 1);
        renumber(row);
        TBIStringGrid->FocusCell(std::max(1, TBIStringGrid->Col()),
                                 std::min(row, TBIStringGrid->RowCount() - 1));
    } else {
        clearRow(1);
    }
    placing_ = false;
    changed_ = true;
    // The cell now current gets its editor, as a move to it would give.
    placeEditor();
}

void TTBIFormMy::DelAllBitBtnClick() {
    placing_ = true;
    hideEditors();
    // Only one data row is left and emptied, so every occurrence leaves the field once OK writes
    // the table back.
    TBIStringGrid->SetRowCount(2);
    clearRow(1);
    TBIStringGrid->SetCellText(0, 1, QStringLiteral("1"));
    TBIStringGrid->FocusCell(1, 1);
    placing_ = false;
    changed_ = true;
    placeEditor();
}

// Ascending, or descending when the same column was sorted ascending just
// before, in the grids' text order; the current cell goes with its row, and
// each row with the occurrence it stands for (its number cell's object).
void TTBIFormMy::SortByColumn(int column) {
    if (column < 1 || column >= TBIStringGrid->ColCount())
        return;
    // Clicking column 2 gives 2, clicking it again gives -2, and a third click gives 2 again; a
    // click on column 3 after -2 gives 3.
    sortColumn_ = sortColumn_ == column ? -column : column;
    placing_ = true;
    hideEditors();
    // Rows move whole, number cell objects included, so each row keeps its original occurrence.
    TBIStringGrid->SortByColumn(sortColumn_, 0, true);
    renumber(1);
    for (int c = 1; c < TBIStringGrid->ColCount(); ++c)
        if (QTableWidgetItem *item = TBIStringGrid->CellItem(c, 0))
            item->setForeground(c == column ? QBrush(Qt::red) : QBrush());
    placing_ = false;
    changed_ = true;
    placeEditor();
}

// An answer spread over the row by subfield codes; the rest into the cell.
void TTBIFormMy::spreadAnswer(int row, int column, const std::string &answer) {
    // All cells of the row go in as UTF-8; SpreadSubfieldAnswer returns the 0-based indices of the
    // cells it changed, and only those are set, as the user's values.
    std::vector<std::string> values;
    for (int c = 1; c < TBIStringGrid->ColCount(); ++c)
        values.push_back(wideToUtf8(TBIStringGrid->Cells(c, row)));
    for (int changed : SpreadSubfieldAnswer(worksheet_, values, column - 1, answer))
        setCell(row, changed + 1, utf8ToWide(values[changed]));
}

// Does nothing outside a data column of the worksheet.
void TTBIFormMy::TBIVarBitBtnClick() {
    const int row = TBIStringGrid->Row(), column = TBIStringGrid->Col();
    if (row < 1 || column < 1 || column > worksheet_.RowCount())
        return;
    const int c = column - 1;
    const int mode = worksheet_.Mode(c);
    const std::string &parameter = worksheet_.Entry(c, kSubfieldParameter);
    const std::string &resultFormat = worksheet_.Entry(c, kSubfieldResultFormat);
    const QString caption =
        MessageTable().Message(315) + QStringLiteral(": ") + TBIStringGrid->Cells(column, 0);
    // The single-value editor gets the caption, mode and parameter for any mode, before the branch
    // is known.
    if (AdvEntryFormMy) {
        AdvEntryFormMy->setWindowTitle(caption);
        AdvEntryFormMy->InputMode = mode;
        AdvEntryFormMy->ModeParameter = parameter;
    }
    std::string answer;
    bool answered = false;
    // Modes 1–3 with a result format go to the multi-choice pickers, 1 to the menu and 2 to the
    // dictionary; with such a format they never reach the single-value editor, even when no picker
    // exists for the mode.
    if (mode >= 1 && mode <= 3 && !resultFormat.empty()) {
        if (mode == 1 && MultiMnuFormMy) {
            MultiMnuFormMy->SelectedValues.Clear();
            MultiMnuFormMy->setWindowTitle(caption);
            MultiMnuFormMy->InputParam = parameter;
            MultiMnuFormMy->ResultFormat = resultFormat;
            if (MultiMnuFormMy->exec() == QDialog::Accepted &&
                MultiMnuFormMy->SelectedValues.Count() > 0) {
                // Menu values are 8-bit and are turned into UTF-8; the dictionary picker's values
                // are UTF-8 already.
                answer = AnsiToUtf8Text(MultiMnuFormMy->SelectedValues[0]);
                answered = true;
            }
        } else if (mode == 2 && MultiTrmFormMy) {
            MultiTrmFormMy->ChosenTerms.Clear();
            MultiTrmFormMy->SelectedValues.Clear();
            MultiTrmFormMy->setWindowTitle(caption);
            MultiTrmFormMy->InputParam = parameter;
            MultiTrmFormMy->ResultFormat = resultFormat;
            if (MultiTrmFormMy->exec() == QDialog::Accepted &&
                MultiTrmFormMy->SelectedValues.Count() > 0) {
                answer = MultiTrmFormMy->SelectedValues[0];
                answered = true;
            }
        }
    } else if (mode >= 1 && mode <= 3 && AdvEntryFormMy) {
        // The chosen value counts only after OK.
        AdvEntryFormMy->Value = wideToUtf8(TBIVarEdit->text());
        if (AdvEntryFormMy->exec() == QDialog::Accepted) {
            answer = AdvEntryFormMy->Value;
            answered = true;
        }
    } else if (mode == 4 && AdvEntryFormMy) {
        AdvEntryFormMy->AdvMemo->setPlainText(TBIVarEdit->text());
        // Mode 4 writes the memo text straight into the cell, with no spreading over subfields.
        if (AdvEntryFormMy->exec() == QDialog::Accepted)
            setEditorValue(AdvEntryFormMy->AdvMemo->toPlainText());
    } else if (mode == 6 && MultiTreFormMy) {
        MultiTreFormMy->SelectedValues.Clear();
        MultiTreFormMy->setWindowTitle(caption);
        MultiTreFormMy->InputParam = parameter;
        MultiTreFormMy->ResultFormat = resultFormat;
        MultiTreFormMy->DatabaseName = DatabaseName;
        if (MultiTreFormMy->exec() == QDialog::Accepted &&
            MultiTreFormMy->SelectedValues.Count() > 0) {
            // The tree picker, like the menu, gives 8-bit values.
            answer = AnsiToUtf8Text(MultiTreFormMy->SelectedValues[0]);
            answered = true;
        }
    }
    if (answered) {
        // Only an accepted answer is spread over the row, and the editor is refilled from the new
        // cell.
        spreadAnswer(row, column, answer);
        placeEditor();
    }
    // The text edit takes the focus back after the modal picker closes.
    if (TBIVarEdit->isVisible())
        TBIVarEdit->setFocus();
}

void TTBIFormMy::AddChosenRows() {
    const int column = TBIStringGrid->Col();
    if (column < 1 || column > worksheet_.RowCount())
        return;
    const int mode = worksheet_.Mode(column - 1);
    const std::string &parameter = worksheet_.Entry(column - 1, kSubfieldParameter);
    const QString caption =
        MessageTable().Message(315) + QStringLiteral(": ") + TBIStringGrid->Cells(column, 0);
    TStringList chosen;
    if (mode == 1 && MultiMnuFormMy) {
        MultiMnuFormMy->SelectedValues.Clear();
        MultiMnuFormMy->setWindowTitle(caption);
        MultiMnuFormMy->InputParam = parameter;
        // An empty result format makes each picker return plain values, one per chosen item, and
        // each becomes a row.
        MultiMnuFormMy->ResultFormat.clear();
        if (MultiMnuFormMy->exec() == QDialog::Accepted)
            chosen = MultiMnuFormMy->SelectedValues;
    } else if (mode == 2 && MultiTrmFormMy) {
        MultiTrmFormMy->ChosenTerms.Clear();
        MultiTrmFormMy->SelectedValues.Clear();
        MultiTrmFormMy->setWindowTitle(caption);
        MultiTrmFormMy->InputParam = parameter;
        MultiTrmFormMy->ResultFormat.clear();
        if (MultiTrmFormMy->exec() == QDialog::Accepted)
            chosen = MultiTrmFormMy->SelectedValues;
    } else {
        return;
    }
    placing_ = true;
    hideEditors();
    for (int i = 0; i < chosen.Count(); ++i) {
        // Three values with an empty, new last row: the first goes into that row and two rows are
        // appended, numbered after it.
        int row = TBIStringGrid->RowCount() - 1;
        // An empty last row is reused unless it stands for an occurrence
        // whose subfields no column shows.
        if (i > 0 || rowHasValue(row) || !rowOriginal(row).empty()) {
            TBIStringGrid->SetRowCount(row + 2);
            ++row;
            TBIStringGrid->SetCellText(0, row, QString::number(row));
        }
        // The menu's codes are 8-bit, the dictionary's values UTF-8.
        const std::string value = mode == 2 ? chosen[i] : AnsiToUtf8Text(chosen[i]);
        // A dictionary value is spread over subfields like a tool answer; a menu code goes into
        // the current column only.
        if (mode == 2)
            spreadAnswer(row, column, value);
        else
            setCell(row, column, utf8ToWide(value));
    }
    placing_ = false;
    changed_ = true;
    placeEditor();
}

const std::string &TTBIFormMy::rowOriginal(int row) const {
    static const std::string none;
    // Object 0, or an index past originals_, yields the static empty string, meaning no
    // occurrence.
    const int index = TBIStringGrid->Objects(0, row);
    return index >= 1 && index <= static_cast<int>(originals_.size())
               ? originals_[static_cast<std::size_t>(index - 1)]
               : none;
}

void TTBIFormMy::writeBack() {
    if (!RecordList)
        return;
    const std::vector<std::string> codes = SubfieldRowCodes(worksheet_);
    std::vector<std::string> fields;
    // Every data row, empty ones included, becomes one field value. BuildOccurrence gets the
    // original occurrence, so subfields no column shows are carried over.
    for (int r = 1; r < TBIStringGrid->RowCount(); ++r) {
        std::vector<std::string> cells;
        std::vector<bool> taken;
        for (int c = 1; c < TBIStringGrid->ColCount(); ++c) {
            cells.push_back(wideToUtf8(TBIStringGrid->Cells(c, r)));
            // Codes only taken by a radio choice are marked, so WithoutLoneTakenCodes can leave
            // them out of the occurrence.
            taken.push_back(TBIStringGrid->Objects(c, r) == kCodeTakenByRadio);
        }
        fields.push_back(
            BuildOccurrence(codes, WithoutLoneTakenCodes(cells, taken), rowOriginal(r)));
    }
    StoreTableRows(*RecordList, FieldTag, fields);
}

void TTBIFormMy::showEditorMenu() {
    // The radio panel has no menu, so only the mask or the text edit can get one.
    QLineEdit *editor = TBIVarMask->isVisible()   ? TBIVarMask
                        : TBIVarEdit->isVisible() ? TBIVarEdit
                                                  : nullptr;
    if (!editor)
        return;
    const QPoint at = editor->rect().center();
    // The menu event is posted, not sent, so it is handled after the click or key that asked for
    // it is done.
    QCoreApplication::postEvent(
        editor, new QContextMenuEvent(QContextMenuEvent::Keyboard, at, editor->mapToGlobal(at)));
}

void TTBIFormMy::OKBitBtnClick() {
    if (!validateCurrentCell())
        return;
    // Without its worksheet the table shows no column: a deleted row must
    // not take the field's occurrences with it.
    if (changed_ && loaded_)
        writeBack();
    accept();
}

// True means the key was used and must go no further; false leaves it to the editor or button.
bool TTBIFormMy::EditorKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // An Alt+letter counts by the key's place, whatever the layout.
    key = AltLetterKey(key, modifiers);
    const int row = TBIStringGrid->Row(), column = TBIStringGrid->Col();
    if (row < 1 || column < 1)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool isProtected = columnProtected(column);
    const bool radio = TBIVarPanel->isVisible();
    const int last = TBIStringGrid->RowCount() - 1;
    const int lastColumn = TBIStringGrid->ColCount() - 1;
    // Ctrl+1…9 stores the editor's value under that digit. Ctrl+0 or Alt+0 picks a stored value
    // from a list, and Alt+1…9 takes the value stored under the digit; the last two only on an
    // unprotected column.
    if ((ctrl || alt) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        if (ctrl && digit > 0) {
            if (Environment.StorePrivateValue)
                Environment.StorePrivateValue(digit, WideToAnsi(editorValue()));
        } else if (!isProtected) {
            std::string value;
            if (digit == 0 ? Environment.PickPrivateValue && Environment.PickPrivateValue(value)
                           : static_cast<bool>(Environment.PrivateValue)) {
                if (digit != 0)
                    value = Environment.PrivateValue(digit);
                setEditorValue(AnsiToWide(value));
            }
        }
        return true;
    }
    // On a protected column, deleting, inserting and pasting keys are eaten.
    if (isProtected &&
        (key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_Backspace ||
         (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) || IsPasteKey(key, modifiers)))
        return true;
    // A move to another cell checks the cell left (the grid's cell change).
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves down, from the last row one column right, and in the last cell it stays put.
        if (row < last)
            TBIStringGrid->FocusCell(column, row + 1);
        else if (column < lastColumn)
            TBIStringGrid->FocusCell(column + 1, row);
        return true;
    case Qt::Key_Up:
        if (row > 1)
            TBIStringGrid->FocusCell(column, row - 1);
        return true;
    case Qt::Key_Down:
        // Down on the last row, or Ctrl+Down anywhere, inserts a row after this one, once the
        // current cell passes its check.
        if (ctrl || row == last) {
            if (validateCurrentCell())
                InsertRowAfter(row, column);
        } else
            TBIStringGrid->FocusCell(column, row + 1);
        return true;
    case Qt::Key_PageUp:
        TBIStringGrid->FocusCell(column, 1);
        return true;
    case Qt::Key_PageDown:
        TBIStringGrid->FocusCell(column, last);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Plain arrows stay with the editor for the caret; Ctrl moves one column, clamped between
        // 1 and the last column.
        if (!ctrl)
            return false;
        TBIStringGrid->FocusCell(std::clamp(column + (key == Qt::Key_Left ? -1 : 1), 1, lastColumn),
                                 row);
        return true;
    case Qt::Key_Insert:
    case Qt::Key_V:
        // Pasting is not possible here.
        return (key == Qt::Key_Insert && (modifiers & Qt::ShiftModifier)) ||
               (key == Qt::Key_V && ctrl);
    case Qt::Key_Escape:
        // A mask edit undoes what was typed since the cell was entered; any
        // other Esc closes the table as Cancel does.
        if (TBIVarMask->isVisible() && RestoreMaskValue(TBIVarMask)) {
            setCell(row, column, MaskValue(TBIVarMask, mask_));
            return true;
        }
        // Returning false lets the dialog see the Esc.
        return false;
    case Qt::Key_F2:
        if (TBIVarBitBtn->isVisible())
            TBIVarBitBtn->click();
        return true;
    case Qt::Key_F3:
        AddChosenRows();
        return true;
    case Qt::Key_F4:
        // F4 inserts the single-value editor's current value at the caret, but only in an
        // unprotected, shown text edit when UpMnuFormMy has menus.
        if (!isProtected && !alt && !radio && UpMnuFormMy && UpMnuFormMy->HasMenus() &&
            AdvEntryFormMy && TBIVarEdit->isVisible()) {
            TBIVarEdit->insert(utf8ToWide(AdvEntryFormMy->Value));
            setCell(row, column, TBIVarEdit->text());
        }
        return true;
    case Qt::Key_F6:
    case Qt::Key_F7:
        if (!isProtected && !radio) {
            // F6 and F7 retype the mask or text edit's text in opposite directions, as the bool
            // tells RetypeEditorText, and the cell takes the result.
            RetypeEditorText(TBIVarMask->isVisible() ? TBIVarMask : TBIVarEdit, key == Qt::Key_F6);
            setCell(row, column, editorValue());
        }
        return true;
    case Qt::Key_F8:
        showEditorMenu();
        return true;
    case Qt::Key_F12:
        // The text last entered in the barcode entry goes in at the caret.
        if (!isProtected && !radio && BarFormMy) {
            QLineEdit *edit = TBIVarMask->isVisible() ? TBIVarMask : TBIVarEdit;
            edit->insert(BarFormMy->BarEdit->text());
            setCell(row, column, editorValue());
            // After inserting the barcode text, the current cell moves one column right unless it
            // is the last.
            if (column < lastColumn)
                TBIStringGrid->FocusCell(column + 1, row);
        }
        return true;
    case Qt::Key_L:
        if (!alt)
            return false;
        if (!isProtected && !radio) {
            QLineEdit *edit = TBIVarMask->isVisible() ? TBIVarMask : TBIVarEdit;
            // The date goes in as eight digits, year, month and day.
            edit->insert(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            setCell(row, column, editorValue());
        }
        return true;
    default:
        // Nor with any other key the desktop binds to pasting (F18 under
        // X11), which the line edit would otherwise take.
        return IsPasteKey(key, modifiers);
    }
}

bool TTBIFormMy::eventFilter(QObject *watched, QEvent *event) {
    // The text editor's own menu offers no Paste: pasting is not possible
    // here, as its paste keys do nothing.
    if (watched == TBIVarEdit && event->type() == QEvent::ContextMenu) {
        // The menu is built with an empty list of extra actions, which replaces the edit's own
        // menu.
        PopupLineEditMenu(TBIVarEdit, static_cast<QContextMenuEvent *>(event)->globalPos(), {});
        return true;
    }
    // A left double click in the text editor, which lies over the current
    // cell, takes the value of the same column in the row above.
    if (watched == TBIVarEdit && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const int row = TBIStringGrid->Row(), column = TBIStringGrid->Col();
        // A double click on row 1, which has no row above, does nothing but is still consumed.
        if (row >= 2 && column >= 1) {
            setCell(row, column, TBIStringGrid->Cells(column, row - 1));
            placeEditor();
        }
        return true;
    }
    if ((watched == TBIVarEdit || watched == TBIVarMask) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // EditorKeyDown gets the key first; only keys it leaves go on to the typing check below.
        if (EditorKeyDown(key->key(), key->modifiers()))
            return true;
        // A typed character on a protected column opens the column's tool
        // (a mask that only [Main] AdvEntry protects takes it).
        const QString text = key->text();
        // The key is consumed whether or not the tool button shows, so a refused character never
        // reaches the edit.
        if (IsTypedCharacter(text) && typingRefused(TBIStringGrid->Col(), watched == TBIVarMask)) {
            if (TBIVarBitBtn->isVisible())
                TBIVarBitBtn->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
