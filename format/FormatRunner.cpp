#include "format/FormatRunner.h"

#include "common/Codecs.h"
#include "format/Formatter.h"
#include "format/OutputMarkup.h"

#include <algorithm>
#include <string_view>
#include <exception>
#include <vector>

namespace {

// A file that includes itself, directly or through others, ends the run with
// error 101. Deeper nesting than kMaxIncludeDepth (without a repeated file),
// more includes in all than kMaxIncludes, or an expanded text larger than the
// output limit end it the same way: last guards against formats that would
// take the workstation's memory or time.
constexpr std::size_t kMaxIncludeDepth = 100;
constexpr int kMaxIncludes = 10000;

struct IncludeState {
    int error = 0;
    int total = 0;
    // The files being expanded, outermost first, in upper case.
    std::vector<std::string> chain;
};

std::string cutComment(std::string text) {
    const int at = PosOutsideQuotes("/*", text);
    if (at > 0)
        text.resize(static_cast<std::size_t>(at - 1));
    return text;
}

// Encoding and the leading "-" of a format text.
std::string toFormatEncoding(std::string text) {
    if (!text.empty() && text[0] == '!')
        text.erase(0, 1);
    else
        text = AnsiToUtf8Text(text);
    if (!text.empty() && text[0] == '-')
        text[0] = ',';
    return text;
}

// A format file as one text: lines cut at their comments and joined.
std::string readFormatFileText(const std::string &database, const std::string &name) {
    FormatFileSource *files = Formatter().files;
    if (files == nullptr)
        return {};
    std::string joined;
    for (const auto &line : files->readFormatFile(database, name))
        joined += cutComment(line.text);
    std::string text = toFormatEncoding(std::move(joined));
    for (char &c : text)
        if (c == '\x1A' || c == '\r')
            c = ',';
    return text;
}

std::string expandIncludes(const std::string &database, const std::string &text,
                           IncludeState &state) {
    std::string result = text;
    std::size_t from = 0;
    for (int count = 0; count < 101 && state.error == 0;) {
        const std::size_t open = result.find('\x1C', from);
        if (open == std::string::npos)
            break;
        const std::size_t close = result.find('\x1D', open + 1);
        if (close == std::string::npos) {
            result[open] = ',';
            from = open + 1;
            continue;
        }
        ++count;
        const std::string name = result.substr(open + 1, close - open - 1) + ".pft";
        const std::string key = asciiUpperCase(name);
        if (std::find(state.chain.begin(), state.chain.end(), key) != state.chain.end() ||
            state.chain.size() >= kMaxIncludeDepth || ++state.total > kMaxIncludes) {
            state.error = kFmtIncludeTooDeep;
            break;
        }
        state.chain.push_back(key);
        const std::string included =
            expandIncludes(database, readFormatFileText(database, name), state);
        state.chain.pop_back();
        result = result.substr(0, open) + included + result.substr(close + 1);
        if (result.size() > TFormatRun::kOutputLimit)
            state.error = kFmtIncludeTooDeep;
        from = open + included.size();
    }
    return result;
}

std::string prepare(const std::string &database, const std::string &text, int *error) {
    if (!text.empty() && text[0] == '@') {
        std::string name = text.substr(1);
        if (name.find('.') == std::string::npos)
            name += ".pft";
        return ExpandFormatIncludes(database, readFormatFileText(database, name), error, name);
    }
    return ExpandFormatIncludes(database, cutComment(toFormatEncoding(text)), error);
}

int handOver(const TStringList &record, const std::string &database, const std::string &formatName,
             const TFormatValueLists *second, std::string &output, const std::string &formatText) {
    output.clear();
    const std::string format = formatName.empty() ? "!" + formatText : "@" + formatName;
    FormatServer *server = Formatter().server;
    // Without a server (the test server runs formats itself) the run ends with
    // the hand-over signal and no output.
    if (server == nullptr)
        return kFmtNeedsServer;
    TStringList answer;
    int result;
    if (second == nullptr || second->empty()) {
        result = server->formatOnServer(database, format, record, nullptr, answer);
    } else {
        TStringList secondRecord;
        // A tag that is no number fails the hand-over before anything is sent.
        if (RecordFromValueLists(*second, secondRecord) != 0)
            return kFmtFunctionFailed;
        result = server->formatOnServer(database, format, record, &secondRecord, answer);
    }
    if (answer.Count() > 1 && answer[0] == "0") {
        for (int i = 1; i < answer.Count(); ++i)
            output += answer[i] + "\r\n";
        return 0;
    }
    if (answer.Count() >= 1)
        return StrToIntOrZero(answer[0]);
    return result;
}

} // namespace

std::string PrepareFormatText(const std::string &database, const std::string &text, int *error) {
    return prepare(database, text, error);
}

std::string ExpandFormatIncludes(const std::string &database, const std::string &text, int *error,
                                 const std::string &fileName) {
    IncludeState state;
    if (!fileName.empty())
        state.chain.push_back(asciiUpperCase(fileName));
    std::string expanded = expandIncludes(database, text, state);
    if (error != nullptr)
        *error = state.error;
    return expanded;
}

