// kvorn-testserver: serves a data folder to the workstation on loopback.
#include "testserver/TestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kvorn-testserver");
    QCommandLineParser parser;
    parser.setApplicationDescription("The workstation's test server (loopback only).");
    parser.addHelpOption();
    parser.addPositionalArgument("data-folder", "The data folder to serve.");
    // The TCP port has a default value and so always has one, while the tunnel port has none and
    // is read only when it is given.
    parser.addOption({{"p", "port"}, "TCP port (default 6666).", "port", "6666"});
    parser.addOption({{"t", "tunnel-port"}, "Port of the HTTP tunnel (none by default).", "port"});
    parser.addOption({{"l", "log"}, "Log file (default: standard output).", "file"});
    parser.addOption({"slow",
                      "Slow mode for tests of interruption: global corrections, table outputs "
                      "and searches wait this many milliseconds per record.",
                      "ms", "0"});
    parser.process(app);
    // Exactly one data folder must be named; showHelp prints the help and ends the program with
    // exit code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    kvts::TestServer server;
    if (parser.isSet("log"))
        server.setLogFile(parser.value("log"));
    QString error;
    bool ok = false;
    const int port = parser.value("port").toInt(&ok);
    // tunnel stays −1 when the option is not given, and listen receives that value.
    int tunnel = -1;
    if (ok && parser.isSet("tunnel-port"))
        tunnel = parser.value("tunnel-port").toInt(&ok);
    // ok covers both conversions, so a non-numeric tunnel port fails here too. Either
    // "--port=70000" or "--tunnel-port=x" exits with code 2.
    if (!ok || port < 0 || port > 65535 || tunnel > 65535) {
        std::fprintf(stderr, "bad port\n");
        return 2;
    }
    // slow defaults to "0", so without the option the server runs at full speed.
    const int slow = parser.value("slow").toInt(&ok);
    if (!ok || slow < 0 || slow > 60000) {
        std::fprintf(stderr, "bad slow mode: milliseconds from 0 to 60000\n");
        return 2;
    }
    server.setSlowMode(slow);
    // open runs before listen, so the data folder is loaded before any connection can arrive. The
    // message of whichever step fails first is printed, with exit code 1.
    if (!server.open(parser.positionalArguments().first(), error) ||
        !server.listen(static_cast<quint16>(port), tunnel, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Ctrl+C and SIGTERM end the event loop, so that changes are written back;
    // the handler only raises a flag, which a timer looks at.
    static volatile std::sig_atomic_t stop = 0;
    // The handler writes only to a sig_atomic_t flag, which is the only kind of work a signal
    // handler may do here.
    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { stop = 1; });
    QTimer stopTimer;
    QObject::connect(&stopTimer, &QTimer::timeout, &app, [] {
        if (stop)
            QCoreApplication::quit();
    });
    // The flag is checked every 100 ms, so the event loop ends at most about 100 ms after the
    // signal.
    stopTimer.start(100);
    return app.exec();
}
