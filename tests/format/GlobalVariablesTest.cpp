// Global variables of formats: writing, reading through G, the list
// operations as multisets, "+7" changes in place, "+99" and "++B".
#include "FormatFixture.h"
#include "MenuFiles.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"

#include <gtest/gtest.h>

namespace {

// Fixture whose helpers read the formatter's global variables directly, together with the record
// that mirrors them. In that record each field's object is the number of the variable the field
// holds a line of.
class GlobalVariables : public MenuFilesFormatTest {
protected:
    // Counts the mirror fields tagged with this variable's number. A variable without lines has
    // zero.
    static int fieldsOfTag(int tag) {
        return CountFieldOccurrences(Formatter().globalVariablesRecord, tag);
    }
    static std::string variable(int n) { return Formatter().globalVariables[n]; }
    // The texts of the record's fields of one variable, in order.
    static std::vector<std::string> mirrorLines(int tag) {
        // The scan starts at index 4, so the first four entries of the mirror are never compared.
        // Lines come back in record order, which the tests expect to follow every insertion.
        const TStringList &mirror = Formatter().globalVariablesRecord;
        std::vector<std::string> lines;
        for (int i = 4; i < mirror.Count(); ++i)
            if (mirror.Objects(i) == tag)
                lines.push_back(mirror[i]);
        return lines;
    }
};

TEST_F(GlobalVariables, WritingAndReading) {
    // Rows run in order against one formatter, so each row sees the variables left by the rows
    // before it. Variable 1 already holds g1 and g2 here, as the "R1,9" row shows.
    expectRows({
        {"&uf('+1Wx#abc')'|'G3", "|"},
        {"&uf('+1W3#abc')G3", "abc"},
        {"&uf('+1W5,2#a'#'b')G5,G6,G2", "ab2"},
        {"&uf('+1R5')'|'&uf('+1R5,2')'|'&uf('+1R1,9')", "a|a\rb|g1\r\ng2\r2\rabc\r\ra\rb"},
        {"'<'&uf('+1R-1')&uf('+1R99')&uf('+1Rz')'>'", "<>"},
        {"(&uf('+1R*+4'),'|')", "a|b||"},
        {"&uf('+1W*#*')&uf('+1R0')", "0"},
        {"&uf('+1W4#x')G4", "x"},
        {"(&uf('+1W*-1#*'))&uf('+1R0')", "1"},
    });
    EXPECT_EQ(Formatter().globalVariables.Count(), 7);
    EXPECT_EQ(variable(3), "abc");
    // Variable 3 has exactly one mirror field. Variable 0 has none, although the rows above wrote
    // and read it.
    EXPECT_EQ(fieldsOfTag(3), 1);
    EXPECT_EQ(fieldsOfTag(0), 0);
    // "+1" and "+7" with nothing after them empty everything.
    expectRows({{"&uf('+1')'<'G3'>'", "<>"}});
    // A bare "+1" leaves no variable at all.
    EXPECT_EQ(Formatter().globalVariables.Count(), 0);
    expectRows({{"&uf('+1W2#a')&uf('+7')'<'G2'>'", "<>"}});
    // A bare "+7" also empties the mirror record, so the G2 written just before it reads as
    // nothing.
    EXPECT_EQ(GetFieldCount(Formatter().globalVariablesRecord), 0);
}

TEST_F(GlobalVariables, ListOperationsWorkOnMultisets) {
    // Variable 1 holds a,b,b and variable 2 holds B,c. Lines match without regard to case, and
    // each match is used once. M keeps the one b paired with B, S removes only one b, and A gives
    // variable 2's lines followed by variable 1's lines left over after matching.
    expectRows({
        {"&uf('+1W1#a'#'b'#'b')&uf('+1W2#B'#'c')", ""},
        {"&uf('+1M1#2')", "b"},
        {"&uf('+1S1#2')", "a\rb"},
        {"&uf('+1A1#2')", "B\rc\ra\rb"},
        {"'<'&uf('+1A1')&uf('+1M12')'>'", "<>"},
        // An empty line is a line; Cyrillic lines match without regard to
        // case; a missing variable holds no line.
        {"&uf('+1W7#x'#''#'Я')&uf('+1W8#я'#'X')", ""},
        {"&uf('+1A7#99')'|'&uf('+1S7#7')'|'&uf('+1M7#8')'|'&uf('+1A8#7')'|'&uf('+1S99#7')",
         "x\r\rЯ||x\rЯ|x\r\rЯ|"},
        {"&uf('+1G1#0')", "a\r\nb\r\n"},
        {"&uf('+1Ix'#'y'#'X'#'x#3')", "x\r\ny\r\n"},
        {"&uf('+1Ix'#'y'#'X'#'x#2')", "y\r\nx\r\n"},
        {"&uf('+1Ib'#'c'#'A'#'b#1')", "c\r\nb\r\nA\r\n"},
        {"&uf('+1Ib'#'c'#'A'#'b')", "b\r\nc\r\nA\r\n"},
        {"&uf('+1T2,0')&uf('+1Vб'#'Б'#'а'#'B')", "B\r\nа\r\nб\r\nБ\r\n"},
        {"&uf('+1T1')", "a\r\nb\r\nb\r\n"},
        {"&uf('+1Km.mnu|1,2')'|'&uf('+1Om.mnu\\a'#'x'#'b')",
         "Alpha\rAlpha2\rBeta\rBeta\r\r|Alpha\rAlpha2\r\rBeta"},
        {"'<'&uf('+1Om.mnu')'>'", "<>"},
    });
}

TEST_F(GlobalVariables, ChangesInPlace) {
    // The "+7" forms print nothing and store their result in the first variable, which is read
    // back through G. Worked example: with x,a,b,y,z, "I4#B" gives 3 by a case-blind match on b.
    // "R4,-1" gives the last line and "R4,9" past the end gives nothing. "U4,9" past the end
    // appends, and "U8" creates a missing variable.
    expectRows({
        {"&uf('+1W1#a'#'b'#'b')&uf('+1W2#B'#'c')&uf('+1W3#b'#'a'#'B'#'b')", ""},
        {"&uf('+7A1#2')G1+|,|", "B,c,a,b"},
        {"&uf('+7W1#a'#'b'#'b')&uf('+7M1#2')G1+|,|", "b"},
        {"&uf('+7W1#a'#'b'#'b')&uf('+7S1#2')G1+|,|", "a,b"},
        {"'<'&uf('+7A1#9')&uf('+7A9#1')&uf('+7M-1#1')'>'G1+|,|", "<>a,b"},
        {"&uf('+7G3#3')G3+|,|", "b,a"},
        {"&uf('+7W3#b'#'a'#'C')&uf('+7T3')G3+|,|'|'&uf('+7T3#1')G3+|,|", "a,b,C|C,b,a"},
        {"&uf('+7W4#a'#'b')&uf('+7U4,1#x')G4+|,|'|'&uf('+7U4#y')G4+|,|", "x,a,b|x,a,b,y"},
        {"&uf('+7U4,9#z')&uf('+7U8#new')G4+|,|'|'G8", "x,a,b,y,z|new"},
        {"&uf('+7W8')'<'G8'>'", "<>"},
        {"&uf('+7I4#B')'|'&uf('+7I4#q')'|'&uf('+7I4#')'|'&uf('+7I8#x')", "3|||"},
        {"&uf('+7R4,-1')'|'&uf('+7R4,2')'|'&uf('+7R4,9')'|'&uf('+7R4,x')", "z|a||z"},
        {"&uf('+7R4,0')", "x\r\na\r\nb\r\ny\r\nz\r\n"},
        {"(&uf('+7R4'),'|')", "x|a|b|y|z||"},
    });
    // The record follows an insertion also when other variables hold lines.
    EXPECT_EQ(mirrorLines(4), (std::vector<std::string>{"x", "a", "b", "y", "z"}));
}

// Repeat groups insert and read line after line; the record's fields and the
// lines read follow every change, whatever form the variable had.
TEST_F(GlobalVariables, GroupsInsertAndReadLineByLine) {
    // V10 gives first, second and third in turn. Inserting each at position 1 reverses them, and
    // "R5" inside a group hands out one line per repetition, ending with an empty one.
    expectRows({
        {"(IF P(V10) THEN &uf('+7U5,1#'v10) FI)G5+|,|", "third,second,first"},
        {"(&uf('+7R5'),'|')", "third|second|first||"},
        {"&uf('+7U5,2#x')&uf('+7R5,2')&uf('+7R5,3')&uf('+7R5,1')G5+|,|", "xsecondthird"
                                                                         "third,x,second,first"},
        {"(IF P(V10) THEN &uf('+7U5#'v10),&uf('+7R5,-1') FI,'|')", "first|second|third||"},
        {"&uf('+7W6#a'&uf('+9F13')'b')&uf('+7U6,2#y')&uf('+7R6,3')'|'G6+|,|", "b|a,y,b"},
        {"&uf('+7U0,1#z')&uf('+7R0,1')&uf('+7R0,2')", "z"},
    });
    // Seven lines: the four after the x insertion, then the three appended by the group with
    // "U5#".
    EXPECT_EQ(mirrorLines(5), (std::vector<std::string>{"third", "x", "second", "first", "first",
                                                        "second", "third"}));
    // Variable 0 takes lines through U and R but never gets mirror fields.
    EXPECT_EQ(fieldsOfTag(0), 0);
}

TEST_F(GlobalVariables, AppendToSeveralVariables) {
    // Each text after a variable number is added to that variable and joins its last line, as
    // "g1,g2x" shows. Lines for variable 0 and lines without a number are skipped.
    expectRows({
        {"&uf('+99','1%23x%0D%0A3%23y%0D%0A0%23skip%0D%0Abad%0D%0A3%23z+')G1+|,|'|'G3",
         "g1,g2x|yz"},
    });
    // Variable 0 stays empty because its line was skipped.
    EXPECT_EQ(variable(0), "");
}

TEST_F(GlobalVariables, RepeatedTimedLinesWithinTheWindowGo) {
    // The two variable 2 lines are 839 minutes apart. A window of 1439 drops one. No number keeps
    // both but drops their times, and 1440 leaves the lines exactly as written, times included.
    expectRows({
        {"&uf('+1W1#20240105 104000 seen'#'20240105 100000 seen'#'20240105 102000 seen'#"
         "'20240105 101000 other'#'bad line')",
         ""},
        {"&uf('++B1#30')G1+|,|", "20240105 seen,20240105 other,20240105 seen,bad line"},
        {"&uf('+1W2#20240105 100000 x'#'20240105 235900 x')&uf('++B2')G2+|,|",
         "20240105 x,20240105 x"},
        {"&uf('+1W2#20240105 100000 x'#'20240105 235900 x')&uf('++B2#1439')G2+|,|", "20240105 x"},
        {"&uf('+1W2#20240105 100000 x'#'20240105 235900 x')&uf('++B2#1440')G2+|,|",
         "20240105 100000 x,20240105 235900 x"},
    });
}

} // namespace
