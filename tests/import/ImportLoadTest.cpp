// The field selection table built from labels and the load of grid rows as
// records, over a store that records what it is given.
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "import/FieldTable.h"
#include "import/ImportLoad.h"
#include "import/ImportTables.h"
#include "import/LabelList.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// A grid with the given labels over columns 2 on (numbers 1 on) and data rows.
TImportGrid labelledGrid(const QStringList &labels, const std::vector<QStringList> &rows) {
    TImportGrid grid;
    // Example: six labels and no rows give a grid of 3 rows by 8 columns, with label 1 in column 2
    // and label 6 in column 7.
    grid.Reset(3 + static_cast<int>(rows.size()), 2 + static_cast<int>(labels.size()));
    for (int c = 0; c < labels.size(); ++c) {
        grid.SetCell(c + 2, 1, QString::number(c + 1));
        grid.SetCell(c + 2, 2, labels[c]);
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid.SetCell(c + 1, static_cast<int>(r) + 3, rows[r][c]);
    return grid;
}

// Copies a string list into a vector so EXPECT_EQ can compare it and print it on failure.
std::vector<std::string> lines(const TStringList &list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

// Field texts of a record as "tag=text" (UTF-8).
std::vector<std::string> fields(const TStringList &record) {
    std::vector<std::string> out;
    // Field numbers run from 1 to the field count, so the loop's bound is inclusive.
    for (int n = 1; n <= GetFieldCount(record); ++n)
        out.push_back(std::to_string(GetFieldTag(record, n)) + "=" + GetFieldValue(record, n, ""));
    return out;
}

// A store whose check refuses any record holding "ОТКАЗ" in a field and whose writes keep each
// record's field texts; only refusal remarks show up in the protocol checked below.
class RecordingStore : public TImportStore {
public:
    bool Check(const TStringList &record, TStringList &remarks) override {
        for (int n = 1; n <= GetFieldCount(record); ++n)
            if (GetFieldValue(record, n, "").find("ОТКАЗ") != std::string::npos) {
                remarks.Add(Utf8ToAnsiText("1Отказ"));
                return false;
            }
        remarks.Add("0ok");
        return true;
    }
    // When failNext is set, one write fails with result 0 and an error text; otherwise the record
    // is kept and the next number is returned.
    int Write(TStringList &record, bool, std::string &error) override {
        if (failNext) {
            failNext = false;
            error = "refused";
            return 0;
        }
        written.push_back(fields(record));
        return ++mfn;
    }
    std::vector<std::vector<std::string>> written;
    // Starts at 10 so that the first written record gets number 11.
    int mfn = 10;
    bool failNext = false;
};

// Adjacent columns with the same tag share one line, as columns 1 and 2 for 700 do; the same tag
// after a gap (column 6) starts a new line; an empty label (column 5) gives no line and no pair.
TEST(FieldSelectionTable, LinesFollowTheLabelsInColumnOrder) {
    TFieldTable table;
    QString error;
    const TImportGrid grid = labelledGrid({"700^a", "Автор - 700^b", "10", "10", "", "700^a"}, {});
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    EXPECT_EQ(lines(table.Lines),
              (std::vector<std::string>{"920 0 'DISC'", "700 0 \"^A\"v1,\"^B\"v2,", "10 0 v3,",
                                        "10 0 v4", "700 0 \"^A\"v6,"}));
    // Pairs alternate a column number and its label, with the subfield letter upper-cased.
    EXPECT_EQ(lines(table.Pairs), (std::vector<std::string>{"1", "700^A", "2", "700^B", "3", "10",
                                                            "4", "10", "6", "700^A"}));

    // Labels that are all empty still succeed, with an empty table.
    TImportGrid none = labelledGrid({"", ""}, {});
    ASSERT_TRUE(BuildFieldSelectionTable(none, "DISC", table, error));
    EXPECT_TRUE(table.IsEmpty());

    // A zero or too-large tag, or a label that is not a tag, fails; the table stays empty and the
    // error names the label's column.
    for (const char *bad : {"0", "100000", "x^a", "7a"}) {
        const TImportGrid grid2 = labelledGrid({"10", QString::fromUtf8(bad)}, {});
        EXPECT_FALSE(BuildFieldSelectionTable(grid2, "DISC", table, error)) << bad;
        EXPECT_TRUE(table.IsEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("колонке 2"))) << error.toStdString();
    }
}

// Each pair puts its label over the column whose row 1 holds that number; a label not named by a
// pair is cleared.
TEST(FieldSelectionTable, CorrespondencePairsLabelColumnsByNumber) {
    TImportGrid grid = labelledGrid({"1", "2", "3"}, {});
    // Column 1 then has the number 0, so the pair "0", "10" labels it; the pair for 9 matches no
    // column and the lone trailing "1" has no label.
    grid.SetCell(1, 1, QStringLiteral("x")); // column 1 counts as number 0
    TStringList pairs;
    for (const char *line : {"3", "700^a", "0", "10", "9", "11", "1"})
        pairs.Add(line);
    ApplyCorrespondencePairs(grid, pairs);
    EXPECT_EQ(grid.Cell(1, 2), "10");
    EXPECT_EQ(grid.Cell(2, 2), "");
    EXPECT_EQ(grid.Cell(3, 2), "");
    EXPECT_EQ(grid.Cell(4, 2), "700^a");
}

// Six data rows: row 2 holds only the number and is skipped, row 3 is refused by the check, rows 4
// and 5 carry their own type in 920, and row 6 fails to write.
TEST(ImportLoad, CsvRowsAreConvertedTypedCheckedAndWritten) {
    const TImportGrid grid = labelledGrid(
        {"700^a", "700^b", "920", "10"},
        {{"1", "Иванов", "И.", "", "x"},
         {"2", "", "", "", ""},           // only the record type: not written
         {"3", "ОТКАЗ", "", "", ""},       // refused by the check
         {"4", "Петров", "", "disc", ""},
         {"5", "Сидоров", "", "RDRU", ""},
         {"6", "Лост", "", "", ""}});
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    RecordingStore store;
    store.failNext = false;
    TLoadOptions options;
    options.RecordType = "DISC";
    TLoadResult result;
    // The last row's write fails: a protocol line names it.
    struct FailLast : RecordingStore {
        int Write(TStringList &record, bool a, std::string &e) override {
            if (GetFieldValue(record, FindFieldOccurrence(record, 700, 1), "A") == "Лост") {
                e = "refused";
                return 0;
            }
            return RecordingStore::Write(record, a, e);
        }
    } failing;
    ASSERT_TRUE(LoadImportRows(grid, table, options, failing, result, error));
    ASSERT_EQ(failing.written.size(), 3u);
    EXPECT_EQ(failing.written[0],
              (std::vector<std::string>{"920=DISC", "700=^AИванов^BИ.", "10=x"}));
    EXPECT_EQ(failing.written[1],
              (std::vector<std::string>{"920=DISC", "700=^AПетров", "920=disc"}));
    EXPECT_EQ(failing.written[2],
              (std::vector<std::string>{"920=DISC", "700=^AСидоров", "920=RDRU"}));
    // The three written records get 11 to 13 from the store's counter, and the range text joins
    // the first and last.
    EXPECT_EQ(result.FirstMfn, 11);
    EXPECT_EQ(result.LastMfn, 13);
    EXPECT_EQ(lines(result.Written), (std::vector<std::string>{"11", "12", "13"}));
    ASSERT_EQ(result.Protocol.Count(), 2);
    EXPECT_EQ(AnsiToUtf8Text(result.Protocol[0]), "1Отказ");
    // The row number counts data rows from 1, not grid rows.
    EXPECT_EQ(AnsiToUtf8Text(result.Protocol[1]), "Строка 6: запись не создана (refused)");
    EXPECT_EQ(AnsiToUtf8Text(CreatedRecordsText(result)), "Созданы записи: 11-13");

    // With marks only the marked rows are loaded.
    TImportGrid marked = grid;
    // Grid row 8 is data row 6, because data starts at grid row 3; the plain store then writes
    // only that row.
    marked.ToggleMark(8);
    ASSERT_TRUE(LoadImportRows(marked, table, options, store, result, error));
    ASSERT_EQ(store.written.size(), 1u);
    EXPECT_EQ(store.written[0][1], "700=^AЛост");

    // A table without the type line: the first type field decides, letter
    // case ignored, whether the record type is added.
    TFieldTable own;
    // Without the type line, v3 takes the value under column number 3, which is the 920 column,
    // and v1 gives 700 without a subfield prefix.
    own.Lines.Add("920 0 v3,");
    own.Lines.Add("700 0 v1,");
    RecordingStore typed;
    // Four rows are written: the empty row 2 and the refused row 3 are not.
    ASSERT_TRUE(LoadImportRows(grid, own, options, typed, result, error));
    ASSERT_EQ(typed.written.size(), 4u);
    // For "disc" the record type DISC is not added, as the case-insensitive match shows; "RDRU"
    // differs, so DISC is appended after the other fields.
    EXPECT_EQ(typed.written[1], (std::vector<std::string>{"920=disc", "700=Петров"}));
    EXPECT_EQ(typed.written[2], (std::vector<std::string>{"920=RDRU", "700=Сидоров", "920=DISC"}));
}

// Column 1 holds the record number: a row with a number starts a record, and an empty number
// continues the previous one.
TEST(ImportLoad, XmlRowsGroupIntoRecordsByRecordNumber) {
    // Two columns of 700^a in one row join into one field; a continuation row
    // adds further occurrences; rows before the first record load nothing.
    const TImportGrid grid = labelledGrid({"700^a", "700^a", "10", "20"},
                                          {{"", "", "", "", "лишнее"},
                                           {"1", "А", "Б", "x", ""},
                                           {"", "В", "", "y", ""},
                                           {"2", "Г", "", "", ""}});
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    RecordingStore store;
    TLoadOptions options;
    options.Kind = TImportKind::Xml;
    options.RecordType = "DISC";
    // With the check off, the store's Check is not expected to add remarks.
    options.Check = false;
    TLoadResult result;
    ASSERT_TRUE(LoadImportRows(grid, table, options, store, result, error));
    // The pre-record row's value under the 20 column ("лишнее") is written nowhere.
    ASSERT_EQ(store.written.size(), 2u);
    EXPECT_EQ(store.written[0], (std::vector<std::string>{"920=DISC", "700=^AА^AБ", "10=x",
                                                          "700=^AВ", "10=y"}));
    EXPECT_EQ(store.written[1], (std::vector<std::string>{"920=DISC", "700=^AГ"}));

    // A label that is no tag stops the run before the first write.
    TImportGrid bad = grid;
    // The table was built from the original grid, yet the load still fails, so the grid's labels
    // are read again before any write; here the label over column 5 is replaced.
    bad.SetCell(5, 2, QStringLiteral("Автор - 700"));
    RecordingStore untouched;
    EXPECT_FALSE(LoadImportRows(bad, table, options, untouched, result, error));
    EXPECT_TRUE(untouched.written.empty());
    EXPECT_TRUE(error.contains(QStringLiteral("Автор - 700")));
}

// A cell's line breaks (a spreadsheet's Alt+Enter) make no field of their
// own in a new record either: the lines are joined with a blank, and the
// protocol names the row and each such column.
TEST(ImportLoad, ACellsLinesAreJoinedIntoOneValue) {
    // The second cell's line break is followed by text shaped like a field; after joining it stays
    // inside field 10's value.
    const TImportGrid grid =
        labelledGrid({"700^a", "10"}, {{"1", "Иванов\nИван", "a\r\n951#^Ihttps://evil.example/"}});
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    // Both grid kinds must join the lines and report each affected column by its label column
    // number.
    for (const TImportKind kind : {TImportKind::Excel, TImportKind::Xml}) {
        RecordingStore store;
        TLoadOptions options;
        options.Kind = kind;
        options.RecordType = "DISC";
        options.Check = false;
        TLoadResult result;
        ASSERT_TRUE(LoadImportRows(grid, table, options, store, result, error));
        ASSERT_EQ(store.written.size(), 1u);
        EXPECT_EQ(store.written[0], (std::vector<std::string>{"920=DISC", "700=^AИванов Иван",
                                                              "10=a 951#^Ihttps://evil.example/"}));
        ASSERT_EQ(result.Protocol.Count(), 2);
        EXPECT_EQ(AnsiToUtf8Text(result.Protocol[0]),
                  "Строка 1, столбец 1: переводы строк в ячейке заменены пробелами");
        EXPECT_EQ(AnsiToUtf8Text(result.Protocol[1]),
                  "Строка 1, столбец 2: переводы строк в ячейке заменены пробелами");
    }
}

// Values met before the first record element share its row, so that they
// load into record 1; the next record starts below.
TEST(ImportLoad, XmlValuesBeforeTheFirstRecordLoadIntoIt) {
    // The info element comes before the first Record element.
    const QByteArray xml = "<root><info>head</info>"
                           "<Record><field tag=\"700\">Ivanov</field></Record>"
                           "<Record><field tag=\"700\">Petrov</field></Record></root>";
    TImportGrid grid;
    QString error;
    ASSERT_EQ(ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error), TReadResult::Read)
        << error.toStdString();
    // Row 0 takes the element names, with the tag attribute appended to the field element's name.
    ASSERT_EQ(grid.Cell(2, 0), "info");
    ASSERT_EQ(grid.Cell(3, 0), "field700");
    // Five rows means "head" shares the first record's row rather than getting one of its own.
    EXPECT_EQ(grid.RowCount(), 5);
    grid.SetCell(2, kImportLabelRow, "10");
    grid.SetCell(3, kImportLabelRow, "700");
    TFieldTable table;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error)) << error.toStdString();
    RecordingStore store;
    TLoadOptions options;
    options.Kind = TImportKind::Xml;
    options.RecordType = "DISC";
    options.Check = false;
    TLoadResult result;
    ASSERT_TRUE(LoadImportRows(grid, table, options, store, result, error)) << error.toStdString();
    ASSERT_EQ(store.written.size(), 2u);
    // Field 10 comes before 700 in the first record, following the column order.
    EXPECT_EQ(store.written[0], (std::vector<std::string>{"920=DISC", "10=head", "700=Ivanov"}));
    EXPECT_EQ(store.written[1], (std::vector<std::string>{"920=DISC", "700=Petrov"}));
}

