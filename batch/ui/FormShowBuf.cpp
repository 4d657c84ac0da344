/*
 * Runs a dialog with two grids: StringGrid1, a two-column marked list used for chosen records,
 * filter results and replacement disciplines, and StringGrid2, the deletion table whose columns
 * come from a server worksheet. In both grids row 0 is the header, and column 0 holds a "1" or "0"
 * mark drawn by a tick delegate, with the record's MFN as that cell's object. The deletion path
 * runs LoadDeletionTable, readTable and fillTable into rows_; marking, sorting and filtering then
 * work on rows_ and the grid together. deleteMarked turns the marks into texts, prepares the batch
 * job and runs it in the batch-job window, may recompute provision, and clears the transfer pane's
 * marks. In the chosen-list path MarkedList follows the list's marks by MFN, so that the caller
 * and the record viewer see the same marks.
 */
#include "FormShowBuf.h"

#include "batch/BatchJobs.h"
#include "batch/BatchState.h"
#include "batch/ui/BatchHosts.h"
#include "batch/ui/FormGlobMy.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextUtils.h"
#include "controls/Form2.h"
#include "controls/FormLog.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/TickDelegate.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/MarkedBuffer.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"
#include "main/ui/MaskForm.h"
#include "provision/LinkCorrection.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rows that stand for a whole discipline stand out from the others.
const QColor kDisciplineRowColour(0xFF, 0xF0, 0xD0);

// Hands the filter dialog the lines of its columns for the time it is shown;
// the dialog is shared with the main window's masks, which protect nothing.
class MaskWorksheetInUse {
public:
    // Stores the address of the lines, so the lines must outlive this guard; both users declare
    // their list before the guard in the same scope.
    MaskWorksheetInUse(TMaskForm *mask, const TStringList &lines) : mask_(mask) {
        mask_->MaskWorksheet = &lines;
    }
    // The pointer is set back to null when the scope ends, including the early return on a
    // rejected dialog, so the shared dialog never keeps a list that no longer exists.
    ~MaskWorksheetInUse() { mask_->MaskWorksheet = nullptr; }
    MaskWorksheetInUse(const MaskWorksheetInUse &) = delete;
    MaskWorksheetInUse &operator=(const MaskWorksheetInUse &) = delete;

private:
    TMaskForm *mask_;
};

} // namespace

