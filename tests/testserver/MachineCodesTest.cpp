// Formats sent by a client never act on the server's machine: the codes that
// start programs, load libraries, touch local files or use the workstation's
// connection are refused, while the workstation's own runs in the same
// process keep them.
#include "format/MachineCodes.h"
#include "TestClient.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>

using namespace kvts::test;

namespace {

class MachineCodesTest : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        writeFile("secret.txt", "hostsecret");
        writeFile("victim.tmp", "kept");
    }
    void writeFile(const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::string path(const char *name) const { return dir.filePath(name).toStdString(); }
    std::string log() const {
        QFile file(server.logFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(MachineCodesTest, EveryMachineCodeIsRefusedAndNothingRuns) {
    // Arguments that would leave a trace in the folder if the code ran.
    const std::map<std::string, std::string> arguments = {
        {"+2", "/usr/bin/touch " + path("started")},
        {"+8", "libc.so.6,getpid,"},
        {"+9D", "1#" + path("written.txt")},
        {"+9J", path("secret.txt")},
        {"+9K", path("victim.t?p")},
        {"#", "4,Q,text"},
        {"+9C", "0,,KVORNMSG.TXT"},
        {"+X", "T=#1"},
    };
    // The codes named as dangerous are on the shared list.
    for (const auto &[code, argument] : arguments)
        EXPECT_NE(std::find(MachineTouchingCodes().begin(), MachineTouchingCodes().end(), code),
                  MachineTouchingCodes().end())
            << code;

    TStringList record;
    InitNewRecord(record);
    AddField(record, 953, 0, "^Atxt^Bwritten%20by%20a%20format");
    for (const std::string &code : MachineTouchingCodes()) {
        SCOPED_TRACE(code);
        const auto given = arguments.find(code);
        const std::string argument = given != arguments.end() ? given->second : "x";
        // Also in lower case: the dispatcher upper-cases the code.
        std::string lower = code;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string &written : {code, lower}) {
            const std::string format = "!'before',&uf('" + written + argument + "'),'after'";
            const Answer answer = client.send("G", {"VUZ", format, "-2", RecordToWireText(record)});
            ASSERT_TRUE(answer.accepted) << answer.problem;
            EXPECT_EQ(answer.lines.Count(), 1);
            EXPECT_EQ(answer.line(0), "-1000");
        }
        EXPECT_NE(log().find("the format calls \"" + code + "\""), std::string::npos);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("started")));
    EXPECT_FALSE(QFile::exists(dir.filePath("written.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("victim.tmp")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // A refused code inside the format of a search over the database ("D")
    // refuses the whole request as well.
    const Answer nested =
        client.send("G", {"VUZ", "!&uf('DVUZ,|?ФИТ$|,',`&uf('+9K" + path("victim.t?p") + "')`)",
                          "-2", RecordToWireText(record)});
    EXPECT_EQ(nested.line(0), "-1000");
    EXPECT_TRUE(QFile::exists(dir.filePath("victim.tmp")));
}

TEST_F(MachineCodesTest, WorkstationRunsInTheSameProcessKeepTheCodes) {
    // The server above registered its refusals for the whole process; a run
    // on another thread than the server's is the workstation's own.
    ResetFormatter();
    TStringList record, lines;
    InitNewRecord(record);
    ASSERT_EQ(FormatRecordLocal(record, "VUZ", "&uf('+9J" + path("secret.txt") + "')", lines), 0);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], "^Atxt^Bhostsecret");
}
