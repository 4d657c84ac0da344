// Server files and the client file cache against a scripted peer.
#include "server/ServerFiles.h"
#include "common/ClientConfig.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "server/WaitForm.h"
#include "tests/server/TestPeer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ServerFilesTest : public ::testing::Test {
protected:
    // Each test starts with an empty file cache and no shown boxes.
    void SetUp() override {
        msgbox::resetForTest();
        ClearServerFileCache();
        // A give-up during these tests does nothing, so the test process is not ended.
        TWaitForm::setProgramTerminator([] {});
        window_ = std::make_unique<TWaitForm>();
        // The file functions use the global WaitForm, which points at this fixture's form for the
        // test.
        WaitForm = window_.get();
        WaitForm->SetServerAddress("127.0.0.1", peer_.portText(), "K");
    }
    void TearDown() override {
        // The global is cleared before window_ is destroyed with the fixture, so no dangling
        // pointer is left.
        WaitForm = nullptr;
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    void answer(const QList<QByteArray> &lines) {
        // The next request gets a good answer made of these lines.
        peer_.push([lines](const PeerRequest &r) { return goodReply(r, lines); });
    }
    int sent() const { return static_cast<int>(peer_.requests().size()); }
    QByteArray lastParameters() const {
        const QList<QByteArray> lines = peer_.requests().last().lines;
        // Skips the command line and nine header lines, so the request's parameters are joined
        // back with line feeds.
        return lines.mid(10).join('\n');
    }

    TestPeer peer_;
    std::unique_ptr<TWaitForm> window_;
};

} // namespace

TEST_F(ServerFilesTest, SecondReadInAnotherCaseComesFromTheCache) {
    // Lines of a text file are separated by "\x1F\x1E" within one answer line, so this file has
    // two lines.
    answer({"Строка 1\x1F\x1EСтрока 2\x1F\x1E"});
    TStringList lines;
    ASSERT_EQ(GetServerTextFile("10", "vuz", "Menu.mnu", lines), 1);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(sent(), 1);

    TStringList again;
    // The cache key ignores case in the database and file name, so the second read sends nothing.
    EXPECT_EQ(GetServerTextFile("10", "VUZ", "MENU.MNU", again), 1);
    EXPECT_EQ(again, lines);
    EXPECT_EQ(sent(), 1);

    // An empty file is cached too and gives no lines.
    answer({""});
    // An answer with an empty text still counts as a file: it is cached and gives an empty list.
    EXPECT_EQ(GetServerTextFile("0", "", "empty.txt", lines), 1);
    EXPECT_TRUE(lines.IsEmpty());
    EXPECT_EQ(GetServerTextFile("0", "", "EMPTY.TXT", lines), 1);
    EXPECT_TRUE(lines.IsEmpty());
    EXPECT_EQ(sent(), 2);

    // A binary read of a cached text shares its key.
    std::string bytes;
    TStringList a;
    // A binary read finds the cached text under the same key and returns its lines joined with CR
    // LF.
    EXPECT_EQ(GetServerBinaryFile("10", "Vuz", "menu.mnu", bytes, a), 1);
    EXPECT_EQ(bytes, again.Join("\r\n"));
    EXPECT_EQ(sent(), 2);

    // After clearing, the same file is requested again.
    ClearServerFileCache();
    answer({"x"});
    EXPECT_EQ(GetServerTextFile("10", "VUZ", "MENU.MNU", lines), 1);
    EXPECT_EQ(sent(), 3);
}

