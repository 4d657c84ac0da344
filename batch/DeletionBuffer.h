// The deletion buffer's logic: the column list (a subfield worksheet whose
// line 0 is the number of columns and whose lines come ten per column: the
// subfield code, the title, ..., the column's format at entry 9), the row
// format and the rows the server's answer makes, the field-991 texts of the
// marked rows, and the remembered answer of the recompute question.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>
#include <vector>

struct TDeletionColumn {
    std::string Code;   // subfield code
    std::string Title;  // 8-bit
    std::string Format; // the column's format
    // The menu a filter offers: the mode parameter of a line of input mode 1
    // ("!1" counting as 1); empty otherwise.
    std::string Menu;
};

std::vector<TDeletionColumn> ReadDeletionColumns(const TStringList &worksheet);

// The lines of a filter dialog's columns from a worksheet (count line first,
// ten lines per column): the column lines without the count line, so that
// column c's input mode is line 10 * c + 4. An input mode written with a
// leading "!" loses it and its line gets object 1: the column is protected,
// and the filter dialog takes no value there.
TStringList ReadMaskWorksheet(const TStringList &worksheet);

// "'&&&&&'" followed by "'&&&&&'" and the format of each column.
std::string DeletionRowFormat(const std::vector<TDeletionColumn> &columns);

// One row of the table: its cells (column 0 the mark) and the record's MFN.
struct TDeletionRow {
    std::vector<std::string> Cells;
    int Mfn = 0;
    // The row stands for a whole discipline.
    bool Discipline = false;
};

// The rows of formatted lines (MFN objects; an object below 0 or "@@@@@" in
// the text marks a discipline row): one row per line, or, with byLines, one
// row per line of the cells' texts (a cell of several lines takes several rows).
std::vector<TDeletionRow> DeletionRows(const TStringList &lines, int columnCount, bool byLines);

// Rows whose cells (after the mark) are all empty are dropped, one by one
// from the first, while more than one row remains.
void DropEmptyDeletionRows(std::vector<TDeletionRow> &rows);

// The field-991 texts of the rows marked "1": "^" code value per column with
// a code whose cell is neither empty nor "-" nor " ", then "^X1" in whole
// discipline mode and extra (the work programme's "^Z" term) when given.
// per991 gets each text with its MFN, mfns each MFN once.
void DeletionTexts(const std::vector<TDeletionRow> &rows, const std::vector<int> &marks,
                   const std::vector<TDeletionColumn> &columns, bool wholeDiscipline,
                   const std::string &extra, TStringList &per991, std::vector<int> &mfns);

// The recompute question: 0 ask, 1 always recompute, 2 never. What to store
// after an answer: 1 after Yes or 2 after No with the box checked, else 0.
int RememberedRecompute(bool yes, bool remember);

// The box after a recomputation (UTF-8): of the records recomputed and
// written, "Откорректирована запись " + MFN for one, "Откорректированы
// записи" and " " + MFN for each otherwise; then, on a line of its own, the
// records the recomputation failed on, worded alike with "Не ".
std::string RecomputedMessage(const std::vector<int> &corrected, const std::vector<int> &failed);

// The order of the table's rows sorted by column k (1 on): ascending by the
// cell's text with Latin letters in capitals, each cell padded with blanks to
// 30 characters, ties decided by the other columns in order and then by the
// MFN; a row whose mark is "2" stays last. Gives the rows' indexes in their
// new order.
std::vector<std::size_t> DeletionSortOrder(const std::vector<TDeletionRow> &rows,
                                           const std::vector<std::string> &marks, int column);

// The rows a table filter keeps: those whose cell equals the value (Latin and
// Cyrillic letters in capitals, 8-bit values against UTF-8 cells) in every
// column with a value; values[k] belongs to column k + 1, an empty value
// filters nothing.
std::vector<TDeletionRow> FilterDeletionRows(const std::vector<TDeletionRow> &rows,
                                             const std::vector<std::string> &values);
// "Значения фильтра:  " and the values given, joined by ", " (8-bit).
std::string DeletionFilterText(const std::vector<std::string> &values);

// The search of the marked-records window's filter: each filled column of the
// filter worksheet (lines ten per column after the count: code at entry 0, the
// search prefix at entry 7) gives a term, the prefix and the value (8-bit)
// between double quotes in UTF-8 (double quotes and line breaks dropped); terms
// of one code are joined by "+", their groups in brackets by "*"; the transfer
// pane's query (UTF-8) goes first: "(" query ")*(" groups ")", or either alone.
TSearchQuery FilterSearchQuery(const TStringList &worksheet, const std::vector<std::string> &values,
                               const TSearchQuery &paneQuery);
