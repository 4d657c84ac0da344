// The shut-down of the workstation: the personal and editor settings go back
// to the server as ini lines with command "8", then the client unregisters
// with command "B".
#pragma once

class TBooksState;

// Appends the [PRIVATE] and [WS] lines to the changed-settings list (lines
// already there stay before them) and writes the same values into the
// workstation ini. The pane sizes are sent only when they changed since the
// start-up.
void AppendShutdownSettings(TBooksState &state);

// Sends the changed-settings list with "8" and, when the user logged in,
// unregisters with "B". While a request runs both return at once and send nothing.
void SendShutdownRequests(TBooksState &state);