TEST_F(ServerFilesTest, BinaryReadIsCached) {
    peer_.push([](const PeerRequest &r) {
        PeerReply reply;
        reply.bytes = protocolAnswer(r.clientId(), r.queryNumber(), {""}, true,
                                     QByteArray("\x89PNG\x00\x01", 6));
        return reply;
    });
    std::string bytes;
    TStringList a;
    ASSERT_EQ(GetServerBinaryFile("10", "VUZ", "logo.png", bytes, a), 1);
    // The parameter is path code, upper-cased database, then "@" and the name as given.
    EXPECT_EQ(lastParameters(), "10.VUZ.@logo.png");
    EXPECT_EQ(bytes, std::string("\x89PNG\x00\x01", 6));
    bytes.clear();
    ASSERT_EQ(GetServerBinaryFile("10", "vuz", "LOGO.PNG", bytes, a), 1);
    EXPECT_EQ(bytes, std::string("\x89PNG\x00\x01", 6));
    EXPECT_EQ(sent(), 1);

    // A page of a file: the two-part path code is part of the reference and the key.
    peer_.push([](const PeerRequest &r) {
        PeerReply reply;
        reply.bytes = protocolAnswer(r.clientId(), r.queryNumber(), {""}, true, "page 3");
        return reply;
    });
    ASSERT_EQ(GetServerBinaryFileEx("2", "3", "VUZ", "book.pdf", bytes, a), 1);
    // The two path parts are joined with "/" before the database.
    EXPECT_EQ(lastParameters(), "2/3.VUZ.@book.pdf");
    EXPECT_EQ(bytes, "page 3");
    bytes.clear();
    ASSERT_EQ(GetServerBinaryFileEx("2", "3", "vuz", "BOOK.PDF", bytes, a), 1);
    EXPECT_EQ(bytes, "page 3");
    EXPECT_EQ(sent(), 2);
    // The cache key is upper-cased and has no "@", so the binary reads and text reads of one file
    // share an entry.
    EXPECT_TRUE(FileCache().Contains("2/3.VUZ.BOOK.PDF"));
}

TEST_F(ServerFilesTest, GroupReadKeepsCachedFilesAndDropsMissingOnes) {
    answer({"cached\x1F\x1E"});
    TStringList lines;
    // Caches A before the group read.
    GetServerTextFile("10", "VUZ", "a.mnu", lines);

    // b is read, c is missing (empty), the cached a stays first.
    answer({"b text", ""});
    TStringList references;
    for (const char *r : {"10.VUZ.A.MNU", "10.vuz.b.mnu", "10.VUZ.c.mnu"})
        references.Append(r);
    TStringList texts;
    EXPECT_EQ(GetServerTextFiles(references, texts), 1);
    // Only references missing from the cache are sent, upper-cased, one per parameter line.
    EXPECT_EQ(lastParameters(), "10.VUZ.B.MNU\n10.VUZ.C.MNU");
    // A file answered with an empty text is dropped from the references; the order of the rest is
    // kept, the cached A first.
    ASSERT_EQ(references.Count(), 2);
    EXPECT_EQ(references[0], "10.VUZ.A.MNU");
    EXPECT_EQ(references[1], "10.VUZ.B.MNU");
    // The texts are aligned with the remaining references, one text per reference.
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(texts[0], "cached");
    EXPECT_EQ(texts[1], "b text");

    // Everything cached now: no request, result 1.
    const int before = sent();
    // With every reference cached no request is sent and the result is still 1.
    EXPECT_EQ(GetServerTextFiles(references, texts), 1);
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(texts.Count(), 2);

    // An answer of the wrong shape drops the files read, silently.
    answer({"only one"});
    references.Append("10.VUZ.D.MNU");
    references.Append("10.VUZ.E.MNU");
    EXPECT_EQ(GetServerTextFiles(references, texts), 1);
    EXPECT_EQ(references.Count(), 2);
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(ServerFilesTest, GroupReadThatCannotRunWarns) {
    // Started while another request runs, the group read gets 7: its files are
    // left out, and the user is told so.
    peer_.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r);
        reply.delayMs = 300;
        return reply;
    });
    TStringList references;
    references.Append("10.VUZ.X.MNU");
    TStringList texts;
    int result = -1;
    QObject context;
    // The group read starts 50 ms into a 300 ms request, while RunRequest is still running.
    QTimer::singleShot(50, &context, [&] { result = GetServerTextFiles(references, texts); });
    TStringList a;
    ASSERT_EQ(WaitForm->RunRequest("O", "VUZ", a), 1);
    // The refused group read empties both lists and sends nothing; only the outer request reaches
    // the peer.
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(references.IsEmpty());
    EXPECT_TRUE(texts.IsEmpty());
    EXPECT_EQ(sent(), 1);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Ошибка при групповом получении ресурсов"));
    EXPECT_EQ(msgbox::shown()[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(msgbox::shown()[0].icon, msgbox::Warning);
}

TEST_F(ServerFilesTest, WriteRefreshesTheCacheOnlyWhenAccepted) {
    answer({"old\x1F\x1E"});
    TStringList lines;
    GetServerTextFile("10", "VUZ", "f.txt", lines);

    TStringList text;
    text.Append("новая");
    text.Append("строка");
    TStringList a;
    // An answer other than "0" means the write was not accepted, so the cached old text stays.
    answer({"-5"});
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "f.txt", text, a), 1);
    // The write parameter is path code, database, "&", the name, "&", then the lines joined with
    // "\x1F\x1E".
    EXPECT_EQ(lastParameters(), QByteArray("10.VUZ.&f.txt&новая\x1F\x1Eстрока"));
    GetServerTextFile("10", "VUZ", "F.TXT", lines);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], "old");

    answer({"0"});
    // After an accepted write the cache holds the new text, so the next read sends nothing.
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "f.txt", text, a), 1);
    const int before = sent();
    GetServerTextFile("10", "VUZ", "F.TXT", lines);
    EXPECT_EQ(lines, text);
    EXPECT_EQ(sent(), before);
}

