// The import windows' tests: a home folder of their own, the test server
// program beside the request window, logged in, the current pane on VUZ.
#pragma once

#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "format/FormatBackends.h"
#include "main/BooksState.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/server/TestServerProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Gives each test a temporary HOME, a running test server, a wait form installed as the global
// WaitForm, and a librarian connection with the current pane on VUZ. TearDown clears the global
// pointer and the file cache and message-box log again.
class ImportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // Points HOME at the temporary directory, so anything written under the home folder goes
        // there and is removed with the fixture.
        qputenv("HOME", home_.path().toLocal8Bit());
        server_ = std::make_unique<TestServerProcess>();
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        waitForm_ = std::make_unique<TWaitForm>();
        // The global only borrows the form; waitForm_ owns it.
        WaitForm = waitForm_.get();
        TStringList answer;
        UseServerForFormats();
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
        state_.CurrentPaneRecord().DbName = "VUZ";
    }
    void TearDown() override {
        // The global is cleared before the form is destroyed, so it never points at a deleted
        // form.
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    QTemporaryDir home_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> waitForm_;
    TBooksState state_;
};
