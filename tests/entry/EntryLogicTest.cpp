/*
 * Google Test cases pin down the data-entry rules: parsing a subfield worksheet from its lines,
 * running defaults, storing and spreading subfield text, converting a record through a
 * correspondence table, and reading the parameters, menus and answers of the value-choice tools.
 * Three helpers build the data: a string list from literals, a worksheet from code/default pairs
 * laid out as the ten-line rows the parser reads, and a new record with appended fields. Each test
 * builds its own inputs, so no test depends on another running first.
 */
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/RecordList.h"
#include "entry/RecordConversion.h"
#include "entry/SubfieldWorksheet.h"
#include "entry/ValueChoice.h"

#include <gtest/gtest.h>

namespace {

// An empty initializer list yields an empty TStringList, which the bad-input test feeds to the
// parser.
TStringList linesOf(std::initializer_list<std::string> lines) {
    TStringList list;
    for (const std::string &line : lines)
        list.Append(line);
    return list;
}

// A worksheet of rows with the given codes (mode 0, no default unless given).
TSubfieldWorksheet worksheetOf(std::initializer_list<std::pair<std::string, std::string>> rows) {
    // The text opens with the row count, then ten lines per row: code, name, three zeros (the
    // fifth line is the mode), three empty lines, the default as the ninth line, and an empty
    // tenth.
    TStringList text;
    text.Append(std::to_string(rows.size()));
    for (const auto &[code, def] : rows) {
        for (const std::string &entry :
             {code, "Name " + code, std::string("0"), std::string("0"), std::string("0"),
              std::string(), std::string(), std::string(), def, std::string()})
            text.Append(entry);
    }
    TSubfieldWorksheet worksheet;
    // A failed parse is reported, but the worksheet is still returned, so the test using it goes
    // on to fail on its own expectations.
    EXPECT_TRUE(ParseSubfieldWorksheet(text, worksheet));
    return worksheet;
}

// The conversion test finds the first given field at number 1, so a new record counts no fields of
// its own before these are appended in order.
TStringList recordWith(std::initializer_list<std::pair<int, std::string>> fields) {
    TStringList record;
    InitNewRecord(record);
    for (const auto &[tag, text] : fields)
        AddField(record, tag, -1, text);
    return record;
}

// Row 0's fifth line, "!7", gives mode 7 and its leading ! marks the row protected; row 1 stops
// after its name, and its absent lines read as empty entries.
TEST(SubfieldWorksheet, ParsesRowsMarksProtectedLinesAndRefusesBadCountsAndRowsWithoutCodes) {
    TSubfieldWorksheet worksheet;
    EXPECT_TRUE(ParseSubfieldWorksheet(
        linesOf({"2", "A", "Факультет", "0", "0", "!7", "fo.mnu", "", "help", "", "", "B", "Код"}),
        worksheet));
    ASSERT_EQ(worksheet.RowCount(), 2);
    EXPECT_TRUE(worksheet.Protected[0]);
    EXPECT_EQ(worksheet.Mode(0), 7);
    EXPECT_EQ(worksheet.Entry(0, kSubfieldHelp), "help");
    EXPECT_FALSE(worksheet.Protected[1]);
    EXPECT_EQ(worksheet.Entry(1, kSubfieldName), "Код");
    EXPECT_EQ(worksheet.Entry(1, kSubfieldDefault), "") << "missing lines are empty entries";

    // Bad counts, and counts announcing rows the file does not hold (a
    // hundred million rows from one line, or a row beyond the last line).
    const TStringList twoRows =
        linesOf({"3", "A", "Факультет", "0", "0", "!7", "fo.mnu", "", "help", "", "", "B", "Код"});
    // A row without a code (typing into it would be lost).
    const TStringList noCode = linesOf(
        {"2", "A", "Факультет", "0", "0", "0", "", "", "", "", "", " ", "Без кода", "0", "0", "0"});
    // Each bad input must fail with a message and leave no rows, even though the worksheet still
    // holds two rows from the parse above: a failed parse clears it. Here twoRows announces 3 rows
    // but holds two, and noCode has a blank code.
    for (const TStringList &bad : {linesOf({}), linesOf({"two", "A"}), linesOf({"-1"}),
                                   linesOf({"100000000"}), twoRows, noCode}) {
        QString error;
        EXPECT_FALSE(ParseSubfieldWorksheet(bad, worksheet, error)) << bad.Join("|");
        EXPECT_FALSE(error.isEmpty()) << bad.Join("|");
        EXPECT_EQ(worksheet.RowCount(), 0);
    }
}

// A default is run as a format over the record: "'x'" yields x, and "v1^a" reads subfield a of
// field 1 even though the record stores it as ^A1.
TEST(SubfieldWorksheet, DefaultsRunAsFormatsAndAtDefaultsAppendTheirField) {
    TStringList record = recordWith({{1, "^A1"}});
    bool applied = false;
    EXPECT_EQ(RunSubfieldDefault(record, "VUZ", 1, "'x'", applied), "x");
    EXPECT_TRUE(applied);
    EXPECT_EQ(RunSubfieldDefault(record, "VUZ", 1, "", applied), "");
    EXPECT_FALSE(applied) << "an empty default is not applied";
    EXPECT_EQ(RunSubfieldDefault(record, "VUZ", 1, "v1^a", applied), "1");

    const int fields = GetFieldCount(record);
    // With @, the result is "y" but the appended field holds the format text "'y'", not its
    // output.
    EXPECT_EQ(RunSubfieldDefault(record, "VUZ", 1, "@'y'", applied), "y");
    EXPECT_TRUE(applied);
    EXPECT_EQ(GetFieldCount(record), fields + 1) << "an @ default appends a field of the tag";
    EXPECT_EQ(GetFieldValue(record, fields + 1, ""), "'y'");
}

// Field 1 has two occurrences; replacing, deleting, and storing over a missing occurrence are
// checked in turn on occurrence 2.
TEST(SubfieldWorksheet, OccurrenceIsStoredOrAppended) {
    TStringList record = recordWith({{1, "^A1^C1"}, {1, "second"}});
    StoreSubfieldOccurrence(record, 1, 2, "^Bb");
    EXPECT_EQ(SubfieldOccurrenceText(record, 1, 2), "^Bb");
    StoreSubfieldOccurrence(record, 1, 2, "");
    EXPECT_EQ(CountFieldOccurrences(record, 1), 1) << "an empty text deletes the occurrence";
    StoreSubfieldOccurrence(record, 1, 2, "");
    EXPECT_EQ(CountFieldOccurrences(record, 1), 1)
        << "nothing over a missing occurrence adds no field";
    StoreSubfieldOccurrence(record, 1, 2, "^Cc");
    EXPECT_EQ(SubfieldOccurrenceText(record, 1, 2), "^Cc") << "a missing occurrence is appended";
}

// Row 2 (code C) is current: ^aa goes to row A though the code is lowercase and replaces "old",
// ^Bb goes to row B, and ^Xx matches no row so it replaces "c" in the current row; all three rows
// count as changed.
TEST(SubfieldWorksheet, AnswerIsSpreadByCodeAndTheRestGoesToTheCurrentRow) {
    const TSubfieldWorksheet worksheet = worksheetOf({{"A", ""}, {"B", ""}, {"C", ""}});
    std::vector<std::string> values{"old", "", "c"};
    const std::vector<int> changed = SpreadSubfieldAnswer(worksheet, values, 2, "^aa^Bb^Xx");
    EXPECT_EQ(values, (std::vector<std::string>{"a", "b", "^Xx"}));
    EXPECT_EQ(changed.size(), 3u);

    const TSubfieldWorksheet star = worksheetOf({{"*", ""}, {"A", ""}});
    std::vector<std::string> starValues(2);
    // Row 1 is both A and the current row, and it ends with the remainder "plain" rather than the
    // ^A text "a".
    SpreadSubfieldAnswer(star, starValues, 1, "plain^Aa");
    EXPECT_EQ(starValues, (std::vector<std::string>{"", "plain"}))
        << "a row * takes no subfield; the remainder goes to the current row";
}

TEST(RecordConversion, ListedTagsAreFormattedAndTheDefaultLineCopiesTheRest) {
    const TStringList source = recordWith({{1, "one"}, {3, "three"}, {200, "title"}});
    TStringList table;
    // Listed tags run their format over the whole source record: "v1" yields "one" from source
    // field 1, and 910 yields two fields, a and b, though the source has no 910. The line whose
    // tag is x is the default line.
    ReadCorrespondenceLines(linesOf({"200 0 v1", "910 0 'a'/'b'/", "x 0 '*'"}), table);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Objects(2), 0) << "a tag that is no number is the default line";

