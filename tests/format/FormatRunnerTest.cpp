// Running formats: preparation, includes, format files, the hand-over to the
// server (against a fake of the command builders) and external programs.
#include "format/FormatRunner.h"
#include "FormatFixture.h"
#include "MenuFiles.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "format/ExecProgram.h"
#include "format/FormatBackends.h"
#include "server/ServerFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace {

// Counts calls and keeps what each hand-over sent, including whether a second record came.
class FakeServer : public FormatServer {
public:
    int formatOnServer(const std::string &database, const std::string &format,
                       const TStringList &record, const TStringList *secondRecord,
                       TStringList &answer) override {
        ++calls;
        lastDatabase = database;
        lastFormat = format;
        lastRecord = record;
        hadSecond = secondRecord != nullptr;
        if (secondRecord != nullptr)
            lastSecond = *secondRecord;
        // answerText replaces the answer whatever result is.
        answer.SetText(answerText);
        return result;
    }
    int calls = 0;
    std::string lastDatabase, lastFormat;
    TStringList lastRecord, lastSecond;
    bool hadSecond = false;
    // When result is 1, the first line is the status the run returns and the lines after it become
    // the caller's lines.
    std::string answerText = "0\nserver line 1\nserver line 2\n";
    // Any value other than 1 is returned by the run as its code, and the caller gets no lines.
    int result = 1;
};

// Format files from a map, every read recorded as "database/name".
class FakeFiles : public MapFormatFiles {
public:
    // Records the read, then lets MapFormatFiles look the name up in its map.
    TStringList readFormatFile(const std::string &database, const std::string &name) override {
        reads.push_back(database + "/" + name);
        return MapFormatFiles::readFormatFile(database, name);
    }
    std::vector<std::string> reads;
};

class FormatRunner : public ::testing::Test {
protected:
    // Both fakes go into the program-wide Formatter, so every run in a test uses them.
    void SetUp() override {
        resetFormatterForTest();
        Formatter().server = &server;
        Formatter().files = &files;
    }
    // The pointers are cleared because the fakes end with the fixture.
    void TearDown() override {
        Formatter().server = nullptr;
        Formatter().files = nullptr;
    }
    FakeServer server;
    FakeFiles files;
    TStringList record = formatFixtureRecord();
    TStringList lines;
};

TEST_F(FormatRunner, LocalRunGivesLinesAndLeavesServerAlone) {
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "V10+|; |#'next'/*comment", lines), 0);
    EXPECT_EQ(lines.Text(), "first; second; third\r\nnext\r\n");
    // \x1A stands for a comma in a format text.
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "'a'\x1A'b'", lines), 0);
    EXPECT_EQ(lines.Text(), "ab\r\n");
    // Neither format needed the server.
    EXPECT_EQ(server.calls, 0);
}

// The run stops at the stray FI with kFmtBadToken, yet keeps the two lines written before it, and
// the old line is gone.
TEST_F(FormatRunner, LocalErrorKeepsPartialOutput) {
    lines.Append("old line");
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "'a'#'b' FI", lines), kFmtBadToken);
    EXPECT_EQ(lines.Text(), "a\r\nb\r\n");
}

