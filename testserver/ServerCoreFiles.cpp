// Server files: reading text and binary files, writing and uploading them,
// and listing folders.
#include "RecordFormat.h"
#include "ServerCore.h"
#include "common/Codecs.h"
#include "common/TextEscapes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvts {

namespace {

// "%" and two hexadecimal digits stand for a byte; every other byte is itself.
QByteArray urlDecode(const std::string &text) {
    // Example: "a%2Fb" yields three bytes; a "%" without two hex digits after it is copied as
    // itself.
    QByteArray out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0) {
            out.append(
                static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
            i += 2;
            continue;
        }
        out.append(text[i]);
    }
    return out;
}

// "path.database.name"; the name keeps its own dots.
bool splitReference(const std::string &reference, std::string &path, std::string &database,
                    std::string &name) {
    // Example: "1.DB.menu.v2.txt" splits into path "1", database "DB" and name "menu.v2.txt"; a
    // reference with fewer than two dots is refused.
    const auto first = reference.find('.');
    if (first == std::string::npos)
        return false;
    const auto second = reference.find('.', first + 1);
    if (second == std::string::npos)
        return false;
    path = reference.substr(0, first);
    database = reference.substr(first + 1, second - first - 1);
    name = reference.substr(second + 1);
    return true;
}

} // namespace

void ServerCore::readFiles(const Request &request, Reply &reply) {
    if (request.params.Count() == 0) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    // A binary read ("@" name) takes over the whole answer: the first such parameter is answered
    // alone and every other parameter is ignored.
    for (const auto &item : request.params) {
        std::string path, db, name;
        if (splitReference(item.text, path, db, name) && !name.empty() && name.front() == '@') {
            readBinaryFile(item.text, reply);
            return;
        }
    }
    const bool mayWrite = mayWriteFiles(request);
    for (const auto &item : request.params) {
        std::string path, db, name;
        if (splitReference(item.text, path, db, name) && !name.empty() && name.front() == '&')
            reply.lines.Append(writeFile(item.text, mayWrite, reply.note));
        else
            reply.lines.Append(readTextFile(item.text));
        // The path code is named in the note when a line's answer is the unsupported code; each
        // such line overwrites the note of an earlier one.
        if (reply.lines[reply.lines.Count() - 1] == std::to_string(kRcUnsupported))
            reply.note = "unsupported path code " + path;
    }
}

std::string ServerCore::readTextFile(const std::string &reference) {
    std::string pathCode, db, name;
    if (!splitReference(reference, pathCode, db, name))
        return std::to_string(kRcBadParameters);
    QString folder, path;
    const int rc = files_->folderOf(pathCode, db, folder);
    // An unknown database is answered with an empty line, not with a code, as is a file that is
    // not there or cannot be read.
    if (rc == kRcUnknownDatabase)
        return {};
    if (rc != 0)
        return std::to_string(rc);
    if (const int r = files_->resolve(folder, name, path); r != 0)
        return std::to_string(r);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return EncodeLineBreaks(ServerFiles::toWire(file.readAll()));
}

void ServerCore::readBinaryFile(const std::string &reference, Reply &reply) {
    std::string pathCode, db, name;
    splitReference(reference, pathCode, db, name);
    // The leading "@" is removed before the name is resolved.
    name.erase(0, 1);
    QString folder, path;
    int rc = files_->folderOf(pathCode, db, folder);
    if (rc == 0)
        rc = files_->resolve(folder, name, path);
    // An unknown database counts as success here: the answer is "0" with no binary part.
    if (rc == kRcUnknownDatabase)
        rc = 0;
    if (rc == kRcUnsupported)
        reply.note = "unsupported path code " + pathCode;
    reply.lines.Append(std::to_string(rc));
    QFile file(path);
    if (rc == 0 && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        reply.binary = file.readAll();
        reply.hasBinary = true;
    }
}

// Rights come from the user the session maps to, not from the name in the request header.
bool ServerCore::mayWriteFiles(const Request &request) const {
    const auto session = sessions_.find(request.clientId);
    if (session == sessions_.end())
        return false;
    const auto user = users_.find(session->second);
    return user != users_.end() && user->second.rights.find('F') != std::string::npos;
}

