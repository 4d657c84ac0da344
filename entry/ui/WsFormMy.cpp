#include "entry/ui/WsFormMy.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "controls/HintHelpers.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/OnePageWorksheet.h"
#include "entry/RadioChoice.h"
#include "entry/SubfieldWorksheet.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/EditorText.h"
#include "entry/ui/EntryGridLook.h"
#include "entry/ui/MaskCell.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/MultiTrmFormMy.h"
#include "entry/ui/SubfieldHighlight.h"
#include "entry/ui/TBIFormMy.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TWsFormMy *WsFormMy = nullptr;

namespace {

enum WsColumn {
    kNameColumn = 0,
    kNumberColumn = 1,
    kValueColumn = 2,
    kLineColumn = 3,
    kTagColumn = 4
};

} // namespace

TWsFormMy::TWsFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("WsFormMy");
    resize(640, 420);
    PanelForGrid = new QWidget(this);
    PanelForGrid->setObjectName("PanelForGrid");
    WSDefaultStringGrid = new TMyAdvStringGrid(PanelForGrid);
    WSDefaultStringGrid->setObjectName("WSDefaultStringGrid");
    WSDefaultStringGrid->SetColCount(5);
    WSDefaultStringGrid->SetRowCount(2);
    WSDefaultStringGrid->SetFixedRows(1);
    // A click on the title row leaves the value cell current with its editor.
    WSDefaultStringGrid->SetFixedCellsKeepCurrent(true);
    WSDefaultStringGrid->verticalHeader()->hide();
    WSDefaultStringGrid->horizontalHeader()->hide();
    WSDefaultStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WSDefaultStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    WSDefaultStringGrid->setToolTip(
        QStringLiteral("Рабочий лист для ввода/корректировки текущего документа"));

    WsVarEdit = new QLineEdit(WSDefaultStringGrid->viewport());
    WsVarEdit->setObjectName("WsVarEdit");
    LiftLineEditLimit(WsVarEdit);
    DropsKeepFirstLine(WsVarEdit);
    WSVarMask = new QLineEdit(WSDefaultStringGrid->viewport());
    WSVarMask->setObjectName("WSVarMask");
    WSVarPanel = new QWidget(WSDefaultStringGrid->viewport());
    WSVarPanel->setObjectName("WSVarPanel");
    WSVarBitBtn0 = new QToolButton(WSDefaultStringGrid->viewport());
    WSVarBitBtn0->setObjectName("WSVarBitBtn0");
    WSVarBitBtn0->setText(QStringLiteral("..."));
    WSVarBitBtn0->setToolTip(QStringLiteral("Подключение расширенных средств ввода"));
    WSVarBitBtn1 = new QToolButton(WSDefaultStringGrid->viewport());
    WSVarBitBtn1->setObjectName("WSVarBitBtn1");
    WSVarBitBtn1->setText(QStringLiteral("..."));
    WSVarBitBtn1->setToolTip(QStringLiteral("Подключение расширенных средств ввода"));
    for (QWidget *w : std::initializer_list<QWidget *>{WsVarEdit, WSVarMask, WSVarPanel,
                                                       WSVarBitBtn0, WSVarBitBtn1})
        w->hide();
    WsVarEdit->installEventFilter(this);
    WSVarMask->installEventFilter(this);
    PanelForGrid->installEventFilter(this);

    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setToolTip(QStringLiteral("Выход с учетом выполненных изменений"));
    CancelBitBtn = new QPushButton(QStringLiteral("@90"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setToolTip(QStringLiteral("Выход без учета выполненных изменений"));
    // Neither is the default button: Enter on the grid, a tool button or a
    // radio choice clicks nothing (Enter on a focused button still clicks it).
    for (QPushButton *button : {OKBitBtn, CancelBitBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBitBtn);
    buttons->addStretch();
    buttons->addWidget(CancelBitBtn);
    auto *gridLayout = new QVBoxLayout(PanelForGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(WSDefaultStringGrid);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PanelForGrid, 1);
    layout->addLayout(buttons);

    connect(OKBitBtn, &QPushButton::clicked, this, &TWsFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(WSVarBitBtn0, &QToolButton::clicked, this, &TWsFormMy::WSVarBitBtn0Click);
    connect(WSVarBitBtn1, &QToolButton::clicked, this, &TWsFormMy::WSVarBitBtn1Click);
    connect(WsVarEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int row = WSDefaultStringGrid->Row();
        if (row >= 1 && !placing_)
            setCellValue(row, text);
    });
    connect(WsVarEdit, &QLineEdit::textChanged, this, [this] { colourSubfieldMarks(); });
    connect(WSVarMask, &QLineEdit::textEdited, this, [this](const QString &) {
        const int row = WSDefaultStringGrid->Row();
        if (row >= 1 && !placing_)
            setCellValue(row, MaskValue(WSVarMask, mask_));
    });
    connect(WSDefaultStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) {
                if (placing_)
                    return;
                // Only the value column is selected; nothing moves while a request runs.
                if (IsRequestInProgressMy() || row < 1) {
                    hideEditors();
                    return;
                }
                if (column != kValueColumn) {
                    WSDefaultStringGrid->FocusCell(kValueColumn, row);
                    return;
                }
                placeEditor();
            });
    // The further occurrence rows of a field, whose names are empty, show
    // "<...>" while current.
    MarkCurrentNameMy(WSDefaultStringGrid, kNameColumn, QStringLiteral("<...>"));
    auto *numberButtons = new TOccurrenceButtonDelegate(WSDefaultStringGrid);
    WSDefaultStringGrid->setItemDelegateForColumn(kNumberColumn, numberButtons);
    // A left press on a number button inserts the next occurrence; the
    // button looks pressed until the mouse lets it go.
    connect(WSDefaultStringGrid, &QTableWidget::cellPressed, this,
            [this, numberButtons](int row, int column) {
                if (pressedButton_ != Qt::LeftButton || column != kNumberColumn || row < 1 ||
                    WSDefaultStringGrid->Cells(kNumberColumn, row).isEmpty())
                    return;
                numberButtons->PressedRow = row;
                WSDefaultStringGrid->viewport()->update();
                InsertOccurrenceRow(row);
            });
    connect(WSDefaultStringGrid, &QTableWidget::cellClicked, this, [this, numberButtons] {
        if (numberButtons->PressedRow < 0)
            return;
        numberButtons->PressedRow = -1;
        WSDefaultStringGrid->viewport()->update();
    });
    new TLeftDoubleClick(WSDefaultStringGrid, [this](const QModelIndex &index) {
        WSDefaultStringGridDblClick(index.row());
    });
    WSDefaultStringGrid->viewport()->installEventFilter(this);
    follow_ = new TCellEditorFollow(
        WSDefaultStringGrid, {WsVarEdit, WSVarMask, WSVarPanel, WSVarBitBtn0, WSVarBitBtn1},
        [this](const QRect &rect) { fitEditorsToCell(rect); },
        [this] { FocusCellEditorMy(radio_, WSVarMask, WsVarEdit); });
    // A cell whose text does not fit shows it whole as the grid's hint.
    new TMouseMoveFilter(WSDefaultStringGrid->viewport(), [this](int x, int y) {
        ShowClippedTextHint(WSDefaultStringGrid, x, y, this);
    });

    InitRadioChoiceMy(
        radio_, WSVarPanel,
        [this](QRadioButton *, QKeyEvent *event) {
            return EditorKeyDown(event->key(), event->modifiers());
        },
        [this](QRadioButton *button) {
            const int row = WSDefaultStringGrid->Row();
            if (row < 1 || placing_)
                return;
            const int index = button->property("Tag").toInt();
            setCellValue(row, AnsiToWide(RadioChoiceCode(radio_.state, index)));
        });
    localizeForm(this);
}

TWsFormMy::~TWsFormMy() {
    FreeRadioChoiceMy(radio_);
    if (WsFormMy == this)
        WsFormMy = nullptr;
}

void TWsFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    recordKept_ = RecordList != nullptr;
    if (recordKept_)
        shownRecord_ = *RecordList;
    FormActivate();
}

