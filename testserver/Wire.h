// Framing of the workstation's protocol as the test server reads and writes it:
// the length-prefixed TCP request, the HTTP tunnel request, and the answer with
// its ten header lines, declared length and optional binary part.
#pragma once

#include "common/StringList.h"

#include <QByteArray>
#include <string>
#include <string_view>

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

// How far a packet has arrived, or why it is refused.
enum class FrameState {
    Incomplete,
    Complete,
    Malformed,    // no length line, no HTTP POST, fewer than ten lines: dropped
    TooLarge,     // longer than the limit: dropped without reading it
    TooManyLines, // more lines than the limit: answered -1002
};

// What one request may cost the server before it is looked at.
struct WireLimits {
    qsizetype maxBytes = 16 * 1024 * 1024; // the request text (tunnel: the HTTP body)
    qsizetype maxLines = 1000000;          // the request's lines, header included
};

constexpr const char *kBinaryMarker = "KVORN_BINARY_DATA";
constexpr const char *kTunnelStart = "KVORN_START_REQUEST";
constexpr const char *kTunnelEnd = "KVORN_END_REQUEST";

// Where a packet's request text lies in the bytes received so far. A TCP
// packet is a decimal length, LF and that many bytes; a tunnel packet an HTTP
// POST whose body is the request text, CR LF and "KVORN_END_REQUEST".
struct Frame {
    FrameState state = FrameState::Incomplete;
    qsizetype textStart = -1;  // the request text's first byte; -1 before it is known
    qsizetype textLength = 0;  // the text's length (tunnel: without the end marker), once Complete
    qsizetype packetSize = -1; // the whole packet's size; -1 before it is known
};
Frame findFrame(const QByteArray &buffer, bool tunnel, const WireLimits &limits = {});

// The command line and the nine header lines of a request text, whole
// (complete) or still arriving: false until ten lines are there. paramsStart
// is where the parameter lines begin.
bool parseRequestHeader(std::string_view text, bool complete, Request &request,
                        std::size_t &paramsStart);
// The lines TStringList::SetText makes of a text (LF, CR LF or CR end a line).
std::size_t countLines(std::string_view text);

// A whole request out of the bytes received: framing, header, the line count
// against the limit, then the parameter lines. With TooManyLines the header is
// read and the parameters are not.
FrameState takeRequest(const QByteArray &buffer, bool tunnel, const WireLimits &limits,
                       Request &request);
// The header of a request whose text is still arriving, so that the session is
// checked before the rest is waited for; false until the header is there.
bool peekRequestHeader(const QByteArray &buffer, bool tunnel, const WireLimits &limits,
                       Request &request);

// Splits a request text (after the length line, or the tunnel body without its
// end marker) into a request without limits. False when it has fewer than ten lines.
bool parseRequestText(const QByteArray &text, Request &request);

// The answer: header lines 0 to 9 (command, client id, query number, declared
// length, six empty lines), then the data lines, each followed by CR LF, then
// "KVORN_BINARY_DATA" and the binary part when there is one. The declared length
// is the length of that text with line 3 empty, plus 17 and the binary length.
QByteArray buildAnswer(const Request &request, const TStringList &data, const QByteArray *binary);
// The same answer wrapped for the tunnel.
QByteArray wrapTunnelAnswer(const QByteArray &answer);

} // namespace kvts
