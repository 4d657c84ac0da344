// Reading a record answer of 1,000 fields and packing it back to a wire text,
// against splitting the same bytes into lines with memchr.
#include "common/RecordList.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kFields = 1000;

// Ten header lines, the return code, "MFN#status", version, GUID and the fields,
// shaped like catalogue fields: a tag, "#", subfields of a few dozen bytes.
const std::string &answerBytes() {
    static const std::string bytes = [] {
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += "header" + std::to_string(i) + "\r\n";
        s += "0\r\n1234#0\r\n0#7\r\n2147483647#{6F9619FF-8B86-D011-B42D-00C04FC964FF}\r\n";
        for (int i = 0; i < kFields; ++i) {
            s += std::to_string(100 + i % 900) + "#";
            s += "^A\xCA\xED\xE8\xE3\xE0 " + std::to_string(i) +
                 "^B\xEF\xEE\xE4 "
                 "\xF0\xE5\xE4\xE0\xEA\xF6\xE8\xE5\xE9^C2024^D\xCC\xEE\xF1\xEA\xE2\xE0";
            if (i % 3 == 0)
                s += "^E\xE4\xEE\xEF\xEE\xEB\xED\xE8\xF2\xE5\xEB\xFC\xED\xEE";
            s += "\r\n";
        }
        return s;
    }();
    return bytes;
}

void perField(benchmark::State &state) {
    state.counters["per_field"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFields,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answerBytes().size()));
}

void BM_ParseRecordAnswerAndPack(benchmark::State &state) {
    const std::string &bytes = answerBytes();
    TStringList answer;
    TStringList record;
    for (auto _ : state) {
        answer.SetText(bytes);
        ParseRecordAnswer(answer, record);
        std::string wire = RecordToWireText(record);
        benchmark::DoNotOptimize(wire.data());
    }
    perField(state);
}
BENCHMARK(BM_ParseRecordAnswerAndPack);

// The same as the record reader runs it: the answer list is given away, so the
// field texts move into the record instead of being copied.
void BM_ParseMovedRecordAnswerAndPack(benchmark::State &state) {
    const std::string &bytes = answerBytes();
    TStringList answer;
    TStringList record;
    for (auto _ : state) {
        answer.SetText(bytes);
        ParseRecordAnswer(std::move(answer), record);
        std::string wire = RecordToWireText(record);
        benchmark::DoNotOptimize(wire.data());
    }
    perField(state);
}
BENCHMARK(BM_ParseMovedRecordAnswerAndPack);

// The split of the answer into lines alone.
void BM_AnswerSetText(benchmark::State &state) {
    TStringList answer;
    for (auto _ : state) {
        answer.SetText(answerBytes());
        benchmark::DoNotOptimize(answer.Count());
    }
    perField(state);
}
BENCHMARK(BM_AnswerSetText);

// The same, from an answer already split into lines (as the request cycle hands it over).
void BM_ParseRecordAnswerOnly(benchmark::State &state) {
    TStringList answer;
    answer.SetText(answerBytes());
    TStringList record;
    for (auto _ : state) {
        ParseRecordAnswer(answer, record);
        benchmark::DoNotOptimize(record.Count());
    }
    perField(state);
}
BENCHMARK(BM_ParseRecordAnswerOnly);

// Reading and packing from the answer list the request cycle hands over.
void BM_ParseAndPackFromAnswerList(benchmark::State &state) {
    TStringList answer;
    answer.SetText(answerBytes());
    TStringList record;
    for (auto _ : state) {
        ParseRecordAnswer(answer, record);
        std::string wire = RecordToWireText(record);
        benchmark::DoNotOptimize(wire.data());
    }
    perField(state);
}
BENCHMARK(BM_ParseAndPackFromAnswerList);

void BM_PackRecordOnly(benchmark::State &state) {
    TStringList answer;
    answer.SetText(answerBytes());
    TStringList record;
    ParseRecordAnswer(answer, record);
    for (auto _ : state) {
        std::string wire = RecordToWireText(record);
        benchmark::DoNotOptimize(wire.data());
    }
    perField(state);
}
BENCHMARK(BM_PackRecordOnly);

// Baselines: a plain memchr split into views, and into owned strings.
template <typename Line> void memchrSplit(benchmark::State &state) {
    const std::string &bytes = answerBytes();
    std::vector<Line> lines;
    for (auto _ : state) {
        lines.clear();
        const char *p = bytes.data();
        const char *end = p + bytes.size();
        while (p < end) {
            const auto *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
            const char *lineEnd = nl ? nl : end;
            lines.emplace_back(p, lineEnd - p - (lineEnd > p && lineEnd[-1] == '\r'));
            p = lineEnd + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    perField(state);
}

void BM_MemchrSplitViews(benchmark::State &state) {
    memchrSplit<std::string_view>(state);
}
BENCHMARK(BM_MemchrSplitViews);

void BM_MemchrSplitStrings(benchmark::State &state) {
    memchrSplit<std::string>(state);
}
BENCHMARK(BM_MemchrSplitStrings);

} // namespace
