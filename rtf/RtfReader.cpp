#include "rtf/RtfReader.h"

#include "common/Codecs.h"
#include "common/TextEscapes.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <compare>
#include <map>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace {

// Limits that keep hostile or broken input harmless.
constexpr int kMaxDepth = 256;       // deeper groups share the state of the deepest one
constexpr int kMaxHalfPoints = 3276; // 1638 points, the largest size word processors allow
constexpr int kMaxTwips = 31680;     // 22 inches, wider than any page
constexpr int kMaxColumns = 256;     // further cells join the last one
constexpr int kMaxMerges = 512;      // merging is slow in big tables: further cells stay apart
constexpr int kMaxColors = 4096;
constexpr int kMaxWordLength = 32;
constexpr long long kParamLimit = 1LL << 31;
constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch

enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst };

struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int valign = 0;     // 0 normal, 1 superscript, 2 subscript
    int halfPoints = 0; // 0: the document's default size
    int font = -1;      // -1: the default font
    int fg = 0;         // colour table index; 0 is the automatic colour
    int bg = 0;
    int link = -1;     // index of the hyperlink target
    int linkData = -1; // index of the hidden text kept on a link-opening mark
    auto operator<=>(const CharProps &) const = default;
};

struct ParaProps {
    int align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int left = 0;  // indents in twips
    int right = 0;
    int first = 0;
    bool inTable = false;
};

struct State {
    CharProps ch;
    ParaProps para;
    Dest dest = Dest::Text;
    int uc = 1; // characters to skip after \uN
};

struct Run {
    QString text;
    CharProps props;
};
struct Para {
    std::vector<Run> runs;
    ParaProps props;
};
struct Cell {
    std::vector<Para> paras;
};
// Merge marks of a cell, as its row definition gives them.
enum Merge { MergeFirst = 1, MergeNext = 2, MergeFirstV = 4, MergeNextV = 8 };

struct Row {
    std::vector<Cell> cells;
    std::vector<int> cellx;
    std::vector<int> merges; // per cell boundary
    bool borders = false;
};
struct Table {
    std::vector<Row> rows;
};
using Item = std::variant<Para, Table>;

enum class Kw {
    // destinations
    FontTable,
    ColorTable,
    Field,
    FldInst,
    FldRslt,
    SkipDest,
    // characters and breaks
    Par,
    Line,
    Tab,
    U,
    Uc,
    Bin,
    Char,
    Deff,
    // character properties
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Hidden,
    Fs,
    F,
    Cf,
    Cb,
    Up,
    Dn,
    Super,
    Sub,
    NoSuperSub,
    // paragraph properties
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    InTbl,
    // tables
    Trowd,
    Cellx,
    Cell,
    Row,
    NestCell,
    NestRow,
    Border,
    CellMerge,
    // colour table
    Red,
    Green,
    Blue,
};

struct KwInfo {
    Kw kw;
    int value = 0; // the character of Kw::Char, the merge mark of Kw::CellMerge
};

