/*
 * Set and Clear replace the thread's whole state and the inline flag together; once reached, the
 * deadline stays passed until the next Set.
 */
#include "format/FormatDeadline.h"

namespace {

struct Deadline {
    bool set = false;
    bool passed = false;
    unsigned calls = 0;
    std::chrono::steady_clock::time_point at;
};

thread_local Deadline deadline;

} // namespace

namespace formatdeadline {
thread_local constinit bool set = false;
} // namespace formatdeadline

void SetFormatDeadline(std::chrono::steady_clock::time_point at) {
    deadline = Deadline{true, false, 0, at};
    formatdeadline::set = true;
}

void ClearFormatDeadline() {
    deadline = Deadline{};
    formatdeadline::set = false;
}

bool formatdeadline::passed() {
    if (!deadline.set || deadline.passed)
        return deadline.passed;
    // calls counts up from 0, so the clock is read on calls 0, 256, 512 and so on.
    if ((deadline.calls++ & 255u) == 0)
        deadline.passed = std::chrono::steady_clock::now() >= deadline.at;
    return deadline.passed;
}
