/*
 * Runs the navigator window: one browser shows either documents the navigator renders from server
 * commands ("kvorn" addresses, served from memory) or other content such as cache files and other
 * sites' pages. Loads the page starts come through routeNavigation, and the clicks the page script
 * reports come through userNavigation. Both refuse commands from content that is not the
 * navigator's own and hand kvorn addresses to runAddress, where the engine routes and executes
 * them and handleOutcome renders, opens or follows the result. Before a page is left,
 * HarvestNavigatorPage moves its ticked selection boxes into SelectedValues and saves its scroll
 * and markup in the current stack entry. Back, Forward and Home re-show pages from the stack; the
 * history list keeps one line per address and post.
 */
#include "viewer/ui/WebNavigatorForm.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/ProgramShow.h"
#include "server/WaitForm.h"
#include "viewer/NavigatorCache.h"
#include "viewer/ui/NavigatorPage.h"
#include "viewer/ui/NavigatorSchemes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

// The program's one navigator: CreateWebNavigatorForm makes it and the destructor clears it.
TWebNavigatorForm *WebNavigatorForm = nullptr;

namespace {

// A string as a JavaScript literal: the one-element JSON array with its brackets cut off, so a"b
// becomes "a\"b", quotes included, ready for a script's %1.
QString jsonText(const QString &text) {
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// The icon of an address in the history list and the status bar: the
// navigator's own pages and the rest.
QIcon addressIcon(const QWidget *widget, bool kvorn) {
    return widget->style()->standardIcon(kvorn ? QStyle::SP_FileIcon : QStyle::SP_DriveNetIcon);
}

QToolButton *toolButton(QToolBar *bar, const char *name, QStyle::StandardPixmap icon,
                        const char *hint) {
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(bar->style()->standardIcon(icon));
    button->setToolTip(QString::fromLatin1(hint));
    // Tool-bar buttons are for the mouse: Tab passes them by.
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    return button;
}

// The navigator's own scripts run apart from the page's.
constexpr quint32 kOurWorld = QWebEngineScript::ApplicationWorld;

// Asked by runAddress before a command that no click started writes or deletes a record.
const QString kUnaskedSaveQuestion =
    QStringLiteral("Страница, а не ваш щелчок, просит записать или удалить запись. Выполнить?");

// Reads the page's selection boxes (the check boxes whose name holds the check
// name), its scroll position and its markup. Until a page names a check name
// no box is a selection box: the boxes of a record form keep what they show.
const char *kHarvestScript = R"JS(
(function (check) {
    var r = { html: document.documentElement ? document.documentElement.innerHTML : '',
              scroll: Math.round(window.scrollY || 0), boxes: [] };
    var inputs = check ? document.querySelectorAll('input[type=checkbox]') : [];
    for (var i = 0; i < inputs.length; i++)
        if ((inputs[i].name || '').indexOf(check) >= 0)
            r.boxes.push([inputs[i].value, inputs[i].checked]);
    return r;
})(%1)
)JS";

// Ticks the selection boxes whose value is selected and unticks the others.
const char *kApplyScript = R"JS(
(function (check, values) {
    var inputs = check ? document.querySelectorAll('input[type=checkbox]') : [];
    for (var i = 0; i < inputs.length; i++)
        if ((inputs[i].name || '').indexOf(check) >= 0)
            inputs[i].checked = values.indexOf(inputs[i].value) >= 0;
})(%1, %2)
)JS";

// Lists each image whose src starts with "kvorn:" (any case), with its index in document.images,
// and the type and value of each <kvorn> element in document order; postProcessDocument writes
// back by the same indices and order.
const char *kCollectScript = R"JS(
(function () {
    var r = { images: [], elements: [] };
    for (var i = 0; i < document.images.length; i++) {
        var s = document.images[i].getAttribute('src') || '';
        if (/^kvorn:/i.test(s)) r.images.push([i, s]);
    }
    var ks = document.getElementsByTagName('kvorn');
    for (var j = 0; j < ks.length; j++)
        r.elements.push([ks[j].getAttribute('type') || '', ks[j].getAttribute('value') || '']);
    return r;
})()
)JS";

} // namespace