// StringGrid2 gets its columns from fillTable and starts hidden; each button that belongs to only
// one mode starts hidden until LoadDeletionTable, ShowChosenRecords, BitBtnFiltrClick or a setter
// shows it.
TFormShowBuf::TFormShowBuf(QWidget *parent) : QDialog(parent) {
    setObjectName("FormShowBuf");
    setWindowTitle(QStringLiteral("@1045"));
    StringGrid1 = new TListStringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(1);
    StringGrid1->SetFixedRows(1);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->verticalHeader()->hide();
    // Column 0 is the mark column, kept narrow.
    StringGrid1->setColumnWidth(0, 20);
    StringGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    StringGrid2 = new TListStringGrid(this);
    StringGrid2->setObjectName("StringGrid2");
    StringGrid2->SetRowCount(2);
    StringGrid2->SetFixedRows(1);
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid2->verticalHeader()->hide();
    StringGrid2->hide();
    // Only the left button chooses the row whose record the viewer shows.
    for (TMyAdvStringGrid *grid : {StringGrid1, StringGrid2})
        new TLeftButtonSelectsFilter(grid);
    // A cell whose text does not fit shows it whole as the hint.
    for (TMyAdvStringGrid *grid : {StringGrid1, StringGrid2})
        new TMouseMoveFilter(grid->viewport(),
                             [this, grid](int x, int y) { ShowClippedTextHint(grid, x, y, this); });
    BitBtnOk = new QPushButton(QStringLiteral("@344"), this);
    BitBtnOk->setObjectName("BitBtnOk");
    BitBtnDel = new QPushButton(QStringLiteral("@32"), this);
    BitBtnDel->setObjectName("BitBtnDel");
    BitBtnDel->hide();
    BitBtnDelWP = new QPushButton(QStringLiteral("Удалить только РП"), this);
    BitBtnDelWP->setObjectName("BitBtnDelWP");
    BitBtnDelWP->hide();
    BitBtnAll = new QPushButton(QStringLiteral("Отметить все"), this);
    BitBtnAll->setObjectName("BitBtnAll");
    BitBtnAll->hide();
    BitBtnDelSel = new QPushButton(QStringLiteral("Снять отметки"), this);
    BitBtnDelSel->setObjectName("BitBtnDelSel");
    BitBtnDelSel->hide();
    LabelComent =
        new QLabel(QStringLiteral("Выделенные строки для удаления дисциплины целиком"), this);
    LabelComent->setObjectName("LabelComent");
    LabelComent->hide();
    // These two buttons stay visible unless a mode hides them: LoadDeletionTable and
    // ShowChosenRecords do, so they remain in the plain list that PickReplacementDisciplines
    // shows.
    BitBtnAllDisc = new QPushButton(QStringLiteral("Все дисциплины"), this);
    BitBtnAllDisc->setObjectName("BitBtnAllDisc");
    BitBtnDelSelDisc = new QPushButton(QStringLiteral("Снять отметки"), this);
    BitBtnDelSelDisc->setObjectName("BitBtnDelSelDisc");
    BitBtnCancel = new QPushButton(QStringLiteral("@92"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnFull = new QPushButton(QStringLiteral("@227"), this);
    BitBtnFull->setObjectName("BitBtnFull");
    BitBtnFull->hide();
    BitBtnFiltr = new QPushButton(QStringLiteral("Фильтр"), this);
    BitBtnFiltr->setObjectName("BitBtnFiltr");
    BitBtnFiltr->hide();
    BitBtnFiltrTab = new QPushButton(QStringLiteral("Фильтр"), this);
    BitBtnFiltrTab->setObjectName("BitBtnFiltrTab");
    BitBtnFiltrTab->hide();
    // No button is the default one: Enter in a grid neither accepts the
    // choice nor deletes; a focused button still takes it.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    PanelComent = new QLabel(QStringLiteral("Значения фильтра:  "), this);
    PanelComent->setObjectName("PanelComent");
    PanelComent->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnFull);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnAllDisc);
    buttons->addWidget(BitBtnDelSelDisc);
    buttons->addWidget(BitBtnDel);
    buttons->addWidget(BitBtnDelWP);
    buttons->addWidget(BitBtnAll);
    buttons->addWidget(BitBtnDelSel);
    buttons->addWidget(BitBtnFiltr);
    buttons->addWidget(BitBtnFiltrTab);
    buttons->addWidget(PanelComent);
    buttons->addStretch();
    buttons->addWidget(LabelComent);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(StringGrid2, 1);
    layout->addLayout(buttons);
    // The delegates draw the "1"/"0" text of the mark column.
    StringGrid1->setItemDelegateForColumn(0, new TTickDelegate(StringGrid1));
    StringGrid2->setItemDelegateForColumn(0, new TTickDelegate(StringGrid2));
    // The table viewport's resize events reach eventFilter, which fits the columns to the new
    // width again.
    StringGrid2->viewport()->installEventFilter(this);
    if (const int points = localizeForm(this); points != 8) {
        SetControlFontSize(StringGrid1, points);
        SetControlFontSize(StringGrid2, points);
    }
    resize(620, 360);

    // OK ends the dialog with 1 and Cancel with 2; callers tell the two apart by these codes.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFormShowBuf::BitBtnCancelClick);
    connect(BitBtnAllDisc, &QPushButton::clicked, this, &TFormShowBuf::BitBtnAllDiscClick);
    connect(BitBtnDelSelDisc, &QPushButton::clicked, this, &TFormShowBuf::BitBtnDelSelDiscClick);
    // In the list, a click on a data row's mark toggles that mark, and a click anywhere in the
    // header row sorts the rows by text.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0 && row >= 1)
            ToggleMark(row);
        else if (row == 0)
            SortListByText();
    });
    // In the table, a header click on a data column sorts by that column; a click on the header's
    // mark cell does nothing.
    connect(StringGrid2, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0 && row >= 1)
            ToggleTableMark(row);
        else if (row == 0 && column >= 1)
            SortTableByColumn(column);
    });
    connect(BitBtnFiltrTab, &QPushButton::clicked, this, &TFormShowBuf::BitBtnFiltrTabClick);
    connect(BitBtnFiltr, &QPushButton::clicked, this, &TFormShowBuf::BitBtnFiltrClick);
    connect(BitBtnFull, &QPushButton::clicked, this, &TFormShowBuf::BitBtnFullClick);
    // A double click shows the record of that row alone. Its second press is
    // a press on the mark cell as well: it toggles the mark back, before the
    // viewer shows, so that the viewer's mark box sees the row as it stays.
    new TLeftDoubleClick(StringGrid1, [this](const QModelIndex &index) {
        // Header rows are ignored, so a double click never toggles or shows a title.
        if (index.row() < 1)
            return;
        if (index.column() == 0)
            ToggleMark(index.row());
        showInViewer({StringGrid1->Objects(0, index.row())});
    });
    new TLeftDoubleClick(StringGrid2, [this](const QModelIndex &index) {
        if (index.row() < 1)
            return;
        if (index.column() == 0)
            ToggleTableMark(index.row());
        showInViewer({StringGrid2->Objects(0, index.row())});
    });
    connect(BitBtnAll, &QPushButton::clicked, this, &TFormShowBuf::BitBtnAllClick);
    connect(BitBtnDelSel, &QPushButton::clicked, this, &TFormShowBuf::BitBtnDelSelClick);
    connect(BitBtnDel, &QPushButton::clicked, this, &TFormShowBuf::BitBtnDelClick);
    connect(BitBtnDelWP, &QPushButton::clicked, this, &TFormShowBuf::BitBtnDelWPClick);
}