const std::unordered_map<std::string_view, KwInfo> &keywords() {
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        std::unordered_map<std::string_view, KwInfo> t;
        t["fonttbl"] = {Kw::FontTable};
        t["colortbl"] = {Kw::ColorTable};
        t["field"] = {Kw::Field};
        t["fldinst"] = {Kw::FldInst};
        t["fldrslt"] = {Kw::FldRslt};
        for (const char *w : {"stylesheet",   "info",
                              "pict",         "object",
                              "header",       "headerl",
                              "headerr",      "headerf",
                              "footer",       "footerl",
                              "footerr",      "footerf",
                              "footnote",     "annotation",
                              "atnid",        "atnauthor",
                              "xe",           "tc",
                              "txe",          "rxe",
                              "listtable",    "listoverridetable",
                              "revtbl",       "rsidtbl",
                              "filetbl",      "template",
                              "nonshppict",   "shp",
                              "shpinst",      "do",
                              "themedata",    "colorschememapping",
                              "latentstyles", "datastore",
                              "xmlnstbl",     "private",
                              "objdata",      "nonesttables",
                              "pgdsctbl",     "generator",
                              "userprops",    "docvar",
                              "mmathPr"})
            t[w] = {Kw::SkipDest};
        t["par"] = {Kw::Par};
        t["sect"] = {Kw::Par};
        t["page"] = {Kw::Par};
        t["line"] = {Kw::Line};
        t["tab"] = {Kw::Tab};
        t["u"] = {Kw::U};
        t["uc"] = {Kw::Uc};
        t["bin"] = {Kw::Bin};
        t["deff"] = {Kw::Deff};
        t["emdash"] = {Kw::Char, 0x2014};
        t["endash"] = {Kw::Char, 0x2013};
        t["bullet"] = {Kw::Char, 0x2022};
        t["lquote"] = {Kw::Char, 0x2018};
        t["rquote"] = {Kw::Char, 0x2019};
        t["ldblquote"] = {Kw::Char, 0x201C};
        t["rdblquote"] = {Kw::Char, 0x201D};
        t["emspace"] = {Kw::Char, 0x2003};
        t["enspace"] = {Kw::Char, 0x2002};
        t["qmspace"] = {Kw::Char, 0x2005};
        t["plain"] = {Kw::Plain};
        t["b"] = {Kw::B};
        t["i"] = {Kw::I};
        for (const char *w : {"ul", "uld", "uldb", "ulw", "ulwave", "uldash", "uldashd", "uldashdd",
                              "ulth", "ulthd", "ulthdash", "ulhwave", "ulldash"})
            t[w] = {Kw::Ul};
        t["ulnone"] = {Kw::UlNone};
        t["strike"] = {Kw::Strike};
        t["striked"] = {Kw::Strike};
        t["v"] = {Kw::Hidden};
        t["fs"] = {Kw::Fs};
        t["f"] = {Kw::F};
        t["cf"] = {Kw::Cf};
        t["cb"] = {Kw::Cb};
        t["highlight"] = {Kw::Cb};
        t["chcbpat"] = {Kw::Cb};
        t["up"] = {Kw::Up};
        t["dn"] = {Kw::Dn};
        t["super"] = {Kw::Super};
        t["sub"] = {Kw::Sub};
        t["nosupersub"] = {Kw::NoSuperSub};
        t["pard"] = {Kw::Pard};
        t["ql"] = {Kw::Ql};
        t["qc"] = {Kw::Qc};
        t["qr"] = {Kw::Qr};
        t["qj"] = {Kw::Qj};
        t["qd"] = {Kw::Qj};
        t["li"] = {Kw::Li};
        t["ri"] = {Kw::Ri};
        t["fi"] = {Kw::Fi};
        t["intbl"] = {Kw::InTbl};
        t["trowd"] = {Kw::Trowd};
        t["cellx"] = {Kw::Cellx};
        t["cell"] = {Kw::Cell};
        t["row"] = {Kw::Row};
        t["nestcell"] = {Kw::NestCell};
        t["nestrow"] = {Kw::NestRow};
        for (const char *w : {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr", "trbrdrt", "trbrdrl",
                              "trbrdrb", "trbrdrr", "trbrdrh", "trbrdrv"})
            t[w] = {Kw::Border};
        t["clmgf"] = {Kw::CellMerge, MergeFirst};
        t["clmrg"] = {Kw::CellMerge, MergeNext};
        t["clvmgf"] = {Kw::CellMerge, MergeFirstV};
        t["clvmrg"] = {Kw::CellMerge, MergeNextV};
        t["red"] = {Kw::Red};
        t["green"] = {Kw::Green};
        t["blue"] = {Kw::Blue};
        return t;
    }();
    return table;
}

bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
int hexValue(char16_t c) {
    return c < 0x80 ? hexDigitValue(static_cast<char>(c)) : -1;
}

// Characters that end a span of plain text: syntax, control characters, and
// the ones a QTextDocument treats as structure rather than text.
bool isSpecial(char16_t c) {
    return c < 0x20 || c == 0x7F || c == '\\' || c == '{' || c == '}' || c == 0x2029 ||
           c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC;
}

