// Beside the test server program: logged in, formats run through the server
// and the work folder a temporary folder.
#pragma once

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "format/FormatBackends.h"
#include "tests/server/WaitFormFixture.h"

#include <QTemporaryDir>

class WorkFolderServerTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
        UseServerForFormats();
        ASSERT_TRUE(work_.isValid());
        WorkstationIni().SetStrings({});
        WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(work_.path()) + "/");
    }
    void TearDown() override {
        WorkstationIni().SetStrings({});
        TestServerWaitFormTest::TearDown();
    }

    QTemporaryDir work_;
};
