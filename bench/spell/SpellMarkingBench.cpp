// Marking the misspelt words of a record display, as the worksheet editor does
// after each refresh: an HTML page and a rich text, a record of about 10 KB
// and very large displays of 65,000 and 650,000 characters on one line with a
// misspelt word every dozen characters. The HTML marking is linear: ten times
// the text takes about ten times the time. The rich text's marks each cost a
// look-up in the document's own fragment tree, so there ten times the text
// takes somewhat more. The speller is made once (by the first iteration), as
// in the editor.
#include "spell/SpellMarking.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_spell";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// About 10 KB of a formatted record: descriptions with a few misspelt words.
QString displayText(bool html) {
    const QString line =
        QStringLiteral("Иванов И. И. Основы библиотечного дела : учебник для вузов / "
                       "под ред. П. П. Петрова. - 3-е изд., перераб. и доп. - Москва : "
                       "Наука, 2020. - 456 с. - ISBN 978-5-02-040000-0. Книгга учебнаая");
    QString text;
    while (text.size() < 10 * 1024)
        text += html ? QStringLiteral("<p title=\"запись\">") + line + QStringLiteral("</p>\r\n")
                     : line + QStringLiteral("\n");
    return text;
}

// A display of the given length on one line, as a formatted record often is:
// a misspelt word about every 13 characters, and in HTML a tag around every
// sentence.
QString largeDisplayText(qsizetype length, bool html) {
    const QString sentence = QStringLiteral("Книгга учебнаая по библиотечнаму делу, 2020. ");
    const QString part =
        html ? QStringLiteral("<span title=\"запись\">") + sentence + QStringLiteral("</span>")
             : sentence;
    QString text;
    text.reserve(length + part.size());
    while (text.size() < length)
        text += part;
    text.truncate(length);
    return text;
}

void BM_MarkHtmlDisplay(benchmark::State &state) {
    ensureApplication();
    THTMLSpellCheckerEx checker;
    const QString page = displayText(true);
    checker.CheckSpelling(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(checker.CheckSpelling(page));
}
BENCHMARK(BM_MarkHtmlDisplay)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly();

void BM_MarkRichDisplay(benchmark::State &state) {
    ensureApplication();
    TTntSpellCheckerEx checker;
    const QString text = displayText(false);
    {
        QTextDocument warm;
        warm.setPlainText(text);
        checker.CheckSpelling(warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTextDocument document;
        document.setPlainText(text);
        state.ResumeTiming();
        checker.CheckSpelling(document);
    }
}
BENCHMARK(BM_MarkRichDisplay)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly();

void BM_MarkLargeHtmlDisplay(benchmark::State &state) {
    ensureApplication();
    THTMLSpellCheckerEx checker;
    const QString page = largeDisplayText(state.range(0), true);
    checker.CheckSpelling(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(checker.CheckSpelling(page));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MarkLargeHtmlDisplay)
    ->Arg(65000)
    ->Arg(650000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_MarkLargeRichDisplay(benchmark::State &state) {
    ensureApplication();
    TTntSpellCheckerEx checker;
    const QString text = largeDisplayText(state.range(0), false);
    {
        QTextDocument warm;
        warm.setPlainText(text);
        checker.CheckSpelling(warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(text);
        state.ResumeTiming();
        checker.CheckSpelling(*document);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MarkLargeRichDisplay)
    ->Arg(65000)
    ->Arg(650000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