// Inserts the base tag right after the earliest <head>, <html> or doctype tag the pattern finds,
// or at the very start. "<!doctype html><html>" gets it after the doctype and "plain text" at
// position 0. Relative addresses in the page then resolve against about:blank, not against the
// document's kvorn address.
QString WithBlankBase(const QString &html) {
    static const QRegularExpression head(
        QStringLiteral("<head(\\s[^>]*)?>|<html(\\s[^>]*)?>|<!doctype[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    const QString base = QStringLiteral("<base href=\"about:blank\">");
    QString text = html;
    const QRegularExpressionMatch found = head.match(text);
    text.insert(found.hasMatch() ? found.capturedEnd() : 0, base);
    return text;
}

TWebNavigatorForm::TWebNavigatorForm(QWidget *parent)
    : QDialog(parent), CurrentDb(engine_.CurrentDb), DefaultDb(engine_.DefaultDb),
      AllowMultiple(engine_.AllowMultiple), SelectedValues(engine_.SelectedValues), engine_(*this) {
    setObjectName(QStringLiteral("WebNavigatorForm"));
    resize(900, 650);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // A left double click on the bar clears the navigator cache (eventFilter).
    ToolBar1->installEventFilter(this);
    BackToolButton = toolButton(ToolBar1, "BackToolButton", QStyle::SP_ArrowBack, "@1260");
    ForwardToolButton = toolButton(ToolBar1, "ForwardToolButton", QStyle::SP_ArrowForward, "@1261");
    StopToolButton = toolButton(ToolBar1, "StopToolButton", QStyle::SP_BrowserStop, "@1262");
    RefreshToolButton = toolButton(ToolBar1, "RefreshToolButton", QStyle::SP_BrowserReload, "@104");
    HomeToolButton = toolButton(ToolBar1, "HomeToolButton", QStyle::SP_DirHomeIcon, "@1263");
    HistoryToolButton =
        toolButton(ToolBar1, "HistoryToolButton", QStyle::SP_FileDialogDetailedView, "@1264");
    // Its checked state decides whether the history panel shows (HistoryToolButtonClick).
    HistoryToolButton->setCheckable(true);

    HistoryPanel = new QWidget(this);
    HistoryPanel->setObjectName(QStringLiteral("HistoryPanel"));
    HistoryPanel->setMinimumWidth(150);
    auto *historyBar = new QToolBar(HistoryPanel);
    DeleteHistoryButton =
        toolButton(historyBar, "DeleteHistoryButton", QStyle::SP_DialogDiscardButton, "@32");
    DeleteAllHistoryButton =
        toolButton(historyBar, "DeleteAllHistoryButton", QStyle::SP_TrashIcon, "@1265");
    SortHistoryButton = toolButton(historyBar, "SortHistoryButton", QStyle::SP_ArrowDown, "@326");
    SortHistoryButton->setPopupMode(QToolButton::InstantPopup);
    auto *sortMenu = new QMenu(SortHistoryButton);
    sortGroup_ = new QActionGroup(sortMenu);
    // The order of the items is the index that RefreshHistoryList sorts by: 0 sequence, 1 title, 2
    // address, 3 visits.
    for (const char *item : {"@1300", "@1301", "@1302", "@1303"}) {
        QAction *action = sortMenu->addAction(QString::fromLatin1(item));
        action->setCheckable(true);
        sortGroup_->addAction(action);
    }
    // The first item, the order of visiting, is checked until the user chooses another.
    sortGroup_->actions().first()->setChecked(true);
    SortHistoryButton->setMenu(sortMenu);
    CloseHistoryButton =
        toolButton(historyBar, "CloseHistoryButton", QStyle::SP_TitleBarCloseButton, "");
    HistoryListBox = new QListWidget(HistoryPanel);
    HistoryListBox->setObjectName(QStringLiteral("HistoryListBox"));
    // Only the left button chooses the entry that opens and that Delete takes.
    new TLeftButtonSelectsFilter(HistoryListBox);
    // A title that the list cuts shows whole as the hint of its line.
    new TMouseMoveFilter(HistoryListBox->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(HistoryListBox, x, y, this); });
    auto *historyLayout = new QVBoxLayout(HistoryPanel);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->addWidget(historyBar);
    historyLayout->addWidget(HistoryListBox);

    // A profile of the window's own, so the document and file handlers installed on it serve only
    // this window's view.
    profile_ = new QWebEngineProfile(this);
    documents_ = new TNavigatorDocuments(this);
    files_ = new TNavigatorFiles(this);
    profile_->installUrlSchemeHandler(kKvornScheme.toLatin1(), documents_);
    profile_->installUrlSchemeHandler(kKvornFileScheme.toLatin1(), files_);
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // The browser's own menu on the page would go back and reload through
    // the browser's history instead of the window's stack; the tool bar has
    // the window's Back, Forward and Refresh.
    WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);
    // The server's own pages may use scripts; files never run theirs.
    page_ = new TNavigatorPage(profile_, WebBrowser1, true);
    WebBrowser1->setPage(page_);
    // The view makes its drawing surface at its first load. Made while the
    // window shows, the window is built anew and is modal no more (the main
    // window would take clicks); the blank page makes it before the first show.
    page_->LoadBlank();
    new TRendererEndLine(WebBrowser1);
    page_->onNavigation = [this](const QUrl &url, QWebEnginePage::NavigationType, bool mainFrame) {
        return routeNavigation(url, mainFrame);
    };
    // A new document has no frames yet.
    connect(page_, &QWebEnginePage::urlChanged, this, [this] { foreignFrame_ = false; });
    page_->Bridge()->onNavigate = [this](const QString &address, const QString &body,
                                         bool toFrame) {
        QTimer::singleShot(
            0, this, [this, address, body, toFrame] { userNavigation(address, body, toFrame); });
    };
    // The page script asks for the post-processing pass, which runs only on the navigator's own
    // documents.
    page_->Bridge()->onPostProcess = [this] {
        if (showsOwnPage())
            postProcessDocument();
    };
    connect(page_, &QWebEnginePage::loadFinished, this, &TWebNavigatorForm::loadFinished);
    connect(page_, &QWebEnginePage::linkHovered, this, &TWebNavigatorForm::showStatus);

    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(HistoryPanel);
    Splitter1->addWidget(WebBrowser1);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setStretchFactor(1, 1);
    // Hidden at first; the end of the constructor shows it when the settings ask for it.
    HistoryPanel->hide();

    StatusBarIcon = new QLabel(this);
    StatusBarIcon->setObjectName(QStringLiteral("StatusBarIcon"));
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    OKBitBtn->setToolTip(QStringLiteral("@584"));
    CancelBitBtn = new QPushButton(QStringLiteral("@90"), this);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    CancelBitBtn->setToolTip(QStringLiteral("@583"));
    // Enter on the history list or on the page has no command: it must not
    // click OK (handing back the selection) or Cancel.
    for (QPushButton *button : {OKBitBtn, CancelBitBtn})
        button->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(StatusBarIcon);
    bottom->addWidget(StatusBar1, 1);
    bottom->addWidget(OKBitBtn);
    bottom->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar1);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(bottom);

    connect(BackToolButton, &QToolButton::clicked, this, &TWebNavigatorForm::BackToolButtonClick);
    connect(ForwardToolButton, &QToolButton::clicked, this,
            &TWebNavigatorForm::ForwardToolButtonClick);
    connect(HomeToolButton, &QToolButton::clicked, this, &TWebNavigatorForm::HomeToolButtonClick);
    connect(RefreshToolButton, &QToolButton::clicked, this,
            &TWebNavigatorForm::RefreshToolButtonClick);
    connect(StopToolButton, &QToolButton::clicked, this, &TWebNavigatorForm::StopToolButtonClick);
    connect(HistoryToolButton, &QToolButton::clicked, this,
            &TWebNavigatorForm::HistoryToolButtonClick);
    connect(CloseHistoryButton, &QToolButton::clicked, this, [this] {
        HistoryToolButton->setChecked(false);
        HistoryToolButtonClick();
    });
    connect(DeleteHistoryButton, &QToolButton::clicked, this,
            &TWebNavigatorForm::DeleteHistoryButtonClick);
    connect(DeleteAllHistoryButton, &QToolButton::clicked, this,
            &TWebNavigatorForm::DeleteAllHistoryButtonClick);
    // Only choosing a sort item reorders history_; the other refreshes keep its order.
    connect(sortGroup_, &QActionGroup::triggered, this, [this] { RefreshHistoryList(true); });
    connect(HistoryListBox, &QListWidget::itemClicked, this,
            &TWebNavigatorForm::HistoryListBoxClick);
    // An entry chosen with the keys opens as a clicked one does; a mouse press
    // moves the current row too, and its click opens the entry once.
    connect(HistoryListBox, &QListWidget::currentRowChanged, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            HistoryListBoxClick();
    });
    connect(OKBitBtn, &QPushButton::clicked, this, &TWebNavigatorForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

    localizeForm(this);
    LocalizeMenuItems(sortMenu, MessageTable());
    updateButtons();
    showStatus({});
    // The settings are read only here, when the window is made.
    if (NavigatorSettings().showHistory) {
        HistoryToolButton->setChecked(true);
        HistoryToolButtonClick();
    }
}

