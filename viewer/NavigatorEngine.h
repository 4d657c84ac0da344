// The navigator's logic without its window: the state kept between pages, the
// routing of a "KVORN:" address, the navigator commands with the pages they
// make, the virtual record that carries the navigator's state to the formats
// of client-made pages, saving a record from a page's fields, plug-in calls
// and the joining of the picked values. The window (TWebNavigatorForm) shows
// what the engine gives back and answers the few things it asks of the page
// through TNavigatorHost.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "viewer/NavigatorLink.h"
#include "viewer/NavigatorSettings.h"
#include "viewer/PageRenderer.h"

#include <QString>
#include <functional>
#include <string>

// What the engine asks of the window around the browser.
class TNavigatorHost {
public:
    virtual ~TNavigatorHost() = default;
    // The page's check boxes follow the selection.
    virtual void SynchronizeCheckBoxes() = 0;
    // The window's OK action; done runs once it has finished (it may be later).
    virtual void RunOkAction(std::function<void()> done) = 0;
    // 0 Home, 1 Forward, 2 Back.
    virtual void HistoryAction(int action) = 0;
};

// What the window does after an address or a command.
struct TNavigatorOutcome {
    enum Kind {
        Nothing,     // no new page
        Execute,     // harvest the page, then ExecuteNavigatorCommand
        Navigate,    // the browser goes to address (routed again)
        OpenFile,    // the browser shows the local file
        ShowPage,    // render page and stack it
        OpenAddress, // open address as the next "KVORN:" page
    };
    Kind kind = Nothing;
    std::string address;
    QString file;
    QString page;
};

class TNavigatorEngine {
public:
    explicit TNavigatorEngine(TNavigatorHost &host,
                              const TNavigatorSettings &settings = NavigatorSettings());

    // State kept between pages.
    std::string CurrentDb;
    std::string DefaultDb;
    std::string DefaultFormat;   // from PFTNAME_DEFAULT
    std::string SelectionFormat; // from CHECKPFT
    std::string CheckName;       // from CHECKNAME
    TStringList SelectedValues;  // UTF-8 values of ticked check boxes
    bool AllowMultiple = false;
    // False once the window has closed with its result: a plug-in's picked
    // value is then no longer taken back out of the result.
    bool SelectionOpen = true;
    // The parameters of the last "KVORN:" address.
    TNavigatorParams Params;

    const TNavigatorSettings &Settings() const { return settings_; }
    // The parameter of a role (its configured name).
    std::string Param(std::string_view role) const;

    // Parses a "KVORN:" address with its POST body and takes over the state
    // parameters; then says what the window must do.
    TNavigatorOutcome RouteCommand(const std::string &address, const std::string &postBody);
    // Runs the command of the current parameters.
    TNavigatorOutcome ExecuteNavigatorCommand();

    void FillNavigatorVirtualRecord(TStringList &record) const;
    void FormatNavigatorSelection(TStringList &output) const;
    // The save command's record work: the MFN written or a negative code.
    int SaveRecordFromPage();
    // 1 passes, 0 refuses.
    int CheckRecordByFlcNav(const std::string &formatName, const TStringList &record);
    std::string CallNavigatorUserFunction(bool &showsPage);
    // The format that requests to the server carry.
    std::string ServerFormatText() const;
    // The search expression of command 2 from the term groups (also sets the
    // query caption, mark words and term prefix of the command).
    TSearchQuery BuildSearchExpression();
    // How the current page is post-processed.
    TRenderContext RenderContext() const;

    // OK in picker mode: the values to hand back, joined by ResultFormat when
    // several are allowed. 0, or the message number that refuses them.
    int OkValues(const std::string &resultFormat, TStringList &values) const;

    // The working values of the running command.
    struct TCommandValues {
        std::string database;
        std::string formatName;
        TSearchQuery expression;
        std::string queryCaption;
        int resultCount = 0;
        int portion = 20;
        std::string markWords;
        std::string termPrefix;
        std::string firstItem;
        std::string lastItem;
        std::vector<std::pair<int, std::string>> freeParameters;
    };
    const TCommandValues &Values() const { return values_; }

private:
    void clearSelection();
    void takeCommandValues();
    int tagOf(std::string_view key) const;
    std::string formatOnClient(TStringList &record, const std::string &formatName);
    std::string commandRecord();
    std::string commandSearch();
    std::string commandServerFile(bool &ansi);
    std::string commandDictionary();
    std::string commandList();
    TNavigatorOutcome commandSave();
    TNavigatorOutcome completePage(const std::string &page, bool ansi);

    TNavigatorHost &host_;
    const TNavigatorSettings &settings_;
    TCommandValues values_;
};

// Joins values by a result format: "D" prefix "|" suffix around each, "L" text
// before each, "R" text between them; another first letter joins them as they are.
std::string JoinByResultFormat(const TStringList &values, const std::string &resultFormat);
