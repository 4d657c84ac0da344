/*
 * Shows the work log in one of two ways, chosen on each showing by whether the NameDbnLog setting
 * is empty. In file view the log file's lines are parsed into a four-column grid the user can
 * delete rows from; the file is rewritten only on exit, after a question. In table view the log
 * database is paged from the server into StrgTabLink with the columns a worksheet file names,
 * searched by date, filtered through FormMaskLog, and its current record viewed or saved. Execute
 * runs FormShow, which borrows the pane and link-pane state that table view overwrites; each close
 * path ends in FormClose, which gives that state back and reopens the database current at the
 * start.
 */
#include "FormLookLog.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/SafeFile.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/FileDialog.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "main/Subsystems.h"
#include "main/TableView.h"
#include "main/ui/DblClickFilter.h"
#include "main/ui/FormMaskLog.h"
#include "main/ui/GridAdapter.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the window's owner; the destructor clears it only when it still points at this window.
TFormLookLog *FormLookLog = nullptr;

// The pane and link-pane values that table view overwrites, copied once per showing by borrowState
// and moved back by giveStateBack.
struct TFormLookLog::TBorrowedState {
    int Pane = 0;
    TEntryContext Record;
    TSearchQuery Query;
    std::string RowFormat;
    int KeyColumn = 1;
    bool PortionSort = false;
    bool TableEnd = false;
    TPaneMarks LinkMarks;
};

