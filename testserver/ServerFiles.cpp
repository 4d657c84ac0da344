/*
 * Maps the workstation's path codes and file names onto folders and files on disk, converts text
 * between stored UTF-8 and the wire code page, and reads, writes and lists files. folderOf chooses
 * the base folder, and resolve walks the name below it one piece at a time, taking each piece's
 * spelling from what already exists there. readDatabaseFile combines both steps for path code 10.
 * The database's folder comes from a callback supplied at construction.
 */
#include "ServerFiles.h"

#include "common/Codecs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace kvts {

ServerFiles::ServerFiles(QString systemFolder, QString databasesFolder,
                         std::function<QString(const std::string &)> databaseFolder)
    : systemFolder_(std::move(systemFolder)), databasesFolder_(std::move(databasesFolder)),
      databaseFolder_(std::move(databaseFolder)) {}

int ServerFiles::folderOf(const std::string &pathCode, const std::string &database,
                          QString &folder) const {
    // Codes must match exactly; for example "00" is kRcUnsupported.
    if (pathCode == "0") {
        folder = systemFolder_;
    } else if (pathCode == "1") {
        folder = databasesFolder_;
    } else if (pathCode == "10") {
        folder = databaseFolder_(database);
        if (folder.isEmpty())
            return kRcUnknownDatabase;
    } else {
        return kRcUnsupported;
    }
    return 0;
}

int ServerFiles::resolve(const QString &folder, const std::string &name, QString &path) const {
    const QString wide = utf8ToWide(AnsiToUtf8Text(name));
    // Refuses empty names, names starting at a root, names with a drive colon, and names
    // containing NUL.
    if (wide.isEmpty() || wide.startsWith('\\') || wide.startsWith('/') || wide.contains(':') ||
        wide.contains(QChar(0)))
        return kRcNameRefused;
    // Both separators split the name. A trailing separator leaves an empty last part, which marks
    // a folder; for example "data\" gives "data" and "".
    QStringList parts = wide.split(QRegularExpression("[\\\\/]"));
    const bool isFolder = parts.last().isEmpty();
    if (isFolder)
        parts.removeLast();
    QString current = folder;
    for (const QString &part : parts) {
        // Empty, "." and ".." pieces are refused, so the path cannot climb out of the folder.
        if (part.isEmpty() || part == "." || part == "..")
            return kRcNameRefused;
        QString found = part;
        // A piece that matches an existing entry without regard to case takes that entry's
        // spelling, so "ABC.MNU" resolves to an existing "abc.mnu". A piece with no match, for
        // example below a missing folder, keeps the spelling it was given.
        const QStringList entries =
            QDir(current).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &entry : entries)
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        current += "/" + found;
    }
    path = isFolder ? current + "/" : current;
    return 0;
}

std::string ServerFiles::toWire(const QByteArray &stored) {
    const std::string text = stored.toStdString();
    // Text beginning with "!" passes through both directions unchanged.
    if (!text.empty() && text.front() == '!')
        return text;
    return Utf8ToAnsiText(text);
}

QByteArray ServerFiles::fromWire(const std::string &text) {
    if (!text.empty() && text.front() == '!')
        return QByteArray::fromStdString(text);
    return QByteArray::fromStdString(AnsiToUtf8Text(text));
}

TStringList ServerFiles::readLines(const QString &path) {
    TStringList lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        lines.SetText(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    }
    return lines;
}

bool ServerFiles::readDatabaseFile(const std::string &database, const std::string &name,
                                   TStringList &lines) const {
    lines.Clear();
    QString folder, path;
    if (folderOf("10", database, folder) != 0 || resolve(folder, name, path) != 0 ||
        !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    lines.SetText(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    return true;
}

bool ServerFiles::writeBytes(const QString &path, const QByteArray &bytes) {
    // Missing folders are created first. QSaveFile replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QStringList ServerFiles::list(const QString &folder, const QStringList &masks) const {
    QStringList out;
    const QDir dir(folder);
    // Folders come first, each with "\" in front, in name order.
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        out << "\\" + sub;
    QList<QRegularExpression> patterns;
    for (const QString &mask : masks)
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                       QRegularExpression::CaseInsensitiveOption);
    // Files are sorted without regard to case. The break after the first matching mask adds each
    // file once, however many masks match it.
    for (const QString &file : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        for (const QRegularExpression &pattern : patterns)
            if (pattern.match(file).hasMatch()) {
                out << file;
                break;
            }
    return out;
}

} // namespace kvts