// The target of a HYPERLINK field instruction: its first argument, with a
// "\l" bookmark appended after "#".
QString hyperlinkTarget(const QString &instruction) {
    QStringView rest = QStringView(instruction).trimmed();
    if (!rest.startsWith(u"HYPERLINK", Qt::CaseInsensitive))
        return {};
    rest = rest.mid(9);
    QString url;
    QString bookmark;
    bool wantBookmark = false;
    bool skipNext = false;
    while (true) {
        rest = rest.trimmed();
        if (rest.isEmpty())
            break;
        QString token;
        if (rest.front() == u'"') {
            const qsizetype end = rest.indexOf(u'"', 1);
            token = rest.mid(1, end < 0 ? -1 : end - 1).toString();
            rest = end < 0 ? QStringView() : rest.mid(end + 1);
        } else {
            qsizetype end = 0;
            while (end < rest.size() && !rest[end].isSpace())
                ++end;
            const QStringView word = rest.left(end);
            rest = rest.mid(end);
            if (word.size() == 2 && word[0] == u'\\') {
                const QChar sw = word[1].toLower();
                wantBookmark = sw == u'l';
                skipNext = sw == u'o' || sw == u't';
                continue;
            }
            token = word.toString();
        }
        if (skipNext)
            skipNext = false;
        else if (wantBookmark) {
            bookmark = token;
            wantBookmark = false;
        } else if (url.isEmpty())
            url = token;
    }
    if (!bookmark.isEmpty())
        url += u'#' + bookmark;
    return url;
}

class Parser {
public:
    Parser(const QString &source, const RtfReadOptions &options)
        : s_(source.constData()), n_(source.size()), keepLinkMarks_(options.keepLinkMarks) {}

    void parse();
    void build(QTextDocument *document);

private:
    struct Field {
        qsizetype depth;
        QString instruction;
        int link = -2; // -2: not resolved yet, -1: no hyperlink
    };

    qsizetype depth() const { return qsizetype(stack_.size()) + overflow_; }
    void pushGroup();
    void popGroup();
    void controlSequence();
    void controlWord();
    void plainText();
    void hexChar();
    void character(char16_t c);
    void linkMark(char16_t c);
    void text(QStringView t);
    void addText(QStringView t);
    void flushRun();
    void endParagraph();
    void endCell();
    void endRow();
    void closePendingRow();
    void closeTable();
    void commitFont();
    void commitColor();
    void finish();

    QTextCharFormat charFormat(const CharProps &p);
    void writePara(QTextCursor &cursor, const Para &para, bool claimBlock);
    void writeTable(QTextCursor &cursor, const Table &table);

    const QChar *s_;
    qsizetype n_;
    qsizetype pos_ = 0;

    State state_;
    std::vector<State> stack_;
    qsizetype overflow_ = 0;
    bool starred_ = false; // "\*" seen: an unknown destination that follows is skipped
    int skipPending_ = 0;  // fallback characters still to skip after \uN

    // Tables of the document.
    int defaultFont_ = 0;
    QHash<int, QString> fonts_;
    int fontIndex_ = 0;
    QString fontName_;
    std::vector<QColor> colors_;
    int red_ = -1, green_ = -1, blue_ = -1;
    std::vector<QString> links_;
    const bool keepLinkMarks_;
    std::vector<QString> linkData_; // hidden text after each link-opening mark
    bool collectingLinkData_ = false;
    std::vector<Field> fields_;

    // Content being collected.
    QString run_;
    CharProps runProps_;
    bool charDirty_ = true;
    Para para_;
    std::vector<Para> cellParas_;
    Row row_;
    std::vector<int> cellx_;
    std::vector<int> merges_;
    int pendingMerge_ = 0;
    bool rowBorders_ = false;
    Table table_;
    std::vector<Item> items_;

    std::map<CharProps, QTextCharFormat> formatCache_;
};

void Parser::parse() {
    while (pos_ < n_) {
        const char16_t c = s_[pos_].unicode();
        switch (c) {
        case '{':
            ++pos_;
            pushGroup();
            break;
        case '}':
            ++pos_;
            popGroup();
            break;
        case '\\':
            ++pos_;
            controlSequence();
            break;
        default:
            plainText();
            break;
        }
    }
    finish();
}

void Parser::pushGroup() {
    skipPending_ = 0;
    starred_ = false;
    if (qsizetype(stack_.size()) >= kMaxDepth)
        ++overflow_;
    else
        stack_.push_back(state_);
}

