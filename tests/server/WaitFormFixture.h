// The request window of a test (the global WaitForm) beside a scripted peer or
// the test server program, with message boxes scripted and the program never
// ended by a fault.
#pragma once

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/server/TestPeer.h"
#include "tests/server/TestServerProcess.h"

#include <gtest/gtest.h>
#include <memory>

class WaitFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        msgbox::resetForTest();
        TWaitForm::setProgramTerminator([] {});
        window_ = std::make_unique<TWaitForm>();
        WaitForm = window_.get();
    }
    void TearDown() override {
        WaitForm = nullptr;
        msgbox::resetForTest();
    }

    TestPeer peer_;
    std::unique_ptr<TWaitForm> window_;
};

// The same, the window pointed at the peer for user "ivanov".
class PeerWaitFormTest : public WaitFormTest {
protected:
    void SetUp() override {
        WaitFormTest::SetUp();
        WaitForm->SetServerAddress("127.0.0.1", peer_.portText(), "K");
        WaitForm->UserName = "ivanov";
    }
};

// The window beside the test server program, the server file cache empty.
class TestServerWaitFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running()) << server_.problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        window_ = std::make_unique<TWaitForm>();
        WaitForm = window_.get();
    }
    void TearDown() override {
        WaitForm = nullptr;
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    void logIn() {
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", server_.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        ASSERT_EQ(answer[0], "0");
    }
    // Requests sent so far: every request takes the next query number.
    int queries() const { return StrToIntOrZero(WaitForm->QueryNumber); }

    TestServerProcess server_;
    std::unique_ptr<TWaitForm> window_;
};
