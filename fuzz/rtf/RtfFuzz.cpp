// Reads any bytes as 8-bit RTF, writes the document back and reads that again:
// nothing may crash or hang, and the second reading must give the same text.
// The link displays' reading (marks and hidden targets kept) must not crash either.
#include "common/Codecs.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    QTextDocument links;
    readRtf(AnsiToWide(bytes), &links, RtfReadOptions{true});

    QTextDocument first;
    readRtfAnsi(bytes, &first);
    const std::string rtf = writeRtf(&first);
    QTextDocument second;
    readRtfAnsi(rtf, &second);
    if (first.toPlainText() != second.toPlainText())
        std::abort();
    return 0;
}
