/*
 * Converts RTF text into a QTextDocument in two passes. parse walks the source once with a stack
 * of group states (character and paragraph properties, destination). It fills the font, colour and
 * hyperlink tables and collects text into runs, paragraphs, cells, rows and tables, kept as a list
 * of items, with footnote paragraphs held aside. build then clears the document and writes those
 * items with a cursor, turning each property set into a cached character format and laying each
 * table out on a grid of columns. Hex-escaped bytes go through cp1251ToUnicode, and limits on
 * depth, sizes, colours, columns and merges bound the work on any input.
 */
#include "rtf/RtfReader.h"

#include "common/Codecs.h"
#include "common/TextEscapes.h"
#include "rtf/RtfTableGrid.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <compare>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Limits that keep hostile or broken input harmless.
constexpr int kMaxDepth = 256;       // deeper groups share the state of the deepest one
constexpr int kMaxHalfPoints = 3276; // 1638 points, the largest size word processors allow
constexpr int kMaxTwips = 31680;     // 22 inches, wider than any page
constexpr int kMaxColumns = 256;     // further cells join the last one
constexpr int kMaxMerges = 512;      // merging is slow in big tables: further cells stay apart
// A table may have this many cells, or four times the cells that hold content,
// before rows that disagree on their cells are split into tables of their own.
constexpr std::size_t kMinGridCells = 1 << 16;
// Colour table entries past this count are dropped, and \cf and \cb indices are clamped to it.
constexpr int kMaxColors = 4096;
// A longer control word is read whole but only its first 32 letters are kept, and these match no
// keyword.
constexpr int kMaxWordLength = 32;
// A numeric parameter stops growing once it reaches this and is then capped one below it, so it
// always fits an int: the parameter of "\fs99999999999" becomes 2147483647 before \fs clamps it.
constexpr long long kParamLimit = 1LL << 31;
constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch

// Where text goes: the document, the font or colour table, a field's
// instruction, nowhere; a shape or an embedded object shows only its picture,
// text box or result.
enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst, Shape, Object };

// A run's character properties. The defaulted comparison decides when a new run starts and orders
// the keys of the format cache; two sets are equal only when every field, link and linkData
// included, matches.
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
    // Set by \intbl; decides whether a finished paragraph goes to a table cell or to the document.
    bool inTable = false;
};

// What a group saves on '{' and gets back on '}'.
struct State {
    CharProps ch;
    ParaProps para;
    Dest dest = Dest::Text;
    int uc = 1; // characters to skip after \uN
};

// Parsed content before it is written: runs make paragraphs, paragraphs make cells, cells make
// rows and rows make tables. Items keep paragraphs and tables in document order.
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
// A row's cell definitions; rows that follow one definition share it.
struct RowDef {
    // Right edges of the cells in twips, from \cellx, at most kMaxColumns of them.
    std::vector<int> cellx;
    // The merge marks seen before each \cellx, OR-ed together.
    std::vector<int> merges; // per cell definition
    bool borders = false;
};
struct Row {
    std::vector<Cell> cells;
    // Shared with later rows until one of them changes the definition; editRowDef copies it first.
    std::shared_ptr<const RowDef> def;
};
struct Table {
    std::vector<Row> rows;
};
using Item = std::variant<Para, Table>;

// What a control word acts on; each kind has its own handler.
enum class KwKind { Destination, Character, CharProp, ParaProp, Table, ColorComponent, Binary };

enum class Kw {
    // destinations
    FontTable,
    ColorTable,
    Field,
    FldInst,
    FldRslt,
    Footnote,
    Picture,
    Shape,
    ShapeText,
    Object,
    ObjectResult,
    ShapeInst,
    PictureGroup, // wraps a picture for readers that know shapes
    SkipDest,
    // characters and breaks
    Par,
    Line,
    Tab,
    U,
    Uc,
    Char,
    FootnoteMark,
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
    Bin,
};

struct KwInfo {
    Kw kw;
    KwKind kind;
    int value = 0;            // the character of Kw::Char, the merge mark of Kw::CellMerge
    bool readStarred = false; // read even after "\*", which otherwise skips the group
};

