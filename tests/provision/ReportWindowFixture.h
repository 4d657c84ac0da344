// The report window beside the main window, both against the test server
// program over a copy of the sample data: the tests change the data first,
// start, then drive the window through its controls and read what the server
// was asked and what was written.
#pragma once

#include "provision/ui/FormReport.h"
#include "tests/main/MainWindowFixture.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>

class QTextTable;

// Files the window asked the desktop to open: recorded instead of opened.
struct OpenedFiles {
    QStringList files;
};

class ReportWindowTest : public MainWindowTest {
protected:
    void TearDown() override;

    // Starts the main window, then makes the report window and shows it.
    void startReports();
    // Selects the node of an absolute index.
    void selectNode(int index);
    // Types a value into the grid row whose code is given (rows from 1).
    void setValue(const char *code, const QString &value);
    int rowOf(const char *code) const;
    // Runs the selected report into a file of the test's folder (the save
    // dialog answered with it; an empty name cancels the dialog). Boxes take
    // their default answers unless the test queued others: the offer to open
    // the file is answered Yes, and the file lands in opened_.
    QString run(const QString &fileName);
    // Texts shown in message boxes since the last call.
    QStringList messages();
    // The parameters of the requests of one command since the start.
    QStringList requests(const QString &command) const;

    std::unique_ptr<TFormReport> report_;
    OpenedFiles opened_;
    QTemporaryDir out_;
    int messagesSeen_ = 0;
};

// The rows of the first table of an RTF text, each as its cells' texts.
QList<QStringList> RtfTableRows(const std::string &rtf);
// A file's bytes.
std::string FileBytes(const QString &file);
