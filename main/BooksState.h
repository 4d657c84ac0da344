// The state the main window shares with every window of the workstation: the
// three pane records and the current pane index, the settings read at
// start-up, the scratch lists through which request results travel between
// windows, the marks of the panes, the lists the start-up fills, and the fixed
// texts that build queries. One object, owned by the main window; windows that
// need it are given it when they are made. The message table and the
// workstation ini are the program's own (common/MessageTable.h,
// common/ClientConfig.h).
//
// Areas of the main window keep their state in a struct of their own here
// (marks, link pane, provision view ...), so that each area grows in its own place.
#pragma once

#include "common/IntList.h"
#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "main/DictionView.h"
#include "main/EntryContext.h"
#include "main/FilterMask.h"
#include "main/PaneChoice.h"
#include "main/SearchItemTree.h"
#include "main/WorkstationSettings.h"

#include <QString>
#include <array>
#include <string>
#include <vector>

// The panes, by the current pane index.
inline constexpr int kLeftPane = 0;
inline constexpr int kLinkPane = 1;
inline constexpr int kRightPane = 2;

// Every grid cell of a formatted line passes through a buffer of this many
// characters; a longer cell shows "Size is exceeded".
inline constexpr int kLongTextSize = 128001;

// The marks of one pane.
struct TPaneMarks {
    // Marked MFNs, each once, and how many marked rows show each.
    TIntList MarkedMfns;
    TIntList MarkCounts;
    // Marked terms of a term list, the query that joins them and the records it finds.
    TStringList MarkedTerms;
    TSearchQuery MarkedTermQuery;
    int MarkedCount = 0;
    // Every record of the pane's search counts as marked.
    int AllMarked = 0;
};

// The link pane beyond its pane record.
struct TLinkPaneState {
    // The column at which the spring half of a provision table begins.
    int SplitColumn = 8;
    // Delays of the refill after a selection in the left pane: after a key or
    // scroll step, and after a mouse click in the left table (milliseconds).
    int RefillDelay = 100;
    int RefillDelayClick = 5;
    // Marked MFNs of the brief list (no counts) and, for links over several
    // databases, the database of each marked record.
    TIntList BriefMarkedMfns;
    TStringList MarkedDatabases;

    // --- link pane: refill, fillers, totals, key field, further databases ---
    // The link database (the text of ComboBoxLink up to its first blank).
    std::string Database;
    // The further catalogue databases searched with the link database; when
    // not empty, its first entry is the link database itself.
    TStringList DatabaseList;
    // The key of the item selected in the left pane: UTF-8 as the server or
    // the grid gave it, and 8-bit without apostrophes; the prefix that puts
    // the key into field 991 of every record the server formats for the pane.
    std::string KeyUtf8;
    std::string KeyAnsi;
    std::string KeyPrefix;
    // The search expression of the last refill (UTF-8), the copy the paging
    // repeats, and the refined query of an applied refinement (taken as the
    // link query by the refill that KeepRefinement lets keep it).
    TSearchQuery Query;
    TSearchQuery QueryCopy;
    TSearchQuery RefinementQuery;
    int HitCount = 0;
    // The brief format as the server gets it, without the key prefix (the
    // table's row format is the panes' LinkRowFormat).
    std::string BriefFormat;
    // Sequential expressions of the filter masks of the table and the brief
    // list (the link filter format), and the link column test the mask made
    // with them (the analogue launcher's filter of a marked table).
    TSequentialCondition TableFilter;
    TSequentialCondition BriefFilter;
    TSequentialCondition ColumnTest;
    // Terms of the link filter, each put in double quotes after the contingent key.
    TStringList FilterTerms;
    // No further portions are read once these are set.
    bool BriefEnd = false;
    bool TableEnd = false;
    // The brief list holds every hit (loaded for sorting) and is sorted.
    bool BriefComplete = false;
    bool BriefSorted = false;
    bool TableComplete = false;
    // Sort each portion of fewer hits than a portion as it is read.
    bool PortionSort = false;
    // The table is built whole (its worksheet is one of [DISPLAY] WssDisplayPFT).
    bool SpecialTable = false;
    // The table holds the documents the search pane's similar-documents
    // command found; an ordinary refill lowers it.
    bool SimilarRecords = false;
    // The columns of that table, from the command's own worksheet ([DISPLAY]
    // WssLike): while SimilarRecords holds, the table is fitted by their names
    // instead of the link item's columns.
    std::vector<TTableColumn> SimilarColumns;
    // The refinement state: a refinement of the left term's query was applied;
    // the next refill shows the refined query's records and lowers it.
    bool KeepRefinement = false;
    // The record selected in the left pane and its MFN.
    int SelectedMfn = 0;
    TStringList SelectedRecord;
    // MFNs (decimal texts) of the left table's selection, for the self-link table.
    TStringList LeftSelectionMfns;
    // The item's semester value (read by the provision commands).
    std::string SemesterValue;
    // The table column the key field compares with.
    int KeyColumn = 1;
    // Provision display, set by the provision commands: a provision table is
    // shown, its separator row, the two header texts, the branch code.
    bool ProvisionTable = false;
    int SeparatorRow = 0;
    std::array<QString, 2> HeaderTexts;
    std::string BranchCode;
    // Colour numbers (0x02BBGGRR) of hits from the further databases, by the
    // parity of the database's place in the list.
    std::array<int, 2> DatabaseColours{0x02E6F0FA, 0x02FAF0E6};
    // --- end of the link pane block ---
};

