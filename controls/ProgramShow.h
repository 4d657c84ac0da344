// Tells a show the program makes (show(), exec(), a tab or panel made
// visible) from the window system's own, which Qt delivers as a spontaneous
// show event when a minimized window, its parent or its desktop comes back.
// A window's show steps that reset, refill or re-read what it holds run only
// for the former, so restoring a window keeps what the user typed, read,
// marked or chose in it.
#pragma once

#include <QShowEvent>

inline bool ShownByProgram(const QShowEvent *event) {
    return !event->spontaneous();
}
