// The value-choice window: creation, showing, the menu, dictionary, memo and
// tree pages, the search edit and OK. The rubricator page is in
// AdvEntryFormRub.cpp.
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/DialogHelpers.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/KeyboardLayout.h"
#include "common/MenuFiles.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/SortHelpers.h"
#include "common/TextEscapes.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/PageRepeat.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/ValueChoice.h"
#include "format/FormatRunner.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "worksheet/DictionViews.h"
#include "worksheet/ValueToolLogic.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/ValueTools.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QFontMetrics>
#include <algorithm>

namespace {

// Holds the one value-choice window, created on the first call of AdvEntryForm(). A QPointer
// becomes null when the form is destroyed, so the free functions below can test it without
// touching a deleted object.
QPointer<TAdvEntryForm> theForm;

// The term grid as the dictionary view writes it.
class TTermGridAccess : public TGridAccess {
public:
    // Keeps the grid without owning it. The form owns both the grid and this access object,
    // through termAccess_.
    explicit TTermGridAccess(TMyAdvStringGrid *grid) : grid_(grid) {}
    int ColCount() const override { return grid_->ColCount(); }
    void SetColCount(int count) override { grid_->SetColCount(count); }
    int RowCount() const override { return grid_->RowCount(); }
    void SetRowCount(int count) override { grid_->SetRowCount(count); }
    int FixedRows() const override { return grid_->FixedRows(); }
    void SetFixedRows(int count) override { grid_->SetFixedRows(count); }
    QString Cells(int column, int row) const override { return grid_->Cells(column, row); }
    // An empty text for a cell that has no item yet is dropped. Clearing the rows past the
    // dictionary's end therefore creates no items that would only hold nothing.
    void SetCell(int column, int row, const QString &text) override {
        if (text.isEmpty() && !grid_->item(row, column))
            return;
        grid_->SetCellText(column, row, text);
    }
    int Objects(int column, int row) const override { return grid_->Objects(column, row); }
    // A zero object is dropped for a negative index or for a cell with no item, for the same
    // reason. A non-zero object always goes through to the grid.
    void SetObject(int column, int row, int object) override {
        if (object == 0 && (row < 0 || column < 0 || !grid_->item(row, column)))
            return;
        grid_->SetObject(column, row, object);
    }
    // Widths for columns the grid does not have are ignored.
    void SetColWidth(int column, int width) override {
        if (column >= 0 && column < grid_->ColCount())
            grid_->setColumnWidth(column, width);
    }
    int Col() const override { return grid_->Col(); }
    int Row() const override { return grid_->Row(); }
    // Moves the current cell and keeps the current column. When there is no current column (Col()
    // is -1), it uses column 0. Rows outside the grid are ignored.
    void SetRow(int row) override {
        if (row >= 0 && row < grid_->RowCount())
            grid_->FocusCell(std::max(0, grid_->Col()), row);
    }

private:
    TMyAdvStringGrid *grid_;
};

TMyAdvStringGrid *makeListGrid(QWidget *parent, const char *name) {
    // The menu finds rows by key only through the search edit of a key
    // column, and the term grid hands typed letters to the search edit.
    auto *grid = new TListStringGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    // Two columns, and one fixed title row above one body row. Each page sets the real row count
    // when it fills the grid.
    grid->SetColCount(2);
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    // A click on a title sorts at most: the chosen row stays current for OK.
    grid->SetFixedCellsKeepCurrent(true);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are 19 px high. The constructor changes this when the localized font size is not 8.
    grid->verticalHeader()->setDefaultSectionSize(19);
    // Only the left button makes a row current, the one OK gives. Installed
    // before the window's own filter, which sees every press first (a lent
    // grid turns lilac at a press of any button).
    new TLeftButtonSelectsFilter(grid);
    return grid;
}

// Every page gets its layout here. pageLayout() casts each page's layout back to QVBoxLayout, so
// no page may get a layout of another kind.
QVBoxLayout *pageBox(QWidget *page) {
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

// Always returns a reference. When no ini file is loaded, a static default-constructed TIniFile is
// returned.
const TIniFile &libraryIni() {
    static const TIniFile none;
    return WsState().Ini ? *WsState().Ini : none;
}

} // namespace

// Only tests for the form. Unlike AdvEntryForm(), it never creates it.
bool AdvEntryFormMade() {
    return !theForm.isNull();
}

bool AdvPromptDocked() {
    // True only while the form exists and its controls are docked into an inline host.
    return AdvEntryFormMade() && theForm->InlineDocked;
}

bool AdvPromptDockedIn(const TAdvInlineHost *host) {
    // Narrows AdvPromptDocked() to one host, so each host can tell whether the prompt is docked in
    // it and not in another.
    return AdvPromptDocked() && theForm->InlineHost == host;
}

// Deleting a null pointer does nothing, so this may be called when no form exists. The next
// AdvEntryForm() call then builds a new form.
void DestroyAdvEntryForm() {
    delete theForm;
}

TAdvEntryForm *AdvEntryForm() {
    // Created without a parent, so it lives until DestroyAdvEntryForm() deletes it.
    if (!theForm)
        theForm = new TAdvEntryForm;
    return theForm;
}

// Maps an input mode to a page of ModeNotebook. Modes 1 and 15 share the menu page 0, mode 2 gives
// the dictionary page 1, mode 3 the rubricator page 2, mode 4 the memo page 3 and mode 6 the tree
// page 4. Any other mode gives -1, and SelectModePage then prepares nothing.
int TAdvEntryForm::PageOfMode(int mode) {
    switch (mode) {
    case 1:
    case 15:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 6:
        return 4;
    default:
        return -1;
    }
}

TAdvEntryForm::TAdvEntryForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AdvEntryForm"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(518, 308);

    ModeNotebook = new QStackedWidget(this);
    ModeNotebook->setObjectName(QStringLiteral("ModeNotebook"));
    // The two arrays run in step. Page i gets names[i], and this order is the page index used by
    // PageOfMode, pageLayout() and every switch on currentIndex().
    const char *names[] = {"MNU", "TRM", "RUB", "Memo", "Tree"};
    QWidget **pages[] = {&MNU, &TRM, &RUB, &Memo, &Tree};
    for (int i = 0; i < 5; ++i) {
        *pages[i] = new QWidget;
        (*pages[i])->setObjectName(QString::fromLatin1(names[i]));
        pageBox(*pages[i]);
        ModeNotebook->addWidget(*pages[i]);
    }

    MNUStringGrid = makeListGrid(MNU, "MNUStringGrid");
    MNUStringGrid->setToolTip(QStringLiteral("@159"));
    MNUStringGrid->SetCellText(0, 0, QStringLiteral("@112"));
    MNUStringGrid->SetCellText(1, 0, QStringLiteral("@177"));
    // The filter is installed on both the grid and its viewport. Key presses arrive at the grid,
    // while mouse, wheel and resize events arrive at the viewport.
    MNUStringGrid->installEventFilter(this);
    MNUStringGrid->viewport()->installEventFilter(this);
    pageLayout(0)->addWidget(MNUStringGrid);

