// Statistics templates (".smf"): a table of sums built on the client. Every
// row of the table is a search (the row's query joined to the report's
// query), every column a format whose numbers over the row's hits are added
// up. Each row that has values becomes a record of the work database; the
// server then makes the RTF table from those records with its table of the
// same name (command "7"). The records stay in the work database; each run
// marks its own with a key of its own.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>
#include <vector>

class TReportProgress;

// The sections of a template, each the lines that follow its header up to the
// next line beginning with "[" (comment lines "//" and "/*" left out; empty
// lines kept, except in [FLDSUM]). Only a section's first header counts.
struct TSmfTemplate {
    std::vector<std::string> AddDbn;  // formats giving database names
    std::vector<std::string> RowQry;  // formats giving the rows' queries
    std::vector<std::string> FldText; // formats giving the rows' texts
    std::vector<std::string> FldMode; // formats giving the rows' mode values
    std::string ModeTag;              // the tag of [FLDMODEtag]
    std::vector<std::string> FldSum;  // the columns' formats
};

TSmfTemplate ParseSmfTemplate(const TStringList &lines);

// The nine prefixes whose bare query joins the report's query with " (F) ".
bool IsSmfFieldPrefix(const std::string &query);

// A sum as the work record holds it: fixed notation, two decimals, ".".
std::string FormatSum(double value);
// A hit's value: a decimal number with "." (blanks around it allowed); 0 when
// the text is no number.
double ParseSumValue(const std::string &text);

struct TSmfRequest {
    std::string Table;
    std::string Database;
    // The report's query (UTF-8, upper case; may be empty) and parameter string.
    TSearchQuery ReportQuery;
    std::string Parameters;
    std::string WorkDatabase;
    // [Main] DebugSumForm: the traces "!StatFmtCol.txt" and "!<table>.txt" in
    // the work folder.
    bool Trace = false;
    TReportProgress *Progress = nullptr;
};

struct TSmfResult {
    // The table's RTF (UTF-8, lines joined by CR LF); empty when the run ended
    // without a table (its message has been shown).
    std::string Rtf;
    int Rows = 0;       // rows of the template
    int RowsStored = 0; // work records written
    int Requests = 0;
};

// Runs the template "<table>.smf" of the report's database (nothing happens
// when it is missing or empty) to its end or its first failure; failures are
// shown as the run meets them. The rows written stay in the work database.
TSmfResult BuildSmfReport(const TSmfRequest &request);
