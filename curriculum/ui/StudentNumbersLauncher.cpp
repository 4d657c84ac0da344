/*
 * PresentCurriculumProtocol shows a protocol in the shared log window, then writes the window's
 * lines to the operation log. TStudentNumbersLauncher::Show takes the contingent records of the
 * active pane and asks for the worksheet, which it reads from the server. It fills a grid with one
 * row per record. It then passes the rows, with the worksheet's columns, to the entry table
 * window, which EntryTab makes once and reuses.
 */
#include "curriculum/ui/StudentNumbersLauncher.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/FormLog.h"
#include "curriculum/StudentNumbers.h"
#include "curriculum/ui/FormEntryTab.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/StudentNumbersChoice.h"
#include "main/WorkstationSettings.h"
#include "main/ui/FormBooks.h"
#include "server/ServerFiles.h"
#include "services/OperationLog.h"

#include <QApplication>
#include <QPlainTextEdit>

void PresentCurriculumProtocol(const QString &caption, const QStringList &lines,
                               const QString &logText) {
    // Without the log window, nothing is shown or logged.
    if (!FormLog)
        return;
    FormLog->LogMemo->setPlainText(lines.join(u'\n'));
    FormLog->setWindowTitle(caption);
    FormLog->exec();
    // An empty log text stands for the log entry of message number 1, "@"
    // and a number for the entry of that message.
    bool isNumber = false;
    // "@57" gives number 57, an entry for message 57 with no text. "@0" and "@x" fail the test and
    // are logged as text under number 0; "" is logged under number 1.
    const int number = logText.startsWith(u'@') ? logText.mid(1).toInt(&isNumber) : 0;
    if (isNumber && number > 0)
        WriteOperationLog(number, QString(), FormLog->Lines());
    else
        WriteOperationLog(logText.isEmpty() ? 1 : 0, logText, FormLog->Lines());
}

TFormEntryTab *TStudentNumbersLauncher::EntryTab() {
    if (!entryTab_) {
        entryTab_ = new TFormEntryTab(&books_);
        // The flag makes the table its own top-level window even though it has a parent.
        entryTab_->setWindowFlag(Qt::Window);
        entryTab_->PresentProtocol = PresentCurriculumProtocol;
    }
    return entryTab_;
}

void TStudentNumbersLauncher::Show() {
    TBooksState &state = books_.State();
    const TPaneView view = books_.ActivePaneView();
    state.CurrentPane = view.Pane;
    TStudentNumbersRecords records = StudentNumbersRecords(state, view);
    // The records are computed again after the link selection, and their filter comes from the
    // link's brief filter.
    if (records.MarkLinkFirst) {
        books_.BitBtnSelLinkClick();
        records = StudentNumbersRecords(state, view);
        records.Filter = state.Link.BriefFilter;
    }
    TWorkstationSettings &s = state.Settings;
    const std::string worksheet = StudentNumbersWorksheetName(s.Text(Key("TabForNumb")));
    // An empty name ends the command; a non-empty one is saved back under TabForNumb.
    if (worksheet.empty())
        return;
    s.SetText(Key("TabForNumb"), worksheet);
    const std::string database = state.CurrentPaneRecord().DbName;
    TStringList lines;
    GetServerTextFile("10", database, worksheet, lines);
    if (lines.IsEmpty())
        return;
    const TNumbersColumns columns = NumbersColumns(lines);
    // One column more than the titles: column 0 carries each row's record number as its object,
    // and the columns from 1 on hold the values.
    TGridModel grid(static_cast<int>(columns.Titles.size()) + 1, 2, 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TStudentNumbersFill outcome =
        FillStudentNumbersTable(state, records, columns.RowFormat(), grid);
    // The cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    if (outcome == TStudentNumbersFill::NotContingent) {
        msgbox::error(MessageCaption(140), QStringLiteral("Не записи контингента!"));
        return;
    }
    // Every outcome other than NotContingent and Show ends the command without a message.
    if (outcome != TStudentNumbersFill::Show)
        return;
    std::vector<TNumbersRow> rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        TNumbersRow row;
        row.Mfn = grid.Objects(0, r);
        // Rows without a positive record number are left out.
        if (row.Mfn <= 0)
            continue;
        for (int c = 1; c < grid.ColCount(); ++c)
            row.Cells.push_back(WideToAnsi(grid.Cells(c, r)));
        rows.push_back(std::move(row));
    }
    TFormEntryTab *tab = EntryTab();
    // The window is reused, so it gets the database, switches, tag and delimiter again on each
    // run.
    tab->Context.Db = database;
    tab->Context.ShowMes = s.On(Key("ShowMes"));
    tab->Context.ShowMesYes = s.On(Key("ShowMesYes"));
    tab->Context.Actualize = s.On(Key("RecUpdif"));
    tab->Tag = s.Text(Key("TabNumbTag"));
    tab->Delimiter = s.Text(Key("TabNumbDelim"));
    tab->SetRows(columns, rows);
    tab->setWindowTitle(AnsiToWide(s.Text(Key("TabForNumbCap"))));
    tab->exec();
}
