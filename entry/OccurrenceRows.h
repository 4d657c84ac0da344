// A field occurrence shown as rows (the subfield editors) or as the cells of
// one table row (the table inputs), one row per line of a subfield worksheet,
// and the occurrence built back from the rows against the text they were
// filled from. Both editions of both editors read and write an occurrence
// through these routines, so that none of them loses, doubles or invents a
// subfield; each keeps its own rules for what it shows and where it stores.
//
// Codes are the worksheet's 8-bit entries 0 ("*" stands for the text before
// the first "^"; only a code's first character counts); the occurrence and the
// row values are UTF-8.
#pragma once

#include "entry/SubfieldWorksheet.h"

#include <string>
#include <vector>

// The codes of the worksheet's rows (entry 0 of each line), in row order.
std::vector<std::string> SubfieldRowCodes(const TSubfieldWorksheet &worksheet);

// What each row shows of the occurrence. The k-th row of a code shows the
// k-th subfield of that code, matched without regard to case (the subfields
// written in upper case first, as GetSubfield seeks them); the first "*" row
// shows the text before the first "^", the whole text when there is none. A
// row with no code, a further "*" row and a row beyond the subfields of its
// code show nothing.
std::vector<std::string> OccurrenceRowValues(const std::vector<std::string> &codes,
                                             const std::string &occurrence);

// The occurrence built back from the rows' values (a missing value counts as
// empty):
// - values equal to what `original` shows: `original` itself, unchanged, also
//   when it shows nothing (an occurrence of subfields no row shows);
// - otherwise the introduction first (the "*" rows' values, or the original's
//   own introduction when the worksheet has no "*" row), then the original's
//   subfields in their order: a subfield whose row changed takes the row's
//   value in its own place (keeping the case of its code) and goes when the
//   row was emptied; every other one, also an empty subfield, a bare "^" and
//   a subfield no row shows, stays as it was written; then "^" + code +
//   value for every non-empty row that showed no subfield, in row order.
//   Emptying every row thus leaves what no row shows; the result is empty
//   only when nothing is left.
std::string BuildOccurrence(const std::vector<std::string> &codes,
                            const std::vector<std::string> &values, const std::string &original);

// The object of a table input's cell whose code a radio choice took by itself
// (the code of the button a new row shows checked, which nobody chose).
constexpr int kCodeTakenByRadio = 1;

// The rows' values (or one table row's cells) as OK stores them, where
// `taken` marks the codes a radio choice took by itself: such a code is shown,
// not typed, so values holding nothing else count as empty and the row adds
// nothing; once any other value is there, every value is kept.
std::vector<std::string> WithoutLoneTakenCodes(std::vector<std::string> values,
                                               const std::vector<bool> &taken);
