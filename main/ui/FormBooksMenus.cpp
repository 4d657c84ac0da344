// The main window's menu, its service tool bar and its timers.
#include "FormBooks.h"
#include "FormBooksControls.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

namespace books_ui {

// Returns an empty frame whose horizontal layout, with no margins and one pixel between buttons,
// takes every button that addToolButton adds; the caller still places the frame in a layout of its
// own, as createServiceToolBar does.
QFrame *makeToolBar(QWidget *parent, const char *name) {
    auto *bar = new QFrame(parent);
    bar->setObjectName(name);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    return bar;
}

// Appends a flat button with one of the style's standard icons to the tool bar's layout, so
// buttons appear left to right in call order; the frame must already have a layout, as makeToolBar
// gives it, because the button is added through toolBar->layout().
QToolButton *addToolButton(QFrame *toolBar, const char *name, const QString &hint,
                           QStyle::StandardPixmap picture) {
    auto *button = new QToolButton(toolBar);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(toolBar->style()->standardIcon(picture));
    button->setAutoRaise(true);
    // Tool-bar buttons are for the mouse: Tab passes them by.
    button->setFocusPolicy(Qt::NoFocus);
    toolBar->layout()->addWidget(button);
    return button;
}

} // namespace books_ui

using namespace books_ui;