    auto *termBox = new QWidget(TRM);
    termBox->setObjectName(QStringLiteral("TRMBox"));
    auto *termRow = new QHBoxLayout(termBox);
    termRow->setContentsMargins(0, 0, 0, 0);
    termRow->setSpacing(0);
    TRMStringGrid = makeListGrid(termBox, "TRMStringGrid");
    TRMStringGrid->setToolTip(QStringLiteral("@585"));
    TRMStringGrid->SetCellText(0, 0, QStringLiteral("@709"));
    TRMStringGrid->SetCellText(1, 0, QStringLiteral("@176"));
    // The term grid holds only the one page of terms the dictionary view wrote. Moving through the
    // dictionary goes through the arrow buttons, the keys and the wheel, not a grid scroll bar.
    TRMStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TRMStringGrid->installEventFilter(this);
    TRMStringGrid->viewport()->installEventFilter(this);
    PanelTRMScrollBar = new QWidget(termBox);
    PanelTRMScrollBar->setObjectName(QStringLiteral("PanelTRMScrollBar"));
    PanelTRMScrollBar->setFixedWidth(16);
    auto *scroll = new QVBoxLayout(PanelTRMScrollBar);
    scroll->setContentsMargins(0, 0, 0, 0);
    TRMPrevButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMPrevButton->setObjectName(QStringLiteral("TRMPrevButton"));
    TRMPrevButton->setArrowType(Qt::UpArrow);
    TRMNextButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMNextButton->setObjectName(QStringLiteral("TRMNextButton"));
    TRMNextButton->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {TRMPrevButton, TRMNextButton}) {
        button->setFixedSize(16, 16);
    }
    scroll->addWidget(TRMPrevButton);
    scroll->addStretch();
    scroll->addWidget(TRMNextButton);
    termRow->addWidget(TRMStringGrid, 1);
    termRow->addWidget(PanelTRMScrollBar);
    pageLayout(1)->addWidget(termBox);

    buildRubricatorPage();

    AdvMemo = new QPlainTextEdit(Memo);
    AdvMemo->setObjectName(QStringLiteral("AdvMemo"));
    AdvMemo->setToolTip(QStringLiteral("Окно для ввода текущего элемента данных"));
    AdvMemo->installEventFilter(this);
    pageLayout(3)->addWidget(AdvMemo);

    AdvTreeView = new QTreeWidget(Tree);
    AdvTreeView->setObjectName(QStringLiteral("AdvTreeView"));
    AdvTreeView->setHeaderHidden(true);
    AdvTreeView->setIndentation(16);
    AdvTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the left button makes a node current, the one OK gives.
    new TLeftButtonSelectsFilter(AdvTreeView);
    AdvTreeView->installEventFilter(this);
    pageLayout(4)->addWidget(AdvTreeView);

    CntPanel = new QWidget(this);
    CntPanel->setObjectName(QStringLiteral("CntPanel"));
    OKBitBtn = new QPushButton(QStringLiteral("@311"), CntPanel);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    OKBitBtn->setToolTip(QStringLiteral("@381"));
    // Neither button becomes the default on focus, so Enter reaches the event filter, which
    // decides per page what Enter does.
    OKBitBtn->setAutoDefault(false);
    KeyLabel = new QLabel(QStringLiteral("@15"), CntPanel);
    KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
    QFont bold = KeyLabel->font();
    bold.setBold(true);
    KeyLabel->setFont(bold);
    KeyEdit = new QLineEdit(CntPanel);
    KeyEdit->setObjectName(QStringLiteral("KeyEdit"));
    // 255 matches the cut that prepareDictionPage makes on the current value before it puts the
    // value into the edit.
    KeyEdit->setMaxLength(255);
    KeyEdit->setToolTip(QStringLiteral("@382"));
    KeyEdit->installEventFilter(this);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), CntPanel);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    CancelBitBtn->setToolTip(QStringLiteral("@380"));
    CancelBitBtn->setAutoDefault(false);
    auto *bar = new QHBoxLayout(CntPanel);
    bar->addWidget(OKBitBtn);
    bar->addWidget(KeyLabel);
    bar->addWidget(KeyEdit, 1);
    bar->addWidget(CancelBitBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ModeNotebook, 1);
    layout->addWidget(CntPanel);

    // A single-shot 300 ms timer that KeyEditChange restarts on the dictionary and memo pages.
    // Those searches run once typing has paused for 300 ms, not at every letter.
    KeyEditTimer = new QTimer(this);
    KeyEditTimer->setObjectName(QStringLiteral("KeyEditTimer"));
    KeyEditTimer->setInterval(300);
    KeyEditTimer->setSingleShot(true);

    TRMStringGrid->horizontalHeader()->setStretchLastSection(true);

    // Read once, when the form is made. The value is 3 when the ini file has no entry.
    diction_.PagesPerPortion = libraryIni().ReadInteger("Main", "DictionPortion", 3);
    // diction_.Grid points into termAccess_, so the dictionary view may write the grid only while
    // the form exists.
    termAccess_ = std::make_unique<TTermGridAccess>(TRMStringGrid);
    diction_.Grid = termAccess_.get();
    // The dictionary view writes counts into column 0 and terms into column 1. The rest of this
    // file treats an empty column 0 as a row past the dictionary's end, and reads terms from
    // column 1.
    diction_.CountColumn = 0;
    diction_.FreeKey = 1;

    connect(OKBitBtn, &QPushButton::clicked, this, &TAdvEntryForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(KeyEdit, &QLineEdit::textChanged, this, [this] { KeyEditChange(); });
    connect(KeyEditTimer, &QTimer::timeout, this, &TAdvEntryForm::KeyEditTimerTimer);
    connect(ModeNotebook, &QStackedWidget::currentChanged, this,
            [this] { ModeNotebookPageChanged(); });
    for (TMyAdvStringGrid *grid : {MNUStringGrid, TRMStringGrid})
        new TLeftDoubleClick(grid, [this](const QModelIndex &index) {
            if (index.row() >= 1)
                OKBitBtnClick();
        });
    // A text cut by its column shows whole as the grid's hint, also while the
    // grid is lent to an editor's prompt.
    for (TMyAdvStringGrid *grid : {MNUStringGrid, TRMStringGrid})
        new TMouseMoveFilter(grid->viewport(),
                             [this, grid](int x, int y) { ShowClippedTextHint(grid, x, y, this); });
    // Only a click on the menu's title row is handled, to change the key column.
    connect(MNUStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (row == 0)
            menuHeaderClicked(column);
    });
    // Arrow clicks are ignored while a server request runs. After each scroll, the button states
    // and any read error are refreshed.
    const auto scrollBy = [this](int code) {
        if (IsRequestInProgressMy())
            return;
        ScrollDictionViewAdv(diction_, code, 0);
        dictionPageShown();
    };
    connect(TRMPrevButton, &QToolButton::clicked, this, [scrollBy] { scrollBy(kLineUp); });
    connect(TRMNextButton, &QToolButton::clicked, this, [scrollBy] { scrollBy(kLineDown); });
    // A press on the panel between the two buttons pages the terms while it is held.
    AttachPageRepeat(PanelTRMScrollBar, TRMStringGrid);
    // The search edit's hot keys: the paging keys go to the current page's
    // list, a scanned barcode is searched at once.
    RegisterKeyEdit(KeyEdit, {[this]() -> QWidget * {
                                  // Chooses the list that gets the paging keys for the current
                                  // page. On the rubricator page it is the table or the list,
                                  // whichever is shown. The memo page gets nullptr.
                                  switch (ModeNotebook->currentIndex()) {
                                  case 0:
                                      return MNUStringGrid;
                                  case 1:
                                      return TRMStringGrid;
                                  case 2:
                                      return RubNotebook->currentIndex() == 1
                                                 ? static_cast<QWidget *>(RubGrid)
                                                 : static_cast<QWidget *>(RubListBox);
                                  case 4:
                                      return AdvTreeView;
                                  default:
                                      return nullptr;
                                  }
                              },
                              [this] { KeyEditTimerTimer(); }});
    // Only a leaf accepts on double-click. A node with children is left to the tree's own
    // double-click handling.
    new TLeftDoubleClick(AdvTreeView, [this](const QModelIndex &index) {
        if (const QTreeWidgetItem *item = AdvTreeView->itemFromIndex(index);
            item && item->childCount() == 0)
            OKBitBtnClick();
    });

    // At size 8 nothing is rescaled. At any other size, rows and the grids' default column width
    // become twice the point size: for example, size 10 gives 20 px rows instead of 19.
    if (const int size = localizeLibraryForm(this); size != 8) {
        for (TMyAdvStringGrid *grid : {TRMStringGrid, MNUStringGrid}) {
            SetControlFontSize(grid, size);
            grid->verticalHeader()->setDefaultSectionSize(2 * size);
            grid->horizontalHeader()->setDefaultSectionSize(2 * size);
        }
        for (QWidget *w : {static_cast<QWidget *>(AdvMemo), static_cast<QWidget *>(AdvTreeView),
                           static_cast<QWidget *>(KeyEdit)})
            SetControlFontSize(w, size);
    }
    // The count column is sized after the default column width, which resizes
    // every column the grid has.
    TRMStringGrid->setColumnWidth(0, 6 * std::clamp(WsState().Settings.FontSize, 8, 12));
}

