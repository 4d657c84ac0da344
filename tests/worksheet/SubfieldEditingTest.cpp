// The subfield editor's and the table input's rules without their windows:
// storing an occurrence, spreading a tool's value, the prompt's placement,
// and the table's rows, sort, undo and writing back (each row against the
// occurrence it was filled from).
#include "worksheet/SubfieldEditing.h"
#include "common/RecordList.h"
#include "common/StringList.h"
#include "worksheet/TableInput.h"

#include <gtest/gtest.h>

namespace {

// A subfield worksheet of the given codes (names "N" + code, no modes).
TSubfieldWorksheet worksheetOf(std::initializer_list<const char *> codes) {
    TStringList text;
    text.Add(std::to_string(codes.size()));
    for (const char *code : codes) {
        for (int e = 0; e < kSubfieldLineEntries; ++e)
            text.Add(e == 0 ? code : e == 1 ? std::string("N") + code : std::string());
    }
    TSubfieldWorksheet ws;
    EXPECT_TRUE(ParseSubfieldWorksheet(text, ws));
    return ws;
}

TStringList recordOf(std::initializer_list<std::pair<int, const char *>> fields) {
    TStringList record;
    InitNewRecord(record);
    for (const auto &[tag, text] : fields)
        AddField(record, tag, -1, text);
    return record;
}

std::vector<std::string> fieldsOf(const TStringList &record) {
    std::vector<std::string> out;
    for (int n = 1; n <= GetFieldCount(record); ++n)
        out.push_back(std::to_string(GetFieldTag(record, n)) + "=" + GetFieldValue(record, n, ""));
    return out;
}

TEST(SubfieldEditing, StoresTheOccurrenceByTheRecordsOccurrences) {
    struct Case {
        std::initializer_list<std::pair<int, const char *>> fields;
        int occurrence;
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{{10, "x"}, {910, "^aA"}}, 1, "^aB", {"10=x", "910=^aB"}},
        {{{10, "x"}, {910, "^aA"}}, 1, "", {"10=x"}},
        {{{910, "^aA"}, {910, "^aC"}}, 2, "", {"910=^aA", "910="}},
        {{{10, "x"}}, 1, "", {"10=x"}},
        {{{910, "^aA"}}, 2, "", {"910=^aA", "910="}},
        {{{10, "x"}}, 1, "^aN", {"10=x", "910=^aN"}},
    };
    for (const Case &c : cases) {
        TStringList record = recordOf(c.fields);
        StoreFieldOccurrence(record, 910, c.occurrence, c.text);
        EXPECT_EQ(fieldsOf(record), c.expected) << c.text;
    }
}

TEST(SubfieldEditing, PromptPlacement) {
    // A narrow value column: 245 wide against the grid's right edge, below the row.
    EXPECT_EQ(SubfieldPromptGeometry(QRect(150, 40, 200, 24), 400, 300, 600),
              QRect(155, 64, 245, 163));
    // A row 30 pixels from the bottom: above it, at most 163 high.
    EXPECT_EQ(SubfieldPromptGeometry(QRect(150, 246, 300, 24), 450, 300, 250),
              QRect(150, 83, 234, 163));
    // Little room above and below: the rest of the form below the row.
    EXPECT_EQ(SubfieldPromptGeometry(QRect(0, 100, 300, 24), 200, 250, 600),
              QRect(0, 124, 300, 126));
    // Table input: room right and below.
    EXPECT_EQ(TablePromptGeometry(QRect(30, 40, 100, 24), 600, 400), QRect(30, 64, 275, 163));
    // The last column of a wide table: left of the cell's right edge, and up.
    EXPECT_EQ(TablePromptGeometry(QRect(500, 300, 90, 24), 600, 400), QRect(315, 137, 275, 163));
    // A narrow cell near the left edge flips left only within the form.
    EXPECT_EQ(TablePromptGeometry(QRect(150, 10, 100, 24), 260, 100), QRect(0, 34, 250, 66));
}

class TableInputTest : public ::testing::Test {
protected:
    void SetUp() override { table_.SetWorksheet(worksheetOf({"a", "b", "c"})); }
    std::vector<QString> column(int c) const {
        std::vector<QString> out;
        for (int r = 1; r <= table_.RowCount(); ++r)
            out.push_back(table_.Cell(c, r));
        return out;
    }
    TTableInput table_;
};

