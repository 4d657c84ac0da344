// A request of another window waiting for a slow peer while a command runs:
// the tests that show a command does nothing while a request runs share it.
#pragma once

#include "common/MessageBox.h"
#include "server/Commands.h"
#include "server/WaitForm.h"
#include "tests/server/TestPeer.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>

struct TAnotherRequestRun {
    // The waiting request's result (1: it ended well).
    int answer = 0;
    // The requests the peer saw (1: only the waiting one).
    int peerRequests = 0;
    // Whether the request was running when the action ran.
    bool running = false;
    // The modal windows the action opened; each is closed at once, so that
    // the request beneath it can end.
    int modals = 0;
};

// Runs `action` `afterMs` into a request that waits `delayMs` for a slow
// peer, then points the request window back at `port` on this machine.
inline TAnotherRequestRun RunWhileAnotherRequestWaits(int delayMs, int afterMs,
                                                      const std::function<void()> &action,
                                                      const std::string &port) {
    TAnotherRequestRun result;
    TestPeer peer;
    peer.push([delayMs](const PeerRequest &r) {
        PeerReply reply = goodReply(r);
        reply.delayMs = delayMs;
        return reply;
    });
    WaitForm->SetServerAddress("127.0.0.1", peer.portText(), "K");
    QObject context;
    QTimer::singleShot(afterMs, &context, [&] {
        result.running = WaitForm->RequestRunning();
        action();
    });
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&result] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++result.modals;
            modal->close();
        }
    });
    closer.start();
    TStringList answer;
    result.answer = RequestNoOperation(answer);
    closer.stop();
    WaitForm->SetServerAddress("127.0.0.1", port, "K");
    result.peerRequests = static_cast<int>(peer.requests().size());
    return result;
}

// Runs `action` 20 ms into another window's request that waits 600 ms for a
// slow peer, leaving open the modal window the test drives (a window under
// test that is itself modal); true when the request ran all that time, ended
// well and was the peer's only one.
inline bool RunWhileAnotherRequestWaitsInAModalWindow(const std::function<void()> &action,
                                                      const std::string &port) {
    TestPeer peer;
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r);
        reply.delayMs = 600;
        return reply;
    });
    WaitForm->SetServerAddress("127.0.0.1", peer.portText(), "K");
    bool running = false;
    QObject context;
    QTimer::singleShot(20, &context, [&] {
        running = WaitForm->RequestRunning();
        action();
        running = running && WaitForm->RequestRunning();
    });
    TStringList answer;
    const int result = RequestNoOperation(answer);
    WaitForm->SetServerAddress("127.0.0.1", port, "K");
    return running && result == 1 && peer.requests().size() == 1;
}

// Runs a command of `window` 20 ms into another window's request of 600 ms
// and checks what every such command must leave: the window took it (it was
// enabled), the request ran on and was the peer's only one, and the command
// opened no modal window and no box. What the command may not change is the
// caller's to check.
inline void ExpectCommandIgnoredWhileAnotherRequestWaits(const QWidget *window,
                                                         const std::function<void()> &run,
                                                         const std::string &port) {
    bool enabled = false, stillRunning = false;
    const TAnotherRequestRun waited = RunWhileAnotherRequestWaits(
        600, 20,
        [&] {
            enabled = window->isEnabled();
            run();
            stillRunning = WaitForm->RequestRunning();
        },
        port);
    EXPECT_EQ(waited.answer, 1);
    EXPECT_TRUE(waited.running && stillRunning);
    EXPECT_TRUE(enabled) << "the window takes the command";
    EXPECT_EQ(waited.peerRequests, 1);
    EXPECT_EQ(waited.modals, 0);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().front().text.toStdString();
}
