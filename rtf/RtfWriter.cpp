#include "rtf/RtfWriter.h"

#include "common/Codecs.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch
constexpr int kDefaultCellTwips = 1440;
// This value can never equal a paraControls result, which holds only ASCII control words, so the
// first block always writes "\pard".
const std::string kUnset = "\x01"; // no paragraph properties written yet

// Rounds to the nearest twip, so a margin under a thirtieth of a pixel becomes 0 and is then left
// out.
int toTwips(double pixels) {
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

// Text with RTF's syntax characters escaped; characters outside ASCII as
// code page 1251 escapes, or as Unicode with "?" for readers without it.
void appendText(std::string &out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case '\\':
            out += "\\\\";
            continue;
        case '{':
            out += "\\{";
            continue;
        case '}':
            out += "\\}";
            continue;
        case '\t':
            out += "\\tab ";
            continue;
        case 0x2028:
            out += "\\line ";
            continue;
        case 0x00A0:
            out += "\\~";
            continue;
        case 0x2011:
            out += "\\_";
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC) {
            // control characters and document structure are no text
        } else if (const int b = unicodeToCp1251(c); b >= 0x80) {
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
}

class Writer {
public:
    explicit Writer(const QTextDocument *document) : document_(document) {}
    std::string run();

private:
    void frame(const QTextFrame *frame);
    void table(const QTextTable *table);
    void block(const QTextBlock &block, bool inTable);
    std::string paraControls(const QTextBlockFormat &format, bool inTable) const;
    std::string charControls(const QTextCharFormat &format);
    int fontIndex(const QString &family);
    int colorIndex(const QColor &color);

    const QTextDocument *document_;
    std::string out_;
    std::string lastPara_ = kUnset;
    QStringList fonts_;        // \f1 onwards; \f0 is the document's default font
    std::vector<QRgb> colors_; // \cf1 onwards; \cf0 is the automatic colour
};

std::string Writer::run() {
    // Must run before the header is built, because the body's runs are what fill fonts_ and
    // colors_.
    frame(document_->rootFrame());
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset204 ";
    appendText(rtf, document_->defaultFont().family());
    rtf += ";}";
    for (int i = 0; i < fonts_.size(); ++i) {
        rtf += "{\\f" + std::to_string(i + 1) + "\\fnil\\fcharset204 ";
        appendText(rtf, fonts_[i]);
        rtf += ";}";
    }
    // The lone ";" is the empty first entry, which makes the indices from colorIndex start at 1.
    rtf += "}{\\colortbl;";
    for (const QRgb rgb : colors_)
        rtf += "\\red" + std::to_string(qRed(rgb)) + "\\green" + std::to_string(qGreen(rgb)) +
               "\\blue" + std::to_string(qBlue(rgb)) + ";";
    rtf += "}\n";
    rtf += out_;
    rtf += "}";
    return rtf;
}

void Writer::frame(const QTextFrame *frame) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextTable *t = qobject_cast<const QTextTable *>(it.currentFrame())) {
            table(t);
        } else if (it.currentFrame()) {
            this->frame(it.currentFrame());
        } else {
            block(it.currentBlock(), false);
            out_ += "\\par\n";
        }
    }
}

void Writer::table(const QTextTable *t) {
    const QTextTableFormat format = t->format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    std::vector<int> cellx;
    int position = 0;
    // Edges add up from the left. For example, a fixed 100-pixel column followed by one without a
    // fixed width gives "\cellx1500" and then "\cellx2940".
    for (int c = 0; c < t->columns(); ++c) {
        const bool fixed = c < constraints.size() &&
                           constraints[c].type() == QTextLength::FixedLength &&
                           constraints[c].rawValue() > 0;
        position += fixed ? toTwips(constraints[c].rawValue()) : kDefaultCellTwips;
        cellx.push_back(position);
    }
    const char *border = format.border() > 0 ? "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                               "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                                             : "";
    for (int r = 0; r < t->rows(); ++r) {
        out_ += "\\trowd\\trgaph108";
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // For a covered position, cellAt returns the covering cell, so its row or column
            // differs from (r, c). A position covered in both directions gets both "\clmrg" and
            // "\clvmrg".
            if (cell.row() == r && cell.column() == c) {
                if (cell.columnSpan() > 1)
                    out_ += "\\clmgf";
                if (cell.rowSpan() > 1)
                    out_ += "\\clvmgf";
            } else {
                if (cell.column() != c)
                    out_ += "\\clmrg";
                if (cell.row() != r)
                    out_ += "\\clvmrg";
            }
            out_ += border + std::string("\\cellx") + std::to_string(cellx[std::size_t(c)]);
        }
        out_ += "\n";
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                // Covered by a merged cell: an empty cell marked as merged above.
                block(QTextBlock(), true);
            } else {
                // Every block of the cell in order; nested tables come out flattened.
                QTextBlock b = document_->findBlock(cell.firstPosition());
                bool first = true;
                // Walks every block up to the cell's last position, so the blocks of any table
                // nested inside come out as plain paragraphs of this cell.
                while (b.isValid() && b.position() <= cell.lastPosition()) {
                    if (!first)
                        out_ += "\\par\n";
                    block(b, true);
                    first = false;
                    b = b.next();
                }
            }
            out_ += "\\cell ";
        }
        out_ += "\\row\n";
    }
}