void Parser::popGroup() {
    skipPending_ = 0;
    starred_ = false;
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (stack_.empty())
        return; // a closing brace too many
    if (state_.dest == Dest::FontTable)
        commitFont();
    if (stack_.size() == 1 && state_.dest == Dest::Text)
        para_.props = state_.para; // the last paragraph keeps its properties past the end
    state_ = stack_.back();
    stack_.pop_back();
    charDirty_ = true;
    while (!fields_.empty() && fields_.back().depth > depth())
        fields_.pop_back();
}

void Parser::controlSequence() {
    if (pos_ >= n_)
        return; // a backslash at the very end
    const char16_t c = s_[pos_].unicode();
    if (isAsciiLetter(c)) {
        controlWord();
        return;
    }
    ++pos_;
    if (skipPending_ > 0) {
        --skipPending_;
        if (c == '\'')
            for (int k = 0; k < 2 && pos_ < n_ && hexValue(s_[pos_].unicode()) >= 0; ++k)
                ++pos_;
        return;
    }
    starred_ = false;
    switch (c) {
    case '\'':
        hexChar();
        break;
    case '\\':
    case '{':
    case '}':
        character(c);
        break;
    case '~':
        character(0x00A0);
        break;
    case '_':
        character(0x2011);
        break;
    case '*':
        starred_ = true;
        break;
    case '\r':
    case '\n':
        endParagraph();
        break;
    default:
        break; // optional hyphen and other symbols show nothing
    }
}

void Parser::hexChar() {
    int value = 0;
    int digits = 0;
    while (digits < 2 && pos_ < n_) {
        const int h = hexValue(s_[pos_].unicode());
        if (h < 0)
            break;
        value = value * 16 + h;
        ++digits;
        ++pos_;
    }
    if (digits == 2)
        character(cp1251ToUnicode(static_cast<unsigned char>(value)));
}

