#include "ServerCore.h"

#include "RecordFormat.h"
#include "Search.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cctype>

namespace kvts {

namespace {

constexpr int kDefaultTermCount = 100;

// "number#text": the number (0 when it is none) and the text after the first "#".
int splitAtHash(const std::string &line, std::string &text) {
    const auto hash = line.find('#');
    if (hash == std::string::npos) {
        text.clear();
        return StrToIntOrZero(line);
    }
    text = line.substr(hash + 1);
    return StrToIntOrZero(std::string_view(line).substr(0, hash));
}

std::string postingText(const Posting &p) {
    return std::to_string(p.mfn) + "#" + std::to_string(p.tag) + "#" +
           std::to_string(p.occurrence) + "#" + std::to_string(p.position);
}

std::string upperDatabase(const std::string &name) {
    return asciiUpperCase(name);
}

std::string shorten(const std::string &text, std::size_t max = 60) {
    return text.size() <= max ? text : text.substr(0, max) + "...";
}

TStringList readLines(const QString &path) {
    TStringList lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        lines.SetText(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    }
    return lines;
}

bool writeBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// "%" and two hexadecimal digits stand for a byte; every other byte is itself.
QByteArray urlDecode(const std::string &text) {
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

// Every key the workstation sent (code page 1251) replaces or joins the
// user's stored ini (UTF-8); names are compared as the workstation compares
// them, in its code page, and everything else of the stored ini stays.
TStringList mergeIni(const TStringList &stored, const TStringList &sent) {
    TStringList lines;
    for (const auto &item : stored)
        lines.Append(Utf8ToAnsiText(item.text));
    TIniFile ini;
    ini.SetStrings(lines);
    TIniFile changes;
    changes.SetStrings(sent);
    TStringList sections, values;
    changes.ReadSections(sections);
    for (const auto &section : sections) {
        changes.ReadSectionValues(section.text, values);
        for (const auto &value : values) {
            const auto eq = value.text.find('=');
            ini.WriteString(section.text, std::string_view(value.text).substr(0, eq),
                            std::string_view(value.text).substr(eq + 1));
        }
    }
    ini.GetStrings(lines);
    TStringList merged;
    for (const auto &item : lines)
        merged.Append(AnsiToUtf8Text(item.text));
    return merged;
}

} // namespace

std::string joinAsWireLine(const TStringList &lines) {
    return EncodeLineBreaks(lines.Join("\r\n"));
}

ServerCore::ServerCore() = default;
ServerCore::~ServerCore() = default;

bool ServerCore::open(const QString &dataFolder, bool writable, QString &error) {
    dataFolder_ = dataFolder;
    writable_ = writable;
    users_.clear();
    sessions_.clear();
    iniInMemory_.clear();
    databases_.clear();

    const QString usersFile = dataFolder + "/server/users.txt";
    const TStringList userLines = readLines(usersFile);
    for (const auto &item : userLines) {
        if (item.text.empty() || item.text.front() == '#')
            continue;
        TStringList parts;
        parts.SetDelimited(item.text, ';');
        if (parts.Count() != 4) {
            error = usersFile + ": expected \"name;salt;sha256;workstations\"";
            return false;
        }
        std::string hash = parts[2];
        for (char &c : hash)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        User user{asciiUpperCase(UpperCaseUtf8(parts[0])), parts[1], hash, parts[3]};
        users_[user.name] = user;
    }
    if (users_.empty()) {
        error = "no users in " + usersFile;
        return false;
    }

    const QDir databases(dataFolder + "/databases");
    for (const QString &entry : databases.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString keys = databases.filePath(entry + "/index.keys");
        if (!QFileInfo::exists(keys))
            continue;
        auto db = std::make_unique<Database>();
        const std::string name = upperDatabase(entry.toStdString());
        if (!db->load(name, dataFolder + "/records/" + entry + ".txt", keys, error))
            return false;
        databases_[name] = std::move(db);
    }
    files_ = std::make_unique<ServerFiles>(
        dataFolder + "/system", dataFolder + "/databases",
        [this](const std::string &name) { return databaseFolder(name); });
    formatter_ = std::make_unique<RecordFormatter>(
        *files_, [this](const std::string &name) { return database(name); });
    return true;
}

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
    QDir().mkpath(dataFolder_ + "/records");
    for (auto &[name, db] : databases_)
        if (db->dirty())
            db->save();
}

const ServerCore::User *ServerCore::findUser(const std::string &name) const {
    const auto it = users_.find(asciiUpperCase(UpperCaseUtf8(AnsiToUtf8Text(name))));
    return it == users_.end() ? nullptr : &it->second;
}

bool ServerCore::checkPassword(const User &user, const std::string &password) const {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(user.salt + AnsiToUtf8Text(password)),
                                 QCryptographicHash::Sha256);
    return digest.toHex().toStdString() == user.hash;
}

