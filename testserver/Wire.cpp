#include "Wire.h"

#include "common/Codecs.h"

#include <QList>
#include <string_view>

namespace kvts {

namespace {

std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

bool parseRequestText(const QByteArray &text, Request &request) {
    TStringList lines;
    lines.SetText(view(text));
    if (lines.Count() < 10)
        return false;
    request = Request();
    request.commandLine = lines[0];
    request.workstation = lines[1];
    request.command = lines[2];
    request.clientId = lines[3];
    request.queryNumber = lines[4];
    request.password = lines[5];
    request.userName = lines[6];
    request.repeated = lines[9] == "1";
    request.params.Reserve(lines.Count() - 10);
    for (int i = 10; i < lines.Count(); ++i)
        request.params.Append(lines[i]);
    return true;
}

FrameState takeTcpRequest(const QByteArray &buffer, Request &request) {
    const qsizetype eol = buffer.indexOf('\n');
    if (eol < 0)
        return buffer.size() > 20 ? FrameState::Malformed : FrameState::Incomplete;
    const QByteArray lengthLine = buffer.left(eol).trimmed();
    long long length = 0;
    if (!tryStrToInt64(view(lengthLine), length) || length <= 0 || length > kMaxRequestBytes)
        return FrameState::Malformed;
    if (buffer.size() - eol - 1 < length)
        return FrameState::Incomplete;
    return parseRequestText(buffer.mid(eol + 1, length), request) ? FrameState::Complete
                                                                  : FrameState::Malformed;
}

FrameState takeTunnelRequest(const QByteArray &buffer, Request &request) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return buffer.size() > 64 * 1024 ? FrameState::Malformed : FrameState::Incomplete;
    if (!buffer.startsWith("POST "))
        return FrameState::Malformed;
    long long length = -1;
    const QList<QByteArray> headers = buffer.left(headerEnd).split('\n');
    for (const QByteArray &line : headers) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            tryStrToInt64(view(trimmed.mid(15).trimmed()), length);
    }
    if (length < 0 || length > kMaxRequestBytes)
        return FrameState::Malformed;
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() - bodyStart < length)
        return FrameState::Incomplete;
    QByteArray body = buffer.mid(bodyStart, length);
    const qsizetype end = body.lastIndexOf(kTunnelEnd);
    if (end < 0)
        return FrameState::Malformed;
    body.truncate(end);
    return parseRequestText(body, request) ? FrameState::Complete : FrameState::Malformed;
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
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
}

} // namespace kvts