TWebNavigatorForm::~TWebNavigatorForm() {
    // The program's navigator gone with its parent is made anew when next needed.
    if (WebNavigatorForm == this)
        WebNavigatorForm = nullptr;
    // The page goes before the profile it was made with.
    WebBrowser1->setPage(nullptr);
    delete page_;
}

bool TWebNavigatorForm::showsOwnPage() const {
    // Only the documents the navigator rendered; a cache file or object is content.
    return page_->url().scheme() == kKvornScheme;
}

// The context kept with kvorn stack and history entries: the check name and the database, each
// followed by a comma, so "chk" on "db1" gives "chk,db1,".
std::string TWebNavigatorForm::currentContext() const {
    return engine_.CheckName + "," + engine_.CurrentDb + ",";
}

void TWebNavigatorForm::takeContext(const std::string &context) {
    // An empty context (the context of an entry that is not kvorn) or the context already in force
    // changes nothing and keeps the selection.
    if (context.empty() || context == currentContext())
        return;
    // The text before the first comma is the check name, and the text between the first and second
    // commas is the database. With no comma the whole text is the check name and the database is
    // empty. A new context empties the selection and unticks the page's boxes.
    const std::size_t comma = context.find(',');
    engine_.CheckName = context.substr(0, comma);
    const std::string rest = comma == std::string::npos ? std::string() : context.substr(comma + 1);
    engine_.CurrentDb = rest.substr(0, rest.find(','));
    SelectedValues.Clear();
    SynchronizeCheckBoxes();
}

void TWebNavigatorForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a show the program asked for starts a new selection; OK is offered only in mode 0, and
    // other modes get a title of their own.
    if (!ShownByProgram(event))
        return;
    SelectedValues.Clear();
    engine_.SelectionOpen = true;
    SynchronizeCheckBoxes();
    OKBitBtn->setVisible(NavigatorMode == 0);
    if (NavigatorMode != 0)
        setWindowTitle(MessageTable().Message(89));
    // The same start address as last time keeps the stack and history and stays on the page left.
    // A different one (or LastUrl cleared by StartNavigatorAfreshOn) starts over on the default
    // database.
    if (StartUrl == LastUrl) {
        // The page it was on has lost its renderer: shown again, as Refresh would.
        if (position_ >= 0 && page_->renderProcessPid() == 0)
            GoToNavigatorStackEntry(position_);
        return;
    }
    clearStackAndHistory();
    LastUrl = StartUrl;
    CurrentDb = DefaultDb;
    RefreshHistoryList(false);
    // The first page goes through AfterBlank, after the blank page the constructor loaded.
    page_->AfterBlank([this, start = StartUrl] { NavigateWithPost(start); });
}

void TWebNavigatorForm::hideEvent(QHideEvent *event) {
    // A page still loading when the window closes does not keep the hourglass
    // for the next showing.
    showLoading(false);
    QDialog::hideEvent(event);
}

// Back to the state of a fresh window: position -1 means no entry, so updateButtons disables Back,
// Home and Forward.
void TWebNavigatorForm::clearStackAndHistory() {
    stack_.clear();
    history_.clear();
    position_ = -1;
    noStack_ = false;
    postAlways_ = false;
    pendingScroll_ = 0;
    updateButtons();
}

