/*
 * Frames and parses the test server's wire format. A plain TCP packet is a decimal length line and
 * then that many bytes. A tunnel packet is an HTTP POST whose Content-Length body ends with
 * kTunnelEnd. findFrame finds where the request text lies, peekRequestHeader reads the ten header
 * lines from a partial buffer, and takeRequest parses a whole request with its parameters.
 * buildAnswer and wrapTunnelAnswer make the reply in the same formats.
 */
#include "Wire.h"

#include "common/Codecs.h"

#include <QList>
#include <algorithm>
#include <string_view>

namespace kvts {

namespace {

// No copy is made: the view is valid only while the QByteArray lives unchanged.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

// Needs ten lines, each ended by "\n", "\r" or "\r\n". Only the tenth line may lack its end, and
// only when complete is true. Without complete, a line with no end may still be growing, so the
// function fails and waits.
bool parseRequestHeader(std::string_view text, bool complete, Request &request,
                        std::size_t &paramsStart) {
    std::string lines[10];
    std::size_t pos = 0;
    for (std::string &line : lines) {
        if (pos >= text.size())
            return false;
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            if (!complete)
                return false;
            line = text.substr(pos);
            pos = text.size();
            continue;
        }
        line = text.substr(pos, end - pos);
        pos = end + 1;
        // "\r\n" counts as one line end and not as an empty line.
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    request = Request();
    request.commandLine = std::move(lines[0]);
    request.workstation = std::move(lines[1]);
    request.command = std::move(lines[2]);
    request.clientId = std::move(lines[3]);
    request.queryNumber = std::move(lines[4]);
    request.password = std::move(lines[5]);
    request.userName = std::move(lines[6]);
    // Only the exact text "1" marks a repeated request.
    request.repeated = lines[9] == "1";
    paramsStart = pos;
    return true;
}

// A worked example: "a\r\nb" gives 2, "a\n\n" gives 2, and "" gives 0. A last line with no end
// still counts.
std::size_t countLines(std::string_view text) {
    std::size_t lines = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++lines;
        } else if (c == '\r') {
            ++lines;
            if (i + 1 < size && text[i + 1] == '\n')
                ++i;
        }
    }
    if (size > 0 && text.back() != '\n' && text.back() != '\r')
        ++lines;
    return lines;
}

bool parseRequestText(const QByteArray &text, Request &request) {
    std::size_t paramsStart = 0;
    if (!parseRequestHeader(view(text), true, request, paramsStart))
        return false;
    request.params.SetText(view(text).substr(paramsStart));
    return true;
}

namespace {

Frame tcpFrame(const QByteArray &buffer, const WireLimits &limits) {
    Frame frame;
    const qsizetype eol = buffer.indexOf('\n');
    if (eol < 0) {
        // A length line never needs more than 20 bytes, so a longer buffer with no newline cannot
        // become valid.
        if (buffer.size() > 20)
            frame.state = FrameState::Malformed;
        return frame;
    }
    long long length = 0;
    if (!tryStrToInt64(view(buffer.left(eol).trimmed()), length) || length <= 0) {
        frame.state = FrameState::Malformed;
        return frame;
    }
    frame.textStart = eol + 1;
    if (length > limits.maxBytes) {
        frame.state = FrameState::TooLarge;
        return frame;
    }
    // With "12\n" in front, eol is 2 and the packet is 2 + 1 + 12 = 15 bytes. The size limit is
    // checked before the body is waited for.
    frame.packetSize = eol + 1 + length;
    if (buffer.size() < frame.packetSize)
        return frame;
    frame.textLength = length;
    frame.state = FrameState::Complete;
    return frame;
}

Frame tunnelFrame(const QByteArray &buffer, const WireLimits &limits) {
    Frame frame;
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > 64 * 1024)
            frame.state = FrameState::Malformed;
        return frame;
    }
    long long length = -1;
    const QList<QByteArray> headers = buffer.left(headerEnd).split('\n');
    for (const QByteArray &line : headers) {
        const QByteArray trimmed = line.trimmed();
        // The name is matched without regard to case. mid(15) skips its 15 characters, and if the
        // header appears more than once, the last one wins. A value that does not parse leaves -1,
        // which counts as malformed.
        if (trimmed.toLower().startsWith("content-length:"))
            tryStrToInt64(view(trimmed.mid(15).trimmed()), length);
    }
    if (!buffer.startsWith("POST ") || length < 0) {
        frame.state = FrameState::Malformed;
        return frame;
    }
    frame.textStart = headerEnd + 4;
    if (length > limits.maxBytes) {
        frame.state = FrameState::TooLarge;
        return frame;
    }
    frame.packetSize = frame.textStart + length;
    if (buffer.size() < frame.packetSize)
        return frame;
    const std::string_view body = view(buffer).substr(static_cast<std::size_t>(frame.textStart),
                                                      static_cast<std::size_t>(length));
    // The request text ends at the last end marker in the body; bytes after it are ignored.
    const std::size_t end = body.rfind(kTunnelEnd);
    if (end == std::string_view::npos) {
        frame.state = FrameState::Malformed;
        return frame;
    }
    frame.textLength = static_cast<qsizetype>(end);
    frame.state = FrameState::Complete;
    return frame;
}

} // namespace

