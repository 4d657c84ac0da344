/*
 * Keeps one process-wide cache of server files keyed by the upper-cased "path.database.name"
 * reference and reads through it: each Get function answers from the cache first, asks the server
 * only on a miss and stores accepted results. Text and binary entries share one map, and each
 * getter converts the other form on the way out. Writes use the read command with the name wrapped
 * in '&' and refresh an entry only when one is already cached. Uploads from disk check every path
 * part and read the file whole before sending; ClearServerFileCache empties the map.
 */
#include "ServerFiles.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fstream>
#include <new>
#include <stdexcept>

std::string TServerFileCache::Key(std::string_view reference) {
    return asciiUpperCase(reference);
}

// A binary entry is split into lines by SetText, a text entry is copied as stored; on a miss lines
// is left untouched.
bool TServerFileCache::GetText(const std::string &key, TStringList &lines) const {
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return false;
    if (it->second.binary)
        lines.SetText(it->second.bytes);
    else
        lines = it->second.lines;
    return true;
}

bool TServerFileCache::GetBinary(const std::string &key, std::string &bytes) const {
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return false;
    // A text entry is joined with CR LF, so its bytes have CR LF between lines and none after the
    // last.
    bytes = it->second.binary ? it->second.bytes : it->second.lines.Join("\r\n");
    return true;
}

void TServerFileCache::PutText(const std::string &key, const TStringList &lines) {
    Entry &entry = entries_[key];
    entry.binary = false;
    entry.lines = lines;
    entry.bytes.clear();
}

void TServerFileCache::PutBinary(const std::string &key, std::string bytes) {
    Entry &entry = entries_[key];
    entry.binary = true;
    entry.lines.Clear();
    entry.bytes = std::move(bytes);
}

TServerFileCache &FileCache() {
    static TServerFileCache cache;
    return cache;
}

std::string ServerFileReference(std::string_view pathCode, std::string_view database,
                                std::string_view name) {
    std::string reference;
    reference.reserve(pathCode.size() + database.size() + name.size() + 2);
    // E.g. "2", "base" and "x.mnu" give "2.base.x.mnu"; case is changed only later, by Key.
    reference.append(pathCode).append(1, '.').append(database).append(1, '.').append(name);
    return reference;
}

std::string WithFileExtension(const std::string &name, std::string_view lower,
                              std::string_view upper) {
    // The extension is looked for anywhere in the name, so "a.mnu.bak" already counts as having
    // ".mnu"; an empty upper form is not looked for.
    if (name.find(lower) != std::string::npos ||
        (!upper.empty() && name.find(upper) != std::string::npos))
        return name;
    return name + std::string(lower);
}

namespace {

// A missing or empty file comes as one empty line.
void dropSingleEmptyLine(TStringList &lines) {
    if (lines.Count() == 1 && lines[0].empty())
        lines.Clear();
}

bool singleNegativeNumber(const TStringList &lines) {
    int code = 0;
    return lines.Count() == 1 && tryStrToInt(lines[0], code) && code < 0;
}

const QString kAttention = QStringLiteral("Внимание!");

} // namespace

int GetServerTextFile(const std::string &pathCode, const std::string &database,
                      const std::string &name, TStringList &lines) {
    const std::string key = TServerFileCache::Key(ServerFileReference(pathCode, database, name));
    lines.Clear();
    // A hit skips the server; its single empty line is dropped just as after a fresh read.
    if (FileCache().GetText(key, lines)) {
        dropSingleEmptyLine(lines);
        return 1;
    }
    int result = RequestReadTextFile(pathCode, database, name, lines);
    // A closed gate after a failure means the user chose to end the program.
    while (result == 2 && singleNegativeNumber(lines) &&
           !(WaitForm && WaitForm->RequestRunning())) {
        const QString text = QStringLiteral("Ошибка при получении ресурса (") +
                             QString::fromStdString(lines[0]) + QStringLiteral("). Повторить?");
        // Any answer but Yes stops retrying, leaving result 2 and the negative code in lines.
        if (msgbox::retryQuestion(kAttention, text) != msgbox::Yes)
            break;
        result = RequestReadTextFile(pathCode, database, name, lines);
    }
    // The cache keeps the empty file's single empty line; it is dropped afterwards on each read.
    if (result == 1)
        FileCache().PutText(key, lines);
    dropSingleEmptyLine(lines);
    return result;
}

