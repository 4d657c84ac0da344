// Similar documents in another database: the like-this format of the search
// pane's database turns the records of the selected term into follow-up
// searches, whose hits fill the link table as a read-only result table.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>

class TBooksState;
class TGridAccess;

struct TSimilarDocuments {
    // The command ran (the like-this format is named).
    bool Ran = false;
    // The database the results are shown from.
    std::string TargetDatabase;
};

// The like-this format's text: its lines that do not begin with "/*", joined.
std::string LikeThisFormatText(const TStringList &lines);

// Runs the command for the search pane's term (UTF-8, as its dictionary shows
// it) into the link table; the caller shows the table, opens the target
// database in the link pane and hides the link pane's record commands.
TSimilarDocuments FindSimilarDocuments(TBooksState &state, TGridAccess &linkTable,
                                       const std::string &termUtf8);
