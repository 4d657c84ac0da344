// Reading RTF reports: megabytes per second at several sizes, to show that the
// time grows linearly with the size. A table report as the server's table
// outputs give them (also with headings over several columns), and a text
// report of formatted records.
#include "common/Codecs.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

// Creates one offscreen QGuiApplication for the whole process, the first time it is called. It is
// never deleted, and later calls do nothing.
void ensureApplication() {
    // These are static because QGuiApplication keeps references to argc and argv, which must stay
    // valid for its whole lifetime.
    static int argc = 1;
    static char name[] = "bench_rtf";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        // The platform must be set before the application is constructed, so no display is needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// Code page 1251 text with its letters as "\'hh" escapes.
std::string escaped(const char *utf8) {
    std::string out;
    // Bytes below 0x80 are copied as they are. Every other byte becomes a lowercase hex escape:
    // for example 0xE9 gives high nibble 14 and low nibble 9, so \'e9.
    for (const unsigned char byte : Utf8ToAnsiText(utf8)) {
        if (byte < 0x80) {
            out += char(byte);
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\'";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

// The colour table starts with the empty auto entry, so black is 1 and red is 2; the low rows'
// \cf2 refers to that red.
const char *const kHeader =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}"
    "{\\f1\\fswiss\\fcharset204 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
    "\r\n\\paperw11906\\paperh16838\\margl1134\\margr567\r\n";

// With groupHeadings, every tenth row is a heading over the last four columns,
// written as one wider cell as word processors write merged cells.
std::string tableReport(std::size_t bytes, bool groupHeadings = false) {
    // Sets single borders 10 twips wide on all four sides. This string is placed before each
    // \cellx.
    std::string border;
    for (const char *side : {"t", "l", "b", "r"})
        border += std::string("\\clbrdr") + side + "\\brdrs\\brdrw10";
    std::string rowDef = "\\trowd\\trgaph108\\trleft-108";
    // Five cells, with their right edges at 600, 5000, 6500, 8000 and 9500 twips.
    for (const int x : {600, 5000, 6500, 8000, 9500})
        rowDef += border + "\\cellx" + std::to_string(x);
    rowDef += "\r\n";
    // Two cells: the number cell up to 600, then one cell up to 9500 that covers the last four
    // columns.
    const std::string headingDef =
        "\\trowd\\trgaph108\\trleft-108" + border + "\\cellx600" + border + "\\cellx9500\r\n";
    const std::string discipline = escaped("Химия неорганическая, лекции и практика");
    std::string out = kHeader;
    out += "\\pard\\qc\\b\\f1\\fs28 " + escaped("Книгообеспеченность дисциплин") + "\\par\r\n";
    // Rows are added until the size reaches the target. The result goes past bytes by up to one
    // row plus the closing text.
    for (int n = 1; out.size() < bytes; ++n) {
        // A header row comes first, at n = 1, 501, 1001 and so on.
        if (n % 500 == 1) {
            out += rowDef + "\\pard\\intbl\\b\\f0\\fs20 N\\cell " + escaped("Дисциплина") +
                   "\\cell " + escaped("Студентов") + "\\cell " + escaped("Экземпляров") +
                   "\\cell " + escaped("Коэф.") + "\\cell\\row\r\n";
        }
        if (groupHeadings && n % 10 == 0)
            out += headingDef + "\\pard\\intbl\\cell\\b " + escaped("Кафедра химии") +
                   "\\b0\\cell\\row\r\n";
        const bool low = n % 7 == 0;
        // For example, n = 14 gives 34 students, 14 copies and coefficient 0.4. It is shown in red
        // because 14 % 7 == 0.
        out += rowDef + "\\pard\\intbl\\b0 " + std::to_string(n) + "\\cell " + discipline + " " +
               std::to_string(n) + "\\cell\\qr " + std::to_string(20 + n % 50) + "\\cell " +
               std::to_string(n % 90) + "\\cell " + (low ? "\\cf2 " : "") + "0." +
               std::to_string(n % 10) + (low ? "\\cf0" : "") + "\\cell\\row\r\n";
        // After rows 500, 1000 and so on, a plain paragraph ends the table, so the header at the
        // next row opens a new table.
        if (n % 500 == 0)
            out += "\\pard\\ql\\par\r\n";
    }
    out += "\\pard\\par}";
    return out;
}

std::string textReport(std::size_t bytes) {
    const std::string title = escaped("Химия : учебник для вузов");
    const std::string author = escaped("Иванов, И. И.");
    const std::string rest =
        escaped(" - 3-е изд. - М. : Наука, 2010. - 200 с. - ISBN 5-02-000000-0");
    std::string out = kHeader;
    // Each entry is a hanging-indent paragraph. It ends with a HYPERLINK field whose target
    // carries the entry number n.
    for (int n = 1; out.size() < bytes; ++n)
        out += "\\pard\\fi-360\\li360\\fs20 " + std::to_string(n) + ". \\b " + author + "\\b0  " +
               title + " / \\i " + author + "\\i0 " + rest + " {\\field{\\*\\fldinst HYPERLINK \"" +
               "kvorn:1,IBIS," + std::to_string(n) + "\"}{\\fldrslt " + escaped("запись") +
               "}}\\par\r\n";
    out += "}";
    return out;
}

// A new document is made for each iteration, so every read starts from an empty document. Bytes
// processed are iterations × the RTF size, which the library reports as a rate.
void readReport(benchmark::State &state, const std::string &rtf) {
    ensureApplication();
    for (auto _ : state) {
        QTextDocument document;
        readRtfAnsi(rtf, &document);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(rtf.size()));
}

void BM_ReadTableReport(benchmark::State &state) {
    readReport(state, tableReport(std::size_t(state.range(0))));
}
void BM_ReadSpannedTableReport(benchmark::State &state) {
    readReport(state, tableReport(std::size_t(state.range(0)), true));
}
void BM_ReadTextReport(benchmark::State &state) {
    readReport(state, textReport(std::size_t(state.range(0))));
}

// The document is built once, outside the timed loop, so only writeRtf is measured. Bytes are
// counted from the size of the output.
void BM_WriteTableReport(benchmark::State &state) {
    ensureApplication();
    QTextDocument document;
    readRtfAnsi(tableReport(std::size_t(state.range(0))), &document);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string rtf = writeRtf(&document);
        size = rtf.size();
        benchmark::DoNotOptimize(rtf.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

} // namespace

// The sizes are 256 KiB (262144 bytes), 1 MiB and 4 MiB, so the rates show whether the time grows
// linearly.
BENCHMARK(BM_ReadTableReport)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSpannedTableReport)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextReport)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTableReport)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
