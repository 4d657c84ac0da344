// The dispatcher of the universal function: code lookup, case rules, the codes
// only the server runs, and the shared output.
#include "format/UniversalCall.h"

#include "common/Codecs.h"
#include "format/Formatter.h"
#include "format/UniversalFunctions.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>

namespace {

struct CodeEntry {
    TUniversalHandler handler = nullptr;
    TUniversalCase rule = TUniversalCase::AsWritten;
    bool serverOnly = false;
};

using CodeTable = std::map<std::string, CodeEntry, std::less<>>;

// The table is program-wide and read by every thread that runs formats (the
// test server runs them on its own thread): lookups share the lock,
// registrations take it alone.
struct Codes {
    std::shared_mutex lock;
    CodeTable table;
};

Codes &codes() {
    static Codes all;
    return all;
}

// True on the thread that registers the families, while it does.
thread_local bool registeringDefaults = false;

// The families register once, on first use, so that a registration from
// outside (the test server's own "D") always comes after them and replaces
// theirs; a thread that looks a code up meanwhile waits for them.
void registerDefaults() {
    if (registeringDefaults)
        return;
    static std::once_flag once;
    std::call_once(once, [] {
        registeringDefaults = true;
        RegisterAllUniversalCodes();
        registeringDefaults = false;
    });
}

void putCode(const std::string &code, const CodeEntry &entry) {
    registerDefaults();
    Codes &all = codes();
    const std::unique_lock guard(all.lock);
    all.table[code] = entry;
}

// Codes whose work only the server can do: the call answers 999 and the whole
// format goes to the server.
constexpr const char *kServerOnlyCodes[] = {"&",   "2",   "4",   "6",   "7",   "8",   "@",   "D",
                                            "J",   "L",   "+*",  "+?",  "+@",  "+P",  "+~",  "++C",
                                            "+3A", "+3C", "+3F", "+3G", "+3J", "+3S", "+9?", "+9A",
                                            "+9B", "+9E", "+9L", "+9N", "+9P", "+9Y"};

// Upper-cases the code characters in place and finds the code's entry (a
// copy: a registration may replace it meanwhile).
std::optional<CodeEntry> findCode(std::string &argument, std::size_t &codeLength) {
    registerDefaults();
    Codes &all = codes();
    const std::shared_lock guard(all.lock);
    const CodeTable &table = all.table;
    const auto upperAt = [&](std::size_t i) {
        argument[i] = static_cast<char>(UpperChar(static_cast<unsigned char>(argument[i])));
    };
    const auto lookUp = [&](std::size_t length) -> std::optional<CodeEntry> {
        const auto it = table.find(std::string_view(argument).substr(0, length));
        if (it == table.end())
            return std::nullopt;
        codeLength = length;
        return it->second;
    };
    if (argument.empty())
        return std::nullopt;
    upperAt(0);
    const char first = argument[0];
    if (first == '+') {
        if (argument.size() < 2)
            return std::nullopt;
        upperAt(1);
        if (std::string_view("+1379").find(argument[1]) != std::string_view::npos &&
            argument.size() >= 3) {
            upperAt(2);
            return lookUp(3);
        }
        return lookUp(2);
    }
    if ((first == '3' || first == 'G') && argument.size() >= 2)
        if (const auto entry = lookUp(2))
            return entry;
    return lookUp(1);
}

void applyCaseRule(std::string &argument, TUniversalCase rule) {
    switch (rule) {
    case TUniversalCase::AsWritten:
        break;
    case TUniversalCase::Ascii:
        argument = asciiUpperCase(argument);
        break;
    case TUniversalCase::Utf8:
        argument = UpperCaseUtf8(argument);
        break;
    case TUniversalCase::Utf8Buf:
        UpperCaseUtf8Buf(argument);
        break;
    }
}

void storeOutput(std::string_view text, bool append) {
    TFormatterState &s = Formatter();
    if (!append)
        s.universalOutput.clear();
    const long long need = static_cast<long long>(text.size() + s.universalOutput.size());
    long long capacity = s.universalCapacity;
    if (capacity < 0 || need >= capacity) {
        capacity = std::clamp<long long>(need + capacity + 32000, INT_MIN, INT_MAX);
        s.universalCapacity = static_cast<int>(capacity);
    }
    s.universalOutput.append(text);
    if (capacity < 0)
        s.universalOutput.clear();
    else if (static_cast<long long>(s.universalOutput.size()) > capacity)
        s.universalOutput.resize(static_cast<std::size_t>(capacity));
}

} // namespace