void Writer::block(const QTextBlock &b, bool inTable) {
    const std::string para = paraControls(b.blockFormat(), inTable);
    // Leaving the controls unchanged avoids a repeated "\pard". The comparison includes "\intbl",
    // so moving into or out of a table always writes one.
    if (para != lastPara_) {
        out_ += "\\pard" + para + " ";
        lastPara_ = para;
    }
    if (!b.isValid())
        return;
    QString openLink;
    auto closeLink = [&] {
        if (!openLink.isEmpty())
            out_ += "}}}";
        openLink.clear();
    };
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QString link = format.isAnchor() ? format.anchorHref() : QString();
        // Consecutive fragments with the same target stay inside one open "\fldrslt" group. A
        // change of target, or the end of the block, closes the group with the three braces.
        if (link != openLink) {
            closeLink();
            if (!link.isEmpty()) {
                out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
                QString target = link;
                // The replacement works on a copy and keeps a quote in the target from ending the
                // field's quoted argument early.
                appendText(out_, target.replace('"', "%22"));
                out_ += "\"}}{\\fldrslt{";
                openLink = link;
            }
        }
        // A run with properties is a group of its own: what a word processor
        // reads inside it cannot reach the text after it.
        const std::string chars = charControls(format);
        if (!chars.empty())
            out_ += "{" + chars + " ";
        appendText(out_, fragment.text());
        if (!chars.empty())
            out_ += "}";
    }
    closeLink();
}

std::string Writer::paraControls(const QTextBlockFormat &format, bool inTable) const {
    std::string s = inTable ? "\\intbl" : "";
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    // Centre is checked before right and justify. Left alignment writes nothing, since "\pard"
    // already resets to it.
    if (align & Qt::AlignHCenter)
        s += "\\qc";
    else if (align & Qt::AlignRight)
        s += "\\qr";
    else if (align & Qt::AlignJustify)
        s += "\\qj";
    if (const int li = toTwips(format.leftMargin()))
        s += "\\li" + std::to_string(li);
    if (const int ri = toTwips(format.rightMargin()))
        s += "\\ri" + std::to_string(ri);
    if (const int fi = toTwips(format.textIndent()))
        s += "\\fi" + std::to_string(fi);
    return s;
}

std::string Writer::charControls(const QTextCharFormat &format) {
    std::string s;
    // Any weight of DemiBold or heavier counts as bold, because RTF has a single "\b".
    if (format.fontWeight() >= QFont::DemiBold)
        s += "\\b";
    if (format.fontItalic())
        s += "\\i";
    if (format.fontUnderline())
        s += "\\ul";
    if (format.fontStrikeOut())
        s += "\\strike";
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += "\\super";
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += "\\sub";
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        // The size is given in half-points, so 10.5 pt becomes "\fs21". The value is capped at
        // 3276.
        const long halfPoints = std::lround(format.fontPointSize() * 2);
        if (halfPoints > 0)
            s += "\\fs" + std::to_string(std::min(halfPoints, 3276L));
    }
    // The first entry of the family list is preferred, and the older single-family property serves
    // as the fallback.
    QString family = format.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = format.property(QTextFormat::FontFamily).toString();
    if (!family.isEmpty())
        s += "\\f" + std::to_string(fontIndex(family));
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        s += "\\cf" + std::to_string(colorIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) &&
        format.background().style() != Qt::NoBrush)
        s += "\\highlight" + std::to_string(colorIndex(format.background().color()));
    return s;
}

int Writer::fontIndex(const QString &family) {
    // An exact string match reuses the entry. Indices start at 1 because "\f0" is always the
    // document's default font.
    qsizetype i = fonts_.indexOf(family);
    if (i < 0) {
        fonts_.append(family);
        i = fonts_.size() - 1;
    }
    return int(i) + 1;
}

int Writer::colorIndex(const QColor &color) {
    // Alpha is forced to opaque, so colours that differ only in transparency share one table
    // entry.
    const QRgb rgb = color.rgb() | 0xFF000000u;
    auto it = std::find(colors_.begin(), colors_.end(), rgb);
    if (it == colors_.end()) {
        colors_.push_back(rgb);
        return int(colors_.size());
    }
    return int(it - colors_.begin()) + 1;
}

} // namespace

std::string writeRtf(const QTextDocument *document) {
    // A fresh Writer is needed for each call, because its tables and last paragraph state build up
    // during a run.
    return Writer(document).run();
}
