// A readable dump of a QTextDocument for the RTF tests: one line per block,
// runs with their character properties in angle brackets, tables with their
// cells. Two documents that look the same dump the same.
#pragma once

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace rtftest {

// Builds the run's property list in a fixed order and joins it with commas, so a bold 10-point red
// run gives "b,pt=10,fg=#ff0000". Weights from DemiBold up count as bold. Size, colours and font
// show only when set on the format itself, so an inherited default adds nothing. Of the font
// families, only the first is listed.
inline QString charAttributes(const QTextCharFormat &f) {
    QStringList a;
    if (f.fontWeight() >= QFont::DemiBold)
        a << "b";
    if (f.fontItalic())
        a << "i";
    if (f.fontUnderline())
        a << "u";
    if (f.fontStrikeOut())
        a << "s";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        a << "sup";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        a << "sub";
    if (f.hasProperty(QTextFormat::FontPointSize))
        a << QStringLiteral("pt=%1").arg(f.fontPointSize());
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        a << "font=" + families.first();
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        a << "fg=" + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        a << "bg=" + f.background().color().name();
    if (f.isAnchor())
        a << "href=" + f.anchorHref();
    return a.join(',');
}

// Gives "[" plus block properties plus "]", then the runs. Only the horizontal alignment bits are
// checked, centre before right before justify. Left alignment and zero margins add nothing, so a
// plain block starts with "[]".
inline QString blockLine(const QTextBlock &block) {
    QString line = "[";
    const QTextBlockFormat bf = block.blockFormat();
    const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
    QStringList a;
    if (align & Qt::AlignHCenter)
        a << "center";
    else if (align & Qt::AlignRight)
        a << "right";
    else if (align & Qt::AlignJustify)
        a << "justify";
    if (bf.leftMargin() != 0)
        a << QStringLiteral("li=%1").arg(bf.leftMargin());
    if (bf.rightMargin() != 0)
        a << QStringLiteral("ri=%1").arg(bf.rightMargin());
    if (bf.textIndent() != 0)
        a << QStringLiteral("fi=%1").arg(bf.textIndent());
    line += a.join(',') + "]";
    // A run without properties after one with them shows as "<>".
    bool afterAttributes = false;
    // With runs "a" bold and "c" plain, the first prints "<b>a" and the second "<>c". A plain run
    // at the start of the block, or after another plain run, prints bare text.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString attrs = charAttributes(fragment.charFormat());
        QString text = fragment.text();
        // U+2028 is the line separator Qt keeps for a soft line break. Tabs are spelled out so
        // that they show in the expected strings.
        text.replace(QChar(0x2028), "<br>").replace('\t', "<tab>");
        line += attrs.isEmpty() && !afterAttributes ? text : "<" + attrs + ">" + text;
        afterAttributes = !attrs.isEmpty();
    }
    return line;
}

// Walks one frame's children in order and appends one line per block. A table gives a header line,
// then its cells row by row with their blocks indented four spaces. Any other child frame recurses
// with two more spaces of indent.
inline void dumpFrame(const QTextFrame *frame, QStringList &lines, const QString &indent) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextTable *table = qobject_cast<const QTextTable *>(it.currentFrame())) {
            const QTextTableFormat tf = table->format();
            QStringList widths;
            // Only the raw number is shown, not the length type, so fixed and percentage widths
            // look alike.
            for (const QTextLength &w : tf.columnWidthConstraints())
                widths << QString::number(w.rawValue());
            lines << indent + QStringLiteral("table %1x%2 border=%3 widths=%4")
                                  .arg(table->rows())
                                  .arg(table->columns())
                                  .arg(tf.border())
                                  .arg(widths.join(','));
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    // For a position under a merged cell, cellAt returns the merged cell, whose
                    // row and column are those of its top-left corner. Skipping these positions
                    // lists each merged cell once.
                    if (cell.row() != r || cell.column() != c)
                        continue; // covered by a merged cell
                    QString span;
                    if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                        span = QStringLiteral(" span=%1x%2")
                                   .arg(cell.rowSpan())
                                   .arg(cell.columnSpan());
                    lines << indent + QStringLiteral("  cell %1,%2").arg(r).arg(c) + span;
                    // Where the iterator stands on a child frame inside the cell, currentBlock is
                    // invalid, so frames nested in a cell are not listed.
                    for (auto ci = cell.begin(); !ci.atEnd(); ++ci)
                        if (ci.currentBlock().isValid())
                            lines << indent + "    " + blockLine(ci.currentBlock());
                }
        } else if (it.currentFrame()) {
            dumpFrame(it.currentFrame(), lines, indent + "  ");
        } else {
            lines << indent + blockLine(it.currentBlock());
        }
    }
}

// Starts at the root frame with an empty indent and joins the lines with '\n' and no trailing
// newline.
inline QString dump(const QTextDocument &document) {
    QStringList lines;
    dumpFrame(document.rootFrame(), lines, QString());
    return lines.join('\n');
}

} // namespace rtftest
