// Helpers of the entry forms' window tests. actWhenReady drives a modal window from a timer: once
// the window is shown, ready and no server request runs, the action is taken; a window left open
// afterwards, or one that does not get ready in time, is closed, so that a failing test fails
// instead of hanging.
#pragma once

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/StringList.h"
#include "controls/WindowHelpers.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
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

// The sample message file as the program's message table, so that the forms
// show their real texts (resetMessageTableForTest empties it again).
inline void loadSampleMessages() {
    QFile in(QStringLiteral(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TStringList lines;
    lines.SetText(Utf8ToAnsiText(in.readAll().toStdString()));
    MessageTable().SetLines(lines);
}
