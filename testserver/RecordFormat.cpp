#include "RecordFormat.h"

#include "Database.h"
#include "Search.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/FormatDeadline.h"
#include "format/Formatter.h"
#include "format/MachineCodes.h"
#include "format/UniversalFunctions.h"

#include <QDateTime>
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
                                             const TStringList &record) {
    TStringList choice;
    if (const CachedFile *file = cachedFile(database, "pftw.opt"); file && file->exists)
        choice.SetText(std::string_view(file->bytes.constData(),
                                        static_cast<std::size_t>(file->bytes.size())));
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

namespace {

// Kept files and formats beyond these are all dropped: names a client makes
// up must not grow the caches without end.
constexpr std::size_t kMaxCachedFiles = 1000;

std::string cacheKey(const std::string &database, const std::string &name) {
    return asciiUpperCase(database) + "\n" + asciiUpperCase(name);
}

} // namespace

void RecordFormatter::dropFileCache() {
    fileCache_.clear();
    preparedCache_.clear();
}

const RecordFormatter::CachedFile *RecordFormatter::cachedFile(const std::string &database,
                                                               const std::string &fileName) {
    const std::string key = cacheKey(database, fileName);
    auto it = fileCache_.find(key);
    if (it != fileCache_.end() && it->second.checked == generation_)
        return &it->second;
    if (it == fileCache_.end()) {
        // Formats kept see the files read again by their versions.
        if (fileCache_.size() >= kMaxCachedFiles)
            fileCache_.clear();
        CachedFile file;
        QString folder;
        if (files_.folderOf("10", database, folder) != 0 ||
            files_.resolve(folder, fileName, file.path) != 0)
            file.path.clear();
        it = fileCache_.emplace(key, std::move(file)).first;
    }
    CachedFile &file = it->second;
    file.checked = generation_;
    const QFileInfo info(file.path);
    const bool exists = !file.path.isEmpty() && info.isFile();
    const qint64 size = exists ? info.size() : -1;
    const qint64 modified = exists ? info.lastModified().toMSecsSinceEpoch() : 0;
    if (file.version != 0 && exists == file.exists && size == file.size &&
        modified == file.modified)
        return &file;
    file.exists = false;
    file.bytes.clear();
    QFile reader(file.path);
    if (exists && reader.open(QIODevice::ReadOnly)) {
        file.bytes = reader.readAll();
        file.exists = true;
    }
    file.size = size;
    file.modified = modified;
    file.version = nextVersion_++;
    return &file;
}

TStringList RecordFormatter::readFormatFile(const std::string &database,
                                            const std::string &fileName) {
    TStringList lines;
    const CachedFile *file = cachedFile(database, fileName);
    if (reading_ != nullptr)
        reading_->emplace_back(database, fileName, file->version);
    if (file->exists) {
        lines.SetText(ServerFiles::toWire(file->bytes));
        return lines;
    }
    if (missing_.empty())
        missing_ = fileName;
    return lines;
}

const RecordFormatter::PreparedFormat &
RecordFormatter::preparedFormat(const std::string &database, const std::string &name) {
    const std::string key = cacheKey(database, name);
    auto it = preparedCache_.find(key);
    if (it != preparedCache_.end() && it->second.checked != generation_) {
        // Kept while every file it was made of is the one read then.
        bool same = true;
        for (const auto &[db, file, version] : it->second.files)
            same = same && cachedFile(db, file)->version == version;
        if (same)
            it->second.checked = generation_;
        else
            preparedCache_.erase(it), it = preparedCache_.end();
    }
    if (it != preparedCache_.end())
        return it->second;
    if (preparedCache_.size() >= kMaxCachedFiles)
        preparedCache_.clear();
    PreparedFormat prepared;
    const std::string missingBefore = missing_;
    missing_.clear();
    reading_ = &prepared.files;
    prepared.text = PrepareFormatText(database, "@" + name, &prepared.code);
    reading_ = nullptr;
    prepared.missing = missing_;
    prepared.checked = generation_;
    missing_ = missingBefore;
    return preparedCache_.emplace(key, std::move(prepared)).first->second;
}

// As the formatter's own run of a format file, with the preparation kept.
int RecordFormatter::formatByFile(const TStringList &record, const std::string &database,
                                  const std::string &name, TStringList &lines,
                                  const TFormatValueLists *second) {
    lines.Clear();
    std::string output;
    int code = 0;
    try {
        const PreparedFormat &prepared = preparedFormat(database, name);
        if (missing_.empty())
            missing_ = prepared.missing;
        code = prepared.code;
        if (code == 0)
            code = RunFormat(record, database, name, second, 32000, output, prepared.text);
    } catch (const std::exception &) {
        reading_ = nullptr;
        code = kFmtFunctionFailed;
    }
    lines.SetText(output);
    return code;
}

void RecordFormatter::exchangeVariables(ClientVariables &variables) {
    TFormatterState &state = Formatter();
    std::swap(state.globalVariables, variables.list);
    std::swap(state.globalVariablesRecord, variables.record);
    ++state.globalVariablesChanges;
}

void RecordFormatter::forget(const std::string &client) {
    const auto it = variables_.find(client);
    if (it == variables_.end())
        return;
    variableBytes_ -= it->second.bytes;
    variables_.erase(it);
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
    ClientVariables *variables = nullptr;
    unsigned long long changes = 0;
    if (outer) {
        running = this;
        state.files = this;
        state.server = nullptr;
        auto [it, added] = variables_.try_emplace(client);
        variables = &it->second;
        if (added)
            InitNewRecord(variables->record);
        exchangeVariables(*variables);
        changes = state.globalVariablesChanges;
        missing_.clear();
        refused_.clear();
        client_ = client;
        SetFormatDeadline(deadline_);
    }
    ++depth_;
    int rc;
    bool outOfTime = false;
    bool tooLarge = false;
    if (format == "@")
        rc = formatByFile(record, database, optimisedFormat(database, record), lines, second);
    else if (!format.empty() && format[0] == '@')
        rc = formatByFile(record, database, format.substr(1), lines, second);
    else
        rc = FormatRecordLocal(record, database, format, lines, second);
    --depth_;
    if (outer) {
        const bool changed = state.globalVariablesChanges != changes;
        exchangeVariables(*variables);
        running = before;
        outOfTime = FormatDeadlinePassed();
        ClearFormatDeadline();
        if (changed) {
            std::size_t bytes = 0;
            for (const auto &variable : variables->list)
                bytes += variable.text.size();
            variableBytes_ = variableBytes_ - variables->bytes + bytes;
            variables->bytes = bytes;
            tooLarge = bytes > variableLimitPerClient_ || variableBytes_ > variableLimitOverall_;
            if (tooLarge) {
                variableBytes_ -= bytes;
                *variables = ClientVariables();
                InitNewRecord(variables->record);
            }
        }
    }

    if (!missing_.empty())
        note = "format file " + missing_ + " not found";
    if (tooLarge) {
        lines.Clear();
        note = "format error: the client's global variables would hold more than " +
               std::to_string(variableLimitPerClient_) + " bytes (all clients' " +
               std::to_string(variableLimitOverall_) + ")";
        return kRcFormatError;
    }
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
    SearchLimits limits;
    limits.deadline = deadline_;
    if (runSearch(db->index(), "\"" + key + "\"", mfns, limits) != 0)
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
