// Style-mark and link-mark conversion of long RTF and HTML outputs: the time
// should grow linearly with the output's length.
#include "common/RecordList.h"
#include "format/OutputMarkup.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Appends a fixed run of style marks until the text reaches at least length, so it may exceed
// length by less than one run; the start text counts toward the length.
std::string makeOutput(const char *start, std::size_t length) {
    std::string text = start;
    while (text.size() < length)
        text += "[[b]]Иванов[[/b]] [[c6]]учебник[[/c]] [[12]] [[s10]]стр.[[/s]] .. ";
    return text;
}

void BM_ConvertTagsToRtf(benchmark::State &state) {
    const std::string source = makeOutput("{\\rtf1 ", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Each iteration works on a fresh copy of the prebuilt source, so no conversion sees an
        // earlier iteration's result.
        std::string text = source;
        ConvertTagsToRtf(text);
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}
// Lengths 10,000, 100,000 and 1,000,000; Complexity() fits the times against these target lengths.
BENCHMARK(BM_ConvertTagsToRtf)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity();

void BM_PostPassesHtml(benchmark::State &state) {
    const std::string source = makeOutput("</>", static_cast<std::size_t>(state.range(0)));
    // The record with MFN 42 is built once, outside the timed loop, for the link-mark pass.
    TStringList record;
    InitNewRecord(record);
    SetRecordMfn(record, 42);
    for (auto _ : state) {
        std::string text = source;
        // All three passes run in this order and are timed together on every iteration.
        ConvertTagsToRtf(text);
        ExpandOutputLinkMarks(text, record);
        TidyPunctuation(text);
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PostPassesHtml)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity();

} // namespace
