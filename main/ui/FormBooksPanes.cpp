// The databases and search types of the three panes: choosing a database in a
// pane's combo opens it in the pane, shows it in the pane's status bar and
// takes the search items of its kind; choosing a search type shows the
// dictionary of the item's prefix or, when the item names a table worksheet,
// a table of the records the prefix finds.
#include "FormBooks.h"
#include "PaneWidgets.h"
#include "StatusPanels.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "main/PaneChoice.h"
#include "main/PaneDatabase.h"
#include "main/RecordMarks.h"
#include "main/Startup.h"
#include "server/ServerFiles.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Three combo handlers drive the panes, and comboDatabase gives each of them an empty name when
// its combo has no selection, which they treat as no database. Choosing a left database copies the
// item lists for its kind, refills the search-type combo and runs ComboBoxSchType1Change, which
// then runs ComboBoxLinkChange, so one left choice rebuilds the link pane as well. The right combo
// runs ComboBoxSchType2Change in the same way. Both search-type handlers call setTableMode or
// setDictionaryMode depending on whether the item names a table worksheet. Each mode resets a
// TDictionContext with prepareView and passes it to an init call and then showView. All shared
// state lives in state_: the settings, the item lists and prefixes in Views, the marks of each
// pane, and CurrentPane, which each handler sets before it calls OpenPaneDatabase.
std::string comboDatabase(const QComboBox *combo) {
    return combo->currentIndex() < 0 ? std::string() : DatabaseOfItem(combo->currentText());
}

// The provision worksheet, semester format and semester values of an item.
void takeProvisionItem(TPaneViewsState &v, int item) {
    // With no provision tables at all, the three fields are emptied instead of indexed. Otherwise
    // item indexes ProvisionTables, SemesterFormats and SemesterValues alike, so these lists must
    // run in parallel and item must be in range. Callers clamp it to at least 0.
    if (v.Items.ProvisionTables.IsEmpty()) {
        v.ProvisionWorksheet.clear();
        v.SemesterFormat.clear();
        v.SemesterValues.clear();
        return;
    }
    v.ProvisionWorksheet = v.Items.ProvisionTables[item];
    v.SemesterFormat = v.Items.SemesterFormats[item];
    v.SemesterValues = v.Items.SemesterValues[item];
}

// The columns of a table worksheet as the titles of a table grid.
void showTableColumns(TMyAdvStringGrid *grid, const std::vector<TTableColumn> &columns) {
    // Column 0 carries no title, and the worksheet titles start at column 1. For example, three
    // worksheet columns give a column count of 4 with titles in columns 1 to 3.
    grid->SetColCount(static_cast<int>(columns.size()) + 1);
    grid->SetCellText(0, 0, {});
    for (std::size_t k = 0; k < columns.size(); ++k)
        grid->SetCellText(static_cast<int>(k) + 1, 0, AnsiToWide(columns[k].Title));
}

// A view reset for a new search: its database, prefix (UTF-8) and portion size.
void prepareView(TDictionContext &view, const TWorkstationSettings &s, const std::string &db,
                 const std::string &prefix) {
    view.Database = db;
    // The prefix is converted from ANSI to UTF-8. The portion sizes are read from the settings on
    // every call, so a changed setting applies from the next search.
    view.Prefix = AnsiToUtf8Text(prefix);
    view.PagesPerPortion = s.Int(Key("DictionPortion"));
    view.MaxTabPortion = s.Int(Key("MaxTabPortion"));
    view.MaxTermPortion = s.Int(Key("MaxTermPortion"));
    // -1 means nothing is shown yet. The end-of-list and sort flags are zeroed, so every new
    // search starts unsorted at the top.
    view.FirstShown = -1;
    view.FirstShownRow = -1;
    view.KeepRow = 0;
    view.EndOfList = 0;
    view.Sorted = 0;
    view.SortColumn = 0;
}

} // namespace

// Panel 0 shows the database name and panel 1 shows MaxMfn as a decimal number. The other panels
// are left to the callers.
void TFormBooks::showPaneDatabase(TStatusPanels *statusBar, const TEntryContext &pane) {
    statusBar->ShowDesignText(0, AnsiToWide(pane.DbName));
    statusBar->ShowDesignText(1, QString::number(pane.MaxMfn));
}

// The combo lists the item names, the one chosen last (or the first) selected;
// the search type's own view is not loaded here.
void TFormBooks::fillSearchTypes(THSHintTntComboBox *combo, int pane) {
    const TWorkstationSettings &s = state_.Settings;
    const TDatabaseKind kind = DatabaseKind(s, state_.Pane(pane).DbName);
    // The right pane lists transfer items. The left and link panes list search items for the
    // database's kind.
    const TStringList &names =
        pane == kRightPane ? TransferItemNames(s, kind) : SearchItemNames(s, kind);
    combo->clear();
    for (const auto &name : names)
        combo->addItem(AnsiToWide(name.text));
    // An empty list leaves the combo with no current index. Callers test count() or currentIndex()
    // < 0 for this case.
    if (combo->count() == 0)
        return;
    // Only the left pane remembers its last item; the other panes start at item 0. For a
    // non-university database, a saved 5 with three items falls back to 0.
    const int saved = pane == kLeftPane ? state_.LeftSearchItemIndex : -1;
    // A heading of grouped search items is no search type of its own.
    const int chosen = pane == kLeftPane && kind == TDatabaseKind::University
                           ? StartSearchItem(s, saved, combo->count())
                       : saved >= 0 && saved < combo->count() ? saved
                                                              : 0;
    combo->setCurrentIndex(chosen);
    // The clamped choice is stored back, so the next refill of the left pane restores it.
    if (pane == kLeftPane)
        state_.LeftSearchItemIndex = combo->currentIndex();
}

