#include "format/FormatRunner.h"

#include "common/Codecs.h"
#include "format/Formatter.h"

#include <exception>
#include <stdexcept>

namespace {

// Include files nested deeper than this (a format that includes itself), or an
// expanded text larger than the output limit, end the run with error 101.
constexpr int kMaxIncludeDepth = 10;

// Position (from 0) of the first "/*" outside parts in quotes, apostrophes or
// bars; npos when none.
std::size_t commentStart(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '|') {
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            i = close + 1;
            continue;
        }
        if (text.compare(i, 2, "/*") == 0)
            return i;
        ++i;
    }
    return std::string_view::npos;
}

std::string cutComment(std::string text) {
    const std::size_t at = commentStart(text);
    if (at != std::string::npos)
        text.resize(at);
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

std::string expandIncludes(const std::string &database, const std::string &text, int depth,
                           int &error) {
    std::string result = text;
    std::size_t from = 0;
    for (int count = 0; count < 101 && error == 0;) {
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
        if (depth >= kMaxIncludeDepth) {
            error = kFmtIncludeTooDeep;
            break;
        }
        const std::string name = result.substr(open + 1, close - open - 1) + ".pft";
        const std::string included =
            expandIncludes(database, readFormatFileText(database, name), depth + 1, error);
        result = result.substr(0, open) + included + result.substr(close + 1);
        if (result.size() > TFormatRun::kOutputLimit)
            error = kFmtIncludeTooDeep;
        from = open + included.size();
    }
    return result;
}

std::string prepare(const std::string &database, const std::string &text, int &error) {
    if (!text.empty() && text[0] == '@') {
        std::string name = text.substr(1);
        if (name.find('.') == std::string::npos)
            name += ".pft";
        return expandIncludes(database, readFormatFileText(database, name), 0, error);
    }
    return expandIncludes(database, cutComment(toFormatEncoding(text)), 0, error);
}

// The second record of a hand-over: for every pair, field 1 of each wire line
// from after its first "|" becomes a field with the pair's tag.
void RecordFromValueLists(const TFormatValueLists &pairs, TStringList &record) {
    record.Clear();
    record.Append("0");
    record.AddObject("0", 0);
    record.AddObject("0", 0);
    record.AddObject("{00000000-0000-0000-0000-000000000000}", 2147483647);
    for (const TFormatValuePair &pair : pairs) {
        int tag = 0;
        if (!tryStrToInt(pair.tag, tag))
            throw std::invalid_argument("field tag");
        for (const auto &wire : pair.wireLines) {
            std::string decoded = wire.text;
            for (char &c : decoded)
                c = c == '\x1F' ? '\r' : c == '\x1E' ? '\n' : c;
            TStringList scratch;
            scratch.SetText(decoded);
            std::string value = scratch.Count() > 4 ? scratch[4] : std::string();
            const std::size_t hash = value.find('#');
            value = hash == std::string::npos ? std::string() : value.substr(hash + 1);
            const std::size_t bar = value.find('|');
            if (bar != std::string::npos)
                value.erase(0, bar + 1);
            if (!value.empty())
                record.AddObject(value, tag);
        }
    }
}

int handOver(const TStringList &record, const std::string &database, const std::string &formatName,
             const TFormatValueLists *second, std::string &output, const std::string &formatText) {
    output.clear();
    const std::string format = formatName.empty() ? "!" + formatText : "@" + formatName;
    FormatServer *server = Formatter().server;
    if (server == nullptr)
        return 2;
    TStringList answer;
    int result;
    if (second == nullptr || second->empty()) {
        result = server->formatOnServer(database, format, record, nullptr, answer);
    } else {
        TStringList secondRecord;
        RecordFromValueLists(*second, secondRecord);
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
    int code = 0;
    std::string prepared = prepare(database, text, code);
    if (error != nullptr)
        *error = code;
    return prepared;
}

std::string ExpandFormatIncludes(const std::string &database, const std::string &text, int *error) {
    int code = 0;
    std::string expanded = expandIncludes(database, text, 0, code);
    if (error != nullptr)
        *error = code;
    return expanded;
}

int RunFormat(const TStringList &record, const std::string &database, const std::string &formatName,
              const TFormatValueLists *second, std::size_t outputSize, std::string &output,
              const std::string &formatText) {
    TFormatRun run(record, database, formatText, outputSize);
    int code;
    try {
        code = run.Run();
    } catch (const std::exception &) {
        code = kFmtFunctionFailed;
    }
    if (code == kFmtNeedsServer)
        return handOver(record, database, formatName, second, output, formatText);
    output = run.output();
    return code;
}

namespace {

// Prepares and runs a format; every failure inside becomes a result code.
int runPrepared(const TStringList &record, const std::string &database, const std::string &text,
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
    lines.SetText(output);
    return code;
}

} // namespace

int FormatRecordLocal(const TStringList &record, const std::string &database,
                      std::string formatText, TStringList &lines, const TFormatValueLists *second) {
    for (char &c : formatText)
        if (c == '\x1A')
            c = ',';
    return runPrepared(record, database, formatText, {}, second, lines);
}

int FormatRecordByFile(const TStringList &record, const std::string &database,
                       const std::string &formatName, TStringList &lines,
                       const TFormatValueLists *second) {
    return runPrepared(record, database, "@" + formatName, formatName, second, lines);
}

int FormatRecordByLines(const TStringList &record, const std::string &database,
                        TStringList &formatLines, TStringList &lines,
                        const TFormatValueLists *second) {
    std::string joined;
    for (int i = 0; i < formatLines.Count(); ++i) {
        formatLines.Put(i, cutComment(formatLines[i]));
        joined += formatLines[i];
    }
    return FormatRecordLocal(record, database, std::move(joined), lines, second);
}
