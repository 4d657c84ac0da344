// The URL schemes of the navigator's embedded browser. They must be registered
// before the application object exists: the program's main and the tests'
// main call RegisterNavigatorSchemes first.
#pragma once

#include <QString>
#include <QUrl>

// "kvorn": the navigator's own pages and the "KVORN:" command addresses;
// "kvornfile": the work folder's cache files that pages show.
void RegisterNavigatorSchemes();

// Chromium will not start its sandbox for the root user and ends the program
// at the first web view. Run as root, the program therefore turns the web
// views' sandbox off (QTWEBENGINE_DISABLE_SANDBOX) before the application
// exists and says so once on its log; a plain user keeps the sandbox. Returns
// true when it turned the sandbox off.
bool PrepareWebEngineSandbox();

// Keeps the web engine's own log to what a user should read: Chromium's
// internal lines below its fatal ones (QTWEBENGINE_CHROMIUM_FLAGS gains
// --log-level=3) and Qt's report of the graphics set-up and the pages' console
// warnings (logging rules) stay out; the program itself says what matters of
// its pages, such as a renderer's end. A --log-level in the flags, and logging
// rules the user set (QT_LOGGING_RULES, QT_LOGGING_CONF, a qtlogging.ini), are
// left as they are. Called before the application exists.
void QuietWebEngineLog();

inline const QString kKvornScheme = QStringLiteral("kvorn");
inline const QString kKvornFileScheme = QStringLiteral("kvornfile");

// A work-folder file's address in the pages the browsers show, the path
// percent-encoded; kvornFilePath gives the path back.
QString kvornFileUrl(const QString &path);
QString kvornFilePath(const QUrl &url);
