// The operation log: the local file's lines and bytes, its size warning, and
// the log database record sent with command "D".
#include "services/OperationLog.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "tests/services/ServicesPeer.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets a message table of 900 numbered lines with three real texts set, and a
// workstation ini whose work folder lies in the test's own temporary folder.
class OperationLogTest : public ServicesPeerTest {
protected:
    void SetUp() override {
        ServicesPeerTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        TStringList table;
        for (int i = 0; i < 900; ++i)
            table.Append("message " + std::to_string(i));
        table.Put(138, Utf8ToAnsiText("Внимание"));
        table.Put(726, Utf8ToAnsiText("Глобальная корректировка"));
        table.Put(811, Utf8ToAnsiText("Протокол пуст"));
        MessageTable().SetLines(table);
        useSettings({});
    }
    void TearDown() override {
        // Emptying the ini and the message table leaves later tests with the defaults.
        WorkstationIni().SetStrings(TStringList());
        resetMessageTableForTest();
        ServicesPeerTest::TearDown();
    }
    // The workstation ini: the work folder in the test's folder, then the lines given.
    void useSettings(std::initializer_list<std::string> extra) {
        TStringList ini;
        ini.Append("[Main]");
        ini.Append("Workdir=" + (folder_.path() + "/work/").toStdString());
        for (const std::string &line : extra)
            ini.Append(line);
        WorkstationIni().SetStrings(ini);
    }
    QByteArray logBytes() const {
        QFile file(folder_.path() + "/work/LogKO");
        // A missing file yields a marker that no expected content equals, so comparisons fail
        // visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    // Expected texts are converted to code page 1251, as the log file holds them.
    static QByteArray cp1251(const std::string &utf8) {
        return QByteArray::fromStdString(Utf8ToAnsiText(utf8));
    }
    static QByteArray today() {
        return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }

    QTemporaryDir folder_;
};

} // namespace

TEST_F(OperationLogTest, LocalFileLinesWithAndWithoutProtocol) {
    WaitForm->UserName = Utf8ToAnsiText("Иванова");
    // No protocol lines: the message number and message 811.
    WriteOperationLog(726, QString(), {});
    // With no protocol lines the entry has no user part: the date, the message number and the text
    // of message 811, ended by CRLF.
    QByteArray expected = "^A" + today() + "^B726^C" + cp1251("Протокол пуст") + "\r\n";
    EXPECT_EQ(logBytes(), expected);

    // Three protocol lines: three lines, only the first with the date and operation.
    WriteOperationLog(0, QStringLiteral("Подбор записей-аналогов"),
                      {QStringLiteral("Записей: 3"), QStringLiteral("Изменено: 2"),
                       QStringLiteral("Ошибок нет")});
    // Each protocol line gets its own entry line ending in the user part; the date and operation
    // head only the first.
    const QByteArray user = "^D" + cp1251("Иванова") + "\r\n";
    expected += "^A" + today() + "^B" + cp1251("Подбор записей-аналогов") + "^C" +
                cp1251("Записей: 3") + user + "^C" + cp1251("Изменено: 2") + user + "^C" +
                cp1251("Ошибок нет") + user;
    EXPECT_EQ(logBytes(), expected);
    EXPECT_TRUE(msgbox::shown().isEmpty());
    // Without database settings the log goes only to the local file: no request reaches the peer.
    EXPECT_TRUE(peer_.requests().isEmpty());
}