QString ServerCore::iniPath(const std::string &user, bool forWriting) const {
    const QString own = dataFolder_ + "/server/ini/" + QString::fromStdString(user) + ".ini";
    if (forWriting || QFileInfo::exists(own))
        return own;
    return dataFolder_ + "/server/ini/default.ini";
}

Reply ServerCore::handle(const Request &request) {
    Reply reply;
    const std::string &command = request.command;
    // The log shows the parameters, cut short; passwords and file contents never.
    std::string params;
    for (int i = 0; i < request.params.Count(); ++i) {
        std::string p = request.params[i];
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
    reply.logText = command + " " + params;

    if (command == "4") {
        noteStop(request, reply);
        return reply;
    }
    if (command == "A") {
        login(request, reply);
        return reply;
    }
    const auto session = sessions_.find(request.clientId);
    const User *user = findUser(request.userName);
    if (session == sessions_.end() || user == nullptr || session->second != user->name ||
        !checkPassword(*user, request.password)) {
        reply.lines.Append(std::to_string(kRcNotLoggedIn));
        reply.returnCode = kRcNotLoggedIn;
        reply.note = "not logged in";
        return reply;
    }

    if (command == "B")
        logout(request, reply);
    else if (command == "N")
        reply.lines.Append("0");
    else if (command == "8")
        saveIni(request, reply);
    else if (command == "O")
        maxMfn(request, reply);
    else if (command == "C")
        readRecord(request, reply);
    else if (command == "D")
        writeRecord(request, reply);
    else if (command == "H" || command == "P")
        terms(request, reply, command == "P");
    else if (command == "I")
        postings(request, reply);
    else if (command == "K")
        search(request, reply);
    else if (command == "G")
        formatRecords(request, reply);
    else if (command == "L")
        readFiles(request, reply);
    else if (command == "!")
        listFiles(request, reply);
    else if (command == "5")
        globalCorrection(request, reply);
    else if (command == "J")
        correctRecord(request, reply);
    else {
        reply.lines.Append(std::to_string(kRcUnsupported));
        reply.note = "unsupported";
    }
    if (reply.lines.Count() > 0 && command != "L" && command != "!")
        reply.returnCode = StrToIntOrZero(reply.lines[0]);
    // Stop packets count for the request they name while it runs.
    std::erase_if(stops_, [&](const auto &stop) { return stop.first == request.clientId; });
    return reply;
}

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

bool ServerCore::nextRecord(const Request &request) {
    if (pause_)
        pause_();
    return stops_.count({request.clientId, request.queryNumber}) > 0;
}

void ServerCore::login(const Request &request, Reply &reply) {
    const User *user = findUser(request.param(0));
    int rc = 0;
    if (user == nullptr || !checkPassword(*user, request.param(1)))
        rc = kRcLoginRefused;
    else if (user->workstations.find(request.workstation) == std::string::npos ||
             request.workstation.empty())
        rc = kRcWorkstationRefused;
    reply.returnCode = rc;
    reply.lines.Append(std::to_string(rc));
    if (rc != 0)
        return;
    sessions_[request.clientId] = user->name;
    // The line after the return code is dropped by the workstation.
    reply.lines.Append("KVORN test server");
    for (const auto &item : userIni(user->name))
        reply.lines.Append(Utf8ToAnsiText(item.text));
}

void ServerCore::logout(const Request &request, Reply &reply) {
    for (auto &[name, db] : databases_)
        db->unlockAll(request.clientId);
    sessions_.erase(request.clientId);
    formatter_->forget(request.clientId);
    reply.lines.Append("0");
}

void ServerCore::saveIni(const Request &request, Reply &reply) {
    const std::string user = sessions_[request.clientId];
    // A folder that is not writable keeps the user's settings in memory.
    const TStringList merged = mergeIni(userIni(user), request.params);
    if (!writable_) {
        iniInMemory_[user] = merged;
    } else if (!writeBytes(iniPath(user, true), QByteArray::fromStdString(merged.Text()))) {
        reply.lines.Append(std::to_string(kRcWriteFailed));
        return;
    }
    reply.lines.Append("0");
}

TStringList ServerCore::userIni(const std::string &user) const {
    const auto it = iniInMemory_.find(user);
    return it != iniInMemory_.end() ? it->second : readLines(iniPath(user, false));
}

void ServerCore::maxMfn(const Request &request, Reply &reply) {
    Database *db = database(request.param(0));
    reply.lines.Append(std::to_string(db ? db->nextMfn() : kRcUnknownDatabase));
}

void ServerCore::readRecord(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const int mfn = StrToIntOrZero(request.param(1));
    const StoredRecord *record = nullptr;
    const int rc = db->read(mfn, request.param(2) == "1", request.clientId, record);
    reply.lines.Append(std::to_string(rc));
    if (record == nullptr)
        return;
    // MFN#status, 0#version, the GUID line, tag#text for every field.
    TStringList packed;
    PackRecordLines(packed, db->recordList(mfn));
    reply.lines.AddStrings(packed);
}

void ServerCore::writeRecord(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const bool lock = request.param(1) == "1";
    const bool actualize = request.param(2) == "1";
    TStringList sent;
    WireTextToRecord(request.param(3), sent);
    if (sent.Count() < 1 || sent[0].find('#') == std::string::npos) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    std::string text;
    const int mfn = splitAtHash(sent[0], text);
    const int status = StrToIntOrZero(text);
    int version = 0;
    bool haveVersion = false;
    std::string guid;
    TStringList fields;
    for (int i = 1; i < sent.Count(); ++i) {
        const int object = sent.Objects(i);
        if (object == 0 && !haveVersion) {
            version = StrToIntOrZero(sent[i]);
            haveVersion = true;
        } else if (object == kGuidLineObject) {
            guid = sent[i];
        } else if (object > 0) {
            fields.AddObject(sent[i], object);
        }
    }
    reply.note = "MFN " + std::to_string(mfn);
    const int rc = db->write(mfn, status, version, guid, fields, lock, actualize, request.clientId);
    reply.lines.Append(std::to_string(rc));
    if (rc <= 0 && rc != kRcVersionMismatch)
        return;
    const int shown = rc > 0 ? rc : mfn;
    reply.lines.Append(std::to_string(rc) + "#" + std::to_string(db->statusOf(shown)));
    if (actualize || rc == kRcVersionMismatch) {
        // The record as the server holds it, from the version line on.
        TStringList copy;
        PackRecordLines(copy, db->recordList(shown));
        copy.Delete(0);
        reply.lines.Append(EncodeLineBreaks(copy.Text()));
    }
}

void ServerCore::terms(const Request &request, Reply &reply, bool backward) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const std::string start = UpperCaseUtf8(request.param(1));
    int count = StrToIntOrZero(request.param(2));
    if (count <= 0)
        count = kDefaultTermCount;
    const std::string format = request.param(3);
    const auto &terms = db->index().terms();
    TStringList out;
    int formatRc = 0;
    auto addTerm = [&](std::string_view view, const PostingList &postings) {
        const std::string term(view);
        std::string line = std::to_string(postings.size()) + "#";
        if (format.empty()) {
            out.Append(line + term);
            return true;
        }
        TStringList parts;
        parts.Append(postingText(postings.front()));
        parts.Append(term);
        if (format != "*") {
            TStringList formatted;
            formatRc = formatStored(request, *db, postings.front().mfn, format, formatted, reply);
            if (formatRc != 0)
                return false;
            parts.AddStrings(formatted);
        }
        out.Append(line + joinAsWireLine(parts));
        return true;
    };
    if (!backward) {
        for (auto it = terms.lower_bound(start); it != terms.end() && out.Count() < count; ++it)
            if (!addTerm(it->first, it->second))
                break;
    } else {
        for (auto it = terms.upper_bound(start); it != terms.begin() && out.Count() < count;) {
            --it;
            if (!addTerm(it->first, it->second))
                break;
        }
    }
    if (formatRc != 0) {
        reply.lines.Append(std::to_string(formatRc));
        return;
    }
    reply.lines.Append("0");
    reply.lines.AddStrings(out);
}