TEST_F(TableInputTest, FillsFromOccurrencesOrDefaults) {
    const std::vector<std::string> defaults{"d1", "", "d3"};
    table_.Fill(recordOf({{10, "x"}}), 30, defaults);
    ASSERT_EQ(table_.RowCount(), 1);
    EXPECT_EQ(table_.Cell(0, 1), "1");
    EXPECT_EQ(column(1), std::vector<QString>{"d1"});
    EXPECT_EQ(column(3), std::vector<QString>{"d3"});

    table_.Fill(recordOf({{30, "^aA^Bб"}, {30, ""}, {30, "^cC"}}), 30, defaults);
    ASSERT_EQ(table_.RowCount(), 3);
    EXPECT_EQ(column(1), (std::vector<QString>{"A", "d1", ""}));
    EXPECT_EQ(column(2), (std::vector<QString>{"б", "", ""}));
    EXPECT_EQ(table_.Cell(0, 3), "3");
}

TEST_F(TableInputTest, WritesRowsAsOccurrencesAtTheFront) {
    TStringList record = recordOf({{10, "x"}, {20, "y"}, {30, "^aA^zZ"}, {30, "^bB"}});
    table_.Fill(record, 30, {});
    table_.WriteToRecord(record, 30);
    EXPECT_EQ(fieldsOf(record), (std::vector<std::string>{"30=^aA^zZ", "30=^bB", "10=x", "20=y"}));

    // Rows 1 and 3 filled, row 2 emptied: row 3 is field number 3.
    record = recordOf({{10, "x"}, {20, "y"}, {30, "^aA"}, {30, "^aB"}, {30, "^aC"}});
    table_.Fill(record, 30, {});
    table_.SetCell(1, 2, "");
    table_.WriteToRecord(record, 30);
    EXPECT_EQ(fieldsOf(record), (std::vector<std::string>{"30=^aA", "10=x", "30=^aC", "20=y"}));
}

TEST_F(TableInputTest, AnOccurrenceNoColumnShowsIsKeptAndItsRowNotReused) {
    TStringList record = recordOf({{30, "^aA"}, {30, "^qHIDDEN"}});
    table_.Fill(record, 30, {});
    EXPECT_TRUE(table_.RowEmpty(2));
    EXPECT_EQ(table_.RowForNewValue(true), 3) << "its row is not free for a new value";
    table_.SetCell(1, 3, "N");
    table_.SetCell(1, 1, "A2");
    table_.WriteToRecord(record, 30);
    EXPECT_EQ(fieldsOf(record), (std::vector<std::string>{"30=^aA2", "30=^qHIDDEN", "30=^aN"}));
}

TEST(TableInputIntroduction, ComesFirstWhateverItsColumn) {
    for (auto codes : {std::initializer_list<const char *>{"*", "a"}, {"a", "*"}}) {
        TTableInput table;
        table.SetWorksheet(worksheetOf(codes));
        const int star = *codes.begin() == std::string("*") ? 1 : 2;
        table.SetCell(star, 1, "x");
        table.SetCell(3 - star, 1, "y");
        EXPECT_EQ(table.RowText(1), "x^ay");
    }
}

TEST_F(TableInputTest, SortsAndReverses) {
    TStringList record = recordOf({{30, "^aб^zZ"}, {30, "^aА"}, {30, "^aв"}});
    table_.Fill(record, 30, {});
    // Row 1 (б) is current; it keeps its content and its hidden subfield.
    int current = table_.SortByColumn(1, 1);
    EXPECT_EQ(column(1), (std::vector<QString>{"А", "б", "в"}));
    EXPECT_EQ(current, 2);
    current = table_.SortByColumn(1, current);
    EXPECT_EQ(column(1), (std::vector<QString>{"в", "б", "А"}));
    EXPECT_EQ(table_.SortColumn(), -1);
    table_.SortByColumn(1, current);
    EXPECT_EQ(column(1), (std::vector<QString>{"А", "б", "в"}));
    EXPECT_EQ(table_.Cell(0, 3), "3");
    table_.WriteToRecord(record, 30);
    EXPECT_EQ(fieldsOf(record), (std::vector<std::string>{"30=^aА", "30=^aб^zZ", "30=^aв"}));
}

TEST_F(TableInputTest, KeepsTwentyFiveUndoSteps) {
    table_.Fill(recordOf({}), 30, {});
    for (int i = 0; i < 26; ++i) {
        table_.SaveUndoSnapshot();
        table_.SetCell(1 + i % 3, 1, QString::number(i));
    }
    EXPECT_EQ(table_.UndoCount(), 25);
    int undone = 0;
    while (table_.Undo())
        ++undone;
    EXPECT_EQ(undone, 25);
    // The oldest step left is the first change's result.
    EXPECT_EQ(table_.Cell(1, 1), "0");
    EXPECT_EQ(table_.Cell(2, 1), "");
}

