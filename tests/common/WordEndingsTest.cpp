/*
 * Checks the Russian ending cutter and the word splitters built on it. Each exception list is read
 * from its data file in the source tree and compared entry by entry with the table compiled into
 * the program; its size, entry lengths, byte range, order and per-ending counts are then pinned.
 * IsExceptionWord, HasExceptionTail and GetRussianEndingLength are tried on words passed through
 * cp, which turns UTF-8 literals into the single-byte text the cutter reads. The splitter tests
 * compare the numbered lines each splitter edition puts into a TStringList.
 */
#include "common/WordEndings.h"
#include "common/Codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string cp(std::string_view utf8) {
    return Utf8ToAnsiText(utf8);
}

// The file is read in binary mode, so line ends are not converted. A file that cannot be opened
// gives an empty list, which the size assertions then report.
std::vector<std::string> readList(const char *name) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/common/data/" + name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The ending is converted the same way as the list entries, so the byte comparison matches.
int countEndingIn(const std::vector<std::string> &list, std::string_view utf8Ending) {
    const std::string ending = cp(utf8Ending);
    return static_cast<int>(std::count_if(
        list.begin(), list.end(), [&](const std::string &s) { return s.ends_with(ending); }));
}

// The file and the compiled table must have the given size and identical entries. Every entry must
// be shortest..longest bytes long and made only of bytes 0xC0 to 0xDF.
void expectListShape(const std::vector<std::string> &list, std::span<const std::string_view> table,
                     std::size_t size, std::size_t shortest, std::size_t longest) {
    ASSERT_EQ(list.size(), size);
    ASSERT_EQ(table.size(), size);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string &s = list[i];
        EXPECT_EQ(s, table[i]) << "the compiled table differs from the data file at " << i;
        EXPECT_GE(s.size(), shortest) << AnsiToUtf8Text(s);
        EXPECT_LE(s.size(), longest) << AnsiToUtf8Text(s);
        for (const char c : s)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0xC0 &&
                        static_cast<unsigned char>(c) <= 0xDF)
                << AnsiToUtf8Text(s);
        if (i > 0) { // strictly ascending by byte value: sorted, no duplicates
            EXPECT_LT(list[i - 1], s) << AnsiToUtf8Text(s);
        }
    }
}

} // namespace

TEST(WordEndings, ExceptionWordsHoldEveryStatedProperty) {
    const auto words = readList("ending_exception_words.txt");
    expectListShape(words, EndingExceptionWords(), 1986, 3, 17);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(AnsiToUtf8Text(words.front()), "АБУЛИЙ");
    EXPECT_EQ(AnsiToUtf8Text(words.back()), "ЯЧЕЮ");
    for (const char *row :
         {"АБУЛИЙ", "АВАРИЙ", "ТАНТЬЕМУ", "МНОГО", "ИТОГО", "ОЗИМИ", "ГУРЬЕВ", "ВОРОБЬИХ",
          "НИКОЛАЕВ", "КРУЖЕВ", "ЛЬВОВ", "БАГРЕНИЕ", "АЛЛЕЕ", "ГЕРОЙ", "АГРОНОМУ", "ЯЧЕЮ"})
        EXPECT_TRUE(IsExceptionWord(cp(row))) << row;
    // The counts tie the list to the ending groups the cutter checks; a word added or dropped
    // shows up as a changed count.
    const struct {
        const char *ending;
        int count;
    } counts[] = {{"ИЙ", 438}, {"ОЙ", 101}, {"ОВ", 100}, {"ИХ", 69},
                  {"ЕЕ", 56},  {"ОГО", 16}, {"ИЕ", 16},  {"ЕВ", 10}};
    for (const auto &c : counts)
        EXPECT_EQ(countEndingIn(words, c.ending), c.count) << c.ending;
}