void ServerCore::postings(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const int count = StrToIntOrZero(request.param(1));
    const int first = std::max(1, StrToIntOrZero(request.param(2)));
    const std::string format = request.param(3);
    if (request.params.Count() < 5) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    const InvertedFile &index = db->index();
    // Count and first 0 without a format: the number of postings of every term sent.
    if (format.empty() && request.param(1) == "0" && request.param(2) == "0") {
        reply.lines.Append("0");
        for (int i = 4; i < request.params.Count(); ++i) {
            const auto *found = index.postings(UpperCaseUtf8(request.params[i]));
            reply.lines.Append(found ? std::to_string(found->size()) + "#" +
                                           postingText(found->front())
                                     : std::string("0#"));
        }
        return;
    }
    const auto *found = index.postings(UpperCaseUtf8(request.param(4)));
    TStringList out;
    if (found != nullptr) {
        const std::size_t begin = static_cast<std::size_t>(first - 1);
        const std::size_t end =
            count <= 0 ? found->size()
                       : std::min(found->size(), begin + static_cast<std::size_t>(count));
        for (std::size_t i = begin; i < end; ++i) {
            const Posting &p = (*found)[i];
            std::string line = postingText(p);
            if (!format.empty()) {
                TStringList formatted;
                if (const int rc = formatStored(request, *db, p.mfn, format, formatted, reply);
                    rc != 0) {
                    reply.lines.Append(std::to_string(rc));
                    return;
                }
                line += "#" + joinAsWireLine(formatted);
            }
            out.Append(std::move(line));
        }
    }
    reply.lines.Append("0");
    reply.lines.AddStrings(out);
}

