// The one seam through which every message box and question of the workstation
// goes. Windows show real boxes through the backend that the interface library
// installs; tests queue answers and read the texts that were asked, and nothing
// ever blocks a test run.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace msgbox {

enum Icon { NoIcon, Information, Warning, Critical, Question };

// Buttons and answers, combinable as flags (the answer is one of them).
enum Button {
    NoButton = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};

struct Request {
    QString caption;
    QString text;
    Icon icon = NoIcon;
    int buttons = Ok;
    int defaultButton = Ok;
    // The answer when no one can give one (no backend, no queued answer); 0
    // means the default button. A question whose Yes would start the same
    // question again (a retry loop) sets No here, so an unattended run ends.
    int unattendedAnswer = 0;
};

// Shows a box and returns the button pressed. Without a backend and without a
// queued answer, the request's unattended answer (or its default button) is
// the answer.
int show(const Request &request);

inline int information(const QString &caption, const QString &text) {
    return show({caption, text, Information, Ok, Ok});
}
inline int warning(const QString &caption, const QString &text) {
    return show({caption, text, Warning, Ok, Ok});
}
inline int error(const QString &caption, const QString &text) {
    return show({caption, text, Critical, Ok, Ok});
}
// A Yes/No question; defaultButton is Yes unless the caller says otherwise.
inline int question(const QString &caption, const QString &text, int defaultButton = Yes) {
    return show({caption, text, Question, Yes | No, defaultButton});
}
// A Yes/No question whose Yes repeats what led to it: Yes is the default
// button for the user, but an unattended run (nothing queued, no backend) gets
// No, so a retry loop never goes on without an answer each time.
inline int retryQuestion(const QString &caption, const QString &text) {
    return show({caption, text, Question, Yes | No, Yes, No});
}

using Backend = std::function<int(const Request &)>;
// Installs the backend that shows real boxes (the interface library's).
void setBackend(Backend backend);

// Test seam: answers given in order to the next boxes, and the boxes shown
// since a test called resetForTest. A running program records nothing, so its
// list never grows.
void setNextAnswer(int answer);
const QList<Request> &shown();
// Empties the queued answers and the record, and records every box from now on.
void resetForTest();
// Empties the record and stops recording.
void stopRecordingForTest();

} // namespace msgbox
