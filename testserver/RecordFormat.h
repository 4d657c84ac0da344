// The one place where the test server turns a record into formatted lines: for
// command "G" and for search hits, dictionary and postings answers. Formats run
// with the project's own formatter over the record list the workstation would
// read, their files and includes coming from the database's own folder.
#pragma once

#include "ServerFiles.h"
#include "common/StringList.h"
#include "format/FormatRunner.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kvts {

class Database;

// The format could not be run: the formatter stopped with an error of its own
// (the log names it).
constexpr int kRcFormatError = -1007;

class RecordFormatter : public FormatFileSource {
public:
    // The first one made registers the test server's own universal functions.
    RecordFormatter(const ServerFiles &files,
                    std::function<Database *(const std::string &)> database);

    // Fills lines with the record formatted by the format as the workstation
    // sent it: "@" alone (the optimised display), "@name" (a format file of
    // the database's folder, ".pft" added to a name without "."), "!" and
    // UTF-8 text, or 8-bit text; "mfn" alone gives the MFN. The client's
    // global variables are the formatter's during the run. Returns 0,
    // kRcFormatError, or kRcUnsupported when the format needs what the test
    // server does not run; note then says why.
    int format(const std::string &client, const std::string &database, const std::string &format,
               const TStringList &record, TStringList &lines, std::string &note,
               const TFormatValueLists *second = nullptr);
    // The formats run from now on stop with a format error once the
    // deadline has passed (one deadline for all formats of a request).
    void setDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
    // A request begins: format files read before are looked at again (by
    // size and modification time) before they are used.
    void beginRequest() { ++generation_; }
    // A file of the data folder was written: every file read is read again.
    void dropFileCache();
    // What the global variables may hold, in bytes of their texts: one
    // client's, and all clients' together. A run after which they hold more
    // fails with a format error, and the client's variables are emptied.
    void setVariableLimits(std::size_t perClient, std::size_t overall) {
        variableLimitPerClient_ = perClient;
        variableLimitOverall_ = overall;
    }
    // Time that was no format's (the slow mode's pauses) moves the deadline on.
    void postponeDeadline(std::chrono::steady_clock::duration by) {
        if (deadline_ != std::chrono::steady_clock::time_point::max())
            deadline_ += by;
    }
    // The format "mfn" (any case), which gives the bare MFN: no record needs
    // to be built for it.
    static bool isMfnFormat(std::string_view format);
    // A client's session ended: its global variables go.
    void forget(const std::string &client);

    // Format files as the workstation would get them: code page 1251 unless
    // the file begins with "!"; a missing or refused file reads as no lines.
    TStringList readFormatFile(const std::string &database, const std::string &fileName) override;

    // "D" + database "," + "|" key "|" + "," + format: the records of the
    // database found by the key (a term; "$" truncates), each formatted; the
    // sum of the numbers their first lines hold. A malformed argument or an
    // unknown database gives an empty text; a format that fails over a record
    // fails the call (the run ends with the formatter's error 98).
    std::string sumOverSearch(std::string_view argument);
    // A code that acts on the machine was called in this run: the run is
    // refused, and the note names the code.
    void refuse(std::string_view code);

private:
    // The format of the optimised display ("@" alone): the database's
    // "pftw.opt" (line 1 a tag, line 2 the key width, then lines of a pattern
    // and a format name) names the format of the first pattern that begins
    // the record's first field with that tag; "brief" when none does.
    std::string optimisedFormat(const std::string &database, const TStringList &record);
    // A file of the database's folder, read once and kept while its size and
    // modification time stay; null when there is none.
    struct CachedFile {
        QString path; // empty when the name is refused or the database unknown
        bool exists = false;
        qint64 size = -1;
        qint64 modified = 0;
        QByteArray bytes;
        unsigned long long version = 0; // changes whenever the bytes are read again
        unsigned checked = 0;           // the request that looked at it last
    };
    const CachedFile *cachedFile(const std::string &database, const std::string &fileName);
    // A format file prepared (includes expanded) once and kept while the
    // files it was made of stay.
    struct PreparedFormat {
        std::string text;
        int code = 0;        // the preparation's error
        std::string missing; // a file it needed and did not find
        std::vector<std::tuple<std::string, std::string, unsigned long long>> files;
        unsigned checked = 0;
    };
    const PreparedFormat &preparedFormat(const std::string &database, const std::string &name);
    int formatByFile(const TStringList &record, const std::string &database,
                     const std::string &name, TStringList &lines, const TFormatValueLists *second);
    // The client's variables into the formatter and back: the lists are
    // exchanged, never copied.
    struct ClientVariables {
        TStringList list;
        TStringList record;
        std::size_t bytes = 0;
    };
    void exchangeVariables(ClientVariables &variables);

    const ServerFiles &files_;
    std::function<Database *(const std::string &)> database_;
    std::string client_; // whose format runs
    int depth_ = 0;      // runs inside runs (functions that format other records)
    std::map<std::string, ClientVariables> variables_; // client id -> global variables
    std::size_t variableBytes_ = 0;                     // all clients' together
    std::size_t variableLimitPerClient_ = 4 * 1024 * 1024;
    std::size_t variableLimitOverall_ = 64 * 1024 * 1024;
    std::map<std::string, CachedFile> fileCache_; // database "\n" upper-case name
    std::map<std::string, PreparedFormat> preparedCache_;
    // While a format is prepared: the files it reads.
    std::vector<std::tuple<std::string, std::string, unsigned long long>> *reading_ = nullptr;
    unsigned generation_ = 1;
    unsigned long long nextVersion_ = 1;
    std::string missing_; // a format file not found in this run
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::string refused_; // the first machine code called in this run
};

} // namespace kvts
