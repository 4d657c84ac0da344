#include "viewer/ui/NavigatorSchemes.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QWebEngineUrlScheme>
#include <QtGlobal>
#include <unistd.h>

void RegisterNavigatorSchemes() {
    // Neither scheme may reach local files: the navigator's documents
    // ("kvorn") show record texts as formats print them, and the work
    // folder's cache files reach them only through "kvornfile", whose handler
    // serves nothing else. Marking "kvorn" local would let its pages read any
    // file and keep them from showing the cache files.
    for (const QString &name : {kKvornScheme, kKvornFileScheme}) {
        QWebEngineUrlScheme scheme(name.toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool PrepareWebEngineSandbox() {
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qInfo("kvorn: running as root, so the web views run without Chromium's sandbox; "
          "run the workstation as a plain user to keep it");
    return true;
}

void QuietWebEngineLog() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
    // Rules set here rank below the environment's but above a user's qtlogging.ini.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") ||
        qEnvironmentVariableIsSet("QT_LOGGING_CONF") ||
        !QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                QStringLiteral("QtProject/qtlogging.ini"))
             .isEmpty())
        return;
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\njs.warning=false"));
}

QString kvornFileUrl(const QString &path) {
    // "%", "#" and "?" in a file name are the name's, not the address's.
    QUrl url;
    url.setScheme(kKvornFileScheme);
    url.setPath(path, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

QString kvornFilePath(const QUrl &url) {
    return url.path(QUrl::FullyDecoded);
}
