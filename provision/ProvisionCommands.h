// The provision commands of the link pane without their widgets: the
// literature choice, the calculation's parameter record, the records and
// databases a computation covers, the branch choice, the provision header's
// widths and the layout of the stored current values (field 693).
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "main/Subsystems.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class TBooksState;
class TGridAccess;
class TKKOProgress;
class TKKOView;
class TWorkstationSettings;

// The literature type for an item of the literature-type dialog: 0 or none
// (-1) all literature (empty), 1 "O" main, 2 "D" additional, 3 the type kept
// as it was. False for an item the dialog does not have (type untouched).
bool LiteratureTypeOfItem(int item, std::string &type);

// The grouping flags as subfields ^A ^C ^N ^V ^O ^F ^E: "1" for a flag that
// reads as a number other than 0; a flag that is off is left out (the
// parameter dialog shows a missing flag as off).
std::string KKOFlagSubfields(const TWorkstationSettings &settings);
// Takes the grouping flags back as the subfields hold them ("0", the dialog's
// "no", kept as "0"); an absent subfield gives an empty value. A flag that does
// not read as a number other than 0 is off.
void TakeKKOFlagSubfields(const std::string &field, TWorkstationSettings &settings);
// Field 1 of the parameter record: the grouping flags, ^9 [Private]
// AnalogElRes always, ^4 [PRIVATE] AddDbnListName when set.
std::string KKOParameterField(const TWorkstationSettings &settings);
// Takes the grouping flags and the database-list menu back from field 1.
void TakeKKOParameterField(const std::string &field, TWorkstationSettings &settings);

// Asks the parameters when [PRIVATE] PrModeCalcKKO is on and a dialog is
// there, and takes them over after OK. Without a dialog the stored parameters
// are used. False when the dialog was left without OK.
bool AskKKOParameters(TBooksState &state, TKKOParameterDialog *dialog);

// The records of a computation, into state.Provision.Records (MFN texts, MFN
// as object) and its brief lines. From the link pane's brief list when it
// holds every hit: its lines of the link database copied (a list read over
// further databases leaves their lines to the computation's own passes), their
// MFNs formatted with "mfn" on the link database. Without a line of the link
// database nothing is asked and the list stays empty (nothing to compute).
void CollectKKORecordsFromBriefList(TBooksState &state);
// Otherwise the link query searched in the link database in portions of
// [Main] MaxSchPortion hits (T div P + 1 portions, the bar at i / portions),
// each portion's brief lines formatted with "@" + [Main] BriefPftKO. The view
// lets window events run between portions.
void CollectKKORecordsBySearch(TBooksState &state, const TSearchQuery &linkQuery, TKKOView *view,
                               TKKOProgress *progress);

// The run database list: the codes of the menu [PRIVATE] AddDbnListName (from
// the university database's folder) when set, which also empties the further
// databases ticked beside the link pane; otherwise those databases with the
// current pane's database first. True when the list is not empty.
bool ChooseKKORunDatabases(TBooksState &state);

// The branch code for an item of the branch dialog: item 0 the main fund
// (empty); another item's object n (the code's line in the branch menu)
// gives that code upper-cased. False for an item or object the menu does not
// know (code untouched).
bool BranchCodeOfItem(const TStringList &branches, int item, int object, std::string &code);

// The engine's last column under the autumn section of the header.
int KKOAutumnLastColumn(bool autumn, bool bokoWorksheet);
// Widths of sections 1 and 2 of the provision header over the result
// table's column widths. A section shown is never narrower than its caption
// needs (`captions`, 0 for none): it reaches beyond its columns instead.
struct TKKOHeaderWidths {
    int Autumn = 0;
    int Spring = 0;
};
TKKOHeaderWidths KKOHeaderWidths(const std::vector<int> &columnWidths, bool autumn,
                                 bool bokoWorksheet, const TKKOHeaderWidths &captions = {});

// The table of stored current values laid out by its worksheet (a count line,
// then ten lines a column: the title is the second, the format the tenth).
struct TCurrentValuesLayout {
    QStringList Titles;    // from column 1
    std::string RowFormat; // "&&&&&" then "'&&&&&'" + format for every column from 0
};
TCurrentValuesLayout CurrentValuesLayout(const TStringList &worksheet);