// A repeat group that inserts a line into a variable and writes the variable
// on every pass makes output of quadratic size: the run stops at the output
// limit, and the caller gets only the start of it, in whole lines.
TEST_F(FormatRunner, OutputLimitGivesBoundedLines) {
    // Both formats fill output until the limit stops the run with kFmtOutputFull.
    for (const char *format : {"(&uf('+7U3,3#x'),&uf('+1A3#4'))", "(&uf('+7U3,1#x'),&uf('+1A3#4'))"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(FormatRecordLocal(std::as_const(record), "IBIS", format, lines), kFmtOutputFull);
        EXPECT_GT(lines.Count(), 1000);
        // Text holds at most the 32000-byte limit plus CR LF for each line.
        EXPECT_LE(lines.Text().size(), 32000u + 2 * static_cast<std::size_t>(lines.Count()));
        // The last line kept holds nothing but "x" characters.
        EXPECT_EQ(lines[lines.Count() - 1].find_first_not_of('x'), std::string::npos);
    }
}

// A REF with a first argument other than 0 cannot run locally, so the run goes to the server with
// the record as it is in memory, including the unsaved field 999.
TEST_F(FormatRunner, HandOverSendsTheRecordInMemory) {
    record.AddObject("unsaved", 999);
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "'a'REF(5,V10)", lines), 0);
    EXPECT_EQ(server.calls, 1);
    EXPECT_EQ(server.lastDatabase, "IBIS");
    // The format goes prefixed with "!", the mark the corpus rows use for UTF-8 text.
    EXPECT_EQ(server.lastFormat, "!'a'REF(5,V10)");
    EXPECT_EQ(server.lastRecord, record);
    EXPECT_FALSE(server.hadSecond);
    // The server's lines replace the output; the 'a' written locally is dropped.
    EXPECT_EQ(lines.Text(), "server line 1\r\nserver line 2\r\n");

    // The prepared (UTF-8) text is what goes, and a universal function hands over too.
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "'\xFF'&uf('+3A')", lines), 0);
    // The code-page byte \xFF was already turned into UTF-8 "я" by preparation.
    EXPECT_EQ(server.lastFormat, "!'я'&uf('+3A')");
}

TEST_F(FormatRunner, HandOverAnswers) {
    // A status of -1 becomes the result, and the old lines are cleared.
    server.answerText = "-1\n";
    lines.Append("old");
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "REF(5,V10)", lines), -1);
    EXPECT_EQ(lines.Count(), 0);

    server.answerText = "0\n"; // success without lines
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "REF(5,V10)", lines), 0);
    EXPECT_EQ(lines.Count(), 0);

    server.answerText = "";
    // When formatOnServer itself returns other than 1, that value is the result and no lines come
    // back.
    server.result = 2;
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "REF(5,V10)", lines), 2);
    server.result = 7;
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "REF(5,V10)", lines), 7);
    EXPECT_EQ(lines.Count(), 0);

    // With no server set, a hand-over ends with kFmtNeedsServer and no lines, and the local 'a' is
    // dropped too.
    Formatter().server = nullptr;
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "'a'REF(5,V10)", lines), kFmtNeedsServer);
    EXPECT_EQ(lines.Count(), 0);
}

// Two value lists, tagged 700 and 10, become one second record for the server.
TEST_F(FormatRunner, HandOverWithSecondValueList) {
    TFormatValueLists second(2);
    second[0].tag = "700";
    second[0].lines.Append("0\x1F\x1E"
                           "0#0\x1F\x1E"
                           "0#0\x1F\x1E"
                           "2147483647#{G}\x1F\x1E"
                           "1#key|Smith");
    second[0].lines.Append("0\x1F\x1E"
                           "0#0\x1F\x1E"
                           "0#0\x1F\x1E"
                           "2147483647#{G}\x1F\x1E"
                           "1#");
    second[1].tag = "10";
    second[1].lines.Append("0\x1F\x1E"
                           "0#0\x1F\x1E"
                           "0#0\x1F\x1E"
                           "2147483647#{G}\x1F\x1E"
                           "5#plain");
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "REF(1,V10)", lines, &second), 0);
    ASSERT_TRUE(server.hadSecond);
    // Six entries arrive; 4 and 5 hold the values, taken after "|" as with key|Smith and tagged
    // with their list's tag, while the list line with an empty value adds none.
    ASSERT_EQ(server.lastSecond.Count(), 6);
    EXPECT_EQ(server.lastSecond[4], "Smith");
    EXPECT_EQ(server.lastSecond.Objects(4), 700);
    EXPECT_EQ(server.lastSecond[5], "plain");
    EXPECT_EQ(server.lastSecond.Objects(5), 10);

    // An empty list is no second list; a bad tag is a local error, not a crash.
    TFormatValueLists none;
    // An empty list sends no second record at all.
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "REF(1,V10)", lines, &none), 0);
    EXPECT_FALSE(server.hadSecond);
    // A tag that is not a number ends the run with kFmtFunctionFailed.
    second[1].tag = "x";
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "REF(1,V10)", lines, &second), kFmtFunctionFailed);
}

