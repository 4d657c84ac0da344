/*
 * Opens the conversion form for the university or readers database, using the conversion worksheet
 * the settings name for it. The worksheet is loaded into the pane, copied into the window and
 * given any values kept in the work folder's "<worksheet>.txt". The form is then shown repeatedly
 * with the entry dialog's grid panel lent into its layout. Each pass starts a new scratch record,
 * and the panel is given back after the form closes.
 */
#include "import/ui/ReformatServiceWindow.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "entry/ui/WsFormMy.h"
#include "import/Reformat.h"
#include "import/ui/FormTabConvert.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QLineEdit>

void TReformatServiceWindow::Show() {
    TEntryContext &pane = state_.CurrentPaneRecord();
    const std::string database = pane.DbName;
    const TWorkstationSettings &s = state_.Settings;
    std::string worksheet;
    if (database == s.Text(Key("NameVUZ")))
        worksheet = s.Text(Key("WsConvertVuz"));
    else if (database == s.Text(Key("NameRdr")))
        worksheet = s.Text(Key("WsConvertRdr"));
    // Another database has no worksheet: it is named as missing, empty.
    if (worksheet.empty() || !LoadWorksheetMy(state_, worksheet) || pane.WorksheetLines.IsEmpty() ||
        StrToIntOrZero(pane.WorksheetLines[0]) < 1) {
        msgbox::error(MessageCaption(140), MessageTable().Message(139) + QStringLiteral(" РЛ ") +
                                               AnsiToWide(worksheet) + QStringLiteral(" в БД ") +
                                               AnsiToWide(database));
        return;
    }
    // The window keeps its own copy: a refresh of the panes after a run may
    // load another worksheet into the pane.
    worksheet_ = pane.WorksheetLines;
    const QString folder = WorkFolder();
    QDir().mkpath(folder);
    TStringList kept;
    const QString keptName = folder + AnsiToWide(worksheet) + QStringLiteral(".txt");
    // Kept values are applied only when their file exists and loads.
    if (QFile::exists(keptName) && kept.LoadFromFile(QFile::encodeName(keptName).toStdString()))
        ApplyKeptValues(worksheet_, kept);

    // The record range starts from 1 to the pane's MaxMfn.
    form_.Edit1->setText(QStringLiteral("1"));
    form_.Edit2->setText(QString::number(pane.MaxMfn));
    for (;;) {
        InitNewRecord(scratch_);
        dialog_.WorksheetLines = &worksheet_;
        dialog_.RecordList = &scratch_;
        dialog_.PaneRecordList = &pane.RecordList;
        dialog_.DatabaseName = database;
        dialog_.setWindowTitle(MessageTable().Message(913));
        form_.ConvertWorksheetName = worksheet;
        form_.ConvertDatabaseName = database;
        form_.ImportListTitle = Utf8ToAnsiText("Таблица преобразования для импорта БД ") + database;
        form_.WorksheetLines = &worksheet_;
        form_.WorksheetGrid = dialog_.WSDefaultStringGrid;
        dialog_.LendGridPanel(form_.PanelClientLayout);
        const int result = form_.exec();
        // What was typed stays when the window comes back.
        form_.ValuesToDefaults(worksheet_);
        dialog_.GiveBackGridPanel();
        dialog_.RecordList = nullptr;
        form_.WorksheetGrid = nullptr;
        // Result 1 with a refresh callback refreshes the panes and shows the form again. Result 4
        // shows it again without a refresh. Any other result, or 1 with no callback, ends the
        // loop.
        if (result == 1 && refreshPanes_)
            refreshPanes_();
        else if (result != 4)
            break;
    }
}
