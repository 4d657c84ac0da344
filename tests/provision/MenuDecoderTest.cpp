// Codes decoded by a menu already read: explanation and code, case, the
// pairs walked from the first line, and decoding off.
#include "provision/MenuDecoder.h"
#include "common/Codecs.h"

#include <gtest/gtest.h>

TEST(MenuDecoder, CodesByTheMenu) {
    TStringList menu;
    for (const char *line :
         {"09.03.01", "Информатика", "лф", "Лечебное дело", "*****", "конец", "38.03.01"})
        menu.Append(Utf8ToAnsiText(line));
    const TStringList held = menu;
    struct Case {
        const char *code;
        const char *text;
    };
    const Case cases[] = {
        {"09.03.01", "Информатика (09.03.01)"},
        // Without regard to case; the code keeps its own.
        {"ЛФ", "Лечебное дело (ЛФ)"},
        // The end line is a code like any other; a last line has no pair.
        {"*****", "конец (*****)"},
        {"38.03.01", "38.03.01"},
        {"99.99.99", "99.99.99"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeMenuCode(true, c.code, "Spec.mnu", menu, "KVCAT"), c.text) << c.code;
    EXPECT_EQ(menu, held);

    // Decoding off: the code, and the menu is not read.
    TStringList unread;
    EXPECT_EQ(DecodeMenuCode(false, "09.03.01", "Spec.mnu", unread, "KVCAT"), "09.03.01");
    EXPECT_TRUE(unread.IsEmpty());
}
