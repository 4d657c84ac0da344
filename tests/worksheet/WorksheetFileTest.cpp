// Worksheet files, the worksheet choice, the library's text helpers and the
// edit masks, without a server or a window.
#include "worksheet/WorksheetFile.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "entry/EditMask.h"
#include "worksheet/CellPosting.h"
#include "worksheet/TextHelpers.h"
#include "worksheet/WsLibrary.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Tests for worksheet building and the helpers around it. Worksheets are built by BuildWorksheet
// from line lists, with include files served from memory, then checked for pages, lines, resolved
// defaults and refused input. PageRows and BuildFreeFieldsPage turn a record into display rows.
// Further tests cover worksheet choice by type code, mask matching, record diffs, format comment
// stripping, occurrence posting, check-output verdicts, edit masks and work path expansion.
// linesOf appends the texts in the given order.
TStringList linesOf(std::initializer_list<const char *> texts) {
    TStringList list;
    for (const char *t : texts)
        list.Append(t);
    return list;
}

// Ten entries of a field line.
void addLine(TStringList &ws, const std::string &tag, const std::string &name,
             const std::string &rep = "0", const std::string &mode = "0",
             const std::string &def = "") {
    // Entry 0 is the tag, 1 the name, 2 the repeatable flag, 4 the mode and 8 the default, as the
    // Entry(line, i) checks below read them; entries 3, 5, 6, 7 and 9 are fixed.
    for (const std::string &e : {tag, name, rep, std::string("0"), mode, std::string(),
                                 std::string(), std::string(), def, std::string()})
        ws.Append(e);
}

// An in-memory store of worksheet files that counts every read, found or not, so tests can tell
// how many includes were fetched before a build stopped.
struct Files {
    std::map<std::string, TStringList> files;
    int reads = 0;
    // The returned reader captures this, so the Files object must outlive every BuildWorksheet
    // call that uses it.
    TWorksheetReader reader() {
        return [this](const std::string &name, TStringList &out) {
            ++reads;
            const auto it = files.find(name);
            if (it == files.end())
                return false;
            out = it->second;
            return true;
        };
    }
};

// Fields are added in the order given, so a tag listed twice appears twice in the record.
TStringList record(std::initializer_list<std::pair<int, const char *>> fields) {
    TStringList r;
    InitNewRecord(r);
    for (const auto &[tag, text] : fields)
        AddField(r, tag, -1, text);
    return r;
}

class WorksheetFileTest : public ::testing::Test {
protected:
    // Resetting on both sides means msgbox::shown() holds only the messages raised by the current
    // test.
    void SetUp() override { msgbox::resetForTest(); }
    void TearDown() override { msgbox::resetForTest(); }
};

} // namespace

