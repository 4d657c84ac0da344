// Framing of the workstation's protocol as the test server reads and writes it:
// the length-prefixed TCP request, the HTTP tunnel request, and the answer with
// its ten header lines, declared length and optional binary part.
#pragma once

#include "common/StringList.h"

#include <QByteArray>
#include <string>

namespace kvts {

// One request: the command line, the nine header lines and the parameter lines.
struct Request {
    std::string commandLine; // the line before the header (the command code)
    std::string workstation; // header line 1
    std::string command;     // header line 2; "4" for a stop packet
    std::string clientId;    // header line 3
    std::string queryNumber; // header line 4
    std::string password;    // header line 5
    std::string userName;    // header line 6
    bool repeated = false;   // header line 9 is "1"
    TStringList params;      // the lines after the header

    // Parameter line i (0-based), empty when missing.
    const std::string &param(int i) const { return params.Strings(i); }
};

enum class FrameState { Incomplete, Complete, Malformed };

// Requests larger than this are refused (uploads are the biggest ones).
constexpr qsizetype kMaxRequestBytes = 256 * 1024 * 1024;

constexpr const char *kBinaryMarker = "KVORN_BINARY_DATA";
constexpr const char *kTunnelStart = "KVORN_START_REQUEST";
constexpr const char *kTunnelEnd = "KVORN_END_REQUEST";

// Splits the text after the length line (or the tunnel body without its end
// marker) into a request. False when it has fewer than ten lines.
bool parseRequestText(const QByteArray &text, Request &request);

// A TCP packet: decimal length, LF, then that many bytes.
FrameState takeTcpRequest(const QByteArray &buffer, Request &request);
// An HTTP POST whose body is the request text, CR LF and "KVORN_END_REQUEST".
FrameState takeTunnelRequest(const QByteArray &buffer, Request &request);

// The answer: header lines 0 to 9 (command, client id, query number, declared
// length, six empty lines), then the data lines, each followed by CR LF, then
// "KVORN_BINARY_DATA" and the binary part when there is one. The declared length
// is the length of that text with line 3 empty, plus 17 and the binary length.
QByteArray buildAnswer(const Request &request, const TStringList &data, const QByteArray *binary);
// The same answer wrapped for the tunnel.
QByteArray wrapTunnelAnswer(const QByteArray &answer);

} // namespace kvts
