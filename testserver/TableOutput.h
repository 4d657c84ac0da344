// Table outputs of the test server (command "7"): a table file of a
// database's folder in a small language of ours, and the RTF table made from
// the selected records.
#pragma once

#include "common/StringList.h"

#include <string>
#include <vector>

namespace kvts {

// A table file ("name.tbl"), one statement a line; lines starting with "/*"
// and empty lines are skipped:
//   TITLE format                     a title paragraph (format over the parameter record)
//   COLUMN width | heading | format  a column: width in twips, heading text, cell format
//   SORT format                      sort key; records with an empty key are left out
//   TOTAL label | heading | ...      a last row: the label in the first column
//                                    and the sums of the columns named (what
//                                    counts: copies, not years or coefficients)
// Formats are in the formatting language, UTF-8.
class TableTemplate {
public:
    struct Column {
        int width = 0;
        std::string heading;
        std::string format;
    };

    // False with the reason (and the line) when the text does not parse.
    bool parse(const TStringList &lines, std::string &error);

    std::vector<std::string> titles;
    std::vector<Column> columns;
    std::string sort;
    std::string total; // the label; empty: no totals row
    bool hasTotal = false;
    std::vector<bool> summed; // per column: the totals row adds it up

private:
    bool readTotalColumns(const std::string &line, std::string &error);
};

// The table as RTF in 7-bit text (code page 1251 as "\'hh", other characters
// as "\uN?"): the title paragraphs, a heading row, one row per record (each
// cell the lines of its format's output), and the totals row when asked.
std::string tableRtf(const TableTemplate &table, const std::vector<std::string> &titles,
                     const std::vector<std::vector<TStringList>> &rows);

} // namespace kvts