// Built once, on first use; maps each control word and its aliases to a keyword, its kind and, for
// some, a value.
const std::unordered_map<std::string_view, KwInfo> &keywords() {
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        std::unordered_map<std::string_view, KwInfo> t;
        auto add = [&t](std::initializer_list<const char *> words, Kw kw, KwKind kind,
                        int value = 0) {
            for (const char *w : words)
                t[w] = {kw, kind, value};
        };
        using K = KwKind;
        add({"fonttbl"}, Kw::FontTable, K::Destination);
        add({"colortbl"}, Kw::ColorTable, K::Destination);
        add({"field"}, Kw::Field, K::Destination);
        add({"fldinst"}, Kw::FldInst, K::Destination);
        add({"fldrslt"}, Kw::FldRslt, K::Destination);
        add({"footnote"}, Kw::Footnote, K::Destination);
        add({"pict"}, Kw::Picture, K::Destination);
        add({"shp"}, Kw::Shape, K::Destination);
        add({"shptxt"}, Kw::ShapeText, K::Destination);
        add({"object"}, Kw::Object, K::Destination);
        add({"result"}, Kw::ObjectResult, K::Destination);
        add({"shpinst"}, Kw::ShapeInst, K::Destination);
        add({"shppict"}, Kw::PictureGroup, K::Destination);
        // Only these destinations are read when written after "\*"; any other starred word makes
        // its group skipped.
        for (const char *w : {"fldinst", "footnote", "shppict", "shpinst"})
            t[w].readStarred = true;
        // Groups whose content is never shown: their text is dropped, and so is every word inside
        // them.
        add({"stylesheet",
             "info",
             "header",
             "headerl",
             "headerr",
             "headerf",
             "footer",
             "footerl",
             "footerr",
             "footerf",
             "annotation",
             "atnid",
             "atnauthor",
             "xe",
             "tc",
             "txe",
             "rxe",
             "listtable",
             "listoverridetable",
             "revtbl",
             "rsidtbl",
             "filetbl",
             "template",
             "nonshppict",
             "shprslt",
             "do",
             "themedata",
             "colorschememapping",
             "latentstyles",
             "datastore",
             "xmlnstbl",
             "private",
             "objdata",
             "nonesttables",
             "pgdsctbl",
             "generator",
             "userprops",
             "docvar",
             "mmathPr"},
            Kw::SkipDest, K::Destination);
        // Section and page breaks end a paragraph the same way \par does.
        add({"par", "sect", "page"}, Kw::Par, K::Character);
        add({"line"}, Kw::Line, K::Character);
        add({"tab"}, Kw::Tab, K::Character);
        add({"u"}, Kw::U, K::Character);
        add({"uc"}, Kw::Uc, K::Character);
        add({"chftn"}, Kw::FootnoteMark, K::Character);
        add({"deff"}, Kw::Deff, K::Character);
        add({"emdash"}, Kw::Char, K::Character, 0x2014);
        add({"endash"}, Kw::Char, K::Character, 0x2013);
        add({"bullet"}, Kw::Char, K::Character, 0x2022);
        add({"lquote"}, Kw::Char, K::Character, 0x2018);
        add({"rquote"}, Kw::Char, K::Character, 0x2019);
        add({"ldblquote"}, Kw::Char, K::Character, 0x201C);
        add({"rdblquote"}, Kw::Char, K::Character, 0x201D);
        add({"emspace"}, Kw::Char, K::Character, 0x2003);
        add({"enspace"}, Kw::Char, K::Character, 0x2002);
        add({"qmspace"}, Kw::Char, K::Character, 0x2005);
        add({"plain"}, Kw::Plain, K::CharProp);
        add({"b"}, Kw::B, K::CharProp);
        add({"i"}, Kw::I, K::CharProp);
        add({"ul", "uld", "uldb", "ulw", "ulwave", "uldash", "uldashd", "uldashdd", "ulth", "ulthd",
             "ulthdash", "ulhwave", "ulldash"},
            Kw::Ul, K::CharProp);
        add({"ulnone"}, Kw::UlNone, K::CharProp);
        add({"strike", "striked"}, Kw::Strike, K::CharProp);
        add({"v"}, Kw::Hidden, K::CharProp);
        add({"fs"}, Kw::Fs, K::CharProp);
        add({"f"}, Kw::F, K::CharProp);
        add({"cf"}, Kw::Cf, K::CharProp);
        // Highlight and shading colours are both taken as the background colour index.
        add({"cb", "highlight", "chcbpat"}, Kw::Cb, K::CharProp);
        add({"up"}, Kw::Up, K::CharProp);
        add({"dn"}, Kw::Dn, K::CharProp);
        add({"super"}, Kw::Super, K::CharProp);
        add({"sub"}, Kw::Sub, K::CharProp);
        add({"nosupersub"}, Kw::NoSuperSub, K::CharProp);
        add({"pard"}, Kw::Pard, K::ParaProp);
        add({"ql"}, Kw::Ql, K::ParaProp);
        add({"qc"}, Kw::Qc, K::ParaProp);
        add({"qr"}, Kw::Qr, K::ParaProp);
        add({"qj", "qd"}, Kw::Qj, K::ParaProp);
        add({"li"}, Kw::Li, K::ParaProp);
        add({"ri"}, Kw::Ri, K::ParaProp);
        add({"fi"}, Kw::Fi, K::ParaProp);
        add({"intbl"}, Kw::InTbl, K::ParaProp);
        add({"trowd"}, Kw::Trowd, K::Table);
        add({"cellx"}, Kw::Cellx, K::Table);
        add({"cell"}, Kw::Cell, K::Table);
        add({"row"}, Kw::Row, K::Table);
        add({"nestcell"}, Kw::NestCell, K::Table);
        add({"nestrow"}, Kw::NestRow, K::Table);
        add({"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr", "trbrdrt", "trbrdrl", "trbrdrb", "trbrdrr",
             "trbrdrh", "trbrdrv"},
            Kw::Border, K::Table);
        add({"clmgf"}, Kw::CellMerge, K::Table, rtf::MergeFirst);
        add({"clmrg"}, Kw::CellMerge, K::Table, rtf::MergeNext);
        add({"clvmgf"}, Kw::CellMerge, K::Table, rtf::MergeFirstV);
        add({"clvmrg"}, Kw::CellMerge, K::Table, rtf::MergeNextV);
        add({"red"}, Kw::Red, K::ColorComponent);
        add({"green"}, Kw::Green, K::ColorComponent);
        add({"blue"}, Kw::Blue, K::ColorComponent);
        add({"bin"}, Kw::Bin, K::Binary);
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
// Characters outside ASCII are never hex digits; a negative result means not a digit.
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
    // Example: 'HYPERLINK "page.html" \l "top" \o "tip"' gives "page.html#top". An instruction
    // that does not start with HYPERLINK gives an empty target.
    QStringView rest = QStringView(instruction).trimmed();
    if (!rest.startsWith(u"HYPERLINK", Qt::CaseInsensitive))
        return {};
    // Drops the 9 letters of "HYPERLINK".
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
            // An unclosed quote takes the rest of the instruction as the token.
            token = rest.mid(1, end < 0 ? -1 : end - 1).toString();
            rest = end < 0 ? QStringView() : rest.mid(end + 1);
        } else {
            qsizetype end = 0;
            while (end < rest.size() && !rest[end].isSpace())
                ++end;
            const QStringView word = rest.left(end);
            rest = rest.mid(end);
            // A two-character word starting with a backslash is a switch. Switches other than \l,
            // \o and \t are ignored, and each switch cancels the pending effect of the one before
            // it.
            if (word.size() == 2 && word[0] == u'\\') {
                const QChar sw = word[1].toLower();
                wantBookmark = sw == u'l';
                skipNext = sw == u'o' || sw == u't';
                continue;
            }
            token = word.toString();
        }
        // A token after \o or \t is dropped and one after \l is the bookmark. Of the other tokens,
        // only the first becomes the URL.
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

