// The record-entry library's rules for editing a field subfield by subfield,
// shared by its subfield editor and its table input, without their windows:
// row values read from an occurrence, the occurrence built back from the rows
// (subfields no row describes are kept), the occurrence stored into the
// record, row defaults, the answer of a row's input-mode-17 format, and where
// the inline prompt is placed beside a cell.
//
// Values are UTF-8 as the record holds them; worksheet entries (codes, names,
// defaults) are 8-bit text.
#pragma once

#include "common/StringList.h"
#include "entry/SubfieldWorksheet.h"

#include <QRect>
#include <string>
#include <vector>

// The value a row of code `code` (8-bit, "*" the text before the first "^")
// shows for a field text: the first subfield of that code, upper case sought
// first; for "*" the text before the first "^", the whole text without one.
std::string SubfieldRowValue(const std::string &fieldText, const std::string &code);

// The field text built from the row values in row order ("^" + code + value,
// the value alone for "*"; empty values add nothing). The subfields of
// `original` that no row reads (other codes, a second subfield of a row's
// code) follow in their own order, so that editing never loses them; the
// text before the first "^" always comes first: the "*" row's value, or the
// original's own introduction when the worksheet has no "*" row. Rows
// that are all empty give an empty text.
std::string BuildFieldFromRows(const TSubfieldWorksheet &worksheet,
                               const std::vector<std::string> &values, const std::string &original);

// The part of `original` that no row of the worksheet reads: its
// introduction when there is no "*" row, and every unclaimed subfield.
struct TUnclaimedParts {
    std::string Introduction;
    std::string Subfields;
};
TUnclaimedParts UnclaimedSubfields(const std::vector<std::string> &codes,
                                   const std::string &original);

// Writes occurrence `occurrence` of the tag: an existing occurrence gets the
// text, and is deleted only when the text is empty and it is the tag's only
// occurrence; a missing one is appended when the text is not empty or the
// record already holds the tag.
void StoreFieldOccurrence(TStringList &record, int fieldTag, int occurrence,
                          const std::string &text);

// A row's or column's default (entry 8) run on the record: "@" + name runs
// the format file, any other text is the format itself. The first output
// line (UTF-8, empty without output); the default's own text in UTF-8 when
// the format fails.
std::string LibrarySubfieldDefault(const TStringList &record, const std::string &database,
                                   const std::string &defaultText);

// The first output line of a row's mode-17 format (a format file for "@" +
// name) on a copy of the record to which `currentValue`, when not empty, is
// added as field 1001; 8-bit text, empty without output.
std::string RunModeFormat(const TStringList &record, const std::string &database,
                          const std::string &format, const std::string &currentValue);


// The subfield editor's inline prompt beside the current value cell: `cell`
// in form coordinates, the grid's client width, the form's client height and
// the value-choice window's width.
QRect SubfieldPromptGeometry(const QRect &cell, int gridClientWidth, int formClientHeight,
                             int choiceWindowWidth);
// The table input's prompt beside the current cell: `cell` in form
// coordinates within a form client area of the given size; the panel flips
// left and up when there is less room on the right or below.
QRect TablePromptGeometry(const QRect &cell, int formClientWidth, int formClientHeight);
