#include "import/Spreadsheet.h"

#include "common/Codecs.h"
#include "common/SafeFile.h"
#include "import/ImportLimits.h"
#include "import/ImportXml.h"
#include "import/NumberFormats.h"
#include "import/XlsRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <new>
#include <string>

namespace {

// The last row a workbook may have.
constexpr qint64 kSheetRowLimit = 1048576;

// Reads one part of the zip whole, refusing one that unpacks beyond the
// limit whatever its header claims. The room is taken once, for the size the
// header gives within the limit, so that a large part is not copied as it
// grows. False when missing or too large.
bool readPart(QuaZip &zip, const QString &name, QByteArray &data, QString &error,
              qint64 maxSize = kMaxImportFileSize) {
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("часть %1 не читается").arg(name);
        return false;
    }
    data.clear();
    data.reserve(std::clamp<qint64>(file.usize(), 0, maxSize));
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            error = QStringLiteral("часть %1 не читается").arg(name);
            return false;
        }
        if (n == 0)
            break;
        if (data.size() + n > maxSize) {
            error = QStringLiteral("часть %1 больше %2 байт").arg(name).arg(maxSize);
            return false;
        }
        data.append(buffer, n);
    }
    return true;
}

// Column index (from 0) of a cell reference such as "AB12"; -1 without letters.
int columnOfReference(QStringView reference) {
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        column = column * 26 + (u - 'A' + 1);
        if (++letters > 4)
            return -1;
    }
    return letters ? column - 1 : -1;
}

// Whether the reader refused a part read whole (a declaration, an encoding it
// does not read, a piece longer than a workbook holds); the refusal, naming
// the part, in error when it did.
bool partRefused(const TImportXmlReader &xml, const QString &part, QString &error) {
    if (!xml.DeclarationRefused() && !xml.PieceTooLong())
        return false;
    error = QStringLiteral("часть %1: %2").arg(part, xml.errorString());
    return true;
}

