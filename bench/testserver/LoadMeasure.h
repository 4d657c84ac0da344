// Loading a data folder into a test server core, as the benchmarks measure it:
// the time, and the peak memory against the bytes on disk.
#pragma once

#include "testserver/ServerCore.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace kvts::bench {

inline long procStatusKb(const char *key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// One load per iteration, each one's peak measured from its own start.
inline void measureLoad(benchmark::State &state, const QString &folder, double bytesOnDisk) {
    long peakKb = 0, baseKb = 0;
    for (auto _ : state) {
        // Give freed memory back and reset the peak, so that it measures this load only.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        baseKb = procStatusKb("VmRSS:");
        auto core = std::make_unique<ServerCore>();
        QString error;
        if (!core->open(folder, false, error))
            state.SkipWithError(error.toStdString().c_str());
        peakKb = procStatusKb("VmHWM:");
        benchmark::DoNotOptimize(core);
    }
    state.counters["disk_MB"] = bytesOnDisk / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakKb - baseKb) * 1024 / 1e6;
    state.counters["peak_per_disk"] = static_cast<double>(peakKb - baseKb) * 1024 / bytesOnDisk;
}

} // namespace kvts::bench