// Holds the whole parse state. It reads the source's characters in place through s_, so the source
// string must outlive the parser; parse must come before build.
class Parser {
public:
    Parser(const QString &source, const RtfReadOptions &options)
        : s_(source.constData()), n_(source.size()), keepLinkMarks_(options.keepLinkMarks) {}

    void parse();
    void build(QTextDocument *document);

private:
    // An open \field group. depth tells when its group closes, and instruction collects the
    // \fldinst text until the link is resolved.
    struct Field {
        qsizetype depth;
        QString instruction;
        int link = -2; // -2: not resolved yet, -1: no hyperlink
    };
    struct Word {
        std::string_view name;
        bool hasParam = false;
        int param = 0;
    };

    // Counts groups past kMaxDepth too, so depths stay comparable beyond the limit even though no
    // state is saved for those groups.
    qsizetype depth() const { return qsizetype(stack_.size()) + overflow_; }
    void pushGroup();
    void popGroup();
    void controlSequence();
    Word readWord(char (&buffer)[kMaxWordLength + 1]);
    void controlWord();
    bool tableDefinitionWord(Kw kw, const Word &w);
    void destinationWord(Kw kw);
    void characterWord(const KwInfo &info, const Word &w);
    void charPropertyWord(Kw kw, const Word &w);
    void paraPropertyWord(Kw kw, const Word &w);
    void tableWord(const KwInfo &info, const Word &w);
    void fieldResult();
    void picture();
    void beginFootnote();
    void endFootnote();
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

    RowDef &editRowDef();

    QTextCharFormat charFormat(const CharProps &p);
    void writePara(QTextCursor &cursor, const Para &para, bool claimBlock);
    void writeTable(QTextCursor &cursor, const Table &table);
    void writeGrid(QTextCursor &cursor, const Table &table, std::size_t firstRow,
                   const rtf::TableGrid &grid);

    const QChar *s_;
    qsizetype n_;
    qsizetype pos_ = 0;

    State state_;
    std::vector<State> stack_;
    // Groups opened past kMaxDepth; they keep the current state and restore nothing when closed.
    qsizetype overflow_ = 0;
    bool starred_ = false; // "\*" seen: an unknown destination that follows is skipped
    int skipPending_ = 0;  // fallback characters still to skip after \uN

    // Tables of the document.
    int defaultFont_ = 0;
    // Font table: index to family name, filled as a ';' or the next \f ends an entry.
    QHash<int, QString> fonts_;
    int fontIndex_ = 0;
    QString fontName_;
    std::vector<QColor> colors_;
    // Components of the colour entry being read; -1 means not given.
    int red_ = -1, green_ = -1, blue_ = -1;
    // Hyperlink targets; CharProps::link indexes them.
    std::vector<QString> links_;
    const bool keepLinkMarks_;
    std::vector<QString> linkData_; // hidden text after each link-opening mark
    // True from a link-opening mark until visible text, a picture or another mark; hidden text in
    // the meantime goes to linkData_.back().
    bool collectingLinkData_ = false;
    // Open fields, innermost last.
    std::vector<Field> fields_;

    // Content being collected.
    QString run_;
    // Properties of run_, the text not yet flushed into para_.
    CharProps runProps_;
    // Set whenever state_.ch may have changed. addText then compares state_.ch with runProps_ and
    // starts a new run only if they differ.
    bool charDirty_ = true;
    Para para_;
    // Paragraphs of the cell being filled, until \cell or the row's end closes it.
    std::vector<Para> cellParas_;
    Row row_;
    // Definition for the rows to come. \trowd replaces it, and editRowDef copies it on write.
    std::shared_ptr<RowDef> rowDef_ = std::make_shared<RowDef>();
    // Merge marks seen since the last \cellx, given to the next one.
    int pendingMerge_ = 0;
    // Rows that follow each other without a body paragraph between them.
    Table table_;
    // Finished paragraphs and tables, in document order.
    std::vector<Item> items_;

