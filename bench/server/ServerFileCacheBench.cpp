// A cached server file read: no request, only the lookup and the copy of the
// file's lines. The request window does not exist here, so a read that needed
// the server would fail and stop the benchmark.
#include "server/ServerFiles.h"

#include <benchmark/benchmark.h>

static void BM_CachedTextFileRead(benchmark::State &state) {
    ClearServerFileCache();
    // A realistic cache: a few hundred files, the one read a small menu.
    TStringList menu;
    for (int i = 0; i < 12; ++i)
        menu.Append(std::to_string(i) + " - Пункт меню номер " + std::to_string(i));
    for (int i = 0; i < 300; ++i)
        FileCache().PutText(TServerFileCache::Key("10.VUZ.file" + std::to_string(i) + ".mnu"),
                            menu);
    FileCache().PutText(TServerFileCache::Key("10.VUZ.menu.mnu"), menu);
    TStringList lines;
    for (auto _ : state) {
        if (GetServerTextFile("10", "vuz", "Menu.mnu", lines) != 1) {
            state.SkipWithError("the read went to the server");
            break;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines.Count();
}
BENCHMARK(BM_CachedTextFileRead);
