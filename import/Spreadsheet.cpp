#include "import/Spreadsheet.h"

#include "common/Codecs.h"
#include "common/SafeFile.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cmath>

namespace {

// Reads one part of the zip, refusing one that unpacks beyond the limit
// whatever its header claims. False when missing or too large.
bool readPart(QuaZip &zip, const QString &name, QByteArray &data, QString &error,
              qint64 maxSize = kMaxXlsxPartSize) {
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("часть %1 не читается").arg(name);
        return false;
    }
    data.clear();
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

// Texts of the shared-string table, rich runs joined.
QStringList sharedStrings(const QByteArray &data) {
    QStringList strings;
    QXmlStreamReader xml(data);
    QString current;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.name() == u"t" && inItem) {
                current += xml.readElementText();
            } else if (xml.name() == u"rPh") {
                xml.skipCurrentElement(); // phonetic hints are not cell text
            }
        } else if (xml.isEndElement() && xml.name() == u"si") {
            strings.append(current);
            inItem = false;
        }
    }
    return strings;
}

enum class DateKind { None, Date, DateTime, Time };

DateKind kindOfFormatCode(const QString &code) {
    QString plain;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('[')) {
            const int end = code.indexOf(QLatin1Char(']'), i);
            i = end < 0 ? code.size() : end;
        } else if (!quoted)
            plain += c.toLower();
    }
    const bool date = plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'));
    const bool time = plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s'));
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

DateKind kindOfBuiltinFormat(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if (id == 22)
        return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    return DateKind::None;
}

// The date kind of every cell style (index into cellXfs).
std::vector<DateKind> styleDateKinds(const QByteArray &data) {
    std::vector<DateKind> kinds;
    QHash<int, DateKind> custom;
    QXmlStreamReader xml(data);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            if (xml.name() == u"numFmt")
                custom.insert(attrs.value(QLatin1StringView("numFmtId")).toInt(),
                              kindOfFormatCode(attrs.value(QLatin1StringView("formatCode")).toString()));
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = attrs.value(QLatin1StringView("numFmtId")).toInt();
                kinds.push_back(custom.contains(id) ? custom.value(id) : kindOfBuiltinFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return kinds;
}

QString numberText(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 15);
}

// A serial day number of the 1900 system shown as the cell's format shows it.
QString serialText(double serial, DateKind kind) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return numberText(serial);
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 ms = std::llround(serial * 86400000.0);
    const QDateTime at = base.addMSecs(ms);
    switch (kind) {
    case DateKind::Date:
        return at.toString(QStringLiteral("dd.MM.yyyy"));
    case DateKind::DateTime:
        return at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case DateKind::Time:
        return at.toString(QStringLiteral("hh:mm:ss"));
    case DateKind::None:
        break;
    }
    return numberText(serial);
}

