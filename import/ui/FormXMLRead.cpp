// The import window's reading of a file into its grid, with the progress bar
// and the stop button while a read runs.
#include "import/ui/FormXML.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/FileDialog.h"
#include "import/ImportSources.h"
#include "import/Spreadsheet.h"
#include "import/ui/ImportGridModel.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>

#include <new>

// The radio index picks the reader: 0 XML, 1 CSV, 2 Excel. Any other index, or a read already
// running, is ignored. Marks are cleared on all three grids, and the texts and search menu are
// cleared so they are read again for the new file.
void TFormXML::BitBtnOpenClick() {
    const int index = RadioIndex();
    if (index < 0 || index > 2 || running_)
        return;
    for (int k = 0; k < 3; ++k)
        models_[k]->Grid().ClearMarks();
    labelTexts_.Clear();
    searchMenu_.Clear();
    if (index == 0)
        readXml();
    else if (index == 1)
        readCsv();
    else
        readExcel();
}

// While a read runs only the stop button (and Escape) acts; the grid's
// commands wait for its end. The events are let through so that the stop
// button can be pressed.
void TFormXML::beginRead() {
    // running_ is what BitBtnOpenClick and BitBtnUpdateClick check to refuse a second run. The
    // stop flag is reset so a stop pressed earlier does not end this read.
    running_ = true;
    stopRequested_ = false;
    BitBtnStop->setToolTip(QStringLiteral("Прервать чтение файла"));
    BitBtnStop->setVisible(true);
    for (QWidget *w : std::initializer_list<QWidget *>{BitBtnOpen, BitBtnExit, MainPanel})
        w->setEnabled(false);
    enableGridCommands(false);
    // Override cursors stack, so each beginRead must be matched by exactly one endRead.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

// Undoes beginRead. Grid commands come back only once some file has filled a grid, and the stop
// button gets back the tooltip used by update runs.
void TFormXML::endRead() {
    QApplication::restoreOverrideCursor();
    hideProgress();
    running_ = false;
    BitBtnStop->setVisible(false);
    BitBtnStop->setToolTip(QStringLiteral("Прервать обновление перед следующей строкой"));
    for (QWidget *w : std::initializer_list<QWidget *>{BitBtnOpen, BitBtnExit, MainPanel})
        w->setEnabled(true);
    enableGridCommands(hasData_);
}

// Progress callback for the readers. It processes pending events so a press of the stop button
// reaches the form, then returns false once stop was asked, which tells the reader to end.
TReadProgress TFormXML::readProgress() {
    return [this](int percent) {
        ProgressBar1->setVisible(true);
        ProgressBar1->setValue(percent);
        QCoreApplication::processEvents();
        return !stopRequested_;
    };
}

// The XML grid is emptied before the dialog opens, so cancelling or a failed read leaves it empty.
// The element names the reader looks for come from the settings.
void TFormXML::readXml() {
    resetGrid(TImportKind::Xml);
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("Выбрать файл XML"), {},
                                                     QStringLiteral("Файлы XML (*.xml *.XML)"));
    if (path.isEmpty())
        return;
    QByteArray data;
    QString error;
    if (!ReadImportFile(path, data, error)) {
        errorBox(QStringLiteral("Не удается прочитать файл ") + path + QStringLiteral(": ") +
                 error);
        return;
    }
    TXmlImportNames names;
    const TWorkstationSettings &s = state_.Settings;
    names.Record = AnsiToWide(s.Text(Key("StartRecordXML")));
    names.Field = AnsiToWide(s.Text(Key("NameFieldXml")));
    names.Tag = AnsiToWide(s.Text(Key("NameTagXML")));
    names.Subfield = AnsiToWide(s.Text(Key("NameSubFieldXml")));
    names.Code = AnsiToWide(s.Text(Key("NameDelimXML")));
    QStringList trace;
    const bool traceOn = s.On(Key("show_glob_task"));
    beginRead();
    const TReadResult result = ReadXmlIntoGrid(Model(TImportKind::Xml)->Grid(), data, names, error,
                                               readProgress(), traceOn ? &trace : nullptr);
    endRead();
    // The trace keeps the fixed name it always had.
    if (traceOn) {
        TStringList lines;
        for (const QString &line : trace)
            lines.Add(WideToAnsi(line));
        WriteWorkFolderTrace(QStringLiteral("OpenDialog1.FileName.txt"), lines);
    }
    // The view is refreshed whatever the result, because a stopped or refused read may have filled
    // part of the grid.
    Model(TImportKind::Xml)->Refresh();
    if (result == TReadResult::Refused)
        errorBox(QStringLiteral("Ошибка в файле XML ") + path + QStringLiteral(": ") + error);
    // A stopped read ends silently. The source name, the table reset and the shown grid follow
    // only a complete read.
    if (result != TReadResult::Read)
        return;
    SourceFileName = path;
    table_.Clear();
    hasData_ = true;
    showGrid(TImportKind::Xml, path);
}

