// Spellers over the system's Russian dictionary and the marking of misspelt
// words in HTML pages and rich texts.
#include "common/Codecs.h"
#include "spell/SpellMarking.h"
#include "spell/Speller.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

bool dictionaryInstalled() {
    return QFile::exists(QStringLiteral("/usr/share/hunspell/ru_RU.dic"));
}

// Calls SetSpellDictionary with an empty value before and after each test, so the directory that
// one test points the speller at (the missing-dictionary case) does not carry over into the next
// test; SetUp skips the test first when the dictionary file is absent.
class SpellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!dictionaryInstalled())
            GTEST_SKIP() << "the Russian dictionary (hunspell-ru) is not installed";
        SetSpellDictionary({});
    }
    void TearDown() override { SetSpellDictionary({}); }
    // The speller checks text in the working code page and gives its misspelt word back in it, so
    // expected words are converted through WideToAnsi before they are compared.
    static std::string ansi(const QString &text) { return WideToAnsi(text); }
};

// Everything one sentence-start check reports: the status, the offset and length of the first
// misspelt word, and the word the speller gives afterwards.
struct CheckResult {
    int status, offset, length;
    std::string word;
};

// The result is value-initialised, so every field starts at zero. GetMisspeltWord is read right
// after the check, so it reports that check's word.
CheckResult check(TAbstractSpeller &speller, const std::string &text) {
    CheckResult r{};
    r.status = speller.CheckAtSentenceStart(text.data(), static_cast<int>(text.size()), r.offset,
                                            r.length);
    r.word = speller.GetMisspeltWord();
    return r;
}

// The texts of the fragments a check marked in the misspelling colour.
QStringList markedFragments(const QTextDocument &document, const QColor &colour) {
    // Walks every block and each fragment in it. A fragment is a run of one format, so a marked
    // word appears as a fragment of its own only where the checker gave it the colour.
    QStringList marked;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().foreground().color() == colour)
                marked << it.fragment().text();
    return marked;
}

} // namespace

// Each case goes through MakeWorkingText, as the checkers do, and offset and length count bytes of
// that working text, one per character. In "Новая книгга в библиотеке", "Новая " is 6 characters
// long, so the misspelt word starts at 6 and is 6 long. In "книга qwzx", the Latin word starts at
// 6 and is 4 long.
TEST_F(SpellTest, TheSpellerFindsTheFirstMisspeltWordAndSkipsWhatItMustNot) {
    THunspellSpeller speller(kLanguageRussian, kDefaultSpellOptions, nullptr, QString());
    ASSERT_FALSE(speller.Disabled());
    struct Case {
        QString text;
        int status, offset, length;
    };
    const Case cases[] = {
        {QStringLiteral("Новая книга в библиотеке"), srNoErrors, 0, 0},
        {QStringLiteral("Новая книгга в библиотеке"), srUnknownInputWord, 6, 6},
        {QStringLiteral("кто-то читал"), srNoErrors, 0, 0},
        // Capitals, digits, roman numerals and Latin words the dictionary
        // does not know are left alone as the options say, or reported.
        {QStringLiteral("ВУЗЫЫЫ 12абв XIV"), srNoErrors, 0, 0},
        {QStringLiteral("книга qwzx"), srUnknownInputWord, 6, 4},
        // A word holding a character the code page cannot hold is not checked.
        {QStringLiteral("книг") + QChar(0x0100) + QStringLiteral("а"), srNoErrors, 0, 0},
    };
    for (const Case &c : cases) {
        const CheckResult r = check(speller, MakeWorkingText(c.text));
        EXPECT_EQ(r.status, c.status) << c.text.toStdString();
        EXPECT_EQ(r.offset, c.offset) << c.text.toStdString();
        EXPECT_EQ(r.length, c.length) << c.text.toStdString();
    }
    const CheckResult r = check(speller, ansi(QStringLiteral("Новая книгга")));
    EXPECT_EQ(r.word, ansi(QStringLiteral("книгга")));
}

// The user dictionary is written in the working code page with a CRLF line end. A speller given
// its path accepts the word and reports that path back.
TEST_F(SpellTest, TheUserDictionaryAddsWordsAndAMissingDictionaryDisablesQuietly) {
    QTemporaryDir dir;
    const QString custom = dir.filePath(QStringLiteral("CUSTOM.DIC"));
    QFile file(custom);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(ansi(QStringLiteral("книгга\r\n"))));
    file.close();
    THunspellSpeller withWord(kLanguageRussian, kDefaultSpellOptions, nullptr, custom);
    EXPECT_EQ(check(withWord, ansi(QStringLiteral("книгга"))).status, srNoErrors);
    EXPECT_EQ(withWord.UserDictionaryPath(), custom);

    // A temporary directory holding no ru_RU files makes the next speller disabled. A disabled
    // speller reports no errors and an empty misspelt word.
    SetSpellDictionary({dir.path(), QStringLiteral("ru_RU")});
    THunspellSpeller missing(kLanguageRussian, kDefaultSpellOptions, nullptr, QString());
    EXPECT_TRUE(missing.Disabled());
    const CheckResult r = check(missing, ansi(QStringLiteral("книгга")));
    EXPECT_EQ(r.status, srNoErrors);
    EXPECT_EQ(r.word, "");

    // A nonzero code is thrown as ESpellError with the number in its message. Code 0 throws
    // nothing.
    try {
        RaiseSpellError(33026);
        FAIL() << "no error raised";
    } catch (const ESpellError &error) {
        EXPECT_STREQ(error.what(), "Spelling error No 33026");
    }
    EXPECT_NO_THROW(RaiseSpellError(0));
}

