// The navigator's cache files in the work folder: server files read in binary,
// single pages of PDF files and their pictures, barcode pictures and the
// objects stored in field 953 of a record. Every name begins with "@KVORN_";
// name parts taken from texts have "\" and "/" replaced by "_". A cache file
// that exists is used as it stands; a read that fails leaves no file behind,
// and files are written under a temporary name and renamed when complete.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// File names (without the folder), 8-bit texts.
std::string ServerFileCacheName(std::string_view pathCode, std::string_view database,
                                std::string_view fileName);
std::string PdfPageCacheName(std::string_view pathCode, int page, std::string_view database,
                             std::string_view fileName);
// The name with its extension changed to ".JPG" (added when it has none).
std::string PdfPictureName(std::string_view pdfCacheName);
std::string BarcodeCacheName(std::string_view text);
std::string FieldObjectCacheName(std::string_view database, int mfn, int occurrence,
                                 std::string_view title, std::string_view type);

// The work folder's path of a cache file name.
QString CacheFilePath(std::string_view name);
// Writes the bytes whole or not at all; false (and no file) for no bytes or a failed write.
bool WriteCacheFile(const QString &path, const std::string &bytes);

// The cache file of a server file, read in binary when it is not there yet;
// empty when the server gave nothing.
QString CacheServerFile(const std::string &pathCode, const std::string &database,
                        const std::string &fileName);
// The cache file of one page of a server PDF file (read with the two-part
// path code "path/page"); empty when the server gave nothing.
QString CachePdfPage(const std::string &pathCode, int page, const std::string &database,
                     const std::string &fileName);

// A field 953 object of a record in its cache file.
struct TFieldObject {
    QString path;      // empty when the object is missing or empty
    std::string title; // 8-bit text
};
TFieldObject ExtractFieldObjectToFile(const std::string &database, int mfn, int occurrence);

// Deletes every "@KVORN_" file of the work folder and empties the client file cache.
void ClearNavigatorCache();
