#include "format/Base64Md5.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace {

QByteArray bytesOf(std::string_view text) {
    return QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::string EncodeBase64(std::string_view bytes) {
    // The one difference from the standard: an empty input is encoded as three
    // zero bytes with all three of their characters replaced by "=".
    if (bytes.empty())
        return "A===";
    return bytesOf(bytes).toBase64().toStdString();
}

void MD5OfString(std::string_view bytes, TMD5Digest &digest) {
    const QByteArray hash = QCryptographicHash::hash(bytesOf(bytes), QCryptographicHash::Md5);
    std::copy_n(hash.constData(), digest.size(), digest.begin());
}

std::string MD5DigestToHex(const TMD5Digest &digest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (const unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}