    // Footnotes: their paragraphs go to the end of the document, their marks
    // ("\chftn") are numbered in order.
    bool inFootnote_ = false;
    qsizetype footnoteDepth_ = 0; // the depth of the footnote's group
    Para paraBeforeFootnote_;     // the paragraph the footnote interrupted
    std::vector<Para> footnotes_;
    // Number of \chftn marks in body text so far; each mark shows its count.
    int footnoteMarks_ = 0;

    // Formats by property set, so runs with equal properties share one QTextCharFormat.
    std::map<CharProps, QTextCharFormat> formatCache_;
};

// One pass over the source: braces open and close groups, backslashes start control sequences, and
// anything else is read as a span of text. finish then closes whatever is still open.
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
    // A group opened past the limit saved nothing, so closing it keeps the current state.
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (stack_.empty())
        return; // a closing brace too many
    // A font entry written without its ';' is still committed when the group around it closes.
    if (state_.dest == Dest::FontTable)
        commitFont();
    if (stack_.size() == 1 && state_.dest == Dest::Text)
        para_.props = state_.para; // the last paragraph keeps its properties past the end
    state_ = stack_.back();
    stack_.pop_back();
    // The restored properties may differ from the current run's, so the next text checks them
    // again.
    charDirty_ = true;
    // Fields whose group has just closed are dropped. \field records the depth inside its own
    // group, so inner groups closing back to that depth keep the field, and only the field's own
    // '}' goes below it.
    while (!fields_.empty() && fields_.back().depth > depth())
        fields_.pop_back();
    // Closing the group that held \footnote takes the depth below the one beginFootnote recorded,
    // which ends the note.
    if (inFootnote_ && depth() < footnoteDepth_)
        endFootnote();
}

// A letter after the backslash starts a control word; any other character is a control symbol.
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
    // A backslash followed by a line end ends the paragraph.
    case '\r':
    case '\n':
        endParagraph();
        break;
    default:
        break; // optional hyphen and other symbols show nothing
    }
}

// Reads up to two hex digits. With fewer digits the escape gives no character; a full pair is
// passed as one byte to cp1251ToUnicode, so "\'c0" passes 0xC0.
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

// Reads the letters into buffer, then an optional signed number, then one space if present, which
// counts as the delimiter. For "\li-360 x", the name is "li" and the parameter is -360, and
// reading stops at 'x'. The name points into buffer, so it is valid only while the caller's buffer
// lives.
Parser::Word Parser::readWord(char (&buffer)[kMaxWordLength + 1]) {
    int length = 0;
    while (pos_ < n_ && isAsciiLetter(s_[pos_].unicode())) {
        if (length < kMaxWordLength)
            buffer[length++] = static_cast<char>(s_[pos_].unicode());
        ++pos_;
    }
    Word w;
    w.name = std::string_view(buffer, static_cast<std::size_t>(length));
    bool negative = false;
    long long param = 0;
    // A '-' counts only before a digit: "\b-" reads as \b with no parameter and leaves the '-' as
    // text.
    if (pos_ + 1 < n_ && s_[pos_] == u'-' && isDigit(s_[pos_ + 1].unicode())) {
        negative = true;
        ++pos_;
    }
    while (pos_ < n_ && isDigit(s_[pos_].unicode())) {
        w.hasParam = true;
        if (param < kParamLimit)
            param = param * 10 + (s_[pos_].unicode() - '0');
        ++pos_;
    }
    param = std::min(param, kParamLimit - 1);
    w.param = static_cast<int>(negative ? -param : param);
    if (pos_ < n_ && s_[pos_] == u' ')
        ++pos_;
    return w;
}

void Parser::controlWord() {
    char buffer[kMaxWordLength + 1];
    const Word w = readWord(buffer);
    const auto &table = keywords();
    const auto found = table.find(w.name);
    if (found != table.end() && found->second.kind == KwKind::Binary) {
        // Binary data is skipped whatever the destination.
        pos_ += std::min<qsizetype>(n_ - pos_, std::max(0, w.param));
        return;
    }
    if (skipPending_ > 0) {
        --skipPending_;
        return;
    }
    // "\*" applies only to the word right after it.
    const bool starred = std::exchange(starred_, false);
    // An unknown word is ignored. After "\*", a word not marked readStarred, known or not, makes
    // the whole group skipped.
    if (found == table.end() || (starred && !found->second.readStarred)) {
        if (starred)
            state_.dest = Dest::Skip;
        return;
    }
    const KwInfo &info = found->second;
    // In a skipped group nothing else is acted on, not even destinations, so its subgroups inherit
    // Skip.
    if (tableDefinitionWord(info.kw, w) || state_.dest == Dest::Skip)
        return;
    switch (info.kind) {
    case KwKind::Destination:
        destinationWord(info.kw);
        break;
    case KwKind::Character:
        characterWord(info, w);
        break;
    case KwKind::CharProp:
        charPropertyWord(info.kw, w);
        charDirty_ = true;
        break;
    case KwKind::ParaProp:
        paraPropertyWord(info.kw, w);
        break;
    case KwKind::Table:
        tableWord(info, w);
        break;
    case KwKind::ColorComponent:
    case KwKind::Binary:
        break;
    }
}

// The words of the font and colour tables; true when the word was one.
bool Parser::tableDefinitionWord(Kw kw, const Word &w) {
    // In the font table, \f ends the previous entry and numbers the next one.
    if (state_.dest == Dest::FontTable && kw == Kw::F) {
        commitFont();
        fontIndex_ = w.param;
        return true;
    }
    if (state_.dest != Dest::ColorTable)
        return false;
    // Inside the colour table every known word stops here; only \red, \green and \blue record a
    // value, clamped to 0..255.
    const int component = std::clamp(w.param, 0, 255);
    if (kw == Kw::Red)
        red_ = component;
    else if (kw == Kw::Green)
        green_ = component;
    else if (kw == Kw::Blue)
        blue_ = component;
    return true;
}