void TWsFormMy::done(int result) {
    if (result != Accepted && recordKept_ && RecordList)
        *RecordList = shownRecord_;
    recordKept_ = false;
    QDialog::done(result);
}

void TWsFormMy::LendGridPanel(QBoxLayout *host) {
    if (QLayout *from = PanelForGrid->parentWidget()->layout())
        from->removeWidget(PanelForGrid);
    host->addWidget(PanelForGrid, 1);
    PanelForGrid->show();
    FormActivate();
}

void TWsFormMy::GiveBackGridPanel() {
    if (PanelForGrid->parentWidget() == this)
        return;
    hideEditors();
    if (QLayout *from = PanelForGrid->parentWidget()->layout())
        from->removeWidget(PanelForGrid);
    static_cast<QBoxLayout *>(layout())->insertWidget(0, PanelForGrid, 1);
}

void TWsFormMy::FormActivate() {
    WSDefaultStringGrid->hide();
    WSDefaultStringGrid->SetCellText(kNameColumn, 0, MessageTable().Message(297));
    WSDefaultStringGrid->SetCellText(kNumberColumn, 0, QStringLiteral("№"));
    WSDefaultStringGrid->SetCellText(kValueColumn, 0, MessageTable().Message(112));
    WSDefaultStringGrid->setColumnWidth(kNameColumn, 240);
    WSDefaultStringGrid->setColumnWidth(kNumberColumn, 28);
    WSDefaultStringGrid->setColumnHidden(kLineColumn, true);
    WSDefaultStringGrid->setColumnHidden(kTagColumn, true);
    WSDefaultStringGrid->horizontalHeader()->setStretchLastSection(false);
    WSDefaultStringGrid->horizontalHeader()->setSectionResizeMode(kValueColumn,
                                                                  QHeaderView::Stretch);
    FillWSStringGrid();
    WSDefaultStringGrid->show();
    placeEditor();
}

