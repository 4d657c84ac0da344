// Handing a file or a web address to the desktop's handler, so that a failure
// is heard. Qt's own opener starts xdg-open and reports success as soon as it
// runs, though xdg-open may then find no program for the file ("no method
// available") and say so only on the log. Here xdg-open runs as a child of
// ours and its end is watched; what it and the program it starts write goes
// to a file of their own, and the log gets one line when it fails.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Hands the address to xdg-open when the desktop has it, else to Qt's own
// opener. `failed` runs once when the address was not opened, with the reason
// when one is known (empty otherwise): at once, and the answer is false, when
// no handler took it; a moment later when a handler took it and then ended
// with an error.
bool OpenWithDesktopHandler(const QUrl &url, std::function<void(const QString &reason)> failed);

// The reason xdg-open gives with its exit code and its last lines: no program
// for the file's type, or the file is missing; empty for any other end.
QString DesktopFailureReason(int exitCode, const QString &output);

// A failure message with the reason after it, when there is one.
QString WithDesktopFailureReason(const QString &message, const QString &reason);

// Tests replace the desktop's handler (nothing is then opened; the function's
// answer is the handler's); an empty function restores it.
void SetDesktopOpenerForTest(std::function<bool(const QUrl &)> opener);
