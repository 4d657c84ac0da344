// What the test server does with one request: users and sessions, the
// workstation ini, the databases with their records and dictionaries, and the
// server files. Networking and logging live in TestServer.
//
// The commands are split by family: ServerCore.cpp (loading, the session
// check and the command table), ServerCoreSessions.cpp (login, logout, ini),
// ServerCoreRecords.cpp (record reads, writes and formatting),
// ServerCoreSearch.cpp (terms, postings, search) with SequentialSearch.cpp
// (the sequential condition), ServerCoreFiles.cpp (server files),
// GlobalCorrection.cpp (global corrections, with the job language in
// GlobalJob.cpp) and TableOutput.cpp (table outputs). A new command is a member function of the
// signature Handler, a row of the table in commands(), and its code in the family's file.
#pragma once

#include "Database.h"
#include "Search.h"
#include "ServerFiles.h"
#include "Wire.h"
#include "common/StringList.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kvts {

class GlobalJob;
class RecordFormatter;

// Return codes of the login and the session.
constexpr int kRcLoginRefused = -3333;       // unknown user or wrong password
constexpr int kRcWorkstationRefused = -3336; // the user may not use this workstation
constexpr int kRcNotLoggedIn = -1006;
// A global-correction job that cannot run at all (the answer's item says why).
constexpr int kRcBadJob = -1011;
// A table file of command "7" that is missing or does not parse (the log says why).
constexpr int kRcBadTable = -1012;
// A file write of "L" by a user without the right to write files.
constexpr int kRcNoFileRight = -1013;
// A request that needed more memory than the server could take (the log says so).
constexpr int kRcOutOfMemory = -1014;

// A user of the server: server/users.txt holds one a line.
struct User {
    std::string name; // upper case
    std::string salt;
    std::string hash; // SHA-256 of salt + password, hexadecimal
    std::string workstations;
    std::string rights; // letters: "F" may write files with "L"
};

// Reads the user list: "name;salt;sha256;workstations[;rights]" a line, empty lines and
// "#" comments between. False, with the error, for a line of another shape.
bool parseUsers(std::string_view text, std::map<std::string, User> &users, std::string &error);

struct Reply {
    TStringList lines; // the answer after its ten header lines
    QByteArray binary; // the binary part, when hasBinary
    bool hasBinary = false;
    bool silent = false; // no answer at all (stop packets)
    int returnCode = 0;  // for the log
    std::string logText; // command and parameters, password masked
    std::string note;    // "unsupported" and the like, for the log
};

class ServerCore {
public:
    ServerCore();
    ~ServerCore();

    // Loads the data folder: server/users.txt, server/ini/, system/ (path code 0),
    // databases/ (path code 1) with one folder per database (path code 10) holding
    // its key table "index.keys", and records/<DB>.txt.
    bool open(const QString &dataFolder, bool writable, QString &error);
    Reply handle(const Request &request);
    // Whether a request may run: a login, a stop packet, or a client that
    // logged in, with that user's name and password in the header. Otherwise
    // the reply holds -1006. handle() asks it too.
    bool admits(const Request &request, Reply &reply) const;
    // The time the formats of one request may take in all; beyond it a run
    // stops with a format error, and a search is refused.
    void setFormatTimeLimit(int milliseconds) { formatMilliseconds_ = milliseconds; }
    // The terms and postings one search may take (the deadline is the request's).
    void setSearchLimits(const SearchLimits &limits) { searchLimits_ = limits; }
    // The bytes the formats' global variables may hold: one client's, and all
    // clients' together.
    void setVariableLimits(std::size_t perClient, std::size_t overall);
    // Records written go into the databases' journals before the request
    // that wrote them is answered; a record the journal could not take is
    // answered -1005 and left as it was. flush() folds every journal into its
    // records file (at stop); compactWhenIdle() does so once no request has
    // come for idleFor, or for a journal larger than its records file. Both do
    // nothing when the folder is not writable.
    void flush();
    void compactWhenIdle(std::chrono::milliseconds idleFor);

    Database *database(const std::string &name);
    const QString &dataFolder() const { return dataFolder_; }

