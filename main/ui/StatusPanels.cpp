/*
 * Builds a row of sunken plain-text labels, one for each design text, and reads or sets a panel's
 * text by its index. An index with no panel reads as empty, and setting text on it does nothing.
 */
#include "StatusPanels.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusPanels::TStatusPanels(const QStringList &designTexts, const QList<int> &widths,
                             QWidget *parent)
    : QFrame(parent), designTexts_(designTexts) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < designTexts.size(); ++i) {
        auto *panel = new QLabel(designTexts[i], this);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        // A missing width reads as 0, so a panel past the end of the widths list gets stretch
        // factor 1 and shares the space left, while a sized panel keeps factor 0.
        const int width = widths.value(i);
        // A panel keeps at least its design width and grows with its text.
        if (width > 0)
            panel->setMinimumWidth(width);
        layout->addWidget(panel, width > 0 ? 0 : 1);
        panels_.append(panel);
    }
}

QString TStatusPanels::PanelText(int index) const {
    QLabel *panel = Panel(index);
    return panel ? panel->text() : QString();
}

void TStatusPanels::SetPanelText(int index, const QString &text) {
    if (QLabel *panel = Panel(index))
        panel->setText(text);
}

void TStatusPanels::ShowDesignText(int index, const QString &value) {
    // For example, a design text "Records: " and the value "12" show "Records: 12"; an empty value
    // restores the design text.
    SetPanelText(index, DesignText(index) + value);
}
