// The record editor window: creation, settings and layout, the pages and
// their grids, the status bar.
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/SubfieldHighlightLib.h"
#include "worksheet/ui/VirtualKeyboards.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/EntryGridLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the running record editor; the destructor clears it only when it still points at the
// window being destroyed.
TWSForm *WSForm = nullptr;

namespace {

// The tool buttons' pictures by their picture numbers.
QIcon wsButtonIcon(int image) {
    // The picture number comes from the settings' image key read in ApplySettings. Several numbers
    // share a picture: 7, 10 and 13 all give the new-folder icon, 8, 11 and 14 the forward arrow,
    // 9, 12 and 15 the back arrow. Any number not listed, 0 or negative ones included, falls to
    // the plain file icon.
    QStyle *style = QApplication::style();
    switch (image) {
    case 1:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    case 2:
        return style->standardIcon(QStyle::SP_BrowserReload);
    case 3:
        return style->standardIcon(QStyle::SP_DialogResetButton);
    case 4:
        return style->standardIcon(QStyle::SP_TrashIcon);
    case 5:
        return style->standardIcon(QStyle::SP_DialogCloseButton);
    case 6:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case 7:
    case 10:
    case 13:
        return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    case 8:
    case 11:
    case 14:
        return style->standardIcon(QStyle::SP_ArrowForward);
    case 9:
    case 12:
    case 15:
        return style->standardIcon(QStyle::SP_ArrowBack);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

// The occurrence numbers' column at its narrowest.
constexpr int kNumberColumnWidth = 24;

// Shared by the value edit and the mask edit, so either one looks the same when fitted over a
// cell.
const QString kEditorStyle =
    QStringLiteral("QLineEdit { color: white; background: purple; font-weight: bold; border: 0; }");

// A page grid. A key that would move its current cell first asks the window,
// which posts the value being edited: a refused value keeps the cell. Letters
// typed on the grid look no row up; the value belongs to the cell editor.
class TWsPageGrid : public TListStringGrid {
public:
    // The callback runs for every key move that would change the current cell, and only for those.
    TWsPageGrid(QWidget *parent, std::function<bool()> mayLeaveCell)
        : TListStringGrid(parent), mayLeaveCell_(std::move(mayLeaveCell)) {}

protected:
    // The base view works out the target first. The window is asked only when that target is valid
    // and differs from the current cell. Example: Down on row 3 targets row 4; if posting the
    // value fails, row 3 is returned and the cursor stays put.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex target = TListStringGrid::moveCursor(action, modifiers);
        if (target.isValid() && target != currentIndex() && !mayLeaveCell_())
            return currentIndex();
        return target;
    }

private:
    std::function<bool()> mayLeaveCell_;
};

} // namespace

// The layout stacks its parts in the order they are added: the tool panel on top, the display
// splitter taking all spare height, then the status bar. The text-change handler made in
// buildPages reads WSVarBitBtn1, which buildValueTools makes at the end; that handler only runs on
// later text changes.
TWSForm::TWSForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WSForm"));
    setWindowTitle(QStringLiteral("Ввод данных"));
    // Misspelt words show green in Arial, without a style.
    HTMLSpellCheckerEx1.MisspellFont.MspColor = QColor(0, 128, 0);
    TntSpellCheckerEx1.MisspellFont.MspColor = QColor(0, 128, 0);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolPanel();
    layout->addWidget(EntryToolPanel);
    buildPages();
    buildDisplay();
    layout->addWidget(DisplaySplitter, 1);
    buildEntryMenu();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 shows the database (ShowEditor), panel 1 the MFN (RefreshWorksheet) and panel 3 the
    // help text (statusHelpText and toyTick). Only panel 3 has stretch 1, so it takes whatever
    // width the others leave.
    const int widths[4] = {120, 200, 120, 90};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusBar->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }
    StatusPanels[2]->setStyleSheet(QStringLiteral("color: green"));
    StatusPanels[3]->setStyleSheet(QStringLiteral("color: purple"));
    layout->addWidget(StatusBar);

    // Ticks every 200 ms for the window's whole life; toyTick itself returns early while the bar
    // is hidden or there is no help text.
    ToyTimer = new QTimer(this);
    ToyTimer->setObjectName(QStringLiteral("ToyTimer"));
    ToyTimer->setInterval(200);
    connect(ToyTimer, &QTimer::timeout, this, &TWSForm::toyTick);
    ToyTimer->start();
    // Single-shot, so each start gives exactly one timeout 50 ms later. repeatGrid_ and repeatRow_
    // are reset in the handler, so a stray second timeout neither presses nor inserts anything.
    RepeatButTimer = new QTimer(this);
    RepeatButTimer->setObjectName(QStringLiteral("RepeatButTimer"));
    RepeatButTimer->setSingleShot(true);
    RepeatButTimer->setInterval(50);
    connect(RepeatButTimer, &QTimer::timeout, this, [this] {
        pressNumberButton(repeatGrid_, -1);
        repeatGrid_ = nullptr;
        // Dragged off the number meanwhile, the press adds nothing.
        if (repeatRow_ >= 0 && repeatPointerOver_)
            InsertRepeatAfter(repeatRow_);
        repeatRow_ = -1;
    });
    buildValueTools();
    // A freshly made window treats its record as an existing one until the caller sets another
    // state.
    WsState().RecordState = kRecordExisting;
    // Only the first size; ApplySettings resizes to the width and height from the settings.
    resize(700, 500);
}