TEST_F(ServerFilesTest, UploadEncodesBytesAndChecksItsInput) {
    EXPECT_EQ(EncodeUrlBytes("a b"), "a%20b");
    // Letters and digits are kept; every other byte, including the zero byte and "-", becomes "%"
    // with two upper-case hex digits.
    EXPECT_EQ(EncodeUrlBytes(std::string("\xE0\x00Z9-", 5)), "%E0%00Z9%2D");

    TStringList a;
    // An empty name is refused with -2222 before the local file is looked at.
    EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", "", "/x", a), 0);
    EXPECT_EQ(a[0], "-2222");
    // A local file that cannot be found gives -5555.
    EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", "x.jpg", "/no/such/file", a), 0);
    EXPECT_EQ(a[0], "-5555");
    // "&" would end the name on the wire; ".." would leave the folder.
    for (const char *name : {"\\R&D.txt", "\\sub\\a&b\\", "\\..\\ws.opt", "a\\\\b"}) {
        EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", name, "", a), 0) << name;
        EXPECT_EQ(a[0], "-2222") << name;
    }
    // None of the refused uploads sent a request.
    EXPECT_EQ(sent(), 0);

    QTemporaryDir dir;
    const std::string local = dir.filePath("p.bin").toStdString();
    std::ofstream(local, std::ios::binary) << "A b\xFF";
    // The leading backslash is dropped from the name, and the file bytes are URL-encoded after
    // five "&" separators.
    EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", "\\p.bin", local, a), 1);
    EXPECT_EQ(lastParameters(), "10.VUZ.&p.bin&&&&&A%20b%FF");
    // An empty local path uploads empty content.
    EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", "q.bin", "", a), 1);
    EXPECT_EQ(lastParameters(), "10.VUZ.&q.bin&&&&&");
}