// Upper-cases the column list and adds ".WSS" when it is missing, so "delcat" becomes
// "DELCAT.WSS". Returns false after a warning when the worksheet yields no columns, and checks
// that before it checks for an empty MFN list.
bool TFormShowBuf::LoadDeletionTable(TBooksState &state, TBatchState &batch,
                                     const std::string &database, const std::string &columnList,
                                     const std::string &job, const std::vector<int> &mfns) {
    state_ = &state;
    batch_ = &batch;
    database_ = database;
    job_ = job;
    columnList_ = cp1251UpperCase(columnList);
    if (columnList_.find(".WSS") == std::string::npos)
        columnList_ += ".WSS";
    TStringList worksheet;
    GetServerTextFile("10", database, columnList_, worksheet);
    columns_ = ReadDeletionColumns(worksheet);
    if (columns_.empty()) {
        msgbox::warning(MessageCaption(140, false),
                        MessageTable().Message(139) + " " + AnsiToWide(columnList_) +
                            QStringLiteral(" в БД ") + AnsiToWide(database) + "!");
        return false;
    }
    if (mfns.empty()) {
        msgbox::warning(MessageCaption(138, false),
                        QStringLiteral("Нет отмеченных записей на удаление!"));
        return false;
    }
    // The MFNs are kept so that readTable can fetch the table again when the filter is cleared.
    mfns_ = mfns;
    readTable();
    StringGrid1->hide();
    StringGrid2->show();
    BitBtnOk->hide();
    BitBtnAllDisc->hide();
    BitBtnDelSelDisc->hide();
    BitBtnDel->show();
    BitBtnAll->show();
    BitBtnDelSel->show();
    BitBtnFiltrTab->show();
    PanelComent->hide();
    // The hint shows when no replacement is being picked and either the caller gave a hint or the
    // database is the one the NameVUZ setting names.
    LabelComent->setVisible(
        !PickReplacementMode &&
        (ShowDeleteHint || sameName(database, state.Settings.Text(Key("NameVUZ")))));
    return true;
}

// The rows of the records as the server formats them, marks cleared.
void TFormShowBuf::readTable() {
    // The request list is the count followed by the MFNs; MFNs {12, 40} give "2", "12", "40".
    const TBooksState &state = *state_;
    const std::string &database = database_;
    TStringList list, answer;
    list.Add(std::to_string(mfns_.size()));
    for (int mfn : mfns_)
        list.Add(std::to_string(mfn));
    RequestFormatRecords(database, list, DeletionRowFormat(columns_), answer);
    TStringList lines;
    // Only an answer whose first line is "0" and that has more lines gives rows, starting from the
    // second line; any other answer starts at its end, and the table comes out empty.
    for (int i = answer.Count() > 1 && answer[0] == "0" ? 1 : answer.Count(); i < answer.Count();
         ++i)
        lines.AddObject(DecodeLineBreaks(answer[i]), answer.Objects(i));
    // Answer lines carry their MFN as object; the lines of one record follow its first.
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Objects(i) == 0 && i > 0)
            lines.PutObject(i, lines.Objects(i - 1));
    // Compared without regard to case against the prefix from the DiscDelWss setting.
    const bool byLines = startsWithNoCase(columnList_, state.Settings.Text(Key("DiscDelWss")));
    rows_ = DeletionRows(lines, static_cast<int>(columns_.size()), byLines);
    DropEmptyDeletionRows(rows_);
    // A fresh read clears discipline mode and the sorted column, so no header stands out.
    WholeDisciplineMode = false;
    SortedColumn = 0;
    fillTable();
}

// Every mark is reset to "0"; a caller that keeps marks across a refill has to write them back
// afterwards, as SortTableByColumn does.
void TFormShowBuf::fillTable() {
    StringGrid2->SetColCount(static_cast<int>(columns_.size()) + 1);
    StringGrid2->SetRowCount(static_cast<int>(rows_.size()) + 1);
    StringGrid2->SetCellText(0, 0, QStringLiteral("+"));
    for (std::size_t c = 0; c < columns_.size(); ++c)
        StringGrid2->SetCellText(static_cast<int>(c) + 1, 0, AnsiToWide(columns_[c].Title));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        StringGrid2->SetCellText(0, row, QStringLiteral("0"));
        StringGrid2->SetObject(0, row, rows_[r].Mfn);
        // Cells[c] goes to grid column c, and Cells[0] is never written because column 0 holds the
        // mark.
        for (std::size_t c = 1; c < rows_[r].Cells.size(); ++c)
            StringGrid2->SetCellText(static_cast<int>(c), row,
                                     QString::fromUtf8(rows_[r].Cells[c]));
        if (rows_[r].Discipline)
            for (int c = 0; c < StringGrid2->ColCount(); ++c)
                if (QTableWidgetItem *cell = StringGrid2->item(row, c))
                    cell->setBackground(kDisciplineRowColour);
    }
    // The natural widths, with the mark column fixed at 20, are saved so that each fit starts from
    // them and never from widths an earlier fit already widened.
    StringGrid2->resizeColumnsToContents();
    StringGrid2->setColumnWidth(0, 20);
    columnWidths_.clear();
    for (int c = 0; c < StringGrid2->ColCount(); ++c)
        columnWidths_.push_back(StringGrid2->columnWidth(c));
    fitTableColumns();
    paintSortedHeader();
}

