// The main of every test binary: a QApplication (on the offscreen platform
// unless the caller chose another) so that tests can use the event loop,
// sockets and widgets, and a home folder of its own for every test.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gmock/gmock.h>

#include "controls/EnterClicksFocusedButton.h"
#include "tests/support/RendererWatch.h"

bool kvRendererEndExpected = false;

// A test binary may define this to prepare what must exist before the
// application object (the navigator's tests register its URL schemes there).
void kvTestBeforeApplication() __attribute__((weak));

namespace {

// Every test runs with a home folder of its own (HOME), and so with its own
// work folder, whose default lies under it, and its own operation log: no test
// reads or writes the files of the user who runs it, and no test sees what an
// earlier one left. The folders stay until the binary ends, since a library
// may keep using the home folder it found first.
class OwnHomeFolders : public ::testing::EmptyTestEventListener {
public:
    explicit OwnHomeFolders(QString root) : root_(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo &) override { useNewHome(); }

    void useNewHome() {
        const QString home = root_ + QStringLiteral("/home") + QString::number(++count_);
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
    }

private:
    QString root_;
    int count_ = 0;
};

// A web page's renderer process that ends during a test fails the test at
// once with what the program logged of it, rather than leaving the test to
// wait for a page that never comes.
QtMessageHandler previousMessageHandler = nullptr;

void failOnRendererEnd(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (!kvRendererEndExpected && context.category &&
        std::strcmp(context.category, "kvorn.renderer") == 0)
        ADD_FAILURE() << "a web page's renderer ended: " << message.toStdString();
    previousMessageHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir root;
    if (!root.isValid())
        return 2;
    // The per-user folders follow HOME; the runtime folder (local sockets) is
    // the binary's own, private as the desktop's is.
    for (const char *name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    // The graphics driver finds its shader cache by the user's entry in the
    // password database, not by HOME: without a folder named here, a test on
    // a real display (and every program it starts) writes into the real
    // home's ~/.cache.
    const QString shaderCache = root.filePath(QStringLiteral("shader-cache"));
    QDir().mkpath(shaderCache);
    for (const char *name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
        qputenv(name, QFile::encodeName(shaderCache));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    auto *homes = new OwnHomeFolders(root.path());
    homes->useNewHome();

    if (kvTestBeforeApplication)
        kvTestBeforeApplication();
    QApplication app(argc, argv);
    // Enter on a focused button clicks it, as in the program.
    InstallEnterClicksFocusedButton();
    ::testing::InitGoogleMock(&argc, argv);
    previousMessageHandler = qInstallMessageHandler(failOnRendererEnd);
    // The listener list owns the listener.
    ::testing::UnitTest::GetInstance()->listeners().Append(homes);
    return RUN_ALL_TESTS();
}