// The analogue and electronic-textbook commands, on the tool bar and in the
// Service menu alike, as their rights allow.
void TFormBooks::showAnalogueCommands() {
    const TWorkstationSettings &s = state_.Settings;
    // The tool buttons show and the Service menu items enable under the same two rights, so both
    // places always agree.
    ToolButtonAnal->setVisible(s.On(Key("AccessAnal")));
    ToolButtonElectro->setVisible(s.On(Key("AccessElectro")));
    MenuServAnalog->setEnabled(s.On(Key("AccessAnal")));
    MenuServElectro->setEnabled(s.On(Key("AccessElectro")));
}

void TFormBooks::ComboBoxDbName1Change() {
    TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    // The left marks are cleared before anything else, even when the combo has no selection.
    ClearPaneMarks(state_.Marks[kLeftPane], nullptr);
    EditFiltr->clear();
    ToolButtonMove->setVisible(s.On(Key("AccessMove")));
    // The analogue commands are hidden first. Only the catalogue case, or a catalogue link
    // database further down, shows them again.
    ToolButtonAnal->hide();
    ToolButtonElectro->hide();
    MenuServAnalog->setEnabled(false);
    MenuServElectro->setEnabled(false);
    const std::string left = comboDatabase(ComboBoxDbName1);
    const std::string link = comboDatabase(ComboBoxLink);
    // With no database chosen, the handler stops after these resets and opens nothing.
    if (left.empty())
        return;
    // CurrentPane is set to the left pane before the database opens, and the status bar then reads
    // state_.Pane(kLeftPane).
    state_.CurrentPane = kLeftPane;
    OpenPaneDatabase(state_, left);
    showPaneDatabase(StatusBarLeft, state_.Pane(kLeftPane));
    // The search types are emptied here and refilled by fillSearchTypes after the link pane is
    // settled.
    ComboBoxSchType1->clear();

    // The link pane follows the left database: a catalogue or the readers
    // database links to itself; the university database links where the user
    // chooses (the first time to [Main] NameLinkStart).
    const TDatabaseKind kind = DatabaseKind(s, left);
    // leftItem is also used as an index into ComboBoxLink. This selects the same database only
    // while both combos list the databases in the same order.
    const int leftItem = ComboBoxDbName1->currentIndex();
    const auto hideProvisionButtons = [this] {
        for (QToolButton *b : {ToolButtonKum, ToolButtonBuf, ToolButton693})
            b->hide();
        showLinkDeleteButton(false);
    };
    switch (kind) {
    case TDatabaseKind::Catalogue:
        ToolButtonXml->hide();
        ToolButtonConv->hide();
        MenuServImp->setEnabled(false);
        MenuServConv->setEnabled(false);
        showAnalogueCommands();
        // The item lists are copied for the pair of the new left kind and the kind of the link
        // database selected at this moment, before the link combo is changed below.
        CopySearchItemLists(s, kind, DatabaseKind(s, link), v.Items);
        v.ProvisionWorksheet.clear();
        hideProvisionButtons();
        if (link != left)
            ComboBoxLink->setCurrentIndex(leftItem);
        ComboBoxLink->setEnabled(false);
        LoopSBdbn->hide();
        break;
    case TDatabaseKind::Readers:
        ToolButtonXml->setVisible(s.On(Key("AccessImport")));
        ToolButtonConv->setVisible(s.On(Key("AccessConv")));
        MenuServImp->setEnabled(s.On(Key("AccessImport")));
        MenuServConv->setEnabled(s.On(Key("AccessConv")));
        CopySearchItemLists(s, kind, DatabaseKind(s, link), v.Items);
        hideProvisionButtons();
        // For the readers database, the link is compared with the NameRdr setting rather than with
        // the left name.
        if (link != s.Text(Key("NameRdr")))
            ComboBoxLink->setCurrentIndex(leftItem);
        ComboBoxLink->setEnabled(false);
        LoopSBdbn->hide();
        break;
    case TDatabaseKind::University:
        ToolButtonXml->setVisible(s.On(Key("AccessImport")));
        ToolButtonConv->setVisible(s.On(Key("AccessConv")));
        MenuServImp->setEnabled(s.On(Key("AccessImport")));
        MenuServConv->setEnabled(s.On(Key("AccessConv")));
        // The curriculum button only for a user with its right, which the
        // start-up applied: a database choice gives back no command it hid.
        ToolButtonTree->setVisible(s.On(Key("AccessUpl")));
        CopySearchItemLists(s, kind, DatabaseKind(s, link), v.Items);
        // NameLinkStart is a one-shot setting. If the link already names the university database,
        // or NameLinkStart is still set, the setting is emptied and the link stays as chosen. Only
        // when both are false does the link follow the left database.
        if (link == s.Text(Key("NameVUZ")) || !s.Text(Key("NameLinkStart")).empty())
            s.SetText(Key("NameLinkStart"), {});
        else
            ComboBoxLink->setCurrentIndex(leftItem);
        ComboBoxLink->setEnabled(true);
        break;
    }
    // All move buttons are hidden here. The search-type handler shows them again from the transfer
    // formats of the new item.
    ToolButtonMove->hide();
    ToolButtonMove2->hide();
    SpeedButtonMove->hide();
    fillSearchTypes(ComboBoxSchType1, kLeftPane);
    // ComboBoxSchType1Change runs only when there are items, and it also rebuilds the link pane
    // through ComboBoxLinkChange.
    if (ComboBoxSchType1->count() > 0)
        ComboBoxSchType1Change();
    // The index is clamped to 0, so an empty search-type combo still reads the first provision
    // entry when one exists.
    takeProvisionItem(v, std::max(0, ComboBoxSchType1->currentIndex()));

    PanelForTotalLeft->hide();
    // The link kind is read again, because the search-type handler may have changed nothing while
    // the switch above may have moved the link combo.
    if (DatabaseKind(s, comboDatabase(ComboBoxLink)) == TDatabaseKind::Catalogue)
        showAnalogueCommands();
    // The correction buttons are set only outside reader mode. In reader mode this handler leaves
    // their visibility as it was.
    if (!ReaderMode(s)) {
        // University and readers databases have their own correction rights. Every other kind, the
        // catalogue included, falls to AccessCorrCat.
        const auto corrRight = [&s](TDatabaseKind k) {
            return k == TDatabaseKind::University ? s.On(Key("AccessCorrVuz"))
                   : k == TDatabaseKind::Readers  ? s.On(Key("AccessCorrRdr"))
                                                  : s.On(Key("AccessCorrCat"));
        };
        // The left correction button needs both the general left right and the right for the left
        // database's kind.
        ToolButtonCorLeft->setVisible(s.On(Key("AccessCorrLt")) && corrRight(kind));
        showLinkEditButton(s.On(Key("AccessCorrLink")) &&
                           corrRight(DatabaseKind(s, comboDatabase(ComboBoxLink))));
    }
}