// The layout is: page count, page names, one line count per page, then ten entries per line. Here
// "First" has one line and "@SECOND" has none, so SECOND's pages P (two lines) and Q (one line)
// replace the include. That gives three pages plus the free-fields page at index 3.
TEST_F(WorksheetFileTest, IncludePagesBringTheirPagesAndLinesInPlace) {
    Files f;
    TStringList second = linesOf({"2", "P", "Q", "2", "1"});
    addLine(second, "10", "p1");
    addLine(second, "11", "p2");
    addLine(second, "12", "q1");
    f.files["SECOND"] = second;
    TStringList main = linesOf({"2", "First", "@SECOND", "1", "0"});
    addLine(main, "1", "f1");
    TWorksheet ws;
    QString error;
    ASSERT_TRUE(BuildWorksheet(main, f.reader(), nullptr, ws, error)) << error.toStdString();
    ASSERT_EQ(ws.PageCount(), 3);
    EXPECT_EQ(ws.Pages[0], "First");
    EXPECT_EQ(ws.Pages[1], "P");
    EXPECT_EQ(ws.Pages[2], "Q");
    EXPECT_EQ(ws.PageLineCount(0), 1);
    EXPECT_EQ(ws.PageLineCount(1), 2);
    EXPECT_EQ(ws.PageLineCount(2), 1);
    EXPECT_EQ(ws.PageLineCount(3), 0); // the free-fields page
    EXPECT_EQ(ws.Entry(ws.LineIndex(0, 0), 1), "f1");
    EXPECT_EQ(ws.Entry(ws.LineIndex(1, 0), 1), "p1");
    EXPECT_EQ(ws.Entry(ws.LineIndex(1, 1), 1), "p2");
    EXPECT_EQ(ws.Entry(ws.LineIndex(2, 0), 1), "q1");
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// A missing include is reported once, with its name upper-cased and ".WS" added. The page is then
// dropped, so only "A" remains.
TEST_F(WorksheetFileTest, MissingIncludeDropsThePageAndIncludesStopAfterTenAttempts) {
    Files f;
    TStringList main = linesOf({"2", "@NONE", "A", "0", "1"});
    addLine(main, "1", "a");
    TWorksheet ws;
    QString error;
    ASSERT_TRUE(BuildWorksheet(main, f.reader(), nullptr, ws, error));
    ASSERT_EQ(ws.PageCount(), 1);
    EXPECT_EQ(ws.Pages[0], "A");
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("No resourse NONE.WS"));

    // Eleven include pages: ten are expanded, the eleventh stays as an empty
    // page and the user is told. The same worksheet included twice is no cycle.
    msgbox::resetForTest();
    // Page names come first, then eleven zero line counts. The first two pages include SAME and
    // the rest include I2 to I10.
    TStringList eleven = linesOf({"11"});
    for (int i = 0; i < 11; ++i)
        eleven.Append(i < 2 ? "@SAME" : "@I" + std::to_string(i));
    for (int i = 0; i < 11; ++i)
        eleven.Append("0");
    f.files["SAME"] = linesOf({"1", "S", "0"});
    for (int i = 2; i < 11; ++i)
        f.files["I" + std::to_string(i)] = linesOf({"1", ("P" + std::to_string(i)).c_str(), "0"});
    // Ten includes expand to S, S and P2 to P9, while the eleventh keeps its "@I10" name. The
    // single message is the one about the stop.
    ASSERT_TRUE(BuildWorksheet(eleven, f.reader(), nullptr, ws, error, "MAIN"))
        << error.toStdString();
    ASSERT_EQ(ws.PageCount(), 11);
    EXPECT_EQ(ws.Pages[0], "S");
    EXPECT_EQ(ws.Pages[1], "S");
    EXPECT_EQ(ws.Pages[9], "P9");
    EXPECT_EQ(ws.Pages[10], "@I10");
    EXPECT_EQ(msgbox::shown().size(), 1);
}

// The names in the chain are upper-cased with ".WS" added. "a.ws" therefore matches the loaded
// "A", and B's include closes the cycle after one read.
TEST_F(WorksheetFileTest, AnIncludeCycleIsRefusedAtTheFirstRepeat) {
    Files f;
    TStringList self = linesOf({"2", "S", "@self", "1", "0"});
    addLine(self, "5", "s");
    f.files["self"] = self;
    TStringList a = linesOf({"1", "@B", "0"});
    TStringList b = linesOf({"2", "Q", "@a.ws", "0", "0"});
    f.files["B"] = b;
    f.files["a.ws"] = a;
    struct Case {
        TStringList lines;
        const char *name;
        int reads;
        const char *chain;
    };
    // The reads column shows when the repeat is seen. A known name catches "@self" before any
    // read, while an empty name needs self read once first.
    const Case cases[] = {
        {self, "SELF", 0, "SELF.WS → SELF.WS"},
        {a, "A", 1, "A.WS → B.WS → A.WS"},
        // Without the loaded worksheet's name the cycle shows one read later.
        {self, "", 1, "SELF.WS → SELF.WS"},
    };
    for (const Case &c : cases) {
        f.reads = 0;
        TWorksheet ws;
        QString error;
        // A refused build leaves the worksheet with no pages and puts the include chain into the
        // error text.
        EXPECT_FALSE(BuildWorksheet(c.lines, f.reader(), nullptr, ws, error, c.name)) << c.name;
        EXPECT_EQ(f.reads, c.reads) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.chain))) << error.toStdString();
        EXPECT_EQ(ws.PageCount(), 0);
    }
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// "@Section,Key,default" reads the ini file: Entry/Lang gives "rus", and the missing Entry/Nope
// falls back to "def". With one comma the default becomes empty, and with no comma it stays as
// written. A "!" before the mode strips to the mode and protects the line. Mode "!99" marks linked
// data, sets repeatable to 0 and clears the default.
TEST_F(WorksheetFileTest, DefaultsProtectionAndLinkedDataAreResolvedOnLoad) {
    TIniFile ini;
    ini.WriteString("Entry", "Lang", "rus");
    TStringList main = linesOf({"1", "A", "6"});
    addLine(main, "1", "ini", "0", "0", "@Entry,Lang,eng");
    addLine(main, "2", "ini missing", "0", "0", "@Entry,Nope,def");
    addLine(main, "3", "one comma", "0", "0", "@Entry,Lang");
    addLine(main, "4", "format", "0", "!9", "@dflt");
    addLine(main, "5", "linked", "1", "!99", "x%y");
    addLine(main, "-6", "negative", "1", "0", "z");
    Files f;
    TWorksheet ws;
    QString error;
    ASSERT_TRUE(BuildWorksheet(main, f.reader(), &ini, ws, error));
    const auto line = [&](int i) { return ws.LineIndex(0, i); };
    EXPECT_EQ(ws.Entry(line(0), 8), "rus");
    EXPECT_EQ(ws.Entry(line(1), 8), "def");
    EXPECT_EQ(ws.Entry(line(2), 8), "");
    EXPECT_EQ(ws.Entry(line(3), 8), "@dflt"); // a format file name stays
    EXPECT_EQ(ws.Entry(line(3), 4), "9");
    EXPECT_TRUE(ws.Protected(line(3)));
    EXPECT_FALSE(ws.Protected(line(0)));
    EXPECT_TRUE(ws.Protected(line(4)));
    EXPECT_EQ(ws.Entry(line(4), 2), "0");
    EXPECT_EQ(ws.Entry(line(4), 8), "");
    EXPECT_TRUE(ws.LinkedData(line(4)));
    // A negative tag is linked data kept like mode 99: protected, one
    // occurrence, no default.
    EXPECT_TRUE(ws.LinkedData(line(5)));
    EXPECT_TRUE(ws.Protected(line(5)));
    EXPECT_EQ(ws.Entry(line(5), 2), "0");
    EXPECT_EQ(ws.Entry(line(5), 8), "");
}

