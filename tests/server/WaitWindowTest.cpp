// The wait window as the user sees it, driven by a real request to the peer.
#include "server/ui/WaitWindow.h"
#include "common/MessageBox.h"
#include "tests/server/TestPeer.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class WaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the recorded message boxes and installs a backend that answers No to every box; a
        // test can still set one answer ahead with setNextAnswer and read msgbox::shown()
        // afterwards.
        msgbox::resetForTest();
        msgbox::setBackend([](const msgbox::Request &) { return int(msgbox::No); });
        // A terminator that does nothing stays installed for the whole test; TearDown puts the
        // empty one back.
        TWaitForm::setProgramTerminator([] {});
        // The form is pointed at the local peer's port, so every RunRequest in these tests talks
        // to the scripted peer.
        form.SetServerAddress("127.0.0.1", peer.portText(), "K");
        // With zero seconds the window may appear at once; the fast-answer test raises this to 3
        // to expect no window at all.
        form.ShowWaitingSeconds = 0;
        mainForm.setObjectName("MainForm");
        // A fixed geometry gives the centring checks a known centre to compare the wait window
        // against.
        mainForm.setGeometry(200, 150, 640, 480);
        mainForm.show();
        mainForm.activateWindow();
        // Activation goes through the window system and is not immediate, so the test waits until
        // the main form really is the active window; the held-form cases start from this state.
        ASSERT_TRUE(TestPeer::waitFor([&] { return QApplication::activeWindow() == &mainForm; }));
    }
    // Both the backend and the terminator are reset, so the test doubles do not outlive the
    // fixture.
    void TearDown() override {
        msgbox::setBackend({});
        TWaitForm::setProgramTerminator({});
    }

    TestPeer peer;
    // Members are built in declaration order: the form must exist before the window that takes it
    // by reference.
    TWaitForm form;
    TWaitWindow window{form};
    QWidget mainForm;
    // Context object for the single-shot timers; it is declared after the widgets, so it is
    // destroyed first and Qt drops any timer still pending before the captured members go away.
    QObject timerContext;
    // Receives the answer lines of RunRequest.
    TStringList answer;
};

} // namespace

// The peer holds its answer for 1200 ms, and a timer at 400 ms inspects the window while
// RunRequest is still waiting; the timer can only fire if RunRequest keeps the event loop running.
TEST_F(WaitWindowTest, SlowAnswerShowsWindowCentredOverActiveForm) {
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r);
        reply.delayMs = 1200;
        return reply;
    });
    bool checked = false;
    QTimer::singleShot(400, &timerContext, [&] {
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Ожидание ответа от сервера"));
        // The window has a fixed size of 270 by 149.
        EXPECT_EQ(window.size(), QSize(270, 149));
        const QPoint centre = window.frameGeometry().center();
        // A Manhattan distance of at most 2 allows one pixel of rounding on each axis when the
        // centres are compared.
        EXPECT_LE((centre - mainForm.frameGeometry().center()).manhattanLength(), 2);
        EXPECT_FALSE(mainForm.isEnabled());
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_GT(window.findChild<QProgressBar *>("ProgressBarWait")->value(), 0);
        EXPECT_EQ(window.findChild<QPushButton *>("BitBtnWait")->text(),
                  QStringLiteral("Прервать"));
        // Only when the environment variable is set is a screenshot saved into that folder.
        if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
            window.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/wait-window.png");
        checked = true;
    });
    // A good reply is expected to give 1; afterwards the window is hidden, the form enabled again
    // and no override cursor is left.
    EXPECT_EQ(form.RunRequest("O", "IBIS", answer), 1);
    // Proves the inspection really ran during the request rather than being skipped.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainForm.isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The form the wait disables and centres the window over, also when another
// program has the focus as the request starts (a keep-alive, or a long run the
// user left): then it is the program's last active window, or else the modal
// window on top; a window closed since is never taken.
enum class WaitStart { FormActive, InBackground, LastActiveClosedUnderModal, LastActiveClosed };

// One start situation and the widget the wait is expected to hold: the main form, the modal dialog
// or none; the name labels the case in output and test names.
struct WaitStartCase {
    const char *name;
    WaitStart start;
    enum Held { Form, Modal, None } held;
    // Makes gtest print the case by its name in failure messages.
    friend void PrintTo(const WaitStartCase &c, std::ostream *os) { *os << c.name; }
};

