// The main function of a benchmark program that needs a QApplication.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// Runs the program's benchmarks on the offscreen platform unless another is set.
inline int runWidgetBenchmarks(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
