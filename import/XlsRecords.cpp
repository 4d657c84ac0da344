#include "import/XlsRecords.h"

#include "common/Codecs.h"
#include "import/CompoundFile.h"
#include "import/ImportGrid.h"
#include "import/ImportLimits.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

// Little-endian values at an offset; the caller has checked the bytes.
quint16 le16(const char *p) {
    return static_cast<quint16>(static_cast<quint8>(p[0]) | static_cast<quint8>(p[1]) << 8);
}
quint32 le32(const char *p) {
    return static_cast<quint32>(le16(p)) | static_cast<quint32>(le16(p + 2)) << 16;
}
double leDouble(const char *p) {
    const quint64 bits = static_cast<quint64>(le32(p)) | static_cast<quint64>(le32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// BIFF record types read here.
enum : quint16 {
    kRecFormula = 0x0006,
    kRecEof = 0x000A,
    kRecDateMode = 0x0022,
    kRecFilePass = 0x002F,
    kRecContinue = 0x003C,
    kRecCodePage = 0x0042,
    kRecBoundSheet = 0x0085,
    kRecWindow1 = 0x003D,
    kRecMulRk = 0x00BD,
    kRecXf = 0x00E0,
    kRecDimensions = 0x0200,
    kRecNumber = 0x0203,
    kRecBoolErr = 0x0205,
    kRecString = 0x0207,
    kRecRk = 0x027E,
    kRecFormat = 0x041E,
    kRecBof = 0x0809,
    kRecArray = 0x0221,
    kRecSst = 0x00FC,
    kRecLabelSst = 0x00FD,
    kRecLabel = 0x0204,
    kRecRString = 0x00D6,
    kRecTable = 0x0236,
    kRecSharedFormula = 0x04BC,
};

struct Record {
    quint16 Type = 0;
    const char *Data = nullptr;
    qint64 Size = 0;
};

// The records of the workbook stream from an offset, one at a time.
class RecordReader {
public:
    RecordReader(const QByteArray &stream, qint64 at) : stream_(stream), at_(at) {}
    // False at the end of the stream or at a record cut short.
    bool Next(Record &r) {
        if (at_ < 0 || at_ + 4 > stream_.size())
            return false;
        const char *p = stream_.constData() + at_;
        r.Type = le16(p);
        r.Size = le16(p + 2);
        if (at_ + 4 + r.Size > stream_.size())
            return false;
        r.Data = p + 4;
        at_ += 4 + r.Size;
        return true;
    }
    // The next record without taking it.
    bool Peek(Record &r) {
        const qint64 at = at_;
        const bool ok = Next(r);
        at_ = at;
        return ok;
    }

private:
    const QByteArray &stream_;
    qint64 at_;
};

// Functions whose result is a text, by their number in the file's formulas.
bool isTextFunction(quint16 function) {
    switch (function) {
    case 13:  // DOLLAR
    case 14:  // FIXED
    case 30:  // REPT
    case 31:  // MID
    case 48:  // TEXT
    case 111: // CHAR
    case 112: // LOWER
    case 113: // UPPER
    case 114: // PROPER
    case 115: // LEFT
    case 116: // RIGHT
    case 118: // TRIM
    case 119: // REPLACE
    case 120: // SUBSTITUTE
    case 130: // T
    case 162: // CLEAN
    case 336: // CONCATENATE
        return true;
    default:
        return false;
    }
}

// Whether the tokens of a BIFF8 formula end in a text: a joining of texts, a
// text constant or a function that gives text. Some programs store such a
// formula with the number 0 as its result instead of the text; that number
// is not what the cell shows. False when the tokens end otherwise or cannot
// be followed.
bool formulaEndsInText(const char *tokens, qint64 size) {
    int last = -1;
    quint16 lastFunction = 0;
    for (qint64 i = 0; i < size;) {
        const quint8 token = static_cast<quint8>(tokens[i]);
        const quint8 base = token >= 0x20 ? static_cast<quint8>((token & 0x1F) | 0x20) : token;
        const qint64 rest = size - i - 1;
        const char *data = tokens + i + 1;
        qint64 length = 0;
        switch (base) {
        case 0x01:
        case 0x02:
        case 0x23:
        case 0x24:
        case 0x2A:
        case 0x2C:
            length = 4;
            break;
        case 0x17: // a text constant: its length, its width, its characters
            if (rest < 2)
                return false;
            length = 2 + static_cast<quint8>(data[0]) * ((data[1] & 1) ? 2 : 1);
            break;
        case 0x19: // attributes: only a SUM is an operation
            if (rest < 3)
                return false;
            length = 3 + ((data[0] & 0x04) ? (static_cast<qint64>(le16(data + 1)) + 1) * 2 : 0);
            if (data[0] & 0x10)
                last = 0x21;
            break;
        case 0x1C:
        case 0x1D:
            length = 1;
            break;
        case 0x1E:
        case 0x21:
        case 0x29:
            length = 2;
            break;
        case 0x22:
            length = 3;
            break;
        case 0x1F:
        case 0x25:
        case 0x2B:
        case 0x2D:
            length = 8;
            break;
        case 0x20:
            length = 7;
            break;
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x39:
        case 0x3A:
        case 0x3C:
            length = 6;
            break;
        case 0x3B:
        case 0x3D:
            length = 10;
            break;
        default:
            if (base < 0x03 || base > 0x16)
                return false; // a token not followed here
            break;
        }
        if (length > rest)
            return false;
        if (base == 0x21 || base == 0x22) {
            last = base;
            lastFunction = le16(data + (base == 0x22 ? 1 : 0)) & 0x7FFF;
        } else if (base != 0x19 && base != 0x15) { // attributes and brackets change nothing
            last = base;
        }
        i += 1 + length;
    }
    return last == 0x08 || last == 0x17 ||
           ((last == 0x21 || last == 0x22) && isTextFunction(lastFunction));
}

// The RK form of a number: 30 bits of a double's top or of an integer,
// optionally hundredths.
double rkValue(quint32 rk) {
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// A record and the CONTINUE records after it, read as one run of bytes. Where
// a string's characters go on in the next record, that record first says
// again whether they are one byte (the low halves of UTF-16) or two wide.
class ContinuedRecord {
public:
    // The record alone.
    explicit ContinuedRecord(const Record &r) { parts_.push_back({r.Data, r.Size}); }
    // The record and the CONTINUE records that follow it in the reader.
    ContinuedRecord(const Record &r, RecordReader &records) : ContinuedRecord(r) {
        Record next;
        while (records.Peek(next) && next.Type == kRecContinue) {
            records.Next(next);
            parts_.push_back({next.Data, next.Size});
        }
    }

    bool Skip(qint64 n) {
        while (n > 0) {
            if (!nextPartIfAtEnd())
                return false;
            const qint64 here = std::min(n, left());
            at_ += here;
            n -= here;
        }
        return true;
    }
    bool Byte(quint8 &value) {
        if (!nextPartIfAtEnd())
            return false;
        value = static_cast<quint8>(parts_[part_].first[at_++]);
        return true;
    }
    bool Word(quint16 &value) {
        quint8 low = 0;
        quint8 high = 0;
        if (!Byte(low) || !Byte(high))
            return false;
        value = static_cast<quint16>(low | high << 8);
        return true;
    }
    bool Long(quint32 &value) {
        quint16 low = 0;
        quint16 high = 0;
        if (!Word(low) || !Word(high))
            return false;
        value = low | static_cast<quint32>(high) << 16;
        return true;
    }

    // A BIFF8 string: its length, its flags, the counts of its formatting
    // runs and phonetic block when the flags say so, its characters, then
    // the runs and the block, which are skipped.
    bool UnicodeString(QString &text) {
        quint16 count = 0;
        quint8 flags = 0;
        quint16 runs = 0;
        quint32 extra = 0;
        if (!Word(count) || !Byte(flags) || ((flags & 8) && !Word(runs)) ||
            ((flags & 4) && !Long(extra)))
            return false;
        return Characters(count, flags & 1, text) && Skip(4 * qint64(runs)) && Skip(extra);
    }

    bool Characters(qint64 count, bool wide, QString &text) {
        text.clear();
        while (count > 0) {
            if (at_ == size() && part_ + 1 < parts_.size()) {
                ++part_;
                at_ = 0;
                quint8 flags = 0;
                if (!Byte(flags))
                    return false;
                wide = flags & 1;
            }
            const qint64 width = wide ? 2 : 1;
            const qint64 here = std::min(count, left() / width);
            if (here == 0)
                return false;
            const char *p = parts_[part_].first + at_;
            if (wide)
                for (qint64 i = 0; i < here; ++i)
                    text += QChar(le16(p + 2 * i));
            else
                text += QString::fromLatin1(p, here);
            at_ += here * width;
            count -= here;
        }
        return true;
    }

private:
    qint64 size() const { return parts_[part_].second; }
    qint64 left() const { return size() - at_; }
    bool nextPartIfAtEnd() {
        while (at_ == size()) {
            if (part_ + 1 >= parts_.size())
                return false;
            ++part_;
            at_ = 0;
        }
        return true;
    }

    std::vector<std::pair<const char *, qint64>> parts_;
    std::size_t part_ = 0;
    qint64 at_ = 0;
};

class WorkbookReader {
public:
    WorkbookReader(const QByteArray &stream, TXlsWorkbook &book, QString &error)
        : stream_(stream), book_(book), error_(error) {}

    bool Read() {
        RecordReader records(stream_, 0);
        Record r;
        if (!records.Next(r) || r.Type != kRecBof || r.Size < 4)
            return fail(QStringLiteral("поток книги не начинается записью BOF"));
        const quint16 version = le16(r.Data);
        if (version != 0x0600 && version != 0x0500)
            return fail(QStringLiteral("книга не в формате Excel 5-2003 (BIFF5/BIFF8)"));
        biff8_ = version == 0x0600;
        // Where each sheet starts, in the order of their tabs, and the tab
        // the workbook's window shows.
        std::vector<qint64> sheets;
        qint64 activeTab = 0;
        bool windowSeen = false;
        while (records.Next(r) && r.Type != kRecEof) {
            switch (r.Type) {
            case kRecFilePass:
                return fail(QStringLiteral("книга защищена паролем"));
            case kRecDateMode:
                if (r.Size >= 2)
                    book_.Formats.SetDate1904(le16(r.Data) == 1);
                break;
            case kRecCodePage:
                if (r.Size >= 2)
                    codePage_ = le16(r.Data);
                break;
            case kRecFormat:
                // Read once the cell formats are known: a code that none
                // of them names takes no room.
                if (r.Size >= 3)
                    formatRecords_[le16(r.Data)] = r;
                break;
            case kRecXf:
                if (r.Size >= 4 && book_.XfFormats.size() < kMaxWorkbookStyles)
                    book_.XfFormats.push_back(le16(r.Data + 2));
                break;
            case kRecBoundSheet:
                if (r.Size >= 4 && sheets.size() < kMaxWorkbookSheets)
                    sheets.push_back(le32(r.Data));
                break;
            case kRecWindow1:
                if (!windowSeen && r.Size >= 12)
                    activeTab = le16(r.Data + 10);
                windowSeen = true;
                break;
            case kRecSst:
                if (!readSharedStrings(r, records))
                    return false;
                break;
            default:
                break;
            }
        }
        for (const int id : QSet<int>(book_.XfFormats.begin(), book_.XfFormats.end()))
            if (const auto format = formatRecords_.constFind(id); format != formatRecords_.cend())
                readFormat(*format);
        formatRecords_.clear();
        if (sheets.empty())
            return fail(QStringLiteral("в книге нет листа"));
        return readSheet(sheets[activeTab < qint64(sheets.size()) ? activeTab : 0]);
    }

private:
    bool fail(const QString &text) {
        error_ = text;
        return false;
    }

    QString eightBit(const char *p, qint64 n) const {
        if (codePage_ == 1251)
            return AnsiToWide(std::string(p, static_cast<std::size_t>(n)));
        return QString::fromLatin1(p, n);
    }

    // The text of a LABEL or STRING record from an offset: a BIFF8 string,
    // or in BIFF5 a length and bytes in the workbook's code page.
    bool recordText(ContinuedRecord &bytes, QString &text) {
        if (biff8_) {
            quint16 count = 0;
            quint8 flags = 0;
            if (!bytes.Word(count) || !bytes.Byte(flags))
                return false;
            // Formatting runs and the phonetic block follow the characters.
            quint16 runs = 0;
            quint32 extra = 0;
            if (((flags & 8) && !bytes.Word(runs)) || ((flags & 4) && !bytes.Long(extra)))
                return false;
            return bytes.Characters(count, flags & 1, text);
        }
        quint16 count = 0;
        if (!bytes.Word(count))
            return false;
        QByteArray raw;
        for (quint16 i = 0; i < count; ++i) {
            quint8 c = 0;
            if (!bytes.Byte(c))
                return false;
            raw.append(char(c));
        }
        text = eightBit(raw.constData(), raw.size());
        return true;
    }

    // The shared strings: a count, then the strings, going on in CONTINUE
    // records. A table of more strings than a sheet may have cells is
    // refused; one cut short keeps the strings read whole.
    bool readSharedStrings(const Record &r, RecordReader &records) {
        ContinuedRecord bytes(r, records);
        quint32 total = 0;
        quint32 unique = 0;
        if (!bytes.Long(total) || !bytes.Long(unique))
            return true;
        if (unique > kMaxImportCells) {
            book_.TooLarge = true;
            return fail(
                QStringLiteral("в таблице строк книги больше %1 строк").arg(kMaxImportCells));
        }
        book_.Texts.clear();
        for (quint32 i = 0; i < unique; ++i) {
            QString text;
            if (!bytes.UnicodeString(text))
                break;
            book_.Texts.append(text);
        }
        sharedCount_ = book_.Texts.size();
        return true;
    }

    void readFormat(const Record &r) {
        if (r.Size < 3)
            return;
        const quint16 id = le16(r.Data);
        QString code;
        if (biff8_) {
            ContinuedRecord bytes(r);
            if (!bytes.Skip(2) || !recordText(bytes, code))
                return;
        } else { // BIFF5 keeps a one-byte length
            const qint64 count = std::min<qint64>(static_cast<quint8>(r.Data[2]), r.Size - 3);
            code = eightBit(r.Data + 3, count);
        }
        book_.Formats.Define(id, code);
    }

    void add(quint32 row, quint16 column, quint16 xf, TXlsCell::Kind kind, double value,
             int textIndex = -1) {
        // A sheet of more cells than the import takes is refused anyway;
        // the cells are not kept beyond that.
        if (static_cast<qint64>(book_.Cells.size()) >= kMaxImportCells) {
            book_.TooLarge = true;
            return;
        }
        TXlsCell cell;
        cell.Row = row;
        cell.Column = column;
        cell.Xf = xf;
        cell.What = kind;
        cell.Value = value;
        cell.TextIndex = textIndex;
        book_.Cells.push_back(cell);
    }

    void addText(quint32 row, quint16 column, quint16 xf, const QString &text) {
        if (book_.TooLarge || static_cast<qint64>(book_.Texts.size()) >= kMaxImportCells) {
            book_.TooLarge = true;
            return;
        }
        book_.Texts.append(text);
        add(row, column, xf, TXlsCell::Text, 0, static_cast<int>(book_.Texts.size() - 1));
    }

    void readFormula(RecordReader &records, const Record &r) {
        if (r.Size < 14)
            return;
        const quint16 row = le16(r.Data);
        const quint16 column = le16(r.Data + 2);
        const quint16 xf = le16(r.Data + 4);
        const char *value = r.Data + 6;
        if (static_cast<quint8>(value[6]) != 0xFF || static_cast<quint8>(value[7]) != 0xFF) {
            // A number stored for a formula that gives a text is no result.
            bool text = false;
            if (biff8_ && r.Size >= 22) {
                const char *tokens = r.Data + 22;
                const qint64 size = std::min<qint64>(le16(r.Data + 20), r.Size - 22);
                if (size == 5 && tokens[0] == 0x01) // its tokens are a shared formula's
                    sharedUses_.push_back({book_.Cells.size(), le16(tokens + 1), le16(tokens + 3)});
                else
                    text = formulaEndsInText(tokens, size);
            }
            add(row, column, xf, text ? TXlsCell::Unread : TXlsCell::Number, leDouble(value));
            return;
        }
        switch (static_cast<quint8>(value[0])) {
        case 0: { // the text follows in a STRING record, after any shared formula
            Record next;
            while (records.Peek(next) && (next.Type == kRecSharedFormula ||
                                          next.Type == kRecArray || next.Type == kRecTable)) {
                records.Next(next);
                noteSharedFormula(next);
            }
            if (records.Peek(next) && next.Type == kRecString) {
                records.Next(next);
                ContinuedRecord bytes(next, records);
                QString text;
                if (recordText(bytes, text)) {
                    addText(row, column, xf, text);
                    return;
                }
            }
            add(row, column, xf, TXlsCell::Unread, 0);
            return;
        }
        case 1:
            add(row, column, xf, TXlsCell::Bool, static_cast<quint8>(value[2]));
            return;
        case 2:
            add(row, column, xf, TXlsCell::Error, static_cast<quint8>(value[2]));
            return;
        case 3:
            return; // an empty text
        default:
            add(row, column, xf, TXlsCell::Unread, 0);
            return;
        }
    }

    bool readSheet(qint64 at) {
        RecordReader records(stream_, at);
        Record r;
        if (!records.Next(r) || r.Type != kRecBof)
            return fail(QStringLiteral("лист книги не начинается записью BOF"));
        int nested = 0;
        while (records.Next(r)) {
            if (r.Type == kRecBof) { // an embedded chart, skipped to its end
                ++nested;
                continue;
            }
            if (r.Type == kRecEof) {
                if (nested-- == 0)
                    break;
                continue;
            }
            if (nested > 0)
                continue;
            switch (r.Type) {
            case kRecDimensions:
                if (biff8_ && r.Size >= 12) {
                    book_.HasDimensions = true;
                    book_.Rows = le32(r.Data + 4);
                    book_.Columns = le16(r.Data + 10);
                } else if (!biff8_ && r.Size >= 8) {
                    book_.HasDimensions = true;
                    book_.Rows = le16(r.Data + 2);
                    book_.Columns = le16(r.Data + 6);
                }
                break;
            case kRecNumber:
                if (r.Size >= 14)
                    add(le16(r.Data), le16(r.Data + 2), le16(r.Data + 4), TXlsCell::Number,
                        leDouble(r.Data + 6));
                break;
            case kRecRk:
                if (r.Size >= 10)
                    add(le16(r.Data), le16(r.Data + 2), le16(r.Data + 4), TXlsCell::Number,
                        rkValue(le32(r.Data + 6)));
                break;
            case kRecMulRk:
                if (r.Size >= 6) {
                    const quint16 row = le16(r.Data);
                    const quint16 first = le16(r.Data + 2);
                    const qint64 count = (r.Size - 6) / 6;
                    for (qint64 i = 0; i < count && first + i <= 0xFFFF; ++i)
                        add(row, static_cast<quint16>(first + i), le16(r.Data + 4 + 6 * i),
                            TXlsCell::Number, rkValue(le32(r.Data + 6 + 6 * i)));
                }
                break;
            case kRecBoolErr:
                if (r.Size >= 8)
                    add(le16(r.Data), le16(r.Data + 2), le16(r.Data + 4),
                        r.Data[7] ? TXlsCell::Error : TXlsCell::Bool,
                        static_cast<quint8>(r.Data[6]));
                break;
            case kRecLabelSst:
                // An index outside the table gives an empty cell.
                if (r.Size >= 10 && le32(r.Data + 6) < static_cast<quint64>(sharedCount_))
                    add(le16(r.Data), le16(r.Data + 2), le16(r.Data + 4), TXlsCell::Text, 0,
                        static_cast<int>(le32(r.Data + 6)));
                break;
            case kRecLabel:
            case kRecRString:
                if (r.Size >= 8) {
                    ContinuedRecord bytes(r);
                    QString text;
                    if (bytes.Skip(6) && recordText(bytes, text))
                        addText(le16(r.Data), le16(r.Data + 2), le16(r.Data + 4), text);
                    else
                        add(le16(r.Data), le16(r.Data + 2), 0, TXlsCell::Unread, 0);
                }
                break;
            case kRecFormula:
                readFormula(records, r);
                break;
            case kRecSharedFormula:
            case kRecArray:
                noteSharedFormula(r);
                break;
            default:
                break;
            }
        }
        if (book_.TooLarge)
            return fail(QStringLiteral("на листе больше %1 ячеек").arg(kMaxImportCells));
        for (const SharedUse &use : sharedUses_)
            if (use.Cell < book_.Cells.size() &&
                textShared_.contains(quint32(use.Row) << 16 | use.Column))
                book_.Cells[use.Cell].What = TXlsCell::Unread;
        // Ordered by place; of a cell met twice the last record counts.
        const auto before = [](const TXlsCell &a, const TXlsCell &b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
        };
        if (!std::is_sorted(book_.Cells.begin(), book_.Cells.end(), before))
            std::stable_sort(book_.Cells.begin(), book_.Cells.end(), before);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < book_.Cells.size(); ++i) {
            if (kept > 0 && !before(book_.Cells[kept - 1], book_.Cells[i]))
                book_.Cells[kept - 1] = book_.Cells[i];
            else
                book_.Cells[kept++] = book_.Cells[i];
        }
        book_.Cells.resize(kept);
        return true;
    }

    // The tokens of shared and array formulas, kept by their first cell:
    // whether they end in a text.
    void noteSharedFormula(const Record &r) {
        const qint64 at = r.Type == kRecSharedFormula ? 8 : 12;
        if (!biff8_ || r.Size < at + 2)
            return;
        const qint64 size = std::min<qint64>(le16(r.Data + at), r.Size - at - 2);
        if (formulaEndsInText(r.Data + at + 2, size))
            textShared_.insert(quint32(le16(r.Data)) << 16 | static_cast<quint8>(r.Data[4]));
    }

    struct SharedUse {
        std::size_t Cell;
        quint16 Row;
        quint16 Column;
    };
    std::vector<SharedUse> sharedUses_;
    QSet<quint32> textShared_;

    const QByteArray &stream_;
    TXlsWorkbook &book_;
    QString &error_;
    bool biff8_ = true;
    int codePage_ = 1252;
    qsizetype sharedCount_ = 0;
    // The last FORMAT record of each number format id.
    QHash<int, Record> formatRecords_;
};

} // namespace

QString TXlsWorkbook::CellText(const TXlsCell &cell) const {
    switch (cell.What) {
    case TXlsCell::Number: {
        const int format = cell.Xf < XfFormats.size() ? XfFormats[cell.Xf] : 0;
        return Formats.Text(cell.Value, format);
    }
    case TXlsCell::Text:
        return cell.TextIndex >= 0 && cell.TextIndex < Texts.size() ? Texts[cell.TextIndex]
                                                                    : QString();
    case TXlsCell::Bool:
        return cell.Value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TXlsCell::Error:
        switch (static_cast<int>(cell.Value)) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        default:
            return QStringLiteral("#N/A");
        }
    case TXlsCell::Unread:
        break;
    }
    return {};
}

bool ReadXlsWorkbook(const QByteArray &file, TXlsWorkbook &book, QString &error) {
    book = TXlsWorkbook();
    QByteArray stream;
    if (!ReadCompoundStream(file, {QStringLiteral("Workbook"), QStringLiteral("Book")}, stream,
                            error))
        return false;
    return WorkbookReader(stream, book, error).Read();
}

QString CellReference(qint64 row, qint64 column) {
    QString letters;
    for (qint64 c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + static_cast<char16_t>((c - 1) % 26)));
    return letters + QString::number(row + 1);
}
