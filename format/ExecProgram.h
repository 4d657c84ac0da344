// Starting external programs for the formatter and the main window.
#pragma once

#include <QString>
#include <QStringList>

// Starts the program named by the command line's first word (quotes group
// words; no shell is involved) with the rest as its arguments. Bit 0 of flags
// waits for the program to end, running the event loop meanwhile. Returns the
// process id, or -1 when the program is missing (after a message box) or could
// not be started. showMode is kept for the callers' sake: programs start with
// their own windows as they choose.
qint64 ExecProgram(const QString &commandLine, int showMode, int flags);
// The same with the arguments given one by one, each reaching the program
// unchanged whatever quotes it holds; workingFolder (when not empty) is the
// program's current folder.
qint64 ExecProgram(const QString &program, const QStringList &arguments,
                   const QString &workingFolder, int showMode, int flags);