void TFormBooks::ComboBoxLinkChange() {
    const TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    // The buffer button is hidden first, and loadLinkTableWorksheet may show it again.
    ToolButtonBuf->hide();
    ToolButtonSelLink->setEnabled(true);
    const std::string link = comboDatabase(ComboBoxLink);
    state_.CurrentPane = kLinkPane;
    OpenPaneDatabase(state_, link);
    const TEntryContext &pane = state_.Pane(kLinkPane);
    showPaneDatabase(StatusBarLink, pane);
    // Panel 3 shows whether the AccessRDR right is on.
    StatusBarLink->ShowDesignText(3, s.On(Key("AccessRDR")) ? QStringLiteral("с БД студентов")
                                                            : QStringLiteral(" без БД студентов"));
    StatusBarLink->ShowDesignText(2);
    const std::string &dbn = s.Text(Key("DBN"));
    std::string privateText = dbn;
    // The year-end text comes from the PRIVATE section of the workstation INI file. The comma is
    // added only when both parts are present: DBN "A" with year-end "B" gives "A, B", and an empty
    // DBN gives just "B".
    const std::string yearEnd = WorkstationIni().ReadString("PRIVATE", "DatFinOs", "");
    if (!yearEnd.empty())
        privateText += (dbn.empty() ? "" : ", ") + yearEnd;
    QString text = AnsiToWide(privateText);
    if (ReaderMode(s))
        text += QStringLiteral(", сервис ограничен");
    StatusBarLink->ShowDesignText(4, text);
    LoopSBdbn->hide();

    // The mask row, the marks, the marked brief records and the marked databases all refer to the
    // link database left behind, so they are dropped.
    emptyMaskRows(kLinkMaskRow);
    ClearPaneMarks(state_.Marks[kLinkPane], nullptr);
    state_.Link.BriefMarkedMfns.Clear();
    state_.Link.MarkedDatabases.Clear();
    ResetFormatVariables(link);
    PanelLinkKey->hide();
    // Key search stays off until loadLinkTableWorksheet finds table columns for the link.
    v.LinkKeySearch = false;
    ToolButtonMove2->setVisible(s.On(Key("AccessMove")));
    // Row 0 keeps its titles. Every data row loses both its text and its cell object.
    for (int r = 1; r < StrgTabLink->RowCount(); ++r)
        for (int c = 0; c < StrgTabLink->ColCount(); ++c) {
            StrgTabLink->SetCellText(c, r, {});
            StrgTabLink->SetObject(c, r, 0);
        }
    LabelLinkTitDop->hide();

    // The link lists of the pair of left and link database.
    const TDatabaseKind leftKind = DatabaseKind(s, comboDatabase(ComboBoxDbName1));
    const TDatabaseKind linkKind = DatabaseKind(s, link);
    // The item is clamped to 0 because the left combo may be empty.
    const int item = std::max(0, ComboBoxSchType1->currentIndex());
    // The link item lists are replaced only when the left database is the university one. For
    // other kinds, the lists copied by CopySearchItemLists stay in use.
    if (leftKind == TDatabaseKind::University) {
        CopyLinkItemLists(s, linkKind, v.Items);
        if (linkKind == TDatabaseKind::Catalogue) {
            showAnalogueCommands();
            // Linking the university database to a catalogue starts with both provision toggles
            // unchecked.
            ToolButtonKum->setChecked(false);
            ToolButton693->setChecked(false);
        }
    }
    if (linkKind == TDatabaseKind::Catalogue) {
        // Provision data is taken only for a catalogue link. The three provision buttons appear
        // only when the current item names a provision worksheet.
        takeProvisionItem(v, item);
        showLinkDeleteButton(s.On(Key("AccessDel")));
        const bool provision = !v.ProvisionWorksheet.empty();
        for (QToolButton *b : {ToolButtonKum, ToolButtonBuf, ToolButton693})
            b->setVisible(provision);
    } else {
        for (QToolButton *b : {ToolButtonKum, ToolButtonBuf, ToolButton693})
            b->hide();
        showLinkDeleteButton(false);
    }
    const TDatabaseKind rightKind = DatabaseKind(s, comboDatabase(ComboBoxDbName2));
    // The link-to-right transfer is recomputed for the new link database. Both move buttons are
    // then set again from the two transfer formats.
    v.LinkToRight = LinkToRightTransfer(s, linkKind, rightKind, item);
    ToolButtonMove->setVisible(s.On(Key("AccessMove")) && !v.LeftToRight.Format.empty());
    ToolButtonMove2->setVisible(s.On(Key("AccessMove")) && !v.LinkToRight.Format.empty());
    loadLinkTableWorksheet();

    PanelForTotalLeft->hide();
    // The total panel is collapsed to zero width as well as hidden.
    PanelForTotalLeft->setFixedWidth(0);
    leftSelectionChanged();
    ActivatePaneColours(kLinkPane);
    (StrgTabLink->isVisibleTo(PanelLink) ? StrgTabLink : StrgLink)->setFocus();
    if (!ReaderMode(s)) {
        // This is the same kind-to-right mapping as in the left handler: any kind that is neither
        // university nor readers uses AccessCorrCat.
        const bool corr = linkKind == TDatabaseKind::University ? s.On(Key("AccessCorrVuz"))
                          : linkKind == TDatabaseKind::Readers  ? s.On(Key("AccessCorrRdr"))
                                                                : s.On(Key("AccessCorrCat"));
        showLinkEditButton(s.On(Key("AccessCorrLink")) && corr);
    }
}

