// Global corrections against the test server program: a copy of the sample
// data the test may add files to first, the server on it (in slow mode when
// asked), the request window logged in, numbered messages ("m" + N), a work
// folder of the test's own and the main window's state.
#pragma once

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "format/Formatter.h"
#include "main/BooksState.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/main/Lines.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Failures show the lines of a list.
inline void PrintTo(const TStringList &list, std::ostream *out) {
    *out << "{";
    for (int i = 0; i < list.Count(); ++i)
        *out << (i ? ", \"" : "\"") << list[i] << "\"";
    *out << "}";
}

class GlobalCorrectionServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        TStringList messages;
        for (int i = 0; i < 1100; ++i)
            messages.Append("m" + std::to_string(i));
        MessageTable().SetLines(messages);
        WorkstationIni().WriteString("Main", "Workdir", work_.path().toStdString());
    }
    void TearDown() override {
        WaitForm = nullptr;
        window_.reset();
        server_.reset();
        ClearServerFileCache();
        ResetFormatter();
        resetClientConfigurationForTest();
        resetMessageTableForTest();
        msgbox::resetForTest();
    }

    // Starts the server on the data copy and logs in; slowMs > 0 waits that
    // long before each record of "5".
    void start(int slowMs = 0) {
        QStringList options;
        if (slowMs > 0)
            options << QStringLiteral("--slow") << QString::number(slowMs);
        server_ = std::make_unique<TestServerProcess>(data_.path(), options);
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        window_ = std::make_unique<TWaitForm>();
        WaitForm = window_.get();
        TStringList answer;
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
        ASSERT_EQ(answer[0], "0");
    }

    // The workstation settings of the state, from ini lines.
    void settings(std::initializer_list<const char *> lines) { state_.Settings.Read(iniOf(lines)); }

    // The texts of every occurrence of the field (UTF-8).
    std::vector<std::string> fieldTexts(const std::string &database, int mfn, int tag) {
        TStringList record;
        EXPECT_EQ(RequestReadRecord(database, mfn, false, record), 1);
        std::vector<std::string> texts;
        for (int k = 1;; ++k) {
            const int n = FindFieldOccurrence(record, tag, k);
            if (n < 0)
                return texts;
            texts.push_back(GetFieldValue(record, n, ""));
        }
    }

    // The logged "5" requests: their parameters from the records' part on
    // (the seven lines before it are the database, flag, job, query, two
    // numbers and text).
    QStringList correctionRecords() const {
        QStringList found;
        for (const QString &line : server_->logText().split(u'\n')) {
            const QString rest = line.section(u' ', 1).section(QStringLiteral(" client="), 0, 0);
            if (rest.startsWith(QStringLiteral("5 ")))
                found << rest.mid(2).section(QStringLiteral(" | "), 7);
        }
        return found;
    }

    // A text file of the work folder (code page 1251).
    QString workFile(const QString &name) const {
        QFile file(work_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? AnsiToWide(file.readAll().toStdString())
                                              : QString();
    }

    SampleDataCopy data_;
    QTemporaryDir work_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> window_;
    TBooksState state_;
};
