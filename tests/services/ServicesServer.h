// The request window of a services test, logged in to the test server program.
#pragma once

#include "tests/server/WaitFormFixture.h"

class ServicesServerTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (!HasFatalFailure())
            logIn();
    }
};