// The header menu is reloaded only when ImportCSV.mnu exists; otherwise the menu from an earlier
// read stays in use.
void TFormXML::readCsv() {
    const QString menu = WorkFolder() + QStringLiteral("ImportCSV.mnu");
    if (QFile::exists(menu)) {
        TStringList lines;
        lines.LoadFromFile(localName(menu));
        headerMenu_.clear();
        for (int i = 0; i < lines.Count(); ++i)
            headerMenu_.append(AnsiToWide(lines[i]));
    }
    // Whether to append is asked before the file is chosen. Appending keeps the grid's rows, and
    // rowOffset_ tells the reader where new rows go.
    const bool append = askAppend(TImportKind::Csv);
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("Выбрать файл CSV"), {},
                                                     QStringLiteral("Файлы CSV (*.csv *.CSV)"));
    if (path.isEmpty())
        return;
    QString error;
    QStringList lines;
    // A file too large for memory is reported through bad_alloc instead of ending the program. The
    // raw bytes are cleared once split, so they and the converted lines are not both held longer
    // than needed.
    try {
        QByteArray data;
        if (!ReadImportFile(path, data, error)) {
            errorBox(QStringLiteral("Не удается прочитать файл ") + path + QStringLiteral(": ") +
                     error);
            return;
        }
        TStringList text;
        text.SetText(data.toStdString());
        data.clear();
        lines.reserve(text.Count());
        for (int i = 0; i < text.Count(); ++i)
            lines.append(AnsiToWide(text[i]));
    } catch (const std::bad_alloc &) {
        errorBox(QStringLiteral("Не удается прочитать файл ") + path + QStringLiteral(": ") +
                 ImportMemoryRefusal());
        return;
    }
    // The source name is set and the table cleared even for a file with no lines. An empty file
    // then returns without touching the grid.
    SourceFileName = path;
    table_.Clear();
    if (lines.isEmpty())
        return;
    // The grid is reset only after the file was read and found non-empty, so a failed or empty
    // file leaves the old rows.
    if (!append)
        resetGrid(TImportKind::Csv);
    beginRead();
    const TReadResult result = ReadCsvIntoGrid(Model(TImportKind::Csv)->Grid(), lines,
                                               AnsiToWide(state_.Settings.Text(Key("SepCSV"))),
                                               headerMenu_, rowOffset_, error, readProgress());
    endRead();
    Model(TImportKind::Csv)->Refresh();
    if (result == TReadResult::Refused)
        errorBox(QStringLiteral("Неудача при чтении файла ") + path + QStringLiteral(": ") + error);
    if (result != TReadResult::Read)
        return;
    hasData_ = true;
    showGrid(TImportKind::Csv, path);
}

