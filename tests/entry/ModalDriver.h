// Drives a modal window from a timer: once the window is shown, ready and no
// server request runs, the action is taken; a window left open afterwards, or
// one that does not get ready in time, is closed, so that a failing test fails
// instead of hanging.
#pragma once

#include "controls/WindowHelpers.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

inline void actWhenReady(QDialog *dialog, std::function<bool()> ready, std::function<void()> act) {
    auto *timer = new QTimer(dialog);
    timer->setInterval(20);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, dialog, [=] {
        const bool shown = dialog->isVisible() && ready() && !IsRequestInProgressMy();
        if (!shown && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (shown)
            act();
        else
            ADD_FAILURE() << "the window did not get ready";
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}