// A part of the zip as the XML reader pulls it: never more than the limit in
// all, so that a part that unpacks to gigabytes of what no count covers
// (white space, comments, elements that are no cells) cannot keep the read
// busy. (The reader itself takes no piece longer than
// kMaxWorkbookPieceBytes.)
class PartStream : public QIODevice {
public:
    PartStream(QIODevice &part, qint64 limit) : part_(part), limit_(limit) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool TooLarge() const { return tooLarge_; }
    // Whether the zip could not unpack the part.
    bool Failed() const { return failed_; }
    // The bytes unpacked so far.
    qint64 Taken() const { return taken_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override {
        const qint64 room = std::min(size, limit_ - taken_);
        if (room <= 0) {
            if (part_.atEnd())
                return 0;
            tooLarge_ = true;
            return -1;
        }
        const qint64 n = part_.read(data, room);
        if (n > 0)
            taken_ += n;
        failed_ = failed_ || n < 0;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &part_;
    qint64 limit_;
    qint64 taken_ = 0;
    bool tooLarge_ = false;
    bool failed_ = false;
};

// Reads the next token of a part read whole, asking the progress first (at
// nought: the share of the read it shows follows the sheet) so that a stop
// is answered while any part is read. False when the progress asked to stop.
bool nextToken(TImportXmlReader &xml, TReadProgressStep &step) {
    if (!step(0, 1))
        return false;
    xml.readNext();
    return true;
}

// Texts of the shared-string table, rich runs joined, read from the zip as a
// stream of at most maxSize bytes. A table of more strings than a sheet may
// have cells is refused: each costs room even when it is empty. A string is
// refused as it grows past what a cell holds, its text read no further.
TReadResult sharedStrings(QuaZip &zip, QStringList &strings, QString &error, qint64 maxSize,
                          TReadProgressStep &step) {
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    if (!zip.setCurrentFile(part, QuaZip::csInsensitive))
        return TReadResult::Read;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("часть %1 не читается").arg(part);
        return TReadResult::Refused;
    }
    PartStream stream(file, maxSize);
    TImportXmlReader xml(&stream, kMaxWorkbookPieceBytes);
    QString current;
    bool inItem = false;
    const auto tooLong = [&] {
        error = QStringLiteral("в таблице строк книги строка %1 длиннее %2 символов")
                    .arg(strings.size() + 1)
                    .arg(kMaxCellCharacters);
        error += xml.PieceTooLong()
                     ? QStringLiteral(" (её текст длиннее %1 байт)").arg(kMaxWorkbookPieceBytes)
                     : QStringLiteral(" (%1 символов)").arg(current.size());
        error +=
            QStringLiteral("; ячейка книги вмещает не больше %1 символов").arg(kMaxCellCharacters);
        return TReadResult::Refused;
    };
    while (!xml.atEnd()) {
        if (!nextToken(xml, step))
            return TReadResult::Stopped;
        if (xml.isStartElement()) {
            if (xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.name() == u"t" && inItem) {
                current += xml.readElementText(kMaxCellCharacters - current.size());
                if (current.size() > kMaxCellCharacters || xml.PieceTooLong())
                    return tooLong();
            } else if (xml.name() == u"rPh") {
                xml.skipCurrentElement(); // phonetic hints are not cell text
            }
        } else if (xml.isEndElement() && xml.name() == u"si") {
            if (strings.size() >= kMaxImportCells) {
                error =
                    QStringLiteral("в таблице строк книги больше %1 строк").arg(kMaxImportCells);
                return TReadResult::Refused;
            }
            strings.append(current);
            inItem = false;
        }
    }
    if (stream.Failed()) {
        error = QStringLiteral("часть %1 не читается").arg(part);
        return TReadResult::Refused;
    }
    if (stream.TooLarge()) {
        error = QStringLiteral("часть %1 больше %2 байт").arg(part).arg(maxSize);
        return TReadResult::Refused;
    }
    return partRefused(xml, part, error) ? TReadResult::Refused : TReadResult::Read;
}

// The format id of every cell style (index into cellXfs), and the number
// formats of the workbook that a style names: the formats come first in the
// part, so it is read twice, and a code no style names takes no room.
TReadResult readStyles(const QByteArray &data, TNumberFormats &formats, std::vector<int> &styles,
                       QString &error, TReadProgressStep &step) {
    const QString part = QStringLiteral("xl/styles.xml");
    {
        TImportXmlReader xml(data, kMaxWorkbookPieceBytes);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            if (!nextToken(xml, step))
                return TReadResult::Stopped;
            if (xml.isStartElement()) {
                if (xml.name() == u"cellXfs")
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == u"xf" && styles.size() < kMaxWorkbookStyles)
                    styles.push_back(xml.attributes().value(QLatin1StringView("numFmtId")).toInt());
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        if (partRefused(xml, part, error))
            return TReadResult::Refused;
    }
    const QSet<int> named(styles.begin(), styles.end());
    TImportXmlReader xml(data, kMaxWorkbookPieceBytes);
    while (!xml.atEnd()) {
        if (!nextToken(xml, step))
            return TReadResult::Stopped;
        if (xml.isStartElement() && xml.name() == u"numFmt") {
            const auto attrs = xml.attributes();
            const int id = attrs.value(QLatin1StringView("numFmtId")).toInt();
            if (named.contains(id))
                formats.Define(id, attrs.value(QLatin1StringView("formatCode")).toString());
        }
    }
    return partRefused(xml, part, error) ? TReadResult::Refused : TReadResult::Read;
}

// The path of the sheet the workbook marks active (its bookView's active
// tab, an index into its sheets), the first when none is marked, from the
// workbook and its relations; and whether its dates count from 1904.
// A part the reader refuses (a document type, a piece longer than a workbook
// holds) refuses the workbook, with the reason in error.
TReadResult activeSheetPath(QuaZip &zip, bool &date1904, QString &path, QString &error,
                            TReadProgressStep &step) {
    path = QStringLiteral("xl/worksheets/sheet1.xml");
    QByteArray workbook;
    QByteArray relations;
    if (!readPart(zip, QStringLiteral("xl/workbook.xml"), workbook, error) ||
        !readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), relations, error))
        return TReadResult::Read;
    QStringList ids;
    qsizetype active = 0;
    bool viewSeen = false;
    TImportXmlReader xml(workbook, kMaxWorkbookPieceBytes);
    while (!xml.atEnd()) {
        if (!nextToken(xml, step))
            return TReadResult::Stopped;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const auto value = xml.attributes().value(QLatin1StringView("date1904"));
            date1904 = value == u"1" || value == u"true";
        } else if (xml.name() == u"workbookView" && !viewSeen) {
            viewSeen = true;
            active = xml.attributes().value(QLatin1StringView("activeTab")).toLongLong();
        } else if (xml.name() == u"sheet" &&
                   static_cast<std::size_t>(ids.size()) < kMaxWorkbookSheets) {
            QString id;
            for (const auto &a : xml.attributes())
                if (a.name() == u"id")
                    id = a.value().toString();
            ids.append(id);
        }
    }
    if (partRefused(xml, QStringLiteral("xl/workbook.xml"), error))
        return TReadResult::Refused;
    if (ids.isEmpty())
        return TReadResult::Read;
    const QString id = ids[active >= 0 && active < ids.size() ? active : 0];
    TImportXmlReader rels(relations, kMaxWorkbookPieceBytes);
    while (!rels.atEnd()) {
        if (!nextToken(rels, step))
            return TReadResult::Stopped;
        if (rels.isStartElement() && rels.name() == u"Relationship" &&
            rels.attributes().value(QLatin1StringView("Id")) == id) {
            const QString target = rels.attributes().value(QLatin1StringView("Target")).toString();
            path = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                       : QStringLiteral("xl/") + target;
            return TReadResult::Read;
        }
    }
    return partRefused(rels, QStringLiteral("xl/_rels/workbook.xml.rels"), error)
               ? TReadResult::Refused
               : TReadResult::Read;
}

