/*
 * Holds a set of fields in a grid and lets the user edit them, mark them, delete them and compare
 * them with the record in the worksheet. The window is made on first use with the worksheet form
 * as parent. Column 0 holds the field label with the field's tag as the cell object, column 1
 * holds the mark, column 2 holds the text and column 3 is hidden. LoadFromRecord and the delete
 * buttons replace fields_ and call RefillBufferGrid to rebuild the grid; Fields, InsertIntoRecord
 * and Compare read the grid as it has been edited, after committing any open cell editor.
 * remembered_ keeps the current row's text as it was when the row was entered, and Esc puts that
 * text back.
 */
#include "worksheet/ui/RecBufForm.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/VirtualKeyboards.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/EntryGridLook.h"
#include "worksheet/RecordBuffer.h"
#include "worksheet/TextHelpers.h"
#include "worksheet/ui/WSForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A QPointer becomes null when the window is destroyed, so the next RecBufForm() call builds a new
// one.
QPointer<TRecBufForm> recBufForm;

// A row is marked exactly when its mark cell holds this text; marked() and the painter both test
// for it.
const QString kMark = QStringLiteral("+");

// The text cells' editor holds a field's whole text: a line edit's own limit
// would cut a long field (a picture) as soon as the cell is entered. Text
// pasted or dropped into it goes in as its first line.
class TFieldTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            LiftLineEditLimit(line);
            // A buffered field is one line of the record.
            TakesFirstLineOnly(line);
        }
        return editor;
    }
};

// The mark column: a marked row's cell and the header cell show the mark
// picture on the button face; the "+" behind a mark is not drawn as text.
class TBufferMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // Row 0 is the header row; it and the marked cells are painted as a button face with the
        // mark picture, and every other cell is painted normally.
        if (index.row() != 0 && index.data().toString() != kMark) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->fillRect(option.rect, option.palette.button());
        DrawMarkPicture(painter, option.rect);
    }
};

} // namespace

TRecBufForm *RecBufForm() {
    // The parent is WSForm as it is at first use.
    if (!recBufForm)
        recBufForm = new TRecBufForm(WSForm);
    return recBufForm;
}

bool RecordBufferHasFields() {
    // Reports false when the window was never made, without making it.
    return recBufForm && !recBufForm->IsEmpty();
}

TRecBufForm::TRecBufForm(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("RecBufForm"));
    setWindowTitle(QStringLiteral("@1008"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(762, 317);
    RecBufStringGrid = new TMyAdvStringGrid(this);
    RecBufStringGrid->setObjectName(QStringLiteral("RecBufStringGrid"));
    // Two rows with one fixed row means there is always one data row, which stays blank when the
    // buffer is empty.
    RecBufStringGrid->SetColCount(4);
    RecBufStringGrid->SetRowCount(2);
    RecBufStringGrid->SetFixedRows(1);
    RecBufStringGrid->SetFixedCols(2);
    RecBufStringGrid->SetCellText(0, 0, QStringLiteral("@892"));
    RecBufStringGrid->SetCellText(2, 0, QStringLiteral("@112"));
    RecBufStringGrid->setColumnWidth(0, 50);
    RecBufStringGrid->setColumnWidth(1, 20);
    RecBufStringGrid->setColumnHidden(3, true);
    RecBufStringGrid->horizontalHeader()->setStretchLastSection(true);
    RecBufStringGrid->verticalHeader()->setDefaultSectionSize(20);
    // The texts are edited in place: entering a cell or typing opens its editor.
    RecBufStringGrid->SetEditing(true);
    RecBufStringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    RecBufStringGrid->setItemDelegate(new TFieldTextDelegate(RecBufStringGrid));
    RecBufStringGrid->setItemDelegateForColumn(1, new TBufferMarkDelegate(RecBufStringGrid));
    // Esc in the editor, like Esc in the grid, brings back the text the cell
    // had when it was entered.
    connect(RecBufStringGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Only a reverted edit brings the remembered text back; row 0 is the header and is
                // left alone.
                if (hint == QAbstractItemDelegate::RevertModelCache && RecBufStringGrid->Row() >= 1)
                    RecBufStringGrid->SetCellText(2, RecBufStringGrid->Row(), remembered_);
            });
    RecBufStringGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    RecBufStringGrid->setMouseTracking(true);
    RecBufStringGrid->installEventFilter(this);
    // Only the left button chooses a cell (and so the text Esc brings back)
    // or marks a row.
    new TLeftButtonSelectsFilter(RecBufStringGrid);
    RecBufStringGrid->viewport()->installEventFilter(this);
    connect(RecBufStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int) { remembered_ = RecBufStringGrid->Cells(2, row); });

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(4, 4, 4, 4);
    const auto button = [&](QPushButton *&target, const char *name, const QString &text) {
        target = new QPushButton(text, panel);
        target->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(target);
    };
    button(DelSelBitBtn, "DelSelBitBtn", QStringLiteral("@1010"));
    button(DelExceptSelBitBtn, "DelExceptSelBitBtn", QStringLiteral("@1011"));
    button(DelAllBitBtn, "DelAllBitBtn", QStringLiteral("@271"));
    button(UnSelectBitBtn, "UnSelectBitBtn", QStringLiteral("@957"));
    button(CompareBitBtn, "CompareBitBtn", QStringLiteral("Сравнить"));
    CompareBitBtn->setToolTip(
        QStringLiteral("Сравнить с текущей записью в РЛ и отметить отличающиеся поля"));
    StayOnTopCheckBox = new QCheckBox(QStringLiteral("Окно сверху"), panel);
    StayOnTopCheckBox->setObjectName(QStringLiteral("StayOnTopCheckBox"));
    buttons->addWidget(StayOnTopCheckBox);
    buttons->addStretch(1);
    button(ExitBitBtn, "ExitBitBtn", QStringLiteral("@90"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RecBufStringGrid, 1);
    layout->addWidget(panel);

    connect(DelSelBitBtn, &QPushButton::clicked, this, &TRecBufForm::DelSelBitBtnClick);
    connect(DelExceptSelBitBtn, &QPushButton::clicked, this, &TRecBufForm::DelExceptSelBitBtnClick);
    connect(DelAllBitBtn, &QPushButton::clicked, this, &TRecBufForm::DelAllBitBtnClick);
    connect(UnSelectBitBtn, &QPushButton::clicked, this, &TRecBufForm::UnSelectBitBtnClick);
    connect(CompareBitBtn, &QPushButton::clicked, this, &TRecBufForm::CompareBitBtnClick);
    connect(ExitBitBtn, &QPushButton::clicked, this, &QWidget::hide);
    // restyling_ tells showEvent that this show only follows the flag change, so the marks are not
    // cleared.
    connect(StayOnTopCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        const bool shown = isVisible();
        // The new window flag hides the window; showing it again is no new
        // opening, so the marks stay.
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown) {
            restyling_ = true;
            show();
            restyling_ = false;
        }
    });
    localizeLibraryForm(this);
    // No row is marked yet, so the three buttons that act on marks start disabled.
    updateButtons();
}

