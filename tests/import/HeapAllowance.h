// Ends this process the moment the heap it took after a point passes an
// allowance: what a bounded child measures is the memory its work allocates,
// never the address space that thread stacks, malloc arenas or a sanitizer's
// shadow reserve. HeapAllowance.cpp counts the heap through the sanitizer's
// allocation hooks in a sanitizer build, and through a malloc of this test
// program's own (forwarding to the C library's) in any other, so both builds
// measure the same thing.
#pragma once

#include <cstdint>

// From now on, once the bytes allocated (less those freed) pass `bytes`, the
// process ends at once with `exitCode`.
void limitHeapFromNow(std::int64_t bytes, int exitCode);
