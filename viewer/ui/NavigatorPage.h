// The browser side of the navigator: the page that routes every navigation
// through the navigator, the scheme handlers that serve its documents and the
// cache files, and the bridge through which the page script hands over the
// "KVORN:" links and forms that the user clicks or submits.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QMap>
#include <QObject>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <map>
#include <memory>

class QWebChannel;
class QWebEngineView;
class QWebEngineDownloadRequest;

// Serves the navigator's documents ("kvorn:~page/N") from memory.
class TNavigatorDocuments : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // Keeps the document and gives the address that shows it.
    QUrl Add(const QString &html);
    // Puts the document under the one fixed address "kvorn:~page/0", in place
    // of the one there, and gives that address. The browser takes every new
    // address of this host-less scheme for another site and starts a renderer
    // process for it (a few hundred milliseconds); pages loaded again and
    // again under one address keep the renderer they have.
    QUrl Replace(const QString &html);
    // Whether the browser has asked for the fixed address since its last Replace.
    bool FixedServed() const { return fixedServed_; }
    // Whether the address is one of these documents' addresses.
    static bool IsDocument(const QUrl &url);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QMap<int, QByteArray> documents_;
    QByteArray fixed_;
    bool hasFixed_ = false;
    bool fixedServed_ = false;
    int next_ = 0;
};

// Serves "kvornfile:" + path for the cache files of the work folder, and
// nothing else.
class TNavigatorFiles : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

// What the page script can call.
class TNavigatorBridge : public QObject {
    Q_OBJECT
public:
    // toFrame: the link or form names a frame of the page as its target.
    std::function<void(const QString &, const QString &, bool toFrame)> onNavigate;
    std::function<void()> onPostProcess;

public slots:
    void navigate(const QString &address, const QString &body) {
        if (onNavigate)
            onNavigate(address, body, false);
    }
    void navigateFrame(const QString &address, const QString &body) {
        if (onNavigate)
            onNavigate(address, body, true);
    }
    void postProcess() {
        if (onPostProcess)
            onPostProcess();
    }
};

class TNavigatorPage : public QWebEnginePage {
    Q_OBJECT
public:
    // pageScripts: whether the pages of the "kvorn" scheme and web pages run
    // their own scripts (files never do).
    TNavigatorPage(QWebEngineProfile *profile, QObject *parent, bool pageScripts);
    ~TNavigatorPage() override;

    // Runs one of the workstation's scripts in its own world and hands its
    // value to done, always later. A page that cannot answer gives an invalid
    // value: it has no renderer, its renderer ends before the answer, or no
    // answer comes within a few seconds (a page script that never ends holds
    // its renderer). done is never called once the page is being destroyed:
    // the browser hands unanswered scripts an empty value then.
    void RunScript(const QString &script, std::function<void(const QVariant &)> done);

    // The navigator's answer for each navigation: true lets it load.
    std::function<bool(const QUrl &, NavigationType, bool mainFrame)> onNavigation;
    TNavigatorBridge *Bridge() { return &bridge_; }

    // Shows a local file: a cache file of the work folder through the
    // "kvornfile" scheme, any other as a "file:" address; a PDF in the
    // browser's PDF viewer.
    void LoadFile(const QString &path);
    // An address loaded because the user clicked it: a download from it goes
    // to the desktop's handler.
    void LoadByUser(const QUrl &url);

    // The first, empty page, which gives the view its drawing surface before
    // the view first shows.
    void LoadBlank();
    // Runs `action` now, or once the empty page has loaded: a load started
    // over it may end unreported (the browser reports the end of both as the
    // empty page's), and a window waiting for its page would wait for ever.
    // A later call replaces a waiting action; an empty one drops it. The
    // action also runs when the renderer ends, or after a few seconds.
    void AfterBlank(std::function<void()> action);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void applyLoadSettings(const QUrl &url);
    void downloadRequested(QWebEngineDownloadRequest *download);
    void answerScript(quint64 id, const QVariant &value);
    void blankEnded();

    TNavigatorBridge bridge_;
    std::map<quint64, std::function<void(const QVariant &)>> scripts_;
    quint64 lastScript_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QWebChannel *channel_;
    bool pageScripts_;
    QUrl userUrl_;
    bool blankLoading_ = false;
    std::function<void()> afterBlank_;
};

// A renderer process dies in the field (memory, a driver, a killed process):
// the line over the view's page area that says so. It shows when the page's
// renderer ends other than normally and goes when the view loads its next
// page, which starts a new renderer. The end is logged under
// "kvorn.renderer". The new renderer comes with a new system window for the
// view's window, which may show the earlier picture of every other widget
// there (one record's fields beside another's page): once its first page has
// loaded the whole window is repainted. Made once per view, after the view
// has its page.
class TRendererEndLine : public QLabel {
    Q_OBJECT
public:
    explicit TRendererEndLine(QWebEngineView *view);

    bool RendererEnded() const { return ended_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rendererEnded(const QWebEnginePage::RenderProcessTerminationStatus &status, int exitCode);
    void place();

    QWebEngineView *view_;
    bool ended_ = false;
    bool repaintWindow_ = false;
};

// The number of a renderer's end status. A renderer that could not start ends
// with -1, a value the enumeration lacks: the status is taken by reference and
// read as its number, never as an enumeration value.
int RendererEndStatus(const QWebEnginePage::RenderProcessTerminationStatus &status);

// The address under which a browser shows a local file.
QUrl NavigatorFileUrl(const QString &path);
// The local file of such an address; empty for any other.
QString NavigatorFilePath(const QUrl &url);
// The beginning of an address, enough to tell what was refused without
// printing a record's values into the log.
QByteArray AddressForLog(const QString &address);

// The script put into every page: it hands "KVORN:" links and forms to the bridge.
QString NavigatorPageScript();