void Parser::destinationWord(Kw kw) {
    switch (kw) {
    case Kw::FontTable:
        state_.dest = Dest::FontTable;
        // Entering the colour table clears the colours read so far; fonts already read are kept.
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
        fieldResult();
        break;
    case Kw::Footnote:
        // A footnote inside a footnote stays where it is written.
        if (state_.dest == Dest::Text && !inFootnote_)
            beginFootnote();
        break;
    case Kw::Picture:
        picture();
        break;
    case Kw::Shape:
        // Shapes and objects outside body text are skipped. Inside body text, only \shptxt or
        // \result switches back to text, and the rest of the shape or object shows nothing.
        state_.dest = state_.dest == Dest::Text ? Dest::Shape : Dest::Skip;
        break;
    case Kw::ShapeInst:
        // A \shpinst outside a shape skips its group.
        if (state_.dest != Dest::Shape)
            state_.dest = Dest::Skip;
        break;
    case Kw::ShapeText:
        if (state_.dest == Dest::Shape)
            state_.dest = Dest::Text;
        break;
    case Kw::Object:
        state_.dest = state_.dest == Dest::Text ? Dest::Object : Dest::Skip;
        break;
    case Kw::ObjectResult:
        if (state_.dest == Dest::Object)
            state_.dest = Dest::Text;
        break;
    case Kw::SkipDest:
        state_.dest = Dest::Skip;
        break;
    default:
        break;
    }
}

void Parser::fieldResult() {
    // Switches the group to body text. When the innermost open field's instruction is a hyperlink,
    // text in the result carries the link.
    state_.dest = Dest::Text;
    if (fields_.empty())
        return;
    // Resolved once per field, however many results it has.
    Field &field = fields_.back();
    // The first result fixes the link, and after it text() stops adding \fldinst text to the
    // instruction.
    if (field.link == -2) {
        const QString target = hyperlinkTarget(field.instruction);
        field.link = target.isEmpty() ? -1 : int(links_.size());
        if (!target.isEmpty())
            links_.push_back(target);
    }
    if (field.link >= 0) {
        state_.ch.link = field.link;
        charDirty_ = true;
    }
}

// A picture shows as a placeholder, so that the reader sees that something is there.
void Parser::picture() {
    // A hidden picture, or one outside text and shapes, leaves no placeholder; either way the
    // picture's data is skipped.
    if ((state_.dest == Dest::Text || state_.dest == Dest::Shape) && !state_.ch.hidden) {
        // A picture ends the hidden text gathered for a link mark.
        collectingLinkData_ = false;
        addText(kRtfPicturePlaceholder);
    }
    state_.dest = Dest::Skip;
}

void Parser::beginFootnote() {
    // The pending run is flushed first so its text stays in the body paragraph, which is parked
    // until the note ends.
    flushRun();
    paraBeforeFootnote_ = std::move(para_);
    para_ = Para{};
    inFootnote_ = true;
    footnoteDepth_ = depth();
}

// An empty note adds no paragraph; body text then resumes in the interrupted paragraph.
void Parser::endFootnote() {
    flushRun();
    if (!para_.runs.empty())
        footnotes_.push_back(std::move(para_));
    para_ = std::move(paraBeforeFootnote_);
    paraBeforeFootnote_ = Para{};
    inFootnote_ = false;
    charDirty_ = true;
}

void Parser::characterWord(const KwInfo &info, const Word &w) {
    switch (info.kw) {
    case Kw::Par:
        if (state_.dest == Dest::Text)
            endParagraph();
        break;
    case Kw::Line:
        // \line breaks the line inside the paragraph.
        character(0x2028);
        break;
    case Kw::Tab:
        character('\t');
        break;
    case Kw::Char:
        character(static_cast<char16_t>(info.value));
        break;
    case Kw::U: {
        int code = std::clamp(w.param, -32768, 65535);
        if (code < 0)
            code += 65536;
        character(static_cast<char16_t>(code));
        // The next uc characters are the fallback for readers without Unicode support and are
        // skipped.
        skipPending_ = state_.uc;
        break;
    }
    case Kw::Uc:
        state_.uc = std::clamp(w.param, 0, 16);
        break;
    case Kw::FootnoteMark:
        // The mark in the text counts; the one that opens the note repeats it.
        if (state_.dest != Dest::Text)
            break;
        // A mark inside a note repeats the last body number: after two body marks the note shows
        // "2". A mark in a note before any body mark shows nothing.
        if (!inFootnote_)
            ++footnoteMarks_;
        if (footnoteMarks_ > 0)
            text(QString::number(footnoteMarks_));
        break;
    case Kw::Deff:
        // Runs in this font get no family of their own in charFormat.
        defaultFont_ = w.param;
        break;
    default:
        break;
    }
}