// Each column as wide as its texts; a table narrower than the grid shares the
// spare width among its columns, so that it fills the grid.
void TFormShowBuf::fitTableColumns() {
    // Column 0 never grows. For saved widths {20, 100, 150} in a viewport 400 wide: spare = 130
    // and share = 65; column 1 becomes 165, and the last column gets 130 − 65·1 − 1 = 64 more,
    // becoming 214. With fewer than 2 columns nothing changes.
    const int columns = static_cast<int>(columnWidths_.size());
    if (columns < 2)
        return;
    int used = 0;
    for (const int width : columnWidths_)
        used += width;
    const int spare = std::max(0, StringGrid2->viewport()->width() - used);
    const int share = spare / (columns - 1);
    for (int c = 0; c < columns; ++c) {
        int width = columnWidths_[static_cast<std::size_t>(c)];
        if (c > 0 && spare > 0)
            width += c < columns - 1 ? share : spare - share * (columns - 2) - 1;
        StringGrid2->setColumnWidth(c, width);
    }
}

bool TFormShowBuf::eventFilter(QObject *watched, QEvent *event) {
    if (watched == StringGrid2->viewport() && event->type() == QEvent::Resize)
        fitTableColumns();
    return QDialog::eventFilter(watched, event);
}

// The title of the sorted column stands out from the others.
void TFormShowBuf::paintSortedHeader() {
    // Column 0 is never painted, and SortedColumn 0 leaves every title plain.
    for (int c = 1; c < StringGrid2->ColCount(); ++c)
        if (QTableWidgetItem *title = StringGrid2->item(0, c))
            title->setBackground(c == SortedColumn ? QBrush(QColor(0xE0, 0xEF, 0xFF))
                                                   : StringGrid2->palette().button());
}

// Out-of-range columns are ignored. An empty table, or one row whose cells are all empty, only
// repaints the header.
void TFormShowBuf::SortTableByColumn(int column) {
    if (column < 1 || column >= StringGrid2->ColCount())
        return;
    SortedColumn = column;
    const bool oneEmptyRow =
        rows_.size() == 1 && std::all_of(rows_[0].Cells.begin() + 1, rows_[0].Cells.end(),
                                         [](const std::string &cell) { return cell.empty(); });
    if (rows_.empty() || oneEmptyRow) {
        paintSortedHeader();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Marks are read by row before the sort, reordered with their rows, and written back after
    // fillTable reset them to "0".
    std::vector<std::string> marks;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        marks.push_back(WideToAnsi(StringGrid2->Cells(0, static_cast<int>(r) + 1)));
    const std::vector<std::size_t> order = DeletionSortOrder(rows_, marks, column);
    std::vector<TDeletionRow> sorted;
    std::vector<std::string> sortedMarks;
    for (const std::size_t i : order) {
        sorted.push_back(rows_[i]);
        sortedMarks.push_back(marks[i]);
    }
    rows_ = std::move(sorted);
    fillTable();
    for (std::size_t r = 0; r < sortedMarks.size(); ++r)
        StringGrid2->SetCellText(0, static_cast<int>(r) + 1, AnsiToWide(sortedMarks[r]));
    QApplication::restoreOverrideCursor();
}

// Does nothing before LoadDeletionTable has set state_. MaskForm is the dialog shared with the
// main window, and a local one stands in when it is null.
void TFormShowBuf::BitBtnFiltrTabClick() {
    if (!state_ || IsRequestInProgressMy())
        return;
    TMaskForm local(this);
    TMaskForm *mask = MaskForm ? MaskForm : &local;
    // The column list is read again: the filter offers the menus it names now.
    TStringList worksheet;
    GetServerTextFile("10", database_, columnList_, worksheet);
    const std::vector<TDeletionColumn> read = ReadDeletionColumns(worksheet);
    QStringList titles, menus;
    // Titles come from the loaded columns, and menus come by position from the fresh read; a
    // column the new read lacks gets no menu.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        titles << AnsiToWide(columns_[c].Title);
        menus << (c < read.size() ? AnsiToWide(read[c].Menu) : QString());
    }
    const TStringList protectedLines = ReadMaskWorksheet(worksheet);
    mask->PrepareGrid(mask->StrgMaskLink, titles, menus);
    mask->SetValues(mask->StrgMaskLink, {});
    {
        const MaskWorksheetInUse inUse(mask, protectedLines);
        if (mask->exec() != QDialog::Accepted)
            return;
    }
    const std::vector<std::string> values = mask->Values(mask->StrgMaskLink);
    const bool any = std::any_of(values.begin(), values.end(),
                                 [](const std::string &value) { return !value.empty(); });
    // fillTable and readTable both reset every mark to "0", so discipline mode ends with them.
    WholeDisciplineMode = false;
    // All values empty fetches the whole table from the server again, undoing earlier filters.
    if (!any) {
        readTable();
        PanelComent->hide();
        return;
    }
    // The filter works on the rows already shown, so filters applied one after another narrow the
    // table further.
    rows_ = FilterDeletionRows(rows_, values);
    fillTable();
    PanelComent->setText(AnsiToWide(DeletionFilterText(values)));
    PanelComent->show();
}

// An empty database leaves database_ as it was, and the button that shows whole records appears
// only when a viewer is given.
void TFormShowBuf::SetRecordViewer(TRecordViewer *viewer, const std::string &database) {
    viewer_ = viewer;
    if (!database.empty())
        database_ = database;
    BitBtnFull->setVisible(viewer != nullptr);
}

