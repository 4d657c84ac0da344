// A data folder that may not be written is served from memory: changes last
// while the server runs and never reach the folder.
#include "TestClient.h"
#include "common/Codecs.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <gtest/gtest.h>

using namespace kvts;

namespace {

// Builds a request as the server would parse it from the wire, with client id 9, query 1 and the
// user LIBRARIAN, so no network is needed.
Request request(const std::string &command, const std::string &params) {
    Request r;
    parseRequestText(QByteArray::fromStdString(command + "\nK\n" + command +
                                               "\n9\n1\nlib\nLIBRARIAN\n\n\n\n" + params),
                     r);
    return r;
}

// Paths are sorted and each name is hashed with its contents. A file that is changed, added,
// removed or renamed therefore changes the digest, whatever order the directory lists the files
// in.
QByteArray folderDigest(const QString &folder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &name : files) {
        QFile file(name);
        file.open(QIODevice::ReadOnly);
        hash.addData(name.toUtf8());
        hash.addData(file.readAll());
    }
    return hash.result();
}

} // namespace

TEST(ReadOnlyTest, ChangesStayInMemory) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/data";
    ASSERT_TRUE(copyFolder(test::sampleFolder(), folder));
    const QByteArray before = folderDigest(folder);

    ServerCore core;
    QString error;
    ASSERT_TRUE(core.open(folder, false, error)) << error.toStdString();
    ASSERT_EQ(core.handle(request("A", "LIBRARIAN\nlib")).lines[0], "0");
    EXPECT_EQ(core.handle(request("8", "[PRIVATE]\nFIO=Memory\n")).lines[0], "0");
    // The saved FIO comes back at the next login, so the change is held in memory.
    EXPECT_NE(core.handle(request("A", "LIBRARIAN\nlib")).lines.IndexOf("FIO=Memory"), -1);
    EXPECT_EQ(core.handle(request("D", "RDR\n0\n1\n0#0\x1F\x1E"
                                       "0#0\x1F\x1E"
                                       "10#x"))
                  .lines[0],
              kvts::test::kNextRdr);
    EXPECT_EQ(core.handle(request("O", "RDR")).lines[0],
              std::to_string(StrToIntOrZero(kvts::test::kNextRdr) + 1));
    // Creating a file through "L" is refused here with -1005.
    EXPECT_EQ(core.handle(request("L", "10.RDR.&new.txt&text")).lines[0], "-1005");
    // flush() runs before the comparison, so the check also covers whatever it writes.
    core.flush();
    EXPECT_EQ(folderDigest(folder), before);
}