void Parser::charPropertyWord(Kw kw, const Word &w) {
    const int p = w.param;
    // A switch is on when it has no parameter or a non-zero one: "\b" and "\b1" set bold, and
    // "\b0" clears it.
    const bool on = !w.hasParam || p != 0;
    CharProps &ch = state_.ch;
    switch (kw) {
    case Kw::Plain: {
        // \plain resets the look of the characters but keeps the link of the field result it is
        // in.
        const int link = ch.link;
        ch = CharProps{};
        ch.link = link;
        break;
    }
    case Kw::B:
        ch.bold = on;
        break;
    case Kw::I:
        ch.italic = on;
        break;
    case Kw::Ul:
        ch.underline = on;
        break;
    case Kw::UlNone:
        ch.underline = false;
        break;
    case Kw::Strike:
        ch.strike = on;
        break;
    case Kw::Hidden:
        ch.hidden = on;
        break;
    case Kw::Fs:
        // \fs alone means 24 half-points, which is 12 points. Zero or a negative value means the
        // default size, and "\fs5000" is capped at 3276.
        ch.halfPoints = !w.hasParam ? 24 : (p <= 0 ? 0 : std::min(p, kMaxHalfPoints));
        break;
    case Kw::F:
        // \f with no number returns to the default font.
        ch.font = w.hasParam ? p : -1;
        break;
    case Kw::Cf:
        ch.fg = std::clamp(p, 0, kMaxColors);
        break;
    case Kw::Cb:
        ch.bg = std::clamp(p, 0, kMaxColors);
        break;
    case Kw::Up:
    case Kw::Super:
        ch.valign = (kw == Kw::Super || on) ? 1 : 0;
        break;
    case Kw::Dn:
    case Kw::Sub:
        ch.valign = (kw == Kw::Sub || on) ? 2 : 0;
        break;
    case Kw::NoSuperSub:
        ch.valign = 0;
        break;
    default:
        break;
    }
}

void Parser::paraPropertyWord(Kw kw, const Word &w) {
    // Indents are clamped to ±kMaxTwips before they are stored.
    const int twips = std::clamp(w.param, -kMaxTwips, kMaxTwips);
    ParaProps &para = state_.para;
    switch (kw) {
    case Kw::Pard:
        // \pard resets every paragraph property, inTable included.
        para = ParaProps{};
        break;
    case Kw::Ql:
        para.align = 0;
        break;
    case Kw::Qc:
        para.align = 1;
        break;
    case Kw::Qr:
        para.align = 2;
        break;
    case Kw::Qj:
        para.align = 3;
        break;
    case Kw::Li:
        para.left = twips;
        break;
    case Kw::Ri:
        para.right = twips;
        break;
    case Kw::Fi:
        para.first = twips;
        break;
    case Kw::InTbl:
        para.inTable = !w.hasParam || w.param != 0;
        break;
    default:
        break;
    }
}

