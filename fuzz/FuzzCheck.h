// What the fuzz targets share: a property of the code under test that does not
// hold ends the run, so that the fuzzer reports the input.
#pragma once

#include <cstdlib>

inline void FuzzCheck(bool condition) {
    if (!condition)
        std::abort();
}