// Puts cells into a sheet as a reader meets them, in any order, counting
// them and the characters of their texts. A cell outside the sheet, a sheet
// larger than the import takes, more cells or more characters than it takes,
// a cell of more characters than a cell holds refuse the read before the
// cell takes room. Every cell met counts, an empty one and one listed again
// too: no sheet of the size the import takes lists more. A cell met left of
// one its row holds already is appended all the same and its row put in
// order once, by Finish, so that a row listed right to left costs no more
// than one listed left to right.
class SheetCells {
public:
    explicit SheetCells(TSheet &sheet) : sheet_(sheet) {}

    bool Put(qint64 row, qint64 column, QString text, QString &error) {
        if (row < 0 || row >= kSheetRowLimit || column < 0 || column >= kMaxImportColumns) {
            error = QStringLiteral("ячейка за пределами листа: строка %1, колонка %2")
                        .arg(row + 1)
                        .arg(column + 1);
            return false;
        }
        const qint64 rows = std::max<qint64>(static_cast<qint64>(sheet_.Rows.size()), row + 1);
        const qint64 columns = std::max<qint64>(sheet_.Columns, column + 1);
        if (!ImportTableFits(rows, columns)) {
            error = ImportTableRefusal(rows, columns);
            return false;
        }
        if (!TextFits(row, column, text.size(), error))
            return false;
        // A cell listed twice is kept twice until its row is put in order.
        if (++cells_ > kMaxImportCells) {
            error = QStringLiteral("на листе больше %1 ячеек").arg(kMaxImportCells);
            return false;
        }
        characters_ += text.size();
        sheet_.Rows.resize(static_cast<std::size_t>(rows));
        sheet_.Columns = static_cast<int>(columns);
        if (text.isEmpty())
            return true;
        TSheetRow &cells = sheet_.Rows[static_cast<std::size_t>(row)];
        if (!cells.empty() && cells.back().Column >= column &&
            (unordered_.empty() || unordered_.back() != static_cast<std::size_t>(row)))
            unordered_.push_back(static_cast<std::size_t>(row));
        cells.push_back({static_cast<int>(column), std::move(text)});
        return true;
    }