void Parser::tableWord(const KwInfo &info, const Word &w) {
    switch (info.kw) {
    case Kw::Trowd:
        // \trowd starts a new definition instead of editing the shared one, so rows already closed
        // keep theirs.
        rowDef_ = std::make_shared<RowDef>();
        pendingMerge_ = 0;
        break;
    case Kw::Cellx:
        // Cell edges past kMaxColumns are dropped, but their merge marks are still cleared.
        if (rowDef_->cellx.size() < kMaxColumns) {
            RowDef &def = editRowDef();
            def.cellx.push_back(std::clamp(w.param, 0, kMaxTwips));
            // Each \cellx takes the merge marks seen since the previous one.
            def.merges.push_back(pendingMerge_);
        }
        pendingMerge_ = 0;
        break;
    case Kw::CellMerge:
        pendingMerge_ |= info.value;
        break;
    case Kw::Border:
        // Any border word, for a cell or for the row, gives the row borders; the side and style
        // are not kept.
        if (!rowDef_->borders)
            editRowDef().borders = true;
        break;
    case Kw::Cell:
    case Kw::NestCell:
        // A footnote has no table of its own: its cells are tab-separated.
        if (info.kw == Kw::NestCell || inFootnote_)
            character('\t');
        else if (state_.dest == Dest::Text)
            endCell();
        break;
    case Kw::Row:
    case Kw::NestRow:
        // A nested row becomes a line break inside the outer cell; in a footnote a row ends a
        // paragraph.
        if (info.kw == Kw::NestRow)
            character(0x2028);
        else if (state_.dest == Dest::Text)
            inFootnote_ ? endParagraph() : endRow();
        break;
    default:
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
    // With keepLinkMarks_, the kLinkBegin and kLinkEnd characters in body text go to linkMark
    // instead of being filtered.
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
    // The mark is written visible with the group's other properties, then the saved state comes
    // back, so hidden text around it stays hidden.
    const CharProps saved = state_.ch;
    state_.ch.hidden = false;
    collectingLinkData_ = c == kLinkBegin;
    if (collectingLinkData_) {
        // Each opening mark gets its own linkData_ slot, and the slot's index rides on the mark's
        // format.
        linkData_.emplace_back();
        state_.ch.linkData = int(linkData_.size()) - 1;
    }
    charDirty_ = true;
    const QChar ch(c);
    addText(QStringView(&ch, 1));
    state_.ch = saved;
    // Marked dirty again, so the next text is compared with the restored properties and starts a
    // new run.
    charDirty_ = true;
}

void Parser::text(QStringView t) {
    switch (state_.dest) {
    case Dest::Text:
        if (!state_.ch.hidden) {
            // Visible text ends the gathering of link data.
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
        // Colour entries are counted by ';': "\red255\green0\blue0;" adds red, and a bare ';' adds
        // the automatic colour.
        for (const QChar c : t)
            if (c == u';')
                commitColor();
        break;
    case Dest::FieldInst:
        // Instruction text is collected only until the field's first result resolves it.
        if (!fields_.empty() && fields_.back().link == -2)
            fields_.back().instruction += t;
        break;
    case Dest::Skip:
    case Dest::Shape:
    case Dest::Object:
        break;
    }
}

void Parser::addText(QStringView t) {
    // A new run starts only when the properties really differ from the run's, so a change that is
    // undone before any text keeps one run.
    if (charDirty_) {
        if (!run_.isEmpty() && runProps_ != state_.ch)
            flushRun();
        runProps_ = state_.ch;
        charDirty_ = false;
    }
    // Kept for paragraphs that end without \par, such as the last one, which take the properties
    // in force at their last text.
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
    // The finished paragraph goes to the footnotes, to the open cell when \intbl is in force, or
    // to the document. A body paragraph outside a table first closes any pending row and table.
    flushRun();
    para_.props = state_.para;
    if (inFootnote_) {
        footnotes_.push_back(std::move(para_));
    } else if (state_.para.inTable) {
        cellParas_.push_back(std::move(para_));
    } else {
        closePendingRow();
        closeTable();
        items_.emplace_back(std::move(para_));
    }
    para_ = Para{};
}

void Parser::endCell() {
    // The current paragraph, even an empty one, becomes the cell's last, so an empty \cell still
    // makes a cell.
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
    // A non-empty paragraph not closed by \cell becomes a last cell; closePendingRow then adds the
    // row, and a row with no cells is dropped.
    if (!para_.runs.empty()) {
        para_.props = state_.para;
        cellParas_.push_back(std::move(para_));
        para_ = Para{};
    }
    closePendingRow();
}

// Makes a row of the cells collected so far and adds it to the open table:
// rows that follow each other are one table, whatever cells they define.
void Parser::closePendingRow() {
    if (!cellParas_.empty()) {
        row_.cells.push_back({std::move(cellParas_)});
        cellParas_.clear();
    }
    if (row_.cells.empty())
        return;
    // A row keeps at most 256 cells: the paragraphs of cell 257 onward are appended to cell 256.
    if (row_.cells.size() > kMaxColumns) {
        Cell &last = row_.cells[kMaxColumns - 1];
        for (std::size_t k = kMaxColumns; k < row_.cells.size(); ++k)
            for (Para &p : row_.cells[k].paras)
                last.paras.push_back(std::move(p));
        row_.cells.resize(kMaxColumns);
    }
    // The row takes the definition in force when it ends, not when it began.
    row_.def = rowDef_;
    table_.rows.push_back(std::move(row_));
    row_ = Row{};
}

// The definition of the rows to come, copied first when a row already uses it.
RowDef &Parser::editRowDef() {
    // Closed rows share rowDef_ through their def, so changing it in place would change their
    // cells too.
    if (rowDef_.use_count() > 1)
        rowDef_ = std::make_shared<RowDef>(*rowDef_);
    return *rowDef_;
}

void Parser::closeTable() {
    if (table_.rows.empty())
        return;
    items_.emplace_back(std::move(table_));
    table_ = Table{};
}

void Parser::commitFont() {
    // Blank names are not stored; a later entry with the same index replaces an earlier one.
    const QString name = fontName_.trimmed();
    if (!name.isEmpty())
        fonts_.insert(fontIndex_, name);
    fontName_.clear();
}

void Parser::commitColor() {
    if (colors_.size() >= kMaxColors)
        return;
    // An entry with no component is the automatic colour, an invalid QColor. An entry with some
    // components uses 0 for the rest, so "\red255;" gives (255, 0, 0).
    if (red_ < 0 && green_ < 0 && blue_ < 0)
        colors_.emplace_back(); // the automatic colour
    else
        colors_.emplace_back(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0));
    red_ = green_ = blue_ = -1;
}

void Parser::finish() {
    // A note left open by missing braces is closed first, so its text goes to the notes.
    if (inFootnote_)
        endFootnote();
    flushRun();
    // Text left after the last \cell, or in an \intbl paragraph, joins a last cell of the open
    // table.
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
    // Footnotes follow all body content, in the order they were written.
    for (Para &note : footnotes_)
        items_.emplace_back(std::move(note));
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
    // Runs in the \deff font get no family, so they use the document's default font.
    if (p.font >= 0 && p.font != defaultFont_) {
        const QString family = fonts_.value(p.font);
        if (!family.isEmpty())
            f.setFontFamilies({family});
    }
    // Index 0 and indices past the colour table give no colour.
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
    // The link-opening mark's hidden text is stored on its format under kRtfLinkDataProperty.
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
    // Twips become pixels at 15 to a pixel: "\li720" gives a 48-pixel left margin.
    if (p.left != 0)
        f.setLeftMargin(p.left / kTwipsPerPixel);
    if (p.right != 0)
        f.setRightMargin(p.right / kTwipsPerPixel);
    if (p.first != 0)
        f.setTextIndent(p.first / kTwipsPerPixel);
    return f;
}

void Parser::writePara(QTextCursor &cursor, const Para &para, bool claimBlock) {
    // With claimBlock, the paragraph takes the block the cursor already stands in, the document's
    // first block, a cell's first block or the one after a table; otherwise it opens a new block
    // with an empty character format.
    if (claimBlock)
        cursor.setBlockFormat(blockFormat(para.props));
    else
        cursor.insertBlock(blockFormat(para.props), QTextCharFormat());
    for (const Run &run : para.runs)
        cursor.insertText(run.text, charFormat(run.props));
}

void Parser::writeTable(QTextCursor &cursor, const Table &table) {
    std::vector<rtf::RowShape> shapes;
    std::size_t cells = 0;
    // Each row is described by its cell count, edges and merge marks, and rtf::layoutTable places
    // all of them on one grid of columns.
    for (const Row &row : table.rows) {
        shapes.push_back({int(row.cells.size()), row.def->cellx, row.def->merges});
        cells += row.cells.size();
    }
    const rtf::TableGrid grid = rtf::layoutTable(shapes, kMaxColumns);
    // One grid is kept while rows × columns stays at most the larger of 65536 and four times the
    // real cells. 300 rows on a 256-column grid with 600 cells give 76800, which is more than
    // 65536, so the table is split.
    if (table.rows.size() * std::size_t(grid.columns) <= std::max(kMinGridCells, 4 * cells)) {
        writeGrid(cursor, table, 0, grid);
        return;
    }
    // Rows whose definitions disagree this much make no grid worth its cost: each
    // run of rows with the same number of cells is a table of its own.
    for (std::size_t first = 0; first < shapes.size();) {
        std::size_t end = first + 1;
        // A run of rows ends where the next row's cell count differs.
        while (end < shapes.size() && shapes[end].cells == shapes[first].cells)
            ++end;
        const std::vector<rtf::RowShape> run(shapes.begin() + qsizetype(first),
                                             shapes.begin() + qsizetype(end));
        writeGrid(cursor, table, first, rtf::layoutTable(run, kMaxColumns, false));
        first = end;
    }
}

// Writes the rows from firstRow on as laid out by the grid (which has one row
// of places per row it covers).
void Parser::writeGrid(QTextCursor &cursor, const Table &table, std::size_t firstRow,
                       const rtf::TableGrid &grid) {
    const int rows = int(grid.cells.size());
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(2);
    format.setBorderCollapse(true);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    const auto begin = table.rows.begin() + qsizetype(firstRow);
    // The table gets a one-pixel border when any of its rows set a border word, and none
    // otherwise.
    const bool borders =
        std::any_of(begin, begin + rows, [](const Row &r) { return r.def->borders; });
    format.setBorder(borders ? 1 : 0);
    if (!grid.columnEdges.empty()) {
        QList<QTextLength> widths;
        int previous = 0;
        // Each column's width is the gap between successive edges, held to 15..kMaxTwips twips,
        // which is 1 to 2112 pixels: edges 1440 and 2880 give two columns of 96 pixels.
        for (const int edge : grid.columnEdges) {
            const int width = std::clamp(edge - previous, 15, kMaxTwips);
            previous = edge;
            widths.append(QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel));
        }
        format.setColumnWidthConstraints(widths);
    }
    QTextTable *qtable = cursor.insertTable(rows, grid.columns, format);
    for (int r = 0; r < rows; ++r) {
        // Cell j of row r goes to the column the grid placed it in.
        const std::vector<Cell> &cells = table.rows[firstRow + std::size_t(r)].cells;
        for (std::size_t j = 0; j < cells.size(); ++j) {
            QTextCursor cellCursor =
                qtable->cellAt(r, grid.cells[std::size_t(r)][j].column).firstCursorPosition();
            // The first paragraph fills the cell's existing block, and each later one adds a
            // block.
            bool first = true;
            for (const Para &para : cells[j].paras) {
                writePara(cellCursor, para, first);
                first = false;
            }
        }
    }
    // Merged cells come after the content, so that filling lays the grid out once.
    int merged = 0;
    // No more than kMaxMerges merges are made across the whole grid; places spanning 1×1 or less
    // are skipped.
    for (int r = 0; r < rows && merged < kMaxMerges; ++r) {
        for (const rtf::CellPlace &place : grid.cells[std::size_t(r)]) {
            if (place.rowSpan < 1 || place.columnSpan < 1 ||
                (place.rowSpan == 1 && place.columnSpan == 1))
                continue;
            qtable->mergeCells(r, place.column, place.rowSpan, place.columnSpan);
            if (++merged == kMaxMerges)
                break;
        }
    }
    // Moves the cursor past the table, so the content that follows goes after it.
    cursor.setPosition(qtable->lastPosition() + 1);
}

void Parser::build(QTextDocument *document) {
    // Undo is turned off while the document is built, so no history is recorded, and the earlier
    // setting is restored at the end.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    bool freshBlock = true; // the cursor stands in an empty block no paragraph has taken
    for (const Item &item : items_) {
        if (const Para *para = std::get_if<Para>(&item)) {
            // Only the first paragraph, and the first one after each table, fills the block the
            // cursor stands in.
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
    // Text counts as RTF only when its very first character is '{'; text with leading whitespace
    // counts as plain.
    return text.startsWith(u'{');
}

bool isRtfText(std::string_view text) {
    return !text.empty() && text.front() == '{';
}

void readRtf(const QString &rtf, QTextDocument *document, const RtfReadOptions &options) {
    // The whole source is parsed before build clears the document.
    Parser parser(rtf, options);
    parser.parse();
    parser.build(document);
}

void readRtfAnsi(std::string_view rtf, QTextDocument *document) {
    // The bytes become wide text through AnsiToWide and are read with the default options.
    readRtf(AnsiToWide(rtf), document);
}
