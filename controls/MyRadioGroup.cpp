/*
 * Drives a fixed set of ten radio buttons from a menu whose lines pair a code with a description.
 * InitRadioChoice must run first: it creates every button hidden and wires each click to the
 * callback with that button's index. FillRadioChoice then loads the menu, captions the used
 * buttons and checks the one matching the value. LayoutRadioChoice places the used buttons across
 * the host panel, and SelectRadioChoice later checks a button by code. All four share Items,
 * UsedCount and CheckedIndex.
 */
#include "MyRadioGroup.h"

#include "common/Codecs.h"
#include "common/RecordList.h"

#include <QRadioButton>
#include <QWidget>
#include <algorithm>

std::string TMyRadioGroup::Code(int index) const {
    return index >= 0 && index < UsedCount ? Items[2 * index] : std::string();
}

void InitRadioChoice(TMyRadioGroup &group, QWidget *hostPanel, QObject *keyFilter,
                     std::function<void(int)> clicked) {
    group.HostPanel = hostPanel;
    for (int i = 0; i < TMyRadioGroup::kMaxButtons; ++i) {
        auto *button = new QRadioButton(hostPanel);
        // The name is the host's name plus "Item" and the index.
        button->setObjectName(QStringLiteral("%1Item%2").arg(hostPanel->objectName()).arg(i));
        button->hide();
        if (keyFilter)
            button->installEventFilter(keyFilter);
        // The lambda captures i by value, so each button reports its own index. A null callback
        // makes the click do nothing.
        QObject::connect(button, &QRadioButton::clicked, hostPanel, [clicked, i] {
            if (clicked)
                clicked(i);
        });
        group.Buttons[static_cast<std::size_t>(i)] = button;
    }
    group.UsedCount = 0;
    group.CheckedIndex = -1;
    group.Value.clear();
    group.Items.Clear();
}

bool FillRadioChoice(TMyRadioGroup &group, const std::string &value, const std::string &menuText) {
    group.Items.SetText(DecodeLineBreaks(menuText));
    // From the "*****" line on, every line is deleted, the marker included. When there is no
    // marker, end is -1 and nothing is cut.
    const int end = group.Items.IndexOf("*****");
    while (end >= 0 && group.Items.Count() > end)
        group.Items.Delete(group.Items.Count() - 1);
    // A trailing odd line gets no button, and the count is capped. For example, 7 lines give 3
    // buttons and 25 lines give 10.
    group.UsedCount = std::min(group.Items.Count() / 2, TMyRadioGroup::kMaxButtons);
    group.CheckedIndex = -1;
    const std::string wanted = cp1251UpperCase(value);
    for (int i = 0; i < group.UsedCount; ++i) {
        QRadioButton *button = group.Buttons[static_cast<std::size_t>(i)];
        const std::string &description = group.Items[2 * i + 1];
        // An empty description falls back to the code as the caption.
        button->setText(AnsiToWide(description.empty() ? group.Items[2 * i] : description));
        if (cp1251UpperCase(group.Items[2 * i]) == wanted)
            group.CheckedIndex = i;
    }
    bool found = true;
    // With no buttons at all, nothing is checked and the result stays true.
    if (group.CheckedIndex < 0 && group.UsedCount > 0) {
        group.CheckedIndex = 0;
        group.Value = group.Items[0];
        found = false;
    }
    // All ten buttons are visited, so buttons left over from a longer earlier menu are unchecked
    // and hidden.
    for (int i = 0; i < TMyRadioGroup::kMaxButtons; ++i) {
        QRadioButton *button = group.Buttons[static_cast<std::size_t>(i)];
        // Unchecking needs the exclusive group off for a moment.
        button->setAutoExclusive(false);
        button->setChecked(i == group.CheckedIndex);
        button->setAutoExclusive(true);
        button->setVisible(i < group.UsedCount);
    }
    return found;
}

void LayoutRadioChoice(TMyRadioGroup &group) {
    if (!group.HostPanel)
        return;
    int width = 0;
    for (int i = 0; i < group.UsedCount; ++i)
        width = std::max(width, group.Buttons[static_cast<std::size_t>(i)]->sizeHint().width());
    if (group.UsedCount > 0)
        width = std::min(width, group.HostPanel->width() / group.UsedCount);
    for (int i = 0; i < group.UsedCount; ++i)
        group.Buttons[static_cast<std::size_t>(i)]->setGeometry(width * i, 0, width,
                                                                group.HostPanel->height());
    group.HostPanel->show();
}

int SelectRadioChoice(TMyRadioGroup &group, const std::string &code) {
    const std::string wanted = cp1251UpperCase(code);
    for (int i = 0; i < group.UsedCount; ++i)
        if (cp1251UpperCase(group.Items[2 * i]) == wanted) {
            // The buttons are auto-exclusive after FillRadioChoice, so checking this one unchecks
            // the others.
            group.Buttons[static_cast<std::size_t>(i)]->setChecked(true);
            return i;
        }
    return -1;
}