// The list form is meant whenever the table is hidden.
void TFormShowBuf::BitBtnFullClick() {
    // The list form's marked records, the table form's marked rows' records,
    // or else the current row's.
    const bool list = !StringGrid2->isVisibleTo(this);
    TMyAdvStringGrid *grid = list ? StringGrid1 : StringGrid2;
    std::vector<int> mfns;
    if (list && chosenView_) {
        for (const auto &line : MarkedList)
            mfns.push_back(StrToIntOrZero(line.text));
    } else {
        for (int row = 1; row < grid->RowCount(); ++row)
            if (grid->Cells(0, row) == "1")
                mfns.push_back(grid->Objects(0, row));
    }
    // When no positive MFN was gathered, the current data row is used; with no current data row
    // the 0 makes showInViewer show nothing.
    if (std::none_of(mfns.begin(), mfns.end(), [](int mfn) { return mfn > 0; }))
        mfns = {grid->Row() >= 1 ? grid->Objects(0, grid->Row()) : 0};
    showInViewer(mfns);
}

void TFormShowBuf::showInViewer(const std::vector<int> &mfns) {
    // The viewer reads the records: while another window's request holds the
    // server it is not opened (a double click's marks stay as they were).
    if (IsRequestInProgressMy())
        return;
    // Drops MFNs of 0 or below and repeats; the list is then headed by its count, so {40, 12, 40}
    // gives "2", "40", "12".
    TStringList shown;
    for (const int mfn : mfns)
        if (mfn > 0 && shown.IndexOf(std::to_string(mfn)) < 0)
            shown.Append(std::to_string(mfn));
    if (!viewer_ || shown.IsEmpty())
        return;
    shown.Insert(0, std::to_string(shown.Count()));
    // The viewer's mark box changes the list form's marks.
    const bool list = chosenView_ && !StringGrid2->isVisibleTo(this);
    // After the viewer closes, the list's marks are set again from MarkedList, so marks changed in
    // the viewer show in the grid.
    viewer_->ShowRecordsModal(database_, shown, list ? &MarkedList : nullptr);
    if (list)
        for (int row = 1; row < StringGrid1->RowCount(); ++row) {
            const bool marked =
                MarkedList.IndexOf(std::to_string(StringGrid1->Objects(0, row))) >= 0;
            StringGrid1->SetCellText(0, row, marked ? QStringLiteral("1") : QStringLiteral("0"));
        }
}

// The viewer is closed first so that it does not outlive the dialog.
void TFormShowBuf::BitBtnCancelClick() {
    if (viewer_)
        viewer_->Close();
    done(2);
}

// Escape and the window's close button take the same path, closing the viewer and giving result 2.
void TFormShowBuf::reject() {
    BitBtnCancelClick();
}

// The grid row is one past the index into rows_; rows beyond rows_ are ignored.
void TFormShowBuf::ToggleTableMark(int row) {
    const std::size_t r = static_cast<std::size_t>(row - 1);
    if (r >= rows_.size())
        return;
    const bool marked = StringGrid2->Cells(0, row) == "1";
    if (marked) {
        StringGrid2->SetCellText(0, row, QStringLiteral("0"));
        // Discipline mode ends once the last marked discipline row is unmarked.
        bool anyDiscipline = false;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            anyDiscipline |=
                rows_[i].Discipline && StringGrid2->Cells(0, static_cast<int>(i) + 1) == "1";
        if (!anyDiscipline)
            WholeDisciplineMode = false;
        return;
    }
    // Marking the first discipline row asks for confirmation; a yes turns discipline mode on and
    // clears every mark, so only discipline rows stay marked from then on.
    if (rows_[r].Discipline && !WholeDisciplineMode) {
        if (msgbox::question(MessageCaption(138, false),
                             QStringLiteral("Вы отмечаете дисциплины для полного удаления?")) !=
            msgbox::Yes)
            return;
        WholeDisciplineMode = true;
        for (int i = 1; i < StringGrid2->RowCount(); ++i)
            StringGrid2->SetCellText(0, i, QStringLiteral("0"));
    } else if (WholeDisciplineMode && !rows_[r].Discipline) {
        return;
    }
    StringGrid2->SetCellText(0, row, QStringLiteral("1"));
}

void TFormShowBuf::BitBtnAllClick() {
    // In the list view MarkedList starts again from the list the caller passed, so MFNs in it that
    // the grid lacks are kept; then every row with a positive MFN is marked and added once.
    if (chosenView_) {
        MarkedList = markedCopy_;
        for (int row = 1; row < StringGrid1->RowCount(); ++row) {
            const int mfn = StringGrid1->Objects(0, row);
            if (mfn <= 0)
                continue;
            StringGrid1->SetCellText(0, row, QStringLiteral("1"));
            if (MarkedList.IndexOf(std::to_string(mfn)) < 0)
                MarkedList.AddObject(std::to_string(mfn), mfn);
        }
        return;
    }
    // The university database's discipline table ([Display] DiscDelWss) marks
    // its discipline rows only, for deleting whole disciplines; every other
    // table marks every row.
    const bool disciplinesOnly =
        state_ && sameName(database_, state_->Settings.Text(Key("NameVUZ"))) &&
        startsWithNoCase(columnList_, state_->Settings.Text(Key("DiscDelWss")));
    bool disciplineMarked = false;
    for (int row = 1; row < StringGrid2->RowCount(); ++row) {
        const std::size_t r = static_cast<std::size_t>(row - 1);
        const bool discipline = r < rows_.size() && rows_[r].Discipline;
        const bool mark = !disciplinesOnly || discipline;
        StringGrid2->SetCellText(0, row, mark ? QStringLiteral("1") : QStringLiteral("0"));
        disciplineMarked |= mark && discipline;
    }
    // Discipline mode is on only when the rows marked were limited to disciplines and at least one
    // discipline row is marked.
    WholeDisciplineMode = disciplinesOnly && disciplineMarked;
}