// The path of the workbook's first sheet, from the workbook and its relations.
QString firstSheetPath(QuaZip &zip, QString &error) {
    QByteArray workbook;
    QByteArray relations;
    if (!readPart(zip, QStringLiteral("xl/workbook.xml"), workbook, error) ||
        !readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), relations, error))
        return QStringLiteral("xl/worksheets/sheet1.xml");
    QString id;
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd() && id.isEmpty()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet")
            for (const auto &a : xml.attributes())
                if (a.name() == u"id")
                    id = a.value().toString();
    }
    QXmlStreamReader rels(relations);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship" &&
            rels.attributes().value(QLatin1StringView("Id")) == id) {
            QString target = rels.attributes().value(QLatin1StringView("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// Cells beyond this many columns are refused rather than padded.
constexpr int kMaxSheetColumns = 16384;

} // namespace

bool ReadXlsxSheet(const QString &path, std::vector<QStringList> &rows, QString &error,
                   qint64 maxPartSize) {
    rows.clear();
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        error = QStringLiteral("файл не является книгой .xlsx (не zip-архив)");
        return false;
    }
    QByteArray data;
    QStringList strings;
    if (readPart(zip, QStringLiteral("xl/sharedStrings.xml"), data, error, maxPartSize))
        strings = sharedStrings(data);
    else if (!error.isEmpty())
        return false;
    std::vector<DateKind> styles;
    if (readPart(zip, QStringLiteral("xl/styles.xml"), data, error, maxPartSize))
        styles = styleDateKinds(data);
    else if (!error.isEmpty())
        return false;
    const QString sheet = firstSheetPath(zip, error);
    error.clear();
    if (!readPart(zip, sheet, data, error, maxPartSize)) {
        if (error.isEmpty())
            error = QStringLiteral("в книге нет листа");
        return false;
    }

    QXmlStreamReader xml(data);
    int width = 0;
    int rowIndex = -1;
    QStringList *row = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const int r = xml.attributes().value(QLatin1StringView("r")).toInt();
            rowIndex = r > 0 ? r - 1 : rowIndex + 1;
            if (rowIndex > 1048575) {
                error = QStringLiteral("слишком много строк");
                return false;
            }
            if (static_cast<int>(rows.size()) <= rowIndex)
                rows.resize(static_cast<std::size_t>(rowIndex) + 1);
            row = &rows[static_cast<std::size_t>(rowIndex)];
        } else if (xml.name() == u"c" && row) {
            const auto attrs = xml.attributes();
            int column = columnOfReference(attrs.value(QLatin1StringView("r")));
            if (column < 0)
                column = static_cast<int>(row->size());
            if (column >= kMaxSheetColumns) {
                error = QStringLiteral("слишком много колонок");
                return false;
            }
            const QString type = attrs.value(QLatin1StringView("t")).toString();
            const int style = attrs.value(QLatin1StringView("s")).toInt();
            QString value;
            QString inlineText;
            while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"v")
                    value = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == u"t")
                    inlineText += xml.readElementText();
            }
            QString text;
            if (type == u"s") {
                const int index = value.toInt();
                text = index >= 0 && index < strings.size() ? strings[index] : QString();
            } else if (type == u"inlineStr") {
                text = inlineText;
            } else if (type == u"b") {
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"str" || type == u"e" || value.isEmpty()) {
                text = value;
            } else {
                bool ok = false;
                const double number = value.toDouble(&ok);
                const DateKind kind = style >= 0 && style < static_cast<int>(styles.size())
                                          ? styles[static_cast<std::size_t>(style)]
                                          : DateKind::None;
                text = !ok ? value : kind == DateKind::None ? numberText(number)
                                                            : serialText(number, kind);
            }
            while (row->size() <= column)
                row->append(QString());
            (*row)[column] = text;
            width = std::max(width, column + 1);
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("лист книги испорчен: %1").arg(xml.errorString());
        return false;
    }
    for (QStringList &r : rows)
        while (r.size() < width)
            r.append(QString());
    return true;
}

bool ReadXlsSheet(const QString &path, std::vector<QStringList> &rows, QString &error) {
    rows.clear();
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &handle);
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        error = QStringLiteral("файл не читается как книга .xls (код FreeXL %1)").arg(rc);
        return false;
    }
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    rc = freexl_select_active_worksheet(handle, 0);
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle, &rowCount, &columnCount);
    if (rc != FREEXL_OK) {
        freexl_close(handle);
        error = QStringLiteral("лист книги .xls не читается (код FreeXL %1)").arg(rc);
        return false;
    }
    rows.reserve(rowCount);
    for (unsigned int r = 0; r < rowCount; ++r) {
        QStringList row;
        row.reserve(columnCount);
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell;
            QString text;
            if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK) {
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = numberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_DATE: {
                    const QDate date = QDate::fromString(QString::fromUtf8(cell.value.text_value),
                                                         QStringLiteral("yyyy-MM-dd"));
                    text = date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy"))
                                          : QString::fromUtf8(cell.value.text_value);
                    break;
                }
                case FREEXL_CELL_DATETIME: {
                    const QDateTime at =
                        QDateTime::fromString(QString::fromUtf8(cell.value.text_value),
                                              QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                    text = at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                        : QString::fromUtf8(cell.value.text_value);
                    break;
                }
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
            }
            row.append(text);
        }
        rows.push_back(std::move(row));
    }
    freexl_close(handle);
    return true;
}

bool ReadSpreadsheet(const QString &path, std::vector<QStringList> &rows, QString &error) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return ReadXlsxSheet(path, rows, error);
    return ReadXlsSheet(path, rows, error);
}

QString CharactersOutsideCp1251(const QString &text) {
    QString lost;
    QSet<char16_t> seen;
    for (QChar c : text)
        if (unicodeToCp1251(c.unicode()) < 0 && !seen.contains(c.unicode())) {
            seen.insert(c.unicode());
            lost += c;
        }
    return lost;
}

bool WriteCsvCopy(const QString &path, const std::vector<QStringList> &rows,
                  const QString &separator, QString &error) {
    TSafeFile file(path);
    for (const QStringList &row : rows)
        file.Write(WideToAnsi(row.join(separator)) + "\r\n");
    if (!file.Commit()) {
        error = file.ErrorText();
        return false;
    }
    return true;
}
