// Tables of formatted records built into the pane of the current pane index,
// beside the link-pane fillers and in the same row forms: the operation-log
// viewer's pages, the table of a follow-up search, and the table over record
// references that may point into several databases.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>

class TBooksState;
class TGridAccess;
class TProgressDisplay;

// Reads the log table's rows for the page from startRow as the link table's
// page reader does (the first read asks for one portion with the sequential
// expression) and returns the pane's table offset (-1 when nothing was
// found). Rows without anything but "&" and blanks are dropped, hits without
// an MFN too, and each row's object is its index among the rows of its read.
// Nothing is drawn or sorted.
int FillLogLinkTablePage(TBooksState &state, const TGridAccess &grid, int startRow,
                         const TSearchQuery &query, const std::string &format,
                         const TSequentialCondition &seqExpr);

// One search of a portion ([Display] MaxBriefSize) whose formatted hits carry
// an optional first line "Dbn=" + database, "Query=" lines (collected into
// the follow-up queries) and result lines (a text, optionally "&&&" and a
// key). The result lines become the brief lines and the grid's rows: column 1
// the text, 2 the database named last, 3 the key; column 0's object the key
// as a number, column 1's object the line's index.
void FillFollowUpTable(TBooksState &state, TGridAccess &grid, const TSearchQuery &query,
                       const std::string &format, TProgressDisplay *progress, int total);

// Builds table rows from the references (a database, "&&&" and an MFN, or an
// MFN alone in the pane's database) from the table offset on: each record is
// formatted with "G" and its lines grouped into the rows of one record: the
// database (its first 10 characters), "#####" and the cells, the MFN as
// object; plain lines after the first make continuation rows without an
// object. A reference whose MFN is not a number is skipped.
void FillMultiDbTable(TBooksState &state, const TGridAccess &grid, const TStringList &references,
                      TProgressDisplay *progress, const std::string &format);
