// Record, field and copy functions of the universal function and UMARCI, each
// a format over the fixture record (or a record made for the code).
#include "FormatFixture.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Tests for record, field and copy codes. It adds helpers to FormatRunTest that turn a record into
// an ordered list of (tag, value) pairs and back.
class RecordFunctions : public FormatRunTest {
protected:
    // Field numbers run from 1 to GetFieldCount. Because the list keeps record order, a comparison
    // also catches fields that were moved.
    static std::vector<std::pair<int, std::string>> fieldsOf(const TStringList &r) {
        std::vector<std::pair<int, std::string>> fields;
        for (int n = 1; n <= GetFieldCount(r); ++n)
            fields.emplace_back(GetFieldTag(r, n), GetFieldValue(r, n, {}));
        return fields;
    }
    // Fields are appended in the order given, so the built record keeps exactly that order,
    // duplicates included.
    static TStringList recordOf(const std::vector<std::pair<int, std::string>> &fields) {
        TStringList r;
        InitNewRecord(r);
        for (const auto &[tag, text] : fields)
            AddField(r, tag, 0, text);
        return r;
    }
};

// Field 10 of the fixture holds first, second and third. "#2" picks an occurrence and "#*" the
// last one. "*2.3" takes 3 characters from offset 2, so "first" gives "rst". Inside a repeating
// group, a call without "#" steps through the occurrences.
TEST_F(RecordFunctions, FieldValues) {
    expectRows({
        {"&uf('Av10#2')&uf('av10#3')", "secondthird"},
        {"'<'&uf('Av10')'>'", "<>"},
        {"(&uf('Av10'),'|')", "first|second|third||"},
        {"&uf('Av10#*')", "third"},
        {"&uf('Av10*2.3#1')", "rst"},
        {"&uf('Av700^a*1.3#1')", "ван"},
        {"&uf('Av200^e#1')&uf('Av21^*#1')", "Sub<The> art"},
        {"&uf('AI10#1')&uf('AD10#1')&uf('AD10#*')", "firstthirdfirst"},
        {"&uf('AI10#2*3')'|'&uf('AI10#2*0.2')'|'&uf('AI700#1*3.2')", "cond|se|Ив"},
        {"'<'&uf('AI10#4')&uf('AD10#0')&uf('AI10*9#1')'>'", "<>"},
        {"&uf('AG1#2')&uf('AG1#*')'<'&uf('AG1#3')&uf('AX10#1')'>'", "g2g2<>"},
    });
    // The added fields show two things. "TITLE" does not appear next to the fixture's "Title", so
    // repeats that differ only in case are dropped. The field without ^a adds nothing.
    AddField(record, 200, 0, "^aTITLE^eX");
    AddField(record, 200, 0, "^aOther");
    AddField(record, 200, 0, "^e Y");
    expectRows({
        {"&uf('PV200^A')", "Title, Other"},
        {"&uf('pv200^a#2')'|'&uf('PV200^A#*')", "Other|Other"},
        {"'<'&uf('PV200^A#3')'>'", "<>"},
        {"(&uf('PV200^A'),'|')", "Title|Other||"},
        {"&uf('PV200^A#0*2.3')", "tle"},
    });
}

// The text after ?@ is taken literally, ?V reads a field and ?G reads a global, as the rows for
// field 10 and global 1 show. Rows wrapped in angle brackets must produce nothing.
TEST_F(RecordFunctions, ElementsCutByDelimiters) {
    expectRows({
        {"&uf('12L,?@A,B,C')", "C"},
        {"&uf('11R;?@X;Y')&uf('12R;?@x;y')", "XY"},
        {"&uf('11D()?@a(b)c(d)')&uf('12D()?@a(b)c(d)')", "BD"},
        {"&uf('11L^?V200')", "aTitle"},
        {"&uf('12?V10#2')&uf('11D(?V10#3')&uf('12?G1')", "secondthirdg1"},
        {"'<'&uf('1L,?@a,b')&uf('1L,')&uf('13L,?@a,b')&uf('11L;?@a')'>'", "<>"},
        {"(&uf('1*L,?@,a,b'),'|')", "A|B||"},
    });
}

TEST_F(RecordFunctions, SortingOccurrences) {
    // These fields sit after the fixture's ^aTitle^eSub field. Descending order puts Title before
    // c, so the comparison ignores case. The v200 after each call shows the sorted order within
    // the same format.
    AddField(record, 200, 0, "^ac^x1");
    AddField(record, 200, 0, "^aa^x2");
    AddField(record, 200, 0, "^ab^x3");
    expectRows({
        {"&uf('mi200^a')v200+|;|", "^aa^x2;^ab^x3;^ac^x1;^aTitle^eSub"},
        {"&uf('MD200^A')v200^a+|,|", "Title,c,b,a"},
        {"&uf('MI200^XA')v200^a+|,|", "c,a,b,Title"},
    });
}