// termAccess_ is freed by its unique_ptr; the widgets are freed through their Qt parents.
TAdvEntryForm::~TAdvEntryForm() = default;

// page must be 0 to 4. The cast relies on every page's layout coming from pageBox().
QVBoxLayout *TAdvEntryForm::pageLayout(int page) const {
    return static_cast<QVBoxLayout *>(ModeNotebook->widget(page)->layout());
}

// Fills the one shared form from the call and runs it modally. Only a result of 1, which OK gives
// through done(1), copies the value back. The memo text is copied back with it in every mode,
// while memo text, result format and AllowMultiple are set from the call only in mode 4.
int TAdvEntryForm::Open(TPickerCall &call, QWidget *owner) {
    TAdvEntryForm *form = AdvEntryForm();
    form->setWindowTitle(call.Caption);
    form->InputMode = call.InputMode;
    form->InputParam = call.InputParam;
    form->CurrentValue = call.CurrentValue;
    if (call.InputMode == 4) {
        form->AdvMemo->setPlainText(QString::fromStdString(call.AdvMemo));
        form->ResultFormat = call.ResultFormat;
        form->AllowMultiple = call.AllowMultiple;
    }
    const int result = ShowModalForKeyboard(form, owner);
    if (result == 1) {
        call.CurrentValue = form->CurrentValue;
        call.AdvMemo = form->AdvMemo->toPlainText().toStdString();
    }
    return result;
}

void TAdvEntryForm::showEvent(QShowEvent *event) {
    // Shows that the program did not start pass through untouched. Only a program show prepares
    // the page.
    if (!ShownByProgram(event)) {
        QDialog::showEvent(event);
        return;
    }
    // Every inline prompt gives its controls back before the window shows them.
    if (InlineDocked && InlineHost)
        InlineHost->CloseAdvPanel();
    QDialog::showEvent(event);
    // The page is prepared from a zero-delay timer, after the show has been processed. Until then
    // resizeBound_ is false, so resize events while showing do not refit the previous call's term
    // page.
    resizeBound_ = false;
    QTimer::singleShot(0, this, &TAdvEntryForm::FormActivate);
}

void TAdvEntryForm::FormActivate() {
    // The window may have been hidden again before the timer fired; then nothing is prepared.
    if (!isVisible())
        return;
    // The previous call's rows are emptied before the new page is chosen, so the old menu or terms
    // are not left to be chosen.
    ClearListRows();
    setWindowState(windowState() & ~Qt::WindowMaximized);
    if (!SelectModePage())
        return;
    const int page = ModeNotebook->currentIndex();
    // The search edit takes focus whenever it is shown, except on the memo page. Otherwise the
    // page's own list or editor gets focus.
    if (KeyEdit->isVisible() && page != 3)
        KeyEdit->setFocus();
    else if (page == 1)
        TRMStringGrid->setFocus();
    else if (page == 3)
        AdvMemo->setFocus();
    else if (page == 4)
        AdvTreeView->setFocus();
    else if (page == 0)
        MNUStringGrid->setFocus();
    // Resizing is handled from here on, once the page shows this call's content.
    resizeBound_ = true;
}

// setCurrentIndex emits currentChanged only when the index changes. When the mode's page is
// already current, the preparation is therefore called directly, so each call prepares its page
// exactly once. An unknown mode returns false and leaves the old page as it is.
bool TAdvEntryForm::SelectModePage() {
    const int page = PageOfMode(InputMode);
    if (page < 0)
        return false;
    if (ModeNotebook->currentIndex() == page)
        ModeNotebookPageChanged();
    else
        ModeNotebook->setCurrentIndex(page);
    return true;
}

// Acts only on the menu and term pages, and keeps row 0 with the titles. The rubricator, memo and
// tree pages are cleared by their own preparation.
void TAdvEntryForm::ClearListRows() {
    const int page = ModeNotebook->currentIndex();
    TMyAdvStringGrid *grid = page == 0 ? MNUStringGrid : page == 1 ? TRMStringGrid : nullptr;
    if (!grid)
        return;
    // Emptied rows hold no pair of the menu any more.
    if (page == 0)
        menuOrder_.clear();
    for (int r = 1; r < grid->RowCount(); ++r)
        for (int c = 0; c < grid->ColCount(); ++c)
            grid->SetCellText(c, r, QString());
}

