// The move command of the main window ("Перенос записей"): it carries values
// of source records (the search pane's current term or marked records, or the
// link pane's marked records) into the records marked in the transfer pane,
// typically linking marked contingents or disciplines into marked textbooks.
// The current search item names two files of the source database's folder
// (the panes keep their names in the state, TPaneViewsState):
// a field selection table (".fst": per line a tag, a word, and the format that
// takes the values from each source record) and a global-correction job
// (".gbl") that the server runs over the target records once the values are
// in their fields. The command builds one job from both, sends it with "5",
// shows the protocol, offers to recompute the book-provision values of the
// changed catalogue records, runs the follow-up tasks the protocol asked for,
// logs the operation and offers to clear the marks.
#pragma once

#include "common/StringList.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <string>

class TBooksState;
class TLinkCorrection;

// What only the main window's widgets know.
struct TMoveView {
    // ToolButtonMove2 (the link pane) rather than ToolButtonMove.
    bool FromLinkPane = false;
    // The search pane shows its term list StrG1 (else the table StrgTab), with
    // the term of its current row (code page 1251).
    bool SearchTermsVisible = false;
    std::string CurrentTerm;
    // The link pane shows its brief list StrgLink (else the table StrgTabLink).
    bool BriefListVisible = false;
    // The transfer pane shows its term list StrG2 (else the table StrgTab2).
    bool TargetTermsVisible = false;
};

// What the command asks of the windows around it.
class TMoveHost {
public:
    virtual ~TMoveHost() = default;
    // The subfield-worksheet dialog over a new record: the value is the text of
    // its first field; false unless the user ended it with OK.
    virtual bool EditParameterWorksheet(const std::string &worksheet, const std::string &database,
                                        const QString &caption, std::string &value) = 0;
    // The value-choice dialog over a menu; false unless OK.
    virtual bool ChooseParameterFromMenu(const std::string &menu, const QString &caption,
                                         std::string &value) = 0;
    // The protocol window, shown modally.
    virtual void ShowProtocol(const QString &caption, const QStringList &lines) = 0;
    // The recompute question; remember is set when the user ticked its box.
    virtual bool AskRecompute(bool &remember) = 0;
    // The provision engine's recompute, or null while it is not there.
    virtual TLinkCorrection *LinkCorrection() = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // Clearing the marks of the transfer pane and of the source pane, and
    // selecting the search pane's current row again (which refills the link pane).
    virtual void ClearTargetMarks() = 0;
    virtual void ClearSourceMarks(bool linkPane) = 0;
    virtual void SelectSearchRowAgain() = 0;
    // The transfer pane becomes the active one (colours and focus).
    virtual void ActivateTargetPane() = 0;
};

// Runs the command. Returns true when the job was sent. The recomputation of
// the provision values takes its academic year from `today` and the state's
// half-year code, as the batch recomputations do.
bool MoveMarkedRecords(TBooksState &state, TMoveHost &host, const TMoveView &view,
                       const QDate &today = QDate::currentDate());

// The move job as the command sends it: "!" and the job's lines joined by
// CR LF (none after the last), line breaks encoded as bytes 0x1F and 0x1E.
std::string MoveJobText(const TStringList &job);