// The link pane shows a table when the search item names a link table
// worksheet, else the brief list.
void TFormBooks::loadLinkTableWorksheet() {
    const TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    const std::string link = comboDatabase(ComboBoxLink);
    // LinkTables is indexed by the clamped left item without a bound check, so it must hold an
    // entry at index 0 even when the left combo is empty.
    const std::string entry = v.Items.LinkTables[std::max(0, ComboBoxSchType1->currentIndex())];
    v.LinkColumns.clear();
    v.LinkRowFormat.clear();
    // An empty entry means brief-list mode. The table paging buttons are disabled and the brief
    // scroll bar is shown.
    if (entry.empty()) {
        v.LinkTableWorksheet.clear();
        StrgTabLink->hide();
        StrgLink->show();
        ToolButtonBuf->hide();
        // The database-list loop button and the buffer button need both the AccessAddDbnList right
        // and a catalogue link database.
        if (s.On(Key("AccessAddDbnList")) && DatabaseKind(s, link) == TDatabaseKind::Catalogue) {
            LoopSBdbn->show();
            ToolButtonBuf->show();
        }
        BriefRecScrollBar->show();
        BriefRecScrollBar->raise();
        LinkTabPrevButton->setEnabled(false);
        LinkTabNextButton->setEnabled(false);
        return;
    }
    v.LinkTableWorksheet = TableWorksheetName(entry);
    // LinkTableSaved keeps a copy of the worksheet name alongside the current one.
    v.LinkTableSaved = v.LinkTableWorksheet;
    BriefRecScrollBar->hide();
    LinkTabPrevButton->setEnabled(true);
    LinkTabNextButton->setEnabled(true);
    StrgLink->hide();
    StrgTabLink->show();
    StrgTabLink->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The worksheet file is read only when the upper-cased link name is in DatabaseList. Otherwise
    // no columns are found, the table shows without titles and key search stays off.
    if (state_.DatabaseList.IndexOf(cp1251UpperCase(link)) >= 0) {
        TStringList lines;
        GetServerTextFile("10", link, WorksheetFileName(v.LinkTableWorksheet), lines);
        v.LinkColumns = ReadTableWorksheet(lines);
    }
    if (!v.LinkColumns.empty()) {
        showLinkColumns();
        v.LinkRowFormat = TableRowFormat(v.LinkColumns);
        v.LinkKeySearch = true;
    }
    // In table mode the buffer button is shown whatever the link kind.
    ToolButtonBuf->show();
}

