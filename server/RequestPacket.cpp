/*
 * Builds request bytes from plain strings and the request identity: header lines, a
 * length-prefixed TCP packet, an HTTP POST for the tunnel, the stop packet, a renumbered repeat
 * and a masked log dump. Each function only returns a new string and keeps no state, so they can
 * be called in any order.
 */
#include "RequestPacket.h"

#include "common/Codecs.h"
#include "common/StringList.h"

std::string requestHeaderLines(const TRequestIdentity &identity, std::string_view commandCode) {
    std::string out;
    for (std::string_view line :
         {std::string_view(identity.WorkstationCode), commandCode,
          std::string_view(identity.ClientId), std::string_view(identity.QueryNumber),
          std::string_view(identity.Password), std::string_view(identity.UserName)}) {
        out += line;
        out += '\n';
    }
    // The sixth line already ends in a line feed, so three more add the three empty header lines.
    out += "\n\n\n";
    return out;
}

std::string tcpPacket(std::string_view commandCode, std::string_view requestText) {
    std::string body;
    body.reserve(commandCode.size() + 1 + requestText.size());
    body += commandCode;
    body += '\n';
    body += requestText;
    // The length counts the body only; e.g. code "A" with text "xy" gives "4\nA\nxy".
    return std::to_string(body.size()) + '\n' + body;
}

std::string tunnelPacket(std::string_view cgiPath, std::string_view host, std::string_view port,
                         std::string_view commandCode, std::string_view requestText) {
    std::string body;
    body += commandCode;
    body += '\n';
    body += requestText;
    body += "\r\n";
    body += kEndRequestMarker;
    std::string out;
    out += "POST ";
    out += cgiPath;
    out += " HTTP/1.1\r\n";
    out += "User-Agent: TRELK/Kvorn64\r\n";
    out += "Host: ";
    out += host;
    out += ':';
    out += port;
    out += "\r\n";
    out += "Accept: *.*\r\n";
    // The length covers the body with its trailing CR LF and end marker.
    out += "Content-length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

std::string stopPacket(const TRequestIdentity &identity, std::string_view runningCommandCode,
                       bool laterPress) {
    std::string text;
    text += runningCommandCode;
    text += '\n';
    text += requestHeaderLines(identity, "4");
    text += '\n';
    text += laterPress ? '1' : '0';
    return std::to_string(text.size()) + '\n' + text;
}

std::string renumberedRequestText(std::string_view requestText, std::string_view queryNumber) {
    TStringList lines;
    lines.SetText(requestText);
    // Padding to nine lines keeps the Put at index 8 in range even for a short request text.
    while (lines.Count() < 9)
        lines.Append(std::string());
    lines.Put(3, std::string(queryNumber));
    lines.Put(8, "1");
    return lines.Text();
}

std::string maskedRequestDump(std::string_view requestText) {
    TStringList lines;
    lines.SetText(requestText);
    // With four or fewer lines there is no password line at index 4, so the text is joined
    // unchanged.
    if (lines.Count() <= 4)
        return lines.Join("\n");
    // The login sends the password among its parameters too.
    const std::string password = lines[4];
    // Index 4 is always masked; a later line only when it equals a non-empty password, so an empty
    // password masks nothing more.
    for (int i = 4; i < lines.Count(); ++i)
        if (i == 4 || (!password.empty() && lines[i] == password))
            lines.Put(i, "*****");
    return lines.Join("\n");
}

int portNumber(std::string_view port, int fallback) {
    int value = 0;
    // When tryStrToInt refuses the text, e.g. "http", the fallback is returned.
    return tryStrToInt(port, value) ? value : fallback;
}
