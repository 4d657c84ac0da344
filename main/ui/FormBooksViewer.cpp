// The viewer area of the main window: the navigator button of the service
// tool bar, the panes' view buttons and the double clicks of their grids,
// which hand the pane's records to the record viewer.
#include "FormBooks.h"
#include "FormBooksControls.h"
#include "GridAdapter.h"
#include "PaneWidgets.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/LeftDoubleClick.h"
#include "controls/MyAdvStringGrid.h"
#include "main/MarkedBuffer.h"
#include "main/PaneChoice.h"
#include "main/PaneDatabase.h"
#include "main/PaneViewer.h"
#include "main/RecordMarks.h"
#include "server/Commands.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

using namespace books_ui;

void TFormBooks::createViewerCommands() {
    // The navigator's button stands before the help button.
    ToolNavigator = addToolButton(ToolBarService, "ToolNavigator", QStringLiteral("Web-навигатор"),
                                  QStyle::SP_DirLinkIcon);
    if (auto *row = qobject_cast<QBoxLayout *>(ToolBarService->layout())) {
        row->removeWidget(ToolNavigator);
        row->insertWidget(row->indexOf(HelpToolButton), ToolNavigator);
    }
    connect(ToolNavigator, &QToolButton::clicked, this, &TFormBooks::ToolNavigatorClick);

    TimerDBLCLC = new QTimer(this);
    TimerDBLCLC->setObjectName("TimerDBLCLC");
    TimerDBLCLC->setInterval(300);
    TimerDBLCLC->setSingleShot(true);
    connect(TimerDBLCLC, &QTimer::timeout, this, &TFormBooks::TimerDBLCLCTimer);
    TimerDbl = new QTimer(this);
    TimerDbl->setObjectName("TimerDbl");
    TimerDbl->setInterval(100);
    TimerDbl->setSingleShot(true);
    connect(TimerDbl, &QTimer::timeout, this, &TFormBooks::TimerDblTimer);

    connect(ToolButtonLook1, &QToolButton::clicked, this, &TFormBooks::ToolButtonLook1Click);
    connect(ToolButtonLook2, &QToolButton::clicked, this, &TFormBooks::BitBtnLook2Click);
    connect(ToolButtonDel, &QToolButton::clicked, this, &TFormBooks::ToolButtonDelClick);
    connect(ToolButtonLookLink, &QToolButton::clicked, this, &TFormBooks::BitBtnLookLinkClick);
    const std::pair<TMyAdvStringGrid *, void (TFormBooks::*)(int)> doubleClicks[] = {
        {StrG1, &TFormBooks::StrG1DblClick},       {StrgTab, &TFormBooks::StrgTabDblClick},
        {StrgTab2, &TFormBooks::StrgTab2DblClick}, {StrG2, &TFormBooks::StrG2DblClick},
        {StrgLink, &TFormBooks::StrgLinkDblClick}, {StrgTabLink, &TFormBooks::StrgTabLinkDblClick}};
    for (const auto &[grid, handler] : doubleClicks)
        new TLeftDoubleClick(
            grid, [this, handler](const QModelIndex &index) { (this->*handler)(index.row()); });
}

void TFormBooks::ToolNavigatorClick() {
    // The navigator reads its start page from the server.
    if (RequestRunning())
        return;
    if (subsystems_.Navigator)
        subsystems_.Navigator->Browse();
}

// Shows the viewer with the records the state's viewer lists name; with
// nothing to show the viewer is closed.
void TFormBooks::showViewer() {
    if (!subsystems_.Viewer)
        return;
    if (state_.Viewer.ViewMode == 0) {
        subsystems_.Viewer->Close();
        return;
    }
    const bool provision = ToolButtonKum->isVisibleTo(this) && ToolButtonKum->isChecked();
    subsystems_.Viewer->ShowRecords(state_.Viewer.ViewMode, provision ? "1" : "");
}

