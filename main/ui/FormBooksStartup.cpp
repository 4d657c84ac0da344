// The start-up: runs once from the one-shot timer the window's creation
// starts, so that every form exists and the window is on screen behind the
// splash form. It logs in, reads the settings the login brought, the database
// list and the character tables, opens the start databases in the panes and
// applies the user's rights.
#include "FormBooks.h"
#include "LabelForm.h"
#include "SetPrivateForm.h"
#include "StatusPanels.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "format/Formatter.h"
#include "main/Startup.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"
#include "services/SearchHelpers.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

namespace {

// Rows a table grid's client area holds (at least 2, one of them fixed).
void fitRows(TMyAdvStringGrid *grid) {
    const int step = grid->verticalHeader()->defaultSectionSize() + (grid->showGrid() ? 1 : 0);
    const int rows = step > 0 ? grid->viewport()->height() / step : 0;
    if (rows > 1)
        grid->SetRowCount(rows);
}

} // namespace

void TFormBooks::Timer1Timer() {
    Timer1->stop();
    if (splash_)
        splash_->ShowNormalInFront();
    if (!runLogin()) {
        endStartup(false);
        // Cancel in the login dialog ends the program by itself.
        if (!loginCancelled_)
            close();
        return;
    }
    KeepLoginName(state_, WideToAnsi(ConnectForm->UserEdit->text()));

    prepareGrids();
    state_.ServerAddress = ClientIni().ReadString("Main", "ServerIP", "127.0.0.1");
    state_.ServerPort = ClientIni().ReadString("Main", "ServerPort", "6666");
    state_.ServerAddressInUse = state_.ServerAddress;
    state_.ServerPortInUse = state_.ServerPort;
    ReadWorkstationSettings(state_);
    TWorkstationSettings &s = state_.Settings;
    FindKeyEditTimer->setInterval(s.Int(Key("DictionSence")));
    if (ReaderMode(s))
        setWindowTitle(windowTitle() + QStringLiteral(" (сервис ограничен)"));
    ApplyReaderMode(s);
    if (ReaderMode(s))
        SpeedButtonMove->hide();
    applySizes();

    if (!readDatabaseList()) {
        endStartup(false);
        close();
        return;
    }

    TStringList table;
    GetServerTextFile("0", "", s.Text(Key("UCTabName")) + ".TAB", table);
    state_.UpperCaseTable = UpperCaseTableFrom(table);
    InitFormatter(&WorkstationIni(), state_.UpperCaseTable);

    if (s.Int(Key("SHOWMOVE")) != 1) {
        PanelRight->hide();
        // Without the transfer pane the move button gets no width, so that
        // the handlers that show it by the search choice never make it reachable.
        ToolButtonMove->hide();
        ToolButtonMove->setFixedWidth(0);
        ToolButtonMove2->hide();
    }
    state_.Marks[kLinkPane].MarkedMfns.Clear();
    state_.Marks[kLinkPane].MarkCounts.Clear();
    state_.Link.BriefMarkedMfns.Clear();
    state_.CurrentPane = kLeftPane;
    preparePaging();
    openStartPanes();

    ReadStartupMenus(state_);
    ReadLinkMenuOfPane(state_);
    if (subsystems_.Navigator)
        subsystems_.Navigator->LoadNavigatorSettings(WorkstationIni());
    applyAccessRights();
    showLinkEditButton(!ToolButtonCorLink->isHidden());
    if (s.On(Key("LinkGroup")))
        s.SetText(Key("GrInKKO"), "1");

    state_.PrivateDatabase = PrivateDatabaseName(s);
    state_.LeftSearchItemIndex = -1;
    ToolButtonAnal->hide();
    ToolButtonElectro->hide();
    MenuServAnalog->setEnabled(false);
    MenuServElectro->setEnabled(false);
    state_.HalfYearCode = GetHalfYearCode();
    // Personal settings: the worksheet is read again and the private values refilled.
    PrivateSettingsDialog().RefillPrivateValues();
    if (!s.On(Key("SetPrivateKO"))) {
        ToolButtonSetPrive->setEnabled(false);
        MenuServSetPriv->setEnabled(false);
    } else if (s.On(Key("AccessSet"))) {
        ToolButtonSetPrive->setEnabled(true);
        MenuServSetPriv->setEnabled(true);
    }
    if (WaitForm)
        WaitForm->BlockSocket = s.On(Key("BlockSocket"));
    if (splash_)
        splash_->CloseAfterStartup();
    LoadUserModes();
    if (subsystems_.Worksheets)
        subsystems_.Worksheets->WsInit(WorkstationIni());

    groupSearchItems();

    setWindowTitle(MessageTable().Message(3) + QStringLiteral(" - ") + windowTitle() +
                   QStringLiteral(". Пользователь ") + AnsiToWide(state_.LoginName));
    endStartup(true);
}

