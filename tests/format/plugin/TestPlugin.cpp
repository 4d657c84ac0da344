// A plug-in library for the tests of the universal function "+8": functions
// with the plug-in signature (input, output buffer, capacity).
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern "C" {

// Writes "echo:" and the input.
__attribute__((visibility("default"))) int Echo(const char *input, char *output, int size) {
    std::snprintf(output, static_cast<std::size_t>(size) + 1, "echo:%s", input);
    return 0;
}

// Asks twice for a larger buffer, then writes how often it was called and the
// capacity it got.
__attribute__((visibility("default"))) int GrowTwice(const char *, char *output, int size) {
    static int calls = 0;
    if (++calls < 3)
        return -1;
    std::snprintf(output, static_cast<std::size_t>(size) + 1, "calls=%d size=%d", calls, size);
    calls = 0;
    return 1;
}

// Fails inside after writing part of its output.
__attribute__((visibility("default"))) int Throws(const char *, char *output, int) {
    std::strcpy(output, "partial");
    throw std::runtime_error("plug-in failure");
}
}
