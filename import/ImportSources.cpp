#include "import/ImportSources.h"

#include "import/ImportXml.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <new>

bool ReadImportFile(const QString &path, QByteArray &data, QString &error, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    if (file.size() > maxSize) {
        error = QStringLiteral("файл больше %1 байт (%2 байт)").arg(maxSize).arg(file.size());
        return false;
    }
    try {
        data = file.readAll();
    } catch (const std::bad_alloc &) {
        data.clear();
        error = ImportMemoryRefusal();
        return false;
    }
    return true;
}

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

qsizetype CsvPieceCount(const QString &line, const QString &separator) {
    if (separator.isEmpty())
        return line.isEmpty() ? 0 : 1;
    qsizetype count = 0;
    qsizetype pos = 0;
    while (pos < line.size()) {
        const qsizetype at = line.indexOf(separator, pos);
        ++count;
        if (at < 0)
            break;
        pos = at + separator.size();
    }
    return count;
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

// The header pieces name columns 2 on; a piece the menu knows gets its label.
void putHeader(TImportGrid &grid, const QStringList &pieces, const QStringList &headerMenu) {
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const int column = kImportFirstDataColumn + static_cast<int>(k);
        grid.SetCell(column, 0, pieces[k]);
        const QString label = HeaderLabel(headerMenu, pieces[k]);
        if (!label.isEmpty())
            grid.SetCell(column, kImportLabelRow, label);
    }
}

// Column numbers (the column's index minus 1) in row 1 up to a column.
void numberColumns(TImportGrid &grid, int &numbered, int upTo) {
    for (; numbered < upTo; ++numbered)
        grid.SetCell(numbered, 1, QString::number(numbered - 1));
}

void startDataRow(TImportGrid &grid, int row, int number) {
    grid.SetCell(0, row, QString());
    grid.SetCell(1, row, QString::number(number));
}

// Whether a grid of the size fits; the reason in error when not.
bool gridFits(qint64 rows, qint64 columns, QString &error) {
    if (ImportGridFits(rows, columns))
        return true;
    error = ImportGridRefusal(rows, columns);
    return false;
}

// Fills the grid through fill, which returns how it ended; a fill that does
// not end Read, or whose memory runs out, leaves the grid as it was.
template <typename Fill> TReadResult fillGrid(TImportGrid &grid, QString &error, Fill fill) {
    const TImportGrid::Saved saved = grid.Save();
    try {
        const TReadResult result = fill();
        if (result != TReadResult::Read)
            grid.Restore(saved);
        return result;
    } catch (const std::bad_alloc &) {
        grid.Restore(saved);
        error = ImportMemoryRefusal();
        return TReadResult::Refused;
    }
}

// The size of the grid once the sheet's rows are read into it from rowOffset.
std::pair<qint64, qint64> gridWithSheet(const TImportGrid &grid, const TSheet &sheet,
                                        int rowOffset) {
    return {std::max<qint64>(grid.RowCount(),
                             qint64(rowOffset) + static_cast<qint64>(sheet.Rows.size()) + 2),
            std::max<qint64>(grid.ColCount(), qint64(kImportFirstDataColumn) + sheet.Columns)};
}

} // namespace

TReadResult ReadCsvIntoGrid(TImportGrid &grid, const QStringList &lines, const QString &separator,
                            const QStringList &headerMenu, int &rowOffset, QString &error,
                            const TReadProgress &progress) {
    if (lines.isEmpty())
        return TReadResult::Read;
    qsizetype widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, CsvPieceCount(line, separator));
    const qint64 rows = std::max<qint64>(grid.RowCount(), qint64(rowOffset) + lines.size() + 3);
    const qint64 columns = std::max<qint64>(grid.ColCount(), kImportFirstDataColumn + widest);
    if (!gridFits(rows, columns, error))
        return TReadResult::Refused;
    const TReadResult result = fillGrid(grid, error, [&] {
        grid.SetColCount(static_cast<int>(columns));
        grid.SetRowCount(static_cast<int>(rows));
        putHeader(grid, SplitCsvLine(lines[0], separator), headerMenu);
        TReadProgressStep step(progress);
        int numbered = kImportFirstDataColumn;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!step(i, lines.size() - 1))
                return TReadResult::Stopped;
            const int row = rowOffset + static_cast<int>(i) + 3;
            startDataRow(grid, row, static_cast<int>(i) + 1);
            const QStringList pieces = SplitCsvLine(lines[i], separator);
            for (qsizetype k = 0; k < pieces.size(); ++k)
                grid.SetCell(kImportFirstDataColumn + static_cast<int>(k), row,
                             trimLeadingBlanks(pieces[k]));
            numberColumns(grid, numbered, kImportFirstDataColumn + static_cast<int>(pieces.size()));
        }
        return TReadResult::Read;
    });
    if (result == TReadResult::Read)
        rowOffset = grid.RowCount();
    return result;
}

