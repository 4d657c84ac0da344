// How other windows open the record viewer: the caller fills a TViewerInput
// (viewer/RecordViewer.h) from its own state and hands it over; the viewer
// copies it, so the caller's lists may change afterwards.
#pragma once

#include "viewer/RecordViewer.h"

class QWidget;
class TFormForEntryMemo;

// The one record viewer of the program, made on first use.
TFormForEntryMemo *CreateFormForEntryMemo(QWidget *mainWindow);
// Closes the viewer when it shows a previous list, takes the input and shows
// the viewer without waiting (in front, reading the first records); the
// second viewer is placed beside mainWindow. Shown while a modal window runs,
// the viewer stands over that window, so that it takes input meanwhile.
TFormForEntryMemo *ShowRecordViewer(QWidget *mainWindow, const TViewerInput &input);
// The add-contingent command's viewer: closes a showing viewer, takes the
// input (its EditRecord, KeptContingents and JobHost set) and shows the
// viewer modally with its edit panel; returns the modal result, 6 when the
// record was applied. The edit panel is returned afterwards.
int ShowRecordViewerForEdit(QWidget *mainWindow, const TViewerInput &input);
// The viewer shown modally over a modal window (the deletion buffer), which
// would block a viewer shown without waiting: returns once it is closed. The
// input's marks are the caller's for that showing only.
void ShowRecordViewerModal(QWidget *mainWindow, const TViewerInput &input);
// Closes the viewer (and the second viewer) when it is showing.
void CloseRecordViewer();
