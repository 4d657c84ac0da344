// The record-entry library's own tools in the table of pickers: the
// value-choice window and the external-program window. The program registers
// them once at start-up; the library's windows go with the library.
#pragma once

void RegisterWorksheetTools();
// Destroys the tools' windows (while the application still exists).
void ReleaseWorksheetTools();