// The codes that change the record change the caller's record list when the
// entry point is given one it may change, and only the run's copy otherwise;
// either way the rest of the run sees the change.
TEST_F(RecordFunctions, CodesThatChangeTheRecordChangeTheCallersList) {
    // The 300 field is written with a raw \x1F subfield sign, split into two literals. A single
    // "\x1FaX" would read the a as part of the hex escape.
    const TStringList start = recordOf({{200, "^ab"},
                                        {200, "^aa"},
                                        {910, "^AR^B2/7"},
                                        {991, "old"},
                                        {300, "\x1F"
                                              "aX"}});
    // Each case gives a format, its expected output, and the fields the caller's record must hold
    // afterwards.
    const struct {
        const char *format;
        const char *output;
        std::vector<std::pair<int, std::string>> fields;
    } cases[] = {
        {"&uf('MI200^A')v200^a",
         "ab",
         {{200, "^aa"},
          {200, "^ab"},
          {910, "^AR^B2/7"},
          {991, "old"},
          {300, "\x1F"
                "aX"}}},
        {"&uf('Z')v910+|,|",
         "^A0^B7,^A0^B8",
         {{200, "^ab"},
          {200, "^aa"},
          {910, "^A0^B7"},
          {910, "^A0^B8"},
          {991, "old"},
          {300, "\x1F"
                "aX"}}},
        {"&uf('+Mk1'#'k2')v991+|,|",
         "k1,k2",
         {{200, "^ab"},
          {200, "^aa"},
          {910, "^AR^B2/7"},
          {300, "\x1F"
                "aX"},
          {991, "k1"},
          {991, "k2"}}},
        {"&umarci('0')v300",
         "^aX",
         {{200, "^ab"}, {200, "^aa"}, {910, "^AR^B2/7"}, {991, "old"}, {300, "^aX"}}},
    };
    // Each case runs twice from the same start record. A modifiable list must come back changed,
    // while one passed through std::as_const must give the same output and stay equal to start.
    for (const auto &c : cases) {
        TStringList changing = start;
        TStringList lines;
        EXPECT_EQ(FormatRecordLocal(changing, "IBIS", std::string("!") + c.format, lines), 0);
        // Text() ends every line with CRLF, so a single-line result carries one "\r\n".
        EXPECT_EQ(lines.Text(), std::string(c.output) + "\r\n") << c.format;
        EXPECT_EQ(fieldsOf(changing), c.fields) << c.format;

        TStringList readOnly = start;
        EXPECT_EQ(
            FormatRecordLocal(std::as_const(readOnly), "IBIS", std::string("!") + c.format, lines),
            0);
        EXPECT_EQ(lines.Text(), std::string(c.output) + "\r\n") << c.format;
        EXPECT_EQ(readOnly, start) << c.format;
    }
}

// Each field is listed as bold "#tag/occurrence:" followed by its value. The 953 value is shown as
// "[Internal Resource]". The data size 14 is 3 bytes for "^aT", 10 for "^Ajpg^B%41" and 1 for "x".
TEST_F(RecordFunctions, RtfListing) {
    record = recordOf({{200, "^aT"}, {953, "^Ajpg^B%41"}, {200, "x"}});
    expectRows(
        {{"&uf('0')", "\\b #200/1:_\\b0 ^aT\\par \\b #953/1:_\\b0 [Internal Resource]\\par "
                      "\\b #200/2:_\\b0 x\\par \\par fields: 3  data size: 14  record size: 82"}});
}

TEST_F(RecordFunctions, CopiesPerPlace) {
    record = recordOf({{910, "^A0^DX^13^C1"},
                       {910, "^A0^DY^C2"},
                       {910, "^A0^Dx^12"},
                       {910, "^A2^DZ"},
                       {910, "^AU^DZ^15^22"},
                       {910, "^AU^DW^15^22^Cq"},
                       {910, "^AE^DY^Cz"},
                       {910, "^A0^DQ"}});
    // Both codes give per-place summaries from the same eight copies. Called inside a repeating
    // group, they give nothing.
    expectRows({
        {"&uf('O')", "X(5), Y(2), W(5), Q(1)"},
        {"&uf('Y')", "X(1), Y(2), W(3)"},
        {"'<'(&uf('O'),&uf('Y'))'>'", "<>"},
    });
}

