/*
 * Provides the browser side of the navigator. TNavigatorPage injects a script into each page's
 * main frame and registers the bridge under the name the script looks up. The script turns user
 * clicks and submits into bridge calls, and every navigation passes through onNavigation. Two
 * scheme handlers serve in-memory documents (a short rolling set plus one fixed address) and the
 * work folder's "@KVORN_" cache files. The page also sets per-load script and PDF settings,
 * answers its own scripts with a time limit, and lets callers wait for the first blank page.
 * TRendererEndLine lays a notice over a view whose renderer ended abnormally.
 */
#include "viewer/ui/NavigatorPage.h"

#include "common/LocalPaths.h"
#include "viewer/ui/DesktopOpen.h"
#include "viewer/ui/NavigatorSchemes.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QWebEngineHistory>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>
#include <cstring>
#include <vector>

namespace {

// Only warnings and above from this category are shown unless logging rules enable more.
Q_LOGGING_CATEGORY(lcRenderer, "kvorn.renderer", QtWarningMsg)

// The end status of a renderer that could not start.
constexpr int kRendererNotStarted = -1;

// How long the workstation's scripts wait for a page's answer: a live page
// answers within milliseconds.
constexpr int kScriptAnswerMs = 5000;
// How long a load waits at most for the first, empty page to end.
constexpr int kBlankWaitMs = 10000;

// Documents kept for loads still on their way.
constexpr int kKeptDocuments = 8;

// Runs in the application's own script world: the page's scripts can neither
// see the bridge nor reach this script's listeners. Only what the user does
// becomes a navigation: a trusted click on a link, or a form submitted by a
// trusted click on its submit button or by Enter in one of its fields.
const char *kPageScript = R"JS(
(function () {
    if (window.__kvornNavigator)
        return;
    window.__kvornNavigator = true;
    var bridge = null, pending = [];
    function send(name, a, b) {
        if (bridge) bridge[name](a, b); else pending.push([name, a, b]);
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.navigator;
        pending.forEach(function (p) { bridge[p[0]](p[1], p[2]); });
        pending = [];
    });
    function isKvorn(text) { return /^\s*kvorn:/i.test(text || ''); }
    function isOurs(text) { return /^\s*kvorn(file)?:/i.test(text || ''); }
    function fields(form, submitter) {
        var list = [];
        new FormData(form).forEach(function (v, k) {
            list.push([k, typeof v === 'string' ? v : (v.name || '')]);
        });
        if (submitter && submitter.name) list.push([submitter.name, submitter.value || '']);
        return list;
    }
    function encoded(list) {
        return list.map(function (f) {
            return encodeURIComponent(f[0]) + '=' + encodeURIComponent(f[1]);
        }).join('&');
    }
    function targetOf(element) {
        var base = document.querySelector('base[target]');
        var target = element.getAttribute('target') || (base ? base.getAttribute('target') : '');
        return (target || '').trim();
    }
    // A target that names a frame of the page, not the page or a window.
    function framed(element) {
        var target = targetOf(element);
        return target !== '' && target.charAt(0) !== '_';
    }
    // A web page aimed at a frame the page has: the browser loads it there.
    function intoFrame(a) {
        if (!framed(a) || !/^(https?|data|about):$/i.test(a.protocol)) return false;
        var name = targetOf(a);
        return Array.prototype.some.call(document.querySelectorAll('iframe[name], frame[name]'),
                                         function (f) { return f.getAttribute('name') === name; });
    }
    function submitForm(form, submitter) {
        var to = framed(form) ? 'navigateFrame' : 'navigate';
        var action = (form.getAttribute('action') || '').trim();
        var list = fields(form, submitter);
        if ((form.getAttribute('method') || 'get').toLowerCase() === 'post') {
            var body = '';
            if ((form.getAttribute('enctype') || '').toLowerCase() === 'multipart/form-data') {
                var boundary = '------KvornFormBoundary';
                list.forEach(function (f) {
                    body += boundary + '\r\nContent-Disposition: form-data; name="' + f[0] +
                            '"\r\n\r\n' + f[1] + '\r\n';
                });
                body += boundary + '--\r\n';
            } else {
                body = encoded(list);
            }
            send(to, action, body);
        } else {
            var at = action.indexOf('?');
            send(to, (at < 0 ? action : action.substring(0, at)) + '?' + encoded(list), '');
        }
    }
    // The user's last click or Enter, for as long as its event is handled.
    var userTarget = null, userKey = false;
    function remember(e) {
        if (!e.isTrusted) return;
        if (e.type === 'keydown' && e.key !== 'Enter') return;
        userTarget = e.target;
        userKey = e.type === 'keydown';
        setTimeout(function () { userTarget = null; }, 0);
    }
    window.addEventListener('click', remember, true);
    window.addEventListener('keydown', remember, true);
    function byUser(form, submitter) {
        if (!userTarget || !userTarget.nodeType) return false;
        if (userKey) return form.contains(userTarget);
        return !!submitter && submitter.contains(userTarget);
    }
    document.addEventListener('click', function (e) {
        if (!e.isTrusted || e.button !== 0 || !e.target.closest) return;
        var a = e.target.closest('a[href]');
        if (!a) return;
        var href = a.getAttribute('href');
        if (href === '#') {
            setTimeout(function () { send('postProcess', '', ''); }, 10);
            return;
        }
        if (href.charAt(0) === '#') {
            // An anchor of the page itself: its addresses resolve against a blank page.
            e.preventDefault();
            var name = decodeURIComponent(href.substring(1));
            var to = document.getElementById(name) || document.getElementsByName(name)[0];
            if (to) to.scrollIntoView();
            return;
        }
        if (/^\s*javascript:/i.test(href)) return;
        if (!isOurs(href) && intoFrame(a)) return;
        e.preventDefault();
        send(framed(a) ? 'navigateFrame' : 'navigate', isOurs(href) ? href.trim() : a.href, '');
    }, true);
    document.addEventListener('submit', function (e) {
        var form = e.target;
        if (!isKvorn(form.getAttribute('action'))) return;
        e.preventDefault();
        if (e.isTrusted && byUser(form, e.submitter)) submitForm(form, e.submitter);
    }, true);
})();
)JS";

} // namespace

