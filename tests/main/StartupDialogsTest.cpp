// The dialogs of the start-up wait in front: the splash form, which stays on
// top while the forms are made, steps aside while the login dialog or a
// message box waits for the user. Checked offscreen as a rule (no start-up
// window stays above a waiting dialog) and with the program itself under a
// real window manager.
#include "MainWindowFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowManagerDisplay.h"

#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/WidgetMessageBox.h"
#include "controls/WindowHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <fstream>

namespace {

using StartupDialogsTest = MainWindowTest;

// What was true while one dialog waited.
struct TWaitingDialog {
    QString title;
    bool splashShown;
    QStringList staysOnTop; // other windows shown that stay on top
};

} // namespace

TEST_F(StartupDialogsTest, NoStartupWindowStaysAboveAWaitingDialog) {
    typedLogin_ = true;
    withSplash_ = true;
    // Real message boxes, so that they are windows of the start-up too.
    msgbox::installWidgetBackend();
    QList<TWaitingDialog> seen;
    QStringList passwords{QStringLiteral("wrong"), QStringLiteral("lib")};
    QPointer<QWidget> last;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog == last || IsRequestInProgressMy())
            return;
        last = dialog;
        TWaitingDialog waiting{dialog->windowTitle(), splash_ && splash_->isVisible(), {}};
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != dialog && window->isVisible() &&
                window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                waiting.staysOnTop.append(window->objectName());
        seen.append(waiting);
        // Answered after this tick, so that the watch goes on inside the dialog's wait.
        QTimer::singleShot(0, dialog, [dialog, &passwords] {
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                box->done(QMessageBox::Ok);
            } else if (dialog == ConnectForm && !passwords.isEmpty()) {
                ConnectForm->UserEdit->setText(QStringLiteral("LIBRARIAN"));
                ConnectForm->PasswordEdit->setText(passwords.takeFirst());
                ConnectForm->OKBitBtn->click();
            }
        });
    });
    watch.start();
    start();
    watch.stop();
    msgbox::setBackend({});
    ASSERT_TRUE(form_->Started());

    // The login, the box of the wrong password, the login again.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].title.startsWith(MessageTable().Message(987)));
    EXPECT_EQ(msgbox::shown().first().text, MessageTable().Message(944));
    EXPECT_EQ(seen[2].title, seen[0].title);
    for (const TWaitingDialog &waiting : seen) {
        SCOPED_TRACE(waiting.title.toStdString());
        EXPECT_FALSE(waiting.splashShown);
        EXPECT_TRUE(waiting.staysOnTop.isEmpty()) << waiting.staysOnTop.join(", ").toStdString();
    }
    // The start-up closed the splash form; it comes back for no dialog later.
    EXPECT_FALSE(splash_->isVisible());
    QMessageBox later;
    later.show();
    EXPECT_FALSE(splash_->isVisible());
}

// A login that fails asks whether to try again: a Yes/No question with the
// error icon under the plain warning caption; Yes shows the login again.
TEST_F(StartupDialogsTest, AFailedLoginAsksToTryAgain) {
    typedLogin_ = true;
    msgbox::setNextAnswer(msgbox::Yes);
    int logins = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != ConnectForm || IsRequestInProgressMy())
            return;
        watch.stop();
        if (++logins == 1) {
            ConnectForm->done(2);
        } else {
            ConnectForm->UserEdit->setText(QStringLiteral("LIBRARIAN"));
            ConnectForm->PasswordEdit->setText(QStringLiteral("lib"));
            ConnectForm->OKBitBtn->click();
        }
        if (logins == 1)
            watch.start();
    });
    watch.start();
    start();
    watch.stop();
    ASSERT_TRUE(form_->Started());
    EXPECT_EQ(logins, 2);
    ASSERT_EQ(msgbox::shown().size(), 1);
    const msgbox::Request &question = msgbox::shown().first();
    EXPECT_EQ(question.caption, MessageTable().Message(138));
    EXPECT_EQ(question.text,
              MessageTable().Message(1238) + QLatin1Char(' ') + MessageTable().Message(143));
    EXPECT_EQ(question.icon, msgbox::Critical);
}