namespace {

// Appends a named action with the caption at the end of the menu, so items appear in call order;
// the caller stores the action and this helper connects nothing.
QAction *addItem(QMenu *menu, const char *name, const QString &caption) {
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

// The timer is a child of parent, so Qt deletes it with the parent; the interval is in
// milliseconds, and a single-shot timer fires timeout once per start().
QTimer *makeTimer(QObject *parent, const char *name, int interval, bool singleShot) {
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace

// Builds the menu bar's two menus in display order: "Сервис", with a separator after its fifth
// item, then "Справка"; of all the actions, only N2 and MenuServReport are connected in this
// method.
void TFormBooks::createMenus() {
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu1");
    MainMemuService = bar->addMenu(QStringLiteral("Сервис"));
    MainMemuService->setObjectName("MainMemuService");
    MenuServMnu =
        addItem(MainMemuService, "MenuServMnu", QStringLiteral("Формирование справочников"));
    MenuServOut = addItem(MainMemuService, "MenuServOut", QStringLiteral("Печать выходных форм"));
    MenuServGlob =
        addItem(MainMemuService, "MenuServGlob", QStringLiteral("Глобальная корректировка БД"));
    MenuServLink =
        addItem(MainMemuService, "MenuServLink", QStringLiteral("Связать с другими записями"));
    MenuServSetPriv = addItem(MainMemuService, "MenuServSetPriv", QStringLiteral("Настройка"));
    MainMemuService->addSeparator();
    MenuServReport =
        addItem(MainMemuService, "MenuServReport", QStringLiteral("Формирование отчетов"));
    N3 = addItem(MainMemuService, "N3", QStringLiteral("Выполнить пакетное задание"));
    MenuServLog = addItem(MainMemuService, "MenuServLog", QStringLiteral("Просмотр протокола"));
    ToolButtonInRdr =
        addItem(MainMemuService, "ToolButtonInRdr", QStringLiteral("Ввод количества студентов"));
    MenuServAnalog = addItem(MainMemuService, "MenuServAnalog", QStringLiteral("Подбор аналогов"));
    MenuServElectro = addItem(MainMemuService, "MenuServElectro",
                              QStringLiteral("Связать с электронным учебником"));
    MenuServConv =
        addItem(MainMemuService, "MenuServConv", QStringLiteral("Переформатирование БД"));
    MenuServUPL = addItem(MainMemuService, "MenuServUPL", QStringLiteral("Учебный план"));
    MenuServImp = addItem(MainMemuService, "MenuServImp", QStringLiteral("Импорт из XML-CSV-XLS"));

    MainMenuHelp = bar->addMenu(QStringLiteral("Справка"));
    MainMenuHelp->setObjectName("MainMenuHelp");
    N1 = addItem(MainMenuHelp, "N1", QStringLiteral("Помощь"));
    N2 = addItem(MainMenuHelp, "N2", QStringLiteral("О программе"));
    // Choosing "О программе" runs N2Click; N1 ("Помощь") gets no handler here.
    connect(N2, &QAction::triggered, this, &TFormBooks::N2Click);
    // Reports.
    connect(MenuServReport, &QAction::triggered, this, &TFormBooks::MenuServReportClick);
}

// Builds the panel under the menu: ToolBarService and UserModeToolBar side by side, with a stretch
// after them that takes the leftover width so both keep to the left edge. Buttons are created in
// display order; ToolButtonTab and ToolButtonCorr start hidden and take no room until shown.
void TFormBooks::createServiceToolBar() {
    ControlBarMain = new QFrame(this);
    ControlBarMain->setObjectName("ControlBarMain");
    ControlBarMain->setFrameShape(QFrame::StyledPanel);
    ToolBarService = makeToolBar(ControlBarMain, "ToolBarService");
    ToolButtonMnu =
        addToolButton(ToolBarService, "ToolButtonMnu", QStringLiteral("Формирование справочников"),
                      QStyle::SP_FileDialogListView);
    ToolButtonTree = addToolButton(ToolBarService, "ToolButtonTree", QStringLiteral("Учебный план"),
                                   QStyle::SP_DirOpenIcon);
    ToolButtonTab = addToolButton(ToolBarService, "ToolButtonTab",
                                  QStringLiteral("Ввод количества студентов для контингента"),
                                  QStyle::SP_FileDialogDetailedView);
    ToolButtonTab->hide();
    ToolButtonReport =
        addToolButton(ToolBarService, "ToolButtonReport", QStringLiteral("Формирование отчетов"),
                      QStyle::SP_FileDialogContentsView);
    ToolButtonOut =
        addToolButton(ToolBarService, "ToolButtonOut", QStringLiteral("Печать выходных форм"),
                      QStyle::SP_DialogSaveButton);
    ToolButtonGlob =
        addToolButton(ToolBarService, "ToolButtonGlob",
                      QStringLiteral("Глобальная корректировка БД"), QStyle::SP_BrowserReload);
    ToolButtonGlobMy =
        addToolButton(ToolBarService, "ToolButtonGlobMy",
                      QStringLiteral("Выполнить пакетное задание"), QStyle::SP_MediaPlay);
    ToolButtonLink =
        addToolButton(ToolBarService, "ToolButtonLink",
                      QStringLiteral("Связать с другими записями"), QStyle::SP_CommandLink);
    ToolButtonAnal =
        addToolButton(ToolBarService, "ToolButtonAnal",
                      QStringLiteral("Установка/Удаление аналогов для базового учебника"),
                      QStyle::SP_FileDialogInfoView);
    ToolButtonElectro = addToolButton(ToolBarService, "ToolButtonElectro",
                                      QStringLiteral("Связать с электронным ресурсом из ЭБС"),
                                      QStyle::SP_DriveNetIcon);
    ToolButtonConv =
        addToolButton(ToolBarService, "ToolButtonConv", QStringLiteral("Переформатирование БД"),
                      QStyle::SP_FileDialogToParent);
    ToolButtonXml = addToolButton(ToolBarService, "ToolButtonXml",
                                  QStringLiteral("Импорт из XML-CSV-XLS"), QStyle::SP_ArrowDown);
    ToolButtonLog = addToolButton(ToolBarService, "ToolButtonLog",
                                  QStringLiteral("Просмотр протокола"), QStyle::SP_FileIcon);
    ToolButton1 = addToolButton(ToolBarService, "ToolButton1",
                                QStringLiteral("Оперативная статистика"), QStyle::SP_DriveHDIcon);
    ToolButtonSetPrive = addToolButton(ToolBarService, "ToolButtonSetPrive",
                                       QStringLiteral("Настройка"), QStyle::SP_DesktopIcon);
    ToolButtonCorr = addToolButton(ToolBarService, "ToolButtonCorr",
                                   QStringLiteral("Ввод/Корректировка"), QStyle::SP_FileIcon);
    // Unlike the other buttons, ToolButtonCorr gets a caption as well as its tooltip.
    ToolButtonCorr->setText(QStringLiteral("Ввод/Корректировка"));
    ToolButtonCorr->hide();
    HelpToolButton = addToolButton(ToolBarService, "HelpToolButton", QStringLiteral("Помощь"),
                                   QStyle::SP_DialogHelpButton);
    // Reports.
    connect(ToolButtonReport, &QToolButton::clicked, this, &TFormBooks::ToolButtonReportClick);
    // The user-mode buttons join one pixel right of the service tool bar.
    UserModeToolBar = makeToolBar(ControlBarMain, "UserModeToolBar");

    // The layout is set on ControlBarMain only after both tool bars exist, with 2 px margins left
    // and right and 1 px at the top and bottom.
    auto *layout = new QHBoxLayout(ControlBarMain);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    layout->addWidget(ToolBarService);
    layout->addWidget(UserModeToolBar);
    layout->addStretch();
}

// Creates all seven timers as single-shot, so each one fires once per start(); createPaneViews
// connects FindKeyEditTimer's timeout, so this method has to run before it.
void TFormBooks::createTimers() {
    Timer1 = makeTimer(this, "Timer1", 100, true);
    // scheduleLinkRefill sets this timer's interval to 100 or 200 ms before every start, so the
    // 100 given here holds only until its first call.
    TimerScroll = makeTimer(this, "TimerScroll", 100, true);
    // FindKeyEditChange stops and restarts this timer at each change of the key, so three letters
    // typed 100 ms apart give one search, 400 ms after the last letter; FindKeyEditTimerTimer
    // starts it again while a request or a read is running.
    FindKeyEditTimer = makeTimer(this, "FindKeyEditTimer", 400, true);
    NextButtonTimer = makeTimer(this, "NextButtonTimer", 100, true);
    FindKeyLinkTimer = makeTimer(this, "FindKeyLinkTimer", 400, true);
    ComboBoxTimer = makeTimer(this, "ComboBoxTimer", 1, true);
    WebBrowserTimer = makeTimer(this, "WebBrowserTimer", 10, true);
    // Timer1 is single-shot, so Timer1Timer runs once per start of the timer.
    connect(Timer1, &QTimer::timeout, this, &TFormBooks::Timer1Timer);
}
