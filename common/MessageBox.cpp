/*
 * Routes every box through one function-local state: queued answers come first, then the installed
 * backend, then the request's own unattended or default answer. Shown requests are recorded only
 * between resetForTest and stopRecordingForTest.
 */
#include "MessageBox.h"

#include <QList>

namespace msgbox {
namespace {

struct State {
    Backend backend;
    QList<int> answers;
    QList<Request> shown;
    bool recording = false;
};

State &state() {
    static State s;
    return s;
}

} // namespace

int show(const Request &request) {
    State &s = state();
    if (s.recording)
        s.shown.append(request);
    // A queued answer wins even when a backend is installed, so a test gets its answer without a
    // real box.
    if (!s.answers.isEmpty())
        return s.answers.takeFirst();
    if (s.backend)
        return s.backend(request);
    return request.unattendedAnswer != 0 ? request.unattendedAnswer : request.defaultButton;
}

void setBackend(Backend backend) {
    state().backend = std::move(backend);
}

void setNextAnswer(int answer) {
    state().answers.append(answer);
}

const QList<Request> &shown() {
    return state().shown;
}

void resetForTest() {
    State &s = state();
    s.answers.clear();
    s.shown.clear();
    s.recording = true;
}

void stopRecordingForTest() {
    State &s = state();
    s.shown.clear();
    s.recording = false;
}

} // namespace msgbox