void TWsFormMy::FillWSStringGrid() {
    hideEditors();
    std::vector<TOnePageRow> rows;
    if (WorksheetLines && RecordList)
        rows = OnePageRows(*WorksheetLines, *RecordList);
    placing_ = true;
    WSDefaultStringGrid->SetRowCount(std::max<int>(rows.size(), 1) + 1);
    for (int c = 0; c < 5; ++c)
        WSDefaultStringGrid->SetCellText(c, 1, QString());
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TOnePageRow &row = rows[r];
        WSDefaultStringGrid->SetCellText(kNameColumn, r + 1, AnsiToWide(row.Name));
        WSDefaultStringGrid->SetCellText(
            kNumberColumn, r + 1, row.Occurrence ? QString::number(row.Occurrence) : QString());
        WSDefaultStringGrid->SetCellText(kValueColumn, r + 1, utf8ToWide(row.Value));
        WSDefaultStringGrid->SetCellText(kLineColumn, r + 1, QString::number(row.Line));
        WSDefaultStringGrid->SetCellText(kTagColumn, r + 1, QString::number(row.Tag));
    }
    SetTitleRowLookMy(WSDefaultStringGrid);
    WSDefaultStringGrid->FocusCell(kValueColumn, 1);
    placing_ = false;
    WsVarEdit->setReadOnly(false);
}

int TWsFormMy::lineOf(int row) const {
    const QString text = WSDefaultStringGrid->Cells(kLineColumn, row);
    return text.isEmpty() ? -1 : text.toInt();
}

std::string TWsFormMy::entry(int row, int e) const {
    const int line = lineOf(row);
    return line < 0 || !WorksheetLines ? std::string()
                                       : WorksheetLineEntry(*WorksheetLines, line, e);
}

int TWsFormMy::mode(int row) const {
    return StrToIntOrZero(entry(row, 4));
}

bool TWsFormMy::rowProtected(int row) const {
    const int line = lineOf(row);
    const bool marked = line >= 0 && WorksheetLines && line + 4 < WorksheetLines->Count() &&
                        WorksheetLines->Objects(line + 4) == 1;
    return marked || (Environment.AdvancedEntry && Environment.AdvancedEntry());
}

void TWsFormMy::hideEditors() {
    // A focused editor hands the focus to the grid before it goes, so that
    // the focus does not wander through the grid's cells on its own.
    if (WSDefaultStringGrid->viewport()->isAncestorOf(QApplication::focusWidget()))
        WSDefaultStringGrid->setFocus();
    for (QWidget *w : std::initializer_list<QWidget *>{WsVarEdit, WSVarMask, WSVarPanel,
                                                       WSVarBitBtn0, WSVarBitBtn1})
        w->hide();
    follow_->Stop();
}

