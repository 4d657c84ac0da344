// Workbooks made by the tests and the benchmarks: .xlsx parts zipped with the
// zip library, .xls workbooks record by record in a compound file, and the
// small hostile files that ask a read for gigabytes: one long number format
// code or one long shared string named by many cells, entities, codes that
// differ, parts that unpack to gigabytes.
#pragma once

#include "import/ImportSources.h"
#include "import/Spreadsheet.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

// A part made of a head, many copies of one piece and a tail: written a block
// at a time, so that a part that unpacks to gigabytes takes no room to make.
struct TRepeatedPart {
    QString Name;
    QByteArray Head;
    QByteArray Piece;
    qint64 Count = 0;
    QByteArray Tail;
};

// Writes a zip archive of named parts, and the repeated part last when one is
// given; false when the archive cannot be made.
inline bool zipParts(const QString &path, const QList<QPair<QString, QByteArray>> &parts,
                     const TRepeatedPart *repeated = nullptr) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &[name, data] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) ||
            file.write(data) != data.size())
            return false;
        file.close();
    }
    if (repeated) {
        QuaZipFile file(&zip);
        // The fastest packing: the pieces repeat, so it packs them small all the same.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(repeated->Name), nullptr, 0, Z_DEFLATED,
                       1))
            return false;
        const qint64 perBlock = std::max<qint64>(1, (1 << 20) / repeated->Piece.size());
        const QByteArray block = repeated->Piece.repeated(perBlock);
        bool written = file.write(repeated->Head) == repeated->Head.size();
        for (qint64 left = repeated->Count; written && left > 0; left -= perBlock) {
            const QByteArray &bytes = left >= perBlock ? block : repeated->Piece.repeated(left);
            written = file.write(bytes) == bytes.size();
        }
        if (!written || file.write(repeated->Tail) != repeated->Tail.size())
            return false;
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Pieces of BIFF8 records.
inline QByteArray le16(int value) {
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}
inline QByteArray le32(quint32 value) {
    return le16(int(value & 0xFFFF)) + le16(int(value >> 16));
}
inline QByteArray number(double value) {
    QByteArray bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}
inline QByteArray record(int type, const QByteArray &data) {
    return le16(type) + le16(int(data.size())) + data;
}
// The row, column and cell format every cell record starts with.
inline QByteArray cell(int row, int column, int xf) {
    return le16(row) + le16(column) + le16(xf);
}

// A BIFF8 workbook stream: its globals, one sheet entry per sheet and, when
// activeTab is not negative, the window record that names the active tab;
// then the sheets' records, each sheet between its BOF and EOF.
inline QByteArray biffWorkbook(const QByteArray &globals, const QList<QByteArray> &sheets,
                               int activeTab = -1) {
    const auto bof = [](int type) {
        return record(0x0809, le16(0x0600) + le16(type) + QByteArray(12, '\0'));
    };
    QByteArray head = bof(0x0005) + globals;
    if (activeTab >= 0)
        head +=
            record(0x003D, QByteArray(10, '\0') + le16(activeTab) + le16(0) + le16(1) + le16(600));
    const qsizetype entry = 4 + 9; // a sheet entry with a name of one character
    qint64 at = head.size() + entry * sheets.size() + 4;
    QByteArray body;
    for (qsizetype k = 0; k < sheets.size(); ++k) {
        head += record(0x0085, le32(quint32(at)) + le16(0) + QByteArray(1, 1) + QByteArray(1, 0) +
                                   QByteArray(1, char('A' + k)));
        const QByteArray sheet = bof(0x0010) + sheets[k] + record(0x000A, {});
        body += sheet;
        at += sheet.size();
    }
    return head + record(0x000A, {}) + body;
}

