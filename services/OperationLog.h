// The operation log: after a batch operation has shown its protocol, one entry
// with the operation, the date, the user and every protocol line goes to the
// log database named by the workstation ini's [MAIN] NameDbnLog (a new record
// written with command "D"), or, when none is named and [Main] WriteLog is on,
// to the local log file, the work folder + [Main] LogFile (code page 1251).
#pragma once

#include "common/StringList.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <string>

// Writes one entry. The callers pass a message number of the message table
// and no text, or 0 and the operation's text; protocol holds the protocol
// window's lines.
void WriteOperationLog(int messageNumber, const QString &operationText,
                       const QStringList &protocol);

// The parts of an entry, for the writer and its tests.
// The log database record: kind, date and user, application "K", operation,
// message number and one field per protocol line, texts in UTF-8.
void BuildOperationLogRecord(int messageNumber, const QString &operationText,
                             const QStringList &protocol, const QDate &day,
                             const std::string &userName, TStringList &record);
// The local file's lines in code page 1251.
void BuildOperationLogLines(int messageNumber, const QString &operationText,
                            const QStringList &protocol, const QDate &day,
                            const std::string &userName, TStringList &lines);
// The local log file's full name.
QString OperationLogFileName();