// A name without an extension gets ".pft", while "brief.txt" is read as given; "!" marks a UTF-8
// file and "-" a code-page one, so both give "я".
TEST_F(FormatRunner, FormatFiles) {
    files.files["brief.pft"] = "V10+|, |/* the titles\r\n#'x'\r\n";
    files.files["brief.txt"] = "'txt'";
    files.files["utf.pft"] = "!'я'";
    files.files["cp.pft"] = "-'\xFF'";
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "brief", lines), 0);
    EXPECT_EQ(lines.Text(), "first, second, third\r\nx\r\n");
    EXPECT_EQ(files.reads.back(), "IBIS/brief.pft");
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "brief.txt", lines), 0);
    EXPECT_EQ(lines.Text(), "txt\r\n");
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "utf", lines), 0);
    EXPECT_EQ(lines.Text(), "я\r\n");
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "cp", lines), 0);
    EXPECT_EQ(lines.Text(), "я\r\n");
    // A file not in the map gives code 0 and no lines.
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "missing", lines), 0);
    EXPECT_EQ(lines.Count(), 0);

    // A hand-over names the file as the caller gave it.
    files.files["ref.pft"] = "REF(3,V10)";
    files.files["ref.txt"] = "REF(3,V10)";
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "ref", lines), 0);
    EXPECT_EQ(server.lastFormat, "@ref");
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "ref.txt", lines), 0);
    EXPECT_EQ(server.lastFormat, "@ref.txt");
}

// A \x1C name \x1D mark is replaced by that .pft file's text, and marks inside included files are
// expanded too.
TEST_F(FormatRunner, Includes) {
    files.files["inner.pft"] = "'<'V10+|,|'>'";
    files.files["outer.pft"] = "'['\x1Cinner\x1D']'";
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "\x1Couter\x1D\x1Cinner\x1D", lines), 0);
    EXPECT_EQ(lines.Text(), "[<first,second,third>]<first,second,third>\r\n");
    // A mark without its closing \x1D is not an include: preparation turns the \x1C into a comma
    // and leaves the name as text.
    EXPECT_EQ(PrepareFormatText("IBIS", "'a'\x1Cinner"), "'a',inner");

    // A file that includes itself, directly or through others, ends with our
    // local code, not a hang; deep nesting that repeats no file runs.
    files.files["self.pft"] = "'s'\x1Cself\x1D";
    // A self-include ends with kFmtIncludeTooDeep, whether it starts from a format text or a file.
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "\x1Cself\x1D", lines), kFmtIncludeTooDeep);
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "self", lines), kFmtIncludeTooDeep);
    files.files["ping.pft"] = "'p'\x1Cpong\x1D";
    // The upper-case PING still closes the cycle ping, pong, ping.
    files.files["pong.pft"] = "'q'\x1CPING\x1D";
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "ping", lines), kFmtIncludeTooDeep);
    // 30 chained files plus level31 are 31 levels deep, and each writes its level modulo 10.
    for (int level = 1; level <= 30; ++level)
        files.files["level" + std::to_string(level) + ".pft"] =
            "'" + std::to_string(level % 10) + "'\x1Clevel" + std::to_string(level + 1) + "\x1D";
    files.files["level31.pft"] = "'!'";
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "level1", lines), 0);
    EXPECT_EQ(lines.Text(), "123456789012345678901234567890!\r\n");
    // So does a wide tree that includes more files in all than any format needs.
    const auto times = [](const char *name, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += std::string("\x1C") + name + "\x1D";
        return text;
    };
    files.files["top.pft"] = times("mid", 100);
    files.files["mid.pft"] = times("low", 100);
    files.files["low.pft"] = times("none", 100);
    // low includes a missing file 100 times and runs; top would expand to 100 × 100 × 100 includes
    // and stops with the depth error.
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "low", lines), 0);
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "top", lines), kFmtIncludeTooDeep);
    // None of these runs reached the server.
    EXPECT_EQ(server.calls, 0);

    // Marks left after 101 includes on one level make the server run the format.
    std::string many;
    for (int i = 0; i < 102; ++i)
        many += "\x1Cinner\x1D";
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", many, lines), 0);
    // The server's lines are the output.
    EXPECT_EQ(server.calls, 1);
    EXPECT_EQ(lines.Text(), "server line 1\r\nserver line 2\r\n");
}