// The view commands and double clicks read the records they show: while a
// request of another window runs they do nothing.
void TFormBooks::ToolButtonLook1Click() {
    if (RequestRunning())
        return;
    state_.GridCode = StrG1->isVisibleTo(PanelLeft) ? 2 : 1;
    state_.Views.RecordSourceKind = state_.GridCode;
    ShowLeftPaneRecords();
    update();
}

bool TFormBooks::ShowLeftPaneRecords() {
    const bool terms = StrG1->isVisibleTo(PanelLeft);
    const bool shown = PrepareLeftPaneView(
        state_, terms,
        terms ? static_cast<const TGridAccess &>(panes_->LeftTerms) : panes_->LeftTable);
    showViewer();
    ActivatePaneColours(kLeftPane);
    update();
    return shown;
}

bool TFormBooks::ShowRightPaneRecords() {
    state_.GridCode = 3;
    const bool shown = PrepareRightPaneView(state_, panes_->RightTable);
    showViewer();
    update();
    ActivatePaneColours(kRightPane);
    return shown;
}

// The right term list's view shows the marked-records window, which comes
// with the marks; the table shows its records.
void TFormBooks::BitBtnLook2Click() {
    if (RequestRunning())
        return;
    state_.CurrentPane = kRightPane;
    ActivatePaneColours(kRightPane);
    if (StrG2->isVisibleTo(PanelRight)) {
        state_.GridCode = 4;
        if (subsystems_.Viewer)
            subsystems_.Viewer->Close();
        showChosenRecords(state_.Marks[kRightPane].MarkedTerms.IsEmpty()
                              ? static_cast<int>(TMarkedBufferKind::CurrentTerm)
                              : static_cast<int>(TMarkedBufferKind::Marked));
        return;
    }
    ShowRightPaneRecords();
}

std::string TFormBooks::LeftCurrentTerm() const {
    const int row = StrG1->Row();
    return StrG1->isVisibleTo(PanelLeft) && row >= 1 ? WideToAnsi(StrG1->Cells(2, row))
                                                     : std::string();
}

void TFormBooks::ToolButtonDelClick() {
    if (!subsystems_.Batch || RequestRunning())
        return;
    // The server's global variables of the session are emptied first.
    TStringList ignored;
    RequestFormatRecord(state_.CurrentPaneRecord().DbName, 1, "&uf('+1'),", ignored);
    TPaneViewsState &v = state_.Views;
    const std::string database = state_.Pane(kRightPane).DbName;
    // The deletion worksheets of the database chosen in the transfer pane.
    CopyTransferItemLists(state_.Settings, DatabaseKind(state_.Settings, database), v.Transfer);
    state_.CurrentPane = kRightPane;
    const int item = v.RightItemIndex;
    const auto itemText = [item](const TStringList &list) {
        return item >= 0 && item < list.Count() ? list[item] : std::string();
    };
    const std::string worksheet = itemText(v.Transfer.DeleteTables);
    const std::string job = itemText(v.Transfer.DeleteJobs);
    const QString caption = AnsiToWide(itemText(v.Transfer.DeleteCaptions));
    const TStringList chosen = state_.RightMarkedRecords;
    const bool terms = StrG2->isVisibleTo(PanelRight);
    const int termRow = StrG2->Row();
    const std::string term = terms && termRow >= 1 ? WideToAnsi(StrG2->Cells(2, termRow)) : "";
    const int tableRow = StrgTab2->Row();
    const TMarkedBuffer buffer =
        PrepareMarkedBuffer(state_, TMarkedBufferKind::Marked, terms, term,
                            tableRow >= 1 ? StrgTab2->Objects(0, tableRow) : 0);
    if (!worksheet.empty()) {
        // The records chosen before, else those the buffer found.
        std::vector<int> mfns;
        for (const auto &line : chosen)
            if (StrToIntOrZero(line.text) > 0)
                mfns.push_back(StrToIntOrZero(line.text));
        if (mfns.empty())
            for (const auto &line : buffer.Lines)
                if (line.object > 0)
                    mfns.push_back(line.object);
        // The work programme of the search pane's current term can go alone.
        const auto &s = state_.Settings;
        const bool workProgramme =
            s.On(Key("DelWPAble")) &&
            cp1251UpperCase(v.RightPrefix) == cp1251UpperCase(s.Text(Key("PrefWPDel")));
        const std::string leftTerm = LeftCurrentTerm();
        subsystems_.Batch->ShowDataDeletion(database, worksheet, job, mfns, caption,
                                            workProgramme ? &leftTerm : nullptr);
    }
    ActivatePaneColours(kRightPane);
}