void TFormBooks::showLinkColumns() {
    showTableColumns(StrgTabLink, state_.Views.LinkColumns);
}

void TFormBooks::ComboBoxSchType1Change() {
    TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    TPaneMarks &leftMarks = state_.Marks[kLeftPane];
    // These resets run even when the combo ends up with no valid item.
    v.LinkBriefSortColumn = 0;
    ResetFormatVariables(state_.CurrentPaneRecord().DbName);
    FindKeyEdit->setEnabled(true);
    if (LabelLinkTit->isVisible())
        LabelLinkTit->clear();
    v.LeftSelectedRow = -1;
    leftMarks.AllMarked = 0;
    leftMarks.MarkedCount = 0;
    leftMarks.MarkedTermQuery.Clear();
    StatusBarLeft->ShowDesignText(2);

    const int item = ComboBoxSchType1->currentIndex();
    v.LeftItemIndex = item;
    // Without a valid item the handler returns after the resets. The previous views stay and
    // LeftItemIndex may be -1.
    if (item < 0 || item >= v.Items.Prefixes.Count())
        return;
    // The link marks and the left marks are cleared only once a valid item is chosen.
    ClearPaneMarks(state_.Marks[kLinkPane], nullptr);
    state_.Link.BriefMarkedMfns.Clear();
    ClearPaneMarks(leftMarks, nullptr);
    v.LeftPrefix = v.Items.Prefixes[item];

    const std::string left = comboDatabase(ComboBoxDbName1);
    const std::string right = comboDatabase(ComboBoxDbName2);
    const TDatabaseKind leftKind = DatabaseKind(s, left);
    if (leftKind == TDatabaseKind::Catalogue) {
        // The like-this button shows only when the item's prefix equals the PrefTit setting.
        ToolButtonLinkLikeThis->setVisible(v.LeftPrefix == s.Text(Key("PrefTit")));
        // TitleSwitches may be shorter than Prefixes, so it is bounds-checked before indexing.
        if (item < v.Items.TitleSwitches.Count())
            ToolButtonFindEDL->setVisible(DatabaseKind(s, right) == TDatabaseKind::Catalogue &&
                                          !v.Items.TitleSwitches[item].empty() && !ReaderMode(s));
    } else {
        ToolButtonLinkLikeThis->hide();
        ToolButtonFindEDL->hide();
    }
    v.LeftToRight = LeftToRightTransfer(s, leftKind, DatabaseKind(s, right), item);
    ToolButtonMove->setVisible(s.On(Key("AccessMove")) && !v.LeftToRight.Format.empty());
    ToolButtonMove2->hide();
    SpeedButtonMove->hide();

    // LeftTables, StudentTables and LinkTables are indexed without a check, so each must be at
    // least as long as Prefixes.
    v.LeftTableWorksheet = TableWorksheetName(v.Items.LeftTables[item]);
    v.StudentsWorksheet = !v.Items.StudentTables[item].empty() &&
                          (s.On(Key("AccessInRdr")) || !s.On(Key("AccessRDR")));
    v.LinkTableWorksheet = TableWorksheetName(v.Items.LinkTables[item]);
    v.LinkTableSaved = v.LinkTableWorksheet;
    // StudentsWorksheet can be true only when AccessInRdr is on or AccessRDR is off. The student
    // buttons therefore depend on those two rights alone.
    const bool students =
        s.On(Key("AccessInRdr")) || !s.On(Key("AccessRDR")) || v.StudentsWorksheet;
    ToolButtonTab->setVisible(students);
    ToolButtonInRdr->setVisible(students);
    ToolButtonInRdr->setEnabled(students);

    // When the table worksheet cannot be read, the handler returns before the link pane is
    // rebuilt, and LeftSearchItemIndex keeps its old value.
    if (!v.LeftTableWorksheet.empty()) {
        if (!setTableMode(kLeftPane))
            return;
    } else {
        setDictionaryMode(kLeftPane, item);
    }

    emptyKeyEdit(FindKeyEdit);
    // The link pane is rebuilt for the new item, since its table worksheet and transfer format
    // depend on it.
    ComboBoxLinkChange();
    ActivatePaneColours(kLeftPane);
    // The user works in the left pane again (the start-up reads the link menu
    // from the current pane's database).
    state_.CurrentPane = kLeftPane;
    // The item is remembered here so that fillSearchTypes restores it on the next left refill.
    state_.LeftSearchItemIndex = item;
    PanelForDic1->setEnabled(true);
}

