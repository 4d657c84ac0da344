// QRCodeGenerator "text" level size "file": writes the QR code of the text as
// a JPEG picture into the file. The level is L, M, Q or H (Q otherwise); the
// size is the width of one module in pixels (4 when it is not a number). The
// text is encoded as UTF-8 bytes (marked as UTF-8 when it is not ASCII).
// Exit code 0 when the file was written.
#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <qrencode.h>

namespace {

constexpr int kQuietZone = 4; // modules of white border the standard asks for
constexpr int kMaxModuleSize = 64;

QRecLevel parseLevel(const QString &text) {
    if (text == QLatin1String("L"))
        return QR_ECLEVEL_L;
    if (text == QLatin1String("M"))
        return QR_ECLEVEL_M;
    if (text == QLatin1String("H"))
        return QR_ECLEVEL_H;
    return QR_ECLEVEL_Q;
}

struct QrFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
    void operator()(QRinput *input) const { QRinput_free(input); }
};

// Bytes in 8-bit mode; a text beyond ASCII says it is UTF-8 (ECI 26), so that
// readers do not guess another encoding.
QRcode *encode(const QByteArray &text, QRecLevel level) {
    const std::unique_ptr<QRinput, QrFree> input(QRinput_new2(0, level));
    if (!input)
        return nullptr;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0; });
    if (!ascii && QRinput_appendECIheader(input.get(), 26) != 0)
        return nullptr;
    if (QRinput_append(input.get(), QR_MODE_8, static_cast<int>(text.size()),
                       reinterpret_cast<const unsigned char *>(text.constData())) != 0)
        return nullptr;
    return QRcode_encodeInput(input.get());
}

} // namespace

int main(int argc, char *argv[]) {
    // Images need no display: a core application finds the JPEG writer.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: QRCodeGenerator \"text\" L|M|Q|H size \"file.jpg\"\n");
        return 1;
    }
    const QByteArray text = args[1].toUtf8();
    bool ok = false;
    int moduleSize = args[3].toInt(&ok);
    if (!ok || moduleSize < 1)
        moduleSize = 4;
    moduleSize = std::min(moduleSize, kMaxModuleSize);

    const std::unique_ptr<QRcode, QrFree> code(encode(text, parseLevel(args[2])));
    if (!code || text.isEmpty()) {
        std::fprintf(stderr, "QRCodeGenerator: the text cannot be encoded\n");
        return 2;
    }
    const int modules = code->width + 2 * kQuietZone;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if ((code->data[y * code->width + x] & 1) == 0)
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                uchar *line = image.scanLine((y + kQuietZone) * moduleSize + dy);
                std::fill_n(line + (x + kQuietZone) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    if (!image.save(args[4], "JPG", 95)) {
        std::fprintf(stderr, "QRCodeGenerator: cannot write %s\n", qPrintable(args[4]));
        return 3;
    }
    return 0;
}