// While a page is lent, its layout is empty and the lent list is the answer. Otherwise the widgets
// directly in the current page's layout are returned: the grid on page 0, and the box holding grid
// and arrows on page 1.
std::vector<QWidget *> TAdvEntryForm::PageControls() const {
    if (lentPage_ >= 0)
        return lent_;
    std::vector<QWidget *> controls;
    QVBoxLayout *box = pageLayout(ModeNotebook->currentIndex());
    for (int i = 0; i < box->count(); ++i)
        if (QWidget *w = box->itemAt(i)->widget())
            controls.push_back(w);
    return controls;
}

// Lends at most one page at a time. The page index is kept, so TakePageBack returns the controls
// to the same page even if the current page changes meanwhile.
void TAdvEntryForm::LendPage(QVBoxLayout *panel) {
    if (lentPage_ >= 0)
        return;
    const std::vector<QWidget *> controls = PageControls();
    lentPage_ = ModeNotebook->currentIndex();
    lent_ = controls;
    for (QWidget *w : controls) {
        pageLayout(lentPage_)->removeWidget(w);
        panel->addWidget(w);
        w->show();
    }
}

// Each control is taken out of whatever layout holds it now, given back to its page and shown. The
// grids' palettes are reset, which removes the lilac that a press in a lent list sets. lentPage_
// of -1 means nothing is lent.
void TAdvEntryForm::TakePageBack() {
    if (lentPage_ < 0)
        return;
    QVBoxLayout *box = pageLayout(lentPage_);
    for (QWidget *w : lent_) {
        if (w->parentWidget() && w->parentWidget()->layout())
            w->parentWidget()->layout()->removeWidget(w);
        w->setParent(ModeNotebook->widget(lentPage_));
        box->addWidget(w);
        w->show();
    }
    lent_.clear();
    lentPage_ = -1;
    for (TMyAdvStringGrid *grid : {MNUStringGrid, TRMStringGrid})
        grid->setPalette(QPalette());
}

void TAdvEntryForm::ModeNotebookPageChanged() {
    // Preparing a page may read from the server, so the wait cursor stays until the preparation
    // returns. Each set is matched by one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    switch (ModeNotebook->currentIndex()) {
    case 0:
        prepareMenuPage();
        break;
    case 1:
        prepareDictionPage();
        break;
    case 2:
        prepareRubricatorPage();
        break;
    case 3:
        prepareMemoPage();
        break;
    case 4:
        prepareTreePage();
        break;
    default:
        break;
    }
    QApplication::restoreOverrideCursor();
}

// --- Menu page ---

void TAdvEntryForm::prepareMenuPage() {
    // 0 means the menu has no key column and the search edit stays hidden. 1 and 2 name grid
    // column 0 or 1. Only a menu parameter can set it; mode 15 keeps 0.
    keyColumn_ = 0;
    TWsState &s = WsState();
    TStringList lines;
    if (InputMode == 15) {
        int code = 0;
        // Mode 15 builds the menu by formatting the current record. A parameter without a leading
        // '@' is formatted locally. With '@', a new record with defaults is formatted from the
        // named file. Any other record goes to the server, whose first answer line is the return
        // code; a missing or non-numeric code gives -9999.
        if (InputParam.empty() || InputParam[0] != '@') {
            code = FormatRecordLocal(s.Record, s.CurrentDatabase, InputParam, lines);
        } else if (s.RecordState == kRecordNewDefaults) {
            code = FormatRecordByFile(s.Record, s.CurrentDatabase, InputParam.substr(1), lines);
        } else {
            TStringList answer;
            RequestFormatVirtualRecord(s.CurrentDatabase, InputParam, s.Record, answer);
            code = answer.Count() > 0 && tryStrToInt(answer[0], code) ? code : -9999;
            for (int i = 1; i < answer.Count(); ++i)
                lines.Add(answer[i]);
        }
        // An error adds one more pair, code first and message second, so it shows as a menu row.
        // For example, code -9999 gives the row "-9999 | ***Format error".
        if (code != 0) {
            lines.Add(std::to_string(code));
            lines.Add("***Format error");
        }
        // The formatted lines are turned into the same 8-bit text that menu files hold, because
        // the grid shows every line through AnsiToWide.
        for (int i = 0; i < lines.Count(); ++i)
            lines.Put(i, Utf8ToAnsiText(lines[i]));
    } else {
        const TMenuParameter menu = ParseMenuParameter(s.CurrentDatabase, InputParam);
        // Any other search column leaves the menu without a key column.
        keyColumn_ = menu.SearchColumn == 1 || menu.SearchColumn == 2 ? menu.SearchColumn : 0;
        // A path code of "0" is read without a database name.
        GetServerTextFile(menu.PathCode, menu.PathCode == "0" ? std::string() : menu.Database,
                          menu.Name, lines);
    }
    CutMenuEnd(lines);
    // Fewer than two lines hold no pair. The grid is left with one empty body row that OK refuses,
    // and the empty-dictionary message is shown.
    if (lines.Count() < 2) {
        // No row of an earlier menu may stay to be chosen: one empty row.
        menuLines_.Clear();
        menuOrder_.clear();
        keyColumn_ = 0;
        fillMenuGrid();
        MNUStringGrid->SetRowCount(2);
        msgbox::error(MessageCaption(138, false), QStringLiteral("Пустой справочник"));
        return;
    }
    menuLines_ = lines;
    menuOrder_.clear();
    for (int m = 0; m < menuLines_.Count() / 2; ++m)
        menuOrder_.push_back(m);
    fillMenuGrid();
    // The current value is matched against the codes in column 0 without regard to case, in the
    // cp1251 upper case. The first match becomes current; with no match, row 1 does.
    const std::string value = cp1251UpperCase(Utf8ToAnsiText(CurrentValue));
    int row = 1;
    for (int r = 1; r < MNUStringGrid->RowCount(); ++r)
        if (cp1251UpperCase(WideToAnsi(MNUStringGrid->Cells(0, r))) == value) {
            row = r;
            break;
        }
    MNUStringGrid->FocusCell(0, row);
    const bool key = keyColumn_ != 0;
    // The edit is emptied with its signals blocked, so KeyEditChange does not move the row just
    // found.
    if (key) {
        const QSignalBlocker quiet(KeyEdit);
        KeyEdit->clear();
    }
    KeyEdit->setVisible(key);
    KeyLabel->setVisible(key);
}

