#include "viewer/ui/NavigatorPage.h"

#include "common/LocalPaths.h"
#include "viewer/ui/NavigatorSchemes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>

namespace {

// Documents kept for loads still on their way.
constexpr int kKeptDocuments = 8;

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
    function submitForm(form, submitter) {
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
            send('navigate', action, body);
        } else {
            var at = action.indexOf('?');
            send('navigate', (at < 0 ? action : action.substring(0, at)) + '?' + encoded(list), '');
        }
    }
    document.addEventListener('click', function (e) {
        if (e.defaultPrevented || e.button !== 0 || !e.target.closest) return;
        var a = e.target.closest('a[href]');
        if (!a) return;
        var href = a.getAttribute('href');
        if (href === '#') {
            setTimeout(function () { send('postProcess', '', ''); }, 10);
            return;
        }
        if (!isKvorn(href)) return;
        e.preventDefault();
        send('navigate', href.trim(), '');
    }, false);
    document.addEventListener('submit', function (e) {
        var form = e.target;
        if (e.defaultPrevented || !isKvorn(form.getAttribute('action'))) return;
        e.preventDefault();
        submitForm(form, e.submitter);
    }, false);
    var plainSubmit = HTMLFormElement.prototype.submit;
    HTMLFormElement.prototype.submit = function () {
        if (isKvorn(this.getAttribute('action'))) submitForm(this, null);
        else plainSubmit.call(this);
    };
})();
)JS";

} // namespace

QString NavigatorPageScript() {
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channel.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channel.readAll());
    return script + QString::fromUtf8(kPageScript);
}

QUrl TNavigatorDocuments::Add(const QString &html) {
    documents_.insert(++next_, html.toUtf8());
    while (documents_.size() > kKeptDocuments)
        documents_.erase(documents_.begin());
    return QUrl(QStringLiteral("kvorn:~page/%1").arg(next_));
}

QUrl TNavigatorDocuments::Replace(const QString &html) {
    fixed_ = html.toUtf8();
    hasFixed_ = true;
    fixedServed_ = false;
    return QUrl(QStringLiteral("kvorn:~page/0"));
}

void TNavigatorDocuments::requestStarted(QWebEngineUrlRequestJob *job) {
    const QString path = job->requestUrl().path();
    bool ok = false;
    const int id = path.startsWith(u"~page/") ? path.mid(6).toInt(&ok) : -1;
    if (!ok || (id == 0 ? !hasFixed_ : !documents_.contains(id))) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (id == 0)
        fixedServed_ = true;
    auto *buffer = new QBuffer(job);
    buffer->setData(id == 0 ? fixed_ : documents_.value(id));
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", buffer);
}

void TNavigatorFiles::requestStarted(QWebEngineUrlRequestJob *job) {
    const QFileInfo info(job->requestUrl().path());
    const QString folder = QFileInfo(WorkFolder()).canonicalFilePath();
    // Only the cache files that lie directly in the work folder.
    if (!info.fileName().startsWith(u"@KVORN_") || info.canonicalPath() != folder ||
        !info.isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *file = new QFile(info.canonicalFilePath(), job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    job->reply(QMimeDatabase().mimeTypeForFile(info).name().toLatin1(), file);
}

TNavigatorPage::TNavigatorPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent), channel_(new QWebChannel(this)) {
    channel_->registerObject(QStringLiteral("navigator"), &bridge_);
    setWebChannel(channel_);
    QWebEngineScript script;
    script.setName(QStringLiteral("kvorn-navigator"));
    script.setSourceCode(NavigatorPageScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

bool TNavigatorPage::acceptNavigationRequest(const QUrl &url, NavigationType type,
                                             bool isMainFrame) {
    return onNavigation ? onNavigation(url, type, isMainFrame) : true;
}
