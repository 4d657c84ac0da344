// The import window's update of existing records.
#include "import/ui/FormXML.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/WindowHelpers.h"
#include "import/ui/ImportGridModel.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "server/ServerFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

const QString kNoUpdateTable =
    QStringLiteral("Не задана таблица преобразования! Откройте \"Таблицу полей\" или задайте "
                   "метки в \"Поле КВОРН\"");
const QString kUpdateCaption = QStringLiteral("Импорт в БД в режиме обновления ");

} // namespace

// The search menu is fetched from the server once and kept in searchMenu_ until BitBtnOpenClick
// clears it. An empty menu name fetches nothing, and an empty reply leaves the cache empty, so it
// is asked for again next time.
TStringList TFormXML::searchFormats(const std::string &database, const std::string &menu,
                                    const std::string &keyField) {
    if (searchMenu_.IsEmpty() && !menu.empty())
        GetServerTextFile("10", database, menu, searchMenu_);
    return SearchFormatsOfKey(keyField, searchMenu_);
}

// Like beginRead/endRead but with no busy cursor. On ending, grid commands are enabled regardless
// of hasData_.
void TFormXML::setRunning(bool on) {
    running_ = on;
    stopRequested_ = false;
    BitBtnStop->setVisible(on);
    for (QWidget *w : std::initializer_list<QWidget *>{BitBtnOpen, BitBtnExit, MainPanel})
        w->setEnabled(!on);
    enableGridCommands(!on);
}

// Runs in order: the batch job from the server, the conversion table, the key field chosen in the
// worksheet dialog, then the rows sent to the update service. The follow-up job, the saved pairs
// file and the protocol come after the run.
void TFormXML::BitBtnUpdateClick() {
    if (running_ || IsRequestInProgressMy())
        return;
    commitLabelEditors();
    const std::string database = state_.CurrentPaneRecord().DbName;
    const TUpdateFiles files = UpdateFilesFor(database, state_.Settings);
    if (files.Job.empty()) {
        errorBox(QStringLiteral("Не задано имя пакетного задания! "), 140);
        return;
    }
    TStringList jobLines;
    GetServerTextFile("10", database, files.Job, jobLines);
    if (jobLines.IsEmpty()) {
        errorBox(AnsiToWide(MessageTable().Line(139) + " " + files.Job) + QStringLiteral(" БД: ") +
                     AnsiToWide(database),
                 140);
        return;
    }
    const TImportKind kind = CurrentKind();
    const TImportGrid &grid = Model(kind)->Grid();
    QString error;
    if (table_.IsEmpty() && !BuildFieldSelectionTable(grid, ImportRecordType, table_, error)) {
        errorBox(error, 138);
        return;
    }
    if (table_.IsEmpty()) {
        errorBox(kNoUpdateTable, 138);
        return;
    }
    std::string keyField;
    // A missing entry form or a cancelled dialog ends without any message.
    if (!entryForms_ ||
        !entryForms_->EditWorksheetParameter(
            files.Worksheet, database, QStringLiteral("Данные для поиска и обновления"), keyField))
        return;

    TUpdateOptions options;
    options.Load.Kind = kind;
    options.Load.RecordType = ImportRecordType;
    options.Load.TagVid = state_.Settings.Int(Key("TagVid"));
    options.Load.Database = database;
    options.KeyField = keyField;
    options.SearchFormats = searchFormats(database, files.Menu, keyField);
    options.JobText = UpdateJobText(jobLines);
    options.JobName = files.Job;
    options.Trace = state_.Settings.On(Key("show_glob_task"));
    // The service is given the current database and that of the first pane.
    TServerUpdateService service(database, state_.Pane(0).DbName);

    // The result is reset so the protocol shown holds only this run.
    lastUpdate_ = TUpdateResult();
    setRunning(true);
    SendUpdateRows(grid, table_, options, service, lastUpdate_, [this](int percent) {
        ProgressBar1->setVisible(true);
        ProgressBar1->setValue(percent);
        // User input too: the stop button and Escape end the run between rows.
        QCoreApplication::processEvents();
        return !stopRequested_;
    });
    hideProgress();
    // Controls are enabled again before the follow-up, so its error box does not appear over a
    // locked window.
    setRunning(false);
    if (!RunUpdateFollowUp(options, service, lastUpdate_, error))
        errorBox(error, 140);

    const QString work = WorkFolder();
    const QString pairsName = QStringLiteral("ColonMetkaUpd.mnu");
    QDir().mkpath(work);
    // The pairs are written to ColonMetkaUpd.mnu on every run, replacing any earlier file. Whether
    // the write worked is appended to the protocol.
    if (table_.Pairs.SaveToFile(localName(work + pairsName)))
        lastUpdate_.Protocol.append(QStringLiteral("В папке ") + work +
                                    QStringLiteral(" создан файл соответствия меток ") + pairsName +
                                    QStringLiteral(". "));
    else
        lastUpdate_.Protocol.append(QStringLiteral("Не удалось записать файл ") + work + pairsName);
    showProtocol(kUpdateCaption, lastUpdate_.Protocol);
}