TEST_F(OperationLogTest, SizeWarningAtTheLimitAndTheEntryWrittenAllTheSame) {
    QDir().mkpath(folder_.path() + "/work");
    QFile file(folder_.path() + "/work/LogKO");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 9999; ++i)
        file.write("line\r\n");
    file.close();

    WriteOperationLog(726, QString(), {});
    // The limit is checked against the lines already in the file: 9999 give no warning, the entry
    // makes 10000, and the next call warns, yet still appends, giving 10001 lines.
    EXPECT_TRUE(msgbox::shown().isEmpty()); // 9999 lines: below the limit
    WriteOperationLog(726, QString(), {});  // now exactly 10000
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Размер файла протокола бльше 10000"));
    EXPECT_EQ(msgbox::shown()[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(msgbox::shown()[0].icon, msgbox::Warning);
    EXPECT_EQ(logBytes().count('\n'), 10001);

    // A smaller limit of the settings.
    useSettings({"MaxSizeLog=5"});
    WriteOperationLog(726, QString(), {});
    EXPECT_EQ(msgbox::shown().size(), 2);
    EXPECT_EQ(msgbox::shown()[1].text, QStringLiteral("Размер файла протокола бльше 5"));
}

TEST_F(OperationLogTest, AFailedAppendIsReportedAndTheNextEntryStartsOnItsOwnLine) {
    QDir().mkpath(folder_.path() + "/work");
    QFile file(folder_.path() + "/work/LogKO");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("^A20240101^B1^Cearlier\r\n");
    file.close();
    // An entry of about 8 KB on a disk whose files may not grow past 4 KB.
    const QStringList protocol(200, QStringLiteral("строка протокола операции"));
    // Appends about 8 KB and reports whether exactly one critical box with the file-not-written
    // text was shown.
    const auto append = [&] {
        WriteOperationLog(726, QString(), protocol);
        return msgbox::shown().size() == 1 &&
               msgbox::shown()[0].text == FileNotWrittenText(OperationLogFileName()) &&
               msgbox::shown()[0].icon == msgbox::Critical;
    };
    // RunWithFileSizeLimit caps file growth at 4096 bytes while the append runs; the result must
    // be present and true.
    EXPECT_EQ(RunWithFileSizeLimit(4096, append), std::optional<bool>(true));
    const QByteArray torn = logBytes();
    // The earlier line survives and the file now ends in the middle of the torn entry.
    ASSERT_TRUE(torn.startsWith("^A20240101^B1^Cearlier\r\n"));
    ASSERT_FALSE(torn.endsWith("\n"));

    WriteOperationLog(726, QString(), {});
    // The next entry is preceded by CRLF, so it starts on a line of its own after the torn bytes.
    EXPECT_EQ(logBytes(), torn + "\r\n^A" + today() + "^B726^C" + cp1251("Протокол пуст") + "\r\n");
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(OperationLogTest, NothingWrittenWhenLoggingIsOff) {
    // Logging is off either with WriteLog=0 or with an empty LogFile: no file and no request.
    useSettings({"WriteLog=0"});
    WriteOperationLog(726, QString(), {QStringLiteral("x")});
    useSettings({"LogFile="});
    WriteOperationLog(726, QString(), {QStringLiteral("x")});
    EXPECT_FALSE(QFile::exists(folder_.path() + "/work/LogKO"));
    EXPECT_TRUE(peer_.requests().isEmpty());
}

TEST_F(OperationLogTest, LogDatabaseRecordInsteadOfTheFile) {
    // With a log database name under [MAIN] the entry goes to that database with command "D"
    // instead of the file; TagLogOper sets the tag of the operation field.
    useSettings({"WriteLog=1", "[MAIN]", "NameDbnLog=LOG", "[Entry]", "TagLogOper=210"});
    WaitForm->UserName = Utf8ToAnsiText("Иванова");
    peer_.push([](const PeerRequest &r) { return goodReply(r, {"0", "17#0"}); });
    WriteOperationLog(726, QString(), {QStringLiteral("Записей: 3"), QStringLiteral("Ошибок нет")});
    EXPECT_FALSE(QFile::exists(folder_.path() + "/work/LogKO"));

    ASSERT_EQ(peer_.requests().size(), 1);
    const PeerRequest request = peer_.requests()[0];
    EXPECT_EQ(request.lines.value(0), "D");
    // Four parameters: the database, the lock flag, the actualize flag and the record text.
    const QList<QByteArray> params = parameters(request);
    ASSERT_EQ(params.size(), 4);
    EXPECT_EQ(params[0], "LOG");
    EXPECT_EQ(params[1], "0"); // no lock
    EXPECT_EQ(params[2], "1"); // actualized
    TStringList record;
    // The record's lines travel with encoded line breaks and are split again here.
    record.SetText(DecodeLineBreaks(params[3].toStdString()));
    ASSERT_EQ(record.Count(), 10);
    // Fields start at the fourth line: 920, 907 with the date and user, 102, the operation text
    // under tag 210, 60 with the message number, and one 300 for each protocol line.
    EXPECT_EQ(record[0], "0#0");
    const std::vector<std::string> fields(
        {"920#Log", "907#^A" + today().toStdString() + "^BИванова", "102#K",
         "210#Глобальная корректировка", "60#726", "300#Записей: 3", "300#Ошибок нет"});
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(record[static_cast<int>(i) + 3], fields[i]);

    // An operation text keeps the message number beside it.
    TStringList built;
    // With a given operation text and number 0, field 4 holds the text and field 5 the number.
    BuildOperationLogRecord(0, QStringLiteral("Перенос ссылок на электронные ресурсы"), {},
                            QDate(2026, 3, 4), "USER", built);
    ASSERT_EQ(GetFieldCount(built), 5);
    EXPECT_EQ(GetFieldValue(built, 2, ""), "^A20260304^BUSER");
    EXPECT_EQ(GetFieldValue(built, 4, ""), "Перенос ссылок на электронные ресурсы");
    EXPECT_EQ(GetFieldValue(built, 5, ""), "0");
}

TEST_F(OperationLogTest, WorkFolderDefaultIsInTheHomeFolder) {
    WorkstationIni().SetStrings(TStringList());
    // With an empty ini the log file lies in the default work folder under the home folder.
    EXPECT_EQ(OperationLogFileName(), QDir::homePath() + "/zadozuve/LogKO");
}
