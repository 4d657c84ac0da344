// The request cycle's cost: one keep-alive "N" through the whole cycle against
// a loopback peer that answers at once, next to a bare socket client sending
// the same bytes and reading the same answer; and the work from the last byte
// of a large answer to the filled answer list, at two sizes.
#include "server/AnswerCheck.h"
#include "server/RequestPacket.h"
#include "server/WaitForm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// An answer echoing the request's client id and query number, with its length.
std::string answerFor(const std::string &clientId, const std::string &queryNumber,
                      const std::string &data) {
    // The declared length counts the text with CR LF after every line.
    const auto dataLines = static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n'));
    const std::size_t length =
        3 + clientId.size() + 2 + queryNumber.size() + 2 + 7 * 2 + data.size() + dataLines;
    return "0\n" + clientId + "\n" + queryNumber + "\n" + std::to_string(length) + "\n" +
           "\n\n\n\n\n\n" + data;
}

// A loopback peer on plain sockets in its own thread: reads one packet per
// connection, answers at once and closes.
class LoopbackPeer {
public:
    LoopbackPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LoopbackPeer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    void run() {
        while (!stop_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::string data;
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                data.append(buffer, static_cast<std::size_t>(n));
                const std::size_t lf = data.find('\n');
                if (lf != std::string::npos &&
                    data.size() - lf - 1 >= static_cast<std::size_t>(std::stoul(data)))
                    break;
            }
            TStringList lines;
            lines.SetText(data);
            const std::string answer = answerFor(lines[4], lines[5], "0\n");
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

LoopbackPeer &peer() {
    static LoopbackPeer p;
    return p;
}

void KeepAliveThroughCycle(benchmark::State &state) {
    TWaitForm form;
    form.SetServerAddress("127.0.0.1", std::to_string(peer().port()), "K");
    form.UserName = "ivanov";
    form.Password = "secret";
    TStringList answer;
    for (auto _ : state) {
        if (form.RunRequest("N", {}, answer) != 1)
            state.SkipWithError("request failed");
    }
}
BENCHMARK(KeepAliveThroughCycle)->UseRealTime();

void KeepAliveBareSocket(benchmark::State &state) {
    TRequestIdentity identity{"K", "123456", "0", "secret", "ivanov"};
    int query = 0;
    std::string received;
    for (auto _ : state) {
        identity.QueryNumber = std::to_string(++query);
        const std::string packet = tcpPacket("N", requestHeaderLines(identity, "N"));
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(peer().port()));
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::send(s, packet.data(), packet.size(), MSG_NOSIGNAL);
        received.clear();
        char buffer[32000];
        ssize_t n;
        while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(s);
        benchmark::DoNotOptimize(received);
    }
}
BENCHMARK(KeepAliveBareSocket)->UseRealTime();

// The same exchange over a bare QTcpSocket driven by the event loop: the part
// of the cycle's cost that is Qt's own.
void KeepAliveBareQtSocket(benchmark::State &state) {
    TRequestIdentity identity{"K", "123456", "0", "secret", "ivanov"};
    int query = 0;
    QByteArray received;
    QTcpSocket socket;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] {
        received += socket.readAll();
        loop.quit();
    });
    for (auto _ : state) {
        identity.QueryNumber = std::to_string(++query);
        const std::string packet = tcpPacket("N", requestHeaderLines(identity, "N"));
        received.clear();
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(peer().port()));
        socket.write(packet.data(), static_cast<qint64>(packet.size()));
        loop.exec();
        socket.abort();
        benchmark::DoNotOptimize(received);
    }
}
BENCHMARK(KeepAliveBareQtSocket)->UseRealTime();

// From the whole answer in the receive buffer to the caller's answer list.
void LargeAnswerToList(benchmark::State &state) {
    std::string data = "0\n";
    for (int i = 0; i < state.range(0); ++i)
        data += std::to_string(100000 + i) + "#Textbook title, author, year: a line\n";
    const std::string received = answerFor("123456", "7", data);
    std::string text, binary;
    TStringList lines, answer;
    for (auto _ : state) {
        if (takeAnswer(received, {"123456", "7"}, text, binary, lines) != 0)
            state.SkipWithError("answer rejected");
        fillAnswerList(answer, text, 10);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(received.size()));
    state.counters["MB"] = static_cast<double>(received.size()) / 1e6;
}
BENCHMARK(LargeAnswerToList)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