// --- Panes area: the views of the left and right panes, the current search
// items, the table worksheets, paging and sorting.
struct TPaneViewsState {
    // The term lists and the record tables of the left and right panes.
    TDictionContext LeftTerms, LeftTable, RightTerms, RightTable;
    // The current item lists of the left and the right pane, and the item each
    // pane shows (the left one is kept apart from the remembered choice,
    // which opening the left database list forgets).
    TSearchItemLists Items;
    TTransferItemLists Transfer;
    int LeftItemIndex = -1;
    int RightItemIndex = -1;
    // The search prefixes of the current items (8-bit, as the settings hold them).
    std::string LeftPrefix, RightPrefix;
    // Table worksheets (upper-case names with ".WSS"): left, right, link and the
    // link's copy kept for the provision views; the students worksheet switch.
    std::string LeftTableWorksheet, RightTableWorksheet, LinkTableWorksheet, LinkTableSaved;
    bool StudentsWorksheet = false;
    // Columns and row formats of the tables made from those worksheets.
    std::vector<TTableColumn> LeftColumns, RightColumns, LinkColumns;
    std::string LeftRowFormat, RightRowFormat, LinkRowFormat;
    // The link table is searched by its key column.
    bool LinkKeySearch = false;
    // The current item's provision worksheet, semester format and semester values.
    std::string ProvisionWorksheet, SemesterFormat, SemesterValues;
    // The transfers of the current items.
    TTransferPair LeftToRight, LinkToRight;
    // Records of the table searches of the left and right panes.
    int LeftHitCount = 0, RightHitCount = 0;
    // The table record count of the search (left) or transfer (right) pane:
    // what "all records marked" stands for there.
    int TableHitCount(int pane) const { return pane == kLeftPane ? LeftHitCount : RightHitCount; }
    // The term lists show the item menu's column.
    bool LeftMenuShown = false, RightMenuShown = false;
    // Sorted columns (0: not sorted) of the left, right and link tables and of the link brief list.
    int LeftSortColumn = 0, RightSortColumn = 0, LinkSortColumn = 0, LinkBriefSortColumn = 0;
    // The rows last selected in the left pane and in the right table; the right table's top row.
    int LeftSelectedRow = -1, RightSelectedRow = -1;
    int RightTopRow = 1;
    // The grid that lost the focus last: 0 link table, 1 left table, 2 left
    // terms, 3 right table, 4 right terms, 5 link brief list.
    int RecordSourceKind = 0;
    // The filter expressions of the left and right tables (emptied by a key search).
    TSequentialCondition LeftFilter, RightFilter;
};