TWSForm::~TWSForm() {
    // Dropped first, so the connection's handler cannot reach this window while its members are
    // being torn down.
    QObject::disconnect(focusWatch_);
    // The value-choice window takes back a page lent to this window.
    if (AdvEntryFormMade() && AdvEntryForm()->InlineHost == this)
        CloseAdvPanel();
    // A second editor window must not clear the pointer to the first.
    if (WSForm == this)
        WSForm = nullptr;
    DestroyVirtualKeyboards();
}

void TWSForm::buildToolPanel() {
    EntryToolPanel = new QWidget(this);
    EntryToolPanel->setObjectName(QStringLiteral("EntryToolPanel"));
    auto *row = new QHBoxLayout(EntryToolPanel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    // The three arrays pair up by index: settings[i] names button i, which is stored through
    // targets[i] and wired to handlers[i]. The loop runs settings.size() times, so the settings
    // list must not be longer than these thirteen entries, and both lists must keep the same
    // order.
    QToolButton **targets[] = {
        &EntrySaveToolButton,     &EntrySaveNewToolButton,  &EntrySavePrevToolButton,
        &EntrySaveNextToolButton, &EntryExitToolButton,     &EntryExitNewToolButton,
        &EntryExitPrevToolButton, &EntryExitNextToolButton, &EntryCancelToolButton,
        &EntryClearToolButton,    &EntryDeleteToolButton,   &EntryUserToolButton,
        &EntryUserToolButton1};
    void (TWSForm::*handlers[])() = {
        &TWSForm::EntrySaveToolButtonClick,     &TWSForm::EntrySaveNewToolButtonClick,
        &TWSForm::EntrySavePrevToolButtonClick, &TWSForm::EntrySaveNextToolButtonClick,
        &TWSForm::EntryExitToolButtonClick,     &TWSForm::EntryExitNewToolButtonClick,
        &TWSForm::EntryExitPrevToolButtonClick, &TWSForm::EntryExitNextToolButtonClick,
        &TWSForm::EntryCancelToolButtonClick,   &TWSForm::EntryClearToolButtonClick,
        &TWSForm::EntryDeleteToolButtonClick,   &TWSForm::EntryUserToolButtonClick,
        &TWSForm::EntryUserToolButton1Click};
    const auto &settings = WsButtonSettings();
    for (std::size_t i = 0; i < settings.size(); ++i) {
        auto *button = new QToolButton(EntryToolPanel);
        button->setObjectName(QString::fromLatin1(settings[i].Name));
        button->setAutoRaise(true);
        button->setIconSize(QSize(22, 22));
        // The buttons never take the focus, so a click leaves the keyboard with the value edit.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, handlers[i]);
        *targets[i] = button;
        row->addWidget(button);
    }
    EditMfn = new QLineEdit(EntryToolPanel);
    EditMfn->setObjectName(QStringLiteral("EditMfn"));
    EditMfn->setMaximumWidth(70);
    EditMfn->setToolTip(QStringLiteral("MFN"));
    // Its keys pass through the window's eventFilter before the edit gets them.
    EditMfn->installEventFilter(this);
    row->addWidget(EditMfn);
    row->addSpacing(8);
    // The on-screen keyboards' switches (shown as the settings say).
    FlyUnicodeCheckBox = new QCheckBox(QStringLiteral("Кодовая ВК"), EntryToolPanel);
    FlyUnicodeCheckBox->setObjectName(QStringLiteral("FlyUnicodeCheckBox"));
    FlyUnicodeCheckBox->setFocusPolicy(Qt::NoFocus);
    row->addWidget(FlyUnicodeCheckBox);
    KBVirtualCheckBox = new QCheckBox(QStringLiteral("Языковая ВК"), EntryToolPanel);
    KBVirtualCheckBox->setObjectName(QStringLiteral("KBVirtualCheckBox"));
    KBVirtualCheckBox->setFocusPolicy(Qt::NoFocus);
    row->addWidget(KBVirtualCheckBox);

    // The two lists take the keyboard when clicked, so that a list closed
    // again with Esc answers its keys (Down opens it, Left and Right step);
    // a choice hands the focus back to the worksheet.
    WSComboBox = new QComboBox(EntryToolPanel);
    WSComboBox->setObjectName(QStringLiteral("WSComboBox"));
    WSComboBox->setFocusPolicy(Qt::ClickFocus);
    // activated fires only on a user's choice. SelectWorksheetItem's setCurrentIndex therefore
    // never runs WSComboBoxChange.
    connect(WSComboBox, &QComboBox::activated, this, [this](int) { WSComboBoxChange(); });
    row->addWidget(WSComboBox, 1);
    FormatComboBox = new QComboBox(EntryToolPanel);
    FormatComboBox->setObjectName(QStringLiteral("FormatComboBox"));
    FormatComboBox->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(FormatComboBox, 1);
}

void TWSForm::buildPages() {
    EntryPageControl = new QWidget(this);
    EntryPageControl->setObjectName(QStringLiteral("EntryTabSheet0"));
    auto *column = new QVBoxLayout(EntryPageControl);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    WSNotebook = new QStackedWidget(EntryPageControl);
    WSNotebook->setObjectName(QStringLiteral("WSNotebook"));
    column->addWidget(WSNotebook, 1);
    WSTabSet = new QTabBar(EntryPageControl);
    WSTabSet->setObjectName(QStringLiteral("WSTabSet"));
    // The tabs sit under the pages, since the bar is added below the stack.
    WSTabSet->setShape(QTabBar::RoundedSouth);
    // The tabs never take the focus: the value edit keeps it, and its keys,
    // on whichever page is shown. A press on them closes the inline prompt
    // as a press that takes the focus does (see eventFilter).
    WSTabSet->setFocusPolicy(Qt::NoFocus);
    WSTabSet->installEventFilter(this);
    // Each tab keeps its natural width rather than sharing the bar's full width.
    WSTabSet->setExpanding(false);
    // WSTabSetChange may refuse the new page and set the bar back to the page still shown.
    connect(WSTabSet, &QTabBar::currentChanged, this, [this](int page) { WSTabSetChange(page); });
    column->addWidget(WSTabSet);

    // Parented to the window rather than to a grid, so one editor serves every page. It stays
    // hidden until placeCellEditor puts it over a cell.
    WSVarEdit = new QLineEdit(this);
    WSVarEdit->setObjectName(QStringLiteral("WSVarEdit"));
    LiftLineEditLimit(WSVarEdit);
    TakesFirstLineOnly(WSVarEdit);
    WSVarEdit->setStyleSheet(kEditorStyle);
    WSVarEdit->installEventFilter(this);
    // Tracking lets moves made without a pressed button reach the filter.
    WSVarEdit->setMouseTracking(true);
    WSVarEdit->hide();
    // textEdited comes only from typing, not from setText, so loading a value into the edit does
    // not count as an edit.
    connect(WSVarEdit, &QLineEdit::textEdited, this, [this] { editorEdited(); });
    // The colours of subfield marks belong to the text they were given for:
    // every new text of a structured field is coloured anew, any other loses them.
    connect(WSVarEdit, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires on setText, so each value loaded into the edit is coloured, or
        // cleared, at once.
        if (WSVarBitBtn1->isVisible())
            HighlightSubfieldMarksLib(WSVarEdit);
        else
            ClearSubfieldMarksLib(WSVarEdit);
    });
    WSVarMask = new QLineEdit(this);
    WSVarMask->setObjectName(QStringLiteral("WSVarMask"));
    WSVarMask->setStyleSheet(kEditorStyle);
    WSVarMask->installEventFilter(this);
    WSVarMask->hide();
    connect(WSVarMask, &QLineEdit::textEdited, this, [this] { editorEdited(); });
    // The filled background hides the cell text under the radio panel.
    WSVarPanel = new QWidget(this);
    WSVarPanel->setObjectName(QStringLiteral("WSVarPanel"));
    WSVarPanel->setAutoFillBackground(true);
    WSVarPanel->hide();
    InitRadioChoiceMy(radio_, WSVarPanel, nullptr, nullptr);
    // The buttons' keys and presses go through the window's filter as well.
    for (QWidget *button : radio_.buttons)
        button->installEventFilter(this);
}