TEST_F(SpellTest, HtmlPagesGetTheirMisspeltCyrillicWordsMarkedOutsideTags) {
    THTMLSpellCheckerEx checker;
    // The colour 0,128,0 is the #008000 that the expected font tags contain.
    checker.MisspellFont.MspColor = QColor(0, 128, 0);
    const QString open = QStringLiteral("<font color=\"#008000\">"),
                  close = QStringLiteral("</font>");
    struct Case {
        QString page, marked;
    };
    const Case cases[] = {
        {QStringLiteral("<p>Новая книгга и библиатека</p>"),
         QStringLiteral("<p>Новая ") + open + QStringLiteral("книгга") + close +
             QStringLiteral(" и ") + open + QStringLiteral("библиатека") + close +
             QStringLiteral("</p>")},
        // Latin words, a word starting with Ё and a Cyrillic attribute value
        // stay as they were.
        {QStringLiteral("<p>qwzx ёжикк</p>"), QStringLiteral("<p>qwzx ёжикк</p>")},
        {QStringLiteral("<a title=\"книгга\">книга</a>"),
         QStringLiteral("<a title=\"книгга\">книга</a>")},
        // Marks before, inside and after tags on one line: only the ones
        // outside a tag are wrapped.
        {QStringLiteral("книгга <b title=\"книгга\">книгга</b> книгга"),
         open + QStringLiteral("книгга") + close + QStringLiteral(" <b title=\"книгга\">") + open +
             QStringLiteral("книгга") + close + QStringLiteral("</b> ") + open +
             QStringLiteral("книгга") + close},
        // A misspelt word at the very end, after line breaks.
        {QStringLiteral("\r\n\r\nкнига\r\nкнигга"),
         QStringLiteral("\r\n\r\nкнига\r\n") + open + QStringLiteral("книгга") + close},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n\r\n")},
        {QString(), QString()},
    };
    // Pages made only of line breaks, and empty pages, come back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(checker.CheckSpelling(c.page), c.marked) << c.page.toStdString();

    // With Bold and Italic both set, strong goes outermost, then em, then the font tag.
    checker.MisspellFont.Bold = checker.MisspellFont.Italic = true;
    EXPECT_EQ(checker.CheckSpelling(QStringLiteral("книгга")),
              QStringLiteral("<strong><em>") + open + QStringLiteral("книгга") + close +
                  QStringLiteral("</em></strong>"));
}

TEST_F(SpellTest, RichTextMarksTheWordOfTheThirdParagraphExactly) {
    QTextDocument document;
    // setPlainText makes one block per line, so the third line is block number 2.
    document.setPlainText(QStringLiteral("Первая строка\nВторая строка\nТретья книгга тут"));
    TTntSpellCheckerEx checker;
    checker.MisspellFont.MspColor = QColor(0, 128, 0);
    checker.CheckSpelling(document);
    const QTextBlock third = document.findBlockByNumber(2);
    for (auto it = third.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const bool marked = fragment.charFormat().foreground().color() == QColor(0, 128, 0);
        EXPECT_EQ(marked, fragment.text() == QStringLiteral("книгга"))
            << fragment.text().toStdString();
        // A marked fragment also takes the Arial family, besides the colour.
        if (marked) {
            EXPECT_EQ(fragment.charFormat().fontFamilies().toStringList(),
                      QStringList{QStringLiteral("Arial")});
        }
    }
    // One marked fragment across the whole document shows that the two correct lines before it
    // were left unmarked.
    EXPECT_EQ(markedFragments(document, QColor(0, 128, 0)).size(), 1);
}

TEST(SpellHelpers, InsideATagAndTheWorkingText) {
    // Position 11 falls within the opening tag's attribute. Position 0, a position past the end
    // and a page with no tag all count as outside.
    const QString page = QStringLiteral("<a title=\"x\">y</a>");
    EXPECT_TRUE(IsInsideHtmlTag(page, 11));
    EXPECT_FALSE(IsInsideHtmlTag(page, 15));
    EXPECT_FALSE(IsInsideHtmlTag(page, 0));
    EXPECT_FALSE(IsInsideHtmlTag(page, 100));
    EXPECT_FALSE(IsInsideHtmlTag(QStringLiteral("no tag"), 2));
    // The working text holds one byte per character. A character the code page cannot hold becomes
    // kUnmappableByte, so the three characters give three bytes.
    const std::string working = MakeWorkingText(QStringLiteral("Ая") + QChar(0x4E2D));
    ASSERT_EQ(working.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(working[0]), 192);
    EXPECT_EQ(static_cast<unsigned char>(working[2]), kUnmappableByte);
    // A line break inside a paragraph separates the words beside it.
    EXPECT_EQ(MakeWorkingText(QStringLiteral("а") + QChar(0x2028) + QStringLiteral("б")),
              std::string("\xE0\v\xE1"));
}

// A misspelt word before a line break inside a paragraph is marked.
TEST_F(SpellTest, AWordBeforeALineBreakInAParagraphIsMarked) {
    QTextDocument document;
    // The br element becomes a line separator inside one block. MakeWorkingText turns that
    // separator into a vertical tab, as the helper test checks, so the misspelt word ends before
    // it and is marked on its own.
    document.setHtml(QStringLiteral("<p>Первая книгга<br>тут</p>"));
    TTntSpellCheckerEx checker;
    checker.MisspellFont.MspColor = QColor(0, 128, 0);
    checker.CheckSpelling(document);
    EXPECT_EQ(markedFragments(document, QColor(0, 128, 0)), QStringList{QStringLiteral("книгга")});
}