bool TWebNavigatorForm::eventFilter(QObject *watched, QEvent *event) {
    // Only the left button's double click on the bar cleans the cache; the
    // other buttons' double clicks delete nothing.
    if (watched == ToolBar1 && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        ToolBar1DblClick();
    return QDialog::eventFilter(watched, event);
}

void TWebNavigatorForm::ToolBar1DblClick() {
    ClearNavigatorCache();
}

void TWebNavigatorForm::NavigateWithPost(const std::string &address, const std::string &post) {
    // An empty address does nothing.
    if (address.empty())
        return;
    // With no post, and none earlier, a kvorn address runs as a command and any other address
    // loads by GET.
    if (post.empty() && !postAlways_) {
        if (IsKvornAddress(address))
            runAddress(address, {});
        else
            page_->load(QUrl(utf8ToWide(address)));
        return;
    }
    // From the first post on, every later navigation posts, until clearStackAndHistory. A kvorn
    // command with an empty post gets "?", which runAddress counts as no post.
    postAlways_ = true;
    if (IsKvornAddress(address)) {
        runAddress(address, post.empty() ? std::string("?") : post);
        return;
    }
    // Other addresses go by POST with CRLF after the body: "a=1" is sent as "a=1\r\n".
    QWebEngineHttpRequest request(QUrl(utf8ToWide(address)), QWebEngineHttpRequest::Post);
    request.setPostData(QByteArray::fromStdString(post + "\r\n"));
    page_->load(request);
}

bool TWebNavigatorForm::routeNavigation(const QUrl &url, bool mainFrame) {
    // Called for each navigation the browser starts; true lets it go on. The window's own load
    // passes once, and clearing it makes a later reload of the same address be judged afresh.
    if (!ownLoad_.isEmpty() && url == ownLoad_) {
        ownLoad_.clear();
        // A cache file; the window's own documents come from memory at once.
        if (mainFrame && !TNavigatorDocuments::IsDocument(url))
            showLoading(true);
        return true;
    }
    // A document of the window shows only when the window loads it. The
    // browser's own history (a Back, a Reload) or a page that asks for one
    // would show it past the window's stack: the stack is the way back.
    if (TNavigatorDocuments::IsDocument(url)) {
        qWarning("navigator: the browser's own move to %s was refused",
                 AddressForLog(url.toString()).constData());
        return false;
    }
    // The encoded form is what RouteNavigation, StartUrl and the stack compare.
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    std::string localPath;
    // The links and forms the user clicks arrive through the page script
    // (userNavigation); what comes here the page itself started.
    switch (RouteNavigation(address, &localPath)) {
    case TNavigationRoute::LocalFile:
        qWarning("navigator: a file that the user did not click was refused");
        return false;
    case TNavigationRoute::Pass:
        return true;
    case TNavigationRoute::PostProcess:
        // The address is not loaded; the current document gets the post-processing pass 10 ms
        // later.
        QTimer::singleShot(10, this, [this] { postProcessDocument(); });
        return false;
    case TNavigationRoute::Command:
        // A frame that holds a page from elsewhere may be the one asking.
        if (!showsOwnPage() || (!mainFrame && foreignFrame_)) {
            qWarning("navigator: %s from another page was refused",
                     AddressForLog(url.toString()).constData());
            return false;
        }
        // A command that a frame asks for adds no stack entry.
        if (!mainFrame)
            noStack_ = true;
        // Run from the event loop, after the navigation is refused, as not started by the user, so
        // runAddress asks before a write or delete.
        QTimer::singleShot(0, this, [this, address] { runAddress(address, {}, false); });
        return false;
    case TNavigationRoute::Ordinary:
        // An anchor of a page of ours that a script opened.
        if (address.rfind("about:blank#", 0) == 0)
            return false;
        // A frame now holds a page from elsewhere; commands from frames are refused until the main
        // document's address changes.
        if (!mainFrame && url.scheme() != u"about")
            foreignFrame_ = true;
        break;
    }
    // Only the page's own load reports its end: a frame's would leave the
    // hourglass for good.
    if (mainFrame) {
        // The page left is harvested alongside the load, with nothing to do afterwards; the new
        // address becomes StartUrl with no post.
        showLoading(true);
        StartUrl = address;
        post_.clear();
        HarvestNavigatorPage([] {});
    }
    return true;
}

void TWebNavigatorForm::userNavigation(const QString &address, const QString &body, bool toFrame) {
    const std::string text = wideToUtf8(address);
    std::string localPath;
    // Called from the event loop for each link click or form submission that the page script
    // reports.
    const TNavigationRoute route = RouteNavigation(text, &localPath);
    if ((route == TNavigationRoute::Command || route == TNavigationRoute::LocalFile) &&
        !showsOwnPage()) {
        // Cache files, objects and other sites' pages are content: no callbacks.
        qWarning("navigator: %s from another page was refused", AddressForLog(address).constData());
        return;
    }
    switch (route) {
    case TNavigationRoute::Command:
        // A page aimed at a frame is not stacked, as when the page itself
        // loads a frame.
        if (toFrame)
            noStack_ = true;
        // The form's body goes along as the command's post.
        runAddress(text, wideToUtf8(body));
        return;
    case TNavigationRoute::LocalFile:
        // The path is percent-decoded before it opens.
        openLocalFile(QUrl::fromPercentEncoding(QByteArray::fromStdString(localPath)));
        return;
    case TNavigationRoute::Ordinary:
        StartUrl = text;
        post_.clear();
        // An ordinary address loads only after the page left is harvested, as a load the user
        // asked for.
        HarvestNavigatorPage([this, address] { page_->LoadByUser(QUrl(address)); });
        return;
    case TNavigationRoute::Pass:
    // A click on these needs nothing from the window.
    case TNavigationRoute::PostProcess:
        return;
    }
}

// The harvest is started, not waited for. ownLoad_ is set before LoadFile so that routeNavigation
// passes the file's address once.
void TWebNavigatorForm::openLocalFile(const QString &path) {
    HarvestNavigatorPage([] {});
    ownLoad_ = NavigatorFileUrl(path);
    page_->LoadFile(path);
}

// Runs a kvorn command in two steps. The engine routes it first, and any outcome but Execute is
// handled at once. Execute runs only after the page left is harvested, so SelectedValues holds
// what the user ticked on it.
void TWebNavigatorForm::runAddress(const std::string &address, const std::string &post,
                                   bool byUser) {
    // A page re-shown from the stack: the page left was harvested before the
    // position moved; harvested now, its scroll and HTML would go to the entry
    // being re-shown.
    const bool reshowing = std::exchange(reshowing_, false);
    StartUrl = address;
    // A post that starts with "?" counts as none: "?" and "?x=1" both leave post_ empty.
    post_ = !post.empty() && post[0] == '?' ? std::string() : post;
    commandByUser_ = byUser;
    busy_ = true;
    // The engine call is synchronous; the wait cursor is restored before the outcome is handled,
    // since that may start another command.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const TNavigatorOutcome outcome = engine_.RouteCommand(address, post_);
    QGuiApplication::restoreOverrideCursor();
    if (outcome.kind != TNavigatorOutcome::Execute) {
        busy_ = false;
        handleOutcome(outcome);
        return;
    }
    // A page's script or refresh may show pages, but writes and deletes only
    // when the user agrees.
    if (!byUser && engine_.Param("COMMAND") == "6" &&
        msgbox::question(MessageTable().Message(138), kUnaskedSaveQuestion, msgbox::No) !=
            msgbox::Yes) {
        busy_ = false;
        return;
    }
    auto execute = [this] {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        const TNavigatorOutcome result = engine_.ExecuteNavigatorCommand();
        QGuiApplication::restoreOverrideCursor();
        busy_ = false;
        handleOutcome(result);
    };
    // A re-show from the stack executes without a harvest, as the comment at its start explains.
    if (reshowing)
        execute();
    else
        HarvestNavigatorPage(std::move(execute));
}

void TWebNavigatorForm::handleOutcome(const TNavigatorOutcome &outcome) {
    switch (outcome.kind) {
    case TNavigatorOutcome::Navigate:
        // A kvorn address runs as a further command and keeps whether the user started the chain.
        if (IsKvornAddress(outcome.address)) {
            runAddress(outcome.address, {}, commandByUser_);
        } else if (RouteNavigation(outcome.address) == TNavigationRoute::LocalFile) {
            // A local file opens only when the user started the command, from the address with its
            // first ten characters cut off.
            if (commandByUser_)
                openLocalFile(utf8ToWide(outcome.address.substr(10)));
        } else if (!outcome.address.empty()) {
            HarvestNavigatorPage([] {});
            page_->load(QUrl(utf8ToWide(outcome.address)));
        }
        break;
    case TNavigatorOutcome::OpenFile:
        openLocalFile(outcome.file);
        break;
    // A rendered page gets a stack entry titled from its HTML title.
    case TNavigatorOutcome::ShowPage:
        RenderNavigatorPage(outcome.page);
        PushNavigatorPage(HtmlTitle(outcome.page));
        break;
    case TNavigatorOutcome::OpenAddress:
        runAddress(outcome.address, {});
        break;
    // No new page: noStack_ keeps the current entry, and its scroll is restored at once.
    case TNavigatorOutcome::Execute:
    case TNavigatorOutcome::Nothing:
        noStack_ = true;
        PushNavigatorPage({}, false);
        break;
    }
}

void TWebNavigatorForm::RenderNavigatorPage(const QString &page) {
    TRenderContext context = engine_.RenderContext();
    context.fileUrl = kvornFileUrl;
    WriteBrowserDocument(PostProcessNavigatorHtml(page, context));
}

// Stops any load under way and keeps the page in memory under the address Add returns. It marks
// that address as the window's own load and loads it; pagesShown_ counts these writes, and
// loadFinished counts the own documents that finish.
void TWebNavigatorForm::WriteBrowserDocument(const QString &html) {
    page_->triggerAction(QWebEnginePage::Stop);
    ownLoad_ = documents_->Add(WithBlankBase(html));
    ++pagesShown_;
    page_->load(ownLoad_);
}

// A second pass over a shown document. Each kvorn image that ResolveNavigatorImage resolves gets a
// kvornfile address, and one that resolves to nothing keeps its source. Each <kvorn> element is
// replaced by KvornElementMarkup's text, in document order, with counter handed along.
void TWebNavigatorForm::postProcessDocument() {
    page_->RunScript(QString::fromLatin1(kCollectScript), [this](const QVariant &value) {
        // No valid answer (the page could not reply) changes nothing.
        if (!value.isValid())
            return;
        const QVariantMap found = value.toMap();
        TRenderContext context = engine_.RenderContext();
        context.fileUrl = kvornFileUrl;
        QJsonArray images;
        for (const QVariant &image : found.value(QStringLiteral("images")).toList()) {
            const QVariantList pair = image.toList();
            const QString path = ResolveNavigatorImage(pair.value(1).toString(), context);
            if (!path.isEmpty())
                images.append(QJsonArray{pair.value(0).toInt(), context.fileUrl(path)});
        }
        QJsonArray elements;
        int counter = 0;
        for (const QVariant &element : found.value(QStringLiteral("elements")).toList()) {
            const QVariantList pair = element.toList();
            elements.append(KvornElementMarkup(pair.value(0).toString(), pair.value(1).toString(),
                                               context, counter));
        }
        // Writes back by index: image p[0] gets the src p[1], and the i-th <kvorn> element becomes
        // elements[i], or is removed when the list is shorter.
        const QString apply =
            QStringLiteral("(function(images, elements){"
                           "images.forEach(function(p){ document.images[p[0]].src = p[1]; });"
                           "Array.from(document.getElementsByTagName('kvorn')).forEach("
                           "function(k, i){ k.outerHTML = elements[i] || ''; });"
                           "})(%1, %2)")
                .arg(QString::fromUtf8(QJsonDocument(images).toJson(QJsonDocument::Compact)),
                     QString::fromUtf8(QJsonDocument(elements).toJson(QJsonDocument::Compact)));
        // Run in the navigator's own script world, apart from the page's scripts.
        page_->runJavaScript(apply, kOurWorld);
    });
}

// Content that is not the navigator's own, or a current entry whose address is not kvorn, has
// nothing to read, so then runs at once. Otherwise then runs inside the script's answer.
void TWebNavigatorForm::HarvestNavigatorPage(std::function<void()> then) {
    if (!showsOwnPage() || (position_ >= 0 && !IsKvornAddress(stack_[position_].address))) {
        then();
        return;
    }
    const QString script =
        QString::fromLatin1(kHarvestScript).arg(jsonText(utf8ToWide(engine_.CheckName)));
    // A page that cannot answer (its renderer ended) keeps what was harvested before.
    page_->RunScript(script, [this, then = std::move(then)](const QVariant &value) {
        const QVariantMap result = value.toMap();
        // Each box moves SelectedValues toward what the page shows. A ticked value not yet held is
        // appended, and an unticked held one is deleted. Values whose boxes are on other pages
        // stay, so the selection spans pages.
        for (const QVariant &box : result.value(QStringLiteral("boxes")).toList()) {
            const QVariantList pair = box.toList();
            const std::string boxValue = wideToUtf8(pair.value(0).toString());
            const int at = SelectedValues.IndexOf(boxValue);
            if (pair.value(1).toBool() && at < 0)
                SelectedValues.Append(boxValue);
            else if (!pair.value(1).toBool() && at >= 0)
                SelectedValues.Delete(at);
        }
        // An empty answer leaves the stack entry as it was.
        if (position_ >= 0 && !result.isEmpty()) {
            TStackEntry &entry = stack_[static_cast<std::size_t>(position_)];
            entry.scroll = result.value(QStringLiteral("scroll")).toInt();
            // Only entries with RELOAD 0 keep markup, which GoToNavigatorStackEntry re-shows from
            // memory; the others run again.
            if (entry.reload == 0)
                entry.html = result.value(QStringLiteral("html")).toString();
        }
        then();
    });
}

// Pushes SelectedValues onto the boxes of an own document; with an empty check name the script
// touches no box.
void TWebNavigatorForm::SynchronizeCheckBoxes() {
    if (!showsOwnPage())
        return;
    QStringList values;
    for (const auto &value : SelectedValues)
        values.append(utf8ToWide(value.text));
    page_->runJavaScript(
        QString::fromLatin1(kApplyScript)
            .arg(jsonText(utf8ToWide(engine_.CheckName)),
                 QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values))
                                       .toJson(QJsonDocument::Compact))),
        kOurWorld);
}

