#include "RecordFormat.h"

#include "Database.h"
#include "Search.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/FormatDeadline.h"
#include "format/Formatter.h"
#include "format/MachineCodes.h"
#include "format/UniversalFunctions.h"

#include <QFile>
#include <QFileInfo>

namespace kvts {

namespace {

// The formatter whose run is on this thread. The universal functions of the
// test server are registered for the whole process; in a workstation's run
// (the tests run both in one process) they hand the format over as before.
thread_local RecordFormatter *running = nullptr;

void sumOverSearchCode(TUniversalCall &call) {
    if (running == nullptr) {
        call.needServer();
        return;
    }
    const std::string sum = running->sumOverSearch(call.rest());
    SetUniversalOutput(sum);
}

// The workstation's own handlers of the codes the server refuses, for the
// workstation's runs in the same process.
std::map<std::string, TUniversalHandler, std::less<>> &originals() {
    static std::map<std::string, TUniversalHandler, std::less<>> handlers;
    return handlers;
}

// A code that would act on the server's machine (start a program, load a
// library, touch a file, use the workstation's connection) is never run for a
// client: the format is refused as one the server does not run.
void refuseMachineCode(TUniversalCall &call) {
    const std::string_view code = std::string_view(call.argument).substr(0, call.codeLength);
    if (running == nullptr) {
        const auto it = originals().find(code);
        if (it != originals().end() && it->second != nullptr)
            it->second(call);
        else
            call.needServer();
        return;
    }
    running->refuse(code);
    call.needServer();
}

} // namespace

RecordFormatter::RecordFormatter(const ServerFiles &files,
                                 std::function<Database *(const std::string &)> database)
    : files_(files), database_(std::move(database)) {
    static const bool registered = [] {
        RegisterUniversalCode("D", sumOverSearchCode);
        for (const std::string &code : MachineTouchingCodes()) {
            TUniversalCase rule = TUniversalCase::AsWritten;
            originals()[code] = RegisteredUniversalHandler(code, rule);
            RegisterUniversalCode(code, refuseMachineCode, rule);
        }
        return true;
    }();
    (void)registered;
}

std::string RecordFormatter::optimisedFormat(const std::string &database,
                                             const TStringList &record) const {
    TStringList choice;
    QByteArray bytes;
    if (readDatabaseFile(database, "pftw.opt", bytes))
        choice.SetText(bytes.toStdString());
    int tag = 0;
    if (choice.Count() < 3 || !tryStrToInt(choice[0], tag))
        return "brief";
    const int field = FindFieldOccurrence(record, tag, 1);
    const std::string key = UpperCaseUtf8(field > 0 ? GetFieldValue(record, field, "") : "");
    for (int i = 2; i < choice.Count(); ++i) {
        const std::string &line = choice[i];
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || line.empty() || line[0] == '*')
            break;
        const std::string pattern = UpperCaseUtf8(line.substr(0, blank));
        const std::size_t name = line.find_first_not_of(' ', blank);
        if (name != std::string::npos && key.starts_with(pattern))
            return line.substr(name);
    }
    return "brief";
}

bool RecordFormatter::readDatabaseFile(const std::string &database, const std::string &fileName,
                                       QByteArray &bytes) const {
    QString folder, path;
    if (files_.folderOf("10", database, folder) != 0 ||
        files_.resolve(folder, fileName, path) != 0 || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

TStringList RecordFormatter::readFormatFile(const std::string &database,
                                            const std::string &fileName) {
    TStringList lines;
    QByteArray bytes;
    if (readDatabaseFile(database, fileName, bytes)) {
        lines.SetText(ServerFiles::toWire(bytes));
        return lines;
    }
    if (missing_.empty())
        missing_ = fileName;
    return lines;
}

int RecordFormatter::format(const std::string &client, const std::string &database,
                            const std::string &format, const TStringList &record,
                            TStringList &lines, std::string &note,
                            const TFormatValueLists *second) {
    lines.Clear();
    // The workstation's record reads answer "mfn" hits with the bare MFN.
    if (isMfnFormat(format)) {
        lines.Append(std::to_string(GetRecordMfn(record)));
        return 0;
    }
    // This thread's formatter reads files from here and never hands a format
    // on; an outer run already set it up and holds the client's variables.
    TFormatterState &state = Formatter();
    const bool outer = depth_ == 0;
    RecordFormatter *const before = running;
    if (outer) {
        running = this;
        state.files = this;
        state.server = nullptr;
        state.globalVariables = variables_[client];
        RebuildGlobalVariables();
        missing_.clear();
        refused_.clear();
        client_ = client;
        SetFormatDeadline(deadline_);
    }
    ++depth_;
    int rc;
    bool outOfTime = false;
    if (format == "@")
        rc = FormatRecordByFile(record, database, optimisedFormat(database, record), lines, second);
    else if (!format.empty() && format[0] == '@')
        rc = FormatRecordByFile(record, database, format.substr(1), lines, second);
    else
        rc = FormatRecordLocal(record, database, format, lines, second);
    --depth_;
    if (outer) {
        variables_[client] = state.globalVariables;
        running = before;
        outOfTime = FormatDeadlinePassed();
        ClearFormatDeadline();
    }

    if (!missing_.empty())
        note = "format file " + missing_ + " not found";
    if (rc == 0)
        return 0;
    lines.Clear();
    // A refused code inside a search's format ("D") fails the outer run too.
    if (!refused_.empty()) {
        note = "unsupported: the format calls \"" + refused_ +
               "\", which would act on the server's machine";
        return kRcUnsupported;
    }
    if (rc == kFmtNeedsServer) {
        note = "unsupported: the format needs a function the test server does not run";
        return kRcUnsupported;
    }
    // A run inside a run that ran out of time fails its caller with another code.
    note = "format error " + std::to_string(outOfTime ? kFmtOutOfTime : rc);
    if (outOfTime)
        note += ": the request's formats ran out of time";
    return kRcFormatError;
}

bool RecordFormatter::isMfnFormat(std::string_view format) {
    return format.size() == 3 && (format[0] | 0x20) == 'm' && (format[1] | 0x20) == 'f' &&
           (format[2] | 0x20) == 'n';
}

void RecordFormatter::refuse(std::string_view code) {
    if (refused_.empty())
        refused_ = code;
}

std::string RecordFormatter::sumOverSearch(std::string_view argument) {
    const auto comma = argument.find(',');
    if (comma == std::string::npos || argument.compare(comma + 1, 1, "|") != 0)
        return {};
    const auto bar = argument.find('|', comma + 2);
    if (bar == std::string::npos || argument.compare(bar + 1, 1, ",") != 0)
        return {};
    Database *db = database_(std::string(argument.substr(0, comma)));
    if (db == nullptr)
        return {};
    std::string key(argument.substr(comma + 2, bar - comma - 2));
    std::erase(key, '"');
    std::vector<int> mfns;
    if (runSearch(db->index(), "\"" + key + "\"", mfns) != 0)
        return {};
    // The format is part of a format text already prepared, so UTF-8.
    const std::string format = "!" + std::string(argument.substr(bar + 2));
    long long sum = 0;
    TStringList lines;
    std::string note;
    for (const int mfn : mfns) {
        if (db->record(mfn) == nullptr)
            continue;
        if (format.size() <= 1)
            break;
        // A format that cannot run over a record ends the whole run with an error.
        if (this->format(client_, db->name(), format, db->recordList(mfn), lines, note) != 0)
            FailUniversalFunction(note);
        if (lines.Count() > 0)
            sum += StrToIntOrZero(lines[0]);
    }
    return std::to_string(sum);
}

} // namespace kvts