    TStringList target = recordWith({{920, "VUZ"}});
    // The result is 6 fields: the kept 920, "one", 910 with a, 910 with b, then copies of source
    // fields 1 and 3 made by the default line's '*'.
    EXPECT_EQ(ConvertRecordByTable(source, target, table, "VUZ"), 0);
    ASSERT_EQ(GetFieldCount(target), 6);
    EXPECT_EQ(GetFieldTag(target, 1), 920) << "the target keeps its fields";
    EXPECT_EQ(GetFieldValue(target, 2, ""), "one");
    EXPECT_EQ(GetFieldTag(target, 3), 910);
    EXPECT_EQ(GetFieldValue(target, 4, ""), "b");
    EXPECT_EQ(GetFieldTag(target, 5), 1);
    EXPECT_EQ(GetFieldTag(target, 6), 3) << "the source's 200 is named, so not copied";

    TStringList plain = recordWith({});
    // Reading into the same table must drop the earlier lines, or the 910 line and the copying
    // default would add fields here; only 5 (from v3) is added.
    ReadCorrespondenceLines(linesOf({"5 0 v3", "0 0 v1"}), table);
    ConvertRecordByTable(source, plain, table, "VUZ");
    EXPECT_EQ(GetFieldCount(plain), 1) << "a default line whose output is not * adds nothing";
}