// Records the page just shown. A set noStack_ (re-show, refresh, frame command, no-page outcome)
// is used up here and adds no entry. The current entry's scroll is restored by loadFinished if the
// page still loads, or at once if it does not.
void TWebNavigatorForm::PushNavigatorPage(const QString &title, bool loading) {
    if (noStack_) {
        noStack_ = false;
        const int scroll = position_ >= 0 ? stack_[static_cast<std::size_t>(position_)].scroll : 0;
        if (loading)
            pendingScroll_ = scroll;
        else if (scroll != 0)
            scrollPageTo(scroll);
        selectCurrentInHistory();
        return;
    }
    // A page that is not re-shown from the stack opens at its top.
    pendingScroll_ = 0;
    const bool kvorn = IsKvornAddress(StartUrl);
    const bool reload = engine_.Param("RELOAD") == "1";
    // A kvorn address without RELOAD=1 always gets a new entry. Any other address, or a kvorn one
    // with RELOAD=1, only reselects the current entry when its address and post match it.
    if (position_ >= 0 && !(kvorn && !reload)) {
        const TStackEntry &current = stack_[static_cast<std::size_t>(position_)];
        if (current.address == StartUrl && current.post == post_) {
            selectCurrentInHistory();
            return;
        }
    }
    // Entries after the current one are dropped first: at position 1 of 4 entries the stack keeps
    // 2, and the new entry becomes position 2.
    stack_.resize(static_cast<std::size_t>(position_ + 1));
    TStackEntry entry;
    entry.address = StartUrl;
    int reloadNumber = 0;
    tryStrToInt(engine_.Param("RELOAD"), reloadNumber);
    entry.reload = reloadNumber;
    entry.post = post_;
    // Only kvorn entries keep a context; takeContext ignores the empty one.
    entry.context = kvorn ? currentContext() : std::string();
    stack_.push_back(entry);
    position_ = static_cast<int>(stack_.size()) - 1;

    QString caption = title.isEmpty() ? utf8ToWide(StartUrl) : title;
    // The caption is cut to the settings' length; a negative setting counts as 0 and leaves it
    // empty.
    caption.truncate(std::max(NavigatorSettings().maxHistoryTitleLength, 0));
    const auto same = std::find_if(history_.begin(), history_.end(), [&](const THistoryEntry &h) {
        return h.address == StartUrl && h.post == post_;
    });
    // An address and post already in history count one more visit and keep their first title. A
    // new one gets history_.size() as its sequence number and 0 visits.
    if (same != history_.end())
        ++same->visits;
    else
        history_.push_back(
            {StartUrl, static_cast<int>(history_.size()), post_, caption, 0, entry.context});
    if (HistoryPanel->isVisible())
        RefreshHistoryList(false);
    updateButtons();
    selectCurrentInHistory();
}