void Parser::controlWord() {
    char name[kMaxWordLength + 1];
    int length = 0;
    while (pos_ < n_ && isAsciiLetter(s_[pos_].unicode())) {
        if (length < kMaxWordLength)
            name[length++] = static_cast<char>(s_[pos_].unicode());
        ++pos_;
    }
    bool hasParam = false;
    bool negative = false;
    long long param = 0;
    if (pos_ + 1 < n_ && s_[pos_] == u'-' && isDigit(s_[pos_ + 1].unicode())) {
        negative = true;
        ++pos_;
    }
    while (pos_ < n_ && isDigit(s_[pos_].unicode())) {
        hasParam = true;
        if (param < kParamLimit)
            param = param * 10 + (s_[pos_].unicode() - '0');
        ++pos_;
    }
    param = std::min(param, kParamLimit - 1);
    if (negative)
        param = -param;
    if (pos_ < n_ && s_[pos_] == u' ')
        ++pos_;
    const std::string_view word(name, static_cast<std::size_t>(length));
    const auto &table = keywords();
    const auto found = table.find(word);

    if (found != table.end() && found->second.kw == Kw::Bin) {
        // Binary data is skipped whatever the destination.
        pos_ += std::min<qsizetype>(n_ - pos_, std::max(0LL, param));
        return;
    }
    if (skipPending_ > 0) {
        --skipPending_;
        return;
    }
    const bool starred = starred_;
    starred_ = false;
    if (found == table.end()) {
        if (starred)
            state_.dest = Dest::Skip;
        return;
    }
    const Kw kw = found->second.kw;
    if (starred && kw != Kw::FldInst) {
        state_.dest = Dest::Skip;
        return;
    }
    const int p = static_cast<int>(param);
    const bool on = !hasParam || p != 0;
    auto charChange = [this] { charDirty_ = true; };
    auto twips = [p] { return std::clamp(p, -kMaxTwips, kMaxTwips); };

    // Destination-specific words first.
    if (state_.dest == Dest::FontTable && kw == Kw::F) {
        commitFont();
        fontIndex_ = p;
        return;
    }
    if (state_.dest == Dest::ColorTable) {
        const int component = std::clamp(p, 0, 255);
        if (kw == Kw::Red)
            red_ = component;
        else if (kw == Kw::Green)
            green_ = component;
        else if (kw == Kw::Blue)
            blue_ = component;
        return;
    }
    if (state_.dest == Dest::Skip)
        return;

    switch (kw) {
    case Kw::FontTable:
        state_.dest = Dest::FontTable;
        fontName_.clear();
        break;
    case Kw::ColorTable:
        state_.dest = Dest::ColorTable;
        colors_.clear();
        red_ = green_ = blue_ = -1;
        break;
    case Kw::Field:
        fields_.push_back({depth(), {}});
        break;
    case Kw::FldInst:
        state_.dest = Dest::FieldInst;
        break;
    case Kw::FldRslt:
        state_.dest = Dest::Text;
        if (!fields_.empty()) {
            // Resolved once per field, however many results it has.
            Field &field = fields_.back();
            if (field.link == -2) {
                const QString target = hyperlinkTarget(field.instruction);
                field.link = target.isEmpty() ? -1 : int(links_.size());
                if (!target.isEmpty())
                    links_.push_back(target);
            }
            if (field.link >= 0) {
                state_.ch.link = field.link;
                charChange();
            }
        }
        break;
    case Kw::SkipDest:
        state_.dest = Dest::Skip;
        break;
    case Kw::Par:
        if (state_.dest == Dest::Text)
            endParagraph();
        break;
    case Kw::Line:
        character(0x2028);
        break;
    case Kw::Tab:
        character('\t');
        break;
    case Kw::Char:
        character(static_cast<char16_t>(found->second.value));
        break;
    case Kw::U: {
        int code = std::clamp(p, -32768, 65535);
        if (code < 0)
            code += 65536;
        character(static_cast<char16_t>(code));
        skipPending_ = state_.uc;
        break;
    }
    case Kw::Uc:
        state_.uc = std::clamp(p, 0, 16);
        break;
    case Kw::Deff:
        defaultFont_ = p;
        break;
    case Kw::Plain: {
        const int link = state_.ch.link;
        state_.ch = CharProps{};
        state_.ch.link = link;
        charChange();
        break;
    }
    case Kw::B:
        state_.ch.bold = on;
        charChange();
        break;
    case Kw::I:
        state_.ch.italic = on;
        charChange();
        break;
    case Kw::Ul:
        state_.ch.underline = on;
        charChange();
        break;
    case Kw::UlNone:
        state_.ch.underline = false;
        charChange();
        break;
    case Kw::Strike:
        state_.ch.strike = on;
        charChange();
        break;
    case Kw::Hidden:
        state_.ch.hidden = on;
        charChange();
        break;
    case Kw::Fs:
        state_.ch.halfPoints = !hasParam ? 24 : (p <= 0 ? 0 : std::min(p, kMaxHalfPoints));
        charChange();
        break;
    case Kw::F:
        state_.ch.font = hasParam ? p : -1;
        charChange();
        break;
    case Kw::Cf:
        state_.ch.fg = std::clamp(p, 0, kMaxColors);
        charChange();
        break;
    case Kw::Cb:
        state_.ch.bg = std::clamp(p, 0, kMaxColors);
        charChange();
        break;
    case Kw::Up:
    case Kw::Super:
        state_.ch.valign = (kw == Kw::Super || on) ? 1 : 0;
        charChange();
        break;
    case Kw::Dn:
    case Kw::Sub:
        state_.ch.valign = (kw == Kw::Sub || on) ? 2 : 0;
        charChange();
        break;
    case Kw::NoSuperSub:
        state_.ch.valign = 0;
        charChange();
        break;
    case Kw::Pard:
        state_.para = ParaProps{};
        break;
    case Kw::Ql:
        state_.para.align = 0;
        break;
    case Kw::Qc:
        state_.para.align = 1;
        break;
    case Kw::Qr:
        state_.para.align = 2;
        break;
    case Kw::Qj:
        state_.para.align = 3;
        break;
    case Kw::Li:
        state_.para.left = twips();
        break;
    case Kw::Ri:
        state_.para.right = twips();
        break;
    case Kw::Fi:
        state_.para.first = twips();
        break;
    case Kw::InTbl:
        state_.para.inTable = on;
        break;
    case Kw::Trowd:
        cellx_.clear();
        merges_.clear();
        pendingMerge_ = 0;
        rowBorders_ = false;
        break;
    case Kw::Cellx:
        if (cellx_.size() < kMaxColumns) {
            cellx_.push_back(std::clamp(p, 0, kMaxTwips));
            merges_.push_back(pendingMerge_);
        }
        pendingMerge_ = 0;
        break;
    case Kw::CellMerge:
        pendingMerge_ |= found->second.value;
        break;
    case Kw::Border:
        rowBorders_ = true;
        break;
    case Kw::Cell:
        if (state_.dest == Dest::Text)
            endCell();
        break;
    case Kw::Row:
        if (state_.dest == Dest::Text)
            endRow();
        break;
    case Kw::NestCell:
        character('\t');
        break;
    case Kw::NestRow:
        character(0x2028);
        break;
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
    case Kw::Bin:
        break;
    }
}

