#include "TextFit.h"

#include "common/InterfaceFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

namespace {

QString plainText(QString text) {
    // "&&" shows one ampersand; a single "&" marks the mnemonic and takes no room.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// The width a text needs in the widget's font (the widest of its lines).
int textWidth(const QWidget *widget, const QString &text) {
    int width = 0;
    for (const QString &line : text.split(u'\n'))
        width = std::max(width, widget->fontMetrics().horizontalAdvance(line));
    return width;
}

int neededWidth(const QLabel *label) {
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return 0;
    const QMargins m = label->contentsMargins();
    return textWidth(label, label->text()) + m.left() + m.right() + 2 * label->margin() +
           std::max(0, label->indent());
}

int neededWidth(const QAbstractButton *button) {
    const QString text = plainText(button->text());
    if (text.isEmpty())
        return 0;
    int width = textWidth(button, text);
    QStyle *style = button->style();
    if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
        const bool check = qobject_cast<const QCheckBox *>(button) != nullptr;
        width += style->pixelMetric(check ? QStyle::PM_IndicatorWidth
                                          : QStyle::PM_ExclusiveIndicatorWidth,
                                    nullptr, button) +
                 style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                          : QStyle::PM_RadioButtonLabelSpacing,
                                    nullptr, button);
    } else if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return 0;
        width += 4;
    } else {
        // The push button draws its text inside its frame.
        width += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 4;
    }
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    return width;
}

} // namespace

QStringList CutTexts(QWidget *window) {
    window->show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // KV_WINDOW_PICTURES names a folder that gets a picture of every window checked.
    const QString pictures = qEnvironmentVariable("KV_WINDOW_PICTURES");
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
    return cut;
}

FontSizeScope::FontSizeScope(int fontSize) : previous_(InterfaceFont().pointSize) {
    InterfaceFont().pointSize = FontSizeToPoints(fontSize);
}

FontSizeScope::~FontSizeScope() {
    InterfaceFont().pointSize = previous_;
}