// A compound file of 512-byte sectors around the stream "Workbook": the
// allocation table from sector 0, the directory after it, then the stream.
// A stream shorter than 4096 bytes is padded (a shorter one would belong in
// the small-stream area).
inline QByteArray compoundFile(QByteArray stream) {
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const int sectors = int((stream.size() + 511) / 512);
    int tables = 1;
    while (128 * tables < tables + 1 + sectors)
        ++tables;
    const int directory = tables;
    QByteArray file(512 * (2 + tables + sectors), '\0');
    const auto put = [&file](qsizetype at, const QByteArray &bytes) {
        file.replace(at, bytes.size(), bytes);
    };
    put(0, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    put(0x18, le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6));
    put(0x2C, le32(tables) + le32(directory) + le32(0) + le32(4096) + le32(0xFFFFFFFE) + le32(0) +
                  le32(0xFFFFFFFE) + le32(0));
    for (int i = 0; i < 109; ++i)
        put(0x4C + 4 * i, le32(i < tables ? quint32(i) : 0xFFFFFFFF));
    QByteArray fat;
    for (int i = 0; i < tables; ++i)
        fat += le32(0xFFFFFFFD);
    fat += le32(0xFFFFFFFE);
    for (int s = 0; s < sectors; ++s)
        fat += le32(s + 1 < sectors ? quint32(directory + 2 + s) : 0xFFFFFFFE);
    while (fat.size() < 512 * tables)
        fat += le32(0xFFFFFFFF);
    put(512, fat);
    const auto entry = [&](int index, const QString &name, int type, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (int i = 0; i < name.size(); ++i)
            e.replace(2 * i, 2, le16(name[i].unicode()));
        e.replace(0x40, 2, le16(int(2 * name.size() + 2)));
        e[0x42] = char(type);
        e.replace(0x44, 12, le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le32(0xFFFFFFFF));
        e.replace(0x74, 8, le32(start) + le32(size));
        put(512 * (1 + directory) + 128 * index, e);
    };
    entry(0, "Root Entry", 5, 0xFFFFFFFE, 0);
    entry(1, "Workbook", 2, quint32(directory + 1), quint32(stream.size()));
    put(512 * (2 + directory), stream);
    return file;
}

// Number format 164, a date code with a quoted text of `length` characters,
// and cell formats 0 (General) and 1 (format 164).
inline QString longDateCode(int length) {
    return QStringLiteral("dd\"") + QString(length - 4, QLatin1Char('x')) + QLatin1Char('"');
}

// A sheet of `cells` copies of a cell, 100 a row.
inline QByteArray sheetOfCopies(const QByteArray &cell, int cells) {
    QByteArray sheet("<worksheet><sheetData>");
    for (int i = 0; i < cells; ++i) {
        if (i % 100 == 0)
            sheet +=
                (i ? "</row><row r=\"" : "<row r=\"") + QByteArray::number(i / 100 + 1) + "\">";
        sheet += cell;
    }
    return sheet + "</row></sheetData></worksheet>";
}

// An .xlsx of `cells` cells, each showing the number 1 under one date format
// code `length` characters long.
inline bool writeFormatAmplifier(const QString &path, int length, int cells) {
    const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"" +
                              longDateCode(length).toHtmlEscaped().toUtf8() +
                              "\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
                              "</cellXfs></styleSheet>";
    return zipParts(
        path, {{"xl/styles.xml", styles},
               {"xl/worksheets/sheet1.xml", sheetOfCopies("<c s=\"1\"><v>1</v></c>", cells)}});
}

// An .xlsx of `cells` cells, each naming the one shared string of `length`
// characters.
inline bool writeStringAmplifier(const QString &path, int length, int cells) {
    return zipParts(
        path,
        {{"xl/sharedStrings.xml", "<sst><si><t>" + QByteArray(length, 'a') + "</t></si></sst>"},
         {"xl/worksheets/sheet1.xml", sheetOfCopies("<c t=\"s\"><v>0</v></c>", cells)}});
}

// The .xls forms of the two, 250 cells a row. A string holds at most 65,535
// characters, so more cells name it; the format code is one the office
// programs accept (at most 255 characters), the way a real workbook of
// hundreds of thousands of cells under one long code asks for its text.
inline bool writeXlsFormatAmplifier(const QString &path, int length, int cells) {
    const QString code = longDateCode(length);
    QByteArray globals =
        record(0x041E, le16(164) + le16(int(code.size())) + QByteArray(1, '\0') + code.toLatin1());
    globals += record(0x00E0, le16(0) + le16(0) + QByteArray(16, '\0'));
    globals += record(0x00E0, le16(0) + le16(164) + QByteArray(16, '\0'));
    const int rows = (cells + 249) / 250;
    QByteArray sheet = record(0x0200, le32(0) + le32(rows) + le16(0) + le16(250) + le16(0));
    for (int r = 0; r < rows; ++r) {
        const int count = std::min(250, cells - 250 * r);
        QByteArray data = le16(r) + le16(0);
        for (int c = 0; c < count; ++c)
            data += le16(1) + le32((1 << 2) | 2); // the whole number 1 under format 1
        sheet += record(0x00BD, data + le16(count - 1));
    }
    return writeBytes(path, compoundFile(biffWorkbook(globals, {sheet})));
}

