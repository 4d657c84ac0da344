// What FreeXL does not give of an .xls workbook, read from the workbook
// stream of its compound file: the number formats of the cells and the
// results that formulas were saved with. FreeXL gives a formula cell no
// value and decides by itself which numbers are dates; with these the reader
// shows every number as its format shows it, and the result of every formula.
// Only the first sheet's cells are read. Every count and offset in the file
// is checked against the bytes that are there.
#pragma once

#include "import/NumberFormats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct TXlsCell {
    enum Kind : quint8 { Number, Text, Bool, Error, Unread };
    quint32 Row = 0;
    quint16 Column = 0;
    quint16 Xf = 0;
    Kind What = Number;
    // The number (Number), the truth (Bool) or the error code (Error).
    double Value = 0;
    // Index into the workbook's Texts (Text).
    int TextIndex = -1;
};

struct TXlsWorkbook {
    TNumberFormats Formats;
    // The number format id of every cell format (XF record), by index.
    std::vector<int> XfFormats;
    // The first sheet's size as its DIMENSIONS record gives it.
    bool HasDimensions = false;
    quint32 Rows = 0;
    quint32 Columns = 0;
    // Its numbers, booleans, errors and formula results, ordered by row and
    // column; a cell met twice keeps its last record.
    std::vector<TXlsCell> Cells;
    QStringList Texts;
    // Set when the sheet holds more cells than the import takes.
    bool TooLarge = false;

    // What the cell shows; empty for Unread.
    QString CellText(const TXlsCell &cell) const;
};

// Reads the workbook stream of an .xls file held in memory. False with the
// reason when the file is no compound file with a BIFF5 or BIFF8 workbook,
// or a count or offset in it points past its end.
bool ReadXlsWorkbook(const QByteArray &file, TXlsWorkbook &book, QString &error);

// The name of a cell as the office programs show it: "A1", "AB12".
QString CellReference(qint64 row, qint64 column);
