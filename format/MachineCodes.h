// The universal-function codes that act on the machine a format runs on rather
// than on the record: they start programs, load libraries, read, write or
// delete local files, or reach a server through the workstation's own
// connection. A program that runs formats it did not write (the test server
// runs its clients' formats; the fuzzers run made-up ones) keeps them from
// running. One list, so that a new code of that kind is refused everywhere.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string> &MachineTouchingCodes();
