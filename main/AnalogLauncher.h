// The launcher of the analogue window: which pane holds the base textbook,
// which records are the base records (marked MFNs or a query) and which
// records of the transfer pane are the candidates. It reads the pane marks of
// the state and answers with everything the window needs; the window keeps
// its own copy, so that later commands of the main window that reuse the
// shared lists never change the records it walks through.
#pragma once

#include "common/StringList.h"
#include "main/BooksState.h"

#include <QString>
#include <QStringList>
#include <string>

struct TAnalogStart {
    // Electronic-resource mode (else analogue mode).
    bool Electronic = false;
    // 0 search pane, 1 link pane.
    int BasePane = kLeftPane;
    // 1 the base MFN list, 2 the base query.
    int BaseKind = 1;
    // The pane of the candidates and linked records (2 the transfer pane).
    int CandidatePane = kLeftPane;
    // Line 0 the number of MFNs, then one MFN a line.
    TStringList BaseMfns;
    // A search expression (UTF-8) and its sequential filter (empty: none).
    TSearchQuery BaseQuery;
    TSequentialCondition BaseFilter;
    // One line per candidate: its brief text (UTF-8), the MFN as object.
    TStringList Candidates;
    int CandidateCount = 0;
    // The databases of the three panes when the launcher ran.
    std::array<std::string, 3> Databases;
};

// Which views of the panes are on screen.
struct TAnalogPaneViews {
    bool LeftTermsShown = true;
    bool LinkBriefShown = true;
    bool RightTermsShown = true;
};

// Runs the launcher's checks and collects the base records and candidates.
// Every refusal is a message box and gives false; the notice about no
// candidates is only a notice. May make the link pane the current pane.
bool PrepareAnalogStart(TBooksState &state, bool electronic, const TAnalogPaneViews &views,
                        TAnalogStart &start);