void TFormShowBuf::BitBtnDelSelClick() {
    WholeDisciplineMode = false;
    if (chosenView_) {
        MarkedList.Clear();
        for (int row = 1; row < StringGrid1->RowCount(); ++row)
            StringGrid1->SetCellText(0, row, QStringLiteral("0"));
        return;
    }
    for (int row = 1; row < StringGrid2->RowCount(); ++row)
        StringGrid2->SetCellText(0, row, QStringLiteral("0"));
}

// The filter sheet comes from the MoveFiltr setting, and ".wss" is added unless the name already
// contains it in any case. The button shows only when the setting is set, the server read returns
// 1 and the sheet has lines; an empty setting reads nothing.
void TFormShowBuf::SetChosenSearch(const TBooksState &state, const std::string &database,
                                   const TSearchQuery &paneQuery) {
    searchState_ = &state;
    database_ = database;
    paneQuery_ = paneQuery;
    filterSheet_ = state.Settings.Text(Key("MoveFiltr"));
    if (!filterSheet_.empty() && !containsNoCase(filterSheet_, ".wss"))
        filterSheet_ += ".wss";
    TStringList sheet;
    BitBtnFiltr->setVisible(!filterSheet_.empty() &&
                            GetServerTextFile("10", database, filterSheet_, sheet) == 1 &&
                            !sheet.IsEmpty());
}

// Does nothing before SetChosenSearch has set searchState_, or when the sheet read now yields no
// columns.
void TFormShowBuf::BitBtnFiltrClick() {
    if (!searchState_ || IsRequestInProgressMy())
        return;
    TStringList sheet;
    GetServerTextFile("10", database_, filterSheet_, sheet);
    const std::vector<TDeletionColumn> lines = ReadDeletionColumns(sheet);
    if (lines.empty())
        return;
    TMaskForm local(this);
    TMaskForm *mask = MaskForm ? MaskForm : &local;
    QStringList titles, menus;
    for (const TDeletionColumn &line : lines) {
        titles << AnsiToWide(line.Title);
        menus << AnsiToWide(line.Menu);
    }
    const TStringList protectedLines = ReadMaskWorksheet(sheet);
    mask->PrepareGrid(mask->StrgMaskLink, titles, menus);
    mask->SetValues(mask->StrgMaskLink, {});
    {
        const MaskWorksheetInUse inUse(mask, protectedLines);
        if (mask->exec() != QDialog::Accepted)
            return;
    }
    // The query is built from the sheet, the values entered and the pane's query; MarkedList is
    // cleared, so an empty query leaves an empty list with nothing marked.
    const TSearchQuery query =
        FilterSearchQuery(sheet, mask->Values(mask->StrgMaskLink), paneQuery_);
    MarkedList.Clear();
    TStringList rows;
    if (!query.IsEmpty()) {
        const auto &s = searchState_->Settings;
        TStringList hits;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A MaxSchPortion setting of 0 or below is raised to a portion of 1; the brief format is
        // the BriefPftKO setting after "@".
        const int found =
            SearchAllPortions(database_, query, std::max(1, s.Int(Key("MaxSchPortion"))), 1,
                              "@" + s.Text(Key("BriefPftKO")), hits);
        QApplication::restoreOverrideCursor();
        // Hits begin at the third line, and none are taken when the search found nothing; each
        // positive MFN enters MarkedList once, matching the "1" that FillList gives every row.
        for (int i = 2; found > 0 && i < hits.Count(); ++i) {
            rows.AddObject(ChosenRecordText(hits[i], hits.Objects(i)), hits.Objects(i));
            if (hits.Objects(i) > 0 && MarkedList.IndexOf(std::to_string(hits.Objects(i))) < 0)
                MarkedList.AddObject(std::to_string(hits.Objects(i)), hits.Objects(i));
        }
    }
    FillList(rows, QStringLiteral("Запись"));
    // The header's mark cell is emptied in this view.
    StringGrid1->SetCellText(0, 0, QString());
    StringGrid1->show();
    StringGrid2->hide();
    BitBtnOk->show();
    BitBtnAll->show();
    BitBtnDelSel->show();
    BitBtnDel->hide();
}

