#include "viewer/ui/ViewerBrowser.h"

#include "common/LocalPaths.h"
#include "viewer/ui/NavigatorPage.h"
#include "viewer/ui/NavigatorSchemes.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

TViewerBrowser::TViewerBrowser(QWidget *parent) : QWebEngineView(parent) {
    profile_ = new QWebEngineProfile(this);
    documents_ = new TNavigatorDocuments(this);
    files_ = new TNavigatorFiles(this);
    profile_->installUrlSchemeHandler(kKvornScheme.toLatin1(), documents_);
    profile_->installUrlSchemeHandler(kKvornFileScheme.toLatin1(), files_);
    page_ = new TNavigatorPage(profile_, this);
    setPage(page_);
    page_->onNavigation = [this](const QUrl &url, QWebEnginePage::NavigationType, bool mainFrame) {
        return !mainFrame || route(url);
    };
    page_->Bridge()->onNavigate = [this](const QString &address, const QString &) {
        // Only the viewer's own pages call back.
        if (!ShowsOwnPage() || !onNavigation)
            return;
        QTimer::singleShot(0, this, [this, address] { onNavigation(address); });
    };
    connect(page_, &QWebEnginePage::loadingChanged, this, &TViewerBrowser::loadingChangedHandler);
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
    page_->triggerAction(QWebEnginePage::Stop);
    loadOwn();
}

void TViewerBrowser::loadOwn() {
    loadingOwn_ = true;
    page_->load(ownLoad_);
}

void TViewerBrowser::ShowFile(const QString &path) {
    // The file's load replaces a page of ours still loading.
    loadingOwn_ = false;
    ownLoad_ = QUrl::fromLocalFile(path);
    page_->load(ownLoad_);
}

bool TViewerBrowser::ShowsOwnPage() const {
    const QUrl url = page_->url();
    if (url.scheme() == kKvornScheme)
        return true;
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).fileName().startsWith(u"@KVORN_") &&
           QFileInfo(url.toLocalFile()).canonicalPath() ==
               QFileInfo(WorkFolder()).canonicalFilePath();
}

bool TViewerBrowser::route(const QUrl &url) {
    if (!ownLoad_.isEmpty() && url == ownLoad_) {
        ownLoad_.clear();
        return true;
    }
    if (url.toString() == u"about:blank")
        return true;
    return onNavigation ? onNavigation(url.toString(QUrl::FullyEncoded)) : false;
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
                .arg(QString::fromUtf8(font)));
    }
    pagesLoaded_ = pagesShown_;
    emit pageLoaded();
}