// Runs in two phases, each under its own beginRead/endRead: first reading the sheet and finding
// the characters code page 1251 lacks, then writing the CSV copy and filling the grid. Checks and
// warnings between the phases run with the controls enabled.
void TFormXML::readExcel() {
    const bool append = askAppend(TImportKind::Excel);
    const QString path =
        FileDialog::getOpenFileName(this, QStringLiteral("Выбрать файл XLS"), {},
                                    QStringLiteral("Книги Excel (*.xls *.XLS *.xlsx *.XLSX)"));
    if (path.isEmpty())
        return;
    // Unlike CSV, the grid is reset before the sheet is read, so a later failure leaves it empty
    // when not appending.
    if (!append)
        resetGrid(TImportKind::Excel);
    SourceFileName = path;
    TSheet sheet;
    QString error;
    // The copy is written in code page 1251; the grid keeps every character.
    // What the copy cannot hold is found under the read's progress and stop.
    QString lost;
    beginRead();
    TReadResult result = ReadSpreadsheet(path, sheet, error, readProgress());
    // The scan runs only after a complete read. Its own stop or refusal ends the import the same
    // way.
    if (result == TReadResult::Read)
        result = CharactersOutsideCp1251(sheet, lost, readProgress());
    endRead();
    if (result == TReadResult::Refused)
        errorBox(QStringLiteral("Неудача при чтении файла ") + path + QStringLiteral(": ") + error);
    if (result != TReadResult::Read)
        return;
    TImportGrid &grid = Model(TImportKind::Excel)->Grid();
    // Appended to what the grid holds, the sheet may not fit: refused before
    // anything is written for it.
    if (!SheetFitsGrid(grid, sheet, rowOffset_, error)) {
        errorBox(QStringLiteral("Неудача при чтении файла ") + path + QStringLiteral(": ") + error);
        return;
    }
    // The sheet's notes are only a warning; the import goes on.
    const QString notes = SheetReadNotes(sheet);
    if (!notes.isEmpty())
        msgbox::warning(MessageCaption(138, false),
                        QStringLiteral("Файл ") + path + QStringLiteral(". ") + notes);
    // The copy's name carries a random number from 0 to 999999, for example "@KVORN_4217.txt" in
    // the work folder.
    const QString copy = WorkFolder() + QStringLiteral("@KVORN_") +
                         QString::number(QRandomGenerator::global()->bounded(1000000)) +
                         QStringLiteral(".txt");
    // An empty sheet makes no copy: nothing is left in the work folder.
    if (sheet.Rows.empty()) {
        errorBox(QStringLiteral("Неудача при чтении файла ") + copy);
        return;
    }
    const QString separator = AnsiToWide(state_.Settings.Text(Key("SepCSV")));
    // The work folder is created before the copy is written into it.
    QDir().mkpath(WorkFolder());
    if (!lost.isEmpty())
        msgbox::warning(MessageCaption(138, false),
                        QStringLiteral("В копии файла ") + copy +
                            QStringLiteral(" (кодовая страница 1251) будут заменены символы: ") +
                            lost);
    // The copy and the grid under one progress and stop; a stopped copy
    // leaves no file, a stopped grid takes its copy away.
    beginRead();
    const TReadResult copied = WriteCsvCopy(copy, sheet, separator, error, readProgress());
    // The error text is saved because filling the grid reuses the same string.
    const QString copyError = error;
    TReadResult filled = TReadResult::Stopped;
    // Stopping the copy also skips filling the grid.
    if (copied != TReadResult::Stopped)
        filled = ReadSheetIntoGrid(grid, sheet, headerMenu_, rowOffset_, error, readProgress());
    endRead();
    Model(TImportKind::Excel)->Refresh();
    // A copy that could not be written is only a warning; the grid is still filled.
    if (copied == TReadResult::Refused)
        msgbox::warning(MessageCaption(138, false), QStringLiteral("Не удалось записать копию ") +
                                                        copy + QStringLiteral(": ") + copyError);
    if (copied == TReadResult::Stopped)
        return;
    // If the grid was not filled completely, its copy is removed so the work folder keeps no copy
    // of a sheet that was not loaded.
    if (filled != TReadResult::Read) {
        QFile::remove(copy);
        if (filled == TReadResult::Refused)
            errorBox(QStringLiteral("Неудача при чтении файла ") + path + QStringLiteral(": ") +
                     error);
        return;
    }
    hasData_ = true;
    table_.Clear();
    // The grid is shown under the copy's name, while SourceFileName keeps the original
    // spreadsheet.
    showGrid(TImportKind::Excel, copy);
}