TMyAdvStringGrid *TWSForm::makeGrid(int page) {
    // Leaving a cell is refused while a request is running. Otherwise the edited value is posted;
    // when the post fails, the focus returns to the editor and the move is refused.
    auto *grid = new TWsPageGrid(WSNotebook, [this] {
        if (IsRequestInProgressMy())
            return false;
        if (PostCellToRecord())
            return true;
        SetFocusToWS();
        return false;
    });
    grid->setObjectName(QStringLiteral("WSPage%1").arg(page));
    // Columns: 0 the "+" mark, 1 the name, 2 the occurrence number, 3 the value, 4 a hidden line
    // number. The title row and the first three columns stay fixed; the grid starts with the title
    // row and one empty row.
    grid->SetColCount(5);
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetFixedCols(3);
    grid->SetCellText(0, 0, QStringLiteral("+"));
    grid->SetCellText(1, 0, MessageTable().Message(297));
    grid->SetCellText(2, 0, QStringLiteral("№"));
    grid->SetCellText(3, 0, MessageTable().Message(112));
    grid->setColumnWidth(0, 16);
    // The name column scales with the font: size 10 gives 300 pixels.
    grid->setColumnWidth(1, 30 * WsState().Settings.FontSize);
    grid->setColumnWidth(2, kNumberColumnWidth);
    grid->setColumnHidden(4, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    SetTitleRowLookMy(grid);
    grid->setItemDelegateForColumn(0, new TMarkPictureDelegate(grid, QStringLiteral("+")));
    // The further occurrence rows of a field, whose names are empty, show
    // "<...>" while current.
    MarkCurrentNameMy(grid, 1, QStringLiteral("<...>"));
    grid->setItemDelegateForColumn(2, new TOccurrenceButtonDelegate(grid));
    // Grids are made as worksheets need them, after the settings were
    // applied: each gets the library's font and row height at once.
    applyGridFont(grid);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid never opens its own editor; values are typed into the window's shared editors.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setMouseTracking(true);
    grid->installEventFilter(this);
    // Mouse presses on cells arrive at the viewport, not at the grid, so the viewport needs the
    // filter too.
    grid->viewport()->installEventFilter(this);
    // While the window itself moves the cell (filling a page, the first placement), placing_ is
    // set, so the editor is placed once afterwards instead of on every step.
    connect(grid, &QTableWidget::currentCellChanged, this, [this] {
        if (!placing_)
            placeCellEditor();
    });
    // The editors are the window's, shared by every page: the grid's keeper
    // fits them over what shows of the cell while the grid scrolls or sizes.
    follows_.push_back(new TCellEditorFollow(
        grid, {WSVarEdit, WSVarMask, WSVarPanel, WSVarBitBtn0, WSVarBitBtn1, WSVarBitBtn2},
        [this, grid](const QRect &rect) {
            // The keeper reports the cell in viewport coordinates; the editors are children of the
            // window, so the rectangle is mapped into window coordinates.
            fitCellEditors(QRect(grid->viewport()->mapTo(this, rect.topLeft()), rect.size()));
        },
        [this] { SetFocusToWS(); }));
    // A grid's index in the stack equals its page number and its index in grids_; CurrentGrid and
    // FillWorksheetPage rely on this.
    WSNotebook->addWidget(grid);
    grids_.push_back(grid);
    return grid;
}

void TWSForm::ApplySettings() {
    const TWsState &s = WsState();
    TIniFile &ini = *s.Ini;
    const auto &settings = WsButtonSettings();
    // Must list the buttons in the same order as buildToolPanel's targets, since both are indexed
    // by the settings' positions.
    QToolButton *buttons[] = {
        EntrySaveToolButton,     EntrySaveNewToolButton,  EntrySavePrevToolButton,
        EntrySaveNextToolButton, EntryExitToolButton,     EntryExitNewToolButton,
        EntryExitPrevToolButton, EntryExitNextToolButton, EntryCancelToolButton,
        EntryClearToolButton,    EntryDeleteToolButton,   EntryUserToolButton,
        EntryUserToolButton1};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const TWsButtonSetting &b = settings[i];
        QToolButton *button = buttons[i];
        const bool shown = ini.ReadBool("WS", b.VisibleKey, b.VisibleDefault);
        button->setVisible(shown);
        // A hidden button keeps its old hint, picture and enabled state.
        if (!shown)
            continue;
        // The settings file holds ANSI text: the built-in hint is converted to ANSI for the
        // default, and the value read back is converted to wide text.
        button->setToolTip(AnsiToWide(
            ini.ReadString("WS", b.HintKey, WideToAnsi(QString::fromUtf8(b.HintDefault)))));
        button->setIcon(wsButtonIcon(ini.ReadInteger("WS", b.ImageKey, b.ImageDefault)));
        // A button without an enabled key keeps whatever enabled state it already has.
        if (b.EnabledKey)
            button->setEnabled(ini.ReadBool("WS", b.EnabledKey, true));
    }
    const TWsSettings &st = s.Settings;
    EntryPageControl->setVisible(st.Entryable);
    // The worksheet list shows only when entry is allowed and the worksheet menu is on.
    WSComboBox->setVisible(st.Entryable && st.WsMnuAble);
    StatusBar->setVisible(st.StatusBarAble);
    resize(st.FormWidth, st.FormHeight);
    applyDisplaySettings();
    for (QWidget *w : {static_cast<QWidget *>(WSVarEdit), static_cast<QWidget *>(WSVarMask),
                       WSVarPanel, static_cast<QWidget *>(WSTabSet)})
        w->setFont(libraryFont());
    // Grids made later get the font in makeGrid; these are the grids already made.
    for (TMyAdvStringGrid *grid : grids_)
        applyGridFont(grid);
    LocalizeControlMy(this, MessageTable());
    SetControlTreeFont(this, st.FontName, st.FontCharSet);
    // The switches of the on-screen keyboards.
    FlyUnicodeCheckBox->setVisible(ini.ReadBool("WS", "KBVirtual1", true));
    FlyUnicodeCheckBox->setToolTip(AnsiToWide(ini.ReadString(
        "WS", "KBVirtual1Hint",
        WideToAnsi(QStringLiteral("Включить/Выключить КОДОВУЮ виртуальную клавиатуру")))));
    KBVirtualCheckBox->setVisible(ini.ReadBool("WS", "KBVirtual2", true));
    KBVirtualCheckBox->setToolTip(AnsiToWide(ini.ReadString(
        "WS", "KBVirtual2Hint",
        WideToAnsi(QStringLiteral("Включить/Выключить ЯЗЫКОВУЮ виртуальную клавиатуру")))));
    // Last, after the switches got their visibility; per its declaration, the keyboards themselves
    // are made only on the first call.
    InitVirtualKeyboards(this, FlyUnicodeCheckBox, KBVirtualCheckBox);
}