void Parser::plainText() {
    const qsizetype start = pos_;
    if (skipPending_ > 0 || isSpecial(s_[pos_].unicode())) {
        const char16_t c = s_[pos_++].unicode();
        if (c == '\r' || c == '\n')
            return; // line ends of the source are not text
        if (skipPending_ > 0) {
            --skipPending_;
            return;
        }
        starred_ = false;
        character(c);
        return;
    }
    while (pos_ < n_ && !isSpecial(s_[pos_].unicode()))
        ++pos_;
    starred_ = false;
    text(QStringView(s_ + start, pos_ - start));
}

void Parser::character(char16_t c) {
    if (keepLinkMarks_ && (c == kLinkBegin || c == kLinkEnd) && state_.dest == Dest::Text) {
        linkMark(c);
        return;
    }
    // Characters that would make structure in a QTextDocument become text.
    if (c == 0x2029)
        c = 0x2028;
    else if (c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0x7F || (c < 0x20 && c != '\t'))
        return;
    const QChar ch(c);
    text(QStringView(&ch, 1));
}

// A link mark is text even inside hidden text; the hidden text after an
// opening mark is kept on the mark's format until visible text or a closing mark.
void Parser::linkMark(char16_t c) {
    const CharProps saved = state_.ch;
    state_.ch.hidden = false;
    collectingLinkData_ = c == kLinkBegin;
    if (collectingLinkData_) {
        linkData_.emplace_back();
        state_.ch.linkData = int(linkData_.size()) - 1;
    }
    charDirty_ = true;
    const QChar ch(c);
    addText(QStringView(&ch, 1));
    state_.ch = saved;
    charDirty_ = true;
}

void Parser::text(QStringView t) {
    switch (state_.dest) {
    case Dest::Text:
        if (!state_.ch.hidden) {
            collectingLinkData_ = false;
            addText(t);
        } else if (collectingLinkData_) {
            linkData_.back() += t;
        }
        break;
    case Dest::FontTable:
        for (const QChar c : t) {
            if (c == u';')
                commitFont();
            else
                fontName_ += c;
        }
        break;
    case Dest::ColorTable:
        for (const QChar c : t)
            if (c == u';')
                commitColor();
        break;
    case Dest::FieldInst:
        if (!fields_.empty() && fields_.back().link == -2)
            fields_.back().instruction += t;
        break;
    case Dest::Skip:
        break;
    }
}

void Parser::addText(QStringView t) {
    if (charDirty_) {
        if (!run_.isEmpty() && runProps_ != state_.ch)
            flushRun();
        runProps_ = state_.ch;
        charDirty_ = false;
    }
    para_.props = state_.para;
    run_ += t;
}

void Parser::flushRun() {
    if (run_.isEmpty())
        return;
    para_.runs.push_back({std::move(run_), runProps_});
    run_ = QString();
}

void Parser::endParagraph() {
    flushRun();
    para_.props = state_.para;
    if (state_.para.inTable) {
        cellParas_.push_back(std::move(para_));
    } else {
        closePendingRow();
        closeTable();
        items_.emplace_back(std::move(para_));
    }
    para_ = Para{};
}

void Parser::endCell() {
    flushRun();
    para_.props = state_.para;
    para_.props.inTable = true;
    cellParas_.push_back(std::move(para_));
    para_ = Para{};
    row_.cells.push_back({std::move(cellParas_)});
    cellParas_.clear();
}

