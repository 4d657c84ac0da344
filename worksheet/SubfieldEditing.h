// The record-entry library's rules for editing a field subfield by subfield,
// shared by its subfield editor and its table input, without their windows:
// the occurrence stored into the record, row defaults, and where the inline
// prompt is placed beside a cell.
// The rows' values and the occurrence built back from them are the
// workstation's own (entry/OccurrenceRows.h), which both editions share.
//
// Values are UTF-8 as the record holds them; worksheet entries (codes, names,
// defaults) are 8-bit text.
#pragma once

#include "common/StringList.h"
#include "entry/OccurrenceRows.h"
#include "entry/SubfieldWorksheet.h"

#include <QRect>
#include <string>
#include <vector>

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

// The subfield editor's inline prompt beside the current value cell: `cell`
// in form coordinates, the grid's client width, the form's client height and
// the value-choice window's width.
QRect SubfieldPromptGeometry(const QRect &cell, int gridClientWidth, int formClientHeight,
                             int choiceWindowWidth);
// The table input's prompt beside the current cell: `cell` in form
// coordinates within a form client area of the given size; the panel flips
// left and up when there is less room on the right or below.
QRect TablePromptGeometry(const QRect &cell, int formClientWidth, int formClientHeight);
