// The reference-list editor's logic without widgets: the thirteen lists of
// code and explanation pairs that the curriculum work uses, their in-memory
// copies, the rows the editor shows with its row operations, sorting and key
// search, the save dialog's targets and the saving itself.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string>
#include <vector>

class TBooksState;
class TWorkstationSettings;

// One list as the settings configure it (numbered 1 to 13 in radio order).
struct TReferenceList {
    int Number = 0;
    QString Caption;
    std::string FileName;
};
inline constexpr int kReferenceListCount = 13;
// The list of purpose codes is read from the catalogue database's folder.
inline constexpr int kPurposeList = 11;
// The identifiers for selected categories, kept in memory upper-cased in UTF-8.
inline constexpr int kCategoryIdList = 12;
// The other catalogue databases, read from the university database each time
// the editor is shown.
inline constexpr int kCatalogueDbList = 13;

// The lists offered, in radio order: those with a caption and a file name.
// List 13's name gets ".mnu" when it has no ".".
std::vector<TReferenceList> ConfiguredReferenceLists(const TWorkstationSettings &settings);

// The in-memory copies of lists 1 to 12 (8-bit lines, list 12 upper-cased
// UTF-8 lines): lists 1, 2 and 12 are the main window's forms and kinds of
// study and category delimiters, which the start-up reads; the others are
// kept here for the program's run.
struct TReferenceCopies {
    std::array<TStringList, kCategoryIdList - 3> Others;
};
// The copy of the list; nullptr for list 13 and any other number.
TStringList *ReferenceListCopy(TBooksState &state, TReferenceCopies &copies, int number);
// Reads every copy of lists 1 to 12 that is still empty: from the current
// pane's database, list 11 from the catalogue database.
void ReadEmptyReferenceCopies(TBooksState &state, TReferenceCopies &copies);
// Empties the copies of lists 3 to 11 kept in the file (named without regard
// to case) after another window stored it, so that they are read again.
void DropReferenceCopies(const TWorkstationSettings &settings, TReferenceCopies &copies,
                         const std::string &fileName);

// One row of the editor's grid.
struct TReferenceRow {
    QString Code;
    QString Text;
    bool operator==(const TReferenceRow &) const = default;
};
using TReferenceRows = std::vector<TReferenceRow>;

// The rows a list's in-memory copy shows (pairs as the editor reads a menu).
TReferenceRows MenuRowsFromCopy(const TStringList &copy, int number);
// The file's lines written from the rows (8-bit, no end line; none when all
// would be empty) and the copy they become in memory after saving.
TStringList MenuLinesFromRows(const TReferenceRows &rows);
TStringList CopyFromSavedLines(const TStringList &lines, int number);
// The characters of the rows that code page 1251 cannot hold, each once.
QString CharactersLostInMenu(const TReferenceRows &rows);

// Row operations; current is the 0-based data row, the result the row that
// becomes current. The rows never become empty: one blank row stays.
int InsertRowAfter(TReferenceRows &rows, int current);
int InsertRowBefore(TReferenceRows &rows, int current);
int DeleteRow(TReferenceRows &rows, int current);
// Each buffered pair goes into a blank row after the current one, in buffer
// order; the last pasted row becomes current.
int PasteRows(TReferenceRows &rows, int current, const TReferenceRows &buffer);

// Sort state: 0 none, 1 ascending, 2 descending; a header click moves it on.
inline int NextSortState(int state) {
    return state == 1 ? 2 : 1;
}
// True when some row holds a code or an explanation.
bool HasNonEmptyRow(const TReferenceRows &rows);
// Sorts by the column (0 code, 1 explanation), then by the other column,
// without regard to case; each code stays with its explanation.
void SortMenuRows(TReferenceRows &rows, int column, int state);
// The row the key search selects in the column: the first whose text, cut to
// the key's length and upper-cased, is not below the key (ascending) or not
// above it (descending); the last row when none is; row 0 for an empty key or
// an unsorted list.
int KeySearchRow(const TReferenceRows &rows, int column, const QString &key, int state);

// The save dialog's check boxes.
struct TSaveTargets {
    bool Vuz = false, Rdr = false, Cat = false, Deposit = false;
    bool VuzEnabled = false, RdrEnabled = false, CatEnabled = false, DepositEnabled = false;
};
// The boxes as the dialog opens: a file in the university database's folder
// can be saved to the databases (readers only with AccessRDR), any other only
// to DEPOSIT.
TSaveTargets InitialSaveTargets(bool fileInUniversity, bool accessRdr);
// "DEPOSIT" checked unchecks and disables the databases; unchecked, enables
// the university and catalogue databases again (the readers with AccessRDR).
void SetDepositChecked(TSaveTargets &targets, bool checked, bool accessRdr);

// Where a save goes and what the report says of it.
struct TSaveTarget {
    std::string Database; // empty for DEPOSIT
    QString Report;
};
// The checked and enabled targets in saving order: university, readers,
// catalogue, DEPOSIT.
std::vector<TSaveTarget> ChosenSaveTargets(const TSaveTargets &targets,
                                           const TWorkstationSettings &settings,
                                           const std::string &catalogueDb);

// The outcome of saving one list.
struct TSaveOutcome {
    QString Report;         // what was saved, the targets' report texts joined
    QStringList Failures;   // one line per target refused: file, place and code
    TStringList SavedLines; // the file as read back after the last success
    bool Saved() const { return !Report.isEmpty(); }
};
// Stores the lines to every target through store (which returns an empty text
// on success and the server's code otherwise).
using TStoreMenu = std::function<QString(const std::string &database, const std::string &name,
                                         TStringList &lines)>;
TSaveOutcome SaveReferenceList(const std::string &fileName, const TStringList &lines,
                               const std::vector<TSaveTarget> &targets, const TStoreMenu &store);
// The store over the server: the file written with path code 10 and read back.
QString StoreMenuOnServer(const std::string &database, const std::string &name, TStringList &lines);
// True when the folder (path code 10; an empty database is DEPOSIT) lists the
// file, compared without regard to case.
bool ServerFolderHasFile(const std::string &database, const std::string &name);