// The page script builds a QWebChannel, so the Qt web channel library from the Qt resources is put
// in front of it as one script. If that resource cannot be opened, only the page script is
// returned.
QString NavigatorPageScript() {
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channel.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channel.readAll());
    return script + QString::fromUtf8(kPageScript);
}

// Ids grow from 1, and the map keeps only the newest eight, dropping the smallest key first. After
// the ninth Add, id 1 is gone, and a load of "kvorn:~page/1" then fails with UrlNotFound.
QUrl TNavigatorDocuments::Add(const QString &html) {
    documents_.insert(++next_, html.toUtf8());
    while (documents_.size() > kKeptDocuments)
        documents_.erase(documents_.begin());
    return QUrl(QStringLiteral("kvorn:~page/%1").arg(next_));
}

// Resetting fixedServed_ lets FixedServed tell whether the browser has fetched this content rather
// than the previous one.
QUrl TNavigatorDocuments::Replace(const QString &html) {
    fixed_ = html.toUtf8();
    hasFixed_ = true;
    fixedServed_ = false;
    return QUrl(QStringLiteral("kvorn:~page/0"));
}

bool TNavigatorDocuments::IsDocument(const QUrl &url) {
    return url.scheme() == kKvornScheme && url.path().startsWith(u"~page/");
}

void TNavigatorDocuments::requestStarted(QWebEngineUrlRequestJob *job) {
    const QString path = job->requestUrl().path();
    bool ok = false;
    // The path after the 6-character "~page/" must be a number. For example, "kvorn:~page/12"
    // gives id 12, while a non-number or any other address fails below.
    const int id = IsDocument(job->requestUrl()) ? path.mid(6).toInt(&ok) : -1;
    // Id 0 is served only after some Replace, and any other id only while it is still among the
    // kept documents.
    if (!ok || (id == 0 ? !hasFixed_ : !documents_.contains(id))) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (id == 0)
        fixedServed_ = true;
    // The buffer is a child of the job, so it lives exactly as long as the request.
    auto *buffer = new QBuffer(job);
    buffer->setData(id == 0 ? fixed_ : documents_.value(id));
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", buffer);
}