// Each ^AR or ^ar copy expands into single ^A0 copies. "3/K-0098" gives K-0098, K-0099 and K-0100,
// keeping the width. "2/^HN-9" numbers ^H as N-9 and N-10. The 910 fields end up as 1+3+2+1 = 7,
// so field 30 becomes field number 8.
TEST_F(RecordFunctions, GroupedCopiesExpand) {
    record = recordOf({{910, "^A0^BA1"},
                       {910, "^AR^B3/K-0098^DX"},
                       {910, "^ar^B2/^HN-9^DY"},
                       {910, "^AR^Bx/7"},
                       {30, "z"}});
    expectRows({{"&uf('Z')v910+|;|'|'&uf('+E30')",
                 "^A0^BA1;^A0^BK-0098^DX;^A0^BK-0099^DX;^A0^BK-0100^DX;^A0^HN-9^DY;^A0^HN-10^DY;"
                 "^A0^B7|8"}});
}

TEST_F(RecordFunctions, FieldNumbersAndCounts) {
    expectRows({
        {"&uf('+E910#2')'|'&uf('+E10')'|'&uf('+E10#0')", "13|1|1"},
        {"(&uf('+E10#*'),'|')", "1|2|3||"},
        {"'<'&uf('+E0#1')&uf('+E10#4')'>'", "<>"},
        {"&uf('+N10#I')&uf('+NV10#')&uf('+NG1#G')&uf('+NG1#2')&uf('+NG9#')&uf('+N700#иван')",
         "232101"},
    });
}

// With three old 991 fields, +M with keys a and b leaves exactly two, as the count of 2 shows. +M
// with no keys removes all of them.
TEST_F(RecordFunctions, LinkKeysReplaceField991) {
    AddField(record, 991, 0, "old1");
    AddField(record, 991, 0, "old2");
    AddField(record, 991, 0, "old3");
    expectRows({
        {"&uf('+Ma'#'b')v991+|,|'|'&uf('+NV991#')", "a,b|2"},
        {"&uf('+M')'<'v991'>'", "<>"},
    });
}

TEST_F(RecordFunctions, StoredObjectsAndFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    record = recordOf({{953, "^Atxt^Bhello%20world%0D%0A"}});
    // +9D writes the 953 object to the path plus the extension from ^A, decoding %20 and %0D%0A,
    // as the file check below shows. +9J reads matching files back as a 953 value. A failing write
    // leaves the error text with the call cut short as the whole output.
    expectRows({
        {"&uf('+9D1#" + folder + "/obj')", ""},
        {"&uf('+9J" + folder + "/*.txt')", "^Atxt^Bhello%20world%0D%0A"},
        {"&uf('+9D*#" + folder + "/named.bin')", "Format error &uf('+9D..."},
        {"&uf('+9Dx#" + folder + "/named.bin')&uf('+9J" + folder + "/*.bin')",
         "^Abin^Bhello%20world%0D%0A"},
        {"&uf('+9D1#/no/such/folder/x')", "Format error &uf('+9D..."},
        {"&uf('+9D5#" + folder + "/x')", "Format error &uf('+9D..."},
        {"'<'&uf('+9Dnohash')&uf('+9J" + folder + "/*.none')'>'", "<>"},
    });
    QFile file(QString::fromStdString(folder + "/obj.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hello world\r\n"));
}

TEST_F(RecordFunctions, AnObjectThatDoesNotFitIsReportedAndTheOldFileStays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("obj.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old object");
    }
    // An object of 8 KB on a disk whose files may not grow past 4 KB.
    record = recordOf({{953, "^Atxt^B" + std::string(8000, 'y')}});
    const std::string format = "&uf('+9D1#" + dir.path().toStdString() + "/obj')";
    // RunWithFileSizeLimit runs the lambda under a 4096-byte file limit and returns its result.
    // True means the 8000-byte write was reported as a format error.
    EXPECT_EQ(RunWithFileSizeLimit(4096, [&] { return run(format) == "Format error &uf('+9D..."; }),
              std::optional<bool>(true));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed write must leave the file that was already there untouched.
    EXPECT_EQ(file.readAll(), QByteArray("the old object"));
}

