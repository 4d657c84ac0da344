#include "AnswerCheck.h"

#include "common/Codecs.h"
#include "server/RequestPacket.h"

#include <algorithm>

void splitBinaryPart(std::string_view received, bool tunnel, std::string &text,
                     std::string &binaryPart) {
    // Only the text up to the first zero byte is searched for the marker, so marker bytes after a
    // zero byte are never found; with no zero byte find gives npos and substr keeps everything.
    const std::string_view textArea = received.substr(0, received.find('\0'));
    const std::size_t marker = textArea.find(kBinaryMarker);
    binaryPart.clear();
    if (marker == std::string_view::npos) {
        text.assign(textArea);
        return;
    }
    text.assign(received.substr(0, marker));
    std::string_view binary = received.substr(marker + kBinaryMarker.size());
    // A tunnelled answer ends with the end marker after its binary part; a part
    // shorter than the marker is taken as empty rather than a negative length.
    if (tunnel && !binary.empty())
        binary.remove_suffix(std::min(binary.size(), kEndRequestMarker.size()));
    binaryPart.assign(binary);
}

namespace {

// Everything from the end marker on is dropped, then a leading "HTTP/1.0" line, then every line up
// to and including the start marker; without a start marker the remaining lines all stay.
void unwrapTunnel(std::string &text, TStringList &lines) {
    const std::size_t end = text.find(kEndRequestMarker);
    if (end != std::string::npos)
        text.resize(end);
    lines.SetText(text);
    if (lines.Count() > 0 && lines[0] == "HTTP/1.0")
        lines.Delete(0);
    const int start = [&] {
        for (int i = 0; i < lines.Count(); ++i)
            if (lines[i] == kStartRequestMarker)
                return i;
        return -1;
    }();
    if (start >= 0) {
        TStringList rest;
        rest.Reserve(lines.Count() - start - 1);
        for (int i = start + 1; i < lines.Count(); ++i)
            rest.Append(lines[i]);
        lines = std::move(rest);
    }
    // The answer list is made of the answer text: without the wrapping there.
    text = lines.Text();
}

int reject(int code, std::string &answerText, TStringList &lines) {
    answerText = std::to_string(code);
    lines.Clear();
    lines.Append(answerText);
    return code;
}

} // namespace

int takeAnswer(std::string_view received, const TAnswerContext &context, std::string &answerText,
               std::string &binaryPart, TStringList &lines) {
    splitBinaryPart(received, context.tunnel, answerText, binaryPart);
    if (context.tunnel)
        unwrapTunnel(answerText, lines);
    else
        lines.SetText(answerText);

    if (lines.Count() <= 9 || lines[2] != context.queryNumber || lines[1] != context.clientId)
        return reject(context.blocking ? kAnswerLengthError : kAnswerHeaderError, answerText,
                      lines);
    if (lines[3].empty())
        return 0;
    long long expected = StrToIntOrZero(lines[3]);
    if (!binaryPart.empty())
        expected -= static_cast<long long>(binaryPart.size()) + 17;
    lines.Put(3, std::string());
    answerText = lines.Text();
    if (expected != static_cast<long long>(answerText.size()))
        return reject(kAnswerLengthError, answerText, lines);
    return 0;
}

// Breaks are CR, LF, or CR LF taken as one; lines are numbered from 0 and only those numbered skip
// or higher are appended. For "a\r\nb\n\nc" with skip 1 the list is b, an empty line, c. A last
// line without a break is still taken; a trailing break adds no empty line, and LF CR counts as
// two breaks.
void fillAnswerList(TStringList &answer, std::string_view answerText, int skip) {
    answer.Clear();
    std::size_t start = 0;
    const std::size_t n = answerText.size();
    int line = 0;
    auto take = [&](std::size_t end) {
        if (line++ >= skip)
            answer.Append(std::string(answerText.substr(start, end - start)));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = answerText[i];
        if (c != '\r' && c != '\n')
            continue;
        take(i);
        if (c == '\r' && i + 1 < n && answerText[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
}
