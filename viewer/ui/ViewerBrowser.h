// The embedded browser of the record viewer and the second viewer: pages the
// viewer writes are served from memory under the navigator's "kvorn" scheme
// and show the work folder's cache files through "kvornfile". Page scripts
// are off; the links and forms the user clicks reach the window through the
// navigator's page script, "KVORN:" ones from the viewer's own pages only,
// and every navigation the user did not ask for (a refresh, a redirect) is
// refused. A right click opens no menu of the browser's own.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <functional>

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class TNavigatorDocuments;
class TNavigatorFiles;
class TNavigatorPage;

class TViewerBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit TViewerBrowser(QWidget *parent = nullptr);
    ~TViewerBrowser() override;

    // Shows a page written by the viewer.
    void ShowPage(const QString &html);
    // Shows a local file.
    void ShowFile(const QString &path);

    // A link the user clicked or a form the user submitted, with its address
    // (a "KVORN:" or "KVORNFILE:" one as the page wrote it); true lets the
    // browser load it.
    std::function<bool(const QString &address)> onNavigation;
    // The font family given to the body of the viewer's pages once they have loaded.
    QString bodyFont;

    // Pages written, and how many of them are done: all once the last has loaded.
    int PagesShown() const { return pagesShown_; }
    int PagesLoaded() const { return pagesLoaded_; }
    bool ShowsOwnPage() const;

signals:
    void pageLoaded();

private:
    bool route(const QUrl &url);
    void loadOwn();
    void loadingChangedHandler(const QWebEngineLoadingInfo &info);

    QWebEngineProfile *profile_;
    TNavigatorDocuments *documents_;
    TNavigatorFiles *files_;
    TNavigatorPage *page_;
    QUrl ownLoad_;
    bool loadingOwn_ = false;
    int pagesShown_ = 0;
    int pagesLoaded_ = 0;
};