// The shown editors over the part of the value cell that the grid shows, a
// tool button at its right end.
void TWsFormMy::fitEditorsToCell(const QRect &rect) {
    WSVarPanel->setGeometry(rect);
    WSVarMask->setGeometry(rect);
    QRect editRect = rect;
    const QWidget *viewport = WSDefaultStringGrid->viewport();
    for (QToolButton *tool : {WSVarBitBtn0, WSVarBitBtn1})
        if (tool->isVisibleTo(viewport)) {
            const int width = std::min(rect.height() + 4, rect.width() / 2);
            editRect.setWidth(rect.width() - width);
            tool->setGeometry(editRect.right() + 1, rect.top(), width, rect.height());
        }
    WsVarEdit->setGeometry(editRect);
    if (WSVarPanel->isVisibleTo(viewport))
        LayoutRadioChoiceMy(radio_);
}

// The editor of the row's input mode over its value cell: the radio choice
// (7), the mask (9) or the text editor with the tool button of its mode.
void TWsFormMy::placeEditor() {
    const int row = WSDefaultStringGrid->Row();
    if (row < 1 || lineOf(row) < 0 || !WSDefaultStringGrid->isVisible()) {
        hideEditors();
        return;
    }
    hideEditors();
    placing_ = true;
    const int m = mode(row);
    const QString value = WSDefaultStringGrid->Cells(kValueColumn, row);
    if (m == 7) {
        // An empty row (a new occurrence) takes the code its checked button shows.
        if (ShowRadioValueMy(radio_, WideToAnsi(value), entry(row, 5), true))
            WSDefaultStringGrid->SetCellText(kValueColumn, row, AnsiToWide(radio_.state.value));
        WSVarPanel->show();
    } else if (m == 9) {
        mask_ = TEditMask(AnsiToWide(entry(row, 5)));
        PlaceMaskValue(WSVarMask, mask_, value);
        WSVarMask->show();
    } else {
        if (m != 0)
            (m == 5 ? WSVarBitBtn1 : WSVarBitBtn0)->show();
        WsVarEdit->setText(value);
        colourSubfieldMarks();
        WsVarEdit->show();
    }
    FocusCellEditorMy(radio_, WSVarMask, WsVarEdit);
    follow_->Follow(kValueColumn, row);
    placing_ = false;
}

void TWsFormMy::colourSubfieldMarks() {
    // The marks of a mode-5 row's field text; any other row's text shows plain.
    if (WSVarBitBtn1->isVisibleTo(WSDefaultStringGrid->viewport()))
        HighlightSubfieldMarks(WsVarEdit);
    else
        ClearSubfieldMarks(WsVarEdit);
}

void TWsFormMy::setEditorValue(const QString &value) {
    const int row = WSDefaultStringGrid->Row();
    if (row < 1)
        return;
    // A value a tool or a private value puts into the editor changes the
    // record as much as a typed one.
    setCellValue(row, value);
    if (WSVarPanel->isVisible())
        SelectRadioChoiceMy(radio_, WideToAnsi(value));
    else if (WSVarMask->isVisible())
        WSVarMask->setText(value);
    else
        WsVarEdit->setText(value);
}

void TWsFormMy::takeEditorValue(int row) {
    setCellValue(row, editorValue());
}

void TWsFormMy::setCellValue(int row, const QString &value) {
    // A change of letter case alone is a change too, in every alphabet.
    if (WSDefaultStringGrid->Cells(kValueColumn, row) != value && MarkChanged)
        MarkChanged();
    WSDefaultStringGrid->SetCellText(kValueColumn, row, value);
}

QString TWsFormMy::editorValue() const {
    if (WSVarPanel->isVisible())
        return AnsiToWide(radio_.state.value);
    if (WSVarMask->isVisible())
        return MaskValue(WSVarMask, mask_);
    return WsVarEdit->text();
}

void TWsFormMy::selectRow(int row) {
    if (row >= 1 && row < WSDefaultStringGrid->RowCount())
        WSDefaultStringGrid->FocusCell(kValueColumn, row);
}

