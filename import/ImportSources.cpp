#include "import/ImportSources.h"

#include <QDomDocument>
#include <QHash>
#include <QRegularExpression>

QStringList SplitCsvLine(const QString &line, const QString &separator) {
    QStringList pieces;
    if (separator.isEmpty()) {
        if (!line.isEmpty())
            pieces.append(line);
        return pieces;
    }
    qsizetype pos = 0;
    while (pos < line.size()) {
        const qsizetype at = line.indexOf(separator, pos);
        if (at < 0) {
            pieces.append(line.mid(pos));
            break;
        }
        pieces.append(line.mid(pos, at - pos));
        pos = at + separator.size();
    }
    return pieces;
}

QString HeaderLabel(const QStringList &headerMenu, const QString &piece) {
    for (qsizetype i = 0; i < headerMenu.size(); ++i)
        if (headerMenu[i].compare(piece, Qt::CaseInsensitive) == 0)
            return i + 1 < headerMenu.size() ? headerMenu[i + 1] : QString();
    return {};
}

namespace {

QString trimLeadingBlanks(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return i ? text.mid(i) : text;
}

void reportProgress(const TImportProgress &progress, qsizetype index, qsizetype count) {
    if (progress)
        progress(count > 1 ? static_cast<int>(100 * index / (count - 1)) : 100);
}

void ensureColumns(TImportGrid &grid, int columns) {
    if (grid.ColCount() < columns)
        grid.SetColCount(columns);
}

// The header pieces name columns 2 on; a piece the menu knows gets its label.
void putHeader(TImportGrid &grid, const QStringList &pieces, const QStringList &headerMenu) {
    ensureColumns(grid, kImportFirstDataColumn + static_cast<int>(pieces.size()));
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const int column = kImportFirstDataColumn + static_cast<int>(k);
        grid.SetCell(column, 0, pieces[k]);
        const QString label = HeaderLabel(headerMenu, pieces[k]);
        if (!label.isEmpty())
            grid.SetCell(column, kImportLabelRow, label);
    }
}

void putDataRow(TImportGrid &grid, int row, int number, const QStringList &pieces,
                bool trimBlanks) {
    if (grid.RowCount() <= row)
        grid.SetRowCount(row + 1);
    ensureColumns(grid, kImportFirstDataColumn + static_cast<int>(pieces.size()));
    grid.SetCell(0, row, QString());
    grid.SetCell(1, row, QString::number(number));
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const int column = kImportFirstDataColumn + static_cast<int>(k);
        grid.SetCell(column, row, trimBlanks ? trimLeadingBlanks(pieces[k]) : pieces[k]);
        grid.SetCell(column, 1, QString::number(column - 1));
    }
}

} // namespace

void ReadCsvIntoGrid(TImportGrid &grid, const QStringList &lines, const QString &separator,
                     const QStringList &headerMenu, int &rowOffset,
                     const TImportProgress &progress) {
    if (lines.isEmpty())
        return;
    putHeader(grid, SplitCsvLine(lines[0], separator), headerMenu);
    grid.SetRowCount(std::max(grid.RowCount(), rowOffset + static_cast<int>(lines.size()) + 3));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        putDataRow(grid, rowOffset + static_cast<int>(i) + 3, static_cast<int>(i) + 1,
                   SplitCsvLine(lines[i], separator), true);
        reportProgress(progress, i, lines.size());
    }
    rowOffset = grid.RowCount();
}

void ReadSheetIntoGrid(TImportGrid &grid, const std::vector<QStringList> &rows,
                       const QStringList &headerMenu, int &rowOffset,
                       const TImportProgress &progress) {
    if (rows.empty())
        return;
    putHeader(grid, rows[0], headerMenu);
    grid.SetRowCount(std::max(grid.RowCount(), rowOffset + static_cast<int>(rows.size()) + 2));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        putDataRow(grid, rowOffset + static_cast<int>(i) + 2, static_cast<int>(i), rows[i], false);
        reportProgress(progress, static_cast<qsizetype>(i), static_cast<qsizetype>(rows.size()));
    }
    rowOffset = grid.RowCount();
}