void TWebNavigatorForm::scrollPageTo(int offset) {
    page_->runJavaScript(QStringLiteral("window.scrollTo(0, %1)").arg(offset), kOurWorld);
}

// With no text (the pointer left a link) the icon follows StartUrl; otherwise it follows the
// hovered link.
void TWebNavigatorForm::showStatus(const QString &text) {
    StatusBar1->setText(text);
    const bool kvorn = IsKvornAddress(text.isEmpty() ? StartUrl : wideToUtf8(text));
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    StatusBarIcon->setPixmap(addressIcon(this, kvorn).pixmap(size));
}

// Back and Home need an entry before the current one, and Forward needs one after it.
void TWebNavigatorForm::updateButtons() {
    const int count = static_cast<int>(stack_.size());
    BackToolButton->setEnabled(position_ > 0);
    HomeToolButton->setEnabled(position_ > 0);
    ForwardToolButton->setEnabled(position_ >= 0 && position_ < count - 1);
}

// Out-of-range numbers do nothing. The page left is harvested while position_ still points at its
// entry, and only then does the position move.
void TWebNavigatorForm::GoToNavigatorStackEntry(int n) {
    if (n < 0 || n >= static_cast<int>(stack_.size()))
        return;
    HarvestNavigatorPage([this, n] {
        position_ = n;
        const TStackEntry entry = stack_[static_cast<std::size_t>(n)];
        takeContext(entry.context);
        StartUrl = entry.address;
        post_ = entry.post;
        // A kvorn entry with RELOAD 0 and saved markup is rewritten from memory, wrapped in <html>
        // again since innerHTML lacks it, and its scroll is applied when it loads. Any other entry
        // runs or loads again with noStack_ and reshowing_, so no entry is added and runAddress
        // does not harvest a second time.
        if (IsKvornAddress(entry.address) && entry.reload == 0 && !entry.html.isEmpty()) {
            pendingScroll_ = entry.scroll;
            WriteBrowserDocument(QStringLiteral("<html>") + entry.html + QStringLiteral("</html>"));
        } else {
            noStack_ = true;
            reshowing_ = true;
            NavigateWithPost(entry.address, entry.post);
            reshowing_ = false;
        }
        updateButtons();
        selectCurrentInHistory();
    });
}

