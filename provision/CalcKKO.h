// The book-provision engine: for a set of catalogue records (textbooks) it
// decides which serve the disciplines of the current half-year, counts their
// copies (in all, per fund, per branch, with analogues and electronic
// resources) against the students of the disciplines and contingents
// concerned, and computes the book-provision coefficient, copies per student.
//
// Show mode puts the results into a result table that the link pane shows,
// with total rows and a summary; store mode writes them into field 692 (the
// history per half-year) or 693 (the current values) of each record.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "provision/KKOTable.h"

#include <QDate>
#include <array>
#include <string>

class TBooksState;
class TKKOProgress;
class TKKOView;

// What the windows around the calculation know of the selection it works on.
struct TKKOSelection {
    // The catalogue database of the records; empty: the link pane's.
    std::string Database;
    // The current search item's result-table worksheet (ItemSecTabBCatSum).
    std::string TableWorksheet;
    // The link pane's filter expression.
    TSequentialCondition LinkFilter;
    // The link key of the item selected in the left pane (UTF-8).
    std::string LinkKey;
    // The left pane's selection, for the students of the whole selection: its
    // database, the selected record, the selected term (UTF-8), the search
    // item's prefix, its student-count formats, the key-format prefix and the
    // extra terms of the contingent query.
    std::string LeftDatabase;
    int LeftMfn = 0;
    std::string LeftTerm;
    std::string LeftPrefix;
    std::string SchRdrFormat;
    std::string SchVuzFormat;
    std::string KeyFormatPrefix;
    TStringList ExtraTerms;
    // The row colours of the result table, one per database in turn.
    std::array<int, 2> RowColours{};
};

class TKKOEngine {
public:
    // view may be null: nothing is shown (the batch recomputation).
    explicit TKKOEngine(TBooksState &state, TKKOView *view = nullptr);
    ~TKKOEngine();

    TKKOSelection Selection;
    // The result table of show mode.
    TKKOTable Table;
    // The result-table worksheet as read, its reduced-coefficient column
    // named as the table's layout needs.
    TStringList TableWorksheetLines;
    // The day of the run (today unless a test sets another).
    QDate Today = QDate::currentDate();
    // Store mode: a line per record stored otherwise than recomputed (a
    // record without links whose field 693 was emptied); the caller empties it.
    TStringList StoredNotes;
    // The records left out because a count of their students failed (their
    // problem lines say which); the caller sets it back to 0.
    int FailedCounts = 0;

    // Runs the calculation over the records of TBooksState::Provision (the
    // link pane's database) and, with severalDatabases, over the run's
    // further databases. The parameters follow the order of the calculation's
    // callers: the compute command (show mode), the report run and the batch
    // recomputation (store mode).
    //   selectionValue   the search item's selection value, searched in each 691
    //   linkQuery        the query that found the records (searched again in
    //                    further databases)
    //   targetTag        692 or 693; historyTag the field of earlier half-years
    //   yearStamp        ^B of stored occurrences; actualize: write with it
    //   specMode, vid..gr  parameters of the student-query format
    //   literatureType   "O" main, "D" additional, empty all
    //   extraFlag        not empty: working field 1020 "1"
    //   noDataLines      gets a line per record without data for the
    //                    half-year and per record that could not be stored
    //   progressBar      may be null
    //   protocol         the engine's protocol lines (written with tracing on)
    //   collectKeys      gather the contingent keys of each record's 691
    //   halfYearOut      receives the half-year code used ("0" or "9")
    void CalcKKO(const std::string &selectionValue, const TSearchQuery &linkQuery,
                 bool severalDatabases, bool storeMode, int targetTag, int historyTag,
                 const std::string &yearStamp, bool actualize, const std::string &specMode,
                 const std::string &vidFlag, const std::string &foFlag, const std::string &semFlag,
                 const std::string &specFlag, const std::string &naprFlag,
                 const std::string &fakFlag, const std::string &grFlag,
                 const std::string &literatureType, const std::string &extraFlag,
                 TStringList *noDataLines, TKKOProgress *progressBar, TStringList &protocol,
                 bool collectKeys, std::string &halfYearOut);

private:
    TBooksState &state_;
    TKKOView *view_;
};

// Files of the calculation's tracing: the compute command writes its protocol
// to "Form693Test.txt", with DebugKKO to "DebugKKO.txt", in the work folder.
// True when [Main] show_glob_task is on; debugOn also for [PRIVATE] DebugKKO.
bool KKOTracingOn(const TBooksState &state, bool withDebug);
// Writes the lines into the work folder's file, one a line, replacing it. A
// failed write is ignored: tracing never stops the work.
void WriteKKOTrace(const std::string &fileName, const TStringList &lines);