void ServerCore::search(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const std::string &sequential = request.param(7);
    std::vector<int> mfns;
    // A sequential condition without an expression goes through every record.
    const int rc = request.param(1).empty() && !sequential.empty()
                       ? presentRecords(*db, mfns)
                       : runSearch(db->index(), request.param(1), mfns);
    if (rc != 0) {
        reply.lines.Append(std::to_string(rc));
        return;
    }
    const int minMfn = StrToIntOrZero(request.param(5));
    const int maxMfn = StrToIntOrZero(request.param(6));
    if (minMfn > 0 || maxMfn > 0)
        mfns.erase(std::remove_if(mfns.begin(), mfns.end(),
                                  [&](int m) {
                                      return (minMfn > 0 && m < minMfn) ||
                                             (maxMfn > 0 && m > maxMfn);
                                  }),
                   mfns.end());
    if (!sequential.empty() && !keepSequentialHits(request, *db, sequential, mfns, reply))
        return;
    const int count = StrToIntOrZero(request.param(2));
    const int first = StrToIntOrZero(request.param(3));
    const std::string format = request.param(4);
    TStringList out;
    out.Append("0");
    out.Append(std::to_string(mfns.size()));
    if (first >= 1) {
        const std::size_t begin = static_cast<std::size_t>(first - 1);
        const std::size_t end =
            count <= 0 ? mfns.size()
                       : std::min(mfns.size(), begin + static_cast<std::size_t>(count));
        out.Reserve(static_cast<int>(end > begin ? end - begin + 2 : 2));
        TStringList formatted;
        for (std::size_t i = begin; i < end; ++i) {
            const int mfn = mfns[i];
            if (format.empty()) {
                out.Append(std::to_string(mfn));
                continue;
            }
            if (nextRecord(request)) {
                reply.note = "stopped by the client";
                break;
            }
            if (const int rc = formatStored(request, *db, mfn, format, formatted, reply); rc != 0) {
                reply.lines.Append(std::to_string(rc));
                return;
            }
            out.Append(std::to_string(mfn) + "#" + joinAsWireLine(formatted));
        }
    }
    reply.lines = std::move(out);
}

