// The builders, the file cache and the login against the test server program.
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"
#include "tests/server/WaitFormFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using AgainstTestServer = TestServerWaitFormTest;

} // namespace

// Each case starts from the fixture's logIn. In these assertions, 1 from a Request call means the
// exchange itself succeeded, and element 0 of the result holds the server's status, "0" when it
// succeeds.
TEST_F(AgainstTestServer, ReadAndWriteRecordShapes) {
    logIn();
    TStringList record;
    // The third argument is true here, and the record comes back marked as locked; the read at 704
    // passes false and gets no lock bit.
    ASSERT_EQ(RequestReadRecord("KVCAT", 1, true, record), 1);
    ASSERT_EQ(record[0], "0");
    EXPECT_EQ(GetRecordMfn(record), 1);
    EXPECT_TRUE(IsRecordLocked(record));
    EXPECT_GT(GetFieldCount(record), 5);

    // Locked by this client; read without the lock, the status shows no lock bit.
    TStringList again;
    ASSERT_EQ(RequestReadRecord("KVCAT", 1, false, again), 1);
    EXPECT_FALSE(IsRecordLocked(again));

    // A write answered with the server's copy: the version grows.
    TStringList answer;
    // Element 2 holds the record's version, checked to grow by exactly one after the write.
    const int version = StrToIntOrZero(again[2]);
    AddField(again, 999, 0, "^Aпроверка");
    // The write replaces the list with the server's copy. GetFieldCount serves as the index of the
    // last field, which must be the one just added.
    ASSERT_EQ(RequestWriteRecord("KVCAT", false, true, again, answer), 1);
    EXPECT_EQ(again[0], "0");
    EXPECT_EQ(GetRecordMfn(again), 1);
    EXPECT_EQ(StrToIntOrZero(again[2]), version + 1);
    EXPECT_EQ(GetFieldValue(again, GetFieldCount(again), ""), "^Aпроверка");

    // The first copy is now a version behind: -608.
    ASSERT_EQ(RequestWriteRecord("KVCAT", false, true, record, answer), 1);
    // The stale copy is refused: the answer is the single line "-608", and the same status
    // replaces the copy's element 0.
    ASSERT_EQ(answer.Count(), 1);
    EXPECT_EQ(answer[0], "-608");
    EXPECT_EQ(record[0], "-608");

    // A missing record: "-605" with the MFN, never written back.
    TStringList missing;
    ASSERT_EQ(RequestReadRecord("KVCAT", 100000, false, missing), 1);
    EXPECT_NE(missing[0], "0");
    TStringList newRecord;
    InitNewRecord(newRecord);
    AddField(newRecord, 200, 0, "^AНовая книга");
    // The new record gets an MFN above 1 and version "1" in the list that was sent.
    ASSERT_EQ(RequestWriteRecord("KVCAT", false, false, newRecord, answer), 1);
    EXPECT_GT(GetRecordMfn(newRecord), 1);
    EXPECT_EQ(newRecord[2], "1");
}

TEST_F(AgainstTestServer, SearchAndPostingsShapes) {
    logIn();
    TStringList answer;
    ASSERT_EQ(RequestSearch("KVCAT", SearchTerm("K=", "АНАЛИЗ", TTermForm::Truncated), 0, 1, "mfn",
                            answer),
              1);
    ASSERT_EQ(answer[0], "0");
    const int total = StrToIntOrZero(answer[1]);
    ASSERT_GT(total, 0);
    // Element 1 holds the hit count, and each hit adds one line after it; the first hit line
    // carries a positive object value.
    ASSERT_EQ(answer.Count(), total + 2);
    EXPECT_GT(answer.Objects(2), 0);

    TStringList texts;
    ASSERT_EQ(RequestPostingsFull("KVCAT", TDictionaryTerm::Of("K=", "АНАЛИЗ"), 0, 1, "mfn", texts,
                                  answer),
              1);
    ASSERT_GT(answer.Count(), 1);
    EXPECT_EQ(texts.Count(), answer.Count() - 1);
    for (int i = 1; i < answer.Count(); ++i) {
        EXPECT_EQ(std::count(answer[i].begin(), answer[i].end(), '#'), 3) << answer[i];
        EXPECT_EQ(texts.Objects(i - 1), StrToIntOrZero(answer[i].substr(0, answer[i].find('#'))));
    }

    // An empty term after the "K=" prefix lists terms from the start of that prefix, so the first
    // term begins with "K=".
    ASSERT_EQ(RequestTerms("KVCAT", TDictionaryTerm::Of("K=", ""), 5, answer), 1);
    ASSERT_GT(answer.Count(), 1);
    EXPECT_EQ(answer[1].rfind("K=", 0), 0u) << answer[1];
    EXPECT_GT(answer.Objects(1), 0);
}

