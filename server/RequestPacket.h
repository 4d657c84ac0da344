// The bytes of a request: the header lines, the plain TCP packet, the HTTP
// tunnel, the stop packet and the renumbered repeat. Pure functions over the
// request window's fields, so they are tested and fuzzed without sockets.
#pragma once

#include <string>
#include <string_view>

// The identity lines every header carries.
struct TRequestIdentity {
    std::string WorkstationCode;
    std::string ClientId;
    std::string QueryNumber;
    std::string Password;
    std::string UserName;
};

// The nine header lines, each ended by a line feed: workstation code, command
// code, client id, query number, password, user name and three empty lines.
std::string requestHeaderLines(const TRequestIdentity &identity, std::string_view commandCode);

// The TCP packet: the byte count N as decimal text and a line feed, then N
// bytes: the command code, a line feed and the request text.
std::string tcpPacket(std::string_view commandCode, std::string_view requestText);

// The HTTP tunnel's POST to the server-side CGI program; the body ends with
// CR LF and "KVORN_END_REQUEST" and has no length line.
std::string tunnelPacket(std::string_view cgiPath, std::string_view host, std::string_view port,
                         std::string_view commandCode, std::string_view requestText);

// The stop packet of the interrupt button: the running command's code, a
// header with command "4" and the current query number, one more empty line,
// then "0" for the first press and "1" for a later one, behind its length line.
std::string stopPacket(const TRequestIdentity &identity, std::string_view runningCommandCode,
                       bool laterPress);

// The request text of a repeat: the new query number in the fourth line, "1" in
// the ninth, and CR LF after every line, the last included.
std::string renumberedRequestText(std::string_view requestText, std::string_view queryNumber);

// The request text for a debug log: the password (the fifth line, and any
// parameter line equal to it) is masked.
std::string maskedRequestDump(std::string_view requestText);

// True when the port text asks for the HTTP tunnel: exactly "80".
inline bool isTunnelPort(std::string_view port) {
    return port == "80";
}

// The port to connect to: the port text as a number, or the fallback when it is not one.
int portNumber(std::string_view port, int fallback);

inline constexpr std::string_view kEndRequestMarker = "KVORN_END_REQUEST";
inline constexpr std::string_view kStartRequestMarker = "KVORN_START_REQUEST";
inline constexpr std::string_view kBinaryMarker = "KVORN_BINARY_DATA";