std::vector<TOnePageRow> TWsFormMy::gridRows() const {
    std::vector<TOnePageRow> rows;
    for (int r = 1; r < WSDefaultStringGrid->RowCount(); ++r) {
        TOnePageRow row;
        row.Tag = WSDefaultStringGrid->Cells(kTagColumn, r).toInt();
        row.Occurrence = WSDefaultStringGrid->Cells(kNumberColumn, r).toInt();
        row.Value = wideToUtf8(WSDefaultStringGrid->Cells(kValueColumn, r));
        rows.push_back(std::move(row));
    }
    return rows;
}

void TWsFormMy::OKBitBtnClick() {
    if (RecordList)
        StoreOnePageRows(*RecordList, gridRows());
    accept();
}

// The menu, dictionary, rubricator or tree of a row (modes 1, 2, 3, 6); with
// a result format the menu and dictionary multi-choice pickers.
void TWsFormMy::WSVarBitBtn0Click() {
    const int row = WSDefaultStringGrid->Row();
    const int m = row >= 1 ? mode(row) : 0;
    if ((m < 1 || m > 3) && m != 6) {
        WsVarEdit->setFocus();
        return;
    }
    const std::string name = entry(row, 1);
    const std::string parameter = entry(row, 5);
    const std::string resultFormat = entry(row, 9);
    if (AdvEntryFormMy) {
        AdvEntryFormMy->setWindowTitle(MessageQuotedCaption(299, name));
        AdvEntryFormMy->InputMode = m;
        AdvEntryFormMy->ModeParameter = parameter;
    }
    if (!resultFormat.empty()) {
        const QString caption = MessageQuotedCaption(315, name);
        if (m == 1 && MultiMnuFormMy) {
            MultiMnuFormMy->SelectedValues.Clear();
            MultiMnuFormMy->setWindowTitle(caption);
            MultiMnuFormMy->InputParam = parameter;
            MultiMnuFormMy->ResultFormat = resultFormat;
            if (MultiMnuFormMy->exec() == QDialog::Accepted &&
                MultiMnuFormMy->SelectedValues.Count() > 0)
                setEditorValue(AnsiToWide(MultiMnuFormMy->SelectedValues[0]));
        } else if (m == 2 && MultiTrmFormMy) {
            MultiTrmFormMy->ChosenTerms.Clear();
            MultiTrmFormMy->SelectedValues.Clear();
            MultiTrmFormMy->setWindowTitle(caption);
            MultiTrmFormMy->InputParam = parameter;
            MultiTrmFormMy->ResultFormat = resultFormat;
            if (MultiTrmFormMy->exec() == QDialog::Accepted &&
                MultiTrmFormMy->SelectedValues.Count() > 0)
                setEditorValue(utf8ToWide(MultiTrmFormMy->SelectedValues[0]));
        }
    } else if (AdvEntryFormMy) {
        AdvEntryFormMy->Value = wideToUtf8(WsVarEdit->text());
        if (AdvEntryFormMy->exec() == QDialog::Accepted)
            setEditorValue(utf8ToWide(AdvEntryFormMy->Value));
    }
    if (WsVarEdit->isVisible())
        WsVarEdit->setFocus();
}

// The row's subfield worksheet through the subfield editor, over the
// occurrence of the row in the scratch record.
void TWsFormMy::WSVarBitBtn1Click() {
    const int row = WSDefaultStringGrid->Row();
    if (row < 1 || !WSSFormMy || !RecordList || mode(row) != 5)
        return;
    const int tag = StrToIntOrZero(entry(row, 0));
    // The rows typed so far go into the record first, so that the editor
    // opens on the row's occurrence as the grid holds it and nothing typed
    // elsewhere is lost when its answer comes back.
    const std::vector<TOnePageRow> rows = gridRows();
    StoreOnePageRows(*RecordList, rows);
    const int occurrence = StoredRowOccurrence(rows, static_cast<std::size_t>(row - 1));
    WSSFormMy->WorksheetName = entry(row, 5);
    WSSFormMy->FieldTag = tag;
    WSSFormMy->Occurrence = occurrence;
    WSSFormMy->RecordList = RecordList;
    WSSFormMy->DatabaseName = DatabaseName;
    WSSFormMy->setWindowTitle(QStringLiteral("Новая дисциплина"));
    WSSFormMy->PrepareSubfields();
    const bool ok = WSSFormMy->exec() == QDialog::Accepted;
    WSSFormMy->RecordList = nullptr;
    if (ok)
        setEditorValue(utf8ToWide(SubfieldOccurrenceText(*RecordList, tag, occurrence)));
    WsVarEdit->setFocus();
}