Frame findFrame(const QByteArray &buffer, bool tunnel, const WireLimits &limits) {
    return tunnel ? tunnelFrame(buffer, limits) : tcpFrame(buffer, limits);
}

FrameState takeRequest(const QByteArray &buffer, bool tunnel, const WireLimits &limits,
                       Request &request) {
    const Frame frame = findFrame(buffer, tunnel, limits);
    if (frame.state != FrameState::Complete)
        return frame.state;
    const std::string_view text = view(buffer).substr(static_cast<std::size_t>(frame.textStart),
                                                      static_cast<std::size_t>(frame.textLength));
    std::size_t paramsStart = 0;
    if (!parseRequestHeader(text, true, request, paramsStart))
        return FrameState::Malformed;
    const std::string_view params = text.substr(paramsStart);
    // The header is ten lines; the limit counts them too.
    if (10 + countLines(params) > static_cast<std::size_t>(limits.maxLines))
        return FrameState::TooManyLines;
    request.params.SetText(params);
    return FrameState::Complete;
}

bool peekRequestHeader(const QByteArray &buffer, bool tunnel, const WireLimits &limits,
                       Request &request) {
    const Frame frame = findFrame(buffer, tunnel, limits);
    // An incomplete frame is enough once the start of the text is known. The text is cut at
    // packetSize, so bytes of any next packet are not read.
    if (frame.textStart < 0 || frame.state == FrameState::Malformed ||
        frame.state == FrameState::TooLarge)
        return false;
    const qsizetype end = std::min(buffer.size(), frame.packetSize);
    const std::string_view text = view(buffer).substr(
        static_cast<std::size_t>(frame.textStart), static_cast<std::size_t>(end - frame.textStart));
    std::size_t paramsStart = 0;
    return parseRequestHeader(text, frame.state == FrameState::Complete, request, paramsStart);
}

QByteArray buildAnswer(const Request &request, const TStringList &data, const QByteArray *binary) {
    auto headerText = [&](const std::string &lengthLine) {
        std::string text;
        for (const std::string *line :
             {&request.command, &request.clientId, &request.queryNumber, &lengthLine}) {
            text += *line;
            text += "\r\n";
        }
        for (int i = 4; i < 10; ++i)
            text += "\r\n";
        return text;
    };
    const std::string body = data.Text();
    // The length counts the header made with an empty length line, so the digits of the length
    // itself are not included. The binary part adds 17 bytes besides its size.
    long long length = static_cast<long long>(headerText(std::string()).size() + body.size());
    if (binary)
        length += 17 + binary->size();
    QByteArray answer = QByteArray::fromStdString(headerText(std::to_string(length)) + body);
    if (binary) {
        answer += kBinaryMarker;
        answer += *binary;
    }
    return answer;
}

QByteArray wrapTunnelAnswer(const QByteArray &answer) {
    const QByteArray payload = QByteArray(kTunnelStart) + "\r\n" + answer + kTunnelEnd;
    // HTTP/1.0 with "Connection: close" fits the rule of one answer per connection.
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
}

} // namespace kvts