// --- Marks area: the masks and the refinement beyond the pane marks.
struct TMarksAreaState {
    // The link table's mask as last accepted (its typed values, subfield call
    // and tests), and the link query it was joined to.
    TLinkMaskTexts LinkMask;
    TSearchQuery LinkBaseQuery;
    // The students condition of an applied refinement (the link filter
    // expression the provision calculation applies; 8-bit, a format's
    // condition), emptied by a refill without refinement.
    TSequentialCondition LinkFilterExpression;
    // The search-pane hit list: the answer of the search for the selected
    // term, or the count answer an applied refinement handed over.
    TStringList SearchHits;
    // Select all in the link brief list over several databases: every hit
    // ("0", the total, then the MFNs as objects) and the database of each line.
    TStringList LinkAllHits;
    TStringList LinkAllDatabases;
};
// --- end of the marks area
// --- Viewer area: what the panes' view commands hand the record viewer.
struct TViewerLists {
    // 1 the records of ViewMfns, 2 the hits of Query (with Filter), 3 the
    // records of EditMfns, each in the database of the same line of
    // EditDatabases; 0 when the last command found nothing to show.
    int ViewMode = 0;
    // Line 0 the number of MFNs, then one MFN a line.
    TStringList ViewMfns;
    // A search expression (UTF-8) and a sequential filter (empty: none).
    TSearchQuery Query;
    TSequentialCondition Filter;
    TStringList EditMfns;
    TStringList EditDatabases;
    // The MFN of every record the edit loop saved, in saving order.
    TStringList EditedRecords;
    // The contingents (field 84 texts) of the record the add-contingent
    // command showed last, added to its next record.
    TStringList KeptContingents;
};

// --- hand-overs to the cataloguer and the batch programs ---
struct THandoverState {
    // The MFNs handed to the cataloguer (decimal texts); its return adds the
    // new records to link, and the link-records command takes and empties it.
    TStringList Mfns;
    // Field 920 of the first record handed over (empty when it could not be read).
    std::string RecordType;
    // The database's next MFN at the hand-over and at the return.
    int NextMfnAtHandover = 0;
    int NextMfnAtReturn = 0;
    // A hand-over waits for the cataloguer's return.
    bool Pending = false;
    // The parameter inis written while the program runs; their password keys
    // are blanked when the workstation ends.
    TStringList WrittenInis;
};
// --- end of the hand-over block ---

// Sizes of the panes: the saved ones read at start-up and the ones kept since.
struct TPaneSizes {
    // Used when the personal settings hold none.
    static constexpr int kMainPanelWidth = 690;
    static constexpr int kMainPanelHeight = 260;
    static constexpr int kLeftPanelWidth = 380;
    int MainPanelWidthAtStart = 0;
    int MainPanelHeightAtStart = 0;
    int LeftPanelWidthAtStart = 0;
};

// Texts and numbers fixed when the main window is made.
struct TFixedTexts {
    // Autumn, "from the archive", spring.
    std::array<QString, 3> SemesterNames;
    // Prefixes of the queries the windows build ("VFAK=" ... "GR=").
    TStringList QueryPrefixes;
    // Worksheets and jobs of the curriculum functions.
    TStringList CurriculumFiles;
    // The first form of study of the curriculum tree ([ENTRY] FirstFOinTree at start-up).
    QString FirstFormOfStudy;
    QString AllWord;
    // The prefix pairs of the statistics templates, each in double quotes.
    TStringList QuotedPrefixes;
    // Databases never offered in the database combos.
    TStringList ServiceDatabases;
    // Databases not offered in reader mode; the complement database's name is
    // empty here, as it is read only at start-up.
    TStringList ReaderModeExclusions;
    TStringList CurriculumPrefixes;
    // Captions of the contingent display fields.
    TStringList ContingentCaptions;
    // Numbers and colours of the menu generator of the curriculum editor.
    std::array<int, 3> MenuGeneratorNumbers{5, 4, 3};
    std::array<int, 2> MenuGeneratorColours{0xBFEFFF, 0xB2DFEE};
    // Widths of the term lists' columns: marks, record counts, menu texts.
    int MarkColumnWidth = 20;
    int CountColumnWidth = 40;
    int MenuColumnWidth = 80;
};

