/*
 * Loads a data folder into users, databases and the helpers for server files and formats, then
 * answers each request: handle() builds a masked log line, lets stop packets and logins through,
 * checks the session of every other command and dispatches it through a static table of
 * member-function handlers. Per-request state lives in deadline_, shared with the formatter, and
 * in stops_, which noteStop() fills, nextRecord() reads inside long record walks, and handle()
 * clears once the client's request ends. lastRequest_ drives compactWhenIdle(); flush() and
 * compactWhenIdle() fold record journals into their files only for a writable folder.
 */
#include "ServerCore.h"

#include "RecordFormat.h"
#include "common/Codecs.h"
#include "common/TextEscapes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <new>

namespace kvts {

namespace {

// Database names are keys in upper case, so every lookup through this helper ignores the case the
// client or the folder used.
std::string upperDatabase(const std::string &name) {
    return asciiUpperCase(name);
}

constexpr int kLoggedParams = 100;

// A 61-character parameter is logged as its first 60 characters followed by "...".
std::string shorten(const std::string &text, std::size_t max = 60) {
    return text.size() <= max ? text : text.substr(0, max) + "...";
}

} // namespace

// The lines are joined with CR LF and the breaks then encoded, so a text of several lines travels
// as one line of the answer.
std::string joinAsWireLine(const TStringList &lines) {
    return EncodeLineBreaks(lines.Join("\r\n"));
}

ServerCore::ServerCore() = default;
ServerCore::~ServerCore() = default;

// Every map is cleared first, so a second open() starts from nothing. A users file that cannot be
// opened is read as empty text rather than failing at once.
bool ServerCore::open(const QString &dataFolder, bool writable, QString &error) {
    dataFolder_ = dataFolder;
    writable_ = writable;
    users_.clear();
    sessions_.clear();
    iniInMemory_.clear();
    databases_.clear();

    const QString usersFile = dataFolder + "/server/users.txt";
    QFile file(usersFile);
    const QByteArray userText = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    std::string userError;
    if (!parseUsers(
            std::string_view(userText.constData(), static_cast<std::size_t>(userText.size())),
            users_, userError)) {
        error = usersFile + ": " + QString::fromStdString(userError);
        return false;
    }
    if (users_.empty()) {
        error = "no users in " + usersFile;
        return false;
    }

    // Only subfolders that hold index.keys become databases; the records file is looked up by the
    // folder's name as written, while the map key is that name in upper case.
    const QDir databases(dataFolder + "/databases");
    for (const QString &entry : databases.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString keys = databases.filePath(entry + "/index.keys");
        if (!QFileInfo::exists(keys))
            continue;
        auto db = std::make_unique<Database>();
        const std::string name = upperDatabase(entry.toStdString());
        // A database that fails to load ends open() with the error; the databases loaded before it
        // stay in the map, but files_ and formatter_ are not built.
        if (!db->load(name, dataFolder + "/records/" + entry + ".txt", keys, error))
            return false;
        // Every record write of a folder that may be written goes into the
        // database's journal before it is answered.
        if (writable && !db->openJournal(error))
            return false;
        databases_[name] = std::move(db);
    }
    // The resolver gives path code 10 the folder of a loaded database, or an empty QString for a
    // name that is not loaded.
    files_ = std::make_unique<ServerFiles>(
        dataFolder + "/system", dataFolder + "/databases", [this](const std::string &name) {
            // Path code 10 without a database: the common folder DEPOSIT.
            return name.empty() ? dataFolder_ + "/DEPOSIT" : databaseFolder(name);
        });
    // The formatter reaches other databases by name through database(), so it sees only the
    // databases loaded here.
    formatter_ = std::make_unique<RecordFormatter>(
        *files_, [this](const std::string &name) { return database(name); });
    // Limits set before open() are stored in the members and handed to the newly built formatter
    // here.
    formatter_->setVariableLimits(variablesPerClient_, variablesOverall_);
    return true;
}

// The map key is upper case but the folder on disk keeps its own case, so the folders are scanned
// and compared in upper case; a name that is not loaded gives an empty QString without a scan.
QString ServerCore::databaseFolder(const std::string &name) const {
    if (!databases_.count(upperDatabase(name)))
        return {};
    const QDir databases(dataFolder_ + "/databases");
    for (const QString &entry : databases.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (upperDatabase(entry.toStdString()) == upperDatabase(name))
            return databases.filePath(entry);
    return {};
}

Database *ServerCore::database(const std::string &name) {
    const auto it = databases_.find(upperDatabase(name));
    return it == databases_.end() ? nullptr : it->second.get();
}

Database *ServerCore::requestedDatabase(const Request &request, Reply &reply) {
    Database *db = database(request.param(0));
    if (db == nullptr)
        reply.lines.Append(std::to_string(kRcUnknownDatabase));
    return db;
}

void ServerCore::flush() {
    if (!writable_)
        return;
    for (auto &[name, db] : databases_)
        if (db->journalBytes() > 0)
            db->save();
}

// Example: a 300 KB records file gives a limit of 1 MiB and a 5 MiB file a limit of 5 MiB; under
// load a journal is saved only once it passes that limit.
void ServerCore::compactWhenIdle(std::chrono::milliseconds idleFor) {
    if (!writable_)
        return;
    const bool idle = std::chrono::steady_clock::now() - lastRequest_ >= idleFor;
    for (auto &[name, db] : databases_) {
        // A journal that outgrows its records file is folded in even under
        // load, so that it stays within the file's size.
        const qint64 limit = std::max<qint64>(QFileInfo(db->recordsFile()).size(), 1 << 20);
        if (db->journalBytes() > 0 && (idle || db->journalBytes() > limit))
            db->save();
    }
}

// Built once on first use; "L" and "!" are marked as not answering a code because their first
// answer line is file data, not a return code.
const std::map<std::string, ServerCore::Command, std::less<>> &ServerCore::commands() {
    static const std::map<std::string, Command, std::less<>> table = {
        {"B", {&ServerCore::logout}},           {"N", {&ServerCore::noOperation}},
        {"8", {&ServerCore::saveIni}},          {"O", {&ServerCore::maxMfn}},
        {"C", {&ServerCore::readRecord}},       {"D", {&ServerCore::writeRecord}},
        {"G", {&ServerCore::formatRecords}},    {"H", {&ServerCore::termsForward}},
        {"P", {&ServerCore::termsBackward}},    {"I", {&ServerCore::postings}},
        {"K", {&ServerCore::search}},           {"L", {&ServerCore::readFiles, false}},
        {"!", {&ServerCore::listFiles, false}}, {"5", {&ServerCore::globalCorrection}},
        {"J", {&ServerCore::correctRecord}},    {"7", {&ServerCore::tableOutput}},
    };
    return table;
}

// The session must map this client id to the same user the header names, and the header's password
// must check, so a valid session alone is not enough.
bool ServerCore::admits(const Request &request, Reply &reply) const {
    const std::string &command = request.command;
    if (command == "A" || command == "4")
        return true;
    const auto session = sessions_.find(request.clientId);
    const User *user = findUser(request.userName);
    if (session != sessions_.end() && user != nullptr && session->second == user->name &&
        checkPassword(*user, request.password))
        return true;
    reply.lines.Append(std::to_string(kRcNotLoggedIn));
    reply.returnCode = kRcNotLoggedIn;
    reply.note = "not logged in";
    return false;
}

Reply ServerCore::handle(const Request &request) {
    Reply reply;
    const std::string &command = request.command;
    // The log shows the parameters, cut short; passwords and file contents never.
    // At most kLoggedParams of them, so that a long list stays a short line.
    std::string params;
    // Example: 150 parameters log the first 100 and then "| ... 50 more".
    const int logged = std::min(request.params.Count(), kLoggedParams);
    for (int i = 0; i < logged; ++i) {
        std::string p = request.params[i];
        // An "L" write keeps the text up to its second "&", the file reference:
        // "1.DB.&a.txt&hello" is logged as "1.DB.&a.txt&<content>".
        if (command == "A" && i == 1)
            p = "***";
        else if (command == "8" &&
                 asciiUpperCase(p.substr(0, p.find('='))).find("PASSWORD") != std::string::npos)
            p = p.substr(0, p.find('=') + 1) + "***";
        else if ((command == "D" && i == 3) ||
                 (command == "G" && i >= 3 && request.param(2).rfind("-", 0) == 0))
            p = "<record>";
        else if (command == "L" && p.find('&') != std::string::npos)
            p = p.substr(0, p.find('&', p.find('&') + 1)) + "&<content>";
        params += (i ? " | " : "") + shorten(p);
    }
    if (logged < request.params.Count())
        params += " | ... " + std::to_string(request.params.Count() - logged) + " more";
    reply.logText = command + " " + params;

    // Stop packets and logins return before the deadline is set and before lastRequest_ is
    // updated, so they never count as activity for compactWhenIdle().
    if (command == "4") {
        noteStop(request, reply);
        return reply;
    }
    if (command == "A") {
        login(request, reply);
        return reply;
    }
    if (!admits(request, reply))
        return reply;
    // Each admitted request gets a fresh deadline, and the formatter is given the same one.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(formatMilliseconds_);
    if (formatter_) {
        formatter_->setDeadline(deadline_);
        formatter_->beginRequest();
    }

    const auto &table = commands();
    const auto found = table.find(command);
    if (found == table.end()) {
        reply.lines.Append(std::to_string(kRcUnsupported));
        reply.note = "unsupported";
    } else {
        // A request that takes more memory than there is fails alone; the
        // server and the other clients go on.
        try {
            (this->*found->second.handler)(request, reply);
        } catch (const std::bad_alloc &) {
            // Whatever the handler had put in the reply is discarded, and only the log text is
            // restored.
            reply = Reply();
            reply.logText = command + " " + params;
            reply.lines.Append(std::to_string(kRcOutOfMemory));
            reply.note = "request failed: out of memory";
        }
    }
    lastRequest_ = std::chrono::steady_clock::now();
    // The return code is read from the first line only for unsupported commands and for table rows
    // that answer a code.
    if (reply.lines.Count() > 0 && (found == table.end() || found->second.answersCode))
        reply.returnCode = StrToIntOrZero(reply.lines[0]);
    // Stop packets count for the request they name while it runs.
    std::erase_if(stops_, [&](const auto &stop) { return stop.first == request.clientId; });
    return reply;
}

// The session check matches admits(), but a refused stop gets no answer, only a log note, since
// the reply is silent in both cases.
void ServerCore::noteStop(const Request &request, Reply &reply) {
    reply.silent = true;
    // Only the client's own session may stop its requests.
    const auto session = sessions_.find(request.clientId);
    const User *user = findUser(request.userName);
    if (session == sessions_.end() || user == nullptr || session->second != user->name ||
        !checkPassword(*user, request.password)) {
        reply.note = "stop request for query " + request.queryNumber + " refused: not logged in";
        return;
    }
    stops_.insert({request.clientId, request.queryNumber});
    reply.note = "stop request for query " + request.queryNumber;
}

void ServerCore::setVariableLimits(std::size_t perClient, std::size_t overall) {
    variablesPerClient_ = perClient;
    variablesOverall_ = overall;
    if (formatter_)
        formatter_->setVariableLimits(perClient, overall);
}

// The stored limits are combined with the current request's deadline, so a search shares the time
// budget of the formats.
SearchLimits ServerCore::searchLimits() const {
    SearchLimits limits = searchLimits_;
    limits.deadline = deadline_;
    return limits;
}

// Time spent in the slow-mode pause is added to both deadlines, so pausing alone never makes a
// request run out of time.
bool ServerCore::nextRecord(const Request &request) {
    if (pause_) {
        const auto start = std::chrono::steady_clock::now();
        pause_();
        const auto paused = std::chrono::steady_clock::now() - start;
        deadline_ += paused;
        if (formatter_)
            formatter_->postponeDeadline(paused);
    }
    // Only a stop for this exact client and query number counts; a stop naming another query of
    // the same client does not.
    return stops_.count({request.clientId, request.queryNumber}) > 0;
}

} // namespace kvts