void TNavigatorFiles::requestStarted(QWebEngineUrlRequestJob *job) {
    const QFileInfo info(kvornFilePath(job->requestUrl()));
    // Both sides are canonical, so a link or a ".." in the path cannot make a file elsewhere look
    // like it lies in the work folder.
    const QString folder = QFileInfo(WorkFolder()).canonicalFilePath();
    // Only the cache files that lie directly in the work folder.
    if (!info.fileName().startsWith(u"@KVORN_") || info.canonicalPath() != folder ||
        !info.isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The file is opened by its canonical path and owned by the job. The reply's type comes from
    // Qt's MIME database for that file.
    auto *file = new QFile(info.canonicalFilePath(), job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    job->reply(QMimeDatabase().mimeTypeForFile(info).name().toLatin1(), file);
}

TNavigatorPage::TNavigatorPage(QWebEngineProfile *profile, QObject *parent, bool pageScripts)
    : QWebEnginePage(profile, parent), channel_(new QWebChannel(this)), pageScripts_(pageScripts) {
    // The name "navigator" is the one the page script reads as channel.objects.navigator. The
    // channel lives in the application world, the same world the script is injected into.
    channel_->registerObject(QStringLiteral("navigator"), &bridge_);
    setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
    // Pages show record texts as formats print them: they never read local files.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // This is only the starting value: applyLoadSettings sets scripts and the PDF viewer again for
    // each main-frame load.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, pageScripts_);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // The engine keeps no history of its own: the windows keep their page
    // stacks, and the mouse's back and forward buttons, which move in the
    // engine's history, would show a page the window does not know (the empty
    // page a view starts on).
    connect(this, &QWebEnginePage::loadFinished, this, [this] { history()->clear(); });
    QWebEngineScript script;
    script.setName(QStringLiteral("kvorn-navigator"));
    script.setSourceCode(NavigatorPageScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    // The script is injected at document creation, so its capturing listeners are in place before
    // the page's own scripts run. It is injected into the main frame only.
    scripts().insert(script);
    // The download signal belongs to the profile, which several pages may share, so
    // downloadRequested checks which page the download came from.
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            &TNavigatorPage::downloadRequested);
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // Any end of an about: load (finished, failed or stopped) counts as the end of the blank
        // page.
        if (blankLoading_ && info.status() != QWebEngineLoadingInfo::LoadStartedStatus &&
            info.url().scheme() == u"about")
            blankEnded();
    });
    // A renderer that ends (or never starts) answers none of the scripts sent to it.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        // Waiters are released from the event loop, not from inside the signal.
        if (blankLoading_)
            QTimer::singleShot(0, this, [this] { blankEnded(); });
        // The ids are copied first because answerScript erases entries from scripts_. Scripts
        // started after the termination are not in this batch and keep their own timeouts.
        std::vector<quint64> waiting;
        for (const auto &script : scripts_)
            waiting.push_back(script.first);
        QTimer::singleShot(0, this, [this, waiting] {
            for (const quint64 id : waiting)
                answerScript(id, {});
        });
    });
}

TNavigatorPage::~TNavigatorPage() {
    *alive_ = false;
}

void TNavigatorPage::RunScript(const QString &script, std::function<void(const QVariant &)> done) {
    const quint64 id = ++lastScript_;
    scripts_.emplace(id, std::move(done));
    // A page with no renderer process answers with an invalid value on the next turn of the event
    // loop, which keeps done always later.
    if (renderProcessPid() == 0) {
        QTimer::singleShot(0, this, [this, id] { answerScript(id, {}); });
        return;
    }
    runJavaScript(script, QWebEngineScript::ApplicationWorld,
                  [this, id, alive = alive_](const QVariant &value) {
                      if (*alive)
                          answerScript(id, value);
                  });
    // The real answer and this timeout both call answerScript, and whichever comes first wins; the
    // other finds no entry.
    QTimer::singleShot(kScriptAnswerMs, this, [this, id] { answerScript(id, {}); });
}

