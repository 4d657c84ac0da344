// The one-page worksheet dialog's rows and record, and the table input's
// write-back, without their windows.
#include "entry/OnePageWorksheet.h"
#include "common/Codecs.h"
#include "common/RecordList.h"

#include <gtest/gtest.h>

namespace {

// A pane worksheet list of one page: the count line (its object where the
// blocks start), the inserted "0" line, then ten lines per field.
struct Field {
    std::string tag, name, repeatable, mode, def;
};
TStringList paneWorksheet(std::initializer_list<Field> fields) {
    TStringList list;
    list.AddObject(std::to_string(fields.size()), 2);
    list.Append("0");
    for (const Field &f : fields)
        for (const std::string &line :
             {f.tag, f.name, f.repeatable, std::string("0"), f.mode, std::string(), std::string(),
              std::string(), f.def, std::string()})
            list.Append(Utf8ToAnsiText(line));
    return list;
}

// Every field of the record as "tag=text", in record order (UTF-8).
std::vector<std::string> fields(const TStringList &record) {
    std::vector<std::string> out;
    for (int n = 1; n <= GetFieldCount(record); ++n)
        out.push_back(std::to_string(GetFieldTag(record, n)) + "=" + GetFieldValue(record, n, ""));
    return out;
}

std::vector<std::string> values(const TStringList &record, int tag) {
    std::vector<std::string> out;
    for (int k = 1; k <= CountFieldOccurrences(record, tag); ++k)
        out.push_back(GetFieldValue(record, FindFieldOccurrence(record, tag, k), ""));
    return out;
}

TEST(OnePageWorksheet, RowsFollowTheOccurrencesAndOkRebuildsTheFields) {
    const TStringList ws = paneWorksheet(
        {{"10", "Автор", "1", "0", ""}, {"20", "Заглавие", "0", "0", "Без заглавия"}});
    TStringList record;
    InitNewRecord(record);
    AddField(record, 10, -1, "a");
    AddField(record, 5, -1, "other");
    AddField(record, 10, -1, "b");
    AddField(record, 10, -1, "c");

    std::vector<TOnePageRow> rows = OnePageRows(ws, record);
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].Occurrence, i + 1);
        EXPECT_EQ(rows[i].Tag, 10);
        EXPECT_EQ(rows[i].Line, 2);
    }
    EXPECT_EQ(rows[0].Name, Utf8ToAnsiText("Автор"));
    EXPECT_EQ(rows[1].Name, "");
    EXPECT_EQ(rows[3].Occurrence, 0) << "a field that is not repeatable has no number";
    EXPECT_EQ(rows[3].Value, "Без заглавия") << "a field without occurrences shows its default";

    // The rows' values take the places of the occurrences they showed; the
    // other fields stay where they are.
    struct Case {
        const char *what;
        std::vector<std::string> authors;
        std::vector<std::string> expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"unchanged", {"a", "b", "c"}, {"10=a", "5=other", "10=b", "10=c", "20=Без заглавия"}},
             {"all three changed",
              {"x", "y", "z"},
              {"10=x", "5=other", "10=y", "10=z", "20=Без заглавия"}},
             {"all emptied keep theirs",
              {"", "", ""},
              {"10=a", "5=other", "10=b", "10=c", "20=Без заглавия"}},
             {"only the first kept", {"a", "", ""}, {"10=a", "5=other", "20=Без заглавия"}},
             {"the middle one emptied",
              {"a", "", "c"},
              {"10=a", "5=other", "10=c", "20=Без заглавия"}},
             {"a row more",
              {"a", "b", "c", "d"},
              {"10=a", "5=other", "10=b", "10=c", "10=d", "20=Без заглавия"}}}) {
        TStringList copy = record;
        std::vector<TOnePageRow> edited = rows;
        if (c.authors.size() > 3) {
            TOnePageRow added = rows[2];
            added.Occurrence = 4;
            edited.insert(edited.begin() + 3, added);
        }
        for (std::size_t i = 0; i < c.authors.size(); ++i)
            edited[i].Value = c.authors[i];
        StoreOnePageRows(copy, edited);
        EXPECT_EQ(fields(copy), c.expected) << c.what;
    }
}

// A field that is not repeatable shows its first occurrence; OK gives that
// occurrence the row's value in its place and keeps the others, in order.
TEST(OnePageWorksheet, ALineThatIsNotRepeatableKeepsTheOccurrencesItDoesNotShow) {
    const TStringList ws = paneWorksheet({{"200", "Заглавие", "0", "0", ""}});
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "A");
    AddField(record, 700, -1, "author");
    AddField(record, 200, -1, "B");
    std::vector<TOnePageRow> rows = OnePageRows(ws, record);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Value, "A");
    TStringList copy = record;
    StoreOnePageRows(copy, rows);
    EXPECT_EQ(fields(copy), (std::vector<std::string>{"200=A", "700=author", "200=B"}));
    rows[0].Value = "C";
    StoreOnePageRows(copy, rows);
    EXPECT_EQ(fields(copy), (std::vector<std::string>{"200=C", "700=author", "200=B"}));
}

TEST(OnePageWorksheet, TableRowsBecomeFieldNumbers) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 1, -1, "keep");
    AddField(record, 7, -1, "^Afirst");
    AddField(record, 7, -1, "^Asecond");
    AddField(record, 7, -1, "^Athird");
    // The middle row deleted: the two rows are fields 1 and 2 of the record.
    StoreTableRows(record, 7, {"^Afirst", "^Athird"});
    ASSERT_EQ(GetFieldCount(record), 3);
    EXPECT_EQ(GetFieldValue(record, 1, ""), "^Afirst");
    EXPECT_EQ(GetFieldValue(record, 2, ""), "^Athird");
    EXPECT_EQ(GetFieldValue(record, 3, ""), "keep");
    // An empty row adds nothing.
    StoreTableRows(record, 7, {"", "^Ax"});
    EXPECT_EQ(values(record, 7), std::vector<std::string>{"^Ax"});
}

} // namespace
