// The load of an import grid's rows as new records: CSV and spreadsheet rows
// become source records (a field per column number) converted by the field
// selection table, XML rows are grouped into records by their labels; every
// record gets the record type, may pass the format-logic check and is written.
#pragma once

#include "common/StringList.h"
#include "import/FieldTable.h"
#include "import/ImportGrid.h"
#include "import/ImportSources.h"

#include <QStringList>
#include <string>

// Where the load checks and writes records (the server, or a test's fake).
class TImportStore {
public:
    virtual ~TImportStore() = default;
    // The format-logic check: true when the record may be written; remark
    // lines (code page 1251) are appended to remarks.
    virtual bool Check(const TStringList &record, TStringList &remarks) = 0;
    // Writes the record as a new one; its MFN (above 0), or 0 or less with the
    // reason in error.
    virtual int Write(TStringList &record, bool actualize, std::string &error) = 0;
};

struct TLoadOptions {
    TImportKind Kind = TImportKind::Csv;
    std::string RecordType; // ImportRecordType, 8-bit
    int TagVid = 920;
    bool Check = true;      // CheckBoxFLC
    bool Actualize = false; // CheckBoxUpdif
    std::string Database;   // the formats of the table run in its name
};

struct TLoadResult {
    int FirstMfn = 0;
    int LastMfn = 0;
    TStringList Protocol; // remarks and failed writes, code page 1251
    TStringList Written;  // the MFNs written, in order
};

// A cell's text as one line: each run of line breaks (CR, LF, and the bytes
// 0x1F and 0x1E that stand for them on the wire) becomes one blank, none left
// at either end. A spreadsheet cell's line break would otherwise make the
// rest of the cell a field occurrence of its own, or on the wire a record
// line of its own.
QString CellTextAsOneLine(const QString &text);
// A protocol line for each data cell of the row (columns 2 on) whose line
// breaks CellTextAsOneLine joins, naming the row and the column:
// "Строка 3, столбец 2 "Название": переводы строк в ячейке заменены пробелами".
QStringList JoinedCellLines(const TImportGrid &grid, int row);

// One row of a CSV or spreadsheet grid as a source record: a field per column
// whose number (row 1) is above 0 and whose cell is not empty (all cells with
// withEmpty, as the preview takes them), each cell's text as one line.
void RowSourceRecord(const TImportGrid &grid, int row, TStringList &source, bool withEmpty = false);

// The row converted by the correspondence list into target (made new), the
// record type added when its first type field differs.
void ConvertImportRow(const TImportGrid &grid, int row, const TStringList &correspondence,
                      const TLoadOptions &options, TStringList &target);

// Loads the rows (only the marked ones while any is marked). The table must
// have been built; XML labels are checked before anything is written. A
// cell's line breaks are joined (JoinedCellLines says so in the protocol).
// False, nothing written, with the message in error when a label is unusable.
bool LoadImportRows(const TImportGrid &grid, const TFieldTable &table, const TLoadOptions &options,
                    TImportStore &store, TLoadResult &result, QString &error,
                    const TImportProgress &progress = {});

// "Созданы записи: first-last".
std::string CreatedRecordsText(const TLoadResult &result);