// MarkedList is what the grid and the viewer change, and markedCopy_ keeps the caller's list for
// BitBtnAllClick to start from.
void TFormShowBuf::ShowChosenRecords(const TStringList &lines, const TStringList &chosen) {
    chosenView_ = true;
    MarkedList = chosen;
    markedCopy_ = chosen;
    FillList(lines, QStringLiteral("Запись"));
    StringGrid1->SetCellText(0, 0, QString());
    // FillList marks every row, so each mark is set again here from membership in MarkedList.
    for (int row = 1; row < StringGrid1->RowCount(); ++row) {
        const bool marked = MarkedList.IndexOf(std::to_string(StringGrid1->Objects(0, row))) >= 0;
        StringGrid1->SetCellText(0, row, marked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    StringGrid1->show();
    StringGrid1->raise();
    StringGrid2->hide();
    BitBtnOk->show();
    BitBtnAll->show();
    BitBtnDelSel->show();
    BitBtnDel->hide();
    BitBtnAllDisc->hide();
    BitBtnDelSelDisc->hide();
    BitBtnFiltrTab->hide();
    PanelComent->hide();
    LabelComent->hide();
    setWindowTitle(MessageTable().Message(1045));
}

// The term is sent with the deletion texts after "^Z" when the button that deletes only the work
// programme is used.
void TFormShowBuf::ShowWorkProgrammeDeletion(const std::string &term) {
    workProgrammeTerm_ = term;
    BitBtnDelWP->show();
}

void TFormShowBuf::BitBtnDelClick() {
    deleteMarked(false);
}

void TFormShowBuf::BitBtnDelWPClick() {
    deleteMarked(true);
}

void TFormShowBuf::deleteMarked(bool workProgramme) {
    // While another window's request holds the server the deletion asks
    // nothing and opens no job window.
    if (!state_ || !batch_ || IsRequestInProgressMy())
        return;
    TBooksState &state = *state_;
    TBatchState &batch = *batch_;
    std::vector<int> marks;
    // One mark per table row in grid order, which is the order of rows_.
    for (int row = 1; row < StringGrid2->RowCount(); ++row)
        marks.push_back(StringGrid2->Cells(0, row) == "1" ? 1 : 0);
    TStringList per991;
    std::vector<int> mfns;
    DeletionTexts(rows_, marks, columns_, WholeDisciplineMode,
                  workProgramme ? "^Z" + AnsiToUtf8Text(workProgrammeTerm_) : std::string(), per991,
                  mfns);
    // Stops with a warning when DeletionTexts gives no MFNs.
    if (mfns.empty()) {
        msgbox::warning(MessageCaption(140, false),
                        QStringLiteral("Не отмечены записи для удаления!"));
        return;
    }
    // The texts go into the job's literals: one that cannot stand there (an
    // apostrophe, a line break) stops the deletion before anything is sent.
    for (const auto &line : per991)
        if (const TJobLiteralValue literal = JobLiteral(line.text); !literal.Ok()) {
            msgbox::warning(MessageCaption(140, false), ValueRefusalText(literal, true));
            return;
        }
    const auto &s = state.Settings;
    // A catalogue is any database other than the ones named by the NameVUZ and NameRdr settings;
    // only a catalogue gets the archive question and the recomputation.
    const bool catalogue = !sameName(database_, s.Text(Key("NameVUZ"))) &&
                           !sameName(database_, s.Text(Key("NameRdr")));
    if (catalogue && !workProgramme &&
        msgbox::question(MessageCaption(138, false),
                         QStringLiteral("Удаляемые повторения перенести в архивное поле?")) ==
            msgbox::Yes)
        for (int mfn : mfns)
            per991.AddObject("^X1", mfn);
    // Discipline mode runs the job from the TaskDel83 setting instead of the one the caller gave.
    const std::string job = WholeDisciplineMode ? s.Text(Key("TaskDel83")) : job_;
    PrepareBatchJob(batch, database_, job, mfns, true);
    batch.Per991 = per991;
    TFormGlobMy local(state, batch, this);
    // The window runs the prepared job with no grid, and the question about the whole database
    // counts as not yet asked.
    TFormGlobMy *form = FormGlobMy ? FormGlobMy : &local;
    form->PreparePreparedMode();
    form->EntryForms = EntryForms;
    form->WholeDatabaseConfirmed = false;
    const int result = form->exec();
    if (result == 1 && catalogue) {
        // A setting of 1 recomputes without asking, 0 asks and stores RememberedRecompute's
        // answer, and any other value skips the recomputation.
        const int ask = s.Int(Key("PrAskCalcKKO"));
        bool yes = ask == 1;
        if (ask == 0) {
            bool remember = false;
            yes = AskRecomputeProvision(this, remember);
            state.Settings.SetInt(Key("PrAskCalcKKO"), RememberedRecompute(yes, remember));
        }
        if (yes)
            recomputeDeleted(mfns);
    }
    // After a deletion the transfer pane's mark lists and counts are emptied and the main window's
    // callback runs; the dialog then closes with 2, the same code as Cancel.
    if (result == 1) {
        auto &right = state.Marks[2];
        right.MarkedMfns.Clear();
        right.MarkCounts.Clear();
        right.MarkedTerms.Clear();
        right.MarkedTermQuery.Clear();
        right.MarkedCount = 0;
        state.RightMarkedRecords.Clear();
        if (ClearRightMarks)
            ClearRightMarks();
        done(2);
    }
}

void TFormShowBuf::recomputeDeleted(const std::vector<int> &mfns) {
    TBooksState &state = *state_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The host lets the event loop run during the correction, so the window keeps redrawing.
    TLinkCorrectionHost host(state);
    host.ProcessMessages = [] { QCoreApplication::processEvents(); };
    TStringList list;
    for (int mfn : mfns)
        list.Add(std::to_string(mfn));
    RunLinkCorrection(host, 693, state.BatchActualization,
                      AcademicYears(QDate::currentDate(), state.HalfYearCode), {}, list, nullptr,
                      state.Settings.Text(Key("DefaultModeSpec")), false);
    QApplication::restoreOverrideCursor();
    // What the recomputation said, and a box of what it corrected and what not.
    TFormLog local(this);
    TFormLog *log = FormLog ? FormLog : &local;
    QStringList lines;
    for (const auto &line : host.Protocol)
        lines << AnsiToWide(line.text);
    log->LogMemo->setPlainText(lines.join(u'\n'));
    log->setWindowTitle(QStringLiteral("Формирование ККО на откорректированных записях"));
    log->exec();
    // An MFN counts as failed when the host did not report it as corrected.
    std::vector<int> failed;
    for (int mfn : mfns)
        if (std::find(host.Corrected.begin(), host.Corrected.end(), mfn) == host.Corrected.end())
            failed.push_back(mfn);
    msgbox::warning(MessageCaption(138, false),
                    QString::fromUtf8(RecomputedMessage(host.Corrected, failed)));
}

// Returns 0 without showing anything when the table cannot be loaded; otherwise returns the
// dialog's result, which is 2 both for Cancel and after a deletion.
int ShowDeletionBuffer(TBooksState &state, TBatchState &batch, TEntryForms *forms,
                       TRecordViewer *viewer, QWidget *parent, const std::string &database,
                       const std::string &columnList, const std::string &job,
                       const std::vector<int> &mfns, const QString &caption,
                       const std::string *workProgrammeTerm, const QString &hint,
                       const std::function<void()> &clearRightMarks) {
    TFormShowBuf form(parent);
    form.EntryForms = forms;
    form.ClearRightMarks = clearRightMarks;
    form.SetRecordViewer(viewer);
    // The hint must be set before LoadDeletionTable, because that call decides whether the label
    // shows.
    if (!hint.isEmpty()) {
        form.ShowDeleteHint = true;
        form.LabelComent->setText(hint);
    }
    if (!form.LoadDeletionTable(state, batch, database, columnList, job, mfns))
        return 0;
    if (workProgrammeTerm)
        form.ShowWorkProgrammeDeletion(*workProgrammeTerm);
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    return form.exec();
}

// Every row starts marked "1" and carries its record's MFN as the mark cell's object.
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

// The stable sort keeps rows with equal text, ignoring case, in their old order; marks and MFNs
// move with their rows, so MarkedList needs no change.
void TFormShowBuf::SortListByText() {
    struct Row {
        QString mark, text;
        int mfn;
    };
    std::vector<Row> rows;
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        rows.push_back(
            {StringGrid1->Cells(0, r), StringGrid1->Cells(1, r), StringGrid1->Objects(0, r)});
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        StringGrid1->SetCellText(0, r, rows[i].mark);
        StringGrid1->SetCellText(1, r, rows[i].text);
        StringGrid1->SetObject(0, r, rows[i].mfn);
    }
}

bool TFormShowBuf::Marked(int row) const {
    return StringGrid1->Cells(0, row) == "1";
}

// MarkedList follows the mark only in the chosen-records view and only for a positive MFN.
void TFormShowBuf::ToggleMark(int row) {
    const bool marking = !Marked(row);
    StringGrid1->SetCellText(0, row, marking ? QStringLiteral("1") : QStringLiteral("0"));
    const int mfn = StringGrid1->Objects(0, row);
    if (!chosenView_ || mfn <= 0)
        return;
    const int at = MarkedList.IndexOf(std::to_string(mfn));
    if (marking && at < 0)
        MarkedList.AddObject(std::to_string(mfn), mfn);
    else if (!marking && at >= 0)
        MarkedList.Delete(at);
}

// These change the grid's marks only and leave MarkedList as it is.
void TFormShowBuf::BitBtnAllDiscClick() {
    for (int row = 1; row < StringGrid1->RowCount(); ++row)
        StringGrid1->SetCellText(0, row, QStringLiteral("1"));
}

void TFormShowBuf::BitBtnDelSelDiscClick() {
    for (int row = 1; row < StringGrid1->RowCount(); ++row)
        StringGrid1->SetCellText(0, row, QStringLiteral("0"));
}

// Returns false unless the dialog ends with OK; otherwise marks gets rows.Count() entries, entry i
// taken from grid row i + 1, with every row marked until the user clears it.
bool PickReplacementDisciplines(QWidget *parent, const TStringList &rows, std::vector<int> &marks,
                                TRecordViewer *viewer, const std::string &database) {
    TFormShowBuf form(parent);
    form.PickReplacementMode = true;
    form.SetRecordViewer(viewer, database);
    form.setWindowTitle(QStringLiteral("Отметьте дисциплины для замены"));
    form.FillList(rows, QStringLiteral("Дисциплина - Кафедра"));
    if (form.exec() != 1)
        return false;
    marks.assign(static_cast<std::size_t>(rows.Count()), 0);
    for (int i = 0; i < rows.Count(); ++i)
        marks[static_cast<std::size_t>(i)] = form.Marked(i + 1) ? 1 : 0;
    return true;
}
