// A scripted protocol peer for the request-cycle tests: it listens on a free
// loopback port in its own thread (so the blocking transport can talk to it
// too), records every packet byte for byte, tells the stop packets that come on
// their own connection from the requests, and answers each request from a
// script.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A request as the peer received it.
struct PeerRequest {
    QByteArray raw;          // every byte of the packet
    QByteArray body;         // after the length line (or the tunnel's HTTP head)
    QList<QByteArray> lines; // body split at LF (CR removed)
    bool tunnel = false;
    QByteArray clientId() const { return lines.value(3); }
    QByteArray queryNumber() const { return lines.value(4); }
};

// What the peer does with one request.
struct PeerReply {
    enum Kind { Answer, CloseWithoutAnswer, Hold };
    Kind kind = Answer;
    QByteArray bytes;      // sent in one write, then the connection is closed
    int delayMs = 0;       // before answering
    bool keepOpen = false; // leave the connection open after the answer
    bool reset = false;    // end the connection with a reset instead of a close
};

using PeerScript = std::function<PeerReply(const PeerRequest &)>;

// An answer's text: the ten header lines (line 0 "0", the echoed client id and
// query number, the declared length when asked for), then the return code and
// data lines, each followed by `lineEnd`, then the binary part behind its marker.
QByteArray protocolAnswer(const QByteArray &clientId, const QByteArray &queryNumber,
                          const QList<QByteArray> &dataLines, bool declareLength = true,
                          const QByteArray &binary = {}, const QByteArray &lineEnd = "\n");
// The same answer as the HTTP tunnel returns it: the HTTP head, then the answer
// between the lines "KVORN_START_REQUEST" and "KVORN_END_REQUEST".
QByteArray tunnelWrap(const QByteArray &answer);
// A good answer echoing the request, with the given return code and data lines.
PeerReply goodReply(const PeerRequest &request, const QList<QByteArray> &dataLines = {"0"});
// The request handed byte for byte to a server on a loopback port, and its
// answer as that server gave it: a peer in front of the test server that
// scripts only the requests it means to change.
PeerReply forwardedReply(const PeerRequest &request, quint16 port);

class TestPeer {
public:
    TestPeer();
    ~TestPeer();

    quint16 port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }

    // Replies are taken in order; when the queue is empty the fallback answers.
    void push(PeerScript script);
    void setFallback(PeerScript script);
    // The peer in front of a server on a loopback port: the requests that
    // `refused` picks get an answer with the return code `code`, every other
    // one goes to the server as it is (forwardedReply).
    void forwardRefusing(quint16 port, std::function<bool(const PeerRequest &)> refused,
                         const QByteArray &code = "-1003");
    // Whether the peer closes a stop connection once it has read its packet.
    void setCloseStopConnections(bool on);

    QList<PeerRequest> requests() const;
    QList<QByteArray> stopPackets() const;
    int connections() const;

    // Waits (running the caller's event loop) until the condition holds.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    QThread thread_;
    quint16 port_ = 0;
};

// A loopback port on which nothing listens.
quint16 closedPort();
