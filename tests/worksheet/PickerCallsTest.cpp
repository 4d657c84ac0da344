// The pickers' join rule and the table through which editors open pickers.
#include "worksheet/ui/PickerCalls.h"

#include <gtest/gtest.h>

TEST(PickerCalls, JoinByResultFormat) {
    const std::vector<std::string> abc{"a", "b", "c"};
    struct Case {
        std::string format;
        bool withCodes;
        std::string joined;
    };
    // With codes, "L^xy" over three values gives "^xa^yb": each value takes the next code letter,
    // and the value left without one is dropped. Without codes, every value is prefixed with the
    // whole "^xy".
    const Case cases[] = {
        {"D<|>", true, "<a><b><c>"},
        {"D*", true, "*a*b*c"},
        {"L^xy", true, "^xa^yb"},
        {"L^xy", false, "^xya^xyb^xyc"},
        {"L^x", true, "^xa^xb^xc"},
        {"L; ", true, "; a; b; c"},
        {"R, ", true, "a, b, c"},
        {"Z", true, "abc"},
        {"", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JoinByResultFormat(abc, c.format, c.withCodes), c.joined) << c.format;
    // An empty value list joins to an empty string even with a separator format.
    EXPECT_EQ(JoinByResultFormat({}, "R,"), "");
}

TEST(PickerCalls, OnlyRegisteredPickersOpen) {
    // The picker table outlives each test, so it is cleared first and again at the end.
    ClearPickersForTest();
    TPickerCall call;
    EXPECT_FALSE(HasPicker(TPickerKind::MultiMenu));
    // A kind with no registered picker opens nothing and returns 0.
    EXPECT_EQ(OpenPicker(TPickerKind::MultiMenu, call, nullptr), 0);
    RegisterPicker(TPickerKind::MultiMenu, [](TPickerCall &c, QWidget *) {
        c.SelectedValues = {"x"};
        return 1;
    });
    EXPECT_TRUE(HasPicker(TPickerKind::MultiMenu));
    EXPECT_EQ(OpenPicker(TPickerKind::MultiMenu, call, nullptr), 1);
    // The registered function writes its selections into the caller's own call object.
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"x"});
    ClearPickersForTest();
}
