// The import window's field labels: the label list from the import
// worksheet or the brief menu, the correspondence table file and the preview
// of the current row.
#include "import/ui/FormXML.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/FileDialog.h"
#include "controls/WindowHelpers.h"
#include "entry/RecordConversion.h"
#include "import/LabelList.h"
#include "import/ui/ImportGridModel.h"
#include "main/BooksState.h"
#include "server/ServerFiles.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/RecordViewerEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

// Loads a chosen .mnu file of column-label pairs into the current grid's label row. It then loads
// the label texts for those labels and rebuilds the conversion table from the labels now in the
// grid.
void TFormXML::BitBtnTableClick() {
    if (IsRequestInProgressMy())
        return;
    // Open label editors are committed first, so a label still being typed is in the grid before
    // the grid is read or changed.
    commitLabelEditors();
    const QString path = FileDialog::getOpenFileName(
        this, QStringLiteral("Файл соответствия номер колонки - метка КВОРН .mnu"), WorkFolder(),
        QStringLiteral("Файлы *.mnu (*.mnu *.MNU);;Все файлы (*)"));
    if (path.isEmpty())
        return;
    // The name is kept even when the file turns out empty or unreadable. In that case the labels
    // already in the grid stay as they are.
    correspondenceName_ = path;
    TStringList pairs;
    pairs.LoadFromFile(localName(path));
    TImportGridModel *model = Model(CurrentKind());
    if (!pairs.IsEmpty()) {
        ApplyCorrespondencePairs(model->Grid(), pairs);
        model->Refresh();
    }
    // The texts file is named after the part of the chosen name before its first dot. For example,
    // "Vuz.mnu" or "Vuz.old.mnu" both give "VuzText.mnu" in the work folder.
    const QString textFile = WorkFolder() +
                             QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0) +
                             QStringLiteral("Text.mnu");
    // Texts are always cleared here. Without a texts file they are filled again only through
    // whichever label list is built below.
    labelTexts_.Clear();
    if (QFile::exists(textFile)) {
        labelTexts_.LoadFromFile(localName(textFile));
    } else {
        // The label texts then come from the label list, built now.
        labelItems_.clear();
        if (BriefLabelList())
            buildBriefLabelList();
        else
            buildLabelList();
    }
    QString error;
    // The table follows the labels just applied, so a later preview or update uses the new pairs
    // instead of an older table.
    if (!BuildFieldSelectionTable(model->Grid(), ImportRecordType, table_, error))
        errorBox(error);
}

// Converts the current grid row through the conversion table and shows the result in the record
// viewer, without writing anything to the database.
void TFormXML::ToolButtonLookClick() {
    if (IsRequestInProgressMy())
        return;
    commitLabelEditors();
    const TImportKind kind = CurrentKind();
    const TImportGrid &grid = Model(kind)->Grid();
    QString error;
    // The table is built from the grid's labels only when it is empty. Otherwise the table built
    // by an earlier command is reused.
    if (table_.IsEmpty() && !BuildFieldSelectionTable(grid, ImportRecordType, table_, error)) {
        errorBox(error);
        return;
    }
    // A build that succeeds can still leave the table empty, and then there is nothing to convert
    // by.
    if (table_.IsEmpty()) {
        errorBox(QStringLiteral("Не задана таблица преобразования! Выполните \"Ввод таблицы "
                                "соответствия...\" или задайте \"Метки КВОРН\""));
        return;
    }
    const int row = CurrentView()->currentIndex().row();
    // Rows above the first data row are the header and label rows, not data.
    if (row < kImportFirstDataRow) {
        errorBox(QStringLiteral("Данные текущей строки не подлежат конверсии."));
        return;
    }
    TStringList correspondence;
    ReadCorrespondenceLines(table_.Lines, correspondence);
    TStringList source;
    RowSourceRecord(grid, row, source, true);
    TEntryContext &pane = state_.CurrentPaneRecord();
    // The record is built in one of the state's shared scratch lists. Each preview overwrites what
    // the last one left there.
    TStringList &target = state_.Scratch[5];
    InitNewRecord(target);
    ConvertRecordByTable(source, target, correspondence, pane.DbName);
    TViewerInput input;
    input.ViewMode = 0;
    input.Database = pane.DbName;
    input.Record = target;
    input.LocalFormat = ImportViewFormat;
    input.DisplayFormats = pane.FormatMenu;
    input.Settings = &state_.Settings;
    for (int i = 0; i < state_.DatabaseList.Count(); ++i)
        input.Databases.Add(state_.DatabaseList[i]);
    // The record is not in the database yet: it has no textbooks to list.
    ShowRecordViewer(mainWindow_, input)->BitBtnBook->hide();
}