inline bool writeXlsStringAmplifier(const QString &path, int length, int cells) {
    // The string goes on in CONTINUE records, each starting with its width.
    const QByteArray characters(length, 'a');
    const qsizetype first = 8224 - 11;
    QByteArray globals = record(0x00FC, le32(quint32(cells)) + le32(1) + le16(length) +
                                            QByteArray(1, '\0') + characters.left(first));
    for (qsizetype at = first; at < characters.size(); at += 8223)
        globals += record(0x003C, QByteArray(1, '\0') + characters.mid(at, 8223));
    const int rows = (cells + 249) / 250;
    QByteArray sheet = record(0x0200, le32(0) + le32(rows) + le16(0) + le16(250) + le16(0));
    for (int i = 0; i < cells; ++i)
        sheet += record(0x00FD, cell(i / 250, i % 250, 0) + le32(0));
    return writeBytes(path, compoundFile(biffWorkbook(globals, {sheet})));
}

// A document type declaring the entity "e" of `length` characters, for the
// root element, and `references` references to it: a few hundred kilobytes
// that an XML reader expanding entities makes into gigabytes.
inline QByteArray entityDeclaration(const QByteArray &root, int length) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [<!ENTITY e \"" +
           QByteArray(length, 'e') + "\">]>\n";
}
inline QByteArray entityReferences(int references) {
    return QByteArray("&e;").repeated(references);
}

// One cell naming the shared string, in a sheet part without a document type.
inline const QByteArray kOneSharedCell =
    R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)";

// The entity in each kind of part: a shared string, a value of the sheet, a
// number format code, a sheet name of the workbook; and in an XML import file.
inline bool writeEntityStrings(const QString &path, int length, int references) {
    return zipParts(path,
                    {{"xl/sharedStrings.xml", entityDeclaration("sst", length) + "<sst><si><t>" +
                                                  entityReferences(references) + "</t></si></sst>"},
                     {"xl/worksheets/sheet1.xml", kOneSharedCell}});
}

inline bool writeEntitySheet(const QString &path, int length, int references) {
    return zipParts(
        path, {{"xl/worksheets/sheet1.xml",
                entityDeclaration("worksheet", length) +
                    R"(<worksheet><sheetData><row r="1"><c r="A1" t="str"><v>)" +
                    entityReferences(references) + "</v></c></row></sheetData></worksheet>"}});
}