// The login dialog until it succeeds; after a failure the user may try again.
bool TFormBooks::runLogin() {
    for (;;) {
        const int result = ConnectForm ? ConnectForm->exec() : 0;
        if (result == 1) {
            state_.LoggedIn = true;
            return true;
        }
        if (result == 0) {
            loginCancelled_ = true;
            return false;
        }
        const QString text =
            MessageTable().Message(1238) + QLatin1Char(' ') + MessageTable().Message(143);
        const int answer = msgbox::show({MessageCaption(138, false), text, msgbox::Critical,
                                         msgbox::Yes | msgbox::No, msgbox::Yes});
        if (answer != msgbox::Yes)
            return false;
    }
}

// The mark columns and the rows the table grids hold.
void TFormBooks::prepareGrids() {
    for (TMyAdvStringGrid *grid : {StrG1, StrG2, StrgTab, StrgTab2, StrgLink, StrgTabLink})
        grid->setColumnWidth(0, state_.Fixed.MarkColumnWidth);
    for (TMyAdvStringGrid *grid : {StrgTab, StrgTab2, StrgTabLink})
        fitRows(grid);
    StrgLink->setColumnWidth(2, 1);
    StrgLink->setColumnWidth(3, 1);
    StrgLink->setColumnWidth(4, 0);
    StrgLink->setColumnWidth(5, 0);
    StrgLink->setColumnWidth(1, std::max(0, PanelForStrGLink->width() - 2));
}

// The pane sizes of the personal settings (the defaults when none are saved).
void TFormBooks::applySizes() {
    keepSizes_ = false;
    const TWorkstationSettings &s = state_.Settings;
    TPaneSizes &sizes = state_.Sizes;
    sizes.MainPanelWidthAtStart = s.Int(Key("SaveMainPanelWidth"));
    sizes.MainPanelHeightAtStart = s.Int(Key("SaveMainPanelHeight"));
    sizes.LeftPanelWidthAtStart = s.Int(Key("SavePanelWidth"));
    const int mainWidth =
        sizes.MainPanelWidthAtStart > 0 ? sizes.MainPanelWidthAtStart : TPaneSizes::kMainPanelWidth;
    const int mainHeight = sizes.MainPanelHeightAtStart > 0 ? sizes.MainPanelHeightAtStart
                                                            : TPaneSizes::kMainPanelHeight;
    // The main panel spans the window: its width is the window's.
    resize(mainWidth + (width() - MainPanel->width()), height());
    SplitterMain->setSizes({mainHeight, std::max(1, SplitterMain->height() - mainHeight)});
    if (s.On(Key("Scalable")) && screen() && screen()->availableGeometry().width() != width())
        showMaximized();
    const int saved = sizes.LeftPanelWidthAtStart;
    const bool transferShown = s.Int(Key("SHOWMOVE")) == 1;
    const int left = saved <= 0 || (transferShown && MainPanel->width() - saved < 20)
                         ? TPaneSizes::kLeftPanelWidth
                         : saved;
    Splitter1->setSizes({left, std::max(1, Splitter1->width() - left)});
    keepSizes_ = true;
}

