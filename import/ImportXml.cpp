#include "import/ImportXml.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

QString doctypeRefusal() {
    return QStringLiteral("объявление типа документа (DOCTYPE) не допускается");
}

// The longest XML declaration read for its encoding: one of a few dozen
// characters is what every program writes.
constexpr qsizetype kMaxDeclaration = 1024;

// Encodings in which every byte below 0x80 is that ASCII character and every
// other byte a character of its own: markup reads the same in their bytes.
bool asciiCompatible(const QByteArray &name) {
    static const QRegularExpression names(
        QStringLiteral("^(utf-?8|us-ascii|ascii|iso-?8859-\\d{1,2}|latin-?1|windows-125\\d|"
                       "cp125\\d|koi8-[ru]|ibm866|cp866)$"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(QString::fromLatin1(name)).hasMatch();
}

// Follows the markup of a document as its bytes go by, a block at a time,
// and says when they hold what the reader must not see. Each code unit is
// looked at only for the ASCII character it is, if any: in UTF-16 and
// UTF-32 a unit of 0x80 or more is never markup, as a byte of 0x80 or more
// is not in UTF-8 and the other encodings a document may declare.
class MarkupScreen {
public:
    // How many of the block's bytes the reader may have: all of them, or,
    // once they hold a markup declaration or declare an encoding the screen
    // cannot follow (the reason in Refusal), those before the declaration's
    // "<", so that the reader stops where it stands; none after that.
    qsizetype Feed(const char *data, qsizetype size) {
        if (!refusal_.isEmpty())
            return 0;
        const qint64 before = fed_;
        fed_ += size;
        bool clean = true;
        if (unitSize_ == 0) {
            // The encoding is known from the first four bytes, as the reader
            // knows it; fewer bytes hold no declaration.
            head_.append(data, size);
            if (head_.size() < 4)
                return size;
            detect();
            const QByteArray head = std::exchange(head_, {});
            clean = units(head.constData(), head.size());
        } else {
            clean = units(data, size);
        }
        return clean ? size : qsizetype(std::clamp<qint64>(refusedAt_ - before, 0, size));
    }

    const QString &Refusal() const { return refusal_; }

private:
    enum class State {
        Text,
        Open,        // after "<"
        Bang,        // after "<!"
        BangDash,    // after "<!-"
        CdataOpen,   // within "<![CDATA["
        Comment,     // until "-->"
        Cdata,       // until "]]>"
        Instruction, // until "?>"
    };

    void detect() {
        const auto encoding = QStringConverter::encodingForData(head_, u'<');
        const bool hostBig = QSysInfo::ByteOrder == QSysInfo::BigEndian;
        unitSize_ = 1;
        if (!encoding)
            return;
        switch (*encoding) {
        case QStringConverter::Utf16:
            unitSize_ = 2;
            bigEndian_ = hostBig;
            break;
        case QStringConverter::Utf16LE:
        case QStringConverter::Utf16BE:
            unitSize_ = 2;
            bigEndian_ = *encoding == QStringConverter::Utf16BE;
            break;
        case QStringConverter::Utf32:
            unitSize_ = 4;
            bigEndian_ = hostBig;
            break;
        case QStringConverter::Utf32LE:
        case QStringConverter::Utf32BE:
            unitSize_ = 4;
            bigEndian_ = *encoding == QStringConverter::Utf32BE;
            break;
        default:
            break;
        }
        // The document starts after its byte order mark.
        if (unitSize_ == 1) {
            start_ = head_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        } else {
            bom_ = unitAt(reinterpret_cast<const uchar *>(head_.constData())) == 0xFEFF;
            start_ = bom_ ? 1 : 0;
        }
    }

    char32_t unitAt(const uchar *p) const {
        char32_t unit = 0;
        for (int k = 0; k < unitSize_; ++k)
            unit |= char32_t(p[bigEndian_ ? unitSize_ - 1 - k : k]) << (8 * k);
        return unit;
    }

    // Turns the bytes into one byte a unit (the ASCII character or 0x80),
    // keeping a unit split between blocks for the next one, and scans them.
    bool units(const char *data, qsizetype size) {
        if (unitSize_ == 1)
            return scan(reinterpret_cast<const uchar *>(data), size);
        QByteArray bytes = std::exchange(split_, {});
        bytes.append(data, size);
        const qsizetype whole = bytes.size() / unitSize_ * unitSize_;
        split_ = bytes.mid(whole);
        QByteArray ascii(whole / unitSize_, Qt::Uninitialized);
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
        for (qsizetype i = 0; i < ascii.size(); ++i) {
            const char32_t unit = unitAt(p + i * unitSize_);
            ascii[i] = char(unit < 0x80 ? unit : 0x80);
        }
        return scan(reinterpret_cast<const uchar *>(ascii.constData()), ascii.size());
    }

    // The two units last met in a comment, a CDATA section or an
    // instruction, the later one last.
    void remember(const uchar *p, qsizetype n) {
        if (n >= 2) {
            last_[0] = p[n - 2];
            last_[1] = p[n - 1];
        } else if (n == 1) {
            last_[0] = last_[1];
            last_[1] = p[0];
        }
    }

    bool closes() const {
        switch (state_) {
        case State::Comment:
            return last_[0] == '-' && last_[1] == '-';
        case State::Cdata:
            return last_[0] == ']' && last_[1] == ']';
        default:
            return last_[1] == '?';
        }
    }

    void enter(State state) {
        state_ = state;
        last_[0] = last_[1] = 0;
    }

    // Refuses from the "<" that opened the markup met, or from the start.
    bool refuse(const QString &reason, bool atMarkup) {
        refusal_ = reason;
        refusedAt_ = atMarkup ? openedAt_ * unitSize_ : 0;
        return false;
    }

    bool scan(const uchar *p, qsizetype n) {
        const qint64 base = scanned_;
        scanned_ += n;
        for (qsizetype i = 0; i < n;) {
            switch (state_) {
            case State::Text: {
                const void *lt = std::memchr(p + i, '<', size_t(n - i));
                if (!lt) {
                    i = n;
                    break;
                }
                const qsizetype at = static_cast<const uchar *>(lt) - p;
                openedAt_ = base + at;
                openedAtStart_ = openedAt_ == start_;
                state_ = State::Open;
                i = at + 1;
                break;
            }
            case State::Comment:
            case State::Cdata:
            case State::Instruction: {
                if (declaration_) {
                    if (!declarationUnit(p[i++]))
                        return false;
                    break;
                }
                const void *gt = std::memchr(p + i, '>', size_t(n - i));
                const qsizetype at = gt ? static_cast<const uchar *>(gt) - p : n;
                remember(p + i, at - i);
                i = at;
                if (i == n)
                    break;
                if (closes())
                    state_ = State::Text;
                else
                    remember(p + i, 1);
                ++i;
                break;
            }
            default:
                if (!markupUnit(p[i], base + i))
                    return false;
                ++i;
                break;
            }
        }
        return true;
    }

    // A unit after "<" or of the opening of "<!" or "<?", at the unit.
    bool markupUnit(uchar c, qint64 at) {
        static const char cdata[] = "CDATA[";
        switch (state_) {
        case State::Open:
            if (c == '!') {
                state_ = State::Bang;
            } else if (c == '?') {
                enter(State::Instruction);
                declaration_ = openedAtStart_;
                declarationText_.clear();
            } else if (c == '<') {
                // Markup opened again.
                openedAt_ = at;
                openedAtStart_ = false;
            } else {
                // A tag: only the next "<" can open markup again (no tag or
                // attribute value holds one, and the reader stops there), so
                // the rest is passed over as text is.
                state_ = State::Text;
            }
            return true;
        case State::Bang:
            if (c == '-') {
                state_ = State::BangDash;
                return true;
            }
            if (c == '[') {
                state_ = State::CdataOpen;
                matched_ = 0;
                return true;
            }
            return refuse(doctypeRefusal(), true);
        case State::BangDash:
            if (c != '-')
                return refuse(doctypeRefusal(), true);
            enter(State::Comment);
            return true;
        case State::CdataOpen:
            if (c != uchar(cdata[matched_]))
                return refuse(doctypeRefusal(), true);
            if (++matched_ == 6)
                enter(State::Cdata);
            return true;
        default:
            return true;
        }
    }

    // A unit of the instruction that opens the document: the XML
    // declaration when its target is "xml".
    bool declarationUnit(uchar c) {
        if (c == '>' && last_[1] == '?') {
            declaration_ = false;
            state_ = State::Text;
            return declaredEncoding();
        }
        remember(&c, 1);
        declarationText_.append(char(c));
        static const QRegularExpression target(QStringLiteral("^xml[ \\t\\r\\n]"));
        if (declarationText_.size() == 4 &&
            !target.match(QString::fromLatin1(declarationText_)).hasMatch())
            declaration_ = false; // another instruction
        else if (declarationText_.size() > kMaxDeclaration)
            return refuse(QStringLiteral("объявление XML длиннее %1 символов").arg(kMaxDeclaration),
                          false);
        return true;
    }

    // The encoding the declaration names, if it does, must read markup in
    // the bytes the screen reads: an ASCII-compatible one for a document of
    // bytes, the document's own UTF-16 or UTF-32 otherwise.
    bool declaredEncoding() {
        if (!declarationText_.startsWith("xml"))
            return true;
        static const QRegularExpression encoding(
            QStringLiteral("encoding[ \\t\\r\\n]*=[ \\t\\r\\n]*(\"([^\"]*)\"|'([^']*)')"));
        for (qsizetype at = declarationText_.indexOf("encoding"); at >= 0;
             at = declarationText_.indexOf("encoding", at + 1)) {
            const QString text = QString::fromLatin1(declarationText_);
            const auto match = encoding.match(text, at, QRegularExpression::NormalMatch,
                                              QRegularExpression::AnchorAtOffsetMatchOption);
            const QByteArray name = match.hasMatch()
                                        ? (match.captured(2) + match.captured(3)).toLatin1()
                                        : QByteArray();
            if (!encodingRead(name))
                return refuse(
                    QStringLiteral("кодировка документа %1 не поддерживается")
                        .arg(match.hasMatch() ? QString::fromLatin1(name) : QStringLiteral("?")),
                    false);
        }
        return true;
    }

    bool encodingRead(const QByteArray &name) const {
        if (unitSize_ == 1)
            return asciiCompatible(name);
        const QByteArray family = unitSize_ == 2 ? "utf-16" : "utf-32";
        const QByteArray lower = name.toLower();
        if (lower == family + (bigEndian_ ? "be" : "le"))
            return true;
        // Without its byte order mark the reader takes the named encoding in
        // the machine's byte order.
        const bool hostBig = QSysInfo::ByteOrder == QSysInfo::BigEndian;
        return lower == family && (bom_ || bigEndian_ == hostBig);
    }

    int unitSize_ = 0;
    bool bigEndian_ = false;
    bool bom_ = false;
    QByteArray head_;
    QByteArray split_;
    // Bytes fed; units scanned, the unit where the document starts and the
    // one of the "<" that opened the markup last met.
    qint64 fed_ = 0;
    qint64 scanned_ = 0;
    qint64 start_ = 0;
    qint64 openedAt_ = 0;
    State state_ = State::Text;
    bool openedAtStart_ = false;
    int matched_ = 0;
    uchar last_[2] = {0, 0};
    bool declaration_ = false;
    QByteArray declarationText_;
    QString refusal_;
    qint64 refusedAt_ = 0; // the first byte refused
};

} // namespace

// The bytes on their way from the source to the reader: screened, and when
// a piece limit is set, never more than it past the last token given.
class TImportXmlReader::Screen : public QIODevice {
public:
    Screen(QIODevice &source, qint64 pieceLimit) : source_(source), pieceLimit_(pieceLimit) {
        allowed_ = pieceLimit;
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    void PieceRead() { allowed_ = given_ + pieceLimit_; }
    qint64 PieceLimit() const { return pieceLimit_; }
    bool Overrun() const { return overrun_; }
    const QString &Refusal() const { return markup_.Refusal(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override {
        if (!markup_.Refusal().isEmpty())
            return -1;
        if (pieceLimit_ > 0) {
            size = std::min(size, allowed_ - given_);
            if (size <= 0) {
                overrun_ = true;
                return -1;
            }
        }
        const qint64 n = source_.read(data, size);
        if (n <= 0)
            return n;
        const qint64 clean = markup_.Feed(data, n);
        if (clean == 0)
            return -1;
        given_ += clean;
        return clean;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &source_;
    MarkupScreen markup_;
    qint64 pieceLimit_;
    qint64 given_ = 0;
    qint64 allowed_ = 0;
    bool overrun_ = false;
};

TImportXmlReader::TImportXmlReader(QIODevice *device, qint64 pieceLimit) {
    start(*device, pieceLimit);
}

TImportXmlReader::TImportXmlReader(const QByteArray &data, qint64 pieceLimit) {
    bytes_.setData(data);
    bytes_.open(QIODevice::ReadOnly);
    start(bytes_, pieceLimit);
}

TImportXmlReader::~TImportXmlReader() = default;

void TImportXmlReader::start(QIODevice &source, qint64 pieceLimit) {
    screen_ = std::make_unique<Screen>(source, pieceLimit);
    setDevice(screen_.get());
}

QXmlStreamReader::TokenType TImportXmlReader::readNext() {
    if (declaration_ || pieceTooLong_)
        return tokenType();
    QXmlStreamReader::readNext();
    // The tokens before a refused declaration are read; the read ends where
    // the reader runs out of them.
    const bool stopped = tokenType() == Invalid || tokenType() == EndDocument;
    if (!screen_->Refusal().isEmpty() && stopped) {
        declaration_ = true;
        raiseError(screen_->Refusal());
    } else if (screen_->Overrun()) {
        pieceTooLong_ = true;
        raiseError(QStringLiteral("текст или элемент длиннее %1 байт (строка %2)")
                       .arg(screen_->PieceLimit())
                       .arg(lineNumber()));
    } else if (tokenType() == DTD) {
        // The screen lets none through; should one come, it is refused all the same.
        declaration_ = true;
        raiseError(doctypeRefusal());
    } else {
        screen_->PieceRead();
    }
    return tokenType();
}

QString TImportXmlReader::readElementText(qsizetype maxCharacters) {
    QString text;
    if (!isStartElement())
        return text;
    for (;;) {
        switch (readNext()) {
        case Characters:
        case EntityReference:
            text += this->text();
            if (maxCharacters >= 0 && text.size() > maxCharacters)
                return text;
            break;
        case Comment:
        case ProcessingInstruction:
            break;
        case EndElement:
            return text;
        default:
            if (!hasError())
                raiseError(QStringLiteral("в элементе ожидался текст"));
            return text;
        }
    }
}

void TImportXmlReader::skipCurrentElement() {
    for (int depth = 1; depth > 0 && readNext() != Invalid;) {
        if (isStartElement())
            ++depth;
        else if (isEndElement())
            --depth;
    }
}
