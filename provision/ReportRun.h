// Running the selected report ("Выполнить"): the parameters and queries from
// the heading check boxes and the grid, the output file, the check that the
// query finds records, the further catalogue databases, and one of the
// outputs: an HTML table built on the client, an RTF table from a statistics
// template, or an RTF table the server makes (command "7"), possibly over the
// work database prepared for several databases and after the provision values
// were recomputed. Afterwards the user may open the file, and the main
// window's panes go back to their databases.
#pragma once

#include "ReportEngines.h"
#include "ReportQuery.h"
#include "ReportTree.h"

#include <QString>
#include <string>

class QTextDocument;
class TBooksState;

// What the run needs of the report window and the main window.
class TReportRunHost {
public:
    virtual ~TReportRunHost() = default;
    // The save dialog: an empty name when cancelled.
    virtual QString ChooseOutputFile(bool html) = 0;
    virtual TReportProgress *Progress() = 0;
    // The window's invisible rich edit that receives the RTF table.
    virtual QTextDocument *PrintDocument() = 0;
    // The report window's stop flag and its button, shown while a table that
    // polls the flag is built (the tables by speciality and the licensing
    // sections).
    virtual unsigned char *StopFlag() = 0;
    virtual void ShowStopButton(bool shown) = 0;
    virtual void BringToFront() = 0;
    // The wait cursor while the run works.
    virtual void SetBusy(bool busy) = 0;
    // The window's bottom caption is emptied.
    virtual void ClearBottomCaption() = 0;
    // Opens the file with the desktop's program for it.
    virtual void OpenFile(const QString &file) = 0;
    // The protocol window with its caption and lines (code page 1251).
    virtual void ShowProtocol(const QString &caption, const TStringList &lines) = 0;
    // The text of cell (column 2, row 1) of the left pane's grid (UTF-8).
    virtual std::string LeftPaneKeyCell() = 0;
    // After the run reopened a pane's database: the main window shows it, and
    // for the left pane reloads its search type and puts the key cell's text
    // into its key field.
    virtual void PaneReopened(int pane, const std::string &leftKeyCell) = 0;
};

// The node to run: its description and its index in the tree.
struct TReportRunNode {
    TabRec Rec;
    int Index = -1;
};

struct TReportRunResult {
    // The file written, empty when the run wrote none.
    QString File;
    // The RTF saved (after the project's RTF layer), for RTF outputs.
    std::string Rtf;
    TReportQuery Query;
};

// Messages of the run that tests look for.
inline constexpr const char *kNoTableMessage = "Не выбрана таблица.";
inline constexpr const char *kWorkReadyQuestion = "БД WORK подготовлена. Продолжить?";

// Runs the report. Every end of the run clears the selection query, empties
// the bottom caption and puts the panes back.
TReportRunResult RunReport(TBooksState &state, const TReportEngines &engines,
                           const TReportRunNode &node, const TReportQueryInput &input,
                           TReportRunHost &host);

// The grouping text of a provision run from the [PRIVATE] switches: "виду
// обучения", "форме обучения", "факультету", [Main] po-spec-prof,
// "направлению", "семестру", each when its switch is "1", joined by ","
// (UTF-8).
std::string ProvisionGroupingText(const TBooksState &state);

// The further catalogue databases the parameter string asks for
// (AdditionalDatabases): with a subfield "7" above 0 the menu named by
// subfield "@" (or [PRIVATE] AddDbnListName) read from the university
// database's folder, or, without a menu name, the databases ticked beside the
// link pane as the report window took them; otherwise none. A list that is
// not empty turns the several-databases switch on. False when a menu was
// named but gave no databases (its message shown).
bool ReadAdditionalDatabases(TBooksState &state, const std::string &parameters);