// Grid row r+1 always shows pair menuOrder_[r]. With a key column, the order is first re-sorted by
// that column. The sort is stable, so equal keys keep their previous order. Column 0 gets its
// content width plus 2 px, and the key column's title turns red.
void TAdvEntryForm::fillMenuGrid() {
    if (keyColumn_ != 0) {
        const int column = keyColumn_ - 1;
        // The order of the grids' sorts, which the search below follows too.
        std::vector<QString> keys;
        for (int m = 0; m < menuLines_.Count() / 2; ++m)
            keys.push_back(AnsiToWide(menuLines_[2 * m + column]));
        std::stable_sort(menuOrder_.begin(), menuOrder_.end(), [&](int a, int b) {
            return compareAlphabetically(keys[static_cast<std::size_t>(a)],
                                         keys[static_cast<std::size_t>(b)]) < 0;
        });
    }
    const int rows = static_cast<int>(menuOrder_.size());
    MNUStringGrid->SetRowCount(rows + 1);
    for (int r = 0; r < rows; ++r) {
        const int m = menuOrder_[static_cast<std::size_t>(r)];
        MNUStringGrid->SetCellText(0, r + 1, AnsiToWide(menuLines_[2 * m]));
        MNUStringGrid->SetCellText(1, r + 1, AnsiToWide(menuLines_[2 * m + 1]));
    }
    MNUStringGrid->resizeColumnToContents(0);
    MNUStringGrid->setColumnWidth(0, MNUStringGrid->columnWidth(0) + 2);
    fitMenuColumns();
    for (int c = 0; c < 2; ++c) {
        QTableWidgetItem *head = MNUStringGrid->CellItem(c, 0);
        if (head)
            head->setForeground(c == keyColumn_ - 1 ? QBrush(Qt::red) : QBrush());
    }
}

// The text column is as wide as its widest text, or fills the grid when
// that is narrower: a long text scrolls sideways instead of being cut.
void TAdvEntryForm::fitMenuColumns() {
    const QFontMetrics metrics(MNUStringGrid->font());
    int widest = 0;
    for (int r = 0; r < MNUStringGrid->RowCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(MNUStringGrid->Cells(1, r)));
    const int fill = MNUStringGrid->viewport()->width() - MNUStringGrid->columnWidth(0);
    // For example, with a 400 px viewport and an 80 px code column, fill is 320. A widest text of
    // 500 px with a 7 px average character gives 516, so the column is 516 px and scrolls
    // sideways.
    MNUStringGrid->setColumnWidth(1, std::max(widest + 2 + 2 * metrics.averageCharWidth(), fill));
}

// The other column's title makes it the key column and sorts the rows by it;
// the chosen pair stays current wherever the sort puts it (codes may repeat,
// so it is followed by its number, not its code).
void TAdvEntryForm::menuHeaderClicked(int column) {
    // A menu without a key column has no sort, and a click on the title of the column already
    // keyed does nothing.
    if (keyColumn_ == 0 || column + 1 == keyColumn_)
        return;
    keyColumn_ = column + 1;
    // The current row is mapped to its pair number before the sort. With no body row current,
    // chosen is -1, find fails and the current row is not moved.
    const int row = MNUStringGrid->Row();
    const int chosen = row >= 1 && row <= static_cast<int>(menuOrder_.size())
                           ? menuOrder_[static_cast<std::size_t>(row - 1)]
                           : -1;
    fillMenuGrid();
    const auto at = std::find(menuOrder_.begin(), menuOrder_.end(), chosen);
    if (at != menuOrder_.end())
        MNUStringGrid->FocusCell(0, static_cast<int>(at - menuOrder_.begin()) + 1);
}

// --- Dictionary page ---

void TAdvEntryForm::prepareDictionPage() {
    TWsState &s = WsState();
    // Only the part before the first comma is upper-cased, and the rest is kept with its comma:
    // "ab,Fmt" becomes "AB,Fmt".
    const std::string upper = cp1251UpperCase(InputParam.substr(0, InputParam.find(',')));
    const std::string param = upper + (InputParam.find(',') == std::string::npos
                                           ? std::string()
                                           : InputParam.substr(InputParam.find(',')));
    const TDictionParameter p = ParseDictionParameter(s.CurrentDatabase, param, libraryIni());
    dictionDatabase_ = p.Database;
    dictionFormat_ = p.Format;
    diction_.Database = dictionDatabase_;
    // The prefix is resolved against the current record and converted to UTF-8 for the dictionary
    // view.
    diction_.Prefix = AnsiToUtf8Text(ResolveFormatParam(p.Prefix, s.Record, s.CurrentDatabase));
    diction_.Portion.Clear();
    // The portion, the first term shown and the kept height are reset. fitTermRows then recounts
    // the rows even when the grid's height has not changed, and the view is filled from nothing.
    diction_.FirstShown = -1;
    termHeight_ = -1;
    fitTermRows();
    InitDictionViewAdv(diction_);
    dictionPageShown();
    // setText emits no change when the text is the same. KeyEditChange is then called directly, so
    // either way the timer starts and the view moves to the current value.
    const QString value = QString::fromStdString(CurrentValue).left(255);
    if (KeyEdit->text() == value)
        KeyEditChange();
    else
        KeyEdit->setText(value);
    KeyEdit->show();
    KeyLabel->show();
}

// After every change of the term page. The paging buttons are enabled only
// while there is more to show in their direction. A dictionary the server
// cannot read (a database it does not know, a prefix it refuses) would
// otherwise show as an empty page: it is said once for each preparation of
// the page.
void TAdvEntryForm::dictionPageShown() {
    // The states come from the dictionary view after each scroll, locate or refill.
    TRMPrevButton->setEnabled(diction_.PrevEnabled);
    TRMNextButton->setEnabled(diction_.NextEnabled);
    ReportDictionError(diction_, QStringLiteral("Словарь не прочитан: ошибка при обращении к БД "));
}

bool TAdvEntryForm::fitTermRows() {
    // Returns false, having done nothing, when the height is unchanged. Any new height returns
    // true, even one too low for a body row. The row count includes the title row.
    const int height = TRMStringGrid->viewport()->height();
    if (height == termHeight_)
        return false;
    termHeight_ = height;
    // A section's height includes its grid line; no row is lower than the
    // header lets it be for the grid's font.
    const QHeaderView *header = TRMStringGrid->verticalHeader();
    const int rowHeight = std::max({1, header->defaultSectionSize(), header->minimumSectionSize()});
    const int rows = height / rowHeight;
    if (rows <= 1)
        return true;
    TRMStringGrid->SetRowCount(rows);
    // The rows fill the grid exactly: the pixels left over go one each to the
    // rows from the top.
    const int spare = height - rows * rowHeight;
    for (int r = 0; r < rows; ++r)
        TRMStringGrid->setRowHeight(r, rowHeight + spare / rows + (r < spare % rows ? 1 : 0));
    return true;
}

void TAdvEntryForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Refits only after FormActivate has run, while the term page is shown and no server request
    // or dictionary read is running.
    if (!resizeBound_ || !isVisible() || IsRequestInProgressMy() ||
        ModeNotebook->currentIndex() != 1 || diction_.Reading)
        return;
    // The row count, the first term and the current term are taken before the refit changes the
    // grid.
    const int before = TRMStringGrid->RowCount();
    const QString first = TRMStringGrid->Cells(1, 1);
    const QString current =
        TRMStringGrid->Row() >= 1 ? TRMStringGrid->Cells(1, TRMStringGrid->Row()) : QString();
    // Nothing is read again when the height is unchanged, when the row count stays the same (the
    // grid grew by less than a row), or when the page shows no term.
    if (!fitTermRows() || TRMStringGrid->RowCount() == before || first.isEmpty())
        return;
    // The terms in memory filled the old page only: the page is read again
    // from the term shown first, and the current term stays current, or the
    // view moves to it when the new page does not show it.
    LocateDictionTermAdv(diction_, first.toStdString());
    dictionPageShown();
    if (current.isEmpty())
        return;
    // The current term is looked up by its text in column 1. If it is not on the new page, the
    // view moves to it.
    for (int r = 1; r < TRMStringGrid->RowCount(); ++r)
        if (TRMStringGrid->Cells(1, r) == current) {
            TRMStringGrid->FocusCell(1, r);
            return;
        }
    LocateDictionTermAdv(diction_, current.toStdString());
    dictionPageShown();
}

// --- Memo and tree pages ---

void TAdvEntryForm::prepareMemoPage() {
    {
        // The edit is emptied without signals, so no memo search starts on text left from an
        // earlier page.
        const QSignalBlocker quiet(KeyEdit);
        KeyEdit->clear();
    }
    // memoStored_ keeps the value as it came. memoShown_ keeps the text as displayed after
    // splitting, and OK compares the memo with memoShown_ to tell whether it was edited.
    memoStored_ = AdvMemo->toPlainText();
    const std::string text = memoStored_.toStdString();
    // The value is split into lines only when there is both a value and a result format.
    if (!text.empty() && !ResultFormat.empty()) {
        QStringList lines;
        for (const std::string &line : MemoOpeningLines(text, ResultFormat))
            lines << QString::fromStdString(line);
        AdvMemo->setPlainText(lines.join(QLatin1Char('\n')));
    }
    memoShown_ = AdvMemo->toPlainText();
    AdvMemo->setFocus();
}

// With no text or no format, the text is returned unchanged. Otherwise each line is one value:
// "a\nb\n" gives the values "a" and "b", "a\n\n" gives "a" and "", and "\n" gives one empty value.
std::string TAdvEntryForm::JoinMemo(const QString &text, const std::string &resultFormat) {
    if (text.isEmpty() || resultFormat.empty())
        return text.toStdString();
    QStringList lines = text.split(QLatin1Char('\n'));
    // A line break after the last value only ends that line: the empty piece
    // after it is no value. Empty lines before it are values.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    std::vector<std::string> values;
    for (const QString &line : lines)
        values.push_back(line.toStdString());
    return JoinByResultFormat(values, resultFormat);
}

void TAdvEntryForm::prepareTreePage() {
    // The separator and the tree are cleared first, so a failed read leaves an empty tree and no
    // separator from an earlier call.
    treeSeparator_.clear();
    AdvTreeView->clear();
    TWsState &s = WsState();
    // Read as the tree pickers read it: the separator is upper-cased with the
    // folder part.
    const TTreeParameter tree = ParseMultiTreeParameter(s.CurrentDatabase, InputParam);
    treeSeparator_ = tree.Separator;
    TStringList lines;
    // With no file name, no lines are read, and the parse gets an empty list.
    if (!tree.Name.empty())
        GetServerTextFile(tree.PathCode, tree.Database, tree.Name, lines);
    std::vector<TTreeMenuNode> nodes;
    std::string error;
    const bool whole = ParseTreeMenu(lines, nodes, error);
    std::vector<QTreeWidgetItem *> items;
    // Each node's parent must come before it in nodes, because items is indexed by the parent's
    // position. A negative parent makes a top-level item.
    for (const TTreeMenuNode &node : nodes) {
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(AdvTreeView)
                                                : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, AnsiToWide(node.text));
        items.push_back(item);
    }
    // The parse error is shown only when the tree was not read whole and a message was given. Any
    // nodes read before the error still show.
    if (!whole && !error.empty())
        msgbox::error(MessageCaption(138, false), AnsiToWide(error));
    if (!items.empty())
        AdvTreeView->setCurrentItem(items.front());
    // The current value goes through the same 8-bit text as the node captions. KeyEditChange,
    // called directly or through the edit's change, searches the tree for it.
    const QString value = AnsiToWide(Utf8ToAnsiText(CurrentValue));
    if (KeyEdit->text() == value)
        KeyEditChange();
    else
        KeyEdit->setText(value);
    KeyEdit->show();
    KeyLabel->show();
}

