// Opening a link's address with the desktop's handler: web addresses and
// document files only (viewer/ViewerLinks.h decides); a program or script is
// never opened. A refused or failed address gives the warning "File open
// error - " and the address, also when the handler finds no program for it
// after it started.
#pragma once

#include "controls/DesktopHandler.h"

#include <QString>

// True when the desktop took the address.
bool OpenWithDesktop(const QString &address);
