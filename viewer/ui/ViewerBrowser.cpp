#include "viewer/ui/ViewerBrowser.h"

#include "viewer/ui/NavigatorPage.h"
#include "viewer/ui/NavigatorSchemes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>

TViewerBrowser::TViewerBrowser(QWidget *parent) : QWebEngineView(parent) {
    // The page has no menu of the browser's own: its Back, Reload and Save page
    // would move or keep the page past the window that writes it. A window
    // with a menu of its own on the page (the record editor's display) opens
    // it from the right click that Qt sends to the view's drawing surface.
    setContextMenuPolicy(Qt::NoContextMenu);
    profile_ = new QWebEngineProfile(this);
    documents_ = new TNavigatorDocuments(this);
    files_ = new TNavigatorFiles(this);
    profile_->installUrlSchemeHandler(kKvornScheme.toLatin1(), documents_);
    profile_->installUrlSchemeHandler(kKvornFileScheme.toLatin1(), files_);
    // The viewers' pages need no script of their own.
    page_ = new TNavigatorPage(profile_, this, false);
    setPage(page_);
    // The drawing surface comes with the first load; made while a modal window
    // shows, that window is built anew and is modal no more.
    page_->LoadBlank();
    page_->onNavigation = [this](const QUrl &url, QWebEnginePage::NavigationType, bool mainFrame) {
        return !mainFrame || route(url);
    };
    page_->Bridge()->onNavigate = [this](const QString &address, const QString &, bool) {
        // The user clicked a link or submitted a form; the viewer's own
        // commands and files only from the viewer's own pages.
        const bool ours = address.trimmed().startsWith(u"kvorn", Qt::CaseInsensitive);
        if (!onNavigation || (ours && !ShowsOwnPage())) {
            qWarning("viewer: %s from another page was refused",
                     AddressForLog(address).constData());
            return;
        }
        QTimer::singleShot(0, this, [this, address] {
            if (onNavigation(address)) {
                loadingOwn_ = false;
                ownLoad_ = QUrl(address);
                page_->AfterBlank([this, url = ownLoad_] { page_->LoadByUser(url); });
            }
        });
    };
    connect(page_, &QWebEnginePage::loadingChanged, this, &TViewerBrowser::loadingChangedHandler);
    // A load the dead renderer never ends must not hold back the next page.
    new TRendererEndLine(this);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](const QWebEnginePage::RenderProcessTerminationStatus &status) {
                if (RendererEndStatus(status) != QWebEnginePage::NormalTerminationStatus)
                    loadingOwn_ = false;
            });
}

TViewerBrowser::~TViewerBrowser() {
    // The page goes before the profile it was made with.
    setPage(nullptr);
    delete page_;
}

void TViewerBrowser::ShowPage(const QString &html) {
    // Every page goes under the same address, so that it keeps the renderer
    // process of the one before instead of starting one of its own.
    ownLoad_ = documents_->Replace(html);
    ++pagesShown_;
    // A load of the same address over one still under way may end unreported:
    // while a page of ours loads, the new one follows once that load ends.
    if (loadingOwn_)
        return;
    page_->AfterBlank([this] {
        page_->triggerAction(QWebEnginePage::Stop);
        loadOwn();
    });
}

void TViewerBrowser::loadOwn() {
    loadingOwn_ = true;
    page_->load(ownLoad_);
}

void TViewerBrowser::ShowFile(const QString &path) {
    // The file's load replaces a page of ours still loading.
    loadingOwn_ = false;
    ownLoad_ = NavigatorFileUrl(path);
    page_->AfterBlank([this, path] { page_->LoadFile(path); });
}

bool TViewerBrowser::ShowsOwnPage() const {
    // Only the pages the viewer wrote; a cache file or object is content.
    return page_->url().scheme() == kKvornScheme;
}

bool TViewerBrowser::route(const QUrl &url) {
    if (!ownLoad_.isEmpty() && url == ownLoad_) {
        ownLoad_.clear();
        return true;
    }
    if (url.toString() == u"about:blank")
        return true;
    // What the user clicks reaches the viewer through the page script; any
    // other navigation (a refresh, a redirect) was not asked for.
    qWarning("viewer: a navigation to %s was refused", AddressForLog(url.toString()).constData());
    return false;
}

void TViewerBrowser::loadingChangedHandler(const QWebEngineLoadingInfo &info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
        info.url().scheme() != kKvornScheme)
        return;
    loadingOwn_ = false;
    // A load that something else stopped shows nothing of ours to count.
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
        return;
    // Pages written while this one loaded: the last of them loads now, and
    // counts for all.
    if (!documents_->FixedServed()) {
        loadOwn();
        return;
    }
    if (!bodyFont.isEmpty()) {
        const QByteArray font = QJsonDocument(QJsonArray{bodyFont}).toJson(QJsonDocument::Compact);
        page_->runJavaScript(
            QStringLiteral("if (document.body) document.body.style.fontFamily = %1[0];")
                .arg(QString::fromUtf8(font)),
            QWebEngineScript::ApplicationWorld);
    }
    pagesLoaded_ = pagesShown_;
    emit pageLoaded();
}
