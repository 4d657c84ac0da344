// Marking the misspelt words of a record display of about 10 KB, as the
// worksheet editor does after each refresh: an HTML page and a rich text. The
// speller is made once (by the first iteration), as in the editor.
#include "spell/SpellMarking.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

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

void BM_MarkHtmlDisplay(benchmark::State &state) {
    ensureApplication();
    THTMLSpellCheckerEx checker;
    const QString page = displayText(true);
    checker.CheckSpelling(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(checker.CheckSpelling(page));
}
BENCHMARK(BM_MarkHtmlDisplay)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly();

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
BENCHMARK(BM_MarkRichDisplay)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly();

} // namespace