// Windows names of stored objects mean the same place under the home folder,
// as for the other codes that touch local files.
TEST_F(RecordFunctions, StoredObjectsMapWindowsPaths) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME points at a temporary folder, so c:\sub\obj and ~/sub both land in home/sub. HOME is
    // put back before the file check.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    ASSERT_TRUE(QDir(home.path()).mkdir("sub"));
    record = recordOf({{953, "^Atxt^Bhi"}});
    expectRows({
        {"&uf('+9D1#c:\\sub\\obj')", ""},
        {"&uf('+9Jc:\\sub\\*.*')", "^Atxt^Bhi"},
        {"&uf('+9J~/sub/o*')", "^Atxt^Bhi"},
    });
    qputenv("HOME", savedHome);
    QFile file(home.filePath("sub/obj.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hi"));
}

TEST_F(RecordFunctions, SecondValueList) {
    // wire puts a fixed prefix before the field text, so each line of the list ends with "1#" and
    // the field.
    const auto wire = [](const std::string &field) {
        return "0\x1F\x1E"
               "0#0\x1F\x1E"
               "0#0\x1F\x1E"
               "2147483647#{G}\x1F\x1E"
               "1#" +
               field;
    };
    std::vector<TValueList> values(1);
    values[0].tag = "700";
    values[0].lines.Append(wire("k|^aS1^bB1"));
    values[0].lines.Append(wire("k|"));
    values[0].lines.Append(wire("^aS3"));
    AddField(record, -5, 0, "3,x");
    // Without a second list the field -n decides: the server has the values.
    int code = 0;
    // Without a second list, the -5 field makes &uf('-5') end the run with kFmtNeedsServer. Even
    // the 'a' already written before it is lost.
    EXPECT_EQ(run("'a'&uf('-5')'b'", &code), "");
    EXPECT_EQ(code, kFmtNeedsServer);
    expectRows({{"'<'&uf('-6')&uf('_5')'>'", "<>"}});

    // With second set, -700#n returns the nth line's text after "|". The "k|" line has no text and
    // is skipped, so #2 gives ^aS3. #0 joins all the texts.
    second = &values;
    expectRows({
        {"&uf('-700#1')'|'&uf('-700#2')'|'&uf('-700^a#2')", "^aS1^bB1|^aS3|S3"},
        {"&uf('-700#0')'|'&uf('-700^a#0')", "^aS1^bB1^aS3|S1S3"},
        {"(&uf('-700'),'|')", "^aS1^bB1|^aS3||"},
        {"'<'&uf('-0')&uf('-700#5')&uf('-6')'>'", "<>"},
        {"&uf('_5')", "1"},
        {"(&uf('_5'),'|')", "1|1|1||"},
        {"'<'&uf('_6')'>'", "<>"},
    });
}

TEST_F(RecordFunctions, Umarci) {
    AddField(record, 300, 1,
             "\x1F"
             "aX\x1F"
             "bY");
    AddField(record, 600, 0, "^aA1^bB^aA2");
    AddField(record, 610, 0, "one--two--three");
    AddField(record, 620, 0, "aXbxc");
    AddField(record, 461, 0, "^1200^aEmb^bx^1700^aAu");
    AddField(record, 215, 0, "^dA:^eB ; ^fC)");
    // A delimiter given to umarci is matched ignoring case. '3620#2#x' splits "aXbxc" into a, b
    // and c, and returns b. '5215' removes the punctuation and spaces before each subfield and at
    // the end.
    expectRows({
        {"&umarci('0')v300'|'&uf('+4T0')", "^aX^bY|300"},
        {"&umarci('1600#a,1')&umarci('1600#A,2')&umarci('1700#b 1')", "A1A2И.И."},
        {"'<'&umarci('1600#a,3')'>'", "<>"},
        {"&umarci('2600#^a')&umarci('2600#a')&umarci('2600#')", "240"},
        {"&umarci('3610#1#--')&umarci('3610#2#--')&umarci('3610#3#--')", "onetwothree"},
        {"'<'&umarci('3610#4#--')&umarci('3610#1#x')'>'&umarci('3610#0#--')", "<>one--two--three"},
        {"&umarci('3620#2#x')", "b"},
        {"&umarci('4461/200')'|'&umarci('4461/700^a')'|'&umarci('4461/200^b')", "^aEmb^bx|Au|x"},
        {"'<'&umarci('4461/999')&umarci('4461/200^q')'>'", "<>"},
        {"&umarci('5215')", "^dA^eB^fC"},
        {"'<'&umarci('9')&umarci('')'>'", "<>"},
    });
    int code = 0;
    // An empty occurrence after "a," fails the run with kFmtFunctionFailed. The 'a' already
    // written stays, and 'b' is never written.
    EXPECT_EQ(run("'a'&umarci('1600#a,')'b'", &code), "a");
    EXPECT_EQ(code, kFmtFunctionFailed);
}

} // namespace