int TRecBufForm::dataRows() const {
    int rows = 0;
    // Counts rows from row 1 up to the first empty label, so the blank row of an empty buffer
    // counts as 0.
    for (int r = 1; r < RecBufStringGrid->RowCount() && !RecBufStringGrid->Cells(0, r).isEmpty();
         ++r)
        ++rows;
    return rows;
}

bool TRecBufForm::IsEmpty() const {
    return dataRows() == 0;
}

bool TRecBufForm::marked(int row) const {
    return RecBufStringGrid->Cells(1, row) == kMark;
}

void TRecBufForm::LoadFromRecord(const TStringList &record) {
    fields_ = BufferFieldsOf(record);
    RefillBufferGrid();
}

void TRecBufForm::RefillBufferGrid() {
    TMyAdvStringGrid *grid = RecBufStringGrid;
    // The grid shrinks to the header and one blank row. With n fields it grows to n + 1 rows, and
    // every rebuild clears the marks and the hidden column.
    grid->SetRowCount(2);
    for (int c = 0; c < 4; ++c)
        grid->SetCellText(c, 1, QString());
    grid->SetObject(0, 1, 0);
    const std::vector<QString> labels = BufferTagLabels(fields_);
    if (!fields_.IsEmpty())
        grid->SetRowCount(fields_.Count() + 1);
    for (int i = 0; i < fields_.Count(); ++i) {
        grid->SetObject(0, i + 1, fields_.Objects(i));
        grid->SetCellText(0, i + 1, labels[static_cast<std::size_t>(i)]);
        grid->SetCellText(1, i + 1, QString());
        grid->SetCellText(2, i + 1, utf8ToWide(fields_[i]));
        grid->SetCellText(3, i + 1, QString());
    }
    // The current row now holds another field (or none): Esc brings back the
    // text it holds now, not the one remembered from before the rebuild.
    remembered_ = grid->Row() >= 1 ? grid->Cells(2, grid->Row()) : QString();
    updateButtons();
}

TStringList TRecBufForm::Fields(bool markedRows, bool unmarkedRows) const {
    TStringList out;
    const int rows = dataRows();
    // Rows are filtered by their mark: (true, false) keeps the marked rows, (false, true) the
    // unmarked ones, and (true, true) all of them. Texts go back to UTF-8, and each tag is taken
    // again from its row's label.
    for (int r = 1; r <= rows; ++r)
        if (marked(r) ? markedRows : unmarkedRows)
            out.AddObject(wideToUtf8(RecBufStringGrid->Cells(2, r)),
                          BufferLabelTag(RecBufStringGrid->Cells(0, r)));
    return out;
}

void TRecBufForm::InsertIntoRecord(TStringList &record) const {
    // Committing first makes the text in an open cell editor count as well.
    CommitCellEditor(RecBufStringGrid);
    InsertFieldsIntoRecord(Fields(true, true), record);
}

void TRecBufForm::keepAsList(bool markedRows, bool unmarkedRows) {
    CommitCellEditor(RecBufStringGrid);
    // fields_ is rebuilt from the rows kept, so the rebuild that follows drops every mark.
    fields_ = Fields(markedRows, unmarkedRows);
    RefillBufferGrid();
}