bool SheetFitsGrid(const TImportGrid &grid, const TSheet &sheet, int rowOffset, QString &error) {
    const auto [rows, columns] = gridWithSheet(grid, sheet, rowOffset);
    return gridFits(rows, columns, error);
}

TReadResult ReadSheetIntoGrid(TImportGrid &grid, const TSheet &sheet, const QStringList &headerMenu,
                              int &rowOffset, QString &error, const TReadProgress &progress) {
    const qsizetype count = static_cast<qsizetype>(sheet.Rows.size());
    if (count == 0)
        return TReadResult::Read;
    // Named, not bound: a lambda of the older compilers cannot capture a binding.
    const std::pair<qint64, qint64> size = gridWithSheet(grid, sheet, rowOffset);
    const qint64 rows = size.first;
    const qint64 columns = size.second;
    if (!gridFits(rows, columns, error))
        return TReadResult::Refused;
    const TReadResult result = fillGrid(grid, error, [&] {
        grid.SetColCount(static_cast<int>(columns));
        grid.SetRowCount(static_cast<int>(rows));
        putHeader(grid, sheet.RowTexts(0), headerMenu);
        TReadProgressStep step(progress);
        int numbered = kImportFirstDataColumn;
        for (qsizetype i = 1; i < count; ++i) {
            if (!step(i, count - 1))
                return TReadResult::Stopped;
            const int row = rowOffset + static_cast<int>(i) + 2;
            startDataRow(grid, row, static_cast<int>(i));
            for (const TSheetCell &cell : sheet.Rows[static_cast<std::size_t>(i)])
                grid.SetCell(kImportFirstDataColumn + cell.Column, row, cell.Text);
            numberColumns(grid, numbered, kImportFirstDataColumn + sheet.Columns);
        }
        return TReadResult::Read;
    });
    if (result == TReadResult::Read)
        rowOffset = grid.RowCount();
    return result;
}

namespace {

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Walks the document once with a stream reader. Elements count by level: the
// document element is level 0, its children level 1 (where records start),
// theirs level 2 (fields) and level 3 (subfields); deeper ones give nothing.
// Whether an element holds only text is known at its end, so its text is
// kept until then; once a child element shows up, the text is dropped.
class XmlGridReader {
public:
    XmlGridReader(TImportGrid &grid, const TXmlImportNames &names, QStringList *trace,
                  QString &error)
        : grid_(grid), names_(names), trace_(trace), error_(error) {
        grid_.Reset(3, 2);
    }

    TReadResult Read(const QByteArray &data, const TReadProgress &progress) {
        TImportXmlReader xml(data);
        TReadProgressStep step(progress);
        while (!xml.atEnd()) {
            // Asked at every token: a file may hold little but comments or
            // white space between its elements.
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (!step(xml.characterOffset(), data.size()))
                return TReadResult::Stopped;
            switch (token) {
            case QXmlStreamReader::StartElement:
                if (open_.size() >= static_cast<std::size_t>(kMaxXmlDepth)) {
                    error_ = QStringLiteral("элементы вложены глубже %1 уровней (строка %2)")
                                 .arg(kMaxXmlDepth)
                                 .arg(xml.lineNumber());
                    return TReadResult::Refused;
                }
                if (!start(xml))
                    return TReadResult::Refused;
                break;
            case QXmlStreamReader::EndElement:
                if (!end())
                    return TReadResult::Refused;
                break;
            case QXmlStreamReader::Characters:
                if (!open_.empty() && open_.size() <= 4 && !open_.back().HasChild) {
                    open_.back().Text += xml.text();
                    open_.back().Cdata = open_.back().Cdata || xml.isCDATA();
                }
                break;
            default:
                break;
            }
        }
        putPending();
        if (xml.hasError()) {
            error_ = QStringLiteral("%1 (строка %2, позиция %3)")
                         .arg(xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber());
            return TReadResult::Refused;
        }
        return TReadResult::Read;
    }

private:
    struct Open {
        QString Column;
        bool HasChild = false;
        bool Cdata = false;
        QString Text;
    };

    bool start(const QXmlStreamReader &xml) {
        const std::size_t level = open_.size();
        if (level > 0 && !open_.back().HasChild) {
            open_.back().HasChild = true;
            open_.back().Text.clear();
            // A field element that holds elements: its subfields follow.
            if (level == 3)
                traceElement(3, open_.back().Column);
        }
        Open element;
        const QStringView name = xml.name();
        if (level <= 1) {
            element.Column = name.toString();
            if (sameName(name, names_.Record) && !startRecord())
                return false;
        } else if (level == 2) {
            element.Column = name.toString();
            if (sameName(name, names_.Field))
                element.Column += xml.attributes().value(names_.Tag);
        } else if (level == 3) {
            element.Column = open_.back().Column + QLatin1Char('-') + name.toString();
            if (sameName(name, names_.Subfield))
                element.Column += xml.attributes().value(names_.Code);
        }
        open_.push_back(std::move(element));
        return true;
    }