QFont TWSForm::libraryFont() const {
    const TWsSettings &st = WsState().Settings;
    QFont font(st.FontName);
    font.setPointSize(st.FontSize);
    return font;
}

void TWSForm::applyGridFont(TMyAdvStringGrid *grid) {
    const int size = WsState().Settings.FontSize;
    grid->setFont(libraryFont());
    // Row height follows the point size as 2 × size + 3, e.g. size 12 gives 27.
    grid->verticalHeader()->setDefaultSectionSize(size == 8 ? 19 : 2 * size + 3);
}

void TWSForm::MenusChanged() {
    // Both lists are rebuilt from scratch, so their current choices are lost.
    WSComboBox->clear();
    for (const auto &item : WsState().WorksheetMenu)
        WSComboBox->addItem(AnsiToWide(item.text));
    FormatComboBox->clear();
    for (const auto &item : WsState().FormatMenu)
        FormatComboBox->addItem(AnsiToWide(item.text));
}

void TWSForm::SelectWorksheetItem(const std::string &name) {
    const QString wanted = AnsiToWide(name);
    // Only the text before the first space is compared: an item "abc Some title" matches the name
    // "abc".
    for (int i = 0; i < WSComboBox->count(); ++i)
        if (WSComboBox->itemText(i).section(QLatin1Char(' '), 0, 0) == wanted) {
            WSComboBox->setCurrentIndex(i);
            return;
        }
    // An unknown name is added at the top and chosen, so the list gains an entry.
    WSComboBox->insertItem(0, wanted);
    WSComboBox->setCurrentIndex(0);
}