void TRecBufForm::DelSelBitBtnClick() {
    // Deleting the marked rows means keeping only the unmarked ones.
    keepAsList(false, true);
}

void TRecBufForm::DelExceptSelBitBtnClick() {
    keepAsList(true, false);
}

void TRecBufForm::DelAllBitBtnClick() {
    fields_.Clear();
    RefillBufferGrid();
}

void TRecBufForm::UnSelectBitBtnClick() {
    // Clears the mark on every row, including the blank row.
    for (int r = 1; r < RecBufStringGrid->RowCount(); ++r)
        RecBufStringGrid->SetCellText(1, r, QString());
    updateButtons();
}

void TRecBufForm::updateButtons() {
    bool any = false;
    // The loop stops at the first marked row.
    for (int r = 1; r < RecBufStringGrid->RowCount() && !any; ++r)
        any = marked(r);
    DelSelBitBtn->setEnabled(any);
    DelExceptSelBitBtn->setEnabled(any);
    UnSelectBitBtn->setEnabled(any);
}

void TRecBufForm::MarkRow(int row, bool extend) {
    TMyAdvStringGrid *grid = RecBufStringGrid;
    // Row 0, rows out of range and rows with an empty label are ignored; this also covers the row
    // -1 that a click outside any cell gives.
    if (row < 1 || row >= grid->RowCount() || grid->Cells(0, row).isEmpty())
        return;
    if (marked(row)) {
        grid->SetCellText(1, row, QString());
    } else if (extend) {
        // Shift-click on an unmarked row marks the rows from the nearest marked row above it down
        // to the click. If no row above is marked, it marks from the click down to the nearest
        // marked row below. With row 2 marked, Shift-click on row 5 marks rows 3 to 5. With only
        // row 7 marked, Shift-click on row 4 marks rows 4 to 6. With no marks at all, only the
        // clicked row is marked.
        int from = row;
        int above = row - 1;
        while (above >= 1 && !marked(above))
            --above;
        if (above >= 1) {
            from = above + 1;
        } else {
            int below = row + 1;
            while (below < grid->RowCount() && !marked(below))
                ++below;
            if (below < grid->RowCount())
                from = below - 1;
        }
        for (int r = std::min(from, row); r <= std::max(from, row); ++r)
            grid->SetCellText(1, r, kMark);
    } else {
        grid->SetCellText(1, row, kMark);
    }
    updateButtons();
}

void TRecBufForm::CompareBitBtnClick() {
    // If the worksheet's current cell cannot be posted to the record, focus goes back to the
    // worksheet and no comparison is made.
    if (WSForm && WSForm->isVisible() && !WSForm->PostCellToRecord()) {
        WSForm->SetFocusToWS();
        return;
    }
    CommitCellEditor(RecBufStringGrid);
    TWsState &s = WsState();
    const TStringList scratch = RecordOfFields(Fields(true, true));
    // The rows whose label key appears in DiffRecords of the buffer against the record are marked;
    // every other row is unmarked.
    const QString lacking = QString::fromStdString(DiffRecords(scratch, s.Record));
    const QStringList keys = lacking.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const int rows = dataRows();
    for (int r = 1; r <= rows; ++r)
        RecBufStringGrid->SetCellText(
            1, r, keys.contains(BufferLabelKey(RecBufStringGrid->Cells(0, r))) ? kMark : QString());
    updateButtons();
    s.MarkedFields.Clear();
    // The other direction, the record against the buffer, fills the worksheet's MarkedFields. The
    // current page is redrawn now, and the other pages are flagged stale.
    const QString extra = QString::fromStdString(DiffRecords(s.Record, scratch));
    for (const QString &key : extra.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        s.MarkedFields.Append(key.toStdString());
    if (WSForm) {
        WSForm->FillWorksheetPage(WSForm->CurrentPage());
        s.PagesStale = true;
    }
}

bool TRecBufForm::eventFilter(QObject *watched, QEvent *event) {
    TMyAdvStringGrid *grid = RecBufStringGrid;
    // Esc on the grid itself, with no editor open, restores the remembered text and is consumed.
    if (watched == grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (grid->Row() >= 1)
            grid->SetCellText(2, grid->Row(), remembered_);
        return true;
    }
    if (watched == grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        int column = -1, row = -1;
        const QPoint at = mouse->position().toPoint();
        grid->MouseToCell(at.x(), at.y(), column, row);
        // A left click in the mark column toggles the row's mark (Shift extends it) and is
        // consumed, so the click does not move the current cell.
        if (mouse->button() == Qt::LeftButton && column == 1) {
            MarkRow(row, mouse->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    if (watched == grid->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Hints for clipped text follow the mouse; the move event still passes on to the grid.
        ShowClippedTextHint(grid, at.x(), at.y(), this);
    }
    return QWidget::eventFilter(watched, event);
}

void TRecBufForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // The on-screen keyboards type into the buffer while it is shown.
    AttachVirtualKeyboards(this);
    // Each opening by the program starts with no marks, unless the show only follows the
    // stay-on-top toggle.
    if (!restyling_)
        UnSelectBitBtnClick();
}