    // Whether a text of the length may still be made for the cell; the
    // characters counted so far, or the cell's, and the limit in error when
    // not.
    bool TextFits(qint64 row, qint64 column, qint64 characters, QString &error) const {
        if (characters > kMaxCellCharacters) {
            error = QStringLiteral("в ячейке %1 текст длиннее %2 символов (%3 символов); "
                                   "ячейка книги вмещает не больше %2 символов")
                        .arg(CellReference(row, column))
                        .arg(kMaxCellCharacters)
                        .arg(characters);
            return false;
        }
        if (characters_ + characters <= kMaxImportCharacters)
            return true;
        error = QStringLiteral("в ячейках листа слишком много текста: к ячейке %1 уже %2 "
                               "символов; предел: %3 символов")
                    .arg(CellReference(row, column))
                    .arg(characters_ + characters)
                    .arg(kMaxImportCharacters);
        return false;
    }

    // Puts the rows met out of order in column order; of a cell met twice
    // the last text counts.
    void Finish() {
        std::sort(unordered_.begin(), unordered_.end());
        unordered_.erase(std::unique(unordered_.begin(), unordered_.end()), unordered_.end());
        for (const std::size_t row : unordered_) {
            TSheetRow &cells = sheet_.Rows[row];
            std::stable_sort(
                cells.begin(), cells.end(),
                [](const TSheetCell &a, const TSheetCell &b) { return a.Column < b.Column; });
            std::size_t kept = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (kept > 0 && cells[kept - 1].Column == cells[i].Column)
                    cells[kept - 1] = std::move(cells[i]);
                else
                    cells[kept++] = std::move(cells[i]);
            }
            cells.resize(kept);
        }
        unordered_.clear();
    }

private:
    TSheet &sheet_;
    std::vector<std::size_t> unordered_;
    qint64 cells_ = 0;
    qint64 characters_ = 0;
};

} // namespace

QString TSheet::Text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(Rows.size()))
        return {};
    const TSheetRow &cells = Rows[static_cast<std::size_t>(row)];
    const auto at = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const TSheetCell &cell, int c) { return cell.Column < c; });
    return at != cells.end() && at->Column == column ? at->Text : QString();
}

QStringList TSheet::RowTexts(int row) const {
    QStringList texts;
    texts.reserve(Columns);
    for (int c = 0; c < Columns; ++c)
        texts.append(QString());
    if (row >= 0 && row < static_cast<int>(Rows.size()))
        for (const TSheetCell &cell : Rows[static_cast<std::size_t>(row)])
            if (cell.Column < Columns)
                texts[cell.Column] = cell.Text;
    return texts;
}

