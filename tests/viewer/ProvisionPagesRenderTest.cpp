// The HTML provision tables open in the embedded browser: every pinned page of
// the provision tests renders its table with one DOM row per row the page
// writes, in the code page it declares, and texts taken from records show as
// text, not markup.
#include "tests/viewer/PageScript.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

TEST(ProvisionPagesRender, EveryPinnedPageRendersItsTable) {
    const QDir golden(QStringLiteral(KV_SOURCE_DIR "/tests/provision/golden"));
    const QStringList pages = golden.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(pages.isEmpty());
    QWebEngineView browser;
    browser.resize(1000, 700);
    for (const QString &page : pages) {
        QFile file(golden.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        // Rows as the page writes them; the bytes are ASCII here whatever the code page.
        const QString source = QString::fromLatin1(file.readAll());
        const qsizetype written = source.count(QRegularExpression(
            QStringLiteral("<tr[\\s>]"), QRegularExpression::CaseInsensitiveOption));
        bool loaded = false, ok = false;
        auto connection = QObject::connect(&browser, &QWebEngineView::loadFinished,
                                           [&](bool success) { loaded = true, ok = success; });
        browser.load(QUrl::fromLocalFile(file.fileName()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000)) << page.toStdString();
        QObject::disconnect(connection);
        EXPECT_TRUE(ok) << page.toStdString();
        EXPECT_GE(
            runPageScript(&browser, QStringLiteral("document.querySelectorAll('table').length"))
                .toInt(),
            1)
            << page.toStdString();
        EXPECT_EQ(runPageScript(&browser, QStringLiteral("document.querySelectorAll('tr').length"))
                      .toInt(),
                  written)
            << page.toStdString();
        // The page's own Cyrillic headings come through its declared code page.
        EXPECT_TRUE(runPageScript(&browser, QStringLiteral("document.body.innerText"))
                        .toString()
                        .contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
            << page.toStdString();
    }
}

TEST(ProvisionPagesRender, RecordTextsWithMarkupCharactersShowAsText) {
    QWebEngineView browser;
    bool loaded = false;
    QObject::connect(&browser, &QWebEngineView::loadFinished, [&] { loaded = true; });
    browser.load(QUrl::fromLocalFile(
        QStringLiteral(KV_SOURCE_DIR "/tests/provision/golden/section4-tst.html")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
    const QString text =
        runPageScript(&browser, QStringLiteral("document.body.innerText")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Книга <1> & 2"))) << text.toStdString();
}

} // namespace
