// What the multi-choice pickers share without widgets: the list of chosen
// values in ticking order, the menus and tree menus they read.
#pragma once

#include "entry/ValueChoice.h"

#include "common/StringList.h"

#include <string>
#include <vector>

// Removes the first item equal to the value without regard to case (code
// page 1251); false when there is none.
bool RemoveFirstEqualNoCase(TStringList &values, const std::string &value);

// Removes the value whose object is the position, then lowers every object
// above that position by one; false when no value has that object.
bool RemoveValueAtPosition(TStringList &values, int position);
// Lowers by one every object greater than the position.
void DecrementIndexesAbove(TStringList &values, int position);

// The menu of the menu multi-choice picker. Input mode 1: the parameter names
// a menu file (name, name\SYS, name\\n, name\SYS\n; n the key column, 1 codes,
// 2 texts); mode 15: the parameter is a format run over the working record.
// lines gets the menu's lines with trailing end lines ("*****", a lone 0x1A)
// removed; keyColumn the key column (0 none). inputParam is cut to the file
// name for mode 1.
void LoadMultiMenu(int inputMode, std::string &inputParam, TStringList &lines, int &keyColumn);

// The pairs of the menu's lines (a last code without text dropped), ordered by
// the key column's text in the alphabet's order (compareAlphabetically) when
// there is one.
struct TMultiMenuRow {
    std::string Code, Text;
};
std::vector<TMultiMenuRow> MultiMenuRows(const TStringList &lines, int keyColumn);

// The tree menu parameter is the entry forms' (ParseMultiTreeParameter of
// entry/ValueChoice.h): both pickers read it by the same rule.

// The display formats a full view offers (8-bit): one item per pair of the
// database's format menu, code, " - " and description, up to a code that
// begins with "*"; the one item database + " - " when the menu has none.
TStringList FullViewFormatItems(const TStringList &menuLines, const std::string &database);
// The format file of such an item: its text up to the first blank, + ".PFT".
std::string FullViewFormatFile(const std::string &item);
