// The one-page worksheet dialog and the table input without their widgets:
// the rows the first page of a pane's worksheet gives over a record, the
// record rebuilt from the rows, and a repeatable field rewritten from the
// rows of a table.
#pragma once

#include "common/StringList.h"

#include <string>
#include <vector>

// One row of the first page: a field occurrence. Occurrence is 0 for a field
// that is not repeatable; Value is wide-text ready UTF-8.
struct TOnePageRow {
    std::string Name; // the field's name on its first row, empty on the others (8-bit)
    int Occurrence = 0;
    std::string Value; // UTF-8
    int Line = 0;      // index of the field's worksheet line in the worksheet list
    int Tag = 0;
};

// The worksheet list as the pane keeps it: its first line holds the number of
// lines of the first page, that line's object the index where their ten-line
// blocks start. A repeatable field gets a row per occurrence in the record (at
// least one); every row shows the line's default unless the occurrence has a
// text.
std::vector<TOnePageRow> OnePageRows(const TStringList &worksheet, const TStringList &record);
// Entry e of the worksheet line at index line (empty beyond the list).
std::string WorksheetLineEntry(const TStringList &worksheet, int line, int entry);

// OK of the dialog, tag by tag: the non-empty rows of a tag, in row order,
// take the places of the occurrences the rows showed (every occurrence of a
// repeatable field, the first of one that is not: Occurrence 0); further
// rows are inserted after the last of them (appended when the record has
// none), and the shown occurrences left over, whose rows were emptied, are
// deleted. Occurrences no row showed and the other fields keep their places.
// A tag whose rows are all empty keeps its occurrences.
void StoreOnePageRows(TStringList &record, const std::vector<TOnePageRow> &rows);
// The occurrence of its tag that row `index` stands for once the rows are
// stored so: its place among the tag's non-empty rows, or the next new
// occurrence for an empty row; when every row of the tag is empty (the
// record then keeps its occurrences), its place among the tag's rows.
int StoredRowOccurrence(const std::vector<TOnePageRow> &rows, std::size_t index);

// The table written back, by both editions of the table input: every
// occurrence of the tag deleted, then row n's non-empty text (built with
// BuildOccurrence) inserted as field number n of the record (appended when
// the record has fewer fields).
void StoreTableRows(TStringList &record, int tag, const std::vector<std::string> &fields);
