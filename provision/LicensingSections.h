// The licensing sections 2 and 4: the textbooks of every discipline row with
// their descriptions and copies, and the page that lists them.
#pragma once

#include "provision/ProgrammeData.h"

#include <map>

// What the walk leaves for the book list of one discipline row.
struct TSpecBookSource {
    const TStringList *Mfns = nullptr; // count line first, then the MFNs
    // First line of the copies format with and without the fund marker, per MFN.
    const std::map<int, std::string> *MarkedCopies = nullptr;
    const std::map<int, std::string> *PlainCopies = nullptr;
    // Where each book's copies go as a code page 1251 trace line; none when
    // the build is not traced.
    TStringList *Trace = nullptr;
};

// Fills the row's book list (descriptions by the section's format, copies,
// proportional copies when the data asks for them, electronic marks) and
// traces each book's copies.
void BuildSpecBookList(TBooksState &state, const THtmlTableArgs &args,
                       const TSpecTableOptions &options, const TSpecProvisionData &data,
                       const TSpecBookSource &source, TSpecRow &row);

// Orders one book list by the sort entry of the parameter's subfield "/" in
// the sort menu (read once per build into sortMenu).
void SortSpecBookList(TBooksState &state, const THtmlTableArgs &args,
                      const TSpecTableOptions &options, TStringList &sortMenu, bool &sortMenuRead,
                      TSpecRow &row);

// The header and rows of section 2 or 4 (after the table's opening line).
void SpecLicensingRows(TBooksState &state, const THtmlTableArgs &args,
                       const TSpecTableOptions &options, const TSpecProvisionData &data,
                       TStringList &specialityMenu, THtmlPage &page);