class WaitWindowHeldForm : public WaitWindowTest,
                           public ::testing::WithParamInterface<WaitStartCase> {};

TEST_P(WaitWindowHeldForm, IsDisabledAndCentredUnder) {
    const WaitStartCase &c = GetParam();
    // An application-modal dialog and a separate window owned by it, placed away from the main
    // form, so that a centre on the wrong widget shows up as a large offset.
    QDialog modal;
    modal.setObjectName("ModalDialog");
    modal.setGeometry(320, 260, 400, 300);
    modal.setWindowModality(Qt::ApplicationModal);
    QWidget child(&modal, Qt::Window);
    child.setObjectName("ChildOfModal");
    child.setGeometry(500, 400, 200, 150);
    switch (c.start) {
    case WaitStart::FormActive:
        break;
    case WaitStart::InBackground:
        // Clearing the active window imitates another program having the focus while the main form
        // stays the last active window.
        QApplication::setActiveWindow(nullptr);
        break;
    // The modal dialog and then its child are activated in turn, each waited for, so the child
    // becomes the last active window; focus is then dropped and the child closed, leaving the
    // modal dialog as the expected held form.
    case WaitStart::LastActiveClosedUnderModal:
        modal.show();
        modal.activateWindow();
        ASSERT_TRUE(TestPeer::waitFor([&] { return QApplication::activeWindow() == &modal; }));
        child.show();
        child.activateWindow();
        ASSERT_TRUE(TestPeer::waitFor([&] { return QApplication::activeWindow() == &child; }));
        QApplication::setActiveWindow(nullptr);
        child.close();
        break;
    case WaitStart::LastActiveClosed:
        QApplication::setActiveWindow(nullptr);
        // The main form was the last active window and is now closed, so no form should be held.
        mainForm.close();
        break;
    }
    // Guards the start state: only the FormActive case begins with an active window.
    ASSERT_EQ(QApplication::activeWindow(), c.start == WaitStart::FormActive ? &mainForm : nullptr);

    QWidget *held = c.held == WaitStartCase::Form    ? &mainForm
                    : c.held == WaitStartCase::Modal ? static_cast<QWidget *>(&modal)
                                                     : nullptr;
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r);
        reply.delayMs = 1500;
        return reply;
    });
    bool checked = false;
    QTimer poll;
    // Polling every 20 ms catches the first tick at which the window is visible, wherever in the
    // 1500 ms delay that falls; the checks then run once only.
    QObject::connect(&poll, &QTimer::timeout, &timerContext, [&] {
        if (checked || !window.isVisible())
            return;
        checked = true;
        EXPECT_EQ(window.ActiveFormAtStart(), held);
        // Exactly the held widget is disabled and every other one stays enabled; with no held form
        // both stay enabled.
        for (QWidget *w : {&mainForm, static_cast<QWidget *>(&modal)})
            EXPECT_EQ(w->isEnabled(), w != held) << w->objectName().toStdString();
        // Centring is checked only when a form is held.
        if (held) {
            const QPoint offset = window.frameGeometry().center() - held->frameGeometry().center();
            EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        }
    });
    poll.start(20);
    EXPECT_EQ(form.RunRequest("O", "IBIS", answer), 1);
    poll.stop();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(window.isVisible());
    // After the request both the main form and the modal dialog are enabled again, whichever was
    // held.
    EXPECT_TRUE(mainForm.isEnabled());
    EXPECT_TRUE(modal.isEnabled());
}

// Four cases, one per start situation; the lambda turns each case's name into the test name
// suffix, which gtest requires to be a plain identifier.
INSTANTIATE_TEST_SUITE_P(
    Starts, WaitWindowHeldForm,
    ::testing::Values(WaitStartCase{"FormActive", WaitStart::FormActive, WaitStartCase::Form},
                      WaitStartCase{"InBackgroundFormActiveLast", WaitStart::InBackground,
                                    WaitStartCase::Form},
                      WaitStartCase{"InBackgroundLastActiveClosedUnderModal",
                                    WaitStart::LastActiveClosedUnderModal, WaitStartCase::Modal},
                      WaitStartCase{"InBackgroundLastActiveClosed", WaitStart::LastActiveClosed,
                                    WaitStartCase::None}),
    [](const ::testing::TestParamInfo<WaitStartCase> &info) { return info.param.name; });