void TWebNavigatorForm::BackToolButtonClick() {
    if (position_ > 0)
        GoToNavigatorStackEntry(position_ - 1);
}

void TWebNavigatorForm::ForwardToolButtonClick() {
    if (position_ + 1 < static_cast<int>(stack_.size()))
        GoToNavigatorStackEntry(position_ + 1);
}

void TWebNavigatorForm::HomeToolButtonClick() {
    if (position_ > 0)
        GoToNavigatorStackEntry(0);
}

// 0 is Home, 1 Forward and 2 Back; any other value does nothing.
void TWebNavigatorForm::HistoryAction(int action) {
    // Run after the command that asked, as a button press would.
    QTimer::singleShot(0, this, [this, action] {
        if (action == 0)
            HomeToolButtonClick();
        else if (action == 1)
            ForwardToolButtonClick();
        else if (action == 2)
            BackToolButtonClick();
    });
}

// With no entry nothing happens. A page that is not kvorn reloads in the browser; a kvorn entry is
// harvested and run again with its post, without a new stack entry.
void TWebNavigatorForm::RefreshToolButtonClick() {
    if (position_ < 0)
        return;
    const TStackEntry &entry = stack_[static_cast<std::size_t>(position_)];
    if (!IsKvornAddress(entry.address)) {
        page_->triggerAction(QWebEnginePage::Reload);
        return;
    }
    const std::string address = entry.address;
    const std::string post = entry.post;
    HarvestNavigatorPage([this, address, post] {
        noStack_ = true;
        runAddress(address, post);
    });
}

void TWebNavigatorForm::StopToolButtonClick() {
    page_->triggerAction(QWebEnginePage::Stop);
    showLoading(false);
    QGuiApplication::restoreOverrideCursor();
    // While a server request runs, the wait form's terminator is pressed three times.
    if (WaitForm && WaitForm->RequestRunning())
        for (int i = 0; i < 3; ++i)
            WaitForm->TerminatorButtonClick();
}

void TWebNavigatorForm::showLoading(bool loading) {
    if (loading)
        WebBrowser1->setCursor(Qt::WaitCursor);
    else
        WebBrowser1->unsetCursor();
}

// Ends the hourglass after every end of a load; the blank page needs nothing more.
void TWebNavigatorForm::loadFinished(bool) {
    // Loaded, failed, stopped or turned into a download (also back on the
    // empty page it started on).
    showLoading(false);
    if (page_->url().toString() == u"about:blank")
        return;
    // A page from elsewhere moves StartUrl to where it ended, such as after a redirect or a link
    // inside it; a kvorn StartUrl is kept.
    if (!IsKvornAddress(StartUrl) && !showsOwnPage())
        StartUrl = page_->url().toString(QUrl::FullyEncoded).toStdString();
    showStatus({});
    // Boxes, scroll and the load count apply only to own documents.
    if (!showsOwnPage())
        return;
    SynchronizeCheckBoxes();
    if (pendingScroll_ != 0)
        scrollPageTo(pendingScroll_);
    pendingScroll_ = 0;
    ++pagesLoaded_;
}

