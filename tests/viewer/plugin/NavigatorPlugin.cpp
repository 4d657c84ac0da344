// A plug-in library for the navigator's tests: functions with the plug-in
// signature (input, output buffer, capacity).
#include <cstdio>

extern "C" {

// A page that shows the input.
__attribute__((visibility("default"))) int Page(const char *input, char *output, int size) {
    std::snprintf(output, static_cast<std::size_t>(size) + 1, "<p>plug-in: %s</p>", input);
    return 1;
}

// Writes output but answers 0: nothing is shown.
__attribute__((visibility("default"))) int Silent(const char *, char *output, int size) {
    std::snprintf(output, static_cast<std::size_t>(size) + 1, "ignored");
    return 0;
}
}