namespace {

TReadResult readXlsx(const QString &path, TSheet &sheet, QString &error,
                     const TReadProgress &progress, qint64 maxPartSize) {
    // The zip reads through a file of ours, whose position gives the progress.
    QFile packed(path);
    QuaZip zip(&packed);
    if (!zip.open(QuaZip::mdUnzip)) {
        error = QStringLiteral("файл не является книгой .xlsx (не zip-архив)");
        return TReadResult::Refused;
    }
    QStringList strings;
    TNumberFormats formats;
    std::vector<int> styles;
    TReadProgressStep step(progress);
    if (const TReadResult read = sharedStrings(zip, strings, error, maxPartSize, step);
        read != TReadResult::Read)
        return read;
    {
        QByteArray data;
        if (readPart(zip, QStringLiteral("xl/styles.xml"), data, error, maxPartSize)) {
            if (const TReadResult read = readStyles(data, formats, styles, error, step);
                read != TReadResult::Read)
                return read;
        } else if (!error.isEmpty()) {
            return TReadResult::Refused;
        }
    }
    bool date1904 = false;
    QString sheetPath;
    if (const TReadResult read = activeSheetPath(zip, date1904, sheetPath, error, step);
        read != TReadResult::Read)
        return read;
    formats.SetDate1904(date1904);
    error.clear();
    if (!zip.setCurrentFile(sheetPath, QuaZip::csInsensitive)) {
        error = QStringLiteral("в книге нет листа");
        return TReadResult::Refused;
    }
    QuaZipFile part(&zip);
    if (!part.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("часть %1 не читается").arg(sheetPath);
        return TReadResult::Refused;
    }
    PartStream stream(part, kMaxSheetPartSize);
    TImportXmlReader xml(&stream, kMaxWorkbookPieceBytes);
    SheetCells cells(sheet);
    // The sheet part's packed bytes run from here; the zip reads ahead in
    // blocks, so the position may pass their end by a block.
    const qint64 packedStart = packed.pos();
    const qint64 packedSize = std::max<qint64>(part.csize(), 1);
    // Reads the next token. The progress is asked at every one, so that a
    // stop is answered whatever the part holds. It follows the packed bytes,
    // which are really there, rather than what the part's header says it
    // unpacks to; or, when further, the bytes unpacked against the most a
    // part may unpack to, which a part packed small reaches first.
    const auto next = [&] {
        xml.readNext();
        const qint64 packedDone = std::min(packed.pos() - packedStart, packedSize);
        return step(
            std::max(packedDone * 1000 / packedSize, stream.Taken() * 1000 / kMaxSheetPartSize),
            1000);
    };
    const auto refused = [&sheet] {
        sheet = TSheet();
        return TReadResult::Refused;
    };
    const auto stopped = [&sheet] {
        sheet = TSheet();
        return TReadResult::Stopped;
    };
    qint64 rowIndex = -1;
    qint64 lastColumn = -1;
    // Every row met counts: a sheet lists each of its rows once.
    qint64 rowsMet = 0;
    while (!xml.atEnd()) {
        if (!next())
            return stopped();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            if (++rowsMet > kSheetRowLimit) {
                error = QStringLiteral("в листе книги больше %1 строк").arg(kSheetRowLimit);
                return refused();
            }
            bool ok = false;
            const qint64 r = xml.attributes().value(QLatin1StringView("r")).toLongLong(&ok);
            rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
            lastColumn = -1;
        } else if (xml.name() == u"c" && rowIndex >= 0) {
            const auto attrs = xml.attributes();
            qint64 column = columnOfReference(attrs.value(QLatin1StringView("r")));
            if (column < 0)
                column = lastColumn + 1;
            lastColumn = column;
            const QString type = attrs.value(QLatin1StringView("t")).toString();
            const int style = attrs.value(QLatin1StringView("s")).toInt();
            QString value;
            QString inlineText;
            bool hasValue = false;
            bool hasFormula = false;
            while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
                if (!next())
                    return stopped();
                if (xml.isStartElement() && xml.name() == u"v") {
                    value = xml.readElementText(kMaxCellCharacters);
                    hasValue = true;
                    // Read no further than a cell holds.
                    if (value.size() > kMaxCellCharacters) {
                        cells.TextFits(rowIndex, column, value.size(), error);
                        return refused();
                    }
                } else if (xml.isStartElement() && xml.name() == u"t") {
                    inlineText += xml.readElementText(kMaxCellCharacters - inlineText.size());
                    // An inline text of many runs is counted as it grows.
                    if (!cells.TextFits(rowIndex, column, inlineText.size(), error))
                        return refused();
                } else if (xml.isStartElement() && xml.name() == u"f") {
                    hasFormula = true;
                }
            }
            QString text;
            if (type == u"s") {
                bool ok = false;
                const qsizetype index = value.toLongLong(&ok);
                text = ok && index >= 0 && index < strings.size() ? strings[index] : QString();
            } else if (type == u"inlineStr") {
                text = inlineText;
            } else if (type == u"b") {
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"str" || type == u"e" || value.isEmpty()) {
                text = value;
            } else {
                bool ok = false;
                const double number = value.toDouble(&ok);
                const int format =
                    style >= 0 && style < static_cast<int>(styles.size()) ? styles[style] : 0;
                text = ok ? formats.Text(number, format) : value;
                if (!formats.Fault().isEmpty()) {
                    error = formats.Fault();
                    return refused();
                }
            }
            // A formula saved without its result: its value is not in the file.
            if (hasFormula && !hasValue && rowIndex < kSheetRowLimit &&
                column < kMaxImportColumns && sheet.Unread.size() < 1000)
                sheet.Unread.append(CellReference(rowIndex, column));
            if (!cells.Put(rowIndex, column, std::move(text), error))
                return refused();
        }
    }
    if (stream.TooLarge()) {
        error = QStringLiteral("часть %1 распаковывается больше чем в %2 байт")
                    .arg(sheetPath)
                    .arg(kMaxSheetPartSize);
        return refused();
    }
    if (xml.PieceTooLong()) {
        error = QStringLiteral("в листе книги (строка %1) текст или элемент длиннее %2 байт")
                    .arg(xml.lineNumber())
                    .arg(kMaxWorkbookPieceBytes);
        return refused();
    }
    if (xml.hasError()) {
        error = QStringLiteral("лист книги испорчен: %1").arg(xml.errorString());
        return refused();
    }
    cells.Finish();
    return TReadResult::Read;
}