void Parser::endRow() {
    flushRun();
    if (!para_.runs.empty()) {
        para_.props = state_.para;
        cellParas_.push_back(std::move(para_));
        para_ = Para{};
    }
    closePendingRow();
}

// Makes a row of the cells collected so far and adds it to the open table; a
// row with another number of cells begins a new table.
void Parser::closePendingRow() {
    if (!cellParas_.empty()) {
        row_.cells.push_back({std::move(cellParas_)});
        cellParas_.clear();
    }
    if (row_.cells.empty())
        return;
    if (row_.cells.size() > kMaxColumns) {
        Cell &last = row_.cells[kMaxColumns - 1];
        for (std::size_t k = kMaxColumns; k < row_.cells.size(); ++k)
            for (Para &p : row_.cells[k].paras)
                last.paras.push_back(std::move(p));
        row_.cells.resize(kMaxColumns);
    }
    row_.cellx = cellx_;
    row_.merges = merges_;
    row_.borders = rowBorders_;
    if (!table_.rows.empty() && table_.rows.front().cells.size() != row_.cells.size())
        closeTable();
    table_.rows.push_back(std::move(row_));
    row_ = Row{};
}

void Parser::closeTable() {
    if (table_.rows.empty())
        return;
    items_.emplace_back(std::move(table_));
    table_ = Table{};
}

void Parser::commitFont() {
    const QString name = fontName_.trimmed();
    if (!name.isEmpty())
        fonts_.insert(fontIndex_, name);
    fontName_.clear();
}

void Parser::commitColor() {
    if (colors_.size() >= kMaxColors)
        return;
    if (red_ < 0 && green_ < 0 && blue_ < 0)
        colors_.emplace_back(); // the automatic colour
    else
        colors_.emplace_back(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0));
    red_ = green_ = blue_ = -1;
}

void Parser::finish() {
    flushRun();
    const bool rowOpen = !cellParas_.empty() || !row_.cells.empty();
    if (!para_.runs.empty() && (rowOpen || para_.props.inTable)) {
        cellParas_.push_back(std::move(para_));
        para_ = Para{};
    }
    closePendingRow();
    closeTable();
    // A text that ends with \par has no empty paragraph after it.
    if (!para_.runs.empty())
        items_.emplace_back(std::move(para_));
}