TEST_F(AgainstTestServer, CacheServesAnotherCaseAndGroupReadDropsMissingFiles) {
    logIn();
    TStringList lines;
    ASSERT_EQ(GetServerTextFile("10", "VUZ", "fak.mnu", lines), 1);
    ASSERT_GT(lines.Count(), 2);
    // queries() counts requests sent. It must not change when the same file is asked for again in
    // other letter case, so that answer comes from the cache.
    const int before = queries();
    TStringList again;
    EXPECT_EQ(GetServerTextFile("10", "vuz", "FAK.MNU", again), 1);
    EXPECT_EQ(again, lines);
    EXPECT_EQ(queries(), before);

    TStringList references;
    references.Append("10.VUZ.FAK.MNU");
    references.Append("10.VUZ.disc.mnu");
    references.Append("10.VUZ.no-such-file.mnu");
    TStringList texts;
    // The group read drops the reference to the missing file without showing a message, and
    // returns the other references in upper case.
    EXPECT_EQ(GetServerTextFiles(references, texts), 1);
    ASSERT_EQ(references.Count(), 2);
    EXPECT_EQ(references[0], "10.VUZ.FAK.MNU");
    EXPECT_EQ(references[1], "10.VUZ.DISC.MNU");
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_FALSE(texts[1].empty());
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(AgainstTestServer, LoginDialogWithEachReturnCode) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Works in a temporary current directory, and writes ckvornk.ini there with the test server's
    // port before InitClientConfiguration.
    QDir::setCurrent(dir.path());
    std::ofstream(dir.filePath("ckvornk.ini").toStdString(), std::ios::binary)
        << "[Main]\r\nServerIP=127.0.0.1\r\nServerPort=" << server_.portText()
        << "\r\nUserName=LIBRARIAN\r\n";
    InitClientConfiguration({});
    TStringList messages;
    // Fills the message table with "m0" to "m1299", so a message is identified by its number in
    // the test.
    for (int i = 0; i < 1300; ++i)
        messages.Append("m" + std::to_string(i));
    MessageTable().SetLines(messages);

    // A wrong password shows m944 and leaves the dialog open. GUEST shows m1013 and closes with
    // result 2. The correct password closes with result 1 and shows no message.
    const struct {
        const char *user;
        const char *password;
        const char *message; // nullptr: accepted
        int result;          // -1: the dialog stays
    } cases[] = {
        {"LIBRARIAN", "LIB", "m944", -1},
        {"GUEST", "guest", "m1013", 2},
        {"LIBRARIAN", "lib", nullptr, 1},
    };
    for (const auto &c : cases) {
        // Cleared before each case, so shown() holds only that case's messages.
        msgbox::resetForTest();
        TConnectForm form;
        form.show();
        form.UserEdit->setText(c.user);
        form.PasswordEdit->setText(c.password);
        form.OKBitBtn->click();
        if (c.message) {
            ASSERT_EQ(msgbox::shown().size(), 1) << c.user;
            EXPECT_EQ(msgbox::shown()[0].text, c.message);
        } else {
            EXPECT_TRUE(msgbox::shown().isEmpty());
        }
        if (c.result < 0)
            EXPECT_TRUE(form.isVisible()) << c.user;
        else
            EXPECT_EQ(form.result(), c.result) << c.user;
    }
    TStringList sections;
    WorkstationIni().ReadSections(sections);
    EXPECT_GT(sections.Count(), 0);

    // Restores the working directory and resets the configuration and message table, so later
    // tests start without this test's settings.
    QDir::setCurrent(previous);
    resetClientConfigurationForTest();
    resetMessageTableForTest();
}