int GetServerTextFiles(TStringList &references, TStringList &texts) {
    texts.Clear();
    TStringList missing;
    // The index advances only on a hit: a miss deletes the reference at i, so the next one slides
    // into i, and cached texts keep their order at the front.
    for (int i = 0; i < references.Count();) {
        const std::string key = TServerFileCache::Key(references[i]);
        TStringList cached;
        if (FileCache().GetText(key, cached)) {
            // Encoding the line breaks keeps each file on one line of texts, the same form the
            // server's answer lines are decoded from.
            texts.Append(EncodeLineBreaks(cached.Join("\r\n")));
            ++i;
        } else {
            missing.Append(key);
            references.Delete(i);
        }
    }
    int result = 1;
    if (!missing.IsEmpty()) {
        TStringList answer;
        result = RequestReadTextFiles(missing, answer);
        // Any other line count caches nothing, and the missing references stay removed.
        if (result == 1 && answer.Count() == missing.Count()) {
            for (int i = 0; i < missing.Count(); ++i) {
                TStringList fileLines;
                fileLines.SetText(DecodeLineBreaks(answer[i]));
                FileCache().PutText(missing[i], fileLines);
                // Fetched references go after the cached ones, keeping references and texts
                // index-aligned.
                references.Append(missing[i]);
                texts.Append(answer[i]);
            }
        }
    }
    // Walking backwards lets Delete run without skipping; each empty text goes with its reference.
    for (int i = texts.Count() - 1; i >= 0; --i) {
        if (texts[i].empty()) {
            texts.Delete(i);
            references.Delete(i);
        }
    }
    // Any failure, a closed gate (7) included, has left files out: say so.
    if (result != 1)
        msgbox::warning(kAttention, QStringLiteral("Ошибка при групповом получении ресурсов"));
    return result;
}

namespace {

int binaryFile(const std::string &reference, const std::function<int()> &read, std::string &bytes) {
    const std::string key = TServerFileCache::Key(reference);
    // A hit returns 1 with bytes filled and answer untouched.
    if (FileCache().GetBinary(key, bytes))
        return 1;
    const int result = read();
    // The callback fills bytes through its captured reference, so the bytes cached here are what
    // the server just sent.
    if (result == 1)
        FileCache().PutBinary(key, bytes);
    return result;
}

} // namespace

int GetServerBinaryFile(const std::string &pathCode, const std::string &database,
                        const std::string &name, std::string &bytes, TStringList &answer) {
    return binaryFile(
        ServerFileReference(pathCode, database, name),
        [&] { return RequestReadBinaryFile(pathCode, database, name, bytes, answer); }, bytes);
}

int GetServerBinaryFileEx(const std::string &pathCode, const std::string &secondPathCode,
                          const std::string &database, const std::string &name, std::string &bytes,
                          TStringList &answer) {
    // Both path codes are joined with '/', so this reader and the one-path reader keep separate
    // entries.
    return binaryFile(
        ServerFileReference(pathCode + '/' + secondPathCode, database, name),
        [&] {
            return RequestReadBinaryFileEx(pathCode, secondPathCode, database, name, bytes, answer);
        },
        bytes);
}

int PutServerTextFile(const std::string &pathCode, const std::string &database,
                      const std::string &name, const TStringList &lines, TStringList &answer) {
    const std::string text = lines.Join("\r\n");
    // The name field becomes "&name&" followed by the encoded text, carried by the read command.
    const int result =
        RequestReadTextFile(pathCode, database, '&' + name + '&' + EncodeLineBreaks(text), answer);
    const std::string key = TServerFileCache::Key(ServerFileReference(pathCode, database, name));
    // A write only refreshes an entry already cached, never adds one.
    if (ServerFileWritten(result, answer) && FileCache().Contains(key))
        FileCache().PutText(key, lines);
    return result;
}