std::string ServerCore::writeFile(const std::string &reference, bool mayWrite, std::string &note) {
    std::string pathCode, db, name;
    splitReference(reference, pathCode, db, name);
    // "&name&text" writes a text; "&name&&&&&bytes" uploads bytes (URL-encoded).
    const auto nameEnd = name.find('&', 1);
    if (nameEnd == std::string::npos)
        return std::to_string(kRcBadParameters);
    const std::string fileName = name.substr(1, nameEnd - 1);
    const std::string rest = name.substr(nameEnd + 1);
    QString folder, path;
    if (const int rc = files_->folderOf(pathCode, db, folder); rc != 0)
        return std::to_string(rc);
    // The name is resolved before the right is checked, so a refused name is reported even for a
    // user without the file right.
    if (const int rc = files_->resolve(folder, fileName, path); rc != 0) {
        note = "file name refused: " + fileName;
        return std::to_string(rc);
    }
    if (!mayWrite) {
        note = "file write refused: the user may not write files";
        return std::to_string(kRcNoFileRight);
    }
    // A read-only folder refuses the write only after the name and the right have passed.
    if (!writable_)
        return std::to_string(kRcWriteFailed);
    // The formats read files again after any write.
    formatter_->dropFileCache();
    // A resolved path ending in "/" names a folder, which is created with any missing parents
    // instead of a file being written.
    if (path.endsWith('/'))
        return QDir().mkpath(path) ? "0" : std::to_string(kRcWriteFailed);
    const QByteArray bytes = rest.rfind("&&&&", 0) == 0
                                 ? urlDecode(rest.substr(4))
                                 : ServerFiles::fromWire(DecodeLineBreaks(rest));
    return ServerFiles::writeBytes(path, bytes) ? "0" : std::to_string(kRcWriteFailed);
}

void ServerCore::listFiles(const Request &request, Reply &reply) {
    QStringList seen;
    for (const auto &item : request.params) {
        const std::string &line = item.text;
        std::string pathCode, folderName, db, mask;
        // A quote before the first dot marks a quoted folder name: "10\"sub\".DB.*.txt" gives path
        // code "10", folder "sub", database "DB" and mask "*.txt". The closing quote must be
        // followed by a dot.
        const auto quote = line.find('"');
        std::string rest;
        if (quote != std::string::npos && quote < line.find('.')) {
            const auto close = line.find('"', quote + 1);
            if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '.') {
                reply.lines.Append(std::to_string(kRcBadParameters));
                continue;
            }
            pathCode = line.substr(0, quote);
            folderName = line.substr(quote + 1, close - quote - 1);
            rest = line.substr(close + 2);
        } else {
            const auto dot = line.find('.');
            pathCode = line.substr(0, dot);
            rest = dot == std::string::npos ? std::string() : line.substr(dot + 1);
        }
        const auto dot = rest.find('.');
        if (dot == std::string::npos) {
            reply.lines.Append(std::to_string(kRcBadParameters));
            continue;
        }
        db = rest.substr(0, dot);
        mask = rest.substr(dot + 1);
        // Leading separators are stripped so the folder is taken relative to the path code's
        // folder.
        while (!folderName.empty() && (folderName.front() == '\\' || folderName.front() == '/'))
            folderName.erase(0, 1);
        QString folder;
        int rc = files_->folderOf(pathCode, db, folder);
        if (rc == 0 && !folderName.empty()) {
            // A trailing backslash is added when missing, so the folder name reaches resolve() in
            // the same form either way.
            if (folderName.back() != '\\')
                folderName += '\\';
            rc = files_->resolve(folder, folderName, folder);
        }
        // As with text reads, an unknown database answers an empty line for this parameter.
        if (rc == kRcUnknownDatabase) {
            reply.lines.Append(std::string());
            continue;
        }
        if (rc != 0) {
            reply.lines.Append(std::to_string(rc));
            continue;
        }
        TStringList names;
        for (const QString &entry : files_->list(folder, {utf8ToWide(AnsiToUtf8Text(mask))})) {
            // Names already listed for an earlier parameter of this request are left out, compared
            // without case, so overlapping masks list each file once.
            if (seen.contains(entry, Qt::CaseInsensitive))
                continue;
            seen << entry;
            names.Append(WideToAnsi(entry));
        }
        reply.lines.Append(EncodeLineBreaks(names.Join("\r\n")));
    }
}

} // namespace kvts
