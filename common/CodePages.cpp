#include "CodePages.h"

#include "Codecs.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace {

// One iconv conversion descriptor, closed when done.
class Iconv {
public:
    explicit Iconv(const std::string &from) : cd_(iconv_open("UTF-16LE", from.c_str())) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // One byte to one UTF-16 unit; false when the byte has no character.
    bool convert(unsigned char byte, char16_t &out) {
        char in[1] = {static_cast<char>(byte)};
        char buffer[8] = {};
        char *inPtr = in;
        char *outPtr = buffer;
        size_t inLeft = 1, outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return false;
        // Code pages with combining marks (1255, 1258) hold a character back
        // until they know the next one: flush it.
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            sizeof buffer - outLeft != 2)
            return false;
        out = static_cast<char16_t>(static_cast<unsigned char>(buffer[0]) |
                                    (static_cast<unsigned char>(buffer[1]) << 8));
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

QChar CodePageCharToWide(int codePage, unsigned char byte) {
    if (codePage == 1251) {
        const char16_t c = cp1251ToUnicode(byte);
        return QChar(c ? c : char16_t(byte));
    }
    Iconv cd("CP" + std::to_string(codePage));
    char16_t c = 0;
    if (cd.ok() && cd.convert(byte, c))
        return QChar(c);
    return QChar(char16_t(byte));
}

int AnsiCodePageOfLanguage(int languageId) {
    switch (languageId & 0x3FF) {
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
    case 0x02: // Bulgarian
    case 0x2F: // Macedonian
    case 0x3F: // Kazakh
    case 0x40: // Kyrgyz
    case 0x44: // Tatar
    case 0x50: // Mongolian
        return 1251;
    case 0x05: // Czech
    case 0x0E: // Hungarian
    case 0x15: // Polish
    case 0x18: // Romanian
    case 0x1A: // Croatian, Serbian (Latin)
    case 0x1B: // Slovak
    case 0x1C: // Albanian
    case 0x24: // Slovenian
        return 1250;
    case 0x25: // Estonian
    case 0x26: // Latvian
    case 0x27: // Lithuanian
        return 1257;
    case 0x08:
        return 1253; // Greek
    case 0x0D:
        return 1255; // Hebrew
    case 0x01:
        return 1256; // Arabic
    case 0x29:
        return 1256; // Farsi
    case 0x20:
        return 1256; // Urdu
    case 0x1F:
        return 1254; // Turkish
    case 0x2C:
        return 1254; // Azeri (Latin)
    case 0x2A:
        return 1258; // Vietnamese
    case 0x1E:
        return 874; // Thai
    case 0x11:
        return 932; // Japanese
    case 0x04:
        return 936; // Chinese
    case 0x12:
        return 949; // Korean
    case 0x03:      // Catalan
    case 0x06:      // Danish
    case 0x07:      // German
    case 0x09:      // English
    case 0x0A:      // Spanish
    case 0x0B:      // Finnish
    case 0x0C:      // French
    case 0x0F:      // Icelandic
    case 0x10:      // Italian
    case 0x13:      // Dutch
    case 0x14:      // Norwegian
    case 0x16:      // Portuguese
    case 0x1D:      // Swedish
    case 0x21:      // Indonesian
    case 0x2D:      // Basque
    case 0x36:      // Afrikaans
    case 0x38:      // Faroese
    case 0x3E:      // Malay
    case 0x41:      // Swahili
    case 0x56:      // Galician
        return 1252;
    default:
        return 0;
    }
}