// The database list: read with the character tables in one request; without
// it, or without a database offered, the start-up ends.
bool TFormBooks::readDatabaseList() {
    const TWorkstationSettings &s = state_.Settings;
    TStringList lines;
    bool found = false;
    FetchStartupFiles(state_, lines, found);
    if (!found) {
        msgbox::error(MessageTable().Message(140), MessageTable().Message(139) + QLatin1Char(' ') +
                                                       AnsiToWide(s.Text(Key("DBNNAMECAT"))));
        return false;
    }
    QStringList items;
    FilterDatabaseList(state_, lines, state_.DatabaseList, items);
    state_.ReadersDatabaseObject = ReadersDatabaseObject(s, lines);
    for (QComboBox *combo :
         {static_cast<QComboBox *>(ComboBoxDbName1), static_cast<QComboBox *>(ComboBoxLink),
          static_cast<QComboBox *>(ComboBoxDbName2)}) {
        combo->clear();
        combo->addItems(items);
    }
    if (state_.DatabaseList.IsEmpty()) {
        msgbox::error(MessageTable().Message(140), MessageTable().Message(141));
        return false;
    }
    return true;
}

// The paging buttons of the tables, and of the dictionaries when they page by buttons.
void TFormBooks::preparePaging() {
    StrgTabScrollBar->hide();
    StrgTab2ScrollBar->hide();
    for (QToolButton *b : {TabPrevButton, TabNextButton, TabPrevButton2, TabNextButton2}) {
        b->show();
        b->raise();
    }
    const bool fast = state_.Settings.On(Key("DictionFast"));
    DictionScrollBar->setVisible(!fast);
    DictionScrollBar2->setVisible(!fast);
    for (QToolButton *b :
         {DictionPrevButton, DictionNextButton, DictionPrevButton2, DictionNextButton2})
        b->setVisible(fast);
}

// The start database in the left and right panes, the link start database in
// the link pane; nothing is opened when the start database is not offered.
void TFormBooks::openStartPanes() {
    for (QComboBox *combo :
         {static_cast<QComboBox *>(ComboBoxDbName1), static_cast<QComboBox *>(ComboBoxLink),
          static_cast<QComboBox *>(ComboBoxDbName2)})
        combo->setCurrentIndex(-1);
    QStringList items;
    for (int i = 0; i < ComboBoxDbName1->count(); ++i)
        items.append(ComboBoxDbName1->itemText(i));
    const TWorkstationSettings &s = state_.Settings;
    const int start = FindDatabaseItem(items, StartDatabaseName(s));
    if (start < 0)
        return;
    ComboBoxDbName1->setCurrentIndex(start);
    ComboBoxDbName2->setCurrentIndex(start);
    ComboBoxDbName2Change();
    const std::string &linkStart = s.Text(Key("NameLinkStart"));
    const int link = linkStart.empty() ? start : FindItemByPrefix(items, linkStart);
    ComboBoxLink->setCurrentIndex(link);
    ComboBoxLinkChange();
    ComboBoxDbName1Change();
    ActivatePaneColours(kLeftPane);
    ToolButtonMove->setVisible(s.On(Key("AccessMove")));
    ToolButtonMove2->hide();
}

// A right that is off hides its tool button and disables its menu item.
void TFormBooks::applyAccessRights() {
    const TWorkstationSettings &s = state_.Settings;
    const auto name = [](std::string_view text) {
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    };
    for (const TControlSwitch &button : AccessRightButtons(s))
        if (auto *b = findChild<QToolButton *>(name(button.objectName)); b && !button.on)
            b->hide();
    for (const TControlSwitch &item : AccessRightMenuItems(s))
        if (auto *a = findChild<QAction *>(name(item.objectName)); a && !item.on)
            a->setEnabled(false);
}

void TFormBooks::endStartup(bool started) {
    // A start-up that ends early closes the splash form too.
    if (splash_)
        splash_->CloseAfterStartup();
    started_ = started;
    emit startupFinished();
}
