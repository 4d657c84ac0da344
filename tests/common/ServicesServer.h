// The request window of a services test, logged in to the test server program.
#pragma once

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/server/TestServerProcess.h"

#include <gtest/gtest.h>
#include <memory>

class ServicesServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running()) << server_.problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        window_ = std::make_unique<TWaitForm>();
        WaitForm = window_.get();
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", server_.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        ASSERT_EQ(answer[0], "0");
    }
    void TearDown() override {
        WaitForm = nullptr;
        ClearServerFileCache();
        msgbox::resetForTest();
    }
    // Requests sent so far: every request takes the next query number.
    int queries() const { return StrToIntOrZero(WaitForm->QueryNumber); }

    TestServerProcess server_;
    std::unique_ptr<TWaitForm> window_;
};
