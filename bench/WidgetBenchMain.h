// The main function of a benchmark program that needs a QApplication.
#pragma once

#include "viewer/ui/NavigatorSchemes.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// Runs the program's benchmarks on the offscreen platform unless another is
// set. The web views start as the workstation starts them: Chromium's sandbox
// off only for root (which it refuses), without a GPU, the schemes registered
// before the application exists.
inline int runWidgetBenchmarks(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PrepareWebEngineSandbox();
    QuietWebEngineLog();
    RegisterNavigatorSchemes();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
