/*
 * Keeps one test server for the whole program: SharedTestServer starts it on first call into a
 * function-local slot, and a global test environment resets that slot after all tests.
 */
#include "tests/pickers/PickerFixture.h"

namespace {

std::unique_ptr<TestServerProcess> &serverSlot() {
    static std::unique_ptr<TestServerProcess> server;
    return server;
}

// Stops the shared server before the application goes away.
class SharedServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { serverSlot().reset(); }
};

// Registered during static initialization; googletest takes ownership of the environment.
[[maybe_unused]] const auto *environment =
    ::testing::AddGlobalTestEnvironment(new SharedServerEnvironment);

} // namespace

TestServerProcess &SharedTestServer() {
    if (!serverSlot())
        serverSlot() = std::make_unique<TestServerProcess>();
    return *serverSlot();
}