QString TWSForm::EditMfnText() const {
    return EditMfn->text();
}
void TWSForm::ClearEditMfn() {
    EditMfn->clear();
}

void TWSForm::Geometry(int &height, int &width, int &panelHeight) const {
    height = this->height();
    width = this->width();
    // A hidden panel reports the height from the settings rather than its own.
    panelHeight =
        DisplayPanel->isHidden() ? WsState().Settings.DisplayPanelHeight : DisplayPanel->height();
}

int TWSForm::ShowEditor() {
    TWsState &s = WsState();
    // Each showing first brings the window in line with the record: delete button, database,
    // state, tabs, then page contents, starting on page 0.
    setDeleteButton(s.RecordState == kRecordDeleted);
    StatusPanels[0]->setText(MessageTable().Message(67) + QLatin1Char(' ') +
                             AnsiToWide(s.CurrentDatabase));
    UpdateEntryState();
    hideCellEditors();
    setTabs();
    RefreshWorksheet();
    WSTabSet->setCurrentIndex(0);
    WSNotebook->setCurrentIndex(0);
    finished_ = false;
    // Preset so that closing without an explicit result still yields kWsClosed.
    setResult(kWsClosed);
    AttachVirtualKeyboards(this);
    // Runs once exec has started the event loop and the window is up. The cell is set with
    // placing_ on, then the editor is placed exactly once.
    QTimer::singleShot(0, this, [this] {
        if (TMyAdvStringGrid *grid = CurrentGrid()) {
            placing_ = true;
            grid->setCurrentCell(1, 3);
            placing_ = false;
            placeCellEditor();
        }
    });
    showDisplay();
    const int result = exec();
    // The keyboards float over the editor only while it is shown.
    HideVirtualKeyboards();
    hideDisplay();
    hideCellEditors();
    // A zero result, as from a plain rejection, is reported as kWsClosed.
    return result == 0 ? kWsClosed : result;
}