// Every case must fail with an error and no pages. The cases are a non-numeric count, tag or
// repeatable flag, fewer entries than the counts call for, counts whose products pass 32 bits
// (including one from an include), and 31 pages where eleven were accepted above.
TEST_F(WorksheetFileTest, CountsAndTagsThatAreNoNumbersOrTooLargeRefuseTheWorksheet) {
    Files f;
    f.files["BIG"] = linesOf({"1000000000", "P", "0"});
    for (const auto &[lines, what] : std::vector<std::pair<TStringList, const char *>>{
             {linesOf({"x"}), "page count"},
             {linesOf({"1", "A", "two"}), "line count"},
             {[] {
                  TStringList l = linesOf({"1", "A", "1"});
                  addLine(l, "abc", "bad tag");
                  return l;
              }(),
              "tag"},
             {[] {
                  TStringList l = linesOf({"1", "A", "1"});
                  addLine(l, "1", "bad rep", "once");
                  return l;
              }(),
              "repeatable"},
             {linesOf({"1", "A", "3", "1", "x"}), "short file"},
             // Counts far beyond the lines there, whose products overflow
             // 32 bits: refused at once, nothing sized by them.
             {linesOf({"1073741824", "A"}), "page count 2^30"},
             {linesOf({"1500000000", "A", "0"}), "page count 1.5e9"},
             {linesOf({"1", "A", "214748365"}), "line count 214748365"},
             {linesOf({"2", "A", "B", "300000000", "300000000"}), "line count 3e8"},
             {linesOf({"1", "@BIG", "0"}), "included page count 1e9"},
             {[] {
                  TStringList l = linesOf({"31"});
                  for (int i = 0; i < 31; ++i)
                      l.Append("P");
                  for (int i = 0; i < 31; ++i)
                      l.Append("0");
                  return l;
              }(),
              "31 pages"},
         }) {
        TWorksheet ws;
        QString error;
        EXPECT_FALSE(BuildWorksheet(lines, f.reader(), nullptr, ws, error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
        EXPECT_EQ(ws.PageCount(), 0) << what;
    }
}

// Tag 10 is a single line and tag 20 is repeatable. The marked list names occurrences as
// tag_occurrence, so "20_2" marks the second author.
TEST_F(WorksheetFileTest, PageRowsAndTheFreeFieldsPage) {
    TStringList main = linesOf({"1", "A", "2"});
    addLine(main, "10", "Title");
    addLine(main, "20", "Authors", "1");
    TWorksheet ws;
    QString error;
    Files f;
    ASSERT_TRUE(BuildWorksheet(main, f.reader(), nullptr, ws, error));
    TStringList r = record({{20, "a1"}, {900, "x"}, {20, "a2"}, {900, "y"}, {10, "t"}});
    TStringList marked;
    marked.Append("20_2");
    // A repeatable line gives one row per occurrence: the first carries the name and number "1",
    // and later ones carry no name. A single line has no number.
    auto rows = PageRows(ws, 0, r, marked);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, QStringLiteral("Title"));
    EXPECT_EQ(rows[0].Number, QString());
    EXPECT_EQ(rows[0].Value, QStringLiteral("t"));
    EXPECT_EQ(rows[1].Number, QStringLiteral("1"));
    EXPECT_EQ(rows[2].Name, QString());
    EXPECT_EQ(rows[2].Value, QStringLiteral("a2"));
    EXPECT_EQ(rows[2].Mark, QStringLiteral("+"));

    // With one page in the worksheet, the free-fields page is page 1. It takes tag 900 because no
    // page line has that tag.
    BuildFreeFieldsPage(ws, r);
    rows = PageRows(ws, 1, r, marked);
    ASSERT_EQ(rows.size(), 1u); // only the first occurrence of a free field
    EXPECT_EQ(rows[0].Name, QStringLiteral("900"));
    EXPECT_EQ(rows[0].Value, QStringLiteral("x"));
    // Rebuilding replaces the free lines instead of adding to them.
    BuildFreeFieldsPage(ws, record({{30, "z"}}));
    EXPECT_EQ(ws.PageLineCount(1), 1);
    EXPECT_EQ(ws.Entry(ws.LineIndex(1, 0), 0), "30");

    // A repeatable line without occurrences shows one numbered empty row.
    rows = PageRows(ws, 0, record({}), marked);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Number, QStringLiteral("1"));
    EXPECT_EQ(rows[1].Value, QString());
}

