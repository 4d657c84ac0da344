/*
 * Implements the report window fixture on top of the main window test. startReports starts the
 * main window, then builds a TFormReport on the main form's state, publishes it through the global
 * FormReport and records desktop opens in opened_ instead of performing them. selectNode, setValue
 * and run drive the window's tree, grid and run button, while messages and requests read back what
 * was shown and what the server was asked. TearDown clears the window, the global pointer and both
 * test hooks before the base class tears down the main window. RtfTableRows and FileBytes read the
 * reports that were written.
 */
#include "ReportWindowFixture.h"

#include "common/MessageBox.h"
#include "controls/DesktopHandler.h"
#include "controls/FileDialog.h"
#include "controls/MyAdvStringGrid.h"
#include "rtf/RtfReader.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeWidget>

void ReportWindowTest::TearDown() {
    report_.reset();
    FormReport = nullptr;
    SetDesktopOpenerForTest({});
    FileDialog::resetForTest();
    MainWindowTest::TearDown();
}

void ReportWindowTest::startReports() {
    FileDialog::resetForTest();
    SetDesktopOpenerForTest([this](const QUrl &url) {
        opened_.files.append(url.toLocalFile());
        return true;
    });
    start();
    // start() may fail an assertion; returning here keeps the report window from being built on a
    // main form that never started.
    if (::testing::Test::HasFatalFailure())
        return;
    report_ = std::make_unique<TFormReport>(form_->State());
    FormReport = report_.get();
    report_->SetMainWindow(form_->ReportMainWindow());
    report_->show();
}

void ReportWindowTest::selectNode(int index) {
    QTreeWidgetItem *item = report_->NodeAt(index);
    ASSERT_NE(item, nullptr) << index;
    report_->TreeView1->setCurrentItem(item);
}

int ReportWindowTest::rowOf(const char *code) const {
    const TSelectionWorksheet &ws = report_->Worksheet();
    // Rows count from 1, so row RowCount is included; -1 means no row has the code, which
    // setValue's ASSERT_GT then reports.
    for (int row = 1; row <= ws.RowCount; ++row)
        if (ws.Entry(row, kEntryCode) == code)
            return row;
    return -1;
}

void ReportWindowTest::setValue(const char *code, const QString &value) {
    const int row = rowOf(code);
    ASSERT_GT(row, 0) << code;
    report_->WSSStringGrid->FocusCell(1, row);
    report_->WSSVarEdit->setText(value);
}

QString ReportWindowTest::run(const QString &fileName) {
    // An empty name hands the dialog an empty path, which the header says cancels the dialog.
    const QString file = fileName.isEmpty() ? QString() : out_.filePath(fileName);
    FileDialog::setNextFileName(file);
    report_->BitBtn1->click();
    return file;
}

QStringList ReportWindowTest::messages() {
    QStringList texts;
    const auto &shown = msgbox::shown();
    // messagesSeen_ counts the texts already returned: with 3 seen and 5 shown, this returns the
    // texts at 3 and 4 and stores 5.
    for (qsizetype i = messagesSeen_; i < shown.size(); ++i)
        texts.append(shown[i].text);
    messagesSeen_ = static_cast<int>(shown.size());
    return texts;
}

QStringList ReportWindowTest::requests(const QString &command) const {
    // The log's lines start with the command.
    QStringList found = loggedRequests(command);
    for (QString &line : found)
        line.remove(0, command.size() + 1);
    return found;
}

QList<QStringList> RtfTableRows(const std::string &rtf) {
    QTextDocument document;
    readRtfAnsi(rtf, &document);
    QList<QStringList> rows;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextTable *table = QTextCursor(block).currentTable();
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor from = cell.firstCursorPosition();
                // Selecting from the cell's first to its last cursor position takes all of the
                // cell's text.
                from.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells.append(from.selectedText().trimmed());
            }
            rows.append(cells);
        }
        // Only the first table met is read.
        break;
    }
    return rows;
}

std::string FileBytes(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}