TEST(WordEndings, ExceptionTailsHoldEveryStatedProperty) {
    const auto tails = readList("ending_exception_tails.txt");
    expectListShape(tails, EndingExceptionTails(), 519, 3, 10);
    ASSERT_FALSE(tails.empty());
    EXPECT_EQ(AnsiToUtf8Text(tails.front()), "АВАНИЙ");
    EXPECT_EQ(AnsiToUtf8Text(tails.back()), "ЯТИЙ");
    // binary_search is valid here because expectListShape has already required strictly ascending
    // order.
    for (const char *row : {"АВАНИЙ", "АДАНИЙ", "АДЕНИЙ", "АРЕНИЕ", "ВЕНИЕ", "ЖЕНИЕ", "БАТАРЕЕ",
                            "БЛЕМУ", "ДРЕМУ", "ДЕВ", "ЛЕВ", "НЕВ", "ПЕВ", "ЯЗЫЧИЙ", "ЯТИЙ"})
        EXPECT_TRUE(std::binary_search(tails.begin(), tails.end(), cp(row))) << row;
    // Exactly the endings for which the cutter consults the tails.
    const int iy = countEndingIn(tails, "ИЙ"), ie = countEndingIn(tails, "ИЕ"),
              ee = countEndingIn(tails, "ЕЕ"), emu = countEndingIn(tails, "ЕМУ"),
              ev = countEndingIn(tails, "ЕВ");
    EXPECT_EQ(iy, 419);
    EXPECT_EQ(ie, 62);
    EXPECT_EQ(ee, 17);
    EXPECT_EQ(emu, 13);
    EXPECT_EQ(ev, 8);
    // The five endings cannot overlap, so a sum equal to the list size means every tail ends in
    // exactly one of them.
    EXPECT_EQ(iy + ie + ee + emu + ev, 519);
}

// Words ending in "ЬЕВ" are left out: ГУРЬЕВ keeps its ending (cut 0). These six are in the
// exception list, yet they fall through to a two-letter cut, as КРУЖЕВ becomes КРУЖ.
TEST(WordEndings, TheEvWordsReachingTheTwoLetterRuleHaveNoExceptionTail) {
    const auto words = readList("ending_exception_words.txt");
    std::vector<std::string> reaching;
    for (const auto &w : words)
        if (w.ends_with(cp("ЕВ")) && !w.ends_with(cp("ЬЕВ")))
            reaching.push_back(AnsiToUtf8Text(w));
    EXPECT_EQ(reaching, (std::vector<std::string>{"ГОРДИЕВ", "КИЕВ", "КОЩЕЕВ", "КРУЖЕВ", "НИКОЛАЕВ",
                                                  "ПЕЧЕВ"}));
    for (const auto &w : reaching) {
        EXPECT_FALSE(HasExceptionTail(cp(w))) << w;
        EXPECT_EQ(GetRussianEndingLength(cp(w)), 2) << w;
    }
}

TEST(WordEndings, LookUpsFindEveryEntryAndNothingElse) {
    for (const auto w : EndingExceptionWords()) {
        ASSERT_TRUE(IsExceptionWord(w)) << AnsiToUtf8Text(w);
        // Appending one byte must make the look-up fail, so matching is exact and not by prefix.
        ASSERT_FALSE(IsExceptionWord(std::string(w) + "\xC0")) << AnsiToUtf8Text(w);
    }
    for (const auto t : EndingExceptionTails())
        ASSERT_TRUE(HasExceptionTail(cp("ПРЕ") + std::string(t))) << AnsiToUtf8Text(t);
    EXPECT_FALSE(IsExceptionWord(""));
    EXPECT_FALSE(HasExceptionTail(""));
    // "ИЙ" is two bytes, shorter than any tail, so it is not one.
    EXPECT_FALSE(HasExceptionTail(cp("ИЙ")));
    // A tail of a word counts only from the word's end.
    EXPECT_TRUE(HasExceptionTail(cp("ЗДАНИЕ")));
    EXPECT_FALSE(HasExceptionTail(cp("ЗДАНИЕМ")));
    EXPECT_TRUE(IsExceptionWord(cp("ГЕРОЙ")));
    EXPECT_FALSE(IsExceptionWord(cp("герой"))); // the look-up takes capitals
}