namespace {

// Record is TStringList (the caller's record changes) or const TStringList
// (the run changes its own copy).
template <typename Record>
int runFormat(Record &record, const std::string &database, const std::string &formatName,
              const TFormatValueLists *second, std::size_t outputSize, std::string &output,
              const std::string &formatText) {
    TFormatRun run(record, database, formatText, outputSize, second);
    int code;
    try {
        code = run.Run();
    } catch (const std::exception &) {
        code = kFmtFunctionFailed;
    }
    if (code == kFmtNeedsServer)
        return handOver(record, database, formatName, second, output, formatText);
    output = run.output();
    if (code == 0)
        ApplyOutputPostPasses(output, run.record());
    return code;
}

} // namespace

int RunFormat(TStringList &record, const std::string &database, const std::string &formatName,
              const TFormatValueLists *second, std::size_t outputSize, std::string &output,
              const std::string &formatText) {
    return runFormat(record, database, formatName, second, outputSize, output, formatText);
}

int RunFormat(const TStringList &record, const std::string &database, const std::string &formatName,
              const TFormatValueLists *second, std::size_t outputSize, std::string &output,
              const std::string &formatText) {
    return runFormat(record, database, formatName, second, outputSize, output, formatText);
}

namespace {

// A run stopped by the output limit (error 56) gives its caller only the
// start of what it wrote: this many bytes at most, cut after the last whole
// line. Up to the limit's 16 MB split into lines would cost the caller
// hundreds of megabytes for a format that has failed anyway.
constexpr std::size_t kFailedOutputShown = 32000;

void cutFailedOutput(std::string &output) {
    if (output.size() <= kFailedOutputShown)
        return;
    std::size_t end = std::string_view(output).substr(0, kFailedOutputShown).find_last_of("\r\n");
    if (end == std::string::npos) {
        // No line end: cut before a character's continuation bytes.
        end = kFailedOutputShown;
        while (end > 0 && (static_cast<unsigned char>(output[end]) & 0xC0) == 0x80)
            --end;
    }
    output.resize(end);
}

// Prepares and runs a format; every failure inside becomes a result code.
template <typename Record>
int runPrepared(Record &record, const std::string &database, const std::string &text,
                const std::string &formatName, const TFormatValueLists *second,
                TStringList &lines) {
    lines.Clear();
    std::string output;
    int code = 0;
    try {
        const std::string prepared = PrepareFormatText(database, text, &code);
        if (code == 0)
            code = RunFormat(record, database, formatName, second, 32000, output, prepared);
    } catch (const std::exception &) {
        code = kFmtFunctionFailed;
    }
    if (code == kFmtOutputFull)
        cutFailedOutput(output);
    lines.SetText(output);
    return code;
}

template <typename Record>
int formatLocal(Record &record, const std::string &database, std::string formatText,
                TStringList &lines, const TFormatValueLists *second) {
    for (char &c : formatText)
        if (c == '\x1A')
            c = ',';
    return runPrepared(record, database, formatText, {}, second, lines);
}

template <typename Record>
int formatByLines(Record &record, const std::string &database, TStringList &formatLines,
                  TStringList &lines, const TFormatValueLists *second) {
    std::string joined;
    for (int i = 0; i < formatLines.Count(); ++i) {
        formatLines.Put(i, cutComment(formatLines[i]));
        joined += formatLines[i];
    }
    return formatLocal(record, database, std::move(joined), lines, second);
}

} // namespace

int FormatRecordLocal(TStringList &record, const std::string &database, std::string formatText,
                      TStringList &lines, const TFormatValueLists *second) {
    return formatLocal(record, database, std::move(formatText), lines, second);
}

int FormatRecordLocal(const TStringList &record, const std::string &database,
                      std::string formatText, TStringList &lines, const TFormatValueLists *second) {
    return formatLocal(record, database, std::move(formatText), lines, second);
}

int FormatRecordByFile(TStringList &record, const std::string &database,
                       const std::string &formatName, TStringList &lines,
                       const TFormatValueLists *second) {
    return runPrepared(record, database, "@" + formatName, formatName, second, lines);
}

int FormatRecordByFile(const TStringList &record, const std::string &database,
                       const std::string &formatName, TStringList &lines,
                       const TFormatValueLists *second) {
    return runPrepared(record, database, "@" + formatName, formatName, second, lines);
}

int FormatRecordByLines(TStringList &record, const std::string &database, TStringList &formatLines,
                        TStringList &lines, const TFormatValueLists *second) {
    return formatByLines(record, database, formatLines, lines, second);
}

int FormatRecordByLines(const TStringList &record, const std::string &database,
                        TStringList &formatLines, TStringList &lines,
                        const TFormatValueLists *second) {
    return formatByLines(record, database, formatLines, lines, second);
}
