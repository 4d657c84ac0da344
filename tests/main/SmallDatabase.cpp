/*
 * Writes a small database into a fresh sample-data copy, starts a test server over it, and logs a
 * test in. startServer writes the keys, the records and any extra files before the server starts.
 * connect needs that server running, makes window_ the global wait form and logs in as LIBRARIAN.
 * stopServer and TearDown undo these steps.
 */
#include "SmallDatabase.h"

#include "server/Login.h"
#include "tests/server/WaitFormFixture.h"

const char *const kSmallKeys = "T=  200  A  whole\nA=  700  A  whole\nK=  610  -  whole\n";
const char *const kSmallRecords = "MFN=1\n200#^AALPHA\n700#^AIVANOV\n610#CHEMISTRY\n\n"
                                  "MFN=2\n200#^ABETA\n700#^APETROV\n610#PHYSICS\n\n"
                                  "MFN=3\n200#^AGAMMA\n700#^AIVANOV\n610#PHYSICS\n\n"
                                  "MFN=4\n200#^AALPINE\n700#^ASIDOROV\n610#PHYSICS\n\n";

SampleDataCopy *SmallDatabaseTest::data_ = nullptr;
TestServerProcess *SmallDatabaseTest::server_ = nullptr;

void SmallDatabaseTest::startServer(const QString &database, const QString &keys,
                                    const QString &records,
                                    const QList<QPair<QString, QString>> &files) {
    data_ = new SampleDataCopy;
    data_->writeFile("databases/" + database + "/index.keys", keys);
    data_->writeFile("records/" + database + ".txt", records);
    for (const auto &[path, text] : files)
        data_->writeFile(path, text);
    server_ = new TestServerProcess(data_->path());
}

void SmallDatabaseTest::stopServer() {
    // The server goes first, as it was started over the data copy's path.
    delete server_;
    server_ = nullptr;
    delete data_;
    data_ = nullptr;
}

void SmallDatabaseTest::connect() {
    ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
    TWaitForm::setProgramTerminator([] {});
    window_ = std::make_unique<TWaitForm>();
    WaitForm = window_.get();
    TStringList answer;
    ASSERT_EQ(ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer),
              1);
}

void SmallDatabaseTest::TearDown() {
    // The fixture destroys window_ after this, so the global pointer must not be left pointing at
    // it.
    WaitForm = nullptr;
}
