// GetSubfield over typical fields, counting heap allocations per call.
#include "common/TextUtils.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long long> allocations{0};
}

// Counts every allocation of the benchmark binary.
void *operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Probe {
    std::string field;
    std::string code;
};

const std::vector<Probe> &probes() {
    static const std::vector<Probe> list = {
        {"^A\xCA\xED\xE8\xE3\xE0^B\xEF\xEE\xE4 \xF0\xE5\xE4^C2024^D\xCC\xEE\xF1\xEA\xE2\xE0", "c"},
        {"^A\xCA\xED\xE8\xE3\xE0^B\xEF\xEE\xE4 \xF0\xE5\xE4^C2024^D\xCC\xEE\xF1\xEA\xE2\xE0", "D"},
        {"^a\xC8\xE2\xE0\xED\xEE\xE2^b\xC8.\xC8.^g\xC8\xE2\xE0\xED "
         "\xC8\xE2\xE0\xED\xEE\xE2\xE8\xF7",
         "g"},
        // A value longer than the short-string buffer: its result needs the heap.
        {"^A\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xF7\xED\xEE\xE5 \xE4\xE5\xEB\xEE "
         "\xE8 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xEE\xE2\xE5\xE4\xE5\xED\xE8\xE5^B2",
         "a"},
        {"^L\xCC\xC3\xD3^O2^A\xD4\xE8\xE7\xE8\xEA\xE0^F\xEE\xF7\xED\xE0\xFF^V21^C5^N25", "n"},
        {"plain text without subfields", "a"},
        {"^X1^Y2^Z3", "q"},
    };
    return list;
}

void BM_GetSubfield(benchmark::State &state) {
    const auto &list = probes();
    std::size_t i = 0;
    long long calls = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        const Probe &p = list[i];
        i = i + 1 == list.size() ? 0 : i + 1;
        std::string value = GetSubfield(p.field, p.code);
        benchmark::DoNotOptimize(value.data());
        ++calls;
    }
    const long long made = allocations.load() - before;
    // Allocations per call: only results too long for the string's own buffer
    // allocate, once each (one probe in seven here).
    state.counters["allocs_per_call"] = static_cast<double>(made) / static_cast<double>(calls);
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetSubfield)->Iterations(1000000);

} // namespace
