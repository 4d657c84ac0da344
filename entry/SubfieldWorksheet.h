// The subfield worksheet (".wss") of the workstation's parameter dialog and
// subfield editor, without its window: the rows a worksheet describes, their
// defaults, storing the occurrence the rows build (OccurrenceRows.h), and an
// answer of the value tools spread over the rows by subfield code.
//
// Values here are UTF-8, as the record holds them; the window converts to and
// from the wide text its grid shows.
#pragma once

#include "common/StringList.h"

#include <QString>

#include <array>
#include <string>
#include <vector>

// The entries of one worksheet line (ten lines of the file).
enum TSubfieldEntry {
    kSubfieldCode = 0,
    kSubfieldName = 1,
    kSubfieldHelpContext = 3,
    kSubfieldMode = 4,
    kSubfieldParameter = 5,
    kSubfieldControl = 6,
    kSubfieldHelp = 7,
    kSubfieldDefault = 8,
    kSubfieldResultFormat = 9,
};
inline constexpr int kSubfieldLineEntries = 10;

// The lines of a loaded worksheet without its count line, ten a row. A line
// whose input mode was written with a leading "!" has it removed and is
// marked protected.
struct TSubfieldWorksheet {
    TStringList Lines;
    std::vector<bool> Protected;

    int RowCount() const { return static_cast<int>(Protected.size()); }
    // Entry e of row r (r from 0).
    const std::string &Entry(int r, int e) const { return Lines[r * kSubfieldLineEntries + e]; }
    // The input mode as a number (0 when it is none).
    int Mode(int r) const;
};

// Reads the worksheet's text (count line first). False, with the worksheet
// empty and the reason in error, when there are no lines, the count is not a
// number, or it announces more rows than the lines hold; the empty entries
// that may be missing at the very end of the last row are put back.
bool ParseSubfieldWorksheet(const TStringList &text, TSubfieldWorksheet &worksheet, QString &error);
bool ParseSubfieldWorksheet(const TStringList &text, TSubfieldWorksheet &worksheet);

// The default of a row run on the record (entry 8). A default without "@" is a
// format: on success its first output line (or nothing), on failure the text
// itself. "@" + text first appends a field of the tag with the text, then runs
// the text as a format: on success the first line or nothing; on failure
// `applied` is false and the row keeps what it showed. An empty default is
// not applied.
std::string RunSubfieldDefault(TStringList &record, const std::string &database, int fieldTag,
                               const std::string &defaultText, bool &applied);

// Stores the occurrence: its text replaced when the record has it (an empty
// text deletes the field), otherwise a field of the tag appended when the
// text is not empty (nothing typed over a missing occurrence adds nothing).
void StoreSubfieldOccurrence(TStringList &record, int fieldTag, int occurrence,
                             const std::string &text);

// The text of occurrence `occurrence` (from 1) of the tag; empty when absent.
std::string SubfieldOccurrenceText(const TStringList &record, int fieldTag, int occurrence);

// Spreads a tool's answer over the rows: every row whose code the answer holds
// (as "^" + code in either case) takes that subfield's value and the subfield
// leaves the answer; what remains goes to the current row. A row "*" takes no
// subfield. Returns the rows whose value changed.
std::vector<int> SpreadSubfieldAnswer(const TSubfieldWorksheet &worksheet,
                                      std::vector<std::string> &values, int currentRow,
                                      std::string answer);
