#include "entry/RadioChoice.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "entry/ui/MyRadioGroup.h"

#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A menu text in wire-line form, as a resolved worksheet line holds it.
std::string menuText(const std::vector<std::string> &lines) {
    std::string text;
    for (const auto &line : lines)
        text += line + "\r\n";
    return EncodeLineBreaks(text);
}

} // namespace

TEST(RadioChoice, FillChecksTheValueOrTheFirstItem) {
    const struct {
        const char *what;
        std::vector<std::string> menu;
        std::string value;
        bool found;
        int count;
        int checked;
        std::string valueAfter;
    } cases[] = {
        {"value among the codes (case ignored)", {"y", "Да", "n", "Нет"}, "N", true, 2, 1, "N"},
        {"value not among the codes: the first item",
         {"y", "Да", "n", "Нет"},
         "x",
         false,
         2,
         0,
         "y"},
        {"no items: no button", {}, "x", true, 0, -1, "x"},
        {"the end line in the middle", {"a", "A", "*****", "b", "B"}, "b", false, 1, 0, "a"},
        {"a code without a description still counts", {"a", "A", "b"}, "b", false, 1, 0, "a"},
        {"a code twice: the last item", {"a", "A1", "b", "B", "A", "A2"}, "a", true, 3, 2, "a"},
    };
    for (const auto &c : cases) {
        TRadioChoiceState state;
        state.value = c.value;
        EXPECT_EQ(FillRadioChoiceState(state, c.value, menuText(c.menu)), c.found) << c.what;
        EXPECT_EQ(state.count, c.count) << c.what;
        EXPECT_EQ(state.checkedIndex, c.checked) << c.what;
        EXPECT_EQ(state.value, c.valueAfter) << c.what;
    }

    // Twelve pairs: ten buttons, the last two codes cannot be chosen.
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) {
        twelve.push_back(std::to_string(i));
        twelve.push_back(i == 3 ? "" : "item " + std::to_string(i));
    }
    TRadioChoiceState state;
    EXPECT_FALSE(FillRadioChoiceState(state, "12", menuText(twelve)));
    EXPECT_EQ(state.count, 10);
    EXPECT_EQ(RadioChoiceIndexOf(state, "12"), -1);
    // An empty description shows the code.
    EXPECT_EQ(RadioChoiceCaption(state, 2), "3");
    EXPECT_EQ(RadioChoiceCaption(state, 3), "item 4");
}

TEST(RadioChoice, ButtonsShareThePanelWhenCaptionsAreLong) {
    // Five buttons in a 300-pixel panel, the longest caption 40 characters: 60 each.
    EXPECT_EQ(RadioChoiceButtonWidth({40, 3, 3, 3, 3}, 300), 60);
    EXPECT_EQ(RadioChoiceButtonWidth({5, 2}, 300), 56);
    EXPECT_EQ(RadioChoiceButtonWidth({}, 300), 0);
    // A caption measured wider than its characters count: the measured width,
    // still within the panel's share.
    EXPECT_EQ(RadioChoiceButtonWidth({5, 2}, 300, 8, 70), 70);
    EXPECT_EQ(RadioChoiceButtonWidth({5, 2}, 100, 8, 70), 50);
    // The main program counts 8 pixels a character, the worksheet library its
    // font size in points: longest caption, panel width, character width.
    struct Case {
        std::vector<int> lengths;
        int panel, characterWidth, width;
    };
    for (const Case &c : std::vector<Case>{{{10, 4, 4}, 300, 8, 96},
                                           {{10, 4, 4}, 300, 9, 100},
                                           {{5, 3, 1}, 200, 8, 56},
                                           {{5, 3, 1}, 200, 10, 66},
                                           {{2}, 300, 12, 40}})
        EXPECT_EQ(RadioChoiceButtonWidth(c.lengths, c.panel, c.characterWidth), c.width)
            << c.lengths[0] << " characters at " << c.characterWidth;

    QWidget panel;
    panel.resize(300, 24);
    std::vector<int> clicked;
    TMyRadioGroup group;
    InitRadioChoiceMy(group, &panel, nullptr, [&](QRadioButton *button) {
        clicked.push_back(button->property("Tag").toInt());
    });
    std::vector<std::string> menu = {"1", std::string(40, 'x')};
    for (int i = 2; i <= 5; ++i) {
        menu.push_back(std::to_string(i));
        menu.push_back("abc");
    }
    // Checking from code runs the click handler as a user's click does.
    EXPECT_TRUE(FillRadioChoiceMy(group, "3", menuText(menu)));
    EXPECT_EQ(clicked, std::vector<int>{2});
    LayoutRadioChoiceMy(group);
    EXPECT_EQ(group.buttons[4]->geometry(), QRect(240, 0, 60, 24));
    EXPECT_FALSE(group.buttons[5]->isVisibleTo(&panel));
    SelectRadioChoiceMy(group, "5");
    EXPECT_TRUE(group.buttons[4]->isChecked());
    EXPECT_FALSE(group.buttons[2]->isChecked());
    EXPECT_EQ(clicked.back(), 4);
    // A user's click checks its button alone.
    group.buttons[0]->click();
    EXPECT_EQ(group.state.checkedIndex, 0);
    EXPECT_FALSE(group.buttons[4]->isChecked());
    FreeRadioChoiceMy(group);
    EXPECT_EQ(group.buttons[0], nullptr);
}

// What every editor shows of a cell's value, and what the cell then stores:
// the first button only for an empty value of a new row or occurrence.
TEST(RadioChoice, AnEditorCellShowsCheckedWhatItStores) {
    QWidget panel;
    TMyRadioGroup group;
    InitRadioChoiceMy(group, &panel, nullptr, nullptr);
    const std::string menu = menuText({"U", "group", "C", "written off"});
    const struct {
        const char *what;
        std::string value;
        bool newEntry;
        bool takesCode; // the cell takes the group's value
        int checked;
        std::string groupValue;
    } cases[] = {
        {"a code of the menu (case ignored)", "c", false, false, 1, "C"},
        {"an empty new row", "", true, true, 0, "U"},
        {"a code the stored occurrence lacks", "", false, false, -1, ""},
        {"a code the menu lacks, even in a new row", "Q", true, false, -1, "Q"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShowRadioValueMy(group, c.value, menu, c.newEntry), c.takesCode) << c.what;
        EXPECT_EQ(group.state.checkedIndex, c.checked) << c.what;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(group.buttons[static_cast<std::size_t>(i)]->isChecked(), i == c.checked)
                << c.what;
        if (c.checked < 0)
            EXPECT_EQ(group.state.value, c.groupValue) << c.what;
        else
            EXPECT_EQ(RadioChoiceCode(group.state, c.checked), c.groupValue) << c.what;
    }
    // Esc gives the buttons a value back: its button, or none at all.
    RestoreRadioValueMy(group, "U");
    EXPECT_TRUE(group.buttons[0]->isChecked());
    RestoreRadioValueMy(group, "Q");
    EXPECT_FALSE(group.buttons[0]->isChecked());
    EXPECT_FALSE(group.buttons[1]->isChecked());
    EXPECT_EQ(group.state.value, "Q");
    FreeRadioChoiceMy(group);
}