TEST(WordEndings, CutsByEndingGroup) {
    const struct {
        const char *word;
        int cut;
        const char *stem;
    } cases[] = {
        // general rules of every group
        {"КНИГАМИ", 3, "КНИГ"},
        {"СТУДЕНТАМИ", 3, "СТУДЕНТ"},
        {"УЧЕБНИКОВ", 2, "УЧЕБНИК"},
        {"КНИГА", 1, "КНИГ"},
        {"КНИГОЙ", 2, "КНИГ"},
        {"ЛИТЕРАТУРЫ", 1, "ЛИТЕРАТУР"},
        {"СВОЕГО", 3, "СВО"},
        {"СЕМЬЕЙ", 3, "СЕМ"},
        {"УЧЕНЬЕ", 2, "УЧЕН"},
        {"ВОРОБЬЯМИ", 4, "ВОРОБ"},
        {"БОЛЬШЕМУ", 3, "БОЛЬШ"},
        {"ПТИЧЬЕМУ", 4, "ПТИЧ"},
        // reflexive
        {"УЧИТЬСЯ", 3, "УЧИТ"},
        {"УЧИЛИСЬ", 1, "УЧИЛИС"},
        {"МЫЛСЯ", 2, "МЫЛ"},
        // exception words
        {"МНОГО", 1, "МНОГ"},
        {"ТАНТЬЕМУ", 1, "ТАНТЬЕМ"},
        {"АВАРИЙ", 1, "АВАРИ"},
        {"ГЕРОЙ", 1, "ГЕРО"},
        {"АГРОНОМУ", 1, "АГРОНОМ"},
        {"ОЗИМИ", 1, "ОЗИМ"},
        {"ЯЧЕЮ", 1, "ЯЧЕ"},
        {"ЛЬВОВ", 0, "ЛЬВОВ"},
        {"ГУРЬЕВ", 0, "ГУРЬЕВ"},
        {"ВОРОБЬИХ", 0, "ВОРОБЬИХ"},
        {"КРУЖЕВ", 2, "КРУЖ"}, // an "ЕВ" word without an exception tail
        // exception tails
        {"ЗДАНИЕ", 1, "ЗДАНИ"},
        {"ИЗДАНИЙ", 1, "ИЗДАНИ"},
        {"ПРОБЛЕМУ", 1, "ПРОБЛЕМ"},
        {"БАТАРЕЕ", 1, "БАТАРЕ"},
        // words the cutter does not judge
        {"КОТ", 0, "КОТ"},
        {"ЁЛКА", 0, "ЁЛКА"},
        {"КНИГАX", 0, "КНИГАX"},
        {"КНИГА1", 0, "КНИГА1"},
        {"BOOKS", 0, "BOOKS"},
        {"", 0, ""},
        {"ЧТО-ТО", 1, "ЧТО-Т"},
        // lower case is judged as its upper-case form; the count applies to the word given
        {"книгами", 3, "книг"},
        {"Героями", 3, "Геро"},
    };
    // n is the number of bytes cut from the end, and the stem is what remains before them.
    for (const auto &c : cases) {
        const std::string word = cp(c.word);
        const int n = GetRussianEndingLength(word);
        EXPECT_EQ(n, c.cut) << c.word;
        EXPECT_EQ(AnsiToUtf8Text(word.substr(0, word.size() - static_cast<std::size_t>(n))), c.stem)
            << c.word;
    }
}

TEST(WordEndings, LongWordsAreJudgedOnTheirFirst255Characters) {
    // 300 bytes come before the ending, so it lies past the first 255 that are judged.
    const std::string stem(300, '\xC0');
    EXPECT_EQ(GetRussianEndingLength(stem + cp("АМИ")), 1); // only "А"s are seen: one-letter rule
    // 250 plus 3 is 253 bytes, within 255, so "АМИ" is seen and cut whole.
    EXPECT_EQ(GetRussianEndingLength(std::string(250, '\xC2') + cp("АМИ")), 3);
}

namespace {

TStringList stops(std::initializer_list<const char *> words) {
    TStringList list;
    for (const char *w : words)
        list.Add(w);
    return list;
}

// Each pair holds the word's text and its position number from the splitter.
std::vector<std::pair<std::string, int>> lines(const TStringList &list) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto &item : list)
        out.emplace_back(item.text, item.object);
    return out;
}

