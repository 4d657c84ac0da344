// The kvorn-testserver program: one command starts it on a data folder, and it
// writes changes back when it is stopped.
#include "TestClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace kvts::test;

TEST(ProgramTest, StartsOnAFolderAndWritesChangesBackWhenStopped) {
    // The test works on a temporary copy of the sample, because stopping the program writes its
    // changes back into the folder, and the test then reads them there.
    QTemporaryDir dir;
    const QString folder = dir.path() + "/data";
    ASSERT_TRUE(kvts::copyFolder(sampleFolder(), folder));
    QFile::remove(folder + "/BUNDLED-SAMPLE");
    const QString log = dir.path() + "/server.log";

    QProcess program;
    // Port 0 lets the system choose a free port, so the test cannot know it in advance and learns
    // it from the log the program writes.
    program.start(QStringLiteral(KV_BINARY_DIR "/testserver/kvorn-testserver"),
                  {folder, "--port", "0", "--log", log});
    ASSERT_TRUE(program.waitForStarted(10000));
    quint16 port = 0;
    QElapsedTimer waited;
    waited.start();
    // While the program starts, the log may not exist yet or may not hold the line, so it is read
    // again every 50 ms for up to 20 seconds.
    while (port == 0 && waited.elapsed() < 20000) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            const auto match =
                QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(file.readAll());
            if (match.hasMatch())
                port = static_cast<quint16>(match.captured(1).toUInt());
        }
        QThread::msleep(50);
    }
    ASSERT_NE(port, 0) << "no port in the log";

    TestClient client(port);
    ASSERT_EQ(client.login().line(0), "0");
    const std::string record = "0#0\x1F\x1E"
                               "0#0\x1F\x1E"
                               "200#^AИз программы\x1F\x1E";
    EXPECT_EQ(client.send("D", {"RDR", "0", "1", record}).line(0), kNextRdr);

    // The new record is checked on disk only after the program has been stopped this way and has
    // ended normally with exit code 0.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QFile records(folder + "/records/RDR.txt");
    ASSERT_TRUE(records.open(QIODevice::ReadOnly));
    EXPECT_TRUE(records.readAll().contains(
        QByteArray::fromStdString("MFN=" + kNextRdr + " STATUS=0 VERSION=1 GUID={")));
}