// A worksheet file that could not be read (the server gives no lines) is the
// empty worksheet: no pages, and every field of the record on the free-fields
// page.
TEST_F(WorksheetFileTest, AFileThatCouldNotBeReadIsTheEmptyWorksheet) {
    // An empty list triggers no reads and no message. The free-fields page then becomes page 0 and
    // lists each tag of the record once, here 200 and 700.
    TWorksheet ws;
    QString error;
    Files f;
    ASSERT_TRUE(BuildWorksheet(TStringList(), f.reader(), nullptr, ws, error))
        << error.toStdString();
    EXPECT_EQ(ws.PageCount(), 0);
    EXPECT_EQ(f.reads, 0);
    EXPECT_TRUE(msgbox::shown().isEmpty());
    const TStringList r = record({{200, "t"}, {700, "a"}, {700, "b"}});
    BuildFreeFieldsPage(ws, r);
    const auto rows = PageRows(ws, 0, r, TStringList());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, QStringLiteral("200"));
    EXPECT_EQ(rows[0].Value, QStringLiteral("t"));
    EXPECT_EQ(rows[1].Name, QStringLiteral("700"));
}

TEST_F(WorksheetFileTest, WorksheetChoiceByTypeCode) {
    TWorksheetChoice choice;
    // The file gives the tag holding the type code, the code length, "pattern worksheet" pairs,
    // and "*****" to end. Matching is case-insensitive and "+" stands for any character: "D+"
    // matches "DISC" and "dx" at length two. The database name, upper-cased, is appended as the
    // last choice.
    LoadWorksheetOptions(linesOf({"920", "2", "D+ DIS", "VU VUZ", "*****"}), "vuz", choice);
    EXPECT_EQ(ChooseWorksheetForRecord(choice, record({{920, "DISC"}}), "VUZ"), "DIS");
    EXPECT_EQ(ChooseWorksheetForRecord(choice, record({{920, "dx"}}), "VUZ"), "DIS");
    EXPECT_EQ(ChooseWorksheetForRecord(choice, record({{920, "VUZ"}}), "VUZ"), "VUZ");
    // Every record matches the appended all-"+" choice naming the database.
    EXPECT_EQ(ChooseWorksheetForRecord(choice, record({{1, "x"}}), "VUZ"), "VUZ");

    // With n = 3 the same line gives the name without its first letter.
    LoadWorksheetOptions(linesOf({"920", "3", "D+ DIS"}), "VUZ", choice);
    EXPECT_EQ(choice.List[1], "IS");

    // A code length of two thousand million chooses as any length beyond the
    // choice lines does, without building a pattern that long.
    TWorksheetChoice huge, seven;
    // Both loads must choose alike. For codes "D" and "DX" neither yields a worksheet, while
    // "DISC" yields the database's; the appended pattern also stays under ten characters.
    LoadWorksheetOptions(linesOf({"920", "2000000000", "D+ DIS", "*****"}), "VUZ", huge);
    LoadWorksheetOptions(linesOf({"920", "7", "D+ DIS", "*****"}), "VUZ", seven);
    EXPECT_LT(huge.List[huge.List.Count() - 2].size(), 10u);
    for (const auto &[code, expected] : {std::pair{"D", ""}, {"DX", ""}, {"DISC", "VUZ"}}) {
        EXPECT_EQ(ChooseWorksheetForRecord(huge, record({{920, code}}), "VUZ"), expected) << code;
        EXPECT_EQ(ChooseWorksheetForRecord(seven, record({{920, code}}), "VUZ"), expected) << code;
    }

    // A short file or one whose choices end at once: the database's worksheet.
    for (const TStringList &file : {linesOf({"920"}), linesOf({"920", "4", "*****"})}) {
        LoadWorksheetOptions(file, "kvcat", choice);
        EXPECT_EQ(ChooseWorksheetForRecord(choice, record({{920, "PAZK"}}), "KVCAT"), "KVCAT");
    }
}