// Table mode of a side pane: the item's worksheet gives the columns and the
// row format of a record table paged by view B. False when the left
// worksheet cannot be read (after the warning); the right one is skipped silently.
bool TFormBooks::setTableMode(int pane) {
    const TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    const bool left = pane == kLeftPane;
    const std::string db = state_.Pane(pane).DbName;
    TMyAdvStringGrid *grid = left ? StrgTab : StrgTab2;
    // CurrentPane points at this pane from here on, even when the worksheet fails below.
    state_.CurrentPane = pane;
    if (left) {
        for (QWidget *w : std::initializer_list<QWidget *>{DictionScrollBar, DictionPrevButton,
                                                           DictionNextButton, StrG1})
            w->hide();
        StrgTabScrollBar->setVisible(!s.On(Key("DictionFast")));
        StrgTabScrollBar->raise();
        for (QToolButton *b : {TabPrevButton, TabNextButton}) {
            b->show();
            b->raise();
        }
        StrgTab->show();
        ToolButtonMask->show();
        ToolButtonSel->setEnabled(true);
        ToolButtonMaskDic->hide();
        emptyMaskRows(kSearchMaskRow | kLinkMaskRow);
        // The hit count is the number of records found by the pane's prefix, which is passed as
        // UTF-8.
        v.LeftHitCount = CountPrefixRecords(db, AnsiToUtf8Text(v.LeftPrefix));
    } else {
        ToolButtonSel2->setEnabled(true);
        for (QToolButton *b : {TabPrevButton2, TabNextButton2}) {
            b->show();
            b->raise();
        }
        for (QWidget *w : std::initializer_list<QWidget *>{DictionScrollBar2, DictionPrevButton2,
                                                           DictionNextButton2, StrG2})
            w->hide();
        StrgTab2->show();
        ToolButtonMask2->show();
        emptyMaskRows(kTransferMaskRow);
        v.RightHitCount = CountPrefixRecords(db, AnsiToUtf8Text(v.RightPrefix));
    }
    const std::string &worksheet = left ? v.LeftTableWorksheet : v.RightTableWorksheet;
    TStringList lines;
    GetServerTextFile("10", db, WorksheetFileName(worksheet), lines);
    std::vector<TTableColumn> &columns = left ? v.LeftColumns : v.RightColumns;
    columns = ReadTableWorksheet(lines);
    if (columns.empty()) {
        if (left)
            msgbox::warning(MessageCaption(140, false),
                            MessageTable().Message(313) + QLatin1Char(' ') + AnsiToWide(worksheet));
        return false;
    }
    // The grid's signals stay blocked until the function returns, so resizing it and setting
    // titles fire no grid handlers.
    const QSignalBlocker block(grid);
    // The row count is the viewport height divided by the default row height, with the divisor at
    // least 1. For example, 300 px over 20 px gives 15 rows. The rows are set only when more than
    // one fits.
    const int fit =
        grid->viewport()->height() / std::max(1, grid->verticalHeader()->defaultSectionSize());
    if (fit > 1)
        grid->SetRowCount(fit);
    // Row 0 is fixed to hold the worksheet titles.
    grid->SetFixedRows(1);
    showTableColumns(grid, columns);
    // WorkGrid is kept at the same column count as the table grid.
    WorkGrid->SetColCount(grid->ColCount());
    (left ? v.LeftSortColumn : v.RightSortColumn) = 0;
    (left ? v.LeftFilter : v.RightFilter).Clear();
    std::string &rowFormat = left ? v.LeftRowFormat : v.RightRowFormat;
    // The row format built from the columns is stored for the pane and also handed to the view.
    rowFormat = TableRowFormat(columns);

    TDictionContext &view = left ? v.LeftTable : v.RightTable;
    prepareView(view, s, db, left ? v.LeftPrefix : v.RightPrefix);
    view.Format = rowFormat;
    // The right pane always uses free keys. The left pane follows DictionFast, and TableFast
    // copies whichever was chosen.
    view.FreeKey = left ? s.On(Key("DictionFast")) : 1;
    view.TableFast = view.FreeKey;
    // The view holds a pointer into the pane's marks in state_, while AllMarked is copied at this
    // moment.
    view.MarkedRecords = &state_.Marks[pane].MarkedMfns;
    view.AllMarked = state_.Marks[pane].AllMarked;
    InitDictionTableMy(view);
    showView(view);
    if (left) {
        PanelForDic1Resize();
        // The scroll bar is enabled when the data rows reach fit - 1. With fit 15 and 15 grid
        // rows, 14 data rows is at least 14, so it is enabled.
        StrgTabScrollBar->setEnabled(StrgTab->RowCount() - 1 >= fit - 1);
        if (StrgTabScrollBar->isEnabled()) {
            const QSignalBlocker block(StrgTabScrollBar);
            // The value is set to 1 with signals blocked, so the scroll handler does not page the
            // table.
            StrgTabScrollBar->setValue(1);
        }
    } else {
        PanelForDic2Resize();
    }
    grid->FocusCell(1, 1);
    grid->setFocus();
    return true;
}