void TWSForm::setTabs() {
    const TWorksheet &ws = WsState().Worksheet;
    // One extra free-fields page exists when the access level is below 2: 3 worksheet pages at
    // level 1 give 4 pages.
    const int pages = ws.PageCount() + (WsState().Settings.AccessLevel < 2 ? 1 : 0);
    // Grids only ever grow; the spare ones from a bigger earlier worksheet stay in the stack.
    while (static_cast<int>(grids_.size()) < pages)
        makeGrid(static_cast<int>(grids_.size()));
    // Blocked so that removing and adding tabs does not run WSTabSetChange.
    const QSignalBlocker block(WSTabSet);
    while (WSTabSet->count() > 0)
        WSTabSet->removeTab(0);
    for (int p = 0; p < ws.PageCount(); ++p)
        WSTabSet->addTab(AnsiToWide(ws.Pages[p]));
    if (pages > ws.PageCount())
        WSTabSet->addTab(MessageTable().Count() > 310 ? MessageTable().Message(310)
                                                      : QStringLiteral("Свободные поля"));
    // A tab bar that is not on screen does not tell its layout that its size
    // changed with its tabs: the page area would keep the height it had
    // without tabs (none) and show no tabs at all.
    WSTabSet->updateGeometry();
}

void TWSForm::RefreshWorksheet() {
    TWsState &s = WsState();
    if (s.Settings.AccessLevel < 2)
        BuildFreeFieldsPage(s.Worksheet, s.Record);
    hideCellEditors();
    for (int p = 0; p < WSTabSet->count(); ++p)
        FillWorksheetPage(p);
    setReadOnlyState();
    StatusPanels[1]->setText(MessageTable().Message(544) + QStringLiteral(" MFN: ") +
                             QString::number(GetRecordMfn(s.Record)));
}