// MaskMismatch compares case-insensitively. Trailing "+" positions may be absent ("ab" fits "AB+",
// "" fits "++"), but text that is too long or too short fails. DiffRecords lists, as
// tag_occurrence lines ending in CRLF, the occurrences of its first record that the second lacks,
// regardless of order. Here that is "y" as 2_1.
TEST(WorksheetTextHelpers, MaskMismatchLastAndDiff) {
    EXPECT_FALSE(MaskMismatch("AB+", "ab"));
    EXPECT_FALSE(MaskMismatch("AB+", "aBc"));
    EXPECT_TRUE(MaskMismatch("AB+", "abcd"));
    EXPECT_TRUE(MaskMismatch("AB+", "a"));
    EXPECT_FALSE(MaskMismatch("++", ""));

    const TStringList a = record({{1, "x"}, {2, "y"}, {2, "z"}});
    const TStringList b = record({{2, "z"}, {1, "x"}});
    EXPECT_EQ(DiffRecords(a, b), "2_1\r\n");
    EXPECT_EQ(DiffRecords(b, a), "");

    TStringList format = linesOf({"v1 /* c", "'/*' v2", "|a/*|/*x"});
    StripFormatComments(format);
    EXPECT_EQ(format[0], "v1 ");
    EXPECT_EQ(format[1], "'/*' v2");
    EXPECT_EQ(format[2], "|a/*|");
}

TEST(WorksheetCellPosting, OccurrencesKeepTheirNumbers) {
    TStringList r = record({{5, "only"}});
    // Writing an empty text to the only occurrence removes the field, leaving none of that tag.
    WriteOccurrence(r, 5, 1, "");
    EXPECT_EQ(CountFieldOccurrences(r, 5), 0); // the only occurrence goes

    r = record({{7, "a"}, {7, "b"}, {7, "c"}});
    // An empty write in the middle keeps the slot, so later occurrences keep their numbers. The
    // value sits three entries after the index FindFieldOccurrence returns.
    WriteOccurrence(r, 7, 2, "");
    ASSERT_EQ(CountFieldOccurrences(r, 7), 3); // an empty second keeps the third third
    EXPECT_EQ(r[FindFieldOccurrence(r, 7, 3) + 3], "c");

    r = record({{7, "a"}, {7, "b"}});
    // Writing past the last occurrence appends. An empty append still counts for a tag that
    // already has occurrences, but adds nothing for an absent tag such as 8.
    WriteOccurrence(r, 7, 3, "new");
    EXPECT_EQ(r[FindFieldOccurrence(r, 7, 3) + 3], "new");
    WriteOccurrence(r, 7, 4, "");
    EXPECT_EQ(CountFieldOccurrences(r, 7), 4); // empty appended: the tag has occurrences
    WriteOccurrence(r, 8, 1, "");
    EXPECT_EQ(CountFieldOccurrences(r, 8), 0);

    r = record({{7, "a"}, {9, "m"}, {7, "b"}});
    // Insertion shifts later occurrences of the same tag up by one. Here "b" becomes the third,
    // with the other tag between them.
    InsertEmptyOccurrence(r, 7, 2);
    EXPECT_EQ(r[FindFieldOccurrence(r, 7, 2) + 3], "");
    EXPECT_EQ(r[FindFieldOccurrence(r, 7, 3) + 3], "b");
}

