// The link pane's key field: a jump to the first linked record whose text
// begins at or after the typed key, in the brief list or in the record
// table, reading further portions of the link search when the answer lies
// outside the rows shown. Texts are compared byte by byte in code page 1251,
// upper-cased and cut to the key's length.
#pragma once

#include <QString>
#include <string>

class TBooksState;
class TGridAccess;

// The key as it is compared: the field's text in code page 1251, upper-cased.
std::string LinkSearchKey(const QString &text);

struct TLinkKeyFound {
    // The row to select.
    int Row = 1;
    // Table: the paging buttons; brief list: the hit position of the row.
    bool Previous = false;
    bool Next = false;
    int HitPosition = 0;
};

// The search over the brief list (the grid's column 1 against the brief lines
// of the link pane).
TLinkKeyFound FindKeyInLinkBrief(TBooksState &state, TGridAccess &grid, const QString &text);
// The search over the link table (its key column); rows read in while every
// record of the pane is marked are marked too.
TLinkKeyFound FindKeyInLinkTable(TBooksState &state, TGridAccess &grid, const QString &text);
