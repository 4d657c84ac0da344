// Requests to the test server: the framing of TCP and tunnel packets, and every
// command of a logged-in client over the sample data (served from memory, so
// nothing is written), global corrections and table outputs included. The
// first byte picks the command, the rest are its parameter lines.
#include "testserver/ServerCore.h"
#include "testserver/Wire.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

kvts::ServerCore &core() {
    static kvts::ServerCore *server = [] {
        static kvts::ServerCore instance;
        QString error;
        if (!instance.open(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), false, error))
            std::abort();
        // The server bounds a request's formats; a second is plenty here.
        instance.setFormatTimeLimit(1000);
        return &instance;
    }();
    return *server;
}

kvts::Request loggedIn(const std::string &command, const std::string &params) {
    kvts::Request request;
    const QByteArray text = QByteArray::fromStdString(command + "\nK\n" + command +
                                                      "\n1\n1\nlib\nLIBRARIAN\n\n\n\n" + params);
    kvts::parseRequestText(text, request);
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    kvts::Request request;
    const kvts::WireLimits limits{4096, 64};
    for (const bool tunnel : {false, true}) {
        kvts::peekRequestHeader(bytes, tunnel, limits, request);
        if (kvts::takeRequest(bytes, tunnel, limits, request) == kvts::FrameState::Complete)
            kvts::buildAnswer(request, core().handle(request).lines, nullptr);
    }

    static bool registered = false;
    if (!registered) {
        core().handle(loggedIn("A", "LIBRARIAN\nlib"));
        registered = true;
    }
    if (size == 0)
        return 0;
    const char *commands = "ABN8OCDHPIKL!G5J7";
    const std::string command(1, commands[data[0] % 17]);
    if (command == "A" || command == "B")
        return 0; // the session stays
    const kvts::Reply reply = core().handle(
        loggedIn(command, std::string(reinterpret_cast<const char *>(data) + 1, size - 1)));
    // Every answer starts with a line, and a binary part only comes with "L".
    if (reply.lines.IsEmpty() && command != "!" && command != "L")
        std::abort();
    if (reply.hasBinary && command != "L")
        std::abort();
    return 0;
}
