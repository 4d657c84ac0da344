// The test server program over a small database of a test suite's own, logged
// in before each test: the marks, masks and refinement tests count and format
// on it.
#pragma once

#include "MainWindowFixture.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

class TWaitForm;

// Four records: titles (T= from 200^A), authors (A= from 700^A), subjects
// (K= from 610): ALPHA IVANOV CHEMISTRY, BETA PETROV PHYSICS, GAMMA IVANOV
// PHYSICS, ALPINE SIDOROV PHYSICS.
extern const char *const kSmallKeys;
extern const char *const kSmallRecords;

class SmallDatabaseTest : public ::testing::Test {
protected:
    // Writes the database (and any further files) and starts the server; for SetUpTestSuite.
    static void startServer(const QString &database, const QString &keys, const QString &records,
                            const QList<QPair<QString, QString>> &files = {});
    static void stopServer();
    // Logs in.
    void connect();
    void TearDown() override;

    static SampleDataCopy *data_;
    static TestServerProcess *server_;
    std::unique_ptr<TWaitForm> window_;
};