TEST_F(FormatRunner, FormatLinesAreCutAtComments) {
    TStringList formatLines;
    formatLines.SetText("'a/*b' /* first\n#'c' /* second\n/*'d'\n");
    EXPECT_EQ(FormatRecordByLines(record, "IBIS", formatLines, lines), 0);
    EXPECT_EQ(lines.Text(), "a/*b\r\nc\r\n");
    EXPECT_EQ(formatLines.Text(), "'a/*b' \r\n#'c' \r\n\r\n");
}

TEST(ExecProgram, MissingProgramShowsTheNameAndFails) {
    msgbox::resetForTest();
    // The box names only the program, the first word of the command, not its arguments.
    EXPECT_EQ(ExecProgram("no-such-program-xyz --flag", 1, 1), -1);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Не найдено приложение no-such-program-xyz"));
    msgbox::resetForTest();
}

// A positive result and the file the shell wrote show the program ran with its arguments before
// ExecProgram returned.
TEST(ExecProgram, WaitsForTheProgramWithArguments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("out.txt");
    // The double-quoted part reaches sh as one argument, so the file holds "a b" and a newline.
    const QString command = QStringLiteral("/bin/sh -c \"echo 'a b' > '%1'\"").arg(out);
    EXPECT_GT(ExecProgram(command, 1, 1), 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a b\n"));

    // Relative names are found from the current directory.
    const QString saved = QDir::currentPath();
    // With /bin as the current directory the bare name "true" is found there; the old directory is
    // restored afterwards.
    QDir::setCurrent("/bin");
    EXPECT_GT(ExecProgram("true", 1, 1), 0);
    QDir::setCurrent(saved);
}

} // namespace

namespace {

TEST(FormatGlobals, VariablesMirrorIntoTheRecordAndSurviveRuns) {
    resetFormatterForTest();
    // A CR LF in the value makes occurrences, so G5+|,| writes "x,y"; setting 1 replaces its two
    // lines with "only".
    SetGlobalVariable(5, "x\r\ny");
    SetGlobalVariable(1, "only");
    TStringList record;
    // A new record has MFN 0, written with ten digits.
    InitNewRecord(record);
    TStringList lines;
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "G1,'|',G5+|,|,'|'MFN", lines), 0);
    EXPECT_EQ(lines.Text(), "only|x,y|0000000000\r\n");
    // A second run still sees variable 5, so the variables last between runs.
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "IF P(G5) THEN 'kept' FI", lines), 0);
    EXPECT_EQ(lines.Text(), "kept\r\n");
    RebuildGlobalVariables(); // from the variable list: 1 holds "g1\r\ng2", 5 is unset
    EXPECT_EQ(FormatRecordLocal(record, "IBIS", "G1+|,|,G5", lines), 0);
    EXPECT_EQ(lines.Text(), "g1,g2\r\n");
}

} // namespace

namespace {

TEST(FormatBackends, FormatFilesComeFromTheClientFileCache) {
    resetFormatterForTest();
    // After UseServerForFormats, format files are read from the client's server-file cache.
    UseServerForFormats();
    TStringList file;
    file.SetText("'cached '/* comment\r\nV10+|,|");
    ClearServerFileCache();
    // The cache entry is keyed by path "10", database IBIS and the file's full name, so "brief"
    // finds it once ".pft" is added.
    FileCache().PutText(TServerFileCache::Key(ServerFileReference("10", "IBIS", "brief.pft")),
                        file);
    const TStringList record = formatFixtureRecord();
    TStringList lines;
    EXPECT_EQ(FormatRecordByFile(record, "IBIS", "brief", lines), 0);
    // The cached text's comment is cut like that of any format file.
    EXPECT_EQ(lines.Text(), "cached first,second,third\r\n");
    // Clears the cache and both Formatter pointers so later tests start without them.
    ClearServerFileCache();
    Formatter().server = nullptr;
    Formatter().files = nullptr;
}

} // namespace