namespace {

// An element whose content is text only. The parser drops text that is only
// white space, so an element without child elements counts as one too.
bool isTextElement(const QDomElement &element) {
    return element.firstChildElement().isNull();
}

QString localName(const QDomNode &node) {
    const QString name = node.localName();
    return name.isEmpty() ? node.nodeName().section(QLatin1Char(':'), -1) : name;
}

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

class XmlGridReader {
public:
    XmlGridReader(TImportGrid &grid, const TXmlImportNames &names, QStringList *trace)
        : grid_(grid), names_(names), trace_(trace) {
        grid_.Reset(3, 2);
    }

    void Walk(const QDomDocument &document, const TImportProgress &progress) {
        const QDomNodeList top = document.childNodes();
        for (int i = 0; i < top.size(); ++i) {
            reportProgress(progress, i, top.size());
            const QDomElement element = top.at(i).toElement();
            if (!element.isNull())
                upperLevel(element, 0);
        }
    }

private:
    // Levels 0 and 1: record starts, text elements by their own name.
    void upperLevel(const QDomElement &element, int level) {
        if (sameName(localName(element), names_.Record)) {
            recordRow_ = highestRow_ + 1;
            highestRow_ = recordRow_;
            if (grid_.RowCount() <= recordRow_)
                grid_.SetRowCount(recordRow_ + 1);
            grid_.SetCell(1, recordRow_, QString::number(++records_));
        }
        if (isTextElement(element)) {
            add(localName(element), element);
            return;
        }
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            if (level == 0)
                upperLevel(child, 1);
            else
                fieldLevel(child);
        }
    }

    void fieldLevel(const QDomElement &element) {
        QString column = localName(element);
        if (sameName(column, names_.Field)) {
            const QString tag = element.attribute(names_.Tag);
            if (!tag.isEmpty())
                column += tag;
        }
        if (isTextElement(element)) {
            traceElement(2, column);
            add(column, element);
            return;
        }
        traceElement(3, column);
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            QString name = localName(child);
            QString sub = column + QLatin1Char('-') + name;
            if (sameName(name, names_.Subfield)) {
                const QString code = child.attribute(names_.Code);
                if (!code.isEmpty())
                    sub += code;
            }
            if (isTextElement(child)) {
                traceElement(3, sub);
                add(sub, child);
            }
        }
    }

    void traceElement(int level, const QString &column) {
        if (trace_)
            trace_->append(
                QStringLiteral("Element%1-%2 стр. %3").arg(level).arg(column).arg(recordRow_));
    }

    int columnOf(const QString &name) {
        const QString key = name.toCaseFolded();
        const auto found = columns_.constFind(key);
        if (found != columns_.constEnd())
            return *found;
        const int column = std::max(grid_.ColCount(), kImportFirstDataColumn);
        grid_.SetColCount(column + 1);
        columns_.insert(key, column);
        return column;
    }

    // The element's first non-empty line goes into its column in the record's
    // row, or below it into the first empty cell; the column is named and
    // numbered even when the element gives no line.
    void add(const QString &name, const QDomElement &element) {
        const int column = columnOf(name);
        QString text = element.text();
        text.replace(QChar(0x1F), QChar('\r')).replace(QChar(0x1E), QChar('\n'));
        QString line;
        for (const QString &piece : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            if (!piece.isEmpty()) {
                line = piece;
                break;
            }
        if (!line.isEmpty()) {
            int row = recordRow_;
            while (row < grid_.RowCount() && !grid_.Cell(column, row).isEmpty())
                ++row;
            if (grid_.RowCount() <= row)
                grid_.SetRowCount(row + 1);
            grid_.SetCell(column, row, line);
            highestRow_ = std::max(highestRow_, row);
        }
        grid_.SetCell(column, 1, QString::number(column - 1));
        grid_.SetCell(column, 0, name);
    }

    TImportGrid &grid_;
    const TXmlImportNames &names_;
    QStringList *trace_;
    QHash<QString, int> columns_;
    int recordRow_ = kImportFirstDataRow;
    int highestRow_ = kImportLabelRow;
    int records_ = 0;
};

} // namespace

bool ReadXmlIntoGrid(TImportGrid &grid, const QByteArray &data, const TXmlImportNames &names,
                     QString &error, const TImportProgress &progress, QStringList *trace) {
    grid.Reset(3, 3);
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(data, true, &message, &line, &column)) {
        error = QStringLiteral("%1 (строка %2, позиция %3)").arg(message).arg(line).arg(column);
        return false;
    }
    XmlGridReader reader(grid, names, trace);
    reader.Walk(document, progress);
    return true;
}