using Lines = std::vector<std::pair<std::string, int>>;

// Marks bytes 128 to 255 as letters; ASCII letters are not included.
TByteSet upperHalf() {
    TByteSet set;
    for (int c = 128; c < 256; ++c)
        set.set(static_cast<std::size_t>(c));
    return set;
}

} // namespace

// SplitIntoWordsMy upper-cases its words and matches stop words in that form. SplitIntoWords keeps
// case and matches stop words as written. In both, a left-out stop word still takes its number, so
// "три" is 3.
TEST(WordEndings, SplittersNumberWordsAndLeaveOutStopWords) {
    const TByteSet letters = upperHalf();
    TStringList out;
    EXPECT_EQ(SplitIntoWordsMy("один, два три", stops({"ДВА"}), false, &letters, out), 0);
    EXPECT_EQ(lines(out), (Lines{{"ОДИН", 1}, {"ТРИ", 3}}));
    EXPECT_EQ(SplitIntoWords("один, два три", "", stops({"два"}), false, &letters, out), 0);
    EXPECT_EQ(lines(out), (Lines{{"один", 1}, {"три", 3}}));

    // Default letters: ASCII letters and the upper half; digits and marks separate.
    EXPECT_EQ(SplitIntoWords("ab1cd,эф", "", {}, false, nullptr, out), 0);
    // Digits and marks only separate words and are not counted, so the three words are numbered 1
    // to 3.
    EXPECT_EQ(lines(out), (Lines{{"ab", 1}, {"cd", 2}, {"эф", 3}}));
    // An absent letter set means the same default letters in the main program's edition.
    EXPECT_EQ(SplitIntoWordsMy("ab1cd,эф", {}, false, nullptr, out), 0);
    EXPECT_EQ(lines(out), (Lines{{"AB", 1}, {"CD", 2}, {"ЭФ", 3}}));

    // The list is cleared before it is filled, so "old" is gone even when no word is found.
    out.Append("old");
    EXPECT_EQ(SplitIntoWordsMy("", {}, true, nullptr, out), 0);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(SplitIntoWords("   ", "", {}, true, nullptr, out), 0);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(WordEndings, SplittersCutEndingsOfLongerWords) {
    TStringList out;
    SplitIntoWordsMy("Учебниками для студентов, книги", stops({"ДЛЯ"}), true, nullptr, out);
    EXPECT_EQ(lines(out), (Lines{{"УЧЕБНИК", 1}, {"СТУДЕНТ", 3}, {"КНИГ", 4}}));
    // "PAGES" is five bytes but stays whole, since Latin endings are not judged.
    SplitIntoWordsMy("ages pages", {}, true, nullptr, out); // 4 bytes or fewer stay whole
    EXPECT_EQ(lines(out), (Lines{{"AGES", 1}, {"PAGES", 2}}));
    SplitIntoWords("учебниками здание", "", {}, true, nullptr, out);
    // The library edition cuts its words as they stand; the cutter judges them upper-cased.
    EXPECT_EQ(lines(out), (Lines{{"учебник", 1}, {"здани", 2}}));
    // With cutting off, the word stays whole.
    SplitIntoWords("учебниками", "", {}, false, nullptr, out);
    EXPECT_EQ(lines(out), (Lines{{"учебниками", 1}}));
}

// Entry v-1 maps byte v to itself, except a to z, which map to their capitals. "Hello" thus
// becomes the stop word HELLO and is left out but still counted. The "ö" bytes lie beyond the
// table and stay, giving "WöRLD" as word 2.
TEST(WordEndings, LibrarySplitterTranslatesBytes) {
    // Byte v becomes the table's v-th character; bytes beyond the table stay.
    std::string table(128, '\0');
    for (int v = 1; v <= 128; ++v)
        table[static_cast<std::size_t>(v - 1)] = static_cast<char>(v);
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c - 1)] = static_cast<char>(c - 'a' + 'A');
    TStringList out;
    SplitIntoWords("Hello wörld", table, stops({"HELLO"}), false, nullptr, out);
    EXPECT_EQ(lines(out), (Lines{{"WöRLD", 2}}));
}
