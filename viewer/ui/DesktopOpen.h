// Opening a link's address with the desktop's handler: web addresses and
// document files only (viewer/ViewerLinks.h decides); a program or script is
// never opened. A refused or failed address gives the warning "File open
// error - " and the address.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// True when the desktop took the address.
bool OpenWithDesktop(const QString &address);
// Tests replace the desktop's handler (nothing is then opened); an empty
// function restores it.
void SetDesktopOpenerForTest(std::function<bool(const QUrl &)> opener);
