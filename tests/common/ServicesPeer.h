// The request window of a services test, pointed at a scripted peer, with the
// parameter lines of every request the peer received.
#pragma once

#include "common/MessageBox.h"
#include "server/WaitForm.h"
#include "tests/server/TestPeer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class ServicesPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        msgbox::resetForTest();
        TWaitForm::setProgramTerminator([] {});
        window_ = std::make_unique<TWaitForm>();
        WaitForm = window_.get();
        WaitForm->SetServerAddress("127.0.0.1", peer_.portText(), "K");
        WaitForm->UserName = "ivanov";
    }
    void TearDown() override {
        WaitForm = nullptr;
        msgbox::resetForTest();
    }

    // Command code and parameter lines of each request, "|"-joined:
    // "K|VUZ|A=$|0|0|".
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const PeerRequest &request : peer_.requests()) {
            QByteArray line = request.lines.value(0);
            for (qsizetype i = 10; i < request.lines.size(); ++i)
                line += "|" + request.lines[i];
            out.push_back(line.toStdString());
        }
        return out;
    }
    // The parameter lines (after the header) of request i.
    static QList<QByteArray> parameters(const PeerRequest &request) {
        return request.lines.mid(10);
    }

    TestPeer peer_;
    std::unique_ptr<TWaitForm> window_;
};