void TWSForm::FillWorksheetPage(int page) {
    // A page without a grid is ignored.
    if (page < 0 || page >= static_cast<int>(grids_.size()))
        return;
    TMyAdvStringGrid *grid = grids_[static_cast<std::size_t>(page)];
    const TWsState &s = WsState();
    const auto rows = PageRows(s.Worksheet, page, s.Record, s.MarkedFields);
    const int current = grid->Row();
    // placing_ keeps the current-cell change below from placing the editor halfway through the
    // fill; updates stay off so the grid repaints once at the end.
    placing_ = true;
    grid->setUpdatesEnabled(false);
    // One extra row for the title.
    grid->SetRowCount(static_cast<int>(rows.size()) + 1);
    // The occurrence numbers' column widens for numbers its width cannot show.
    int numberWidth = kNumberColumnWidth;
    for (const TPageRow &row : rows)
        numberWidth = std::max(numberWidth,
                               static_cast<int>(row.Number.size()) * WsState().Settings.FontSize);
    grid->setColumnWidth(2, numberWidth);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const TPageRow &row = rows[i];
        grid->SetCellText(0, r, row.Mark);
        grid->SetCellText(1, r, row.Name);
        grid->SetCellText(2, r, row.Number);
        grid->SetCellText(3, r, row.Value);
        // A negative line number leaves the hidden cell empty.
        grid->SetCellText(4, r, row.Line >= 0 ? QString::number(row.Line) : QString());
    }
    // The old row is kept when it still exists: row 7 with only 4 rows left lands on row 4.
    grid->setCurrentCell(std::clamp(current, 1, grid->RowCount() - 1), 3);
    grid->setUpdatesEnabled(true);
    placing_ = false;
}