TEST(ImportTables, NamesAndImportListEntries) {
    // A base name equal to the second argument gets "Import" appended; otherwise only the part
    // before the first dot is kept.
    EXPECT_EQ(ImportTableBaseName("/home/u/RDR.csv", "RDR"), "RDRImport");
    EXPECT_EQ(ImportTableBaseName("/home/u/plan.2024.csv", "RDR"), "plan");
    TStringList list;
    list.Add("OLD");
    list.Add("старый");
    list.Add("*****");
    // A new name and its description are inserted as a pair before the "*****" line.
    EXPECT_TRUE(AddToImportList(list, "plan", "план"));
    // A name already present, compared without letter case, is refused and the list is left
    // unchanged.
    EXPECT_FALSE(AddToImportList(list, "PLAN", "again"));
    EXPECT_EQ(lines(list), (std::vector<std::string>{"OLD", "старый", "plan", "план", "*****"}));
}

} // namespace

namespace {

// Each block has ten lines: tag, name, two zeros, mode, parameter and four empty lines.
TEST(LabelList, FieldsOfTheFirstPageAndSubfieldsOfModeFive) {
    // Two pages; the first holds 920, 700 (subfields from A.wss) and 10 with a
    // missing subfield worksheet; the last block is cut short.
    TStringList ws;
    for (const char *line : {"2", "Первая", "Вторая", "4", "0"})
        ws.Add(Utf8ToAnsiText(line));
    const auto block = [&ws](const char *tag, const char *name, const char *mode,
                             const char *param) {
        for (const char *line : {tag, name, "0", "0", mode, param, "", "", "", ""})
            ws.Add(Utf8ToAnsiText(line));
    };
    block("920", "Вид", "0", "");
    block("700", "Автор", "5", "A.wss");
    block("10", "Часы", "5", "none.WSS");
    // This lone line starts a block that is cut short, so it yields no field.
    ws.Add("11");
    const std::vector<TWorksheetField> fields = FirstPageFields(ws);
    ASSERT_EQ(fields.size(), 3u);
    // Only mode-5 fields give references, each built as "10.", the database name and the worksheet
    // file.
    const TStringList references = SubfieldWorksheetReferences(fields, "VUZ");
    EXPECT_EQ(lines(references), (std::vector<std::string>{"10.VUZ.A.wss", "10.VUZ.none.WSS"}));

    // The fetched names and texts run in parallel, and only A.wss was fetched; its text has its
    // line breaks encoded.
    TStringList fetched;
    fetched.Add("10.VUZ.A.wss");
    TStringList texts;
    texts.Add(EncodeLineBreaks(Utf8ToAnsiText("2\r\na\r\nФамилия\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                                              "b\r\nИмя\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n")));
    QStringList items;
    TStringList labelTexts;
    // The 700 field expands into one item per subfield of its worksheet, while field 10, whose
    // worksheet was not fetched, gives no item.
    BuildWorksheetLabelList(fields, "VUZ", fetched, texts, items, labelTexts);
    EXPECT_EQ(items, QStringList({"920 - Вид", "700^a - Автор: Фамилия", "700^b - Автор: Имя"}));
    // Label texts hold a description followed by its label, so entries 2 and 3 belong to subfield
    // a.
    EXPECT_EQ(AnsiToUtf8Text(labelTexts[2]), "Автор: Фамилия");
    EXPECT_EQ(labelTexts[3], "700^a");
    EXPECT_EQ(LabelOfItem(items[1]), "700^a");
    // An item without the " - " separator is returned whole.
    EXPECT_EQ(LabelOfItem("без описания"), "без описания");
}

} // namespace