namespace {

// Single-shot, so a textChanged signal that restarts it puts the search off until typing pauses
// for the interval.
QTimer *lookLogTimer(QObject *parent, const char *name, int interval) {
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(interval);
    timer->setSingleShot(true);
    return timer;
}

QToolButton *lookLogButton(QToolButton *button, const char *name, const QString &hint,
                           QStyle::StandardPixmap picture) {
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(button->style()->standardIcon(picture));
    button->setAutoRaise(true);
    // Speed buttons: for the mouse only, Tab passes them by.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton *lookLogButton(QWidget *parent, const char *name, const QString &hint,
                           QStyle::StandardPixmap picture) {
    return lookLogButton(new QToolButton(parent), name, hint, picture);
}

// autoDefault is off so that Enter in a key field does not press one of the dialog's buttons.
QPushButton *lookLogPush(QWidget *parent, const char *name, const QString &caption) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFormLookLog::TFormLookLog(TBooksState &state, QWidget *parent) : QDialog(parent), state_(state) {
    setObjectName("FormLookLog");
    setWindowTitle(QStringLiteral("Протокол работы АРМа Davadeviridizorarid"));
    resize(820, 520);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    StringGrid1 = new TListStringGrid(Panel1);
    StringGrid1->setObjectName("StringGrid1");
    // Columns: date, operation text, protocol, operation; layoutFileGrid gives the last one width
    // 0. Two rows with one fixed keep one data row under the title even for an empty log.
    StringGrid1->SetColCount(4);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetFixedRows(1);
    // A click on a title leaves the row that Delete takes.
    StringGrid1->SetFixedCellsKeepCurrent(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PanelBottom = new QWidget(Panel1);
    PanelBottom->setObjectName("PanelBottom");
    ButtonDel = lookLogPush(PanelBottom, "ButtonDel", QStringLiteral("@32"));
    Label1 = new QLabel(QStringLiteral("Ключ: дата операции"), PanelBottom);
    Label1->setObjectName("Label1");
    FindKeyEdit = new QLineEdit(PanelBottom);
    FindKeyEdit->setObjectName("FindKeyEdit");
    ButtonDelAll = lookLogPush(PanelBottom, "ButtonDelAll", QStringLiteral("@271"));
    ButtonExit = lookLogPush(PanelBottom, "ButtonExit", QStringLiteral("@90"));
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addWidget(ButtonDel);
    bottom->addSpacing(12);
    bottom->addWidget(Label1);
    bottom->addWidget(FindKeyEdit);
    bottom->addStretch();
    bottom->addWidget(ButtonDelAll);
    bottom->addWidget(ButtonExit);
    auto *fileLayout = new QVBoxLayout(Panel1);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(StringGrid1, 1);
    fileLayout->addWidget(PanelBottom);

    PanelForTab = new QWidget(this);
    PanelForTab->setObjectName("PanelForTab");
    StrgTabLink = new TListStringGrid(PanelForTab);
    StrgTabLink->setObjectName("StrgTabLink");
    StrgTabLink->SetRowCount(2);
    StrgTabLink->SetFixedRows(1);
    // A click on a title leaves the row whose record the buttons show or save.
    StrgTabLink->SetFixedCellsKeepCurrent(true);
    StrgTabLink->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrgTabLink->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrgTabLink->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrgTabLink->horizontalHeader()->setMinimumSectionSize(0);
    // The adapter through which the page reads and moves fill StrgTabLink.
    table_ = std::make_unique<TGridAdapter>(StrgTabLink);
    PanelDG2ScrollBar = new QWidget(PanelForTab);
    PanelDG2ScrollBar->setObjectName("PanelDG2ScrollBar");
    // The paging buttons page on while held.
    LinkTabPrevButton = lookLogButton(new TLoopSpeedButtonEx(PanelDG2ScrollBar),
                                      "LinkTabPrevButton", {}, QStyle::SP_ArrowUp);
    LinkTabNextButton = lookLogButton(new TLoopSpeedButtonEx(PanelDG2ScrollBar),
                                      "LinkTabNextButton", {}, QStyle::SP_ArrowDown);
    auto *paging = new QVBoxLayout(PanelDG2ScrollBar);
    paging->setContentsMargins(0, 0, 0, 0);
    paging->addWidget(LinkTabPrevButton);
    paging->addStretch();
    paging->addWidget(LinkTabNextButton);
    PanelLinkBottom = new QWidget(PanelForTab);
    PanelLinkBottom->setObjectName("PanelLinkBottom");
    Label2 = new QLabel(QStringLiteral("Ключ: дата операции"), PanelLinkBottom);
    Label2->setObjectName("Label2");
    FindKeyLink = new QLineEdit(PanelLinkBottom);
    FindKeyLink->setObjectName("FindKeyLink");
    FindKeyLink->setToolTip(QStringLiteral("Установить по значению ключа"));
    SpeedButtonFiltr =
        lookLogButton(PanelLinkBottom, "SpeedButtonFiltr", QStringLiteral("Отфильтровать данные"),
                      QStyle::SP_FileDialogContentsView);
    SpeedButtonLook =
        lookLogButton(PanelLinkBottom, "SpeedButtonLook",
                      QStringLiteral("Данные по текущей (по дате) записи на просмотр"),
                      QStyle::SP_FileDialogInfoView);
    SpeedButtonSave = lookLogButton(PanelLinkBottom, "SpeedButtonSave",
                                    QStringLiteral("Данные по текущей (по дате) записи сохранить"),
                                    QStyle::SP_DialogSaveButton);
    PanelFiltrName = new QLabel(PanelLinkBottom);
    PanelFiltrName->setObjectName("PanelFiltrName");
    PanelFiltrName->setFrameShape(QFrame::StyledPanel);
    ButtonExitNew = lookLogPush(PanelLinkBottom, "ButtonExitNew", QStringLiteral("@90"));
    auto *linkBottom = new QHBoxLayout(PanelLinkBottom);
    linkBottom->setContentsMargins(4, 2, 4, 2);
    linkBottom->addWidget(Label2);
    linkBottom->addWidget(FindKeyLink);
    linkBottom->addWidget(SpeedButtonFiltr);
    linkBottom->addWidget(SpeedButtonLook);
    linkBottom->addWidget(SpeedButtonSave);
    linkBottom->addWidget(PanelFiltrName, 1);
    linkBottom->addWidget(ButtonExitNew);
    auto *tableRow = new QHBoxLayout;
    tableRow->addWidget(StrgTabLink, 1);
    tableRow->addWidget(PanelDG2ScrollBar);
    auto *tableLayout = new QVBoxLayout(PanelForTab);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addLayout(tableRow, 1);
    tableLayout->addWidget(PanelLinkBottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1, 1);
    layout->addWidget(PanelForTab, 1);

    // The two key searches wait 100 ms and 10 ms after the last keystroke; NextButtonTimer delays
    // each forward page step by 100 ms.
    FindKeyEditTimer = lookLogTimer(this, "FindKeyEditTimer", 100);
    FindKeyLinkTimer = lookLogTimer(this, "FindKeyLinkTimer", 10);
    NextButtonTimer = lookLogTimer(this, "NextButtonTimer", 100);

    localizeForm(this);
    // Taken after localizeForm, so setTableCaption always builds on the localized title and a
    // second showing does not append the database name twice.
    createdCaption_ = windowTitle();
    StringGrid1->horizontalHeader()->setMinimumSectionSize(0);
    layoutFileGrid();
    const TMessageTable &messages = MessageTable();
    // Column 3 gets no title because it is never shown.
    StringGrid1->SetCellText(0, 0, u' ' + messages.Message(1382));
    StringGrid1->SetCellText(1, 0, messages.Message(1301));
    StringGrid1->SetCellText(2, 0, messages.Message(856));
    StringGrid1->horizontalHeader()->setStretchLastSection(false);
    StringGrid1->verticalHeader()->resizeSection(0, 40);

    connect(ButtonDel, &QPushButton::clicked, this, &TFormLookLog::ButtonDelClick);
    connect(ButtonDelAll, &QPushButton::clicked, this, &TFormLookLog::ButtonDelAllClick);
    connect(ButtonExit, &QPushButton::clicked, this, &TFormLookLog::ButtonExitClick);
    connect(ButtonExitNew, &QPushButton::clicked, this, &TFormLookLog::ButtonExitClick);
    // The exit buttons are no Cancel buttons: Esc closes nothing. The close
    // box still leaves as they do.
    KeepOpenOnEscape(this);
    // Each keystroke restarts the timer, so FindKeyEditTimerTimer searches once for the text typed
    // so far.
    connect(FindKeyEdit, &QLineEdit::textChanged, FindKeyEditTimer, qOverload<>(&QTimer::start));
    connect(FindKeyEditTimer, &QTimer::timeout, this, &TFormLookLog::FindKeyEditTimerTimer);
    connect(FindKeyLink, &QLineEdit::textChanged, FindKeyLinkTimer, qOverload<>(&QTimer::start));
    connect(FindKeyLinkTimer, &QTimer::timeout, this, &TFormLookLog::FindKeyLinkTimerTimer);
    // Forward paging goes through NextButtonTimer; backward paging acts at once.
    connect(LinkTabNextButton, &QToolButton::clicked, this, &TFormLookLog::LinkTabNextButtonClick);
    connect(NextButtonTimer, &QTimer::timeout, this, &TFormLookLog::NextButtonTimerTimer);
    connect(LinkTabPrevButton, &QToolButton::clicked, this, &TFormLookLog::LinkTabPrevButtonClick);
    connect(SpeedButtonFiltr, &QToolButton::clicked, this, &TFormLookLog::SpeedButtonFiltrClick);
    connect(SpeedButtonLook, &QToolButton::clicked, this, &TFormLookLog::SpeedButtonLookClick);
    connect(SpeedButtonSave, &QToolButton::clicked, this, &TFormLookLog::SpeedButtonSaveClick);
    // A double-click on the link pane's bottom panel drops both cached worksheets, so the next
    // table showing and the next filter read them from the server again.
    PanelLinkBottom->installEventFilter(
        new TDblClickFilter(this, [this] { PanelLinkBottomDblClick(); }));
    // Key presses of the table go to StrgTabLinkKeyDown through eventFilter; the resize filters
    // below run for the grids' viewports.
    StrgTabLink->installEventFilter(this);
    // Both grids are laid out again at every size.
    StrgTabLink->viewport()->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    // Only the left button chooses the file Delete takes and the record the
    // view and save buttons take.
    new TLeftButtonSelectsFilter(StringGrid1);
    new TLeftButtonSelectsFilter(StrgTabLink);
    new TMouseMoveFilter(StringGrid1->viewport(),
                         [this](int x, int y) { StringGrid1MouseMove(x, y); });
    new TMouseMoveFilter(StrgTabLink->viewport(),
                         [this](int x, int y) { StrgTabLinkMouseMove(x, y); });
    // With no viewer the view button stays hidden until SetRecordViewer gets one.
    SetRecordViewer(nullptr);
}

TFormLookLog::~TFormLookLog() {
    // The main window owns the window; the global must not outlive it.
    if (FormLookLog == this)
        FormLookLog = nullptr;
}

void TFormLookLog::SetRecordViewer(TRecordViewer *viewer) {
    viewer_ = viewer;
    // The view button is shown only while a viewer is set; SpeedButtonLookClick returns without
    // one.
    SpeedButtonLook->setVisible(viewer != nullptr);
}

bool TFormLookLog::fileView() const {
    // An empty log database name means the log is a local file.
    return state_.Settings.Text(Key("NameDbnLog")).empty();
}

int TFormLookLog::Execute() {
    // FormShow fails when the log file or the worksheet cannot be read; Execute then returns 0
    // without showing the window.
    if (!FormShow()) {
        // The window closes at once: the database the log was shown over
        // comes back as after any close.
        FormClose();
        return 0;
    }
    return exec();
}

bool TFormLookLog::FormShow() {
    // closing_ is cleared so the exit question can be asked again in this showing.
    closing_ = false;
    tableShown_ = false;
    // State is borrowed in file view too, so FormClose has the same values to give back on every
    // path.
    borrowState();
    PanelFiltrName->clear();
    PanelFiltrName->hide();
    shownDatabase_ = state_.CurrentPaneRecord().DbName;
    // Resets the row format prefix that a filter of an earlier showing replaced.
    leadingFormat_ = "&uf('+1'),";
    if (FormMaskLog)
        FormMaskLog->BitBtnClearClick();
    return fileView() ? showFile() : showTable();
}

// Returns false with an error box when the file cannot be read, which makes Execute close the
// window. The wait cursor is lifted around each message box and set again after it.
bool TFormLookLog::showFile() {
    PanelForTab->hide();
    Panel1->show();
    layoutFileGrid();
    changed_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString path =
        WorkFolder() + LocalPathFromSetting(AnsiToWide(state_.Settings.Text(Key("LogFile"))));
    TStringList lines;
    if (!ReadLogFileLines(path, lines)) {
        QApplication::restoreOverrideCursor();
        msgbox::error(MessageCaption(140, false), MessageTable().Message(139) + u' ' + path);
        return false;
    }
    rows_.clear();
    operations_.clear();
    const int maxSize = state_.Settings.Int(Key("MaxSizeLog"));
    for (int i = 0; i < lines.Count(); ++i) {
        // The grid's rows, title row included, once this line is added.
        if (static_cast<int>(rows_.size()) + 2 >= maxSize && !state_.LogSizeWarningAnswered) {
            QApplication::restoreOverrideCursor();
            const int answer = msgbox::show(
                {MessageCaption(138),
                 QStringLiteral("Размер таблицы протокола > ") + QString::number(maxSize) +
                     QStringLiteral(". Рекомендуется очистить.\n"
                                    "Да - продолжить\n"
                                    "Отмена - да, больше не подавать сообщение"),
                 msgbox::Question, msgbox::Ok | msgbox::Cancel, msgbox::Ok});
            if (answer == msgbox::Cancel)
                state_.LogSizeWarningAnswered = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        rows_.push_back(ParseLogLine(lines[i]));
        operations_.push_back(LogOperationText(rows_.back(), lines[i], MessageTable()));
    }
    drawFileRows();
    StringGrid1->FocusCell(1, 1);
    QApplication::restoreOverrideCursor();
    return true;
}

void TFormLookLog::drawFileRows() {
    // At least two rows, so an empty log leaves one blank data row; that row is cleared first so
    // no old text stays in it. Example: 0 entries give 2 rows, 3 entries give 4.
    StringGrid1->SetRowCount(std::max<int>(2, static_cast<int>(rows_.size()) + 1));
    for (int c = 0; c < 4; ++c)
        StringGrid1->SetCellText(c, 1, {});
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        StringGrid1->SetCellText(0, r, AnsiToWide(rows_[i].Date));
        StringGrid1->SetCellText(1, r, operations_[i]);
        StringGrid1->SetCellText(2, r, AnsiToWide(rows_[i].Protocol));
        StringGrid1->SetCellText(3, r, AnsiToWide(rows_[i].Operation));
    }
}

void TFormLookLog::ButtonDelClick() {
    // Marked as changed before any check, so the exit question comes up even when nothing was
    // removed.
    changed_ = true;
    const int row = StringGrid1->Row();
    if (row < 1 || rows_.empty())
        return;
    // The last remaining entry is emptied in place instead of erased, so rows_ keeps one blank
    // entry.
    if (rows_.size() == 1) {
        rows_.front() = {};
        operations_.front().clear();
    } else if (row <= static_cast<int>(rows_.size())) {
        rows_.erase(rows_.begin() + row - 1);
        operations_.erase(operations_.begin() + row - 1);
    }
    drawFileRows();
    // Focus stays on the same row or, when the last row was removed, moves to the new last row.
    // Example: with 5 entries, deleting row 5 leaves RowCount 5 and focus on row 4.
    StringGrid1->FocusCell(1, std::min(row, StringGrid1->RowCount() - 1));
}

void TFormLookLog::ButtonDelAllClick() {
    // Only the grid empties: the file changes on exit, after its question.
    changed_ = true;
    rows_.clear();
    operations_.clear();
    drawFileRows();
    StringGrid1->FocusCell(1, 1);
}

void TFormLookLog::ButtonExitClick() {
    // Asking here sets closing_, so the closeEvent that close() triggers does not ask a second
    // time.
    askToRewriteLog();
    close();
}

// The exit buttons and the close box share it.
void TFormLookLog::askToRewriteLog() {
    // closing_ guards against a second question in one close; it is set whether the answer was yes
    // or no.
    if (closing_)
        return;
    // Only file view with deletions asks; a failed rewrite shows an error and still clears
    // changed_.
    if (fileView() && changed_ &&
        msgbox::question(MessageCaption(138, false), MessageTable().Message(1383)) == msgbox::Yes) {
        const QString path =
            WorkFolder() + LocalPathFromSetting(AnsiToWide(state_.Settings.Text(Key("LogFile"))));
        if (!RewriteLogFile(path, rows_))
            msgbox::error(MessageCaption(140, false), FileNotWrittenText(path));
        changed_ = false;
    }
    closing_ = true;
}

// The first call, while not closing, runs the exit path with its question; QDialog's close
// handling calls reject again once closing_ is set, and that call ends exec.
void TFormLookLog::reject() {
    if (!closing_)
        ButtonExitClick();
    else
        QDialog::reject();
}

void TFormLookLog::borrowState() {
    // A second showing before a close keeps what the first one kept.
    if (borrowed_)
        return;
    // Saves the current pane, its record, the link query, row format, key column, sort and end
    // flags, and the link pane's marks.
    borrowed_ = std::make_unique<TBorrowedState>();
    TBorrowedState &kept = *borrowed_;
    kept.Pane = state_.CurrentPane;
    kept.Record = state_.CurrentPaneRecord();
    kept.Query = state_.Link.Query;
    kept.RowFormat = state_.Views.LinkRowFormat;
    kept.KeyColumn = state_.Link.KeyColumn;
    kept.PortionSort = state_.Link.PortionSort;
    kept.TableEnd = state_.Link.TableEnd;
    kept.LinkMarks = state_.Marks[kLinkPane];
}

void TFormLookLog::giveStateBack() {
    // Without a borrowed copy there is nothing to restore, so a second call in one close does
    // nothing.
    if (!borrowed_)
        return;
    TBorrowedState &kept = *borrowed_;
    state_.CurrentPane = kept.Pane;
    state_.CurrentPaneRecord() = std::move(kept.Record);
    state_.Link.Query = std::move(kept.Query);
    state_.Views.LinkRowFormat = std::move(kept.RowFormat);
    state_.Link.KeyColumn = kept.KeyColumn;
    state_.Link.PortionSort = kept.PortionSort;
    state_.Link.TableEnd = kept.TableEnd;
    state_.Marks[kLinkPane] = std::move(kept.LinkMarks);
    // Reset so that the next showing borrows afresh.
    borrowed_.reset();
}

void TFormLookLog::FormClose() {
    // The pane and the link pane get back what the table view paged with:
    // the link table pages through its own records again, and its commands
    // act on the records the user chose there.
    giveStateBack();
    // The database that was current when the window was shown comes back.
    const std::string current = state_.CurrentPaneRecord().DbName;
    // An empty shownDatabase_ skips reopening; an unchanged name avoids a needless reopen.
    if (!shownDatabase_.empty() && compareTextCp1251(current, shownDatabase_) != 0)
        OpenPaneDatabase(state_, shownDatabase_);
}

void TFormLookLog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The grids take their last size while the window is shown, not always
    // with a resize of their own: they are fitted once it is on screen.
    QTimer::singleShot(0, this, [this] {
        // The deferred call may run after the window was closed again; it then does nothing.
        if (!isVisible())
            return;
        if (tableShown_)
            fitTable();
        else
            layoutFileGrid();
    });
}

void TFormLookLog::closeEvent(QCloseEvent *event) {
    // The close box runs the exit step here: a close() asked for while the
    // window is already closing would do nothing, so the window would stay.
    askToRewriteLog();
    FormClose();
    QDialog::closeEvent(event);
}

void TFormLookLog::FindKeyEditTimerTimer() {
    // The empty first entry makes each list index equal its grid row, title at 0; the search
    // starts from the current data row.
    std::vector<QString> dates{QString()};
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        dates.push_back(StringGrid1->Cells(0, r));
    StringGrid1->FocusCell(
        1, LogFileKeyRow(dates, std::max(1, StringGrid1->Row()), FindKeyEdit->text()));
}

// --- table view ---

bool TFormLookLog::readWorksheet(TStringList &copy) {
    // An empty list is filled from the server; a filled one is reused, which is how the two
    // worksheets stay cached until PanelLinkBottomDblClick clears them.
    if (copy.IsEmpty())
        GetServerTextFile(
            "10", state_.Settings.Text(Key("NameDbnLog")),
            [this] {
                std::string name = state_.Settings.Text(Key("LogWssShow"));
                // A name without a dot gets the .wss extension: "logcols" becomes "logcols.wss",
                // while "a.txt" stays as it is.
                if (name.find('.') == std::string::npos)
                    name += ".wss";
                return name;
            }(),
            copy);
    return !copy.IsEmpty();
}

// Rows of the default height fill the grid, the pixels left over given one
// by one to the rows from the top; column 4 takes the width the others leave,
// columns 5 to 7 and a last column beyond them stay hidden.
void TFormLookLog::layoutTable(bool sized) {
    // The floor of 1 keeps the division below from dividing by zero.
    const int rowHeight = std::max(1, StrgTabLink->verticalHeader()->defaultSectionSize());
    // Before the window is first shown its grid has no size yet: the window's own size counts.
    const int height = sized ? StrgTabLink->viewport()->height()
                             : this->height() - PanelLinkBottom->sizeHint().height() -
                                   StrgTabLink->horizontalHeader()->height() - 8;
    // Example: a 200-pixel viewport with 30-pixel rows fits 6 rows; the 20 pixels left over give
    // each row 3 more and the first 2 rows one more again, so 2×34 + 4×33 = 200.
    const int fit = height / rowHeight;
    StrgTabLink->SetRowCount(std::max(2, fit));
    // With one fitting row or none, the two rows keep their default heights.
    if (fit > 1) {
        const int rows = StrgTabLink->RowCount();
        const int leftover = height - rowHeight * rows;
        for (int r = 0; r < rows; ++r)
            StrgTabLink->setRowHeight(r,
                                      rowHeight + leftover / rows + (r < leftover % rows ? 1 : 0));
    }
    const int columns = StrgTabLink->ColCount();
    int used = 0;
    // Column 4 counts 0 towards used because its width is set after the loop from what the other
    // columns leave.
    for (int c = 0; c < columns; ++c) {
        int width = 0;
        if (c == 0)
            width = 20;
        else if (c <= 2)
            width = 70;
        else if (c == 3)
            width = 100;
        else if (c > 7 && c < columns - 1)
            width = 70;
        if (c != 4)
            StrgTabLink->setColumnWidth(c, width);
        used += width;
    }
    if (columns > 4) {
        const int client = sized ? StrgTabLink->viewport()->width()
                                 : width() - PanelDG2ScrollBar->sizeHint().width() - 8;
        // Example: 6 columns use 20+70+70+100 = 260 pixels; a 700-pixel viewport gives column 4
        // 700−260−8 = 432, never below 100.
        StrgTabLink->setColumnWidth(4, std::max(100, client - used - 8));
    }
}

// A new size that changes the number of rows reads the page again from the
// record of its first row. A resize while the page is read (a request lets
// the window resize) is fitted once the read has ended.
void TFormLookLog::fitTable() {
    // A call that comes in while the page is read (the read lets events run) only asks the running
    // call to lay out again.
    if (fitting_) {
        refit_ = true;
        return;
    }
    fitting_ = true;
    do {
        refit_ = false;
        // Read before layoutTable changes the rows, so the new page starts with the record the old
        // first row held; a negative value becomes 0.
        const int first = std::max(0, StrgTabLink->Objects(1, 1));
        layoutTable(true);
        // continue jumps to the loop test: an unchanged row count ends the loop unless another
        // resize came in meanwhile.
        if (StrgTabLink->RowCount() == pageRows_)
            continue;
        if (IsRequestInProgressMy()) {
            // A request under way (a page being read, or another window's):
            // the page is read again once it has ended.
            QTimer::singleShot(50, this, [this] {
                if (tableShown_ && isVisible())
                    fitTable();
            });
            break;
        }
        // pageRows_ is updated inside readPage, so the next pass compares with the page just read.
        readPage(first);
    } while (refit_);
    fitting_ = false;
}

void TFormLookLog::layoutFileGrid() {
    // 60 pixels, or what a whole date needs at a larger font.
    const int date =
        std::max(60, StringGrid1->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 10);
    StringGrid1->setColumnWidth(0, date);
    StringGrid1->setColumnWidth(1, 150);
    // The rest less the four grid lines, at least 300.
    StringGrid1->setColumnWidth(2,
                                std::max(300, StringGrid1->viewport()->width() - date - 150 - 4));
    StringGrid1->setColumnWidth(3, 0);
}

std::string TFormLookLog::tableFormat() const {
    // leadingFormat_ is the default or the filter's prefix; columnFormat_ comes from the worksheet
    // or the filter's columns.
    return leadingFormat_ + columnFormat_;
}

bool TFormLookLog::showTable() {
    Panel1->hide();
    PanelForTab->show();
    const std::string logDb = state_.Settings.Text(Key("NameDbnLog"));
    setWindowTitle(createdCaption_);
    // Without a worksheet name the grid stays empty and the window still shows, so this path
    // returns true.
    if (state_.Settings.Text(Key("LogWssShow")).empty()) {
        // No columns to show: the caption still names the log database and
        // its highest record number.
        TStringList answer;
        const int maxMfn = RequestMaxMfn(logDb, answer) == 1 && !answer.IsEmpty()
                               ? std::max(0, StrToIntOrZero(answer[0]) - 1)
                               : 0;
        setTableCaption(logDb, maxMfn);
        return true;
    }
    // The log database is opened in the current pane before any read; on failure below, FormClose
    // reopens the database shown over.
    OpenPaneDatabase(state_, logDb);
    if (!readWorksheet(tableWorksheet_))
        return false;
    const std::vector<TLogColumn> columns = ReadLogWorksheet(tableWorksheet_);
    // Column 0 has no title: the code reads each row's record number from its object slot.
    StrgTabLink->SetColCount(static_cast<int>(columns.size()) + 1);
    for (int c = 1; c <= static_cast<int>(columns.size()); ++c)
        StrgTabLink->SetCellText(c, 0, AnsiToWide(columns[static_cast<std::size_t>(c - 1)].Title));
    columnFormat_ = LogColumnFormat(columns);
    // Not yet visible on a first showing, so the window's own size sizes the grid.
    layoutTable(isVisible());
    state_.Views.LinkRowFormat = columnFormat_;
    state_.Link.KeyColumn = 1;
    // Kept so that each filter builds on the unfiltered query instead of on the previous filter.
    logQuery_ = LogQuery(state_);
    state_.Link.Query = logQuery_;
    TEntryContext &pane = state_.CurrentPaneRecord();
    pane.QueryFlag = 1;
    pane.HitTotal = 1;
    pane.TableRows.Clear();
    pane.TablePosition = 0;
    state_.Link.PortionSort = false;
    state_.Link.TableEnd = false;
    readPage(0);
    StrgTabLink->FocusCell(1, 1);
    {
        // Signals blocked so the cleared text does not start a key search.
        const QSignalBlocker quiet(FindKeyLink);
        FindKeyLink->clear();
    }
    setTableCaption(logDb, pane.MaxMfn);
    // Set last, so viewport resizes during setup do not call fitTable.
    tableShown_ = true;
    return true;
}

void TFormLookLog::setTableCaption(const std::string &logDb, int maxMfn) {
    setWindowTitle(createdCaption_ + QStringLiteral(" по БД ") + AnsiToWide(logDb) +
                   QStringLiteral(" (") + QString::number(maxMfn) + u')');
}

void TFormLookLog::readPage(int start) {
    TEntryContext &pane = state_.CurrentPaneRecord();
    pane.QueryFlag = 1;
    pane.HitTotal = 1;
    // Remembers the row count the page was read for; fitTable compares it with the fitted count.
    pageRows_ = StrgTabLink->RowCount();
    ReadLogTablePage(state_, *table_, start, state_.Link.Query, {}, tableFormat());
    enablePaging();
}

void TFormLookLog::enablePaging() {
    const int last = StrgTabLink->RowCount() - 1;
    const TEntryContext &pane = state_.CurrentPaneRecord();
    // Next is enabled when the last row holds a positive value in column 1's object slot; Prev
    // when the first row holds one of at least 1 and the pane's table rows are not empty.
    LinkTabNextButton->setEnabled(last >= 1 && StrgTabLink->Objects(1, last) > 0);
    LinkTabPrevButton->setEnabled(StrgTabLink->Objects(1, 1) >= 1 && !pane.TableRows.IsEmpty());
}

void TFormLookLog::emptyFindKeyLink() {
    // Blocking the signals keeps the cleared text from restarting FindKeyLinkTimer.
    const QSignalBlocker quiet(FindKeyLink);
    FindKeyLink->clear();
}

void TFormLookLog::moveTable(TLogTableMove move) {
    MoveLogTable(state_, *table_, move, tableFormat());
    enablePaging();
}

void TFormLookLog::LinkTabNextButtonClick() {
    // Paging is ignored while a request is under way.
    if (IsRequestInProgressMy())
        return;
    emptyFindKeyLink();
    // The held button's repeated clicks must not keep putting the step off.
    if (!NextButtonTimer->isActive())
        NextButtonTimer->start();
}

void TFormLookLog::NextButtonTimerTimer() {
    // Checked again because a request may have started during the 100 ms wait.
    if (!IsRequestInProgressMy())
        moveTable(TLogTableMove::Next);
}

void TFormLookLog::LinkTabPrevButtonClick() {
    if (IsRequestInProgressMy())
        return;
    moveTable(TLogTableMove::Prev);
    emptyFindKeyLink();
    StrgTabLink->setFocus();
}

bool TFormLookLog::eventFilter(QObject *watched, QEvent *event) {
    // Returning true eats the key, so the grid does not move its own selection as well.
    if (watched == StrgTabLink && event->type() == QEvent::KeyPress)
        return StrgTabLinkKeyDown(static_cast<QKeyEvent *>(event)->key());
    if (event->type() == QEvent::Resize) {
        if (watched == StrgTabLink->viewport() && tableShown_)
            fitTable();
        else if (watched == StringGrid1->viewport())
            layoutFileGrid();
    }
    return QDialog::eventFilter(watched, event);
}

bool TFormLookLog::StrgTabLinkKeyDown(int key) {
    // During a request every key is eaten, so the selection cannot move under a page being read.
    if (IsRequestInProgressMy())
        return true;
    const int row = StrgTabLink->Row();
    const int last = StrgTabLink->RowCount() - 1;
    // The row selected after the move, as the grid's own key leaves it.
    int select = row;
    switch (key) {
    case Qt::Key_PageUp:
        // PageUp pages only from the first row; elsewhere it just selects row 1, as PageDown
        // selects the last row.
        if (row == 1)
            moveTable(TLogTableMove::PageUp);
        select = 1;
        break;
    case Qt::Key_PageDown:
        if (row == last)
            moveTable(TLogTableMove::PageDown);
        select = last;
        break;
    case Qt::Key_Home:
        moveTable(TLogTableMove::Home);
        select = 1;
        break;
    case Qt::Key_Up:
        // Up and Down inside the page are left to the grid; at an edge the table moves one line
        // and the row stays. Example: with RowCount 10, Down on row 9 moves by one line and row 9
        // stays selected.
        if (row > 1)
            return false;
        moveTable(TLogTableMove::LineUp);
        break;
    case Qt::Key_Down:
        if (row < last)
            return false;
        moveTable(TLogTableMove::LineDown);
        break;
    default:
        return false;
    }
    // The column is kept but never below 1, so focus never lands on column 0.
    StrgTabLink->FocusCell(std::max(1, StrgTabLink->Col()), std::max(1, select));
    emptyFindKeyLink();
    return true;
}

void TFormLookLog::StringGrid1MouseMove(int x, int y) {
    ShowClippedTextHint(StringGrid1, x, y, this);
}

void TFormLookLog::StrgTabLinkMouseMove(int x, int y) {
    ShowClippedTextHint(StrgTabLink, x, y, this);
}

void TFormLookLog::FindKeyLinkTimerTimer() {
    const int row = LogTableKeySearch(state_, *table_, FindKeyLink->text(), tableFormat());
    // Example: a search result of 0 selects row 1; a result of 50 in a 10-row grid selects row 9.
    StrgTabLink->FocusCell(1, std::clamp(row, 1, StrgTabLink->RowCount() - 1));
    enablePaging();
}

void TFormLookLog::SpeedButtonFiltrClick() {
    // Reset before any check, so even a cancelled filter leaves the default prefix.
    leadingFormat_ = "&uf('+1'),";
    const std::string logDb = state_.Settings.Text(Key("NameDbnLog"));
    if (state_.Settings.Text(Key("LogWssShow")).empty())
        return;
    OpenPaneDatabase(state_, logDb);
    // The filter's columns and the titles given to FormMaskLog are built once and reused while
    // filterWorksheet_ stays cached.
    if (filterWorksheet_.IsEmpty()) {
        if (!readWorksheet(filterWorksheet_)) {
            msgbox::error(MessageCaption(140, false),
                          MessageTable().Message(139) + u' ' +
                              AnsiToWide(state_.Settings.Text(Key("LogWssShow"))));
        }
        const std::vector<TLogColumn> columns = ReadLogWorksheet(filterWorksheet_);
        filterColumnFormat_ = LogColumnFormat(columns);
        filterColumns_ = LogFilterColumns(columns);
        QStringList titles;
        for (const TLogColumn &column : filterColumns_)
            titles.append(AnsiToWide(column.Title));
        FormMaskLog->SetTitles(titles);
    }
    // Any result other than 1 leaves the query and the page as they were.
    if (FormMaskLog->exec() != 1)
        return;
    {
        const QSignalBlocker quiet(FindKeyLink);
        FindKeyLink->clear();
    }
    const TLogFilter filter = BuildLogFilter(filterColumns_, FormMaskLog->Values());
    // The filter in words labels the table and is hidden when it is empty.
    PanelFiltrName->setText(filter.InWords);
    PanelFiltrName->setVisible(!filter.InWords.isEmpty());
    TEntryContext &pane = state_.CurrentPaneRecord();
    pane.QueryFlag = 1;
    pane.TableRows.Clear();
    pane.TablePosition = 0;
    state_.Link.PortionSort = false;
    state_.Link.TableEnd = false;
    // Built from logQuery_, so a new filter replaces the previous one.
    state_.Link.Query = LogLinkQuery(logQuery_, filter);
    state_.Link.KeyColumn = 1;
    leadingFormat_ = LogLeadingFormat(filter);
    // The filter's columns format the rows from now on.
    columnFormat_ = "," + filterColumnFormat_;
    // The page is read from the start of the filtered records.
    readPage(0);
    StrgTabLink->FocusCell(1, 1);
}

void TFormLookLog::PanelLinkBottomDblClick() {
    tableWorksheet_.Clear();
    filterWorksheet_.Clear();
}

void TFormLookLog::SpeedButtonLookClick() {
    const int row = StrgTabLink->Row();
    // Column 0's object slot holds the record number; the title row or an empty row gives 0 and
    // nothing happens.
    const int mfn = row >= 1 ? StrgTabLink->Objects(0, row) : 0;
    if (mfn <= 0 || !viewer_)
        return;
    state_.Viewer.ViewMfns.Clear();
    state_.Viewer.ViewMfns.Append("1");
    // The list holds "1" then the record number, the same shape the save request uses.
    state_.Viewer.ViewMfns.Append(std::to_string(mfn));
    state_.Viewer.ViewMode = 1;
    state_.Viewer.Query.Clear();
    const std::string logDb = state_.Settings.Text(Key("NameDbnLog"));
    // The log database is opened so the viewer and the pane act on it.
    OpenPaneDatabase(state_, logDb);
    viewer_->HideReaderBookAnalogButtons();
    // Shown modally: a viewer shown without waiting would take no input
    // under this modal window.
    viewer_->ShowRecordsModal(logDb, state_.Viewer.ViewMfns, nullptr);
}

void TFormLookLog::SpeedButtonSaveClick() {
    const int row = StrgTabLink->Row();
    const int mfn = row >= 1 ? StrgTabLink->Objects(0, row) : 0;
    if (mfn <= 0)
        return;
    TStringList mfns;
    mfns.Append("1");
    mfns.Append(std::to_string(mfn));
    TStringList answer;
    // Each record is formatted with "@" from the current pane's database, which showTable set to
    // the log database.
    RequestFormatRecords(state_.CurrentPaneRecord().DbName, mfns, "@", answer);
    TStringList lines;
    // The answer's first line is skipped; each further line is converted from UTF-8 to 8-bit text.
    for (int i = 1; i < answer.Count(); ++i)
        lines.Append(Utf8ToAnsiText(answer[i]));
    const QString chosen =
        FileDialog::getSaveFileName(this, {}, WorkFolder(), QStringLiteral("(.htm) (*.htm)"));
    // A cancelled file dialog writes nothing.
    if (chosen.isEmpty())
        return;
    // LogHtmFileName turns the chosen name into the file name written.
    const QString name = LogHtmFileName(chosen);
    if (!WriteTableFile(name, lines))
        msgbox::error(MessageCaption(140, false), FileNotWrittenText(name));
}
