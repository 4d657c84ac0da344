/*
 * Finds texts that a window's widgets cut off: labels, buttons, header sections, tree items and
 * table cells whose width, or wrapped height, is less than the text needs in the widget's font and
 * style. CutTexts shows the window, lets it lay itself out, then walks its children visible to it
 * and gathers one line of description per cut text. CutCells does the same for chosen rows of a
 * table. The needed widths add style metrics to font advances, after mnemonic marks are stripped.
 * FontSizeScope changes the shared interface font's point size for its lifetime.
 */
#include "TextFit.h"

#include "common/InterfaceFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// "&&" is parked as \x01 first, since removing single ampersands first would drop both of a pair:
// "Save && &Close" becomes "Save \x01 &Close", then "Save \x01 Close", then "Save & Close".
QString plainText(QString text) {
    // "&&" shows one ampersand; a single "&" marks the mnemonic and takes no room.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// The width a text needs in the widget's font (the widest of its lines).
int textWidth(const QWidget *widget, const QString &text) {
    // An empty text still splits into one empty line, so it needs a width of 0.
    int width = 0;
    for (const QString &line : text.split(u'\n'))
        width = std::max(width, widget->fontMetrics().horizontalAdvance(line));
    return width;
}

int neededWidth(const QLabel *label) {
    // Rich text is never reported: its markup would be measured as plain characters.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return 0;
    // The text, the contents margins, the margin on both sides and a positive indent; a negative
    // indent counts as none.
    const QMargins m = label->contentsMargins();
    return textWidth(label, label->text()) + m.left() + m.right() + 2 * label->margin() +
           std::max(0, label->indent());
}

int neededWidth(const QAbstractButton *button) {
    const QString text = plainText(button->text());
    // A button whose text is empty, or only mnemonic marks, needs nothing.
    if (text.isEmpty())
        return 0;
    int width = textWidth(button, text);
    QStyle *style = button->style();
    if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
        const bool check = qobject_cast<const QCheckBox *>(button) != nullptr;
        // A check box or radio button needs its indicator and the gap before the caption.
        width += style->pixelMetric(check ? QStyle::PM_IndicatorWidth
                                          : QStyle::PM_ExclusiveIndicatorWidth,
                                    nullptr, button) +
                 style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                          : QStyle::PM_RadioButtonLabelSpacing,
                                    nullptr, button);
    } else if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        // An icon-only tool button shows no text, so its text is not checked.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return 0;
        width += 4;
    } else {
        // The push button draws its text inside its frame.
        width += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 4;
    }
    // An icon adds its width and a four-pixel gap, whatever the kind of button.
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    return width;
}

// The height a text needs wrapped at a width (at word boundaries, as the
// grids wrap their cells), and whether one of its words is wider than that.
struct TWrapped {
    int height = 0;
    bool wordTooWide = false;
};

TWrapped wrapped(const QFontMetrics &metrics, const QString &text, int width) {
    // Each '\n' line is wrapped on its own, and their heights are summed.
    TWrapped result;
    for (const QString &line : text.split(u'\n')) {
        for (const QString &word : line.split(u' ', Qt::SkipEmptyParts))
            result.wordTooWide |= metrics.horizontalAdvance(word) > width;
        const QRect box =
            metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, line);
        // A blank line still takes one line's height.
        result.height += std::max(box.height(), metrics.height());
    }
    return result;
}

// Sections of a header shown and wider than a line (a one-pixel column hides
// on purpose) that are narrower than their titles.
void checkHeader(const QHeaderView *header, QStringList &cut) {
    // Only visible horizontal headers at least two pixels high are checked; without a model there
    // are no titles.
    if (header->orientation() != Qt::Horizontal || !header->isVisible() || header->height() < 2)
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QAbstractItemModel *model = header->model();
    if (!model)
        return;
    for (int i = 0; i < header->count(); ++i) {
        const int size = header->sectionSize(i);
        if (header->isSectionHidden(i) || size <= 2)
            continue;
        const QString text = model->headerData(i, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        // The title wraps in the section less the header margin on both sides, e.g. a 100-pixel
        // section with a 4-pixel margin leaves 92.
        const TWrapped need = wrapped(header->fontMetrics(), text, size - 2 * margin);
        if (need.wordTooWide || need.height > header->height())
            cut.append(QStringLiteral("%1 section %2: \"%3\" (%4 wide, %5 high)")
                           .arg(header->objectName())
                           .arg(i)
                           .arg(text)
                           .arg(size)
                           .arg(header->height()));
    }
}

// Items of a tree shown whose captions its column cuts.
void checkTree(const QTreeWidget *tree, QStringList &cut) {
    if (!tree->isVisible())
        return;
    // The item iterator takes a non-const tree; the tree is only read.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        const QRect rect = tree->visualItemRect(item);
        // An item under a collapsed parent, or one scrolled out of view, has an empty rectangle
        // and is skipped.
        if (rect.isEmpty() || item->text(0).isEmpty())
            continue;
        // Only column 0 is measured: its text plus six pixels, plus the icon and a four-pixel gap.
        int needed = tree->fontMetrics().horizontalAdvance(item->text(0)) + 6;
        if (!item->icon(0).isNull())
            needed += tree->iconSize().width() + 4;
        if (rect.width() < needed)
            cut.append(QStringLiteral("%1: \"%2\" (%3 < %4)")
                           .arg(tree->objectName(), item->text(0))
                           .arg(rect.width())
                           .arg(needed));
    }
}

} // namespace