const TStringList &TUniversalCall::record() const {
    return run.record();
}

TStringList &TUniversalCall::editableRecord() {
    return run.editableRecord();
}

const std::string &TUniversalCall::database() const {
    return run.database();
}

const std::vector<TValueList> *TUniversalCall::secondValues() const {
    return run.secondValues();
}

void TUniversalCall::needServer() {
    result = kFmtNeedsServer;
    SetUniversalOutput({});
}

void RegisterUniversalCode(const std::string &code, TUniversalHandler handler,
                           TUniversalCase rule) {
    putCode(code, CodeEntry{handler, rule, false});
}

void RegisterServerOnlyCode(const std::string &code) {
    putCode(code, CodeEntry{nullptr, TUniversalCase::AsWritten, true});
}

TUniversalHandler RegisteredUniversalHandler(const std::string &code, TUniversalCase &rule) {
    registerDefaults();
    Codes &all = codes();
    const std::shared_lock guard(all.lock);
    const auto it = all.table.find(code);
    if (it == all.table.end())
        return nullptr;
    rule = it->second.rule;
    return it->second.handler;
}

void SetUniversalOutput(std::string_view text) {
    storeOutput(text, false);
}

void AppendUniversalOutput(std::string_view text) {
    storeOutput(text, true);
}

const std::string &UniversalOutput() {
    return Formatter().universalOutput;
}

int UniversalCapacity() {
    return Formatter().universalCapacity;
}

void SetUniversalCapacity(int capacity) {
    Formatter().universalCapacity = capacity;
}

void FailUniversalFunction(const std::string &what) {
    throw std::runtime_error(what);
}

void RegisterAllUniversalCodes() {
    for (const char *code : kServerOnlyCodes)
        RegisterServerOnlyCode(code);
    RegisterTextUniversalCodes();
    RegisterPluginUniversalCodes();
    RegisterGlobalVariableCodes();
    RegisterRecordUniversalCodes();
    RegisterIdentifierUniversalCodes();
    RegisterOutputPassCodes();
    RegisterTextCodeUniversalCodes();
}

int ExecUniversalFunction(TFormatRun &run, int repeat, std::string argument) {
    while (!argument.empty() && (argument.back() == '\r' || argument.back() == '\n'))
        argument.pop_back();
    SetUniversalOutput({});
    std::size_t codeLength = 0;
    const std::optional<CodeEntry> entry = findCode(argument, codeLength);
    if (!entry)
        return 0;
    if (entry->serverOnly)
        return kFmtNeedsServer;
    applyCaseRule(argument, entry->rule);
    TUniversalCall call{run, repeat, std::move(argument), codeLength, 0};
    entry->handler(call);
    return call.result;
}

int CallUniversalByName(const std::string &name, int, int repeatIndex, std::string &result,
                        const std::string &argument, TFormatRun &run) {
    SetUniversalOutput({});
    const std::string upper = asciiUpperCase(name);
    int code = -1;
    // A conversion that fails inside a function ends the run with a local
    // error; the output made before the call stays.
    try {
        if (upper == "UNIFOR" || upper == "UF")
            code = ExecUniversalFunction(run, repeatIndex, argument);
        else if (upper == "UMARCI")
            code = ExecUmarciFunction(run, repeatIndex, argument);
    } catch (const std::exception &) {
        SetUniversalOutput({});
        run.SetFormatError(kFmtFunctionFailed);
        code = 0;
    }
    result = UniversalOutput();
    return code;
}
