// Where the tests save screenshots of the windows they drive: the folder
// KV_SCREENSHOT_DIR names, or else the build folder's "screenshots". Never the
// source tree: scripts/screenshots.sh refreshes the README's pictures in docs/
// on purpose.
#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline QString ScreenshotPath(const QString &name) {
    QString folder = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(KV_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

// How many pixels of the widget's picture show the lime of coloured subfield
// marks.
inline int LimePixels(QWidget *widget) {
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.green() > 180 && pixel.red() < 90 && pixel.blue() < 90;
        }
    return count;
}