QTextCharFormat Parser::charFormat(const CharProps &p) {
    const auto cached = formatCache_.find(p);
    if (cached != formatCache_.end())
        return cached->second;
    QTextCharFormat f;
    if (p.bold)
        f.setFontWeight(QFont::Bold);
    if (p.italic)
        f.setFontItalic(true);
    if (p.underline)
        f.setFontUnderline(true);
    if (p.strike)
        f.setFontStrikeOut(true);
    if (p.valign == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (p.valign == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (p.halfPoints > 0)
        f.setFontPointSize(p.halfPoints / 2.0);
    if (p.font >= 0 && p.font != defaultFont_) {
        const QString family = fonts_.value(p.font);
        if (!family.isEmpty())
            f.setFontFamilies({family});
    }
    auto color = [this](int index) {
        return index > 0 && std::size_t(index) < colors_.size() ? colors_[std::size_t(index)]
                                                                : QColor();
    };
    if (const QColor fg = color(p.fg); fg.isValid())
        f.setForeground(fg);
    if (const QColor bg = color(p.bg); bg.isValid())
        f.setBackground(bg);
    if (p.link >= 0) {
        // Links show blue and underlined unless the text chose its colour.
        f.setAnchor(true);
        f.setAnchorHref(links_[std::size_t(p.link)]);
        if (!f.hasProperty(QTextFormat::ForegroundBrush))
            f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
    }
    if (p.linkData >= 0)
        f.setProperty(kRtfLinkDataProperty, linkData_[std::size_t(p.linkData)]);
    formatCache_.emplace(p, f);
    return f;
}

QTextBlockFormat blockFormat(const ParaProps &p) {
    QTextBlockFormat f;
    if (p.align == 1)
        f.setAlignment(Qt::AlignHCenter);
    else if (p.align == 2)
        f.setAlignment(Qt::AlignRight);
    else if (p.align == 3)
        f.setAlignment(Qt::AlignJustify);
    if (p.left != 0)
        f.setLeftMargin(p.left / kTwipsPerPixel);
    if (p.right != 0)
        f.setRightMargin(p.right / kTwipsPerPixel);
    if (p.first != 0)
        f.setTextIndent(p.first / kTwipsPerPixel);
    return f;
}

void Parser::writePara(QTextCursor &cursor, const Para &para, bool claimBlock) {
    if (claimBlock)
        cursor.setBlockFormat(blockFormat(para.props));
    else
        cursor.insertBlock(blockFormat(para.props), QTextCharFormat());
    for (const Run &run : para.runs)
        cursor.insertText(run.text, charFormat(run.props));
}

void Parser::writeTable(QTextCursor &cursor, const Table &table) {
    const int columns = int(table.rows.front().cells.size());
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(2);
    format.setBorderCollapse(true);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    const bool borders =
        std::any_of(table.rows.begin(), table.rows.end(), [](const Row &r) { return r.borders; });
    format.setBorder(borders ? 1 : 0);
    // Column widths from the first row that gives a boundary for every cell.
    for (const Row &row : table.rows) {
        if (int(row.cellx.size()) < columns)
            continue;
        QList<QTextLength> widths;
        int previous = 0;
        for (int c = 0; c < columns; ++c) {
            const int width = std::clamp(row.cellx[std::size_t(c)] - previous, 15, kMaxTwips);
            previous = row.cellx[std::size_t(c)];
            widths.append(QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel));
        }
        format.setColumnWidthConstraints(widths);
        break;
    }
    QTextTable *qtable = cursor.insertTable(int(table.rows.size()), columns, format);
    for (int r = 0; r < int(table.rows.size()); ++r) {
        const Row &row = table.rows[std::size_t(r)];
        for (int c = 0; c < columns; ++c) {
            QTextCursor cellCursor = qtable->cellAt(r, c).firstCursorPosition();
            bool first = true;
            for (const Para &para : row.cells[std::size_t(c)].paras) {
                writePara(cellCursor, para, first);
                first = false;
            }
        }
    }
    // Merged cells come after the content, so that filling lays the grid out once.
    const int rows = int(table.rows.size());
    auto mergeAt = [&table](int r, int c) {
        const std::vector<int> &m = table.rows[std::size_t(r)].merges;
        return c < int(m.size()) ? m[std::size_t(c)] : 0;
    };
    int merged = 0;
    for (int r = 0; r < rows && merged < kMaxMerges; ++r) {
        for (int c = 0; c < columns && merged < kMaxMerges; ++c) {
            const int m = mergeAt(r, c);
            int across = 1;
            int down = 1;
            if (m & MergeFirst)
                while (c + across < columns && (mergeAt(r, c + across) & MergeNext))
                    ++across;
            if (m & MergeFirstV)
                while (r + down < rows && (mergeAt(r + down, c) & MergeNextV))
                    ++down;
            if (across > 1 || down > 1) {
                qtable->mergeCells(r, c, down, across);
                ++merged;
            }
        }
    }
    cursor.setPosition(qtable->lastPosition() + 1);
}

void Parser::build(QTextDocument *document) {
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    bool freshBlock = true; // the cursor stands in an empty block no paragraph has taken
    for (const Item &item : items_) {
        if (const Para *para = std::get_if<Para>(&item)) {
            writePara(cursor, *para, freshBlock);
            freshBlock = false;
        } else {
            // The table follows the cursor's block, which a document always has before it.
            writeTable(cursor, std::get<Table>(item));
            freshBlock = true;
        }
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
}

} // namespace

bool isRtfText(const QString &text) {
    return text.startsWith(u'{');
}

bool isRtfText(std::string_view text) {
    return !text.empty() && text.front() == '{';
}

void readRtf(const QString &rtf, QTextDocument *document, const RtfReadOptions &options) {
    Parser parser(rtf, options);
    parser.parse();
    parser.build(document);
}

void readRtfAnsi(std::string_view rtf, QTextDocument *document) {
    readRtf(AnsiToWide(rtf), document);
}