TEST_F(TableInputTest, InsertsAndDeletesRows) {
    const std::vector<std::string> defaults{"D", "", ""};
    table_.Fill(recordOf({{30, "^a1"}, {30, "^a2"}, {30, "^a3"}, {30, "^a4"}, {30, "^a5"}}), 30,
                defaults);
    ASSERT_TRUE(table_.InsertRowAfter(2, defaults));
    EXPECT_EQ(column(1), (std::vector<QString>{"1", "2", "D", "3", "4", "5"}));
    EXPECT_EQ(table_.Cell(0, 6), "6");
    // After row 0 (the "№" cell): a new first row.
    ASSERT_TRUE(table_.InsertRowAfter(0, defaults));
    EXPECT_EQ(table_.Cell(1, 1), "D");
    EXPECT_EQ(table_.RowCount(), 7);

    table_.SetCell(1, 7, "");
    EXPECT_FALSE(table_.InsertRowAfter(7, defaults)); // an empty last row
    table_.SetCell(1, 4, "");
    EXPECT_FALSE(table_.InsertRowAfter(3, defaults)); // the row below is empty
    EXPECT_FALSE(table_.InsertRowAfter(8, defaults));
    EXPECT_EQ(table_.RowCount(), 7);

    table_.DeleteRow(1);
    EXPECT_EQ(table_.RowCount(), 6);
    EXPECT_EQ(table_.Cell(1, 1), "1");
    table_.DeleteAll();
    EXPECT_EQ(table_.RowCount(), 1);
    EXPECT_TRUE(table_.RowEmpty(1));
    table_.SetCell(2, 1, "q");
    table_.DeleteRow(1);
    EXPECT_EQ(table_.RowCount(), 1);
    EXPECT_TRUE(table_.RowEmpty(1));
}

// A code the radio choice took by itself in a new row is no content: alone it
// writes no field, beside a value given it is kept, and it stays the radio's
// through a sort until a value is given over it.
TEST_F(TableInputTest, ACodeTheRadioTookAloneWritesNoField) {
    TStringList record = recordOf({{30, "^aA^bB"}});
    table_.Fill(record, 30, {});
    ASSERT_TRUE(table_.InsertRowAfter(1, {}));
    table_.TakeRadioCode(1, 2, "U");
    ASSERT_TRUE(table_.InsertRowAfter(2, {}));
    table_.TakeRadioCode(1, 3, "C");
    table_.SetCell(2, 3, "n");
    table_.SortByColumn(1, 1);
    EXPECT_EQ(column(1), (std::vector<QString>{"A", "C", "U"}));
    table_.WriteToRecord(record, 30);
    EXPECT_EQ(fieldsOf(record), (std::vector<std::string>{"30=^aA^bB", "30=^aC^bn"}));
    table_.SetCell(1, 3, "U");
    table_.WriteToRecord(record, 30);
    EXPECT_EQ(fieldsOf(record), (std::vector<std::string>{"30=^aA^bB", "30=^aC^bn", "30=^aU"}));
}

TEST_F(TableInputTest, SpreadsValuesOverARow) {
    struct Case {
        std::string value;
        std::vector<QString> row;
    };
    const Case cases[] = {
        {"^aX^bY^cZ", {"X", "Y", "Z"}},
        {"T^aX", {"X", "T", ""}},
        {"^dW", {"", "^dW", ""}},
        {"^BY", {"", "Y", ""}},
    };
    for (const Case &c : cases) {
        table_.Fill(recordOf({}), 30, {});
        table_.SpreadOverRow(1, 2, c.value);
        EXPECT_EQ((std::vector<QString>{table_.Cell(1, 1), table_.Cell(2, 1), table_.Cell(3, 1)}),
                  c.row)
            << c.value;
    }
    // Further values: an empty last row is reused, then rows are added.
    table_.Fill(recordOf({}), 30, {});
    EXPECT_EQ(table_.RowForNewValue(true), 1);
    table_.SetCell(1, 1, "v");
    EXPECT_EQ(table_.RowForNewValue(true), 2);
    EXPECT_EQ(table_.RowForNewValue(false), 3);
    EXPECT_EQ(table_.Cell(0, 3), "3");
}

} // namespace
