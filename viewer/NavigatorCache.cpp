/*
 * Builds the names of the navigator's cache files in the work folder and fills those files from
 * the server on demand. Every name starts with "@KVORN_" followed by underscore-joined parts, so
 * ClearNavigatorCache finds them all with one mask. CacheServerFile and CachePdfPage return a file
 * that already exists without asking the server; otherwise they fetch the bytes and store them
 * through WriteCacheFile. ExtractFieldObjectToFile looks for a name by its stem before it asks for
 * field 953 of the record, and an empty path means nothing could be cached.
 */
#include "viewer/NavigatorCache.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/StringList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/FileChoice.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// ClearNavigatorCache deletes by the mask "@KVORN_*.*", so every name built here must start with
// this prefix.
constexpr const char *kPrefix = "@KVORN_";

// Slashes in a part would act as folder separators in the cache path, so each text part has them
// replaced by underscores.
std::string part(std::string_view text) {
    return SlashesToUnderscores(text);
}

} // namespace

std::string ServerFileCacheName(std::string_view pathCode, std::string_view database,
                                std::string_view fileName) {
    // ServerFileCacheName("2", "IBIS", "a/b.pdf") gives "@KVORN_2_IBIS_a_b.pdf".
    return kPrefix + part(pathCode) + '_' + part(database) + '_' + part(fileName);
}

std::string PdfPageCacheName(std::string_view pathCode, int page, std::string_view database,
                             std::string_view fileName) {
    // The page number sits between the path code and the database: page 3 gives
    // "@KVORN_2_3_IBIS_a_b.pdf".
    return kPrefix + part(pathCode) + '_' + std::to_string(page) + '_' + part(database) + '_' +
           part(fileName);
}

std::string PdfPictureName(std::string_view pdfCacheName) {
    // rfind looks at the whole name, so for a file name without a dot the last dot of an earlier
    // part is taken. With no dot at all, substr keeps the whole name and ".JPG" is appended:
    // "@KVORN_2_3_IBIS_a.pdf" gives "@KVORN_2_3_IBIS_a.JPG".
    const std::size_t dot = pdfCacheName.rfind('.');
    return std::string(pdfCacheName.substr(0, dot)) + ".JPG";
}

std::string BarcodeCacheName(std::string_view text) {
    return std::string(kPrefix) + "barcode_" + part(text) + ".bmp";
}

std::string FieldObjectCacheName(std::string_view database, int mfn, int occurrence,
                                 std::string_view title, std::string_view type) {
    // The title is written as hex so that any of its characters fits in a file name, and
    // ExtractFieldObjectToFile turns it back with HexToText. The type follows the dot as the
    // extension.
    return std::string(kPrefix) + "12_" + part(database) + '_' + std::to_string(mfn) + '_' +
           std::to_string(occurrence) + '_' + TextToHex(title) + '.' + part(type);
}

QString CacheFilePath(std::string_view name) {
    // The name is appended to WorkFolder() as it is, with no separator added.
    return WorkFolder() + AnsiToWide(name);
}

bool WriteCacheFile(const QString &path, const std::string &bytes) {
    // No bytes means no file, so an empty answer never turns into a cache file that later exists
    // checks would return.
    if (bytes.empty())
        return false;
    // Makes the parent folder; its result is not checked, because open fails when the folder is
    // still missing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // QSaveFile writes a temporary file, and commit renames it to the path only when every write
    // succeeded; otherwise the temporary file is discarded.
    return file.commit();
}

QString CacheServerFile(const std::string &pathCode, const std::string &database,
                        const std::string &fileName) {
    const QString path = CacheFilePath(ServerFileCacheName(pathCode, database, fileName));
    // A file that is already there is returned without asking the server, and it stays until
    // ClearNavigatorCache.
    if (QFile::exists(path))
        return path;
    std::string bytes;
    TStringList answer;
    // Only a result of 1 counts as success.
    if (GetServerBinaryFile(pathCode, database, fileName, bytes, answer) != 1)
        return {};
    return WriteCacheFile(path, bytes) ? path : QString();
}

QString CachePdfPage(const std::string &pathCode, int page, const std::string &database,
                     const std::string &fileName) {
    const QString path = CacheFilePath(PdfPageCacheName(pathCode, page, database, fileName));
    if (QFile::exists(path))
        return path;
    std::string bytes;
    TStringList answer;
    // The page number is passed as a second path part beside the path code.
    if (GetServerBinaryFileEx(pathCode, std::to_string(page), database, fileName, bytes, answer) !=
        1)
        return {};
    return WriteCacheFile(path, bytes) ? path : QString();
}

TFieldObject ExtractFieldObjectToFile(const std::string &database, int mfn, int occurrence) {
    TFieldObject object;
    // The stem matches FieldObjectCacheName up to the hex title; the search goes by stem because
    // the title and type are known only after the server is asked.
    const std::string stem = std::string(kPrefix) + "12_" + part(database) + '_' +
                             std::to_string(mfn) + '_' + std::to_string(occurrence) + '_';
    const QDir folder(WorkFolder());
    const QStringList found =
        folder.entryList({AnsiToWide(stem) + QStringLiteral("*.*")}, QDir::Files, QDir::Name);
    if (!found.isEmpty()) {
        object.path = folder.filePath(found.first());
        const std::string name = WideToAnsi(found.first());
        // The first dot after the stem ends the hex title, and the part after it is the type.
        const std::size_t dot = name.find('.', stem.size());
        object.title = HexToText(name.substr(stem.size(), dot - stem.size()));
        return object;
    }

    TStringList answer;
    const std::string format = "&uf('AV953#" + std::to_string(occurrence) + "')";
    if (RequestFormatRecord(database, mfn, format, answer) != 1 || answer.Count() < 2)
        return object;
    const std::string &field = answer[1];
    // Subfield A is the type, BMP when it is missing. T is the title in UTF-8, stored as 8-bit
    // text, and B is the content, URL-encoded.
    std::string type = GetSubfield(field, "A");
    if (type.empty())
        type = "BMP";
    object.title = Utf8ToAnsiText(GetSubfield(field, "T"));
    const std::string content = UrlDecodeTextMy(GetSubfield(field, "B"));
    // With no content the object keeps its title but gets no path.
    if (content.empty())
        return object;
    const QString path =
        CacheFilePath(FieldObjectCacheName(database, mfn, occurrence, object.title, type));
    if (WriteCacheFile(path, content))
        object.path = path;
    return object;
}

void ClearNavigatorCache() {
    // Deletes the "@KVORN_" files first, then empties the client's own server-file cache.
    DeleteFilesByMask(WorkFolder() + QStringLiteral("@KVORN_*.*"));
    ClearServerFileCache();
}