// Walks the tree from the first root: siblings while the typed text is
// greater than the node's beginning, down into the previous sibling's first
// child when it is smaller; an equal beginning stops.
void TAdvEntryForm::treeKeySearch(const QString &text) {
    const std::string typed = cp1251UpperCase(WideToAnsi(text));
    if (typed.empty() || AdvTreeView->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *node = AdvTreeView->topLevelItem(0);
    QTreeWidgetItem *previous = nullptr;
    // For example, with roots ALPHA, BETA (children BA, BO) and GAMMA, and "BO" typed: AL and BE
    // are smaller, so the walk moves to GAMMA. GA is greater, so BETA is expanded and BA made
    // current. BA is smaller, so BO is next; BO is equal and becomes current. Beginnings are
    // compared as byte strings.
    while (node) {
        const std::string begin =
            cp1251UpperCase(WideToAnsi(node->text(0))).substr(0, typed.size());
        if (typed == begin) {
            AdvTreeView->setCurrentItem(node);
            return;
        }
        if (typed > begin) {
            previous = node;
            QTreeWidgetItem *parent = node->parent();
            const int index =
                parent ? parent->indexOfChild(node) : AdvTreeView->indexOfTopLevelItem(node);
            const int count = parent ? parent->childCount() : AdvTreeView->topLevelItemCount();
            // Past the last sibling with the text still greater, the search stops and the current
            // node stays where the walk left it.
            if (index + 1 >= count)
                return;
            node = parent ? parent->child(index + 1) : AdvTreeView->topLevelItem(index + 1);
        } else {
            // Text smaller than the first node reached, or a previous node with no children, stops
            // the search.
            if (!previous || previous->childCount() == 0)
                return;
            previous->setExpanded(true);
            node = previous->child(0);
            AdvTreeView->setCurrentItem(node);
            previous = nullptr;
        }
    }
}

// --- Search edit and OK ---

void TAdvEntryForm::KeyEditChange() {
    const QString text = KeyEdit->text();
    switch (ModeNotebook->currentIndex()) {
    case 0: {
        if (keyColumn_ == 0)
            return;
        // The typed text as the 8-bit menu can hold it, in the rows' order.
        const QString typed = AnsiToWide(WideToAnsi(text));
        const int column = keyColumn_ - 1;
        int row = MNUStringGrid->RowCount() - 1;
        for (int r = 1; r < MNUStringGrid->RowCount(); ++r) {
            const QString cell = MNUStringGrid->Cells(column, r).left(typed.size());
            if (compareAlphabetically(cell, typed) >= 0) {
                row = r;
                break;
            }
        }
        if (row >= 1)
            MNUStringGrid->FocusCell(0, row);
        break;
    }
    case 1:
    case 3:
        // The dictionary and memo searches wait for the timer.
        KeyEditTimer->start();
        break;
    case 2:
        // Page 2 jumps on every change.
        rubJumpByCode(text);
        break;
    case 4:
        treeKeySearch(text);
        break;
    default:
        break;
    }
}

// Runs from the timer, from Enter in the search edit and from the edit's registered scan callback.
// Stopping the timer keeps a direct call from being run again by a pending timeout.
void TAdvEntryForm::KeyEditTimerTimer() {
    KeyEditTimer->stop();
    if (IsRequestInProgressMy())
        return;
    const QString text = KeyEdit->text();
    if (ModeNotebook->currentIndex() == 1) {
        // A key within the page shown selects its row there; any other key
        // moves the view to it.
        if (!FindTermInView(diction_, text.toStdString()))
            LocateDictionTermAdv(diction_, text.toUpper().toStdString());
        dictionPageShown();
        if (text.isEmpty())
            return;
        const int caret = KeyEdit->cursorPosition();
        const QString term = TRMStringGrid->Cells(1, TRMStringGrid->Row());
        // Completes the typed text with the current term. For example, "abc" with the caret at 3
        // and the term "ABCDEF" shows "ABCDEF" with "DEF" selected backwards, caret at 3, so the
        // next letter typed replaces the completion.
        if (text.left(caret).toUpper() == term.left(caret).toUpper() && term.size() > caret) {
            const QSignalBlocker quiet(KeyEdit);
            KeyEdit->setText(term);
            KeyEdit->setSelection(static_cast<int>(term.size()),
                                  caret - static_cast<int>(term.size()));
        }
    } else if (ModeNotebook->currentIndex() == 3) {
        const QString memo = AdvMemo->toPlainText();
        if (memo.isEmpty() || text.isEmpty())
            return;
        QTextCursor cursor = AdvMemo->textCursor();
        // The first case-sensitive occurrence is selected. When there is none, the caret goes to
        // the start and nothing is selected.
        const int at = static_cast<int>(memo.indexOf(text));
        cursor.setPosition(std::max(at, 0));
        if (at >= 0)
            cursor.setPosition(at + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
        AdvMemo->setTextCursor(cursor);
    }
}

// Docked, the host takes the value and the window stays as it is; otherwise the window closes with
// 1.
void TAdvEntryForm::acceptOrClose() {
    if (InlineDocked && InlineHost)
        InlineHost->AcceptAdvValue();
    else
        done(1);
}

void TAdvEntryForm::OKBitBtnClick() {
    // OK does nothing while a server request runs, on every page.
    if (IsRequestInProgressMy())
        return;
    switch (ModeNotebook->currentIndex()) {
    case 0: {
        // Only a row that shows a pair of the menu gives a value.
        const int row = MNUStringGrid->Row();
        if (row < 1 || row > static_cast<int>(menuOrder_.size()))
            return;
        CurrentValue = AnsiToUtf8Text(WideToAnsi(MNUStringGrid->Cells(0, row)));
        acceptOrClose();
        break;
    }
    case 1: {
        const int row = TRMStringGrid->Row();
        // A row with an empty count is past the dictionary's end and gives nothing.
        if (row < 1 || TRMStringGrid->Cells(0, row).isEmpty())
            return;
        const std::string term = TRMStringGrid->Cells(1, row).toStdString();
        // Without a dictionary format, the term itself is the value. With one, the server formats
        // the term with the prefix, and the value is what FormattedTermValue makes of the answer.
        if (dictionFormat_.empty()) {
            CurrentValue = term;
        } else {
            CurrentValue.clear();
            TStringList answer;
            RequestTermsFormatted(dictionDatabase_, TDictionaryTerm::Of(diction_.Prefix, term), 1,
                                  dictionFormat_, answer);
            CurrentValue = FormattedTermValue(answer);
        }
        acceptOrClose();
        break;
    }
    case 2: {
        // The table view gives the code in column 1. The list view gives the code taken from the
        // item's text.
        const bool table = RubNotebook->currentIndex() == 1;
        if (table) {
            const int row = RubGrid->Row();
            if (row < 1 || RubGrid->Cells(1, row).isEmpty())
                return;
            CurrentValue = RubGrid->Cells(1, row).toStdString();
        } else {
            QListWidgetItem *item = RubListBox->currentItem();
            if (!item)
                return;
            CurrentValue = RubItemCode(item->text().toStdString());
        }
        acceptOrClose();
        break;
    }
    case 3: {
        // A memo left as it opened gives the stored value back as it was: a
        // value opened whole is not wrapped in the format once more, and an
        // empty last value is not dropped. Edited lines are joined.
        const QString text = AdvMemo->toPlainText();
        // The memo is closed with done(1) directly, also while docked, and the memo holds the
        // value that Open copies back.
        AdvMemo->setPlainText(text == memoShown_
                                  ? memoStored_
                                  : QString::fromStdString(JoinMemo(text, ResultFormat)));
        memoShown_.clear();
        memoStored_.clear();
        done(1);
        break;
    }
    case 4: {
        QTreeWidgetItem *item = AdvTreeView->currentItem();
        if (!item)
            return;
        const std::string text = WideToAnsi(item->text(0));
        // With a separator, only a node whose text contains it gives a value. Any other node with
        // children is expanded once and its first child made current, and an already expanded node
        // does nothing. Without a separator, every node gives a value.
        if (!treeSeparator_.empty() && text.find(treeSeparator_) == std::string::npos) {
            if (item->childCount() > 0 && !item->isExpanded()) {
                item->setExpanded(true);
                AdvTreeView->setCurrentItem(item->child(0));
            }
            return;
        }
        CurrentValue = AnsiToUtf8Text(TreeMenuNodeValue(text, treeSeparator_));
        done(1);
        break;
    }
    default:
        break;
    }
}

// Used only while docked in a host. Outside a prompt it returns false, and the grid's own handling
// goes on.
bool TAdvEntryForm::listKey(QObject *watched, int key) {
    // While the page is lent, Enter accepts and Esc closes the prompt.
    if (!InlineDocked || !InlineHost)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OKBitBtnClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        InlineHost->CloseAdvPanel();
        return true;
    }
    Q_UNUSED(watched);
    return false;
}

bool TAdvEntryForm::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // Refits the menu's text column when its viewport resizes. The event is not consumed.
    if (watched == MNUStringGrid->viewport() && type == QEvent::Resize)
        fitMenuColumns();
    // A press in a lent list makes it the active list: the value edit's
    // moving keys then go to it at once.
    if ((watched == MNUStringGrid->viewport() || watched == TRMStringGrid->viewport()) &&
        InlineDocked && type == QEvent::MouseButtonPress) {
        // The palette stays lilac until TakePageBack resets it.
        QWidget *list = watched->parent() == MNUStringGrid ? static_cast<QWidget *>(MNUStringGrid)
                                                           : TRMStringGrid;
        QPalette lilac = list->palette();
        lilac.setColor(QPalette::Base, QColor(255, 204, 255));
        list->setPalette(lilac);
    }
    // A row past the dictionary's end cannot become the current row.
    if (watched == TRMStringGrid->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        // rowAt gives -1 below the last row, and that press passes. Only an existing row with an
        // empty count is swallowed.
        const int row =
            TRMStringGrid->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
        if (row >= 1 && TRMStringGrid->Cells(0, row).isEmpty())
            return true;
    }
    // The wheel is Up or Down in the term grid; a sideways turn (a tilt
    // wheel, a touchpad's swipe) has no vertical part and moves nothing.
    if (watched == TRMStringGrid->viewport() && type == QEvent::Wheel) {
        // Each wheel event sends one key, whatever its size: a delta of -240 still moves one row
        // down. The event is always consumed, so the grid never scrolls itself.
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta != 0) {
            QKeyEvent key(QEvent::KeyPress, delta < 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(TRMStringGrid, &key);
        }
        return true;
    }
    if (type != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const int page = ModeNotebook->currentIndex();
    if (watched == KeyEdit) {
        if (enter) {
            // On the term page, Enter first searches the typed text, so OK takes the term found
            // for it. On the memo page, Enter moves focus into the memo. On the rubricator page,
            // Enter is swallowed without OK. On the other pages it is OK.
            if (page == 1 && !KeyEdit->text().isEmpty())
                KeyEditTimerTimer();
            if (page == 3)
                AdvMemo->setFocus();
            else if (page != 2)
                OKBitBtnClick();
            return true;
        }
        // Deletes the completed part without a change signal, so the timer does not complete it
        // again, and then lets Backspace delete one more letter. For example, "abc" shown as
        // "abcDEF" with "DEF" selected becomes "ab", and that change starts a search.
        if (key == Qt::Key_Backspace && KeyEdit->hasSelectedText()) {
            const QSignalBlocker quiet(KeyEdit);
            KeyEdit->del();
            return false;
        }
        int handled = key;
        // HandleEditHotkey sets the key to 0 when it has handled it, and the event is then
        // consumed.
        HandleEditHotkey(KeyEdit, handled, keyEvent->modifiers());
        if (handled == 0)
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (watched == MNUStringGrid) {
        if (listKey(watched, key))
            return true;
        if (enter) {
            OKBitBtnClick();
            return true;
        }
        const QString typed = keyEvent->text();
        // A printable key typed in the menu grid goes into the search edit while the edit is
        // shown, so typing searches from the grid.
        if (KeyEdit->isVisible() && isVisible() && !typed.isEmpty() && typed[0].isPrint()) {
            KeyEdit->setFocus();
            KeyEdit->insert(typed);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == TRMStringGrid) {
        // Every key is swallowed while a server request runs, so the grid cannot move under a
        // reading view.
        if (IsRequestInProgressMy())
            return true;
        if (listKey(watched, key))
            return true;
        const int row = TRMStringGrid->Row();
        bool moved = true;
        switch (key) {
        case Qt::Key_PageUp:
            ScrollDictionViewAdv(diction_, kPageUp, 0);
            break;
        case Qt::Key_PageDown:
            ScrollDictionViewAdv(diction_, kPageDown, 0);
            break;
        case Qt::Key_Up:
            // Up on the first body row and Down on the last row scroll the view by one term. Down
            // into an empty row past the end does not move, but still counts as a move.
            if (row <= 1)
                ScrollDictionViewAdv(diction_, kLineUp, 0);
            else
                TRMStringGrid->FocusCell(1, row - 1);
            break;
        case Qt::Key_Down:
            if (row >= TRMStringGrid->RowCount() - 1)
                ScrollDictionViewAdv(diction_, kLineDown, 0);
            else if (!TRMStringGrid->Cells(0, row + 1).isEmpty())
                TRMStringGrid->FocusCell(1, row + 1);
            break;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
            // Nothing moves, but the search edit is emptied as after a move:
            // a capital letter typed next starts a new search.
            break;
        default:
            moved = false;
            break;
        }
        if (moved) {
            dictionPageShown();
            if (!KeyEdit->text().isEmpty()) {
                const QSignalBlocker quiet(KeyEdit);
                KeyEdit->clear();
            }
            return true;
        }
        // Any other key is sent again to the search edit, which then has focus, so typing in the
        // term grid searches.
        if (isVisible()) {
            KeyEdit->setFocus();
            QKeyEvent copy(QEvent::KeyPress, key, keyEvent->modifiers(), keyEvent->text());
            QApplication::sendEvent(KeyEdit, &copy);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == AdvMemo) {
        // Without AllowMultiple, Enter is swallowed, so the memo cannot gain a second line.
        if (enter && !AllowMultiple)
            return true;
        if (key == Qt::Key_F6 || key == Qt::Key_F7) {
            QTextCursor cursor = AdvMemo->textCursor();
            const int caret = cursor.position();
            // F6 switches the keyboard layout of the selection, or of the whole text when nothing
            // is selected. F7 inverts its letter case. The caret is put back where it was, and F6
            // also activates the next keyboard layout.
            if (!cursor.hasSelection())
                cursor.select(QTextCursor::Document);
            // selectedText() marks line breaks with U+2029, so they are turned back into newlines
            // before the text is written again.
            const QString part = cursor.selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
            cursor.insertText(key == Qt::Key_F6 ? SwitchKeyboardLayout(part)
                                                : InvertLetterCase(part));
            cursor.setPosition(caret);
            AdvMemo->setTextCursor(cursor);
            if (key == Qt::Key_F6)
                activateNextKeyboardLayout();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == RubListBox || watched == RubGrid) {
        // On the rubricator lists, Esc goes to the rubricator's own way out and does not close the
        // window.
        if (key == Qt::Key_Escape) {
            RubOutBitBtnClick();
            return true;
        }
        if (enter) {
            if (watched == RubListBox)
                RubListBoxDblClick(true);
            else
                OKBitBtnClick();
            return true;
        }
        // Backspace and Delete do nothing in the rubricator table.
        if (watched == RubGrid && (key == Qt::Key_Backspace || key == Qt::Key_Delete))
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (watched == AdvTreeView && enter) {
        // Enter accepts only on a leaf. On a node with children it opens or closes the node.
        QTreeWidgetItem *item = AdvTreeView->currentItem();
        if (item && item->childCount() == 0)
            OKBitBtnClick();
        else if (item)
            item->setExpanded(!item->isExpanded());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