void TNavigatorPage::answerScript(quint64 id, const QVariant &value) {
    const auto found = scripts_.find(id);
    if (found == scripts_.end())
        return;
    // The callback is taken out and its entry erased before it is called. A done that starts
    // another script cannot disturb this one, and a second answer for the id is ignored.
    const std::function<void(const QVariant &)> done = std::move(found->second);
    scripts_.erase(found);
    done(value);
}

bool TNavigatorPage::acceptNavigationRequest(const QUrl &url, NavigationType type,
                                             bool isMainFrame) {
    // Without an onNavigation handler every navigation is allowed.
    const bool accepted = onNavigation ? onNavigation(url, type, isMainFrame) : true;
    // Settings are applied only for accepted main-frame loads, before the document arrives. Frame
    // loads keep the main page's settings.
    if (accepted && isMainFrame)
        applyLoadSettings(url);
    return accepted;
}

void TNavigatorPage::applyLoadSettings(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    // Files, cache files and objects are content: no script of theirs runs.
    const bool scripts = pageScripts_ && (scheme == kKvornScheme || scheme == u"http" ||
                                          scheme == u"https" || scheme == u"about");
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
    // The PDF viewer is enabled only for a ".pdf" path that is a local file or a kvornfile
    // address. An https ".pdf", for example, gets no viewer and is handled by downloadRequested
    // instead.
    const bool pdf = url.path().endsWith(u".pdf", Qt::CaseInsensitive) &&
                     (url.isLocalFile() || scheme == kKvornFileScheme);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, pdf);
    settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, pdf);
}

void TNavigatorPage::LoadBlank() {
    // The flag is set before the load, so the loadingChanged handler already sees it when the
    // blank page's end is reported.
    blankLoading_ = true;
    load(QUrl(QStringLiteral("about:blank")));
    // An empty page that never says it ended holds nothing back for long.
    QTimer::singleShot(kBlankWaitMs, this, [this] {
        if (blankLoading_)
            blankEnded();
    });
}

void TNavigatorPage::AfterBlank(std::function<void()> action) {
    // Without a blank load in progress, a waiting action is dropped and the given one runs at
    // once.
    if (!blankLoading_) {
        afterBlank_ = nullptr;
        if (action)
            action();
        return;
    }
    afterBlank_ = std::move(action);
}

void TNavigatorPage::blankEnded() {
    if (!blankLoading_)
        return;
    blankLoading_ = false;
    // The action is moved out and the flag cleared before the call, so the action may itself call
    // LoadBlank or AfterBlank.
    const std::function<void()> action = std::move(afterBlank_);
    afterBlank_ = nullptr;
    if (action)
        action();
}

void TNavigatorPage::LoadFile(const QString &path) {
    const QUrl url = NavigatorFileUrl(path);
    // Recording the address lets a download that this load turns into be handed to the desktop.
    userUrl_ = url;
    applyLoadSettings(url);
    load(url);
}

void TNavigatorPage::LoadByUser(const QUrl &url) {
    userUrl_ = url;
    load(url);
}

void TNavigatorPage::downloadRequested(QWebEngineDownloadRequest *download) {
    // The download is cancelled before anything else, so nothing is ever saved to disk.
    if (download->page() != this)
        return;
    // Nothing is saved: a document the browser cannot show goes to the
    // desktop's handler when the user asked for it and the desktop may open it.
    download->cancel();
    const QUrl url = download->url();
    const QString path = NavigatorFilePath(url);
    // A download is passed on only if it comes from the last address the user loaded, or from a
    // local file whose navigator address is that address. After LoadFile of a work-folder
    // "@KVORN_" file, for example, userUrl_ is its kvornfile address, and a download of that
    // address maps back to it and is opened.
    if (url != userUrl_ && !(path.isEmpty() ? false : NavigatorFileUrl(path) == userUrl_)) {
        qWarning("navigator: a download of %s was refused",
                 AddressForLog(url.toString()).constData());
        return;
    }
    // A local file goes to the handler by its path, and anything else by its address text.
    OpenWithDesktop(path.isEmpty() ? url.toString() : path);
}