void TWSForm::setReadOnlyState() {
    const TWsState &s = WsState();
    // True only when a free-fields tab exists and it is the page shown.
    const bool lastTab =
        CurrentPage() == WSTabSet->count() - 1 && WSTabSet->count() > s.Worksheet.PageCount();
    // Read-only when the record is in none of the three editable states, when database access is
    // off, or on the free-fields page at any access level but 0. Example: level 1 on the
    // free-fields page is read-only.
    recordReadOnly_ = (s.RecordState != kRecordExisting && s.RecordState != kRecordNewDefaults &&
                       s.RecordState != kRecordNewContent) ||
                      !s.Settings.DbAccess || (s.Settings.AccessLevel != 0 && lastTab);
    lockEditorsToTool();
    WSVarPanel->setEnabled(!recordReadOnly_);
}

bool TWSForm::editorReadOnly() const {
    return recordReadOnly_;
}

TMyAdvStringGrid *TWSForm::CurrentGrid() const {
    // Null when the stack shows no page (index -1).
    const int page = CurrentPage();
    return page >= 0 && page < static_cast<int>(grids_.size())
               ? grids_[static_cast<std::size_t>(page)]
               : nullptr;
}

// The page shown, which the cell editor sits on; the tab bar follows it.
int TWSForm::CurrentPage() const {
    return WSNotebook->currentIndex();
}

bool TWSForm::GoToPage(int page) {
    // Returns false, and stays, for a page out of range, the page already shown, a running
    // request, or a value that could not be posted.
    if (page < 0 || page >= WSTabSet->count() || page == CurrentPage())
        return false;
    if (IsRequestInProgressMy() || !PostCellToRecord())
        return false;
    showPage(page);
    return true;
}

void TWSForm::WSTabSetChange(int page) {
    // By the time the signal comes, the bar already shows the new tab, while the stack still shows
    // the old page.
    const int shown = CurrentPage();
    if (page == shown)
        return;
    if (page < 0 || IsRequestInProgressMy() || !PostCellToRecord()) {
        // Blocked, so putting the bar back does not call this method again.
        const QSignalBlocker block(WSTabSet);
        WSTabSet->setCurrentIndex(shown);
        SetFocusToWS();
        return;
    }
    showPage(page);
}

void TWSForm::showPage(int page) {
    {
        // Blocked, so moving the bar here does not call WSTabSetChange again.
        const QSignalBlocker block(WSTabSet);
        WSTabSet->setCurrentIndex(page);
    }
    WSNotebook->setCurrentIndex(page);
    hideCellEditors();
    TWsState &s = WsState();
    // Stale pages are refilled only when a page is actually shown, and the flag is cleared after
    // the refill.
    if (s.PagesStale) {
        RefreshWorksheet();
        s.PagesStale = false;
    }
    // Read-only depends on the page (the free-fields page), so it is worked out again for each
    // page.
    setReadOnlyState();
    placeCellEditor();
}

void TWSForm::statusHelpText(const QString &text) {
    // A new text always starts scrolling from its first character.
    helpText_ = text;
    marqueePos_ = 0;
    StatusPanels[3]->setText(text);
}

// The help text scrolls when it is wider than its panel.
void TWSForm::toyTick() {
    // Nothing scrolls while the bar is hidden or there is no help text.
    if (!StatusBar->isVisible() || helpText_.isEmpty())
        return;
    QLabel *panel = StatusPanels[3];
    if (panel->fontMetrics().horizontalAdvance(helpText_) <= panel->width()) {
        panel->setText(helpText_);
        return;
    }
    // The text, six spaces and the text again; each tick shows a window as long as the text, one
    // character further on. For "abcdef", position 3 shows "def   ", and after position 12 it
    // wraps to 0.
    const QString loop = helpText_ + QStringLiteral("      ") + helpText_;
    const QString shown = loop.mid(marqueePos_, helpText_.size());
    ++marqueePos_;
    if (marqueePos_ > helpText_.size() + 6)
        marqueePos_ = 0;
    panel->setText(shown);
}
