// An .xls workbook (Excel 5 to 2003: BIFF5 or BIFF8 in a compound file) read
// from memory: the texts of the sheet its window shows (the active tab, the
// first sheet when no window says), its numbers with their number formats,
// booleans, errors and the results its formulas were saved with. Every count,
// length and offset in the file is checked against the bytes that are there,
// so a damaged or hostile file is refused with the reason, never read past
// its end.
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
    // The sheet's size as its DIMENSIONS record gives it.
    bool HasDimensions = false;
    quint32 Rows = 0;
    quint32 Columns = 0;
    // Its cells that hold something, ordered by row and column; a cell met
    // twice keeps its last record.
    std::vector<TXlsCell> Cells;
    // The shared strings, then the other texts of the cells.
    QStringList Texts;
    // Set when the sheet holds more cells (or the workbook more strings)
    // than the import takes.
    bool TooLarge = false;

    // What the cell shows; empty for Unread.
    QString CellText(const TXlsCell &cell) const;
};

// False with the reason when the file is no compound file with a BIFF5 or
// BIFF8 workbook, is protected by a password, or a count or offset in it
// points past its end.
bool ReadXlsWorkbook(const QByteArray &file, TXlsWorkbook &book, QString &error);

// The name of a cell as the office programs show it: "A1", "AB12".
QString CellReference(qint64 row, qint64 column);