void TFormBooks::showChosenRecords(int kind) {
    if (!subsystems_.Batch)
        return;
    const bool terms = StrG2->isVisibleTo(PanelRight);
    const int termRow = StrG2->Row();
    const std::string term = terms && termRow >= 1 ? WideToAnsi(StrG2->Cells(2, termRow)) : "";
    const int tableRow = StrgTab2->Row();
    const int mfn = tableRow >= 1 ? StrgTab2->Objects(0, tableRow) : 0;
    // The current term's records join the chosen records that corrections take.
    const bool termUsed = kind != static_cast<int>(TMarkedBufferKind::Marked) ||
                          state_.Marks[kRightPane].MarkedTermQuery.IsEmpty();
    if (!term.empty() && termUsed) {
        if (const TSearchQuery part = TermQueryPart(state_.Views.RightPrefix, term); !part.Ok()) {
            msgbox::warning(MessageCaption(138, false), ValueRefusalText(part.Refusal(), false));
            return;
        }
    }
    const TMarkedBuffer buffer =
        PrepareMarkedBuffer(state_, static_cast<TMarkedBufferKind>(kind), terms, term, mfn);
    if (buffer.Lines.IsEmpty()) {
        state_.RightMarkedRecords = buffer.RecordsBefore;
        msgbox::error(MessageCaption(140), QStringLiteral("Нет отмеченных записей для просмотра."));
        return;
    }
    // The filter searches within the marked terms' records, or the current term's.
    TSearchQuery paneQuery = state_.Marks[kRightPane].MarkedTermQuery;
    if (paneQuery.IsEmpty() && !term.empty())
        paneQuery = TermQueryPart(state_.Views.RightPrefix, term);
    if (subsystems_.Batch->ShowMarkedRecords(buffer.Lines, state_.RightMarkedRecords, paneQuery) !=
        1) {
        state_.RightMarkedRecords = buffer.RecordsBefore;
        return;
    }
    if (!KeepTermsOfChosenRecords(state_, buffer)) {
        BitBtnNoSel2Click();
    } else if (terms) {
        // The marks of the rows shown follow the terms left.
        const TStringList &marked = state_.Marks[kRightPane].MarkedTerms;
        for (int row = 1; row < StrG2->RowCount(); ++row)
            if (!StrG2->Cells(2, row).isEmpty())
                StrG2->SetCellText(0, row,
                                   marked.IndexOf(WideToAnsi(StrG2->Cells(2, row))) >= 0
                                       ? QStringLiteral("1")
                                       : QString());
    }
    const QString purpose =
        ChosenRecordsPurpose(state_, ToolButtonDel->isVisible(), ToolButtonAdd->isVisible());
    if (state_.Settings.On(Key("ShowMes")) && !purpose.isEmpty())
        msgbox::warning(MessageCaption(138, false), purpose);
    ShowMarkCount(kRightPane, state_.RightMarkedRecords.Count());
}

