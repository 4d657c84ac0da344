// UTF-8 and code page 1251 conversions and lenient numbers on arbitrary bytes.
#include "common/Codecs.h"
#include "common/TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    // Every code page text survives the trip through UTF-8 and wide text.
    if (Utf8ToAnsiText(AnsiToUtf8Text(text)) != text)
        std::abort();
    if (WideToAnsi(AnsiToWide(text)) != text)
        std::abort();

    // Arbitrary bytes as UTF-8: one code page byte per decoded character at most.
    const std::string ansi = Utf8ToAnsiText(text);
    if (ansi.size() > size)
        std::abort();
    UpperCaseUtf8(text);
    std::string buffer(text);
    UpperCaseUtf8Buf(buffer);
    cp1251UpperCase(text);

    StrToIntOrZero(text);
    int value = 0;
    tryStrToInt(text, value);
    long long wide = 0;
    tryStrToInt64(text, wide);
    AnswerEndsWith(text.data(), text.size(), "KVORN_END_REQUEST");
    return 0;
}
