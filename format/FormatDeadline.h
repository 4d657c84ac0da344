// A time bound on the format runs of one thread, for a program that runs
// formats it did not write (the test server runs its clients' formats): once
// the deadline has passed, a run stops at its next token with kFmtOutOfTime.
// A thread has no deadline unless one is set.
#pragma once

#include <chrono>

void SetFormatDeadline(std::chrono::steady_clock::time_point deadline);
void ClearFormatDeadline();
namespace formatdeadline {
// Whether the thread has a deadline; read inline, so that a run without one
// pays a test per token.
extern thread_local constinit bool set;
bool passed();
} // namespace formatdeadline

// True once the deadline has passed. The clock is read at the first call
// after SetFormatDeadline and then every 256th call, so a run pays for it
// once per 256 tokens.
inline bool FormatDeadlinePassed() {
    return formatdeadline::set && formatdeadline::passed();
}
