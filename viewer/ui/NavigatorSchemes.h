// The URL schemes of the navigator's embedded browser. They must be registered
// before the application object exists: the program's main and the tests'
// main call RegisterNavigatorSchemes first.
#pragma once

#include <QString>
#include <QUrl>

// "kvorn": the navigator's own pages and the "KVORN:" command addresses;
// "kvornfile": the work folder's cache files that pages show.
void RegisterNavigatorSchemes();

inline const QString kKvornScheme = QStringLiteral("kvorn");
inline const QString kKvornFileScheme = QStringLiteral("kvornfile");

// A work-folder file's address in the pages the browsers show, the path
// percent-encoded; kvornFilePath gives the path back.
QString kvornFileUrl(const QString &path);
QString kvornFilePath(const QUrl &url);