// The size of an upload is the server's to judge: the limit of binary values
// read in formats does not apply, and only a file larger than one request
// can carry is refused, with a box that names it, before anything is sent.
TEST_F(ServerFilesTest, UploadSizeIsTheServersToJudge) {
    QTemporaryDir dir;
    // Creates a file of the given size by resizing it, without writing any data.
    const auto fileOf = [&](const char *name, long long size) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path.toStdString();
    };
    // A tiny MAXBINRESOURCE shows that this limit is not applied to uploads: the 300 KB file is
    // still sent.
    WorkstationIni().WriteString("MAIN", "MAXBINRESOURCE", "1");
    TStringList a;
    struct Case {
        const char *what;
        long long size;
        // The file is sent and this is what the peer answers; the upload then returns 1 and passes
        // the answer on.
        const char *serverAnswer; // nullptr: nothing is sent
    };
    const Case cases[] = {
        {"a picture of 300 KB", 300 * 1024, "0"},
        {"the server refuses it", 300 * 1024, "-608"},
        {"one byte more", kUploadBudget + 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        msgbox::resetForTest();
        const int before = sent();
        const std::string local = fileOf("big.bin", c.size);
        if (c.serverAnswer) {
            answer({c.serverAnswer});
            EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", "big.bin", local, a), 1);
            EXPECT_EQ(sent(), before + 1);
            ASSERT_FALSE(a.IsEmpty());
            EXPECT_EQ(a[0], c.serverAnswer);
            // ServerFileWritten reports success only when the answer is "0".
            EXPECT_EQ(ServerFileWritten(1, a), std::string(c.serverAnswer) == "0");
            EXPECT_TRUE(msgbox::shown().isEmpty());
            continue;
        }
        // One byte over kUploadBudget is refused with kUploadNotRead before sending, and the box
        // text contains the local path.
        EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", "big.bin", local, a), 0);
        EXPECT_EQ(a[0], kUploadNotRead);
        EXPECT_EQ(sent(), before) << "nothing is sent";
        ASSERT_EQ(msgbox::shown().size(), 1);
        const QString text = msgbox::shown()[0].text;
        EXPECT_TRUE(text.contains(QString::fromStdString(local))) << text.toStdString();
    }
    // A folder is no file to upload.
    EXPECT_EQ(PutServerFileFromDisk("10", "VUZ", "big.bin", dir.path().toStdString(), a), 0);
    EXPECT_EQ(a[0], "-5555");
    // Empties the settings so the limit does not reach other tests.
    WorkstationIni().SetStrings({});
}

TEST_F(ServerFilesTest, FailedReadIsNotCached) {
    // An answer without a valid header: the request cycle asks, the user gives
    // up, and the program is ending, so the reader asks nothing more.
    peer_.push([](const PeerRequest &) {
        PeerReply reply;
        reply.bytes = "garbage\n";
        return reply;
    });
    msgbox::setNextAnswer(msgbox::No);
    TStringList lines;
    // "No" to the question gives 2, and the failed file is not put into the cache.
    EXPECT_EQ(GetServerTextFile("10", "VUZ", "x.mnu", lines), 2);
    EXPECT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(FileCache().Count(), 0);
}

TEST(WithFileExtensionTest, AppendsTheExtensionOnlyWhenTheNameLacksIt) {
    struct Case {
        const char *name, *lower, *upper, *expected;
    };
    // The lower extension is appended unless the name already ends with the lower or the upper
    // form exactly. A mixed-case ending gets it appended, an empty upper form accepts only the
    // lower one, and an empty name becomes the bare extension.
    const Case cases[] = {
        {"move", ".gbl", ".GBL", "move.gbl"},
        {"move.gbl", ".gbl", ".GBL", "move.gbl"},
        {"MOVE.GBL", ".gbl", ".GBL", "MOVE.GBL"},
        {"MOVE.Gbl", ".gbl", ".GBL", "MOVE.Gbl.gbl"},
        {"sel.FST", ".fst", "", "sel.FST.fst"},
        {"sel.fst", ".fst", "", "sel.fst"},
        {"", ".pft", ".PFT", ".pft"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithFileExtension(c.name, c.lower, c.upper), c.expected) << c.name;
}
