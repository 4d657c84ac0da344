// The main window started against the test server program: the sample data
// copied into a folder of the test's own (a test may change its settings, its
// database list or its files first), the server on it, a start folder with a
// client ini that logs in by itself, and the request window and login dialog
// the start-up uses.
#pragma once

#include "main/ui/FormBooks.h"
#include "main/ui/LabelForm.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/AnotherRequest.h"

#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A copy of the sample data that the test may change before the server starts.
class SampleDataCopy {
public:
    SampleDataCopy();
    QString path() const { return dir_.path() + QStringLiteral("/data"); }
    // Sets a key of the workstation ini every user gets at login (the section
    // is added when missing; an empty value removes the key).
    void setIni(const QString &section, const QString &key, const QString &value);
    // Writes a data file (UTF-8 text), relative to the data folder.
    void writeFile(const QString &relativePath, const QString &text);

private:
    QTemporaryDir dir_;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server on the data, makes the windows and runs the start-up to its end.
    void start();
    // The server's log lines of one command ("8 ..." and so on), in order.
    QStringList loggedRequests(const QString &command) const;
    // Whether the link pane's refill that a selection (or the start-up)
    // scheduled has run within the time.
    bool linkRefillEnded(int timeoutMs = 5000) const;
    // The left term list holding the terms (from row 1), filled without
    // scheduling a refill of the link pane.
    void showTerms(const QStringList &terms);
    // Runs the action on the next modal dialog once it is shown.
    void onNextDialog(std::function<void(QWidget *)> action);
    // Runs `action` `afterMs` into a request of another window that waits
    // 300 ms for a slow peer (tests/support/AnotherRequest.h), then points
    // the request window back at the test server.
    TAnotherRequestRun runWhileAnotherRequestWaits(int afterMs,
                                                   const std::function<void()> &action);
    // Set before start: the link pane starts on the university database and
    // shows its contingents as a table of one column, field 68, whose mask
    // condition format is `condition`; the window is not scaled.
    void useContingentLinkTable(const QString &condition);
    // The same with two columns: the faculty (with a mask condition) and the
    // semester of each contingent, kTwoLinkColumnTitles.
    void useTwoColumnLinkTable();
    static const QStringList kTwoLinkColumnTitles;

    // Set before start: the login dialog waits for the user (no prepared
    // login), and the start-up runs with the splash form as the program's.
    bool typedLogin_ = false;
    bool withSplash_ = false;

    SampleDataCopy data_;
    std::unique_ptr<TestServerProcess> server_;
    QTemporaryDir home_;
    QString previousFolder_;
    std::unique_ptr<TWaitForm> waitForm_;
    std::unique_ptr<TConnectForm> connectForm_;
    std::unique_ptr<TLabelForm> splash_;
    std::unique_ptr<TFormBooks> form_;
};

// The message file of the sample data, as the workstation reads it (code page 1251).
void writeMessageFile(const QString &folder);

// The texts of a grid's title row from the column on.
QStringList TitleRow(const TMyAdvStringGrid *grid, int fromColumn);
