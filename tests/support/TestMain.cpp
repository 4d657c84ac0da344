// The main of every test binary: a QApplication (on the offscreen platform
// unless the caller chose another) so that tests can use the event loop,
// sockets and widgets.
#include <QApplication>
#include <gmock/gmock.h>

// A test binary may define this to prepare what must exist before the
// application object (the navigator's tests register its URL schemes there).
void kvTestBeforeApplication() __attribute__((weak));

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (kvTestBeforeApplication)
        kvTestBeforeApplication();
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