void TWsFormMy::InsertOccurrenceRow(int row) {
    TMyAdvStringGrid *grid = WSDefaultStringGrid;
    const QString number = grid->Cells(kNumberColumn, row);
    if (row < 1 || number.isEmpty() || grid->Cells(kValueColumn, row).isEmpty())
        return;
    const QString line = grid->Cells(kLineColumn, row);
    if (row + 1 < grid->RowCount() && grid->Cells(kLineColumn, row + 1) == line &&
        grid->Cells(kValueColumn, row + 1).isEmpty())
        return;
    placing_ = true;
    hideEditors();
    grid->InsertRows(row + 1, 1);
    grid->SetCellText(kNumberColumn, row + 1, QString::number(number.toInt() + 1));
    grid->SetCellText(kLineColumn, row + 1, line);
    grid->SetCellText(kTagColumn, row + 1, grid->Cells(kTagColumn, row));
    for (int r = row + 2; r < grid->RowCount() && grid->Cells(kLineColumn, r) == line; ++r)
        grid->SetCellText(kNumberColumn, r,
                          QString::number(grid->Cells(kNumberColumn, r).toInt() + 1));
    grid->FocusCell(kValueColumn, row + 1);
    placing_ = false;
    // The new row is current: its editor comes up empty, ready for the value.
    placeEditor();
}

void TWsFormMy::WSDefaultStringGridDblClick(int row) {
    if (row < 1 || WSDefaultStringGrid->Cells(kNumberColumn, row).isEmpty() || mode(row) != 5 ||
        !TBIFormMy || !RecordList || !PaneRecordList)
        return;
    const QString line = WSDefaultStringGrid->Cells(kLineColumn, row);
    int first = row;
    while (first > 1 && WSDefaultStringGrid->Cells(kLineColumn, first - 1) == line)
        --first;
    // The grid is filled again from the record after OK: the rows typed so
    // far go into it first.
    StoreOnePageRows(*RecordList, gridRows());
    *PaneRecordList = *RecordList;
    selectRow(first);
    // The table's caption has two blanks after the colon, unlike the tools'.
    TBIFormMy->setWindowTitle(MessageQuotedCaption(299, entry(first, 1), 2));
    TBIFormMy->InputParam = entry(first, 5);
    TBIFormMy->FieldTag = StrToIntOrZero(entry(first, 0));
    TBIFormMy->InputMode = 5;
    TBIFormMy->RecordList = PaneRecordList;
    TBIFormMy->DatabaseName = DatabaseName;
    if (TBIFormMy->exec() == QDialog::Accepted) {
        *RecordList = *PaneRecordList;
        FillWSStringGrid();
        for (int r = 1; r < WSDefaultStringGrid->RowCount(); ++r) {
            if (WSDefaultStringGrid->Cells(kLineColumn, r) == line) {
                selectRow(r);
                break;
            }
        }
    }
}

