// A user-mode plug-in library for the main window's tests: functions with the
// plug-in signature that record what they were given, and getters the tests
// reach through the same loaded library.
#include <cstring>
#include <string>

namespace {
std::string recordedInput;
int recordedSize = -1;
int calls = 0;
} // namespace

extern "C" {

// Keeps the input and the size, and answers "seen" and the number of calls.
__attribute__((visibility("default"))) int Record(const char *input, char *output, int size) {
    recordedInput = input;
    recordedSize = size;
    ++calls;
    const std::string answer = "seen\r\n" + std::to_string(calls);
    std::strncpy(output, answer.c_str(), static_cast<std::size_t>(size));
    return 1;
}

// Fills every byte of the buffer, its last one included, and writes no terminator.
__attribute__((visibility("default"))) int FillAll(const char *, char *output, int size) {
    ++calls;
    std::memset(output, 'x', static_cast<std::size_t>(size) + 1);
    return 0;
}

__attribute__((visibility("default"))) const char *RecordedInput() {
    return recordedInput.c_str();
}

__attribute__((visibility("default"))) int RecordedSize() {
    return recordedSize;
}

__attribute__((visibility("default"))) int Calls() {
    return calls;
}
}