// Dictionary mode of a side pane: the terms of the item's prefix, paged by
// view A, with the item menu's text beside each term when the item names one.
void TFormBooks::setDictionaryMode(int pane, int item) {
    const TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    const bool left = pane == kLeftPane;
    // In fast mode the pane pages with its previous and next buttons; otherwise it uses the scroll
    // bar.
    const bool fast = s.On(Key("DictionFast"));
    const std::string db = state_.Pane(pane).DbName;
    TMyAdvStringGrid *grid = left ? StrG1 : StrG2;
    if (left) {
        EditFiltr->hide();
        EditFiltr->clear();
        for (QWidget *w : std::initializer_list<QWidget *>{ToolButtonMask, StrgTabScrollBar,
                                                           TabPrevButton, TabNextButton, StrgTab})
            w->hide();
        ToolButtonMaskDic->show();
        DictionScrollBar->setVisible(!fast);
        DictionPrevButton->setVisible(fast);
        DictionNextButton->setVisible(fast);
        (fast ? static_cast<QWidget *>(DictionNextButton) : DictionScrollBar)->raise();
        ToolButtonSel->setEnabled(false);
    } else {
        ToolButtonSel2->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 ToolButtonMask2, StrgTab2ScrollBar, StrgTab2, TabPrevButton2, TabNextButton2})
            w->hide();
        DictionScrollBar2->setVisible(!fast);
        DictionPrevButton2->setVisible(fast);
        DictionNextButton2->setVisible(fast);
    }
    grid->show();
    // There are four columns: 20 px and 40 px for the first two, the term in column 2 and the menu
    // text in column 3, which is hidden for now.
    grid->SetColCount(4);
    grid->setColumnWidth(0, 20);
    grid->setColumnWidth(1, 40);
    grid->setColumnWidth(3, 0);
    // Menus is indexed by item without a check. Callers pass only items below the Prefixes count.
    const std::string menuName = left ? v.Items.Menus[item] : v.Transfer.Menus[item];
    TStringList menu;
    if (!menuName.empty())
        GetServerTextFile("10", db, MenuFileName(menuName), menu);
    // The menu's text gets a column only when the menu has lines; otherwise
    // the term takes the width. The right pane marks its menu column shown
    // whenever its item names a menu, lines or not.
    const bool menuText = !menu.IsEmpty();
    (left ? v.LeftMenuShown : v.RightMenuShown) = menuText || (!left && !menuName.empty());
    // With menu text, the term gets 80 px and the menu column takes the rest after 140 px and a 3
    // px margin. For a 500 px viewport that gives 80 and 357. Without menu text the term gets 437
    // and column 3 stays at 0.
    if (menuText) {
        grid->setColumnWidth(2, 80);
        grid->setColumnWidth(3, std::max(0, grid->viewport()->width() - 140 - 3));
    } else {
        grid->setColumnWidth(2, std::max(0, grid->viewport()->width() - 60 - 3));
        grid->setColumnWidth(3, 0);
    }
    const std::string &name = left ? v.Items.Names[item] : v.Transfer.Names[item];
    // The title of column 2 is the search item's name.
    grid->SetCellText(2, 0, AnsiToWide(name));
    if (left) {
        // In the left pane, the link grids' data rows belong to the previous item and are emptied:
        // the brief list in column 1 and all cell objects, and the link table in every cell.
        for (int r = 1; r < StrgLink->RowCount(); ++r) {
            StrgLink->SetCellText(1, r, {});
            for (int c = 0; c < StrgLink->ColCount(); ++c)
                StrgLink->SetObject(c, r, 0);
        }
        for (int r = 1; r < StrgTabLink->RowCount(); ++r)
            for (int c = 0; c < StrgTabLink->ColCount(); ++c)
                StrgTabLink->SetCellText(c, r, {});
    } else {
        // In the right pane, only column 0 of the data rows is emptied.
        for (int r = 1; r < StrG2->RowCount(); ++r)
            StrG2->SetCellText(0, r, {});
    }

    TDictionContext &view = left ? v.LeftTerms : v.RightTerms;
    prepareView(view, s, db, left ? v.LeftPrefix : v.RightPrefix);
    // Column 1 of the grid receives the counts.
    view.CountColumn = 1;
    // The lookup list is built from the menu lines, and lookup is on only when that list is not
    // empty.
    view.LookupList = MenuPairs(menu);
    view.LookupOn = view.LookupList.IsEmpty() ? 0 : 1;
    view.FreeKey = fast;
    // The view points at the pane's marked terms in state_, while AllMarked is copied once here.
    view.MarkedTerms = &state_.Marks[pane].MarkedTerms;
    view.AllMarked = state_.Marks[pane].AllMarked;
    InitDictionViewMy(view);
    showView(view);
    grid->FocusCell(2, 1);
    if (left) {
        PanelForDic1Resize();
        FindKeyEdit->setEnabled(true);
    } else {
        PanelForDic2Resize();
        FindKeyEdit2->setEnabled(true);
    }
    grid->setFocus();
}

