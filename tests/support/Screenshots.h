// Where the tests save screenshots of the windows they drive: the folder
// KV_SCREENSHOT_DIR names, or else the build folder's "screenshots". Never the
// source tree: scripts/screenshots.sh refreshes the README's pictures in docs/
// on purpose.
#pragma once

#include <QDir>
#include <QString>

inline QString ScreenshotPath(const QString &name) {
    QString folder = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(KV_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}