    bool end() {
        if (open_.empty())
            return true;
        const Open element = std::move(open_.back());
        open_.pop_back();
        const std::size_t level = open_.size();
        if (element.HasChild || level > 3)
            return true;
        if (level >= 2)
            traceElement(static_cast<int>(level), element.Column);
        return add(element);
    }

    bool startRecord() {
        putPending();
        recordRow_ = highestRow_ + 1;
        highestRow_ = recordRow_;
        if (!ensureRow(recordRow_))
            return false;
        grid_.SetCell(1, recordRow_, QString::number(++records_));
        return true;
    }

    bool ensureRow(int row) {
        if (grid_.RowCount() > row)
            return true;
        if (!gridFits(qint64(row) + 1, grid_.ColCount(), error_))
            return false;
        grid_.SetRowCount(row + 1);
        return true;
    }

    void traceElement(int level, const QString &column) {
        if (trace_)
            trace_->append(
                QStringLiteral("Element%1-%2 стр. %3").arg(level).arg(column).arg(recordRow_));
    }

    // The column of a name (letter case ignored), a new one when not there;
    // -1 when a new one would make the grid too large.
    int columnOf(const QString &name) {
        const QString key = name.toCaseFolded();
        const auto found = columns_.constFind(key);
        if (found != columns_.constEnd())
            return *found;
        const int column = std::max(grid_.ColCount(), kImportFirstDataColumn);
        if (!gridFits(grid_.RowCount(), qint64(column) + 1, error_))
            return -1;
        grid_.SetColCount(column + 1);
        columns_.insert(key, column);
        lastRow_.resize(static_cast<std::size_t>(column) + 1, -1);
        return column;
    }

    // The element's first non-empty line goes into its column in the record's
    // row, or below it into the first empty cell; the column is named and
    // numbered even when the element gives no line. Text of white space only
    // counts as none.
    bool add(const Open &element) {
        const int column = columnOf(element.Column);
        if (column < 0)
            return false;
        QString text = element.Text;
        const bool blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
        });
        if (blank && !element.Cdata)
            text.clear();
        // Bytes 0x1F and 0x1E stand for CR and LF; the first line that is not
        // empty counts.
        const auto lineEnd = [](QChar c) {
            return c == u'\r' || c == u'\n' || c == QChar(0x1F) || c == QChar(0x1E);
        };
        QString line;
        for (qsizetype i = 0; i < text.size() && line.isEmpty();) {
            qsizetype end = i;
            while (end < text.size() && !lineEnd(text[end]))
                ++end;
            line = text.mid(i, end - i);
            i = end + 1;
        }
        if (!line.isEmpty()) {
            // The cells a record fills in a column follow each other from its row.
            int &last = lastRow_[static_cast<std::size_t>(column)];
            const int row = last >= recordRow_ ? last + 1 : recordRow_;
            if (!ensureRow(row))
                return false;
            pending_.push_back({row, column, std::move(line)});
            last = row;
            // Only a value below the record's row takes a row of its own:
            // values met before the first record share its row.
            if (row > recordRow_)
                highestRow_ = std::max(highestRow_, row);
        }
        grid_.SetCell(column, 1, QString::number(column - 1));
        grid_.SetCell(column, 0, element.Column);
        return true;
    }

    // The values of the record being read go into its rows once it ends, in
    // row and column order: its elements may come in any order of their
    // columns, and a row filled from right to left would move its cells on
    // every value.
    void putPending() {
        std::sort(pending_.begin(), pending_.end(), [](const Pending &a, const Pending &b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
        });
        for (Pending &value : pending_)
            grid_.SetCell(value.Column, value.Row, std::move(value.Text));
        pending_.clear();
    }

    struct Pending {
        int Row;
        int Column;
        QString Text;
    };

    TImportGrid &grid_;
    const TXmlImportNames &names_;
    QStringList *trace_;
    QString &error_;
    std::vector<Open> open_;
    std::vector<Pending> pending_;
    QHash<QString, int> columns_;
    // The last row each column holds a value in.
    std::vector<int> lastRow_;
    int recordRow_ = kImportFirstDataRow;
    int highestRow_ = kImportLabelRow;
    int records_ = 0;
};

} // namespace

TReadResult ReadXmlIntoGrid(TImportGrid &grid, const QByteArray &data, const TXmlImportNames &names,
                            QString &error, const TReadProgress &progress, QStringList *trace) {
    TReadResult result = TReadResult::Refused;
    try {
        result = XmlGridReader(grid, names, trace, error).Read(data, progress);
    } catch (const std::bad_alloc &) {
        error = ImportMemoryRefusal();
    }
    if (result != TReadResult::Read)
        grid.Reset(3, 3);
    return result;
}
