// The analogue window's logic without widgets: the base textbooks it walks
// through in portions, the shown record's table of field 691 with its marks,
// the grid of linked records and candidates with their statuses, the
// candidate marks kept across records, the header sort, and the jobs that tie
// and untie analogues and electronic resources (AnalogJobs.cpp). The window
// (TFormAnalog) calls it and draws what it holds.
//
// Two modes: analogue mode ties analogue textbooks to a base textbook (field
// 699: ^U1^W the analogue's control number on the base, ^U0^W the base's on
// the analogue); electronic-resource mode ties records of an electronic
// library to catalogue records (field 951 ^I the full-text address).
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "main/AnalogLauncher.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"

#include <QString>
#include <QStringList>
#include <set>
#include <string>
#include <vector>

// Candidate statuses (column 0 of the candidate grid).
namespace analog_status {
inline constexpr const char *kCandidate = "0"; // also the empty text
inline constexpr const char *kMarked = "1";
inline constexpr const char *kLinked = "2";
inline constexpr const char *kUnlink = "3";
inline constexpr const char *kLinkedResource = "4";
inline constexpr const char *kLinkedResourceMarked = "5";
inline constexpr const char *kResource = "6";
inline constexpr const char *kResourceMarked = "7";
} // namespace analog_status

// The record kinds of the shown record.
inline constexpr char kAnalogKindAnalogue = 'A';
inline constexpr char kAnalogKindBase = 'B';
inline constexpr char kAnalogKindElectronic = 'C';

// What the window shows of its controls for the shown record.
struct TAnalogControls {
    bool MoveVisible = true;
    bool DelVisible = true;
    bool Group1Visible = true;
    bool Group2Visible = false;
    bool Group3Visible = true;
    // Delete, link and the three groups enabled (false when the grid is empty).
    bool CommandsEnabled = true;
    // The panel in front at the top right: 0 PanelTopRight (analogues of a
    // base), 1 PanelTopRight1 (the base of an analogue), 2 PanelTopRight2
    // (electronic resources).
    int TopRightPanel = 0;
    bool LeftTopTopVisible = true;
    bool PrevEnabled = false;
    bool NextEnabled = false;
    QString LabelTopLeft1;
    // Set at show: the link group's items, the bottom panel's height, hints.
    QStringList Group1Items;
    int BottomHeight = 60;
    QString MoveHint, DelHint;
};

// What the jobs need of the window: the protocol window shown modally.
class TAnalogHost {
public:
    virtual ~TAnalogHost() = default;
    virtual void ShowProtocol(const QString &caption, const QStringList &lines) = 0;
};

class TAnalogSession {
public:
    explicit TAnalogSession(TBooksState &state);

    // The launcher's hand-over, copied (the window's own lists from now on).
    void SetStart(const TAnalogStart &start) { start_ = start; }
    const TAnalogStart &Start() const { return start_; }
    bool Electronic() const { return start_.Electronic; }

    // Resets the window and shows the first base record.
    void Show();
    // Shows the base record at that index of the loaded portion.
    void ShowBaseRecord(int index);
    void Next();
    void Previous();

    // A click in the mark column of the 691 table's data row.
    void ClickOccurrence(int row);
    // A click in the status column of a candidate-grid data row.
    void ClickStatus(int row);
    // A click in the candidate grid's header: rows sorted by their texts.
    void SortByHeader();

    // The record viewer's lists for the record of a row of the candidate grid
    // (or of the 691 table); false when the row has no record.
    bool PrepareView(bool candidateGrid, int row);
    // The database the rows of the candidate grid (or of the 691 table) were
    // read from: the window's copy taken at opening. The viewer shows a row's
    // record there, whatever database the pane has taken since.
    const std::string &GridDatabase(bool candidateGrid) const;
    // The full-text address of a candidate-grid row's record (empty: none).
    std::string FullTextAddress(int row) const;

    // Ties the marked candidates to the shown record (item of the link group).
    void Link(TAnalogHost &host, int item);
    // Takes ties apart; the group the user chose and its item.
    void Unlink(TAnalogHost &host);

    // The statuses of the candidate grid's data rows, in row order.
    std::vector<std::string> StatusList() const;
    int ShownMfn() const;

    // Window state, read by the window.
    QString Caption;
    QString CaptionPrefix;
    // The brief text of the shown record (UTF-8, line breaks decoded);
    // RTF when it begins with "{".
    std::string BriefText;
    bool DeletedShown = false;
    TStringList BaseBrief;
    TStringList BaseLinks;
    int Index = 0;
    int Position = 1;
    int Total = 0;
    char RecordKind = kAnalogKindBase;
    std::string OwnKey;
    std::vector<std::string> LinkKinds;
    std::vector<std::string> LinkKeys;
    int BaseMfn = 0;
    // The 691 table: row 0 the titles, column 0 the marks, the MFN the object
    // of column 0; the column count is the worksheet's plus one.
    TGridModel Table691{2, 2, 1};
    // The occurrence-number texts of the table's rows, and those marked.
    std::vector<std::string> ContingentRows;
    std::vector<std::string> MarkedOccurrences;
    // The candidate grid: column 0 the status (the MFN its object), column 1 the text.
    TGridModel Candidates{2, 2, 1};
    std::set<int> MarkedCandidates;
    TAnalogControls Controls;
    // Item indexes of the three radio groups.
    int Group1Item = 0;
    int Group2Item = 0;
    int Group3Item = 0;

private:
    void loadPortion(int from, bool atShow);
    bool loadTable691(int mfn);
    void fillAnalogueRows();
    void fillElectronicRows();
    int addCandidateRow(const QString &text, int mfn, const std::string &status);
    int candidateRowOf(int mfn) const;
    bool hasFullText(int mfn) const;
    // The linked records a search of the candidate database finds (hit lines).
    TStringList searchLinked(const TSearchQuery &query) const;
    // A candidate equal to the base record is reported and left out.
    bool candidateIsBase(int mfn, const char *kind) const;
    void refreshShown(bool emptyGrid);
    bool readJob(const std::string &name, TStringList &job, const QString &missingPrefix);
    void runJob(const std::string &database, const TStringList &job, const TStringList &mfns,
                bool unlinking, QStringList &protocol);
    void finishJob(TAnalogHost &host, const QString &caption, const QStringList &protocol);

    TBooksState &state_;
    TAnalogStart start_;
    std::string linkFormat_;
    int filledRows_ = 0;
};

// Job texts, exposed for the tests: the five lines of one statement.
void AddAnalogStatement(TStringList &job, int &at, const std::string &op, const std::string &field,
                        const std::string &occurrence, const std::string &format1);
// Reads the answer of a job with the global-correction answer parser: its
// line per record (the summary dropped) and the job's own protocol lines
// (follow-up task lines left out), appended to protocol.
void ReadAnalogJobAnswer(const TStringList &answer, QStringList &protocol);