TReadResult readXls(const QString &path, TSheet &sheet, QString &error,
                    const TReadProgress &progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return TReadResult::Refused;
    }
    if (file.size() > kMaxImportFileSize) {
        error = QStringLiteral("файл больше %1 байт (%2 байт)")
                    .arg(kMaxImportFileSize)
                    .arg(file.size());
        return TReadResult::Refused;
    }
    TXlsWorkbook book;
    QString reason;
    if (!ReadXlsWorkbook(file.readAll(), book, reason)) {
        error = book.TooLarge ? reason
                              : QStringLiteral("файл не читается как книга .xls: %1").arg(reason);
        return TReadResult::Refused;
    }
    // The used range: what the sheet says, and every cell that is there.
    qint64 rows = book.HasDimensions ? book.Rows : 0;
    qint64 columns = book.HasDimensions ? book.Columns : 0;
    for (const TXlsCell &cell : book.Cells) {
        rows = std::max<qint64>(rows, qint64(cell.Row) + 1);
        columns = std::max<qint64>(columns, qint64(cell.Column) + 1);
    }
    if (!ImportTableFits(rows, columns)) {
        error = ImportTableRefusal(rows, columns);
        return TReadResult::Refused;
    }
    sheet.Columns = static_cast<int>(columns);
    sheet.Rows.resize(static_cast<std::size_t>(rows));
    SheetCells cells(sheet);
    TReadProgressStep step(progress);
    const qint64 count = static_cast<qint64>(book.Cells.size());
    for (qint64 i = 0; i < count; ++i) {
        if (!step(i, count)) {
            sheet = TSheet();
            return TReadResult::Stopped;
        }
        const TXlsCell &cell = book.Cells[static_cast<std::size_t>(i)];
        if (cell.What == TXlsCell::Unread && sheet.Unread.size() < 1000)
            sheet.Unread.append(CellReference(cell.Row, cell.Column));
        QString text = book.CellText(cell);
        if (!book.Formats.Fault().isEmpty()) {
            error = book.Formats.Fault();
            sheet = TSheet();
            return TReadResult::Refused;
        }
        if (!cells.Put(cell.Row, cell.Column, std::move(text), error)) {
            sheet = TSheet();
            return TReadResult::Refused;
        }
    }
    cells.Finish();
    return TReadResult::Read;
}

