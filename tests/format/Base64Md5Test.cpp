/*
 * Checks EncodeBase64 against fixed vectors and Qt's toBase64, and the MD5 helpers against known
 * digests and QCryptographicHash over many lengths.
 */
#include "format/Base64Md5.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Digests the bytes into a zero-initialised TMD5Digest and renders it as hex; the expected strings
// below are upper-case hex.
std::string md5Hex(std::string_view bytes) {
    TMD5Digest digest{};
    MD5OfString(bytes, digest);
    return MD5DigestToHex(digest);
}

} // namespace

TEST(Base64Md5, Base64) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"abc", "YWJj"},        {"ab", "YWI="},       {"a", "YQ=="},
        {"", "A==="},           {"abcd", "YWJjZA=="}, {std::string("\0\xFF\xFE", 3), "AP/+"},
        {"Man is", "TWFuIGlz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeBase64(c.in), c.out) << c.in;
    // Longer inputs stay on one line and agree with the standard encoding.
    std::string bytes;
    // The char cast wraps i * 7, so the bytes cover many values; 1000 is not a multiple of 3, so
    // the last group is padded with "==".
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i * 7);
    EXPECT_EQ(EncodeBase64(bytes), QByteArray(bytes.data(), 1000).toBase64().toStdString());
}

TEST(Base64Md5, Md5) {
    EXPECT_EQ(md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5Hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
    EXPECT_EQ(
        md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "57EDF4A22BE3C955AC49DA2E2107B67A");
    // Zero bytes are digested with the rest.
    EXPECT_NE(md5Hex(std::string("a\0b", 3)), md5Hex("a"));
    // Every length around the block and padding edges agrees with Qt's MD5.
    std::string text;
    // The text grows by one byte after each check, so lengths 0 to 199 are compared; ASSERT stops
    // at the first length that disagrees.
    for (int n = 0; n < 200; ++n) {
        // Qt's digest is turned into upper-case hex to match the form MD5DigestToHex returns.
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                     QCryptographicHash::Md5)
                .toHex()
                .toUpper();
        ASSERT_EQ(md5Hex(text), expected.toStdString()) << n;
        text += static_cast<char>(n * 13);
    }
}
