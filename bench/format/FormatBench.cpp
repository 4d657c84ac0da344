// Formatting 10,000 records with a typical brief format: the interpreter
// against a hand-written function that makes the same output.
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every iteration formats all these records, so the items processed are iterations times this
// count.
constexpr int kRecords = 10000;

// Ten statements: fields, subfields, literals, one repeat group, one condition.
const char *const kBrief = "!V700^a,\" \"V700^b,\": \"V200^a,\" / \"V200^e,(|; |+V10),"
                           "IF P(V20) THEN ' - 'V20,' руб.' FI,' #'MFN(6)";

// Record i gets 1 + i % 3 fields 10 and a field 20 only when i is even, so the repeat group and
// the condition both take each branch. For example, record index 1 has two fields 10 and no field
// 20.
std::vector<TStringList> makeRecords() {
    std::vector<TStringList> records(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        TStringList &r = records[static_cast<std::size_t>(i)];
        InitNewRecord(r);
        SetRecordMfn(r, i + 1);
        AddField(r, 700, 0, "^aИванов " + std::to_string(i) + "^bИ. И.");
        AddField(r, 200, 0, "^aОсновы библиотечного дела^eучебник^fсост. А. Петров");
        for (int k = 0; k < 1 + i % 3; ++k)
            AddField(r, 10, 0, "978-5-" + std::to_string(1000 + i) + "-" + std::to_string(k));
        if (i % 2 == 0)
            AddField(r, 20, 0, std::to_string(100 + i % 50));
        AddField(r, 210, 0, "^aМосква^cНаука^d2019");
        AddField(r, 606, 0, "^aБиблиотечное дело");
    }
    return records;
}

// First subfield with the code (either case) of a field text; empty when none.
std::string_view subfield(std::string_view text, char code) {
    // A code matches in either case through code - 32, so 'a' finds ^a and ^A. The value runs to
    // the next '^' or to the end of the text, and a '^' at the very end is passed over by the size
    // check.
    for (std::size_t i = text.find('^'); i != std::string_view::npos; i = text.find('^', i + 1)) {
        if (i + 1 < text.size() && (text[i + 1] == code || text[i + 1] == code - 32)) {
            std::string_view value = text.substr(i + 2);
            return value.substr(0, value.find('^'));
        }
    }
    return {};
}

// Follows kBrief one statement at a time. Fields are scanned from index 4 on, and the first four
// entries are never read as fields.
std::string handBrief(const TStringList &r) {
    std::string out;
    const auto &items = r.Items();
    for (std::size_t i = 4; i < items.size(); ++i)
        if (items[i].object == 700)
            out += subfield(items[i].text, 'a');
    // The space goes in only before the first field 700 and only when its ^b is not empty; the ^b
    // values of later fields 700 are joined with nothing between them.
    bool first = true;
    for (std::size_t i = 4; i < items.size(); ++i)
        if (items[i].object == 700) {
            const std::string_view b = subfield(items[i].text, 'b');
            if (first && !b.empty())
                out += ' ';
            out += b;
            first = false;
        }
    for (std::size_t i = 4; i < items.size(); ++i)
        if (items[i].object == 200) {
            const std::string_view a = subfield(items[i].text, 'a');
            if (!a.empty())
                out.append(": ").append(a);
            // Only the first field 200 counts, for ^a here and for ^e below.
            break;
        }
    for (std::size_t i = 4; i < items.size(); ++i)
        if (items[i].object == 200) {
            const std::string_view e = subfield(items[i].text, 'e');
            if (!e.empty())
                out.append(" / ").append(e);
            break;
        }
    // k counts the non-empty fields 10, so "; " goes before the second and each later one: three
    // fields give "a; b; c".
    int k = 0;
    for (std::size_t i = 4; i < items.size(); ++i)
        if (items[i].object == 10 && !items[i].text.empty()) {
            if (++k > 1)
                out += "; ";
            out += items[i].text;
        }
    // Matches IF P(V20): " - " and " руб." appear only when some field 20 is non-empty, and then
    // every field 20 text is appended.
    bool has20 = false;
    for (std::size_t i = 4; i < items.size(); ++i)
        has20 = has20 || (items[i].object == 20 && !items[i].text.empty());
    if (has20) {
        out += " - ";
        for (std::size_t i = 4; i < items.size(); ++i)
            if (items[i].object == 20)
                out += items[i].text;
        out += " руб.";
    }
    char mfn[16];
    // The MFN is zero-padded to six digits: MFN 42 gives " #000042".
    std::snprintf(mfn, sizeof mfn, " #%06d", GetRecordMfn(r));
    out += mfn;
    return out;
}

const std::vector<TStringList> &records() {
    // Built and checked once: if the interpreter fails on any record or differs from handBrief,
    // the program aborts, so no timings are reported for outputs that differ.
    static const std::vector<TStringList> all = [] {
        std::vector<TStringList> made = makeRecords();
        // Both ways must give the same text, or the comparison means nothing.
        const std::string prepared = PrepareFormatText("IBIS", kBrief);
        for (const TStringList &r : made) {
            TFormatRun run(r, "IBIS", prepared);
            if (run.Run() != 0 || run.output() != handBrief(r)) {
                std::fprintf(stderr, "interpreter and hand-written output differ:\n%s\n%s\n",
                             run.output().c_str(), handBrief(r).c_str());
                std::abort();
            }
        }
        return made;
    }();
    return all;
}

void BM_BriefInterpreter(benchmark::State &state) {
    // The format is prepared outside the loop, so only the runs are timed.
    const std::string prepared = PrepareFormatText("IBIS", kBrief);
    const auto &all = records();
    for (auto _ : state) {
        for (const TStringList &r : all) {
            TFormatRun run(r, "IBIS", prepared);
            run.Run();
            benchmark::DoNotOptimize(run.output());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BriefInterpreter)->Unit(benchmark::kMillisecond);

// This one passes the unprepared format text for each record, so whatever FormatRecordLocal does
// with it falls inside the timing.
void BM_BriefEntryPoint(benchmark::State &state) {
    const auto &all = records();
    TStringList lines;
    for (auto _ : state) {
        for (const TStringList &r : all)
            FormatRecordLocal(r, "IBIS", kBrief, lines);
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BriefEntryPoint)->Unit(benchmark::kMillisecond);

void BM_BriefHandWritten(benchmark::State &state) {
    const auto &all = records();
    for (auto _ : state) {
        for (const TStringList &r : all)
            benchmark::DoNotOptimize(handBrief(r));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BriefHandWritten)->Unit(benchmark::kMillisecond);

} // namespace