// A read whose memory runs out is refused like any other: what it made so
// far is let go.
template <typename Read> TReadResult withinMemory(TSheet &sheet, QString &error, Read read) {
    try {
        sheet = TSheet();
        return read();
    } catch (const std::bad_alloc &) {
        sheet = TSheet();
        error = ImportMemoryRefusal();
        return TReadResult::Refused;
    }
}

} // namespace

TReadResult ReadXlsxSheet(const QString &path, TSheet &sheet, QString &error,
                          const TReadProgress &progress, qint64 maxPartSize) {
    return withinMemory(sheet, error,
                        [&] { return readXlsx(path, sheet, error, progress, maxPartSize); });
}

TReadResult ReadXlsSheet(const QString &path, TSheet &sheet, QString &error,
                         const TReadProgress &progress) {
    return withinMemory(sheet, error, [&] { return readXls(path, sheet, error, progress); });
}

TReadResult ReadSpreadsheet(const QString &path, TSheet &sheet, QString &error,
                            const TReadProgress &progress) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return ReadXlsxSheet(path, sheet, error, progress);
    return ReadXlsSheet(path, sheet, error, progress);
}

QString SheetReadNotes(const TSheet &sheet) {
    QStringList notes;
    if (!sheet.Unread.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(sheet.Unread.size(), 20);
        QString cells = sheet.Unread.mid(0, shown).join(QStringLiteral(", "));
        if (sheet.Unread.size() > shown)
            cells += QStringLiteral(" и другие");
        notes.append(QStringLiteral("Значения ячеек не прочитаны (формула сохранена без "
                                    "результата): %1. Эти ячейки в таблице пусты.")
                         .arg(cells));
    }
    return notes.join(QLatin1Char('\n'));
}

namespace {
// Adds the characters of the text that code page 1251 cannot hold and that
// are not seen yet.
void addOutsideCp1251(const QString &text, QSet<char16_t> &seen, QString &lost) {
    for (QChar c : text)
        if (unicodeToCp1251(c.unicode()) < 0 && !seen.contains(c.unicode())) {
            seen.insert(c.unicode());
            lost += c;
        }
}
} // namespace

QString CharactersOutsideCp1251(const QString &text) {
    QString lost;
    QSet<char16_t> seen;
    addOutsideCp1251(text, seen, lost);
    return lost;
}

TReadResult CharactersOutsideCp1251(const TSheet &sheet, QString &lost,
                                    const TReadProgress &progress) {
    lost.clear();
    QSet<char16_t> seen;
    TReadProgressStep step(progress);
    const qint64 rows = static_cast<qint64>(sheet.Rows.size());
    for (qint64 r = 0; r < rows; ++r) {
        if (!step(r, rows))
            return TReadResult::Stopped;
        for (const TSheetCell &cell : sheet.Rows[static_cast<std::size_t>(r)])
            addOutsideCp1251(cell.Text, seen, lost);
    }
    return TReadResult::Read;
}

TReadResult WriteCsvCopy(const QString &path, const TSheet &sheet, const QString &separator,
                         QString &error, const TReadProgress &progress) {
    // Left without its commit, the safe writer takes its temporary file away.
    TSafeFile file(path);
    TReadProgressStep step(progress);
    try {
        std::string lines;
        const qint64 rows = static_cast<qint64>(sheet.Rows.size());
        for (qint64 r = 0; r < rows; ++r) {
            if (!step(r, rows))
                return TReadResult::Stopped;
            lines += WideToAnsi(sheet.RowTexts(static_cast<int>(r)).join(separator));
            lines += "\r\n";
            if (lines.size() >= (1 << 20)) {
                if (!file.Write(lines))
                    break;
                lines.clear();
            }
        }
        file.Write(lines);
    } catch (const std::bad_alloc &) {
        error = ImportMemoryRefusal();
        return TReadResult::Refused;
    }
    if (!file.Commit()) {
        error = file.ErrorText();
        return TReadResult::Refused;
    }
    return TReadResult::Read;
}
