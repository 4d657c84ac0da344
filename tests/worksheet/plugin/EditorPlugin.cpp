// A plug-in library for the record-entry library's tests: one function per
// result kind, result-1 answers that are no record, one that answers garbage
// past its buffer, and one that echoes its input and request code.
#include <cstring>
#include <string>

namespace {

int answer(char *output, int size, const std::string &text, int result) {
    std::strncpy(output, text.c_str(), static_cast<std::size_t>(size));
    return result;
}

} // namespace

extern "C" {

// A whole record in wire form, its four head lines and fields 200 and 700
// (line breaks as 0x1F 0x1E).
__attribute__((visibility("default"))) int WholeRecord(const char *, char *output, int size) {
    return answer(output, size,
                  "0\x1f\x1e"
                  "1#0\x1f\x1e"
                  "0#1\x1f\x1e"
                  "0#{G}\x1f\x1e"
                  "200#Новое заглавие\x1f\x1e"
                  "700#Автор",
                  1);
}

// Result 1 with an empty buffer, and with a message instead of a record.
__attribute__((visibility("default"))) int EmptyRecord(const char *, char *output, int size) {
    return answer(output, size, "", 1);
}
__attribute__((visibility("default"))) int NotARecord(const char *, char *output, int size) {
    return answer(output, size, "Запись не найдена", 1);
}

// One field made of subfields.
__attribute__((visibility("default"))) int OneField(const char *, char *output, int size) {
    return answer(output, size, "^aX^bY^zZ", 2);
}

// Two lines that become new rows or occurrences.
__attribute__((visibility("default"))) int TwoLines(const char *, char *output, int size) {
    return answer(output, size, "first\r\nsecond", 3);
}

// The input and the request code the function was given, as one field.
__attribute__((visibility("default"))) int Echo(const char *input, char *output, int size) {
    return answer(output, size, std::string(input) + "|" + output, 2);
}

// Writes over its whole buffer, the last byte included, with no terminator,
// and returns a result no caller knows.
__attribute__((visibility("default"))) int Garbage(const char *, char *output, int size) {
    std::memset(output, 'x', static_cast<std::size_t>(size) + 1);
    return 77;
}
}
