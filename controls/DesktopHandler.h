// Handing a file or a web address to the desktop's handler, so that a failure
// is heard. Qt's own opener starts xdg-open and reports success as soon as it
// runs, though xdg-open may then find no program for the file ("no method
// available") and say so only on the log. Here xdg-open runs as a child of
// ours and its end is watched.
#pragma once

#include <QUrl>
#include <functional>

// Hands the address to xdg-open when the desktop has it, else to Qt's own
// opener. `failed` runs once when the address was not opened: at once, and
// the answer is false, when no handler took it; a moment later when a handler
// took it and then ended with an error.
bool OpenWithDesktopHandler(const QUrl &url, std::function<void()> failed);

// Tests replace the desktop's handler (nothing is then opened; the function's
// answer is the handler's); an empty function restores it.
void SetDesktopOpenerForTest(std::function<bool(const QUrl &)> opener);
