// Running the selected report from the report window: the run's logic is
// provision/ReportRun.h; the window gives it the grid's rows, the ticked
// heading check boxes, the save dialog, the progress bar and the main window.
#include "FormReport.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/DesktopHandler.h"
#include "controls/FileDialog.h"
#include "controls/FormLog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/RtfTextEdit.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

// Connects the report window to the report run. RunHost adapts the form to TReportRunHost: it
// hands out the form's progress bar, print document, stop flag and stop button, the save-file
// dialog, the log window and the main window's panes. queryInput gathers the ticked heading codes
// and the grid's rows into a TReportQueryInput. BitBtn1Click builds both and passes them to
// RunReport with the selected node. RunHost holds a reference to the form and is created on the
// click handler's stack, so it must not outlive that call.
class TFormReport::RunHost : public TReportRunHost {
public:
    explicit RunHost(TFormReport &form) : form_(form) {}

    // Asks for the output path, starting in the work directory read from the settings, with a
    // filter for the chosen format; an empty name is returned unchanged.
    QString ChooseOutputFile(bool html) override {
        const QString extension = html ? QStringLiteral("html") : QStringLiteral("rtf");
        const QString filter =
            html ? QStringLiteral("File HTML (*.html)") : QStringLiteral("File RTF (*.rtf)");
        // Nothing is asked over an existing file: the run replaces it when
        // it can, and gives message 568 and the dialog again when it cannot.
        QString name = FileDialog::getSaveFileName(
            &form_, MessageTable().Message(549),
            LocalPathFromSetting(AnsiToWide(form_.state_.Settings.Text(Key("Workdir")))), filter,
            nullptr, QFileDialog::DontConfirmOverwrite);
        // A name typed without a suffix gets the format's suffix, so "report" becomes
        // "report.html" when html is true. A name with any suffix, even the other format's, is
        // kept as it is.
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QLatin1Char('.') + extension;
        return name;
    }
    // The host owns none of these pointers; they belong to the form and stay valid while it does.
    TReportProgress *Progress() override { return form_.progress_.get(); }
    QTextDocument *PrintDocument() override { return form_.PrintRichEdit->document(); }
    // Hands out the form's own StopFlag, so a value written there by the form is seen by the run.
    unsigned char *StopFlag() override { return &form_.StopFlag; }
    void ShowStopButton(bool shown) override { form_.BitBtnStop->setVisible(shown); }
    void BringToFront() override { form_.progress_->BringToFront(); }
    // Calls must pair: Qt keeps override cursors on a stack, so each SetBusy(true) adds one that
    // only a later SetBusy(false) removes.
    void SetBusy(bool busy) override {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void ClearBottomCaption() override { form_.PanelBottomCaption->clear(); }
    // Opens the file with the desktop's handler; if that fails, the callback shows an error naming
    // the file and the reason given.
    void OpenFile(const QString &file) override {
        const auto failed = [file](const QString &reason) {
            msgbox::error(MessageCaption(140, false),
                          WithDesktopFailureReason(
                              QStringLiteral("Не удалось открыть файл ") + file, reason));
        };
        OpenWithDesktopHandler(QUrl::fromLocalFile(file), failed);
    }
    // Shows the run's lines in the log window, one per line, and waits in exec() until it is
    // closed; without a FormLog the protocol is dropped.
    void ShowProtocol(const QString &caption, const TStringList &lines) override {
        if (!FormLog)
            return;
        QStringList texts;
        for (const auto &line : lines)
            texts.append(AnsiToWide(line.text));
        FormLog->LogMemo->setPlainText(texts.join(QLatin1Char('\n')));
        FormLog->setWindowTitle(caption);
        FormLog->exec();
    }
    // Without a main window the key cell is empty, and PaneReopened reports nothing.
    std::string LeftPaneKeyCell() override {
        return form_.mainWindow_ ? form_.mainWindow_->LeftPaneKeyCell() : std::string();
    }
    void PaneReopened(int pane, const std::string &leftKeyCell) override {
        if (!form_.mainWindow_)
            return;
        form_.mainWindow_->PaneDatabaseOpened(pane);
        // Every reopened pane is reported, but only the left one is moved back to leftKeyCell.
        if (pane == kLeftPane)
            form_.mainWindow_->RestoreLeftPane(leftKeyCell);
    }

private:
    TFormReport &form_;
};

TReportQueryInput TFormReport::queryInput() const {
    TReportQueryInput input;
    // The first enabled box of the three decides whose heading boxes are read. When none is
    // enabled, the catalogue's boxes are read, the same as when CheckFO is enabled.
    const THeadingGroup group = CheckFO->isEnabled()          ? THeadingGroup::Catalogue
                                : CheckBoxFakVuz->isEnabled() ? THeadingGroup::University
                                : CheckBoxFORdr->isEnabled()  ? THeadingGroup::Readers
                                                              : THeadingGroup::Catalogue;
    // A box that is ticked but disabled is left out; each box's code comes from its "code"
    // property.
    for (QCheckBox *check : checkBoxes(group))
        if (check->isEnabled() && check->isChecked())
            input.HeadingCodes.push_back(check->property("code").toString().toStdString());
    // Worksheet rows are numbered from 1 while rowCells_ starts at 0, so rowCells_ must hold at
    // least RowCount entries. The value comes from column 1 of the grid's same row.
    for (int row = 1; row <= worksheet_.RowCount; ++row) {
        TReportGridRow gridRow;
        gridRow.Code = worksheet_.Entry(row, kEntryCode);
        gridRow.Value = WSSStringGrid->Cells(1, row);
        const TParamRowCells &cells = rowCells_[static_cast<std::size_t>(row - 1)];
        gridRow.Prefix = cells.Prefix;
        gridRow.Slot = cells.Slot;
        gridRow.Multiple = worksheet_.Entry(row, kEntryMultiple);
        input.Rows.push_back(std::move(gridRow));
    }
    input.PaneDatabase = state_.CurrentPaneRecord().DbName;
    input.NodeDatabase = selected_.Database;
    input.FixedQuery = selected_.FixedQuery;
    return input;
}

void TFormReport::BitBtn1Click() {
    // A click while a request is in progress does nothing.
    if (IsRequestInProgressMy())
        return;
    RunHost host(*this);
    // Kept disabled until RunReport returns, so clicks handled while it runs cannot start it
    // again.
    BitBtn1->setEnabled(false);
    const TReportRunNode node{selected_, selectedIndex_};
    RunReport(state_, engines_, node, queryInput(), host);
    BitBtn1->setEnabled(true);
    // The stop button is hidden even if the run left it shown.
    BitBtnStop->hide();
}