int ServerCore::formatStored(const Request &request, const Database &db, int mfn,
                             const std::string &format, TStringList &lines, Reply &reply) {
    lines.Clear();
    if (db.record(mfn) == nullptr)
        return kRcAbsent;
    return formatter_->format(request.clientId, db.name(), format, db.recordList(mfn), lines,
                              reply.note);
}

TStringList recordFromWire(const std::string &wire) {
    TStringList sent;
    WireTextToRecord(wire, sent);
    TStringList record;
    InitNewRecord(record);
    if (sent.Count() == 0)
        return record;
    std::string status;
    const int mfn = splitAtHash(sent[0], status);
    record.Put(1, std::to_string(StrToIntOrZero(status)));
    record.PutObject(1, mfn);
    bool haveVersion = false;
    for (int i = 1; i < sent.Count(); ++i) {
        const int object = sent.Objects(i);
        if (object == 0 && !haveVersion) {
            record.Put(2, sent[i]);
            haveVersion = true;
        } else if (object == kGuidLineObject) {
            record.Put(3, sent[i]);
        } else if (object > 0) {
            record.AddObject(sent[i], object);
        }
    }
    return record;
}

namespace {

// The second record of "-3" back into the second value list the workstation
// made it from: one item per tag, one value per field, each value a record
// in answer form (return code line first) whose first field holds "|" and the
// value.
TFormatValueLists valueListsFromRecord(const TStringList &second) {
    TFormatValueLists lists;
    TStringList carrier;
    for (int n = 1; n <= GetFieldCount(second); ++n) {
        const std::string tag = std::to_string(GetFieldTag(second, n));
        auto it = std::find_if(lists.begin(), lists.end(),
                               [&](const TValueList &list) { return list.tag == tag; });
        if (it == lists.end()) {
            lists.push_back({tag, {}});
            it = lists.end() - 1;
        }
        InitNewRecord(carrier);
        AddField(carrier, 1, 0, "|" + GetFieldValue(second, n, ""));
        it->lines.Append(ListToWireText(carrier));
    }
    return lists;
}

} // namespace

