// The paging track of a dictionary list: the free panel between the list's
// two step buttons pages the list while the mouse is held on it.
#pragma once

class QWidget;

// A press on the panel sends Page Down to the list (Page Up when the press
// lies above the panel's middle) every 100 ms while the mouse is held, and
// the list takes the focus; nothing is sent while a server request runs.
// With pageAtPress the first page is sent at the press itself, so that a
// short click pages once too.
void AttachPageRepeat(QWidget *panel, QWidget *list, bool pageAtPress = false);