// --- provision calculation ---
// Indexes of TBooksState::ProvisionCounters.
inline constexpr int kCalculationRunning = 0; // 1 from a calculation's start to its completed end
inline constexpr int kProcessedRecords = 1;   // records processed by the calculation

// What the provision calculation shares with the commands around it.
struct TProvisionState {
    // The records to calculate: MFN lines with the MFN as object, and their
    // brief lines at the same index. The caller fills them for the link pane's
    // database; the calculation fills them for each further database.
    TStringList Records;
    TStringList BriefLines;
    // The further catalogue databases a calculation covers.
    TStringList RunDatabases;
    // The databases of the last result table, in the order its rows' column 8
    // numbers them from 1 (the link pane's database first).
    TStringList TableDatabases;
    // Empty for the main fund, "!" or the upper-cased code of a branch.
    std::string BranchCode;
    // The electronic-resource format text, read on first need and kept until
    // the next login.
    std::string ElectroFormat;
    // The selection query of each record shown (MFN as object), sorted.
    TStringList StudentQueries;
    // Contingent keys of the records' field 691 gathered on request, each once.
    TStringList ReaderKeys;
    // The result table's separator row (0: none).
    int SeparatorRow = 0;
};
// --- end provision calculation ---

class TBooksState {
public:
    // Builds the state before the login: fixed texts and lists, initial
    // values, empty lists, the system's upper-case table, three pane records.
    TBooksState();

    TEntryContext &Pane(int index) { return Panes[static_cast<std::size_t>(index)]; }
    const TEntryContext &Pane(int index) const { return Panes[static_cast<std::size_t>(index)]; }
    TEntryContext &CurrentPaneRecord() { return Pane(CurrentPane); }
    const TEntryContext &CurrentPaneRecord() const { return Pane(CurrentPane); }

    // The pane records and the pane every request of the main window and of
    // the dialogs it opens works on (0 left, 1 link, 2 right).
    std::array<TEntryContext, 3> Panes;
    int CurrentPane = kLeftPane;
    // The pane the user worked in last, and the grid the last command took its
    // records from (0 link table, 1 left table, 2 left terms, 3 right table,
    // 4 right terms, 5 link brief list).
    int ActivePane = kLeftPane;
    int GridCode = 0;
    // The search type chosen last in the left pane, taken again when the left
    // database changes; -1 takes the first.
    int LeftSearchItemIndex = -1;

    TWorkstationSettings Settings;

    // Request answers and record lists travelling between windows; emptied by
    // whoever uses them.
    std::array<TStringList, 6> Scratch;
    // The long-text buffer (kLongTextSize characters reserved).
    std::string LongText;

    // Queries taken from the "Query=" lines of a follow-up search (the search
    // pane's similar documents in another database).
    TStringList FollowUpQueries;

    // Marks of the three panes, by pane index.
    std::array<TPaneMarks, 3> Marks;
    // MFNs (as text) of right-pane records chosen in the marked-records window.
    TStringList RightMarkedRecords;
    TLinkPaneState Link;
    // Panes area.
    TPaneViewsState Views;
    // Marks area.
    TMarksAreaState MarksArea;
    // Viewer area.
    TViewerLists Viewer;

