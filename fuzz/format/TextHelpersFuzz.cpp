// Feeds arbitrary bytes to the text helpers that read record and server text:
// none may crash, hang or read out of bounds, and the inverse pairs must agree.
#include "common/KeyboardLayout.h"
#include "common/StringList.h"
#include "common/TextEscapes.h"
#include "common/WordEndings.h"
#include "format/Base64Md5.h"
#include "format/NumberRanges.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    // The first newline splits the input: the text before it is first and the text after it is
    // second; with no newline, first is the whole input and second is empty.
    const auto split = input.find('\n');
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : input.substr(split + 1);

    // Built once per process and reused for every input: the twelve Russian month names in
    // calendar order.
    static const TStringList months = [] {
        TStringList m;
        for (const char *name : {"январь", "февраль", "март", "апрель", "май", "июнь", "июль",
                                 "август", "сентябрь", "октябрь", "ноябрь", "декабрь"})
            m.Append(name);
        return m;
    }();
    // The normaliser sees the same two texts with the month list under both last-argument values,
    // then with no list at all.
    NormalizeNumberRanges(&months, first, second, 1);
    NormalizeNumberRanges(&months, first, second, 0);
    NormalizeNumberRanges(nullptr, first, second, 1);

    // Both round trips must give back arbitrary bytes exactly; the abort makes the fuzzer report
    // the input.
    if (UrlDecodeText(UrlEncodeText(input)) != input || HexToText(TextToHex(input)) != input)
        std::abort();
    // The decoders also get the raw input, which need not be well-formed encoded text.
    UrlDecodeText(input);
    UrlDecodeTextMy(input);
    HtmlUnescape(input);
    HexToText(input);
    DoubleBackslashes(input, 0);
    DoubleBackslashes(input, 1);
    SwitchTextLayout(input);
    InvertTextCase(input);
    GetRussianEndingLength(input);
    TStringList words;
    // Both splitters write into the same list, and no result from here on is checked: only
    // crashes, hangs and bad reads count.
    SplitIntoWords(input, first, {}, true, nullptr, words);
    SplitIntoWordsMy(input, {}, true, nullptr, words);
    EncodeBase64(input);
    TMD5Digest digest{};
    MD5OfString(input, digest);
    return 0;
}