void TFormBooks::ComboBoxDbName2Change() {
    const TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    // Marks and chosen records name records of the database left behind;
    // they go, with the mark cells shown, also when the new database offers
    // no search type to refill the pane (its old rows then stay unmarked).
    BitBtnNoSel2Click();
    const std::string right = comboDatabase(ComboBoxDbName2);
    const TDatabaseKind rightKind = DatabaseKind(s, right);
    // With no right database, nothing is opened, and the move buttons below are set from the
    // transfer formats still stored.
    if (!right.empty()) {
        const int item = std::max(0, ComboBoxSchType1->currentIndex());
        // Both transfers into the right pane are recomputed with the left item, clamped to 0.
        v.LeftToRight = LeftToRightTransfer(s, DatabaseKind(s, comboDatabase(ComboBoxDbName1)),
                                            rightKind, item);
        v.LinkToRight =
            LinkToRightTransfer(s, DatabaseKind(s, comboDatabase(ComboBoxLink)), rightKind, item);
        state_.CurrentPane = kRightPane;
        OpenPaneDatabase(state_, right);
        showPaneDatabase(StatusBarRight, state_.Pane(kRightPane));
        CopyTransferItemLists(s, rightKind, v.Transfer);
        fillSearchTypes(ComboBoxSchType2, kRightPane);
        // Also a database without transfer items resets the pane's search
        // state; its search prefix is then none.
        ComboBoxSchType2Change();
        // A database without transfer items leaves the index at -1. The prefix is then cleared,
        // and showRightItemButtons hides the add button.
        if (ComboBoxSchType2->currentIndex() < 0)
            v.RightPrefix.clear();
    }
    ToolButtonMove->setVisible(s.On(Key("AccessMove")) && !v.LeftToRight.Format.empty());
    ToolButtonMove2->setVisible(s.On(Key("AccessMove")) && !v.LinkToRight.Format.empty());
    // The delete and add buttons are refreshed even when no right database is chosen.
    showRightItemButtons();
    if (!ReaderMode(s)) {
        const bool corr = rightKind == TDatabaseKind::University ? s.On(Key("AccessCorrVuz"))
                          : rightKind == TDatabaseKind::Readers  ? s.On(Key("AccessCorrRdr"))
                                                                 : s.On(Key("AccessCorrCat"));
        ToolButtonCorRight->setVisible(s.On(Key("AccessCorrRt")) && corr);
    }
}

void TFormBooks::showRightItemButtons() {
    const TWorkstationSettings &s = state_.Settings;
    const TPaneViewsState &v = state_.Views;
    const int item = ComboBoxSchType2->currentIndex();
    // A known item needs a current index below the Prefixes count.
    const bool known = item >= 0 && item < v.Transfer.Prefixes.Count();
    // The delete button needs the AccessDel right, a non-empty DeleteTables entry, which is
    // bounds-checked separately, and the batch subsystem.
    ToolButtonDel->setVisible(known && s.On(Key("AccessDel")) &&
                              item < v.Transfer.DeleteTables.Count() &&
                              !v.Transfer.DeleteTables[item].empty() && subsystems_.Batch);
    // The add button needs AccessCorr and a non-empty prefix found as a substring of
    // PrefAddNewCont. A prefix "A=" matches the list "A=B=".
    ToolButtonAdd->setVisible(known && s.On(Key("AccessCorr")) && !v.RightPrefix.empty() &&
                              s.Text(Key("PrefAddNewCont")).find(v.RightPrefix) !=
                                  std::string::npos);
}

void TFormBooks::ComboBoxSchType2Change() {
    const TWorkstationSettings &s = state_.Settings;
    TPaneViewsState &v = state_.Views;
    TPaneMarks &marks = state_.Marks[kRightPane];
    // These resets run even when no valid transfer item follows.
    v.RightSelectedRow = -1;
    marks.AllMarked = 0;
    marks.MarkedTermQuery.Clear();
    v.RightFilter.Clear();
    FindKeyEdit2->setEnabled(true);
    StatusBarRight->ShowDesignText(2);
    const int item = ComboBoxSchType2->currentIndex();
    v.RightItemIndex = item;
    const TDatabaseKind leftKind = DatabaseKind(s, comboDatabase(ComboBoxDbName1));
    // The left-catalogue buttons are recomputed here because the title-search button depends on
    // the right database's kind.
    if (leftKind == TDatabaseKind::Catalogue) {
        const int leftItem = std::max(0, ComboBoxSchType1->currentIndex());
        ToolButtonLinkLikeThis->setVisible(v.LeftPrefix == s.Text(Key("PrefTit")));
        if (leftItem < v.Items.TitleSwitches.Count())
            ToolButtonFindEDL->setVisible(
                DatabaseKind(s, comboDatabase(ComboBoxDbName2)) == TDatabaseKind::Catalogue &&
                !v.Items.TitleSwitches[leftItem].empty() && !ReaderMode(s));
    }
    // Without a valid item the handler returns, and RightPrefix keeps its previous value.
    if (item < 0 || item >= v.Transfer.Prefixes.Count())
        return;
    // The right marks and marked records are dropped only once a valid item is chosen.
    ClearPaneMarks(marks, nullptr);
    state_.RightMarkedRecords.Clear();
    v.RightPrefix = v.Transfer.Prefixes[item];
    showRightItemButtons();
    // Tables is indexed by item without a check, so it must be at least as long as Prefixes.
    v.RightTableWorksheet = TableWorksheetName(v.Transfer.Tables[item]);
    if (!v.RightTableWorksheet.empty()) {
        // When the table worksheet cannot be read, the right pane returns without a warning,
        // skipping the resize and the key reset.
        if (!setTableMode(kRightPane))
            return;
    } else {
        setDictionaryMode(kRightPane, item);
    }
    PanelForDic2Resize();
    emptyKeyEdit(FindKeyEdit2);
    ActivatePaneColours(kRightPane);
}
