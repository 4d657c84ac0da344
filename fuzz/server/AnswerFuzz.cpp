// Garbage answers: the check and the binary split must end every input as an
// accepted answer, -1112 or -2222, never a crash or a hang. The first byte
// picks the tunnel and the blocking transport.
#include "server/AnswerCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const bool tunnel = data[0] & 1;
    const bool blocking = data[0] & 2;
    const std::string_view received(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string text, binary;
    TStringList lines;
    const int code = takeAnswer(received, {"123456", "7", tunnel, blocking}, text, binary, lines);
    if (code != 0 && code != kAnswerLengthError && code != kAnswerHeaderError)
        std::abort();
    if (blocking && code == kAnswerHeaderError)
        std::abort();
    if (binary.size() > received.size())
        std::abort();
    if (code != 0 && (text != std::to_string(code) || lines.Count() != 1))
        std::abort();
    TStringList answer;
    fillAnswerList(answer, text, code == 0 ? 10 : 0);
    if (code == 0 &&
        (lines[1] != "123456" || lines[2] != "7" || answer.Count() != lines.Count() - 10))
        std::abort();
    return 0;
}