QUrl NavigatorFileUrl(const QString &path) {
    const QFileInfo info(path);
    // This is the same test TNavigatorFiles applies, so a kvornfile address made here is one that
    // handler will serve while the file exists. A file that does not exist has an empty canonical
    // path and gets a "file:" address.
    if (info.fileName().startsWith(u"@KVORN_") &&
        info.canonicalPath() == QFileInfo(WorkFolder()).canonicalFilePath())
        return QUrl(kvornFileUrl(info.canonicalFilePath()));
    return QUrl::fromLocalFile(path);
}

QString NavigatorFilePath(const QUrl &url) {
    if (url.scheme() == kKvornFileScheme)
        return kvornFilePath(url);
    // Web and other addresses give an empty path.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QByteArray AddressForLog(const QString &address) {
    constexpr int kShown = 16;
    QString shown = address.left(kShown);
    // The first 16 characters are kept, cut at the first "?" or comma, with "..." added when
    // anything was dropped. For example, "kvorn:find?id=42&x=1" gives "kvorn:find...".
    const qsizetype cut = shown.indexOf(QRegularExpression(QStringLiteral("[?,]")));
    if (cut >= 0)
        shown.truncate(cut);
    return (shown + (shown.size() < address.size() ? QStringLiteral("...") : QString())).toUtf8();
}

// The label is a child of the view, so it lies over the top of the page area. It watches the view
// for resizes.
TRendererEndLine::TRendererEndLine(QWebEngineView *view) : QLabel(view), view_(view) {
    setObjectName(QStringLiteral("RendererEndLine"));
    setWordWrap(true);
    setAutoFillBackground(true);
    setMargin(6);
    setStyleSheet(QStringLiteral("background: #fff3c4; color: black;"));
    hide();
    view->installEventFilter(this);
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this,
            &TRendererEndLine::rendererEnded);
    connect(view->page(), &QWebEnginePage::loadStarted, this, [this] {
        // A new load means a new renderer, so the notice goes away.
        ended_ = false;
        hide();
    });
    connect(view->page(), &QWebEnginePage::loadFinished, this, [this] {
        // The whole window is repainted once, on the first finished load after an abnormal end. A
        // load finishing while ended_ is still set does not use up the repaint.
        if (!repaintWindow_ || ended_)
            return;
        repaintWindow_ = false;
        view_->window()->update();
    });
}

int RendererEndStatus(const QWebEnginePage::RenderProcessTerminationStatus &status) {
    // The status is copied byte for byte into an int, which the assertion guarantees has the same
    // size as the enumeration.
    static_assert(sizeof status == sizeof(int));
    int number = 0;
    std::memcpy(&number, &status, sizeof number);
    return number;
}

void TRendererEndLine::rendererEnded(const QWebEnginePage::RenderProcessTerminationStatus &status,
                                     int exitCode) {
    const int end = RendererEndStatus(status);
    // A normal end shows nothing and logs nothing.
    if (end == QWebEnginePage::NormalTerminationStatus)
        return;
    const char *why = end == QWebEnginePage::KilledTerminationStatus    ? "was killed"
                      : end == QWebEnginePage::CrashedTerminationStatus ? "crashed"
                      : end == kRendererNotStarted                      ? "could not start"
                                                                        : "ended abnormally";
    qCWarning(lcRenderer, "the page's renderer process %s (exit code %d)", why, exitCode);
    ended_ = true;
    repaintWindow_ = true;
    // The user's text differs only in whether the renderer did not start or ended, and it gives
    // the exit code.
    setText(QStringLiteral("Страница не может быть показана: процесс её отображения %1 (код %2). "
                           "Она будет показана снова при следующей команде.")
                .arg(end == kRendererNotStarted ? QStringLiteral("не запустился")
                                                : QStringLiteral("завершился"))
                .arg(exitCode));
    // The label is sized to the view before it appears, and raised above the view's own child
    // widgets.
    place();
    show();
    raise();
}

bool TRendererEndLine::eventFilter(QObject *watched, QEvent *event) {
    // The notice is fitted to the new width only while it is visible. A hidden one is fitted again
    // in rendererEnded.
    if (watched == view_ && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void TRendererEndLine::place() {
    const int width = view_->width();
    // The label spans the view's full width at the top, as tall as its wrapped text needs at that
    // width.
    setGeometry(0, 0, width, heightForWidth(width));
}
