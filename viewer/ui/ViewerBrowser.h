// The embedded browser of the record viewer and the second viewer: pages the
// viewer writes are served from memory under the navigator's "kvorn" scheme
// (so they may show the work folder's cache files), every other navigation is
// handed to the window first, and "KVORN:" links clicked on the viewer's own
// pages reach it through the navigator's page script.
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

    // Every navigation the viewer did not start itself, with its address
    // (percent-encoded from the browser, as written from a page's link);
    // true lets the browser load it.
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
