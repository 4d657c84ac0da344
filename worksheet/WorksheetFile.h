// Worksheet files (".WS") and the worksheet choice file ("WS.OPT").
//
// A worksheet file holds the page count N, the N page names, the N field-line
// counts and then ten lines (entries 0 to 9) per field line. A page named "@"
// and a worksheet name with count 0 stands for all pages of that worksheet.
//
// In memory the worksheet keeps the page names and one list of lines: the N
// count lines (each with the index of the page's first field line as its
// object), the free-fields page's count line, then the field lines, ten
// entries each; the object of entry 4 is 1 on a protected line.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

class TIniFile;

// Input modes that the editor itself handles or that the Part tables name.
inline constexpr int kModeRadioChoice = 7;
inline constexpr int kModeEditMask = 9;
inline constexpr int kModeLinkedData = 99;
// At most this many include pages are expanded per worksheet.
inline constexpr int kMaxIncludes = 10;
// The record editor has this many page grids: a worksheet with more pages is
// refused.
inline constexpr int kMaxWorksheetPages = 30;
// The help context of a line whose entry 3 is not a number.
inline constexpr int kDefaultHelpContext = 5301;

struct TWorksheet {
    TStringList Pages;
    TStringList Lines;

    int PageCount() const { return Pages.Count(); }
    // Page N (the page count) is the free-fields page.
    int PageLineCount(int page) const;
    int PageFirstLine(int page) const { return Lines.Objects(page); }
    // The index of entry 0 of line i (from 0) of the page.
    int LineIndex(int page, int i) const { return PageFirstLine(page) + 10 * i; }
    const std::string &Entry(int line, int k) const { return Lines[line + k]; }
    bool Protected(int line) const { return Lines.Objects(line + 4) == 1; }
    int InputMode(int line) const;
    int Tag(int line) const;
    bool Repeatable(int line) const;
    bool LinkedData(int line) const;
    void Clear() {
        Pages.Clear();
        Lines.Clear();
    }
};

// Reads a worksheet's lines by name (without ".WS"); false when the file is
// missing or empty.
using TWorksheetReader = std::function<bool(const std::string &name, TStringList &lines)>;

// Replaces include pages by the pages of the worksheets they name; after an
// include the scan starts again, at most kMaxIncludes attempts. A missing
// include file is reported (warning box) and its page dropped. Returns the
// number of include pages left unexpanded, or -1 with the reason in error
// when an included file's head does not fit its lines or a worksheet comes
// round again in its own includes (name is the loaded worksheet's). Lines
// whose own head is broken are left for the caller to refuse.
int ExpandPageIncludes(TStringList &lines, const TWorksheetReader &read, const std::string &name,
                       QString &error);

// Builds the worksheet named name from its file's lines: includes, page
// names, counts and their objects, ini references of defaults
// ("@Section,Key,Default"), "!" protection and linked-data lines. False, with
// the reason in error and the worksheet empty, when the page count, a line
// count, a tag or a repeatable entry is not a number, the counts announce
// more lines than the file holds, the worksheet has more than
// kMaxWorksheetPages pages, or its includes fail as above. No lines at all (a
// file that could not be read) give the empty worksheet: no pages, only the
// free-fields page.
bool BuildWorksheet(TStringList fileLines, const TWorksheetReader &read, const TIniFile *ini,
                    TWorksheet &worksheet, QString &error, const std::string &name = {});

// Rebuilds the free-fields page: one line per tag of the record that no
// regular line (nor a free line already added) carries, in record order.
void BuildFreeFieldsPage(TWorksheet &worksheet, const TStringList &record);

// One row of a page grid.
struct TPageRow {
    QString Mark;   // column 0: "+" when marked
    QString Name;   // column 1: the line's name on its first row
    QString Number; // column 2: the occurrence number of a repeatable line
    QString Value;  // column 3
    int Line = -1;  // column 4: index of entry 0; -1 on the empty row of an empty page
};
// The rows of a page from the working record: one per occurrence of a
// repeatable line (at least one), one per other line; an empty page gives one
// empty row. Marked keys are "tag_occurrence".
std::vector<TPageRow> PageRows(const TWorksheet &worksheet, int page, const TStringList &record,
                               const TStringList &markedFields);
// The mark key of a row: tag, "_" and the occurrence number (1 when empty).
std::string RowMarkKey(const TWorksheet &worksheet, int line, const QString &number);

// The worksheet choice: pattern and upper-case worksheet name pairs; item 0's
// object the type-code tag (below 1 when a format computes the code), item
// 1's the code length.
struct TWorksheetChoice {
    TStringList List;
    std::string CodeFormat;
};
void LoadWorksheetOptions(const TStringList &fileLines, const std::string &database,
                          TWorksheetChoice &choice);
// The worksheet of the first choice whose pattern matches the record's type
// code; empty when there is no choice. The code format runs on the record.
std::string ChooseWorksheetForRecord(const TWorksheetChoice &choice, const TStringList &record,
                                     const std::string &database);
