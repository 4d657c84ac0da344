// The link pane's logic against the test server program: a copy of the sample
// data that a test may change first, the request window logged in, the main
// window's state with the workstation settings the test gives, and the link
// pane's view made of grids held in memory.
#pragma once

#include "common/StringList.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/Interrupt.h"
#include "main/LinkRefill.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The link pane's view over two grids in memory; it records what the refill
// showed.
class FakeLinkView : public TLinkPaneView, public TProgressDisplay {
public:
    FakeLinkView() : brief(6, 8, 1), table(3, 8, 1) {}

    TGridAccess &BriefGrid() override { return brief; }
    TGridAccess &TableGrid() override { return table; }
    int FittingRows(bool) const override { return fitting; }
    void BeginRefill(bool keepRefinement) override {
        ++refills;
        keptRefinement = keepRefinement;
        totalsShown = false;
        totalsCaption.clear();
        totalsToolTip.clear();
    }
    void EndRefill() override { ++ended; }
    void SetTitle(const QString &text) override { title = text; }
    QString Title() const override { return title; }
    void ShowTotalsPanel(bool shown, const QString &caption, const QString &toolTip) override {
        totalsShown = shown;
        totalsCaption = caption;
        totalsToolTip = toolTip;
    }
    void ShowTableMode(bool special) override {
        tableMode = true;
        specialTable = special;
    }
    void ShowBriefMode() override { tableMode = false; }
    void ColourTable(bool) override {}
    void ShowWholeTable() override {}
    void HideRecordCommands() override {}
    void SetTablePaging(bool previous, bool next) override {
        previousEnabled = previous;
        nextEnabled = next;
    }
    void SetBriefScrolling(bool enabled, int maximum, int) override {
        scrolling = enabled;
        scrollMaximum = maximum;
    }
    void Resize() override {}
    void ShowProgress() override { progressShown = true; }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void HideProgress() override { progressShown = false; }

    TGridModel brief;
    TGridModel table;
    int fitting = 8;
    int refills = 0;
    int ended = 0;
    bool keptRefinement = false;
    QString title;
    bool totalsShown = false;
    QString totalsCaption;
    QString totalsToolTip;
    bool tableMode = false;
    bool specialTable = false;
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool scrolling = false;
    int scrollMaximum = 0;
    bool progressShown = false;
    std::vector<int> progress;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A workstation setting, given before start().
    void setting(const std::string &section, const std::string &key, const std::string &value);
    // Starts the server on the data, logs in and reads the settings; the left
    // pane holds the left database, the link pane the link database.
    void start(const std::string &leftDb = "VUZ", const std::string &linkDb = "KVCAT");
    // The server's log lines of one command, parameters only, in order.
    QStringList logged(const QString &command) const;
    // Lines logged since the last call.
    int requestsSoFar() const;

    // The link table's worksheet of the link database, as the panes load it.
    void loadLinkTable(const std::string &worksheet);
    // The refill for the term of the left term list's row 1.
    void refillFor(const QString &term);

    SampleDataCopy data_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> waitForm_;
    TStringList ini_;
    TBooksState state_;
    FakeLinkView view_;
    TGridModel left_{4, 3, 1};
};