// Builds the full label list from the first page of the import worksheet read from the server.
// Subfield worksheets it refers to are fetched in one batch, and both the menu items and the label
// texts are filled.
void TFormXML::buildLabelList() {
    labelItems_.clear();
    // Read afresh each time, with the import's own default.
    std::string name = WorkstationIni().ReadString("Main", "DefaultWsImp", "Default");
    // An empty setting also falls back to "Default". A name without a dot gets ".ws", so "Vuz"
    // becomes "Vuz.ws" while "Vuz.wss" stays as it is.
    if (name.empty())
        name = "Default";
    if (name.find('.') == std::string::npos)
        name += ".ws";
    const std::string database = state_.CurrentPaneRecord().DbName;
    TStringList worksheet;
    GetServerTextFile("10", database, name, worksheet);
    const std::vector<TWorksheetField> fields = FirstPageFields(worksheet);
    TStringList references = SubfieldWorksheetReferences(fields, database);
    TStringList texts;
    // The server is asked only when the first page refers to subfield worksheets.
    if (!references.IsEmpty())
        GetServerTextFiles(references, texts);
    BuildWorksheetLabelList(fields, database, references, texts, labelItems_, labelTexts_);
}

// Pops up the label menu under the label-row cell of the current column. A choice from it is
// written by MnuMetListClick.
void TFormXML::VarBitBtn1Click() {
    if (IsRequestInProgressMy())
        return;
    commitLabelEditors();
    QTableView *view = CurrentView();
    const int column = view->currentIndex().column();
    if (column < kImportFirstDataColumn)
        return;
    // The list is built once and reused until BitBtnTableClick or ToolButtonFullBrClick clears it.
    if (labelItems_.isEmpty()) {
        if (BriefLabelList())
            buildBriefLabelList();
        else
            buildLabelList();
    }
    MnuMetList->clear();
    for (const QString &item : labelItems_)
        MnuMetList->addAction(item);
    // The current cell is moved onto the label row because MnuMetListClick takes the column from
    // the current index.
    const QModelIndex cell = view->model()->index(kImportLabelRow, column);
    view->setCurrentIndex(cell);
    const QRect rect = view->visualRect(cell);
    MnuMetList->popup(view->viewport()->mapToGlobal(rect.bottomLeft()));
}

void TFormXML::MnuMetListClick(const QString &item) {
    if (IsRequestInProgressMy())
        return;
    QTableView *view = CurrentView();
    const int column = view->currentIndex().column();
    MnuMetList->hide();
    if (column < kImportFirstDataColumn)
        return;
    // The text goes through the model's setData, which trims it and emits LabelEdited for the
    // column.
    view->model()->setData(view->model()->index(kImportLabelRow, column), LabelOfItem(item),
                           Qt::EditRole);
}

// Builds the brief label list from a server menu read as pairs of lines, label then text. For
// example, "910" and "Title" give "910 - Title"; an unpaired last line is dropped.
void TFormXML::buildBriefLabelList() {
    labelItems_.clear();
    TStringList menu;
    GetServerTextFile("10", state_.CurrentPaneRecord().DbName, briefList_, menu);
    for (int i = 0; i + 1 < menu.Count(); i += 2)
        labelItems_.append(AnsiToWide(menu[i] + " - " + menu[i + 1]));
    const QString textFile = WorkFolder() + AnsiToWide(briefList_).section(QLatin1Char('.'), 0, 0) +
                             QStringLiteral("Text.mnu");
    // Unlike BitBtnTableClick, the texts are replaced only when the texts file exists; otherwise
    // earlier texts stay.
    if (QFile::exists(textFile)) {
        labelTexts_.Clear();
        labelTexts_.LoadFromFile(localName(textFile));
    }
}

// Switches between the full and the brief label list. When switching to brief, the list name comes
// from the settings and is kept only if the server returns a non-empty menu for it.
void TFormXML::ToolButtonFullBrClick() {
    if (IsRequestInProgressMy())
        return;
    commitLabelEditors();
    if (BriefLabelList()) {
        briefList_.clear();
    } else {
        briefList_ = state_.Settings.Text(Key("NameListFldBrief"));
        if (!briefList_.empty()) {
            TStringList menu;
            GetServerTextFile("10", state_.CurrentPaneRecord().DbName, briefList_, menu);
            if (menu.IsEmpty())
                briefList_.clear();
        }
    }
    // Every label, the cached menu items and the table are dropped, since labels chosen from one
    // list need not match the other.
    labelItems_.clear();
    MnuMetList->clear();
    TImportGridModel *model = Model(CurrentKind());
    TImportGrid &grid = model->Grid();
    for (int column = kImportFirstDataColumn; column < grid.ColCount(); ++column)
        grid.SetCell(column, kImportLabelRow, QString());
    model->Refresh();
    table_.Clear();
}
