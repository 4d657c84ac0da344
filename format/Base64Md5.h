// Base64 and the MD5 digest for the universal functions of formats: Base64 to
// embed pictures in pages, MD5 in hexadecimal for a text's digest. Both work on
// 8-bit byte strings and keep no state between calls.
#pragma once

#include <array>
#include <string>
#include <string_view>

using TMD5Digest = std::array<unsigned char, 16>;

// Standard Base64 with "=" padding on one line; an empty input gives "A===".
std::string EncodeBase64(std::string_view bytes);
// The MD5 digest of every byte of the string (zero bytes included).
void MD5OfString(std::string_view bytes, TMD5Digest &digest);
// 32 upper-case hexadecimal digits, bytes in order, high digit first.
std::string MD5DigestToHex(const TMD5Digest &digest);