TEST(WorksheetCellPosting, CheckOutputVerdicts) {
    const struct {
        std::initializer_list<const char *> lines;
        char status;
        const char *message;
    } cases[] = {
        {{"", "0fine", ""}, '0', ""},
        {{"2warn"}, '2', "\r\nwarn"},
        {{"2warn", "1bad", "3more"}, '1', "\r\nwarn\r\nbad\r\nmore"},
        {{"1bad", "2warn"}, '1', "\r\nbad\r\nwarn"},
    };
    for (const auto &c : cases) {
        // Each line's first character is its status and the rest is its message. Empty lines and
        // status-'0' lines add nothing. Every other line adds the separator plus its text in
        // order, and a '1' anywhere outranks '2' and '3'.
        const TCheckVerdict v = EvaluateCheckOutput(linesOf(c.lines), QStringLiteral("\r\n"));
        EXPECT_EQ(v.Status, c.status);
        EXPECT_EQ(v.Message, QString::fromUtf8(c.message));
    }
}

TEST(WorksheetEditMask, MasksBecomeInputMasksAndChecks) {
    const struct {
        const char *mask;
        const char *inputMask;
        const char *shown;
        bool valid;
        const char *value;
    } cases[] = {
        {"0000;1;_", "9999;_", "2024", true, "2024"},
        {"0000;1;_", "9999;_", "20__", false, "20"},
        {"99-99;0;_", "00-00;_", "1_-__", true, "1"},
        {"99-99;1;_", "00-00;_", "12-34", true, "12-34"},
        {"!>LL00;1;*", ">XX99;*", "АБ12", true, "АБ12"},
        {">LL00;1;*", ">XX99;*", "1Б12", false, "1Б12"},
        {"aaa", "xxx;_", "а1_", true, "а1"},
        {"\\A#0", "\\A#9;_", "A-5", true, "A-5"},
        {"<>cc", "!xx;_", "__", true, ""},
        {"CCC;0; ", "XXX; ", "abc", true, "abc"},
    };
    for (const auto &c : cases) {
        // Masks take the form "pattern;keep literals;blank". In the conversion, 0 and 9 swap, L
        // and C become X, a and c become x, a leading "!" is dropped, and "<>" becomes "!". Blank
        // required positions fail Valid ("20__", and "1Б12" for a letter slot). Value drops
        // trailing blanks and, when the keep flag is 0, literals too: "1_-__" gives "1".
        const TEditMask mask(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.InputMask(), QString::fromUtf8(c.inputMask)) << c.mask;
        EXPECT_EQ(mask.Valid(QString::fromUtf8(c.shown)), c.valid) << c.mask << " " << c.shown;
        EXPECT_EQ(mask.Value(QString::fromUtf8(c.shown)), QString::fromUtf8(c.value))
            << c.mask << " " << c.shown;
    }
}

TEST(WorksheetLibraryPaths, ExpandWorkPathCompletesAgainstTheStartFolder) {
    // The state is reset before and after so the start folder set here cannot leak into other
    // tests.
    resetWsStateForTest();
    WsState().StartFolder = "/opt/kv/";
    const std::string home = QDir::homePath().toStdString();
    const struct {
        const char *path;
        std::string expanded;
    } cases[] = {
        {"", "/opt/kv/"},
        {"work", "/opt/kv/work"},
        {"\\zadozuve\\", home + "/zadozuve/"},
        {"c:\\zadozuve\\", home + "/zadozuve/"},
        {".\\data\\", "/opt/kv/data/"},
        {"c:.\\data\\", "/opt/kv/data/"},
        {"/tmp/w/", "/tmp/w/"},
    };
    // Backslashes become slashes, and a leading "\" or "c:\" resolves under the home folder. A
    // leading ".\" or "c:.\" and a plain relative name resolve under the start folder, an empty
    // path gives the start folder itself, and an absolute path stays as it is.
    for (const auto &c : cases)
        EXPECT_EQ(ExpandWorkPath(c.path), c.expanded) << c.path;
    resetWsStateForTest();
}
