// How the main window opens the navigator and the text viewer.
#pragma once

#include <QStringList>

class QWidget;

// Browsing from the main window's tool button: the start address is
// [NAVIGATOR] INITURL and every opening starts afresh (LastUrl, ResultFormat
// and the caption cleared). Returns the window's modal result.
int OpenWebNavigator(QWidget *caller);

// The main window's refresh: the navigator's start address (and the address
// it last started with) emptied, so that its next opening starts afresh at
// the address its caller gives, not on a page it kept from before.
void EmptyNavigatorStartAddress();

// The text viewer filled with the lines and shown modally.
int ShowFullText(QWidget *caller, const QStringList &lines);