inline bool writeEntityStyles(const QString &path, int length, int references) {
    return zipParts(
        path,
        {{"xl/styles.xml",
          entityDeclaration("styleSheet", length) +
              R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode=")" +
              entityReferences(references) +
              R"("/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>)"},
         {"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1"><c r="A1" s="1"><v>1</v></c></row></sheetData></worksheet>)"}});
}

inline bool writeEntityWorkbook(const QString &path, int length, int references) {
    const QByteArray relations =
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    return zipParts(
        path,
        {{"xl/workbook.xml", entityDeclaration("workbook", length) + "<workbook " + relations +
                                 R"(><sheets><sheet name=")" + entityReferences(references) +
                                 R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/sharedStrings.xml", "<sst><si><t>a</t></si></sst>"},
         {"xl/worksheets/sheet1.xml", kOneSharedCell}});
}

inline bool writeEntityXml(const QString &path, int length, int references) {
    return writeBytes(path, entityDeclaration("Records", length) + "<Records><Record><title>" +
                                entityReferences(references) + "</title></Record></Records>");
}

// A document type whose parameter entity declares the entity "q" of `length`
// characters, named `references` times inside the internal subset: a reader
// that parses the subset declares the entity again at every reference. The
// part holds the declaration before `body`; packed, a few hundred bytes.
inline TRepeatedPart parameterEntityPart(const QString &name, const QByteArray &root, int length,
                                         int references, const QByteArray &body) {
    return {name,
            "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [<!ENTITY % pe \"<!ENTITY q '" +
                QByteArray(length, 'x') + "'>\">",
            "%pe;", references, "]>\n" + body};
}

// The parameter entity in the shared strings, the sheet, the styles, and an
// XML import file.
inline bool writeParameterEntityStrings(const QString &path, int length, int references) {
    const TRepeatedPart part = parameterEntityPart("xl/sharedStrings.xml", "sst", length,
                                                   references, "<sst><si><t>a</t></si></sst>");
    return zipParts(path, {{"xl/worksheets/sheet1.xml", kOneSharedCell}}, &part);
}

inline bool writeParameterEntitySheet(const QString &path, int length, int references) {
    const TRepeatedPart part = parameterEntityPart(
        "xl/worksheets/sheet1.xml", "worksheet", length, references,
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="str"><v>a</v></c></row></sheetData></worksheet>)");
    return zipParts(path, {}, &part);
}

inline bool writeParameterEntityStyles(const QString &path, int length, int references) {
    const TRepeatedPart part =
        parameterEntityPart("xl/styles.xml", "styleSheet", length, references,
                            R"(<styleSheet><cellXfs><xf numFmtId="0"/></cellXfs></styleSheet>)");
    return zipParts(
        path,
        {{"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)"}},
        &part);
}

inline bool writeParameterEntityXml(const QString &path, int length, int references) {
    const TRepeatedPart part = parameterEntityPart(
        {}, "Records", length, references, "<Records><Record><title>a</title></Record></Records>");
    return writeBytes(path, part.Head + part.Piece.repeated(part.Count) + part.Tail);
}

// One shared string of `length` characters (a multiple of 100) that one cell
// names: its part unpacks to about `length` bytes, within what a part read
// whole may be.
inline bool writeLongSharedString(const QString &path, int length, int) {
    const TRepeatedPart part{"xl/sharedStrings.xml", "<sst><si><t>", QByteArray(100, 'x'),
                             length / 100, "</t></si></sst>"};
    return zipParts(path, {{"xl/worksheets/sheet1.xml", kOneSharedCell}}, &part);
}

// An .xlsx of `cells` cells, each under a number format of its own: codes of
// `length` characters that alternate a digit and a literal character, so
// that each is as many pieces as a code can be.
inline bool writeDistinctFormats(const QString &path, int length, int cells) {
    QByteArray formats = "<styleSheet><numFmts count=\"" + QByteArray::number(cells) + "\">";
    QByteArray styles = "<cellXfs><xf numFmtId=\"0\"/>";
    QByteArray sheet = "<worksheet><sheetData>";
    for (int i = 0; i < cells; ++i) {
        QByteArray code = "&quot;" + QByteArray::number(i) + "&quot;";
        const int shown = 2 + int(QByteArray::number(i).size());
        code += QByteArray("0a").repeated((length - shown) / 2);
        const QByteArray id = QByteArray::number(164 + i);
        formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + code + "\"/>";
        styles += "<xf numFmtId=\"" + id + "\"/>";
        if (i % 100 == 0)
            sheet +=
                (i ? "</row><row r=\"" : "<row r=\"") + QByteArray::number(i / 100 + 1) + "\">";
        sheet += "<c s=\"" + QByteArray::number(i + 1) + "\"><v>1</v></c>";
    }
    return zipParts(path,
                    {{"xl/styles.xml", formats + "</numFmts>" + styles + "</cellXfs></styleSheet>"},
                     {"xl/worksheets/sheet1.xml", sheet + "</row></sheetData></worksheet>"}});
}

// The sheet part as one repeated piece between its head and tail: `count`
// empty rows, `count` listings of one empty cell, or `count` comments of
// `length` characters after a row of one cell.
inline bool writeSheetOfRepeats(const QString &path, const QByteArray &head,
                                const QByteArray &piece, qint64 count, const QByteArray &tail) {
    const TRepeatedPart part{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + head, piece,
                             count, tail + "</sheetData></worksheet>"};
    return zipParts(path, {}, &part);
}
inline bool writeEmptyRows(const QString &path, int, int count) {
    return writeSheetOfRepeats(path, {}, "<row/>", count, {});
}
inline bool writeRepeatedCell(const QString &path, int, int count) {
    return writeSheetOfRepeats(path, R"(<row r="1">)", R"(<c r="A1"/>)", count, "</row>");
}
inline bool writeComments(const QString &path, int length, int count) {
    return writeSheetOfRepeats(path, R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                               "<!--" + QByteArray(length, 'c') + "-->", count, {});
}

// The hostile files the tests and the benchmarks read, each refused in
// bounded memory and time. Small workbooks that ask for 100 million
// characters of text or more: a format code longer than the office programs
// allow is refused as such, the others by the text budget. Files of a few
// hundred kilobytes whose document type declares an entity named hundreds of
// thousands of times, in each kind of part and in an XML import file (the
// length is the entity's, the count its references), and workbooks of a few
// hundred bytes whose document type names a parameter entity 100,000 times.
// Codes that each compile to hundreds of pieces; a sheet part of more empty
// rows than a sheet has, or of one empty cell listed millions of times; one
// of 280 MB of comments; a shared string of 67 million characters.
struct TAmplifier {
    const char *Name;
    bool (*Write)(const QString &path, int length, int cells);
    int Length;
    int Cells;
    const char *Refusal; // what the refusal says
    // The most memory its refusal may take.
    qint64 Memory = 512LL << 20;
};
// Test names and failures show the file's name, not the bytes of the case.
inline void PrintTo(const TAmplifier &book, std::ostream *out) {
    *out << book.Name;
}
inline const TAmplifier kAmplifiers[] = {
    {"format.xlsx", writeFormatAmplifier, 100'000, 10'000, "длиннее допустимых 255"},
    {"format254.xlsx", writeFormatAmplifier, 254, 400'000, "слишком много текста"},
    {"string.xlsx", writeStringAmplifier, 32'767, 4'000, "слишком много текста"},
    {"format.xls", writeXlsFormatAmplifier, 254, 400'000, "слишком много текста"},
    {"string.xls", writeXlsStringAmplifier, 32'767, 16'000, "слишком много текста"},
    {"entity-strings.xlsx", writeEntityStrings, 4'000, 330'000, "DOCTYPE"},
    {"entity-sheet.xlsx", writeEntitySheet, 4'000, 330'000, "DOCTYPE"},
    {"entity-styles.xlsx", writeEntityStyles, 4'000, 330'000, "DOCTYPE"},
    {"entity-workbook.xlsx", writeEntityWorkbook, 4'000, 330'000, "DOCTYPE"},
    {"entity.xml", writeEntityXml, 4'000, 330'000, "DOCTYPE"},
    {"parameter-strings.xlsx", writeParameterEntityStrings, 4'000, 100'000, "DOCTYPE", 100LL << 20},
    {"parameter-sheet.xlsx", writeParameterEntitySheet, 4'000, 100'000, "DOCTYPE", 100LL << 20},
    {"parameter-styles.xlsx", writeParameterEntityStyles, 4'000, 100'000, "DOCTYPE", 100LL << 20},
    {"parameter.xml", writeParameterEntityXml, 4'000, 100'000, "DOCTYPE", 100LL << 20},
    {"shared-string.xlsx", writeLongSharedString, 67'108'800, 1, "строка 1 длиннее 32767 символов",
     150LL << 20},
    {"distinct-formats.xlsx", writeDistinctFormats, 255, 65'536, "форматы чисел книги слишком"},
    {"rows.xlsx", writeEmptyRows, 0, 1'100'000, "больше 1048576 строк"},
    {"cells.xlsx", writeRepeatedCell, 0, 4'100'000, "больше 4000000 ячеек"},
    {"comments.xlsx", writeComments, 1'000, 280'000, "больше чем в 268435456 байт"},
};

// Reads a file of the table as the import window reads its kind: an XML
// file into a grid, a workbook into a sheet.
inline TReadResult readHostileFile(const QString &path, QString &error) {
    if (path.endsWith(QLatin1String(".xml"))) {
        QByteArray data;
        TImportGrid grid;
        return ReadImportFile(path, data, error)
                   ? ReadXmlIntoGrid(grid, data, TXmlImportNames(), error)
                   : TReadResult::Refused;
    }
    TSheet sheet;
    return ReadSpreadsheet(path, sheet, error);
}