void ServerCore::formatRecords(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const std::string &format = request.param(1);
    const std::string &mode = request.param(2);
    if (format.empty() || request.params.Count() < 4) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    TStringList formatted;
    // One record, in memory ("-2", "-3") or stored ("1"): its lines as they are.
    if (mode == "1" || mode == "-2" || mode == "-3") {
        int rc;
        if (mode == "1") {
            const int mfn = StrToIntOrZero(request.param(3));
            const StoredRecord *record = nullptr;
            rc = db->read(mfn, false, request.clientId, record);
            if (rc == 0)
                rc = formatStored(request, *db, mfn, format, formatted, reply);
        } else if (mode == "-2") {
            rc = formatter_->format(request.clientId, db->name(), format,
                                    recordFromWire(request.param(3)), formatted, reply.note);
        } else {
            const TFormatValueLists second = valueListsFromRecord(recordFromWire(request.param(4)));
            rc = formatter_->format(request.clientId, db->name(), format,
                                    recordFromWire(request.param(3)), formatted, reply.note,
                                    &second);
        }
        reply.lines.Append(std::to_string(rc));
        if (rc == 0)
            reply.lines.AddStrings(formatted);
        return;
    }
    // A list ("2" and the MFNs) or a range ("0", first, last): one line per
    // record, "MFN#" and its lines as a wire line; a logically deleted record
    // and one that is not there carry the MFN negated (the latter no text).
    std::vector<int> mfns;
    if (mode == "2") {
        for (int i = 3; i < request.params.Count(); ++i)
            mfns.push_back(StrToIntOrZero(request.params[i]));
    } else if (mode == "0") {
        const int first = std::max(1, StrToIntOrZero(request.param(3)));
        const int last = std::min(db->nextMfn() - 1, StrToIntOrZero(request.param(4)));
        for (int mfn = first; mfn <= last; ++mfn)
            mfns.push_back(mfn);
    } else {
        reply.note = "unsupported format mode " + mode;
        reply.lines.Append(std::to_string(kRcUnsupported));
        return;
    }
    TStringList out;
    out.Append("0");
    for (const int mfn : mfns) {
        const StoredRecord *record = db->record(mfn);
        if (record == nullptr) {
            out.Append(std::to_string(-static_cast<long long>(mfn)) + "#");
            continue;
        }
        if (const int rc = formatStored(request, *db, mfn, format, formatted, reply); rc != 0) {
            reply.lines.Append(std::to_string(rc));
            return;
        }
        const bool deleted = (record->status & kStatusDeleted) != 0;
        out.Append(std::to_string(deleted ? -mfn : mfn) + "#" + joinAsWireLine(formatted));
    }
    reply.lines = std::move(out);
}

void ServerCore::readFiles(const Request &request, Reply &reply) {
    if (request.params.Count() == 0) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    for (const auto &item : request.params) {
        std::string path, db, name;
        if (splitReference(item.text, path, db, name) && !name.empty() && name.front() == '@') {
            readBinaryFile(item.text, reply);
            return;
        }
    }
    for (const auto &item : request.params) {
        std::string path, db, name;
        if (splitReference(item.text, path, db, name) && !name.empty() && name.front() == '&')
            reply.lines.Append(writeFile(item.text));
        else
            reply.lines.Append(readTextFile(item.text));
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
    name.erase(0, 1);
    QString folder, path;
    int rc = files_->folderOf(pathCode, db, folder);
    if (rc == 0)
        rc = files_->resolve(folder, name, path);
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

std::string ServerCore::writeFile(const std::string &reference) {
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
    if (const int rc = files_->resolve(folder, fileName, path); rc != 0)
        return std::to_string(rc);
    if (!writable_)
        return std::to_string(kRcWriteFailed);
    if (path.endsWith('/'))
        return QDir().mkpath(path) ? "0" : std::to_string(kRcWriteFailed);
    const QByteArray bytes = rest.rfind("&&&&", 0) == 0
                                 ? urlDecode(rest.substr(4))
                                 : ServerFiles::fromWire(DecodeLineBreaks(rest));
    return writeBytes(path, bytes) ? "0" : std::to_string(kRcWriteFailed);
}

void ServerCore::listFiles(const Request &request, Reply &reply) {
    QStringList seen;
    for (const auto &item : request.params) {
        const std::string &line = item.text;
        std::string pathCode, folderName, db, mask;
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
        while (!folderName.empty() && (folderName.front() == '\\' || folderName.front() == '/'))
            folderName.erase(0, 1);
        QString folder;
        int rc = files_->folderOf(pathCode, db, folder);
        if (rc == 0 && !folderName.empty()) {
            if (folderName.back() != '\\')
                folderName += '\\';
            rc = files_->resolve(folder, folderName, folder);
        }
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
            if (seen.contains(entry, Qt::CaseInsensitive))
                continue;
            seen << entry;
            names.Append(WideToAnsi(entry));
        }
        reply.lines.Append(EncodeLineBreaks(names.Join("\r\n")));
    }
}

} // namespace kvts
