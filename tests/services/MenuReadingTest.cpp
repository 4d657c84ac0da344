#include "services/MenuReading.h"
#include "common/Codecs.h"
#include "tests/services/ServicesServer.h"

#include <gtest/gtest.h>

namespace {

class MenuReading : public ServicesServerTest {};

TEST_F(MenuReading, ReadsPairsFromTheDatabaseOrTheSystemFolder) {
    // The sample's forms of study: three pairs and the end line.
    TStringList pairs;
    ASSERT_EQ(ReadMenuFileByName("VUZ", "fo.mnu", pairs), 1);
    ASSERT_EQ(pairs.Count(), 6);
    EXPECT_EQ(pairs[0], Utf8ToAnsiText("Д/О"));
    EXPECT_EQ(pairs[5], Utf8ToAnsiText("Все формы обучения"));

    // Stored whole and read back into the caller's lines; "\SYS" reads the system folder.
    TStringList lines;
    lines.Append(Utf8ToAnsiText("Да"));
    lines.Append("1");
    lines.Append("*****");
    TStringList answer;
    ASSERT_EQ(StoreMenuFile("0", "", "answers.mnu", lines, answer), 1);
    EXPECT_EQ(lines.Count(), 3);
    ASSERT_EQ(ReadMenuFileByName("VUZ", "answers.mnu\\SYS", pairs), 1);
    ASSERT_EQ(pairs.Count(), 2);
    EXPECT_EQ(pairs[0], Utf8ToAnsiText("Да"));

    // A missing file gives no pairs.
    EXPECT_EQ(ReadMenuFileByName("VUZ", "absent.mnu", pairs), 1);
    EXPECT_TRUE(pairs.IsEmpty());
}

} // namespace
