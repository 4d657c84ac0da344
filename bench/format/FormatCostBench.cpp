// Formats whose cost grows with the record or with the passes of a repeat
// group: each must stay linear in its occurrences or passes, and a list of
// number ranges must stay within its total. The argument is the number of
// occurrences (passes) or of ranges.
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

TStringList recordWith(int occurrences) {
    TStringList r;
    InitNewRecord(r);
    SetRecordMfn(r, 1);
    AddField(r, 200, 0, "^aTitle");
    for (int i = 0; i < occurrences; ++i)
        AddField(r, 10, 0, "^a" + std::to_string(i) + "^bx");
    AddField(r, 700, 0, "^aAuthor");
    return r;
}

// One run of the format per iteration, the global variables emptied first;
// passes > 0 sets the loop limit of repeat groups.
void runFormat(benchmark::State &state, const std::string &format, int occurrences,
               int passes = 0) {
    const TStringList record = recordWith(occurrences);
    const std::string prepared = PrepareFormatText("IBIS", format);
    for (auto _ : state) {
        state.PauseTiming();
        ResetFormatter();
        if (passes > 0)
            Formatter().maxCycle = passes;
        state.ResumeTiming();
        TFormatRun run(record, "IBIS", prepared);
        benchmark::DoNotOptimize(run.Run());
        benchmark::DoNotOptimize(run.output());
    }
    state.SetComplexityN(occurrences);
}

// A repeat group over the occurrences of a field.
void BM_RepeatGroupOccurrences(benchmark::State &state) {
    runFormat(state, "(v10^a+|; |)", static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RepeatGroupOccurrences)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A group whose pass inserts a line at the top of a variable: a variable of as
// many lines as passes.
void BM_VariableInsertPerPass(benchmark::State &state) {
    runFormat(state, "(v10,&uf('+7U3,1#x'))", static_cast<int>(state.range(0)));
}
BENCHMARK(BM_VariableInsertPerPass)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A group that appends a line to a variable and reads the pass's line back:
// its output keeps the group going up to the loop limit, the argument.
void BM_VariableAppendAndReadPerPass(benchmark::State &state) {
    const int passes = static_cast<int>(state.range(0));
    runFormat(state, "(&uf('+7U3#x'),&uf('+7R3'))", 0, passes);
}
BENCHMARK(BM_VariableAppendAndReadPerPass)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The fuzzer's case: the union of a growing variable with another one on
// every pass, up to the loop limit (its output grows with the passes, so the
// run writes the square of them in bytes).
void BM_VariableUnionPerPass(benchmark::State &state) {
    const int passes = static_cast<int>(state.range(0));
    runFormat(state, "(v10,&uf('+1A3#4'),&uf('+7U3,1#x'))", 1, passes);
}
BENCHMARK(BM_VariableUnionPerPass)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The fuzzer's case through the entry point: each pass inserts a line into a
// variable and writes its union with an empty one, until the output limit
// stops the group; the output's lines are then split as every caller gets them.
void BM_FuzzerUnionGroupEntryPoint(benchmark::State &state) {
    const TStringList record = recordWith(0);
    TStringList lines;
    for (auto _ : state) {
        state.PauseTiming();
        ResetFormatter();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            FormatRecordLocal(record, "IBIS", "(&uf('+7U3,3#x'),&uf('+1A3#4'))", lines));
    }
    state.counters["lines"] = lines.Count();
}
BENCHMARK(BM_FuzzerUnionGroupEntryPoint)->Unit(benchmark::kMillisecond)->Iterations(2);

// The union of two variables of n lines each, half of them shared.
void BM_VariableUnionOfLongVariables(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::string a, b;
    for (int i = 0; i < n; ++i) {
        a += "line " + std::to_string(i) + "\r\n";
        b += "LINE " + std::to_string(i + n / 2) + "\r\n";
    }
    const TStringList record = recordWith(0);
    for (auto _ : state) {
        state.PauseTiming();
        ResetFormatter();
        Formatter().globalVariables.Clear();
        for (const std::string &text : {std::string(), std::string(), std::string(), a, b})
            Formatter().globalVariables.Append(text);
        RebuildGlobalVariables();
        state.ResumeTiming();
        TFormatRun run(record, "IBIS", "&uf('+1A3#4')");
        benchmark::DoNotOptimize(run.Run());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_VariableUnionOfLongVariables)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// "V" over ranges of 99,999 numbers each, with different prefixes so that
// none repeats another.
void BM_NumberRangesExpanded(benchmark::State &state) {
    std::string list;
    for (int i = 0; i < state.range(0); ++i)
        list += std::string(list.empty() ? "" : ",") + static_cast<char>('a' + i) + "1-99999";
    runFormat(state, "&uf('V" + list + "')", 0);
}
BENCHMARK(BM_NumberRangesExpanded)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