bool ServerFileWritten(int result, const TStringList &answer) {
    int code = 0;
    // An empty answer or a first line that parses as a negative number counts as not written; a
    // non-numeric first line counts as written.
    return result == 1 && !answer.IsEmpty() && !(tryStrToInt(answer[0], code) && code < 0);
}

int PutServerFileFromDisk(const std::string &pathCode, const std::string &database,
                          const std::string &name, const std::string &localFile,
                          TStringList &answer) {
    // "&" separates the name from the content on the wire, "\\" the folders:
    // every folder and the file must be a name ServerFileName accepts.
    const std::string fileName = !name.empty() && name[0] == '\\' ? name.substr(1) : name;
    // A trailing backslash is dropped so a folder name is checked without an empty last part.
    const std::string_view path = !fileName.empty() && fileName.back() == '\\'
                                      ? std::string_view(fileName).substr(0, fileName.size() - 1)
                                      : std::string_view(fileName);
    bool accepted = true;
    // Each backslash-separated part is checked until one is refused or the last is done; with
    // npos, slash - from takes the rest.
    for (std::size_t from = 0; accepted;) {
        const std::size_t slash = path.find('\\', from);
        accepted = ServerFileName(path.substr(from, slash - from)).Ok();
        if (slash == std::string_view::npos)
            break;
        from = slash + 1;
    }
    if (!accepted) {
        answer.Clear();
        answer.Append("-2222");
        return 0;
    }
    // An empty localFile sends only the name, with no content after the closing '&' marks.
    const std::string target = '&' + fileName + "&&&&&";
    if (localFile.empty())
        return RequestReadTextFile(pathCode, database, target, answer);
    std::ifstream in(localFile, std::ios::binary);
    // A path that opens as a stream but is a folder is refused too.
    if (!in || QFileInfo(QFile::decodeName(QByteArray::fromStdString(localFile))).isDir()) {
        answer.Clear();
        answer.Append("-5555");
        return 0;
    }
    // How large a file the server keeps is the server's to answer; what the
    // workstation refuses is a file it cannot read whole, or one larger than
    // a request can carry (the encoded text is up to three times its size).
    std::string bytes, encoded;
    QString problem;
    try {
        char chunk[65536];
        // The size is checked before each read, so at most one chunk beyond kUploadBudget is held.
        while (in && static_cast<long long>(bytes.size()) <= kUploadBudget) {
            in.read(chunk, sizeof chunk);
            bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        }
        // A file of exactly kUploadBudget bytes passes; anything short of eof means the read ended
        // on an error.
        if (static_cast<long long>(bytes.size()) > kUploadBudget)
            problem = QStringLiteral("больше %1 байт, передаваемых на сервер за один раз")
                          .arg(kUploadBudget);
        else if (in.bad() || !in.eof())
            problem = QStringLiteral("ошибка чтения");
        else
            encoded = EncodeUrlBytes(bytes);
    } catch (const std::bad_alloc &) {
        problem = QStringLiteral("не хватает памяти");
    } catch (const std::length_error &) {
        problem = QStringLiteral("не хватает памяти");
    }
    if (!problem.isEmpty()) {
        msgbox::error(MessageCaption(138, false),
                      QStringLiteral("Файл %1 не передан на сервер: %2.")
                          .arg(QFile::decodeName(QByteArray::fromStdString(localFile)), problem));
        answer.Clear();
        answer.Append(kUploadNotRead);
        return 0;
    }
    // Swapping with an empty string frees the raw bytes before the request, leaving only the
    // encoded copy in memory.
    std::string().swap(bytes);
    return RequestReadTextFile(pathCode, database, target + encoded, answer);
}

void ClearServerFileCache() {
    FileCache().Clear();
}