    // Slow mode for tests of interruption: the commands that go through many
    // records ("5", "7" and "K") call this once per record; the network side
    // waits there and takes in stop packets meanwhile.
    void setRecordPause(std::function<void()> pause) { pause_ = std::move(pause); }

private:
    // The limits of a search of this request.
    SearchLimits searchLimits() const;
    bool checkPassword(const User &user, const std::string &password) const;
    const User *findUser(const std::string &name) const;
    QString iniPath(const std::string &user, bool forWriting) const;
    TStringList userIni(const std::string &user) const;
    QString databaseFolder(const std::string &name) const;
    // The database the request's first parameter names; null, with the
    // unknown-database code answered, when there is none.
    Database *requestedDatabase(const Request &request, Reply &reply);

    // A command of a logged-in client. Answers whose first line is a return
    // code give it to the log; file answers begin with data.
    using Handler = void (ServerCore::*)(const Request &request, Reply &reply);
    struct Command {
        Handler handler;
        bool answersCode = true;
    };
    static const std::map<std::string, Command, std::less<>> &commands();

    // Sessions.
    void login(const Request &request, Reply &reply);
    void logout(const Request &request, Reply &reply);
    void noOperation(const Request &request, Reply &reply);
    void saveIni(const Request &request, Reply &reply);
    // Records.
    void maxMfn(const Request &request, Reply &reply);
    void readRecord(const Request &request, Reply &reply);
    void writeRecord(const Request &request, Reply &reply);
    // Terms and search.
    void termsForward(const Request &request, Reply &reply);
    void termsBackward(const Request &request, Reply &reply);
    void terms(const Request &request, Reply &reply, bool backward);
    void postings(const Request &request, Reply &reply);
    void search(const Request &request, Reply &reply);
    // Formatting (with the records).
    void formatRecords(const Request &request, Reply &reply);
    // The stored record mfn formatted into lines; 0 or a negative code (the
    // reason goes into the reply's note).
    int formatStored(const Request &request, const Database &db, int mfn, const std::string &format,
                     TStringList &lines, Reply &reply);
    // Server files.
    void readFiles(const Request &request, Reply &reply);
    void listFiles(const Request &request, Reply &reply);
    std::string readTextFile(const std::string &reference);
    void readBinaryFile(const std::string &reference, Reply &reply);
    std::string writeFile(const std::string &reference, bool mayWrite, std::string &note);
    // Whether the request's user may write files ("F" in the user list's rights).
    bool mayWriteFiles(const Request &request) const;

    // Global corrections ("5", "J") and the walk over records they share with
    // table outputs and searches.
    void globalCorrection(const Request &request, Reply &reply);
    void correctRecord(const Request &request, Reply &reply);
    // Table outputs ("7"), in TableOutput.cpp.
    void tableOutput(const Request &request, Reply &reply);
    int loadJob(const std::string &database, const std::string &program, GlobalJob &job,
                Reply &reply);
    std::function<int(const std::string &, const TStringList &, TStringList &, std::string &)>
    jobFormatRunner(const Request &request, const std::string &database);
    // Before the next record: the slow mode's pause; true when a stop packet
    // of the request's client for its query number came in.
    bool nextRecord(const Request &request);
    // The sequential condition of "K": keeps the hits for which the format
    // gives "1"; false (with the error answered) when the format fails.
    bool keepSequentialHits(const Request &request, const Database &db, const std::string &format,
                            std::vector<int> &mfns, Reply &reply);
    static int presentRecords(const Database &db, std::vector<int> &mfns);
    void noteStop(const Request &request, Reply &reply);

    QString dataFolder_;
    bool writable_ = false;
    std::function<void()> pause_;
    std::set<std::pair<std::string, std::string>> stops_; // client id, query number
    std::map<std::string, User> users_;
    std::map<std::string, std::string> sessions_;    // client id -> user
    std::map<std::string, TStringList> iniInMemory_; // user -> ini, when the folder is read-only
    std::map<std::string, std::unique_ptr<Database>> databases_;
    std::unique_ptr<ServerFiles> files_;
    std::unique_ptr<RecordFormatter> formatter_;
    int formatMilliseconds_ = 10000;
    std::size_t variablesPerClient_ = 4 * 1024 * 1024;
    std::size_t variablesOverall_ = 64 * 1024 * 1024;
    std::chrono::steady_clock::time_point lastRequest_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    SearchLimits searchLimits_;
};

// A hit or term text of several lines as one wire line (CR LF between lines).
std::string joinAsWireLine(const TStringList &lines);
// A record sent in wire form ("MFN#status", the version line, the GUID line,
// "tag#text" per field) as the workstation's record list.
TStringList recordFromWire(const std::string &wire);

} // namespace kvts
