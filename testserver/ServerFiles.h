// Server files as the workstation reaches them: a path code (0 the system
// folder, 1 the folder of the database list, 10 a database's own folder), a
// database and a file name. Names match without regard to case; a name that
// would leave its folder is refused.
#pragma once

#include "common/StringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace kvts {

constexpr int kRcUnsupported = -1000;
constexpr int kRcUnknownDatabase = -1001;
constexpr int kRcBadParameters = -1002;
constexpr int kRcNameRefused = -1004;
constexpr int kRcWriteFailed = -1005;

class ServerFiles {
public:
    // databaseFolder gives a database's folder, or an empty text when there is none.
    ServerFiles(QString systemFolder, QString databasesFolder,
                std::function<QString(const std::string &)> databaseFolder);

    // The folder of a path code (and database); rc 0 or a negative code.
    int folderOf(const std::string &pathCode, const std::string &database, QString &folder) const;
    // A file (or, with a trailing backslash, a folder) below the folder; the name
    // is 8-bit text of the workstation. rc 0 with the path (which may not exist),
    // or kRcNameRefused.
    int resolve(const QString &folder, const std::string &name, QString &path) const;

    // Text files are kept in UTF-8 and go on the wire in code page 1251, unless
    // they begin with "!" (a UTF-8 format), which goes as kept.
    static std::string toWire(const QByteArray &stored);
    static QByteArray fromWire(const std::string &text);

    // A file's lines (none when it cannot be read), and a file written whole
    // (its folder made when missing) or not at all.
    static TStringList readLines(const QString &path);
    // A text file of a database's folder (path code 10) with its lines as
    // kept (UTF-8); false when it is missing, refused or cannot be read.
    bool readDatabaseFile(const std::string &database, const std::string &name,
                          TStringList &lines) const;
    static bool writeBytes(const QString &path, const QByteArray &bytes);

    // Names in a folder that match any of the masks ("*" and "?", no regard to
    // case), folders first as "\" and their name, each once; 8-bit text.
    QStringList list(const QString &folder, const QStringList &masks) const;

private:
    QString systemFolder_;
    QString databasesFolder_;
    std::function<QString(const std::string &)> databaseFolder_;
};

} // namespace kvts
