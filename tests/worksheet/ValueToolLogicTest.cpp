// The rules behind the input-mode tools: mode-17 answers, the memo's split of
// a field value, menu ends, file values, plug-in parameters and the
// rubricator page's items, jump and fragment terms.
#include "worksheet/ValueToolLogic.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "worksheet/ui/PickerCalls.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> v(std::initializer_list<const char *> items) {
    return {items.begin(), items.end()};
}

} // namespace

TEST(ValueToolLogic, ModeAnswersOfTheRecordAndSubfieldEditors) {
    struct Case {
        const char *answer;
        bool recordEditor;
        bool allowed;
        int mode;
        const char *info;
        const char *message; // UTF-8
    };
    const Case cases[] = {
        {"2,VUZ,K=", true, true, 2, "VUZ,K=", ""},
        {"5,sub.wss", true, true, 5, "sub.wss", ""},
        {"5,sub.wss", false, false, 5, "sub.wss", "Недопустимый метод ввод - 5"},
        {"17,x", true, false, 17, "x", "Недопустимый метод ввод - 17"},
        {"7,x", true, false, 7, "x", "Недопустимый метод ввод - 7"},
        {"9,x", false, false, 9, "x", "Недопустимый метод ввод - 9"},
        {"14,lib,f,*", false, true, 14, "lib,f,*", ""},
        {"14,lib,f,*", true, true, 14, "lib,f,*", ""},
        {"", false, false, -1, "", "Недопустимый метод ввод - -1"},
        {"abc", true, false, -1, "", "Недопустимый метод ввод - -1"},
        // Without a ",": the record editor (and the table input) reads no
        // number before it; the subfield editor reads the whole answer.
        {"4", true, false, -1, "", "Недопустимый метод ввод - -1"},
        {"12", true, false, -1, "", "Недопустимый метод ввод - -1"},
        {"4", false, true, 4, "", ""},
        {"5", false, false, 5, "", "Недопустимый метод ввод - 5"},
        {"@Сначала заполните поле", true, false, -1, "", "Сначала заполните поле"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        TModeAnswer answer;
        EXPECT_EQ(ReadModeAnswer(Utf8ToAnsiText(c.answer), c.recordEditor, answer), c.allowed);
        EXPECT_EQ(answer.Mode, c.mode);
        EXPECT_EQ(answer.Info, c.info);
        EXPECT_EQ(AnsiToUtf8Text(answer.Message), c.message);
    }
}

TEST(ValueToolLogic, MemoSplitsAValueThatJoinsBackAndOpensAnyOtherWhole) {
    struct Case {
        const char *value;
        const char *format;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a; b; c", "R; ", v({"a", "b", "c"})},
        {"^aX^bY", "L^abc", v({"X", "Y"})},
        {"(a)(b)", "D(|)", v({"a", "b"})},
        {"-a-b", "L-", v({"a", "b"})},
        {"plain", "", v({"plain"})},
        {"", "R; ", {}},
        // Codes beyond or out of the list, a missing prefix, a rule without
        // an inverse: the stored text is kept whole.
        {"^aX^cY", "L^ab", v({"^aX^cY"})},
        {"^aX^bY^cZ", "L^ab", v({"^aX^bY^cZ"})},
        {"a-b", "L-", v({"a-b"})},
        {"ab", "Xyz", v({"ab"})},
        {"a)b)", "D|)", v({"a", "b"})},
        {"[a]x", "D[|]", v({"[a]x"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.format);
        EXPECT_EQ(MemoOpeningLines(c.value, c.format), c.lines);
    }
    // The raw split drops what it cannot place.
    EXPECT_EQ(SplitByResultFormat("^aX^bY^cZ", "L^ab"), v({"X", "Y", "Z"}));
    EXPECT_TRUE(SplitByResultFormat("a-b", "L-").empty());
    // Joining the memo's lines is the pickers' join: a fourth line beyond the codes is dropped.
    EXPECT_EQ(JoinByResultFormat(v({"X", "Y", "Z", "W"}), "L^abc"), "^aX^bY^cZ");
}

TEST(ValueToolLogic, MenusEndAtTheirMarkerAndFileValuesAreEncoded) {
    TStringList menu;
    menu.SetText("A\nAlpha\nB\nBeta\n*****\nC\nGamma\n");
    CutMenuEnd(menu);
    EXPECT_EQ(menu.Count(), 4);
    menu.SetText(std::string("A\nAlpha\n\x1a\nB\nBeta\n"));
    CutMenuEnd(menu);
    EXPECT_EQ(menu.Count(), 2);

    EXPECT_EQ(BinaryValue("jpg", std::string("a b\x01\xff", 5)), "^Ajpg^Ba%20b%01%FF");
    // Control characters become the fill character; the last two characters go.
    EXPECT_EQ(TextFileValue("one\ttwo\r\nthree\r\n", false), "one two  three");
    EXPECT_EQ(TextFileValue("one\ttwo\r\nthree\r\n", true), "one two\r\nthree");
    EXPECT_EQ(BinaryLimit(1), 1024);
}

TEST(ValueToolLogic, PluginParameters) {
    const TPluginParameter star = ParsePluginParameter("*Lib.so,Func,@fmt");
    EXPECT_TRUE(star.Register);
    EXPECT_EQ(star.Library, "Lib.so");
    EXPECT_EQ(star.Function, "Func");
    EXPECT_EQ(star.InputFormat, "@fmt");
    const TPluginParameter plain = ParsePluginParameter("Lib.so,Func,");
    EXPECT_FALSE(plain.Register);
    EXPECT_EQ(plain.InputFormat, "");
    // Without the second "," there is no function name.
    EXPECT_EQ(ParsePluginParameter("Lib.so,Func").Function, "");
}

TEST(ValueToolLogic, RubricatorItemsSettingsAndJump) {
    EXPECT_EQ(RubObject(14, true, 1), 1511);
    EXPECT_EQ(RubCount(1511), 14);
    EXPECT_TRUE(RubSeeAlso(1511));
    EXPECT_EQ(RubState(RubWithState(1511, 2)), 2);
    EXPECT_EQ(RubWithCount(1511, 0), 111);
    EXPECT_EQ(RubItemLevel("01 Науки"), 1);
    EXPECT_EQ(RubItemLevel("01.05 Математика"), 2);
    EXPECT_EQ(RubItemLevel("01.05.07 Анализ"), 3);
    EXPECT_EQ(RubItemCode("01.05 Математика"), "01.05");

    std::string db, prefix;
    RubricatorSettings("RUBR", db, prefix);
    EXPECT_EQ(db + "|" + prefix, "RUBR|R=");
    RubricatorSettings(",Z=", db, prefix);
    EXPECT_EQ(db + "|" + prefix, "HELP|Z=");
    RubricatorSettings("", db, prefix);
    EXPECT_EQ(db + "|" + prefix, "HELP|R=");

    EXPECT_TRUE(RubJumpApplies("02.05"));
    EXPECT_FALSE(RubJumpApplies("02.0"));
    const std::vector<std::string> codes = {"01", "02", "03"};
    bool equal = false;
    EXPECT_EQ(RubJumpScan(codes, "02.05", equal), 1); // the item before the first greater one
    EXPECT_FALSE(equal);
    EXPECT_EQ(RubJumpScan(codes, "03", equal), 2);
    EXPECT_TRUE(equal);
    EXPECT_EQ(RubJumpScan(codes, "99", equal), 2);
    EXPECT_EQ(RubJumpScan(codes, "00", equal), -1);
}

// The tree lines beside each item of an opened list: a connector on to a
// next sibling (a cousin of the same level is none), and lines for the
// ancestors whose lists go on below.
TEST(ValueToolLogic, RubricTreeLines) {
    const std::vector<int> levels = {1, 2, 3, 3, 2, 3, 1, 2};
    const struct {
        bool hasNext;
        std::vector<int> continuing;
    } expected[] = {
        {true, {}},      // 01
        {true, {1}},     // 01.01
        {true, {2, 1}},  // 01.01.01
        {false, {2, 1}}, // 01.01.02: 01.02.01 after it is a cousin
        {false, {1}},    // 01.02
        {false, {1}},    // 01.02.01: 01.02 was the last of its level
        {false, {}},     // 02
        {false, {}},     // 02.01
    };
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
        const TRubTreeLines lines =
            RubTreeLines(i, static_cast<int>(levels.size()), [&](int row) { return levels[row]; });
        EXPECT_EQ(lines.HasNext, expected[i].hasNext) << "item " << i;
        EXPECT_EQ(lines.Continuing, expected[i].continuing) << "item " << i;
    }
}

TEST(ValueToolLogic, FragmentAndSeeAlsoExpressions) {
    EXPECT_EQ(RubFragmentExpression("история", true).Text(), "\"история@\"");
    EXPECT_EQ(RubFragmentExpression("история", false).Text(), "\"истори$\"");
    EXPECT_EQ(RubFragmentExpression("ум", false).Text(), "\"ум\"");
    EXPECT_EQ(RubFragmentExpression("базы данных", true).Text(), "\"базы@\"*\"данных@\"");
    // A hit as the rubricator's search answers it: return code, MFN and
    // version lines, then the fields (MFN 20 is no field 20).
    TStringList hit;
    TextToRecord(hit, "0\x1f\x1e"
                      "20#0\x1f\x1e"
                      "0#1\x1f\x1e"
                      "3#01.05\x1f\x1e"
                      "2#Математика\x1f\x1e"
                      "20#I=02.03\x1f\x1e"
                      "20#I=03.01");
    EXPECT_EQ(RubHitField(hit, 3), "01.05");
    EXPECT_EQ(RubHitField(hit, 2), "Математика");
    EXPECT_EQ(RubSeeAlsoExpression(hit).Text(), "\"I=02.03\"+\"I=03.01\"");
}

// Key terms split at each blank: a blank at the end, easily typed or pasted,
// adds no term (an empty term would match nothing); a blank at the start or
// two in a row give an empty word, as in the rubricator picker.
TEST(ValueToolLogic, FragmentTermsFromBlanksAtTheEdgesAndInARow) {
    struct Case {
        const char *keys;
        bool morphology;
        const char *expression;
    } cases[] = {
        {"история ", true, "\"история@\""},
        {"история ", false, "\"истори$\""},
        {"базы данных ", true, "\"базы@\"*\"данных@\""},
        {" история", true, "\"@\"*\"история@\""},
        {"история  россии", false, "\"истори$\"*\"\"*\"росси$\""},
        {"", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RubFragmentExpression(c.keys, c.morphology).Text(), c.expression)
            << "'" << c.keys << "' morphology " << c.morphology;
}

TEST(ValueToolLogic, SubfieldMarksAreFoundWalkingBackwards) {
    EXPECT_EQ(SubfieldMarksBackward(u"^aX^bY"), (std::vector<int>{3, 0}));
    EXPECT_EQ(SubfieldMarksBackward(u"^^a"), std::vector<int>{1}); // not the first "^"
    EXPECT_TRUE(SubfieldMarksBackward(u"ab^").empty());            // a last "^" starts no mark
    EXPECT_TRUE(SubfieldMarksBackward(u"").empty());
}