bool TWsFormMy::EditorKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // An Alt+letter counts by the key's place, whatever the layout.
    key = AltLetterKey(key, modifiers);
    const int row = WSDefaultStringGrid->Row();
    if (row < 1)
        return false;
    if (IsRequestInProgressMy())
        return true;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const int last = WSDefaultStringGrid->RowCount() - 1;
    if ((ctrl || alt) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        if (digit == 0) {
            std::string value;
            if (Environment.PickPrivateValue && Environment.PickPrivateValue(value)) {
                if (MarkChanged)
                    MarkChanged();
                setEditorValue(AnsiToWide(value));
            }
        } else if (ctrl) {
            if (Environment.StorePrivateValue)
                Environment.StorePrivateValue(digit, WideToAnsi(editorValue()));
        } else if (Environment.PrivateValue) {
            setEditorValue(AnsiToWide(Environment.PrivateValue(digit)));
        }
        return true;
    }
    // A key the desktop binds to pasting that the list below leaves out (F18
    // under X11) pastes as Ctrl+V does: the line edit itself would paste the
    // clipboard whole.
    if (IsPasteKey(key, modifiers) && !alt && WsVarEdit->isVisible()) {
        PasteClipboardToLineEdit(WsVarEdit);
        takeEditorValue(row);
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        selectRow(std::min(row + 1, last));
        return true;
    case Qt::Key_Up:
        selectRow(std::max(row - 1, 1));
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (ctrl)
            return false;
        selectRow(key == Qt::Key_PageUp ? 1 : last);
        return true;
    case Qt::Key_Escape:
        // The mask edit gives back the value the cell held on entry; over a
        // cell as it found it, Esc closes the dialog as Cancel does.
        if (WSVarMask->isVisible() && RestoreMaskValue(WSVarMask)) {
            setCellValue(row, MaskValue(WSVarMask, mask_));
            return true;
        }
        return false;
    case Qt::Key_F2:
        if (WsVarEdit->isVisible() && !WsVarEdit->isReadOnly()) {
            if (WSVarBitBtn1->isVisible())
                WSVarBitBtn1->click();
            else if (WSVarBitBtn0->isVisible())
                WSVarBitBtn0->click();
        }
        return true;
    case Qt::Key_F6:
        if (WsVarEdit->isVisible() || WSVarMask->isVisible()) {
            RetypeEditorText(WsVarEdit->isVisible() ? WsVarEdit : WSVarMask, true);
            takeEditorValue(row);
        }
        return true;
    case Qt::Key_V:
    case Qt::Key_Insert:
        // Ctrl+V, Ctrl+Insert and Shift+Insert paste text, or a picture
        // encoded as text.
        if ((ctrl || (shift && key == Qt::Key_Insert)) && !alt && WsVarEdit->isVisible()) {
            PasteClipboardToLineEdit(WsVarEdit);
            takeEditorValue(row);
            return true;
        }
        return false;
    case Qt::Key_L:
        if (alt) {
            const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
            if (WsVarEdit->isVisible())
                WsVarEdit->insert(today);
            else if (WSVarMask->isVisible())
                WSVarMask->insert(today);
            takeEditorValue(WSDefaultStringGrid->Row());
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TWsFormMy::eventFilter(QObject *watched, QEvent *event) {
    if (watched == WSDefaultStringGrid->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Cells are selected with the left button only: the grid never sees
        // another button's press, double click or release on a cell, so the
        // current row and its editor stay where they are.
        if (mouse->button() != Qt::LeftButton) {
            int column = -1, row = -1;
            const QPoint at = mouse->position().toPoint();
            WSDefaultStringGrid->MouseToCell(at.x(), at.y(), column, row);
            if (row >= 0 && column >= 0)
                return true;
        }
        // The button of the press the grid reports next.
        if (event->type() == QEvent::MouseButtonPress)
            pressedButton_ = mouse->button();
    }
    // A lent grid gets its editor once the window that borrowed it shows.
    if (watched == PanelForGrid && event->type() == QEvent::Show &&
        PanelForGrid->parentWidget() != this) {
        placeEditor();
        return false;
    }
    // The editor's own menu pastes as Ctrl+V does.
    if (watched == WsVarEdit && event->type() == QEvent::ContextMenu) {
        PopupLineEditMenu(WsVarEdit, static_cast<QContextMenuEvent *>(event)->globalPos(),
                          [this] { EditorKeyDown(Qt::Key_V, Qt::ControlModifier); });
        return true;
    }
    if ((watched == WsVarEdit || watched == WSVarMask) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (EditorKeyDown(key->key(), key->modifiers()))
            return true;
        // A typed character on a protected row opens the row's tool instead.
        const QString text = key->text();
        const int row = WSDefaultStringGrid->Row();
        if (watched == WsVarEdit && IsTypedCharacter(text) && row >= 1 &&
            !WsVarEdit->isReadOnly()) {
            if (rowProtected(row)) {
                if (WSVarBitBtn1->isVisible())
                    WSVarBitBtn1->click();
                else if (WSVarBitBtn0->isVisible())
                    WSVarBitBtn0->click();
                return true;
            }
            // Typing into an empty mode-5 row opens the subfield editor with
            // the character typed into it.
            if (WsVarEdit->text().isEmpty() && WSVarBitBtn1->isVisible() && WSSFormMy) {
                WSSFormMy->PendingText = text;
                WSVarBitBtn1->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