namespace {

struct TClientWindow {
    QString id;
    QString name;
    QRect rect;
    bool viewable = false;
};

// The managed windows, lowest first.
QList<TClientWindow> stackedWindows(const QString &display) {
    QList<TClientWindow> windows;
    const QString stacking =
        DisplayCommandOutput("xprop", {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"}, display);
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    static const QRegularExpression name(QStringLiteral("= \"(.*)\""));
    static const QRegularExpression field(QStringLiteral("^\\s*(.+):\\s+(\\S+)"),
                                          QRegularExpression::MultilineOption);
    for (auto it = hex.globalMatch(stacking); it.hasNext();) {
        TClientWindow window;
        window.id = it.next().captured(0);
        window.name =
            name.match(DisplayCommandOutput("xprop", {"-id", window.id, "-notype", "_NET_WM_NAME"},
                                            display))
                .captured(1);
        QMap<QString, QString> info;
        for (auto f =
                 field.globalMatch(DisplayCommandOutput("xwininfo", {"-id", window.id}, display));
             f.hasNext();) {
            const QRegularExpressionMatch m = f.next();
            info.insert(m.captured(1).trimmed(), m.captured(2));
        }
        window.rect = QRect(info.value("Absolute upper-left X").toInt(),
                            info.value("Absolute upper-left Y").toInt(),
                            info.value("Width").toInt(), info.value("Height").toInt());
        window.viewable = info.value("Map State") == QStringLiteral("IsViewable");
        windows.append(window);
    }
    return windows;
}

// Why the window named so is not shown, active, in front and unobscured
// ("" when it is).
QString notInFront(const QString &display, const QString &namePrefix) {
    const QList<TClientWindow> windows = stackedWindows(display);
    int at = -1;
    for (int i = 0; i < windows.size(); ++i)
        if (windows[i].name.startsWith(namePrefix))
            at = i;
    if (at < 0)
        return QStringLiteral("not shown");
    const TClientWindow &dialog = windows[at];
    if (!dialog.viewable)
        return QStringLiteral("not viewable");
    QStringList above;
    for (int i = at + 1; i < windows.size(); ++i)
        if (windows[i].viewable && windows[i].rect.intersects(dialog.rect))
            above.append(QStringLiteral("\"%1\" over it").arg(windows[i].name));
    const QString active =
        DisplayCommandOutput("xprop", {"-root", "-notype", "_NET_ACTIVE_WINDOW"}, display);
    if (!active.contains(dialog.id, Qt::CaseInsensitive))
        above.append(QStringLiteral("not the active window"));
    return above.join(QStringLiteral(", "));
}

} // namespace

TEST(StartupUnderAWindowManager, TheLoginDialogIsInFrontAndUnobscured) {
    if (const QString missing = MissingDisplayTool({"Xvfb", "openbox", "xprop", "xwininfo"});
        !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TWindowManagerDisplay x;
    const QString problem = x.Start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    TestServerProcess server;
    ASSERT_TRUE(server.running()) << server.problem().toStdString();
    QTemporaryDir home;
    writeMessageFile(home.path());
    // No prepared login: the dialog waits for the user.
    std::ofstream(home.filePath("ckvornk.ini").toStdString(), std::ios::binary)
        << "[Main]\r\nServerIP=127.0.0.1\r\nServerPort=" << server.portText()
        << "\r\nUserName=LIBRARIAN\r\n";

    QProcess program;
    // The program is ended from outside: its leak report would say nothing here.
    program.setProcessEnvironment(x.Environment());
    program.setWorkingDirectory(home.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KV_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());

    const QString login = QStringLiteral("Подключение к серверу");
    const bool came = QTest::qWaitFor(
        [&] {
            return program.state() == QProcess::NotRunning ||
                   notInFront(x.Display(), login) != QStringLiteral("not shown");
        },
        90000);
    ASSERT_TRUE(came && program.state() == QProcess::Running) << "the login dialog never came";
    // The window manager settles its stacking in a moment; then the dialog
    // must be and stay in front.
    QString why;
    const bool inFront =
        QTest::qWaitFor([&] { return (why = notInFront(x.Display(), login)).isEmpty(); }, 10000);
    EXPECT_TRUE(inFront) << why.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(notInFront(x.Display(), login).isEmpty());
    if (!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        QProcess::execute(QStringLiteral("import"),
                          {"-display", x.Display(), "-window", "root",
                           ScreenshotPath(QStringLiteral("startup-login-window-manager.png"))});

    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished(10000);
}