TEST(ValueChoice, ParametersNameTheirFilesAndDatabases) {
    // A bare file name gives path code 10 and the current database; a \sys part gives path code 0
    // with the next part as search column, and ",1" after SYS gives path code 1.
    const TMenuParameter own = ParseMenuParameter("VUZ", "fo.mnu");
    EXPECT_EQ(own.PathCode, "10");
    EXPECT_EQ(own.Database, "VUZ");
    const TMenuParameter system = ParseMenuParameter("VUZ", "lang.mnu\\sys\\2");
    EXPECT_EQ(system.PathCode, "0");
    EXPECT_EQ(system.Name, "lang.mnu");
    EXPECT_EQ(system.SearchColumn, 2);
    EXPECT_EQ(ParseMenuParameter("VUZ", "dbnam.mnu\\SYS,1").PathCode, "1");

    TIniFile ini;
    ini.WriteString("MAIN", "DbnRub", "help");
    // The ini value "help" comes back upper-cased as the database; the parts after the reference
    // are the prefix and the format.
    const TDictionParameter keyed = ParseDictionParameter("VUZ", "@MAIN/DbnRub/X,K=,v3", ini);
    EXPECT_EQ(keyed.Database, "HELP");
    EXPECT_EQ(keyed.Prefix, "K=");
    EXPECT_EQ(keyed.Format, "v3");

    // The database of an ini reference, for the value-choice windows and for
    // the multi-choice of terms: they differ on a key that is there but empty.
    ini.WriteString("PRIVATE", "DBN", "");
    // The two readings agree except on a key that exists but is empty: the default reading takes
    // the reference's own default (KVCAT), TakesCurrentDatabase takes the current database. A
    // default such as tez is upper-cased, and with no default either reading falls back to VUZ.
    struct Case {
        const char *parameter;
        const char *valueChoice;
        const char *multiTerm;
    };
    for (const Case &c : {
             Case{"@MAIN/DbnRub/X,K=", "HELP", "HELP"},     // the key's value
             Case{"@MAIN/None/tez,T=", "TEZ", "TEZ"},       // a missing key: the default
             Case{"@MAIN/None/,T=", "VUZ", "VUZ"},          // no default either
             Case{"@PRIVATE/DBN/KVCAT,A=", "KVCAT", "VUZ"}, // an empty key
             Case{"@PRIVATE/DBN/,A=", "VUZ", "VUZ"},
             Case{",T=", "VUZ", "VUZ"},
         }) {
        EXPECT_EQ(ParseDictionParameter("VUZ", c.parameter, ini).Database, c.valueChoice)
            << c.parameter;
        EXPECT_EQ(ParseDictionParameter("VUZ", c.parameter, ini, TEmptyIniKey::TakesCurrentDatabase)
                      .Database,
                  c.multiTerm)
            << c.parameter;
    }

    // The text after the second backslash is the separator and keeps its leading space.
    const TTreeParameter tree = ParseTreeParameter("VUZ", "kaf.tre\\db\\ -");
    EXPECT_EQ(tree.PathCode, "10");
    EXPECT_EQ(tree.Separator, " -");
}