void TWebNavigatorForm::HistoryToolButtonClick() {
    HistoryPanel->setVisible(HistoryToolButton->isChecked());
    if (HistoryPanel->isVisible())
        RefreshHistoryList(false);
}

// With resort, history_ itself is reordered by the checked item's key, compared as text in any
// case. Numbers are zero-padded to five digits, so 9 sorts before 10 ("00009" < "00010"), and
// visits sort ascending. stable_sort keeps equal keys in their previous order.
void TWebNavigatorForm::RefreshHistoryList(bool resort) {
    if (resort) {
        const int sort =
            static_cast<int>(sortGroup_->actions().indexOf(sortGroup_->checkedAction()));
        const auto key = [sort](const THistoryEntry &h) {
            switch (sort) {
            case 1:
                return h.title;
            case 2:
                return utf8ToWide(h.address);
            case 3:
                return QStringLiteral("%1").arg(h.visits, 5, 10, QLatin1Char('0'));
            default:
                return QStringLiteral("%1").arg(h.sequence, 5, 10, QLatin1Char('0'));
            }
        };
        std::stable_sort(history_.begin(), history_.end(),
                         [&](const THistoryEntry &a, const THistoryEntry &b) {
                             return key(a).compare(key(b), Qt::CaseInsensitive) < 0;
                         });
    }
    // Blocks currentRowChanged, which would open an entry while the list fills and its row is
    // selected.
    const QSignalBlocker filling(HistoryListBox);
    HistoryListBox->clear();
    for (const THistoryEntry &entry : history_) {
        new QListWidgetItem(addressIcon(this, IsKvornAddress(entry.address)), entry.title,
                            HistoryListBox);
    }
    selectCurrentInHistory();
}

void TWebNavigatorForm::selectCurrentInHistory() {
    if (position_ < 0)
        return;
    const TStackEntry &entry = stack_[static_cast<std::size_t>(position_)];
    const QSignalBlocker showing(HistoryListBox);
    // Row i shows history_[i]; rows past the list's count are skipped.
    for (std::size_t i = 0; i < history_.size(); ++i)
        if (history_[i].address == entry.address && history_[i].post == entry.post &&
            static_cast<int>(i) < HistoryListBox->count())
            HistoryListBox->setCurrentRow(static_cast<int>(i));
}

// Takes the entry's check name and database, then, once the page left is harvested, goes to the
// entry's address and post as a new navigation.
void TWebNavigatorForm::HistoryListBoxClick() {
    const int row = HistoryListBox->currentRow();
    if (row < 0 || row >= static_cast<int>(history_.size()))
        return;
    const THistoryEntry entry = history_[static_cast<std::size_t>(row)];
    takeContext(entry.context);
    HarvestNavigatorPage([this, entry] { NavigateWithPost(entry.address, entry.post); });
    WebBrowser1->setFocus();
}

void TWebNavigatorForm::DeleteHistoryButtonClick() {
    const int row = HistoryListBox->currentRow();
    if (row < 0 || row >= static_cast<int>(history_.size()))
        return;
    // The row is the history_ index, since RefreshHistoryList fills the rows in history_ order.
    history_.erase(history_.begin() + row);
    RefreshHistoryList(false);
}

void TWebNavigatorForm::DeleteAllHistoryButtonClick() {
    // Clearing all needs a current row, as deleting one does.
    if (HistoryListBox->currentRow() < 0)
        return;
    history_.clear();
    RefreshHistoryList(false);
}

// Harvests first so the last page's ticks count, then asks the engine for the values in
// ResultFormat. A nonzero answer is a message number shown as a warning, and the window stays. In
// mode 0 the values replace the selection, the selection closes and the dialog is accepted. done
// runs in every case.
void TWebNavigatorForm::RunOkAction(std::function<void()> done) {
    HarvestNavigatorPage([this, done = std::move(done)] {
        TStringList values;
        const int refusal = engine_.OkValues(ResultFormat, values);
        if (refusal != 0) {
            msgbox::warning(MessageTable().Message(138), MessageTable().Message(refusal));
        } else if (NavigatorMode == 0) {
            SelectedValues = values;
            engine_.SelectionOpen = false;
            accept();
        }
        done();
    });
}

void TWebNavigatorForm::OKBitBtnClick() {
    RunOkAction([] {});
}

namespace {
// The database of the last record edit, for a navigator made after it.
std::string &databaseOfEdit() {
    // Outlives any navigator; StartNavigatorAfreshOn sets it.
    static std::string database;
    return database;
}
} // namespace

// Only a new navigator takes the last edit's database; an existing one keeps its own until
// StartNavigatorAfreshOn.
TWebNavigatorForm *CreateWebNavigatorForm(QWidget *parent) {
    if (!WebNavigatorForm) {
        WebNavigatorForm = new TWebNavigatorForm(parent);
        WebNavigatorForm->CurrentDb = databaseOfEdit();
        WebNavigatorForm->DefaultDb = databaseOfEdit();
    }
    return WebNavigatorForm;
}

void StartNavigatorAfreshOn(const std::string &database) {
    databaseOfEdit() = database;
    if (!WebNavigatorForm)
        return;
    // The next program show compares StartUrl with an empty LastUrl, so any non-empty start clears
    // the stack and history.
    WebNavigatorForm->LastUrl.clear();
    // A fresh start makes the default database the current one.
    WebNavigatorForm->CurrentDb = database;
    WebNavigatorForm->DefaultDb = database;
}
