// The format-logic check of a record: a check format of the database is run
// over the record on the client, and its output lines accept the record,
// accept it with warnings or refuse it.
#pragma once

#include "common/StringList.h"

#include <string>

// What the check needs from the main window: the database of its current pane,
// and the check format's file from that database's own folder.
class TFlcContext {
public:
    virtual ~TFlcContext() = default;
    virtual std::string CurrentDatabase() const = 0;
    // The request's result (1 accepted, 2 error, 7 another request running) and
    // the file's lines; a missing file is accepted with no lines. Reads through
    // the client file cache.
    virtual int ReadCheckFormat(const std::string &database, const std::string &fileName,
                                TStringList &lines);
};

// Installed by the main window; null leaves the current database empty.
void SetFlcContext(TFlcContext *context);

// True when the record may be stored (possibly with warnings), false when a
// remark refuses it. Without a remarks list the remarks are shown in a message
// box; with one, the remarks gathered so far are added to it after each remark
// (code page 1251). A missing or empty check format accepts; a check format
// that cannot be read or run gives a warning that names the reason.
bool CheckRecordByFlc(const TStringList &record, const std::string &formatName,
                      TStringList *remarks = nullptr);
