// Server files (worksheets, formats, menus, tables, pictures) read and written
// with command "L", and the client file cache that serves repeated reads from
// memory. A server file reference is a path code, a database and a file name
// joined by "."; a two-part path code is written as two numbers joined by "/".
#pragma once

#include "common/StringList.h"
#include "common/TextEscapes.h"

#include <map>
#include <string>
#include <string_view>

// Files already read, keyed by the reference in upper case (ASCII letters only).
// Text and binary reads of one reference share the key, so a file should be
// read in one form only: a text entry read as binary gives its CR LF joined
// text, a binary entry read as text gives its bytes split into lines.
class TServerFileCache {
public:
    static std::string Key(std::string_view reference);

    bool Contains(const std::string &key) const { return entries_.count(key) != 0; }
    // False when the key is not cached.
    bool GetText(const std::string &key, TStringList &lines) const;
    bool GetBinary(const std::string &key, std::string &bytes) const;
    void PutText(const std::string &key, const TStringList &lines);
    void PutBinary(const std::string &key, std::string bytes);
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        bool binary = false;
        TStringList lines; // a text file
        std::string bytes; // a binary file
    };
    std::map<std::string, Entry, std::less<>> entries_;
};

// The cache of the whole program; it lives until cleared or the program ends.
TServerFileCache &FileCache();

// The reference "path code.database.name".
std::string ServerFileReference(std::string_view pathCode, std::string_view database,
                                std::string_view name);

// The file name with the extension appended unless the name already holds it
// in either of the cases given (an empty upper-case form is not looked for).
std::string WithFileExtension(const std::string &name, std::string_view lower,
                              std::string_view upper);

// The file's lines, from the cache or read with "L" (a failed read with a
// negative code offers to repeat it). A missing or empty file gives no lines.
int GetServerTextFile(const std::string &pathCode, const std::string &database,
                      const std::string &name, TStringList &lines);
// Several files in one request. Cached references stay in place, the ones read
// are moved to the end; texts gets one wire line per reference, in the order of
// the references left. Empty files and files the server did not give are left
// out of both lists; a failed read (any result but 1) warns the user.
int GetServerTextFiles(TStringList &references, TStringList &texts);
int GetServerBinaryFile(const std::string &pathCode, const std::string &database,
                        const std::string &name, std::string &bytes, TStringList &answer);
int GetServerBinaryFileEx(const std::string &pathCode, const std::string &secondPathCode,
                          const std::string &database, const std::string &name, std::string &bytes,
                          TStringList &answer);
// Writes the lines as the file's text; a cached copy is refreshed only when the
// server has accepted the write.
int PutServerTextFile(const std::string &pathCode, const std::string &database,
                      const std::string &name, const TStringList &lines, TStringList &answer);
// Whether the server accepted a file write: the request went and its answer's
// first line is no negative code.
bool ServerFileWritten(int result, const TStringList &answer);

// The answer of an upload refused because the local file could not be read
// whole (a read error, or more than kUploadBudget bytes).
inline constexpr const char *kUploadNotRead = "-6666";
// The most bytes one upload carries: far beyond any picture or document, and
// small enough for its request (about three times as long) to be made.
inline constexpr long long kUploadBudget = 64LL * 1024 * 1024;
// Uploads a local file's bytes as the file (a name ending in "\\" asks for a
// folder): 0 with "-2222" for a name that is empty or whose file or folder
// names ServerFileName refuses, "-5555" for a missing local file or
// kUploadNotRead (after an error box naming the file and why) for a file
// that cannot be read whole, nothing sent; otherwise 1, 2 or 7, the server's
// answer deciding whether it keeps the file.
int PutServerFileFromDisk(const std::string &pathCode, const std::string &database,
                          const std::string &name, const std::string &localFile,
                          TStringList &answer);
void ClearServerFileCache();

// The upload encoding is the link encoding: ASCII letters and digits as they
// are, a blank as "%20", every other byte as "%" and two upper-case
// hexadecimal digits.
inline constexpr auto &EncodeUrlBytes = UrlEncodeText;
