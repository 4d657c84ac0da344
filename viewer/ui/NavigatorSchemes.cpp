#include "viewer/ui/NavigatorSchemes.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

void RegisterNavigatorSchemes() {
    // Both are local schemes: web pages cannot reach them, and the
    // navigator's pages may show the cache files.
    for (const QString &name : {kKvornScheme, kKvornFileScheme}) {
        QWebEngineUrlScheme scheme(name.toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
