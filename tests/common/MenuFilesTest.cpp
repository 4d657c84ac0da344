/*
 * Checks the helpers that read, search and extend menu lists, which alternate code lines and
 * explanation lines, along with the menu name builders and the tree-menu parser. Small helpers
 * turn plain string vectors into a TStringList and read the line texts back, so each case compares
 * ordinary vectors. Cyrillic codes are converted with Utf8ToAnsiText first, so lookups and writers
 * run on the single-byte text that menu files hold.
 */
#include "common/MenuFiles.h"
#include "common/Codecs.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TStringList list(const std::vector<std::string> &lines) {
    TStringList result;
    for (const auto &line : lines)
        result.Append(line);
    return result;
}

// Copies the text of every line out, so results can be compared with EXPECT_EQ against plain
// vectors.
std::vector<std::string> texts(const TStringList &lines) {
    std::vector<std::string> result;
    for (const auto &line : lines)
        result.push_back(line.text);
    return result;
}

// Codes in code page 1251, as menu files hold them.
std::string cp(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

} // namespace

// Each row pairs a TMenuEnd rule with what MenuPairs keeps. EndLine stops at a line that is
// exactly "*****", in either position; EndLineOrEofMark also stops at "\x1A"; CodeLineMarker
// passes the marker as an explanation but stops at a code line starting with it; CodeLineStar
// stops at an empty code or one starting with '*'. A code left without an explanation is dropped:
// A, Alpha, B before the end give two lines.
TEST(MenuFiles, EveryReaderCutsWhereItsWindowStops) {
    using V = std::vector<std::string>;
    const struct {
        const char *what;
        V lines;
        TMenuEnd end;
        V pairs;
    } cases[] = {
        {"no end line: read to the last line",
         {"A", "Alpha", "B", "Beta"},
         TMenuEnd::EndLine,
         {"A", "Alpha", "B", "Beta"}},
        {"lines after the end line never reach a picker",
         {"A", "Alpha", "*****", "C", "Gamma"},
         TMenuEnd::EndLine,
         {"A", "Alpha"}},
        {"odd count before the end: the last code is dropped",
         {"A", "Alpha", "B", "*****"},
         TMenuEnd::EndLine,
         {"A", "Alpha"}},
        {"an end line where an explanation stands still ends the menu",
         {"A", "Alpha", "B", "*****", "C", "Gamma"},
         TMenuEnd::EndLine,
         {"A", "Alpha"}},
        {"blank lines are ordinary lines",
         {"", "", "B", "Beta", "", "*****"},
         TMenuEnd::EndLine,
         {"", "", "B", "Beta"}},
        {"only the exact line ends the picker's menu",
         {"*****x", "X", "B", "Beta"},
         TMenuEnd::EndLine,
         {"*****x", "X", "B", "Beta"}},
        {"the end-of-file mark",
         {"A", "Alpha", "\x1A", "B", "Beta"},
         TMenuEnd::EndLineOrEofMark,
         {"A", "Alpha"}},
        {"formatter: a code line beginning with the marker",
         {"A", "*****", "B", "Beta", "*****x"},
         TMenuEnd::CodeLineMarker,
         {"A", "*****", "B", "Beta"}},
        {"start-up lists: an empty code line",
         {"A", "Alpha", "", "Empty", "B", "Beta"},
         TMenuEnd::CodeLineStar,
         {"A", "Alpha"}},
        {"start-up lists: a code beginning with a star",
         {"A", "Alpha", "*end", "x"},
         TMenuEnd::CodeLineStar,
         {"A", "Alpha"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(MenuPairs(list(c.lines), c.end)), c.pairs) << c.what;
}

// FindMenuCode returns the line index of a matching code, compares without case even for Cyrillic
// letters in single-byte text, and never matches an explanation. By default it looks past the end
// line, so ёж finds ЁЖ at index 6. Passing true stops the search at "*****" and gives -1.
TEST(MenuFiles, CyrillicCodesAreFoundWithoutRegardToCase) {
    const TStringList menu =
        list({cp("Д/О"), cp("Дневная"), cp("з/о"), cp("Заочная"), "*****", "", cp("ЁЖ"), "x"});
    EXPECT_EQ(FindMenuCode(menu, cp("з/о")), 2);
    EXPECT_EQ(FindMenuCode(menu, cp("З/О")), 2);
    EXPECT_EQ(FindMenuCode(menu, cp("д/о")), 0);
    // Explanations are not codes; a code after the end line counts only when asked.
    EXPECT_EQ(FindMenuCode(menu, cp("Дневная")), -1);
    EXPECT_EQ(FindMenuCode(menu, cp("ёж")), 6);
    EXPECT_EQ(FindMenuCode(menu, cp("ёж"), true), -1);
}

TEST(MenuFiles, ReferenceEditorReadsPastTheEndLine) {
    // The line after the end line is lost, the following ones read as pairs; an
    // odd last code gets an empty explanation.
    EXPECT_EQ(texts(ReferenceMenuPairs(list({"A", "Alpha", "*****", "lost", "C", "Gamma", "D"}))),
              (std::vector<std::string>{"A", "Alpha", "C", "Gamma", "D", ""}));
    // ReferenceMenuLines keeps a code whose explanation is blank, yet a list made only of blank
    // lines comes back empty.
    EXPECT_EQ(texts(ReferenceMenuLines(list({"A", "Alpha", "B", ""}))),
              (std::vector<std::string>{"A", "Alpha", "B", ""}));
    EXPECT_TRUE(ReferenceMenuLines(list({"", "", "", ""})).IsEmpty());
}

TEST(MenuFiles, WritersAddAPairByTheirOwnRules) {
    using V = std::vector<std::string>;
    // Curriculum editor: the end line stays last; a file without one gets none.
    TStringList withEnd = list({"A", "Alpha", "*****"});
    // AddMenuPairKeepingEnd inserts the pair just before a trailing end line and reports Extended;
    // on an empty list it reports Created.
    EXPECT_EQ(AddMenuPairKeepingEnd(withEnd, "B", "Beta"), TMenuAddResult::Extended);
    EXPECT_EQ(texts(withEnd), (V{"A", "Alpha", "B", "Beta", "*****"}));
    TStringList withoutEnd = list({"A", "Alpha"});
    AddMenuPairKeepingEnd(withoutEnd, "B", "Beta");
    EXPECT_EQ(texts(withoutEnd), (V{"A", "Alpha", "B", "Beta"}));
    TStringList empty;
    EXPECT_EQ(AddMenuPairKeepingEnd(empty, "A", "Alpha"), TMenuAddResult::Created);
    EXPECT_EQ(texts(empty), (V{"A", "Alpha"}));
    // A code that differs only in case changes nothing (curriculum and import).
    TStringList cyrillic = list({cp("ФИТ"), cp("Факультет")});
    EXPECT_EQ(AddMenuPairKeepingEnd(cyrillic, cp("фит"), "x"), TMenuAddResult::Unchanged);
    EXPECT_EQ(AddMenuPairToImportList(cyrillic, cp("Фит"), "x"), TMenuAddResult::Unchanged);
    EXPECT_EQ(cyrillic.Count(), 2);

    // Import: a code after the end line does not count; the end line comes back last.
    TStringList imports = list({"T1", "First", "*****", "T2", "Old"});
    // T2 past the end line is not seen, so the pair is appended at the very end after the old T2.
    // Only when "*****" is the last line does the pair go in before it.
    EXPECT_EQ(AddMenuPairToImportList(imports, "T2", "Second"), TMenuAddResult::Extended);
    EXPECT_EQ(texts(imports), (V{"T1", "First", "*****", "T2", "Old", "T2", "Second"}));
    TStringList importsEnd = list({"T1", "First", "*****"});
    AddMenuPairToImportList(importsEnd, "T2", "Second");
    EXPECT_EQ(texts(importsEnd), (V{"T1", "First", "T2", "Second", "*****"}));

    // Reformat: any line beginning with the code blocks it; the end is made clean.
    TStringList tables = list({"ISTUD", "Students table", "*****"});
    // AddMenuPairWithEndLine refuses a code that begins any line, compared without case: students
    // is blocked by Students table, while new goes in before the end line.
    EXPECT_EQ(AddMenuPairWithEndLine(tables, "new", "x"), TMenuAddResult::Extended);
    EXPECT_EQ(texts(tables), (V{"ISTUD", "Students table", "new", "x", "*****"}));
    EXPECT_EQ(AddMenuPairWithEndLine(tables, "students", "y"), TMenuAddResult::Unchanged);
    // Lines after the end line, such as junk, are dropped, and a single "*****" is written last.
    TStringList endThenOne = list({"A", "Alpha", "*****", "junk"});
    AddMenuPairWithEndLine(endThenOne, "B", "Beta");
    EXPECT_EQ(texts(endThenOne), (V{"A", "Alpha", "B", "Beta", "*****"}));
    // An empty list stays empty and is reported Unchanged; unlike AddMenuPairKeepingEnd, this
    // writer creates nothing.
    TStringList noFile;
    EXPECT_EQ(AddMenuPairWithEndLine(noFile, "A", "Alpha"), TMenuAddResult::Unchanged);
    EXPECT_TRUE(noFile.IsEmpty());
}

// The part after the first backslash chooses the prefix: SYS, in upper or lower case, gives "0.."
// and any later parts are ignored. DB\SYS or an empty part keeps the database prefix "10.VUZ.".
TEST(MenuFiles, NamesWithAFolderPart) {
    const struct {
        const char *spec;
        const char *reference;
    } cases[] = {
        {"fo.mnu", "10.VUZ.fo.mnu"},
        {"yesno.mnu\\SYS", "0..yesno.mnu"},
        {"yesno.mnu\\sys\\ignored", "0..yesno.mnu"},
        {"yesno.mnu\\DB\\SYS", "10.VUZ.yesno.mnu"},
        {"yesno.mnu\\", "10.VUZ.yesno.mnu"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MenuFileReference("VUZ", c.spec).Reference(), c.reference) << c.spec;
    // MenuFileName adds .mnu only to a bare name; an uppercase .MNU suffix is left as it stands.
    EXPECT_EQ(MenuFileName("Importw"), "Importw.mnu");
    EXPECT_EQ(MenuFileName("Importw.MNU"), "Importw.MNU");
}

// ParseTreeMenu strips leading tabs and blanks from each line and counts them as its depth. Each
// node gets the index of the nearest earlier node one level up, or -1 at top level. Here " \tA1a"
// has depth 2 and parent 1, and the empty line at 4 returns to level 0, so " C" hangs under it.
TEST(MenuFiles, TreeMenuLevels) {
    std::vector<TTreeMenuNode> nodes;
    std::string error;
    // Depths count tabs and blanks alike; an empty line is a node.
    ASSERT_TRUE(ParseTreeMenu(list({"A", "\tA1", " \tA1a", "\tB", "", " C"}), nodes, error));
    ASSERT_EQ(nodes.size(), 6u);
    const std::vector<std::pair<int, int>> shape = {{0, -1}, {1, 0},  {2, 1},
                                                    {1, 0},  {0, -1}, {1, 4}};
    for (std::size_t i = 0; i < shape.size(); ++i) {
        EXPECT_EQ(nodes[i].level, shape[i].first) << i;
        EXPECT_EQ(nodes[i].parent, shape[i].second) << i;
    }
    EXPECT_EQ(nodes[2].text, "A1a");
    EXPECT_EQ(nodes[4].text, "");

    // A jump from depth 1 to depth 3 fails with the quoted message, and nodes keeps the two nodes
    // parsed before the bad line.
    EXPECT_FALSE(ParseTreeMenu(list({"A", "\tB", "\t\t\tC"}), nodes, error));
    EXPECT_EQ(error, "Invalid level (3) for item \"C\"");
    EXPECT_EQ(nodes.size(), 2u);
    // The first line is top-level whatever its depth; the next are measured against it.
    ASSERT_TRUE(ParseTreeMenu(list({"\t\tA", "B", "\tB1"}), nodes, error));
    EXPECT_EQ(nodes[1].parent, -1);
    EXPECT_EQ(nodes[2].parent, 1);
    // An indented first line: lines of its depth are its siblings, one deeper its children.
    ASSERT_TRUE(ParseTreeMenu(list({"\tA", "\tB", "\t\tB1", "\tC"}), nodes, error)) << error;
    const std::vector<std::pair<int, int>> indented = {{0, -1}, {0, -1}, {1, 1}, {0, -1}};
    for (std::size_t i = 0; i < indented.size(); ++i) {
        EXPECT_EQ(nodes[i].level, indented[i].first) << i;
        EXPECT_EQ(nodes[i].parent, indented[i].second) << i;
    }
    ASSERT_TRUE(ParseTreeMenu(list({"\t\tA", "\t\tB"}), nodes, error)) << error;
    EXPECT_EQ(nodes[1].parent, -1);

    // TreeMenuNodeValue keeps the text before the separator; an empty separator leaves the whole
    // text.
    EXPECT_EQ(TreeMenuNodeValue("01 - Математика", " - "), "01");
    EXPECT_EQ(TreeMenuNodeValue("01 - Математика", ""), "01 - Математика");
}