void TFormBooks::BitBtnLookLinkClick() {
    if (RequestRunning())
        return;
    const bool brief = StrgLink->isVisibleTo(PanelLink);
    state_.GridCode = brief ? 5 : 0;
    const std::string remembered = state_.Pane(kLinkPane).DbName;
    const bool provision = ToolButtonKum->isVisibleTo(this) && ToolButtonKum->isChecked();
    std::string rowDatabase;
    PrepareLinkPaneView(state_, brief,
                        brief ? static_cast<const TGridAccess &>(panes_->LinkBrief)
                              : panes_->LinkTable,
                        provision, &rowDatabase);
    // A provision row of another catalogue database is read in its own
    // database; the link pane gets its own back once the viewer has read it.
    if (!rowDatabase.empty())
        OpenPaneDatabase(state_, rowDatabase);
    showViewer();
    ActivatePaneColours(kLinkPane);
    state_.CurrentPane = kLinkPane;
    if (QString::fromStdString(state_.Pane(kLinkPane).DbName)
            .compare(QString::fromStdString(remembered), Qt::CaseInsensitive) != 0)
        OpenPaneDatabase(state_, remembered);
    update();
}

// A double click in the left grids waits 300 ms, so that the click's own
// selection (and the link pane's refill it starts) comes first.
void TFormBooks::StrG1DblClick(int) {
    if (!RequestRunning())
        TimerDBLCLC->start();
}

void TFormBooks::StrgTabDblClick(int) {
    if (!RequestRunning())
        TimerDBLCLC->start();
}

// Only the table opens the viewer: a double click in the term list opens nothing.
void TFormBooks::TimerDBLCLCTimer() {
    TimerDBLCLC->stop();
    state_.CurrentPane = kLeftPane;
    if (StrgTab->isVisibleTo(PanelLeft) && CurrentRowMfn(panes_->LeftTable) > 0)
        ShowLeftPaneRecords();
    (StrgTab->isVisibleTo(PanelLeft) ? StrgTab : StrG1)->setFocus();
    if (subsystems_.Viewer)
        subsystems_.Viewer->Raise();
}

void TFormBooks::StrgTab2DblClick(int row) {
    if (row < StrgTab2->FixedRows() || RequestRunning())
        return;
    ShowRightPaneRecords();
}

void TFormBooks::StrgLinkDblClick(int row) {
    if (row < StrgLink->FixedRows() || RequestRunning() || CurrentRowMfn(panes_->LinkBrief) <= 0)
        return;
    BitBtnLookLinkClick();
    StrgLink->setFocus();
    if (subsystems_.Viewer)
        subsystems_.Viewer->Raise();
}

void TFormBooks::StrgTabLinkDblClick(int row) {
    if (RequestRunning())
        return;
    dblMouseDownAttached_ = false;
    TimerDbl->start();
    if (row < StrgTabLink->FixedRows() || CurrentRowMfn(panes_->LinkTable) <= 0)
        return;
    BitBtnLookLinkClick();
    StrgTabLink->setFocus();
    if (subsystems_.Viewer)
        subsystems_.Viewer->Raise();
}

// The right term list's double click belongs to the marked-records window;
// until that window comes, it only makes the term list the current grid.
void TFormBooks::StrG2DblClick(int row) {
    if (RequestRunning())
        return;
    dblMouseDownAttached_ = false;
    if (subsystems_.Viewer)
        subsystems_.Viewer->Close();
    state_.GridCode = 4;
    state_.CurrentPane = kRightPane;
    // A marked row's term joins the chosen records; another row's is only shown.
    const bool marked = row >= 1 && StrToIntOrZero(WideToAnsi(StrG2->Cells(0, row))) != 0;
    showChosenRecords(
        static_cast<int>(marked ? TMarkedBufferKind::AddTerm : TMarkedBufferKind::CurrentTerm));
    TimerDbl->start();
}

void TFormBooks::TimerDblTimer() {
    TimerDbl->stop();
    dblMouseDownAttached_ = true;
}

// While TimerDbl runs after a double click of the link table or the right
// term list, further presses there do not toggle marks. (The second press of
// the double click itself never toggles there.)
bool TFormBooks::MarkMouseDownAttached(const TMyAdvStringGrid *grid) const {
    return dblMouseDownAttached_ || (grid != StrgTabLink && grid != StrG2);
}