    // Filled by the start-up.
    std::string LoginName;
    // Whether the login window ended with OK.
    bool LoggedIn = false;
    // The client ini's server address and port, as configured and as in use.
    std::string ServerAddress;
    std::string ServerPort;
    std::string ServerAddressInUse;
    std::string ServerPortInUse;
    // Offered in the database combos: upper-case names, object -1 for a name
    // written with a leading "-" (read-only) and 0 otherwise.
    TStringList DatabaseList;
    // The object the readers database takes in that list (-1 when the list
    // file writes it with a leading "-"), also when readers access left it
    // out at start and the personal settings switch it on later.
    int ReadersDatabaseObject = 0;
    // Forms of study, kinds of study, forms of study of electronic provision.
    TStringList FormsOfStudy;
    TStringList KindsOfStudy;
    TStringList FormsOfStudyElectronic;
    // Purpose codes and category delimiters (UTF-8, upper case).
    TStringList PurposeCodes;
    TStringList CategoryDelimiters;
    // Branches: code " (" name ")", the object the index of the code's line.
    TStringList Branches;
    // Record-type codes and their explanations.
    TStringList LinkMenu;
    // Lines sent back with command "8" at exit.
    TStringList ChangedSettings;
    // The formatter's upper-case table: character c-1 is the upper case of c.
    std::string UpperCaseTable;
    // --- grouped search items (main/SearchItemTree.h) ---
    bool SearchItemsGrouped = false;
    // The entries of the search-item tree the left pane shows in place of its
    // search-type combo while the university database is open there.
    std::vector<TSearchTreeEntry> Diction;
    // --- end of the grouped search items ---
    std::string HalfYearCode;
    // [PRIVATE] DBN, or "KVCAT" when that is empty.
    std::string PrivateDatabase;
    // Batch actualisation: on when [PRIVATE] RecUpdifBatch is "1" or empty.
    bool BatchActualization = true;
    // Row colours of the brief lists by status "0" to "3" (colour numbers).
    std::array<int, 4> BriefRowColours{};
    TPaneSizes Sizes;

    // Lists of the curriculum and reference-list editors; emptied when the
    // main window is shown.
    std::array<TStringList, 7> CurriculumLists;
    // Three records of the text viewer, left empty.
    std::array<TDisplayContext, 3> Displays;
    // Two counters of the provision calculation (kCalculationRunning, kProcessedRecords).
    std::array<int, 2> ProvisionCounters{};
    // --- hand-overs to the cataloguer and the batch programs ---
    THandoverState Handover;
    // --- end of the hand-over block ---
    // The log viewer's size warning was answered.
    bool LogSizeWarningAnswered = false;
    // Raised by the stop buttons of long calculations and of batch jobs.
    int CalculationInterrupt = 0;
    int BatchInterrupt = 0;
    // --- provision calculation ---
    TProvisionState Provision;
    // --- end provision calculation ---

    // Global corrections: the follow-up task lines (after "LINKCORR") that
    // the latest run's protocol asked for.
    TStringList FollowUpTasks;

    TFixedTexts Fixed;

    // --- Reports (provision/ReportRun.h, provision/ui/FormReport.h) ---
    // The further catalogue databases a report covers, and the switch that
    // makes its provision run cover them. The report window takes the
    // databases ticked beside the link pane (Link.DatabaseList) when it is
    // shown; a report's own menu replaces them for the rest of the showing.
    // A copy: reopening a pane for a report refills the link pane, which
    // empties that list, and a report's menu never changes what the link
    // pane covers.
    TStringList AdditionalDatabases;
    bool SeveralDatabases = false;
    // The literature type of the provision calculation ("O" main, "D"
    // additional, empty all): the compute command keeps it between its runs,
    // and a report that recalculates the coefficients clears it.
    std::string LiteratureType;
    // The record list that worksheet formats run over (a count line and MFNs
    // when it is the record viewer's input).
    TStringList ScratchRecord;
    // --- end of reports ---
};

// The system's upper case of the characters 1 to 255 (code page 1251).
std::string DefaultUpperCaseTable();
