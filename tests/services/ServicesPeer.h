// The request window of a services test, pointed at a scripted peer, with the
// parameter lines of every request the peer received.
#pragma once

#include "tests/server/WaitFormFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class ServicesPeerTest : public PeerWaitFormTest {
protected:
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
};