QStringList CutCells(QTableWidget *grid, const QList<int> &rows) {
    QStringList cut;
    // The room lost to the cell's frame, on both sides: the focus frame's horizontal margin plus
    // one pixel.
    const int margin =
        2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (const int r : rows) {
        // Rows out of range, hidden or at most two pixels high are skipped, so the caller may pass
        // any row numbers.
        if (r < 0 || r >= grid->rowCount() || grid->isRowHidden(r) || grid->rowHeight(r) <= 2)
            continue;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            const int width = grid->columnWidth(c);
            if (!item || item->text().isEmpty() || grid->isColumnHidden(c) || width <= 2)
                continue;
            // A cell with its own font is measured in it, otherwise in the grid's.
            const QFontMetrics metrics(item->data(Qt::FontRole).isValid() ? item->font()
                                                                          : grid->font());
            const TWrapped need = wrapped(metrics, item->text(), width - margin);
            if (need.wordTooWide || need.height > grid->rowHeight(r))
                cut.append(QStringLiteral("%1 (%2, %3): \"%4\" (%5 wide, %6 high)")
                               .arg(grid->objectName())
                               .arg(c)
                               .arg(r)
                               .arg(item->text())
                               .arg(width)
                               .arg(grid->rowHeight(r)));
        }
    }
    return cut;
}

QStringList CutTexts(QWidget *window) {
    window->show();
    // Three rounds of events let the shown window lay itself out before its sizes are read.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // KV_SCREENSHOT_DIR names a folder that gets a picture of every window checked.
    const QString pictures = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // The picture is named after the window and the current point size, e.g. "Main-12pt.png", so
    // runs at each font size keep their own pictures.
    if (!pictures.isEmpty())
        window->grab().save(QStringLiteral("%1/%2-%3pt.png")
                                .arg(pictures, window->objectName())
                                .arg(InterfaceFont().pointSize));
    QStringList cut;
    const auto report = [&cut](QWidget *w, const QString &text, int needed) {
        cut.append(QStringLiteral("%1: \"%2\" (%3 < %4)")
                       .arg(w->objectName(), text)
                       .arg(w->width())
                       .arg(needed));
    };
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Word-wrapped labels are skipped, since they grow in height instead of width.
        if (!label->isVisibleTo(window) || label->wordWrap() || label->text().isEmpty())
            continue;
        const int needed = neededWidth(label);
        if (label->width() < needed)
            report(label, label->text(), needed);
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window))
            continue;
        const int needed = neededWidth(button);
        if (button->width() < needed)
            report(button, button->text(), needed);
    }
    // Headers and trees report in their own format, with their height or the width they need.
    for (const QHeaderView *header : window->findChildren<QHeaderView *>())
        if (header->isVisibleTo(window))
            checkHeader(header, cut);
    for (const QTreeWidget *tree : window->findChildren<QTreeWidget *>())
        if (tree->isVisibleTo(window))
            checkTree(tree, cut);
    return cut;
}

// The earlier point size is kept so that the destructor can put it back; the new size is converted
// from a font size setting by FontSizeToPoints.
FontSizeScope::FontSizeScope(int fontSize) : previous_(InterfaceFont().pointSize) {
    InterfaceFont().pointSize = FontSizeToPoints(fontSize);
}

FontSizeScope::~FontSizeScope() {
    InterfaceFont().pointSize = previous_;
}

// Fails when the panel is hidden, when a visible radio button is narrower than its circle, spacing
// and caption plus one space, when one reaches past the panel's width, or when the number of
// visible buttons is not `buttons`.
void ExpectRadioCaptionsFit(QWidget *panel, const char *what, int buttons) {
    ASSERT_TRUE(panel->isVisible()) << what;
    int shown = 0;
    for (QRadioButton *button : panel->findChildren<QRadioButton *>()) {
        if (!button->isVisibleTo(panel))
            continue;
        ++shown;
        // The circle, its spacing and the whole caption, and a blank
        // before the next button's circle.
        const QStyle *style = button->style();
        const int needed = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) +
                           button->fontMetrics().horizontalAdvance(button->text() + u' ');
        EXPECT_GE(button->width(), needed) << what << ": " << button->text().toStdString();
        EXPECT_LE(button->geometry().right(), panel->width()) << what;
    }
    EXPECT_EQ(shown, buttons) << what;
}