TEST_F(WaitWindowTest, FastAnswerShowsNothingAndRestoresCursor) {
    // No reply is pushed and the window may appear only after three seconds, so a prompt answer
    // finishes with no window shown and the cursor already restored.
    form.ShowWaitingSeconds = 3;
    EXPECT_EQ(form.RunRequest("O", "IBIS", answer), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainForm.isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WaitWindowTest, InterruptButtonTwiceEndsRequest) {
    // The Hold reply leaves the request unanswered, so only the two clicks, at 300 and 500 ms, can
    // end it.
    peer.push([](const PeerRequest &) { return PeerReply{PeerReply::Hold, {}, 0}; });
    auto *button = window.findChild<QPushButton *>("BitBtnWait");
    QTimer::singleShot(300, &timerContext, [&] { button->click(); });
    QTimer::singleShot(500, &timerContext, [&] { button->click(); });
    // Answers No to the repeat question, so the request is not started again and RunRequest
    // returns 2 with no answer lines.
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(form.RunRequest("O", "IBIS", answer), 2);
    EXPECT_EQ(answer.Count(), 0);
    // Exactly one message box, the repeat question, is expected from the two clicks.
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Обращение к серверу КВОРН64 прервано. Повторить?"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainForm.isEnabled());
}

// A click reaches "Прервать" through the window system also while the request
// runs from a modal window, as most requests of the program do.
TEST_F(WaitWindowTest, TheInterruptButtonTakesAClickWhileAModalWindowWaits) {
    peer.push([](const PeerRequest &) { return PeerReply{PeerReply::Hold, {}, 0}; });
    auto *button = window.findChild<QPushButton *>("BitBtnWait");
    // Clicks through the window system at the button's centre, mapped into window coordinates; it
    // does nothing while the window is hidden or has no native window yet.
    const auto clickAsTheUser = [&] {
        if (!window.isVisible() || !window.windowHandle())
            return;
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(&window, button->rect().center()));
    };
    QDialog dialog;
    dialog.setGeometry(200, 150, 640, 480);
    int result = -1;
    std::size_t stops = 0;
    // Starting the request 200 ms into dialog.exec runs it inside the dialog's modal loop; the
    // clicks come 400 and 700 ms after that, and done(0) ends exec once RunRequest returns.
    QTimer::singleShot(200, &timerContext, [&] {
        QTimer::singleShot(400, &timerContext, clickAsTheUser);
        QTimer::singleShot(700, &timerContext, clickAsTheUser);
        // Ends a request the clicks did not reach, so that the test ends.
        QTimer::singleShot(5000, &timerContext, [&] {
            if (form.RequestRunning()) {
                form.TerminatorButtonClick();
                form.TerminatorButtonClick();
            }
        });
        result = form.RunRequest("O", "IBIS", answer);
        // The stop packets are counted before the dialog closes; at least one shows the interrupt
        // reached the peer.
        stops = peer.stopPackets().size();
        dialog.done(0);
    });
    dialog.exec();
    EXPECT_EQ(result, 2);
    EXPECT_GE(stops, 1u);
    // After the request the wait window's native window has no transient parent.
    EXPECT_EQ(window.windowHandle()->transientParent(), nullptr);
}

// Keys typed while the wait window shows go nowhere near the interrupt button.
TEST_F(WaitWindowTest, ABlankTypedDuringTheWaitDoesNotInterrupt) {
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r);
        reply.delayMs = 1200;
        return reply;
    });
    // At 600 ms, with the answer due at 1200 ms, a space is typed into the active window and into
    // the wait window; the interrupt button must not have the focus.
    QTimer::singleShot(600, &timerContext, [&] {
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.BitBtnWait->hasFocus());
        for (QWidget *w : {QApplication::activeWindow(), static_cast<QWidget *>(&window)})
            if (w && w->windowHandle())
                QTest::keyClick(w->windowHandle(), Qt::Key_Space);
    });
    // The request still ends normally with 1, sends no stop packet and shows no message box.
    EXPECT_EQ(form.RunRequest("O", "IBIS", answer), 1);
    EXPECT_TRUE(peer.stopPackets().isEmpty());
    EXPECT_TRUE(msgbox::shown().empty());
}