TEST(ValueChoice, MenuRowsEndAtTheEndLineAndAreFoundByKey) {
    // Lines pair up as code then text, and the "*****" line ends the menu, so the z row after it
    // is dropped.
    std::vector<TMenuRow> rows =
        MenuRows(linesOf({"b", "Берёза", "a", "Ясень", "*****", "z", "после конца"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(MenuValueRow(rows, "a"), 1);
    EXPECT_EQ(MenuValueRow(rows, "q"), 0) << "a value not in the menu selects the first row";
    // After sorting with column 1, code a comes first and b is row 1, which the key "B" then
    // finds.
    SortMenuRows(rows, 1);
    EXPECT_EQ(rows[0].Code, "a");
    EXPECT_EQ(MenuKeyRow(rows, 1, "B"), 1);
    EXPECT_EQ(MenuKeyRow(rows, 1, "zz"), 1) << "past the end: the last row";
    // A line holding the \x1A character ends the menu just as "*****" does, leaving one row.
    EXPECT_EQ(MenuRows(linesOf({"1", "one", "\x1A", "2", "two"})).size(), 1u);
}

TEST(ValueChoice, FormattedTermValueTakesTheLineTheHeadNames) {
    const auto answer = [](const std::string &result) {
        return linesOf({"0", EncodeLineBreaks(result)});
    };
    // The answer list is "0" then the encoded result; with head "3#TERM#1" the value is "second",
    // a number past the lines also gives "second", and a head with one line or no result line
    // gives empty.
    EXPECT_EQ(FormattedTermValue(answer("3#TERM#1\r\nfirst\r\nsecond\r\nthird")), "second");
    EXPECT_EQ(FormattedTermValue(answer("3#TERM#9\r\nfirst\r\nsecond")), "second")
        << "a number past the lines takes line 2";
    EXPECT_EQ(FormattedTermValue(answer("3#TERM#1\r\nonly")), "");
    EXPECT_EQ(FormattedTermValue(linesOf({"0"})), "");
}

} // namespace

namespace {

TEST(ValueChoice, ChosenValuesAreJoinedByTheResultFormat) {
    TStringList values;
    for (const char *v : {"a", "b", "c", "d"})
        values.Append(v);
    struct Case {
        std::string format, joined;
    };
    // After L, ^ codes prefix the values in turn and stop when they run out (d is dropped), and a
    // single code repeats; other L text prefixes each value. R separates, D wraps each value in
    // the parts around |, with no | giving only a prefix, and Q concatenates.
    for (const Case &c : std::initializer_list<Case>{{"L^xyz", "^xa^yb^zc"},
                                                     {"L^x", "^xa^xb^xc^xd"},
                                                     {"L; ", "; a; b; c; d"},
                                                     {"R, ", "a, b, c, d"},
                                                     {"D(|)", "(a)(b)(c)(d)"},
                                                     {"D<", "<a<b<c<d"},
                                                     {"Q", "abcd"}})
        EXPECT_EQ(JoinChosenValues(c.format, values), c.joined) << c.format;
}

// Several values (entry 9 set) come only from a multi-choice picker: the
// rubricator has none behind the button in any editor, the tree menu none in
// the workstation's own forms; one value (entry 9 empty) always has a tool.
TEST(ValueChoice, SeveralValuedRowsHaveAToolOnlyWhereAMultiChoicePickerIs) {
    struct Case {
        int mode;
        std::string resultFormat;
        bool noToolInLibrary, noToolInWorkstation;
    };
    // Modes 3 and 6 with a result format differ by editor; an empty format, or modes 1 and 2,
    // always leave a tool.
    for (const Case &c : std::initializer_list<Case>{{3, "R, ", true, true},
                                                     {6, "R, ", false, true},
                                                     {3, "", false, false},
                                                     {6, "", false, false},
                                                     {1, "R, ", false, false},
                                                     {2, "L; ", false, false}}) {
        EXPECT_EQ(SeveralValuesHaveNoTool(c.mode, c.resultFormat, TToolEditor::Library),
                  c.noToolInLibrary)
            << c.mode << " '" << c.resultFormat << "'";
        EXPECT_EQ(SeveralValuesHaveNoTool(c.mode, c.resultFormat, TToolEditor::Workstation),
                  c.noToolInWorkstation)
            << c.mode << " '" << c.resultFormat << "'";
    }
}

TEST(ValueChoice, MultiChoiceParametersNeedASecondBackslashForTheSortColumn) {
    struct Case {
        std::string parameter, pathCode;
        int column;
    };
    // A single backslash part other than sys is not a column ("\\2" gives 0); a second backslash
    // carries it ("\\\\1" gives 1), and a non-number there gives 0. The name is always the text
    // before the first backslash.
    for (const Case &c : std::initializer_list<Case>{{"m.mnu\\sys", "0", 0},
                                                     {"m.mnu\\SYS\\2", "0", 2},
                                                     {"m.mnu\\\\1", "10", 1},
                                                     {"m.mnu\\2", "10", 0},
                                                     {"m.mnu\\\\x", "10", 0}}) {
        const TMenuParameter menu = ParseMultiMenuParameter("VUZ", c.parameter);
        EXPECT_EQ(menu.PathCode, c.pathCode) << c.parameter;
        EXPECT_EQ(menu.SearchColumn, c.column) << c.parameter;
        EXPECT_EQ(menu.Name, "m.mnu");
    }
}

} // namespace
