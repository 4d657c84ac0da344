// The navigator's logic beside the test server program: logged in, formats
// run through the server, the work folder a temporary folder, and a host that
// records what the engine asks of the window.
#pragma once

#include "tests/viewer/WorkFolderFixture.h"
#include "viewer/NavigatorEngine.h"

#include <functional>
#include <vector>

class FakeNavigatorHost : public TNavigatorHost {
public:
    void SynchronizeCheckBoxes() override {
        ++syncs;
        synced = selection ? *selection : TStringList();
    }
    void RunOkAction(std::function<void()> done) override {
        okSelections.push_back(selection ? *selection : TStringList());
        done();
    }
    void HistoryAction(int action) override { actions.push_back(action); }

    const TStringList *selection = nullptr;
    int syncs = 0;
    TStringList synced; // the selection the page's check boxes last showed
    std::vector<TStringList> okSelections;
    std::vector<int> actions;
};

class NavigatorServerTest : public WorkFolderServerTest {
protected:
    void SetUp() override {
        WorkFolderServerTest::SetUp();
        host_.selection = &engine_.SelectedValues;
    }

    // Routes an address as the window does and runs its command.
    TNavigatorOutcome open(const std::string &address, const std::string &post = {}) {
        TNavigatorOutcome outcome = engine_.RouteCommand(address, post);
        if (outcome.kind == TNavigatorOutcome::Execute)
            outcome = engine_.ExecuteNavigatorCommand();
        return outcome;
    }
    // The page an address shows.
    QString page(const std::string &address, const std::string &post = {}) {
        const TNavigatorOutcome outcome = open(address, post);
        EXPECT_EQ(outcome.kind, TNavigatorOutcome::ShowPage) << address;
        return outcome.page;
    }

    FakeNavigatorHost host_;
    TNavigatorEngine engine_{host_};
};

// A multipart form body as the navigator's page script sends it.
inline std::string multipartBody(const std::vector<std::pair<std::string, std::string>> &fields) {
    std::string body;
    for (const auto &[name, value] : fields)
        body += "------KvornForm\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                value + "\r\n";
    return body + "------KvornForm--\r\n";
}
