#include "format/Base64Md5.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The MD5 context of RFC 1321: state words, the bit count (low word first)
// and the block buffer.
struct MD5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];
    unsigned char buffer[64];
};

constexpr std::uint32_t rotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (~x & z);
}
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & z) | (y & ~z);
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// The sine-derived constants T[i] = floor(2^32 * |sin(i + 1)|).
constexpr std::uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void md5Transform(std::uint32_t state[4], const unsigned char block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
               std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        std::uint32_t f = 0;
        int k = 0;
        switch (round) {
        case 0:
            f = F(b, c, d);
            k = step;
            break;
        case 1:
            f = G(b, c, d);
            k = (5 * step + 1) % 16;
            break;
        case 2:
            f = H(b, c, d);
            k = (3 * step + 5) % 16;
            break;
        default:
            f = I(b, c, d);
            k = (7 * step) % 16;
            break;
        }
        const std::uint32_t next = b + rotateLeft(a + f + x[k] + kT[step], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5Init(MD5Context &ctx) {
    ctx.count[0] = ctx.count[1] = 0;
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
}

void md5Update(MD5Context &ctx, const unsigned char *input, std::size_t length) {
    std::size_t index = (ctx.count[0] >> 3) & 0x3F;
    const std::uint64_t bits =
        (std::uint64_t(ctx.count[1]) << 32 | ctx.count[0]) + std::uint64_t(length) * 8;
    ctx.count[0] = static_cast<std::uint32_t>(bits);
    ctx.count[1] = static_cast<std::uint32_t>(bits >> 32);
    const std::size_t partLength = 64 - index;
    std::size_t i = 0;
    if (length >= partLength) {
        std::memcpy(ctx.buffer + index, input, partLength);
        md5Transform(ctx.state, ctx.buffer);
        for (i = partLength; i + 63 < length; i += 64)
            md5Transform(ctx.state, input + i);
        index = 0;
    }
    if (length > i)
        std::memcpy(ctx.buffer + index, input + i, length - i);
}

void md5Final(MD5Context &ctx, TMD5Digest &digest) {
    unsigned char bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = static_cast<unsigned char>(ctx.count[0] >> (8 * i));
        bits[i + 4] = static_cast<unsigned char>(ctx.count[1] >> (8 * i));
    }
    static const unsigned char padding[64] = {0x80};
    const std::size_t index = (ctx.count[0] >> 3) & 0x3F;
    md5Update(ctx, padding, index < 56 ? 56 - index : 120 - index);
    md5Update(ctx, bits, 8);
    for (int i = 0; i < 16; ++i)
        digest[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(ctx.state[i / 4] >> (8 * (i % 4)));
    std::memset(&ctx, 0, sizeof ctx);
}

} // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string input(bytes);
    std::size_t pad = 0;
    while (input.size() < 3 || input.size() % 3 != 0) {
        input += '\0';
        ++pad;
    }
    std::string out;
    out.reserve(input.size() / 3 * 4);
    for (std::size_t i = 0; i < input.size(); i += 3) {
        const std::uint32_t group = std::uint32_t(static_cast<unsigned char>(input[i])) << 16 |
                                    std::uint32_t(static_cast<unsigned char>(input[i + 1])) << 8 |
                                    std::uint32_t(static_cast<unsigned char>(input[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kBase64Alphabet[(group >> shift) & 0x3F];
    }
    out.replace(out.size() - pad, pad, pad, '=');
    return out;
}

void MD5OfString(std::string_view bytes, TMD5Digest &digest) {
    MD5Context ctx;
    md5Init(ctx);
    md5Update(ctx, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    md5Final(ctx, digest);
}

std::string MD5DigestToHex(const TMD5Digest &digest) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (const unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}
