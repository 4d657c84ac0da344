// Sessions: login, logout, the keep-alive and the user's workstation ini.
#include "RecordFormat.h"
#include "ServerCore.h"
#include "common/Codecs.h"
#include "common/IniFile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <cctype>

namespace kvts {

namespace {

// Every key the workstation sent (code page 1251) replaces or joins the
// user's stored ini (UTF-8); names are compared as the workstation compares
// them, in its code page, and everything else of the stored ini stays.
TStringList mergeIni(const TStringList &stored, const TStringList &sent) {
    TStringList lines;
    // Stored lines are converted to the workstation's code page so that TIniFile matches key names
    // as the workstation spells them.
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
            // Splitting at the first "=" lets a value itself contain "=".
            ini.WriteString(section.text, std::string_view(value.text).substr(0, eq),
                            std::string_view(value.text).substr(eq + 1));
        }
    }
    // GetStrings refills lines with the merged ini, which is then converted back to UTF-8 for
    // storage.
    ini.GetStrings(lines);
    TStringList merged;
    for (const auto &item : lines)
        merged.Append(AnsiToUtf8Text(item.text));
    return merged;
}

} // namespace

// Blank lines and "#" lines are skipped. A later line with the same name replaces the earlier one.
// A malformed line stops the parse with an error, but users added before that line stay in the
// map.
bool parseUsers(std::string_view text, std::map<std::string, User> &users, std::string &error) {
    TStringList lines;
    lines.SetText(text);
    for (const auto &item : lines) {
        if (item.text.empty() || item.text.front() == '#')
            continue;
        TStringList parts;
        parts.SetDelimited(item.text, ';');
        if (parts.Count() != 4 && parts.Count() != 5) {
            error = "expected \"name;salt;sha256;workstations[;rights]\"";
            return false;
        }
        std::string hash = parts[2];
        // The hash is lower-cased because checkPassword compares it with QByteArray::toHex, which
        // writes lower-case digits.
        for (char &c : hash)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        User user{asciiUpperCase(UpperCaseUtf8(parts[0])), parts[1], hash, parts[3],
                  parts.Count() == 5 ? asciiUpperCase(parts[4]) : std::string()};
        users[user.name] = user;
    }
    return true;
}

const User *ServerCore::findUser(const std::string &name) const {
    // Names arrive in code page 1251. They are converted and upper-cased the same way parseUsers
    // builds its keys, so "ivanov" finds "IVANOV".
    const auto it = users_.find(asciiUpperCase(UpperCaseUtf8(AnsiToUtf8Text(name))));
    return it == users_.end() ? nullptr : &it->second;
}

bool ServerCore::checkPassword(const User &user, const std::string &password) const {
    // Hashes the salt followed by the password in UTF-8 with SHA-256, then compares the hex digest
    // with the stored hash.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(user.salt + AnsiToUtf8Text(password)),
                                 QCryptographicHash::Sha256);
    return digest.toHex().toStdString() == user.hash;
}

QString ServerCore::iniPath(const std::string &user, bool forWriting) const {
    const QString own = dataFolder_ + "/server/ini/" + QString::fromStdString(user) + ".ini";
    // Writing always targets the user's own file. Reading falls back to default.ini until that
    // file exists.
    if (forWriting || QFileInfo::exists(own))
        return own;
    return dataFolder_ + "/server/ini/default.ini";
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
    // Records which user this client logged in as; saveIni reads it back.
    sessions_[request.clientId] = user->name;
    // The line after the return code is dropped by the workstation.
    reply.lines.Append("KVORN test server");
    // The stored ini goes to the workstation converted to code page 1251.
    for (const auto &item : userIni(user->name))
        reply.lines.Append(Utf8ToAnsiText(item.text));
}

void ServerCore::logout(const Request &request, Reply &reply) {
    // Locks held by this client are released in every database. This happens, and "0" is sent,
    // even when the client has no session.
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
    // Once kept in memory, this copy is what userIni returns from then on, ahead of any file.
    if (!writable_) {
        iniInMemory_[user] = merged;
    } else if (!ServerFiles::writeBytes(iniPath(user, true),
                                        QByteArray::fromStdString(merged.Text()))) {
        reply.lines.Append(std::to_string(kRcWriteFailed));
        return;
    }
    reply.lines.Append("0");
}

TStringList ServerCore::userIni(const std::string &user) const {
    const auto it = iniInMemory_.find(user);
    // A missing ini file gives an empty list, because readLines returns no lines for a file it
    // cannot open.
    return it != iniInMemory_.end() ? it->second : ServerFiles::readLines(iniPath(user, false));
}

// Serves as the keep-alive: it only answers "0".
void ServerCore::noOperation(const Request &, Reply &reply) {
    reply.lines.Append("0");
}

} // namespace kvts
