#include "common/LinkSpans.h"

#include <gtest/gtest.h>

namespace {

const QChar kBegin(26), kEnd(27);

QString sample() {
    return QString("see ") + kBegin + "Ref 1" + kEnd + " more";
}

TEST(LinkSpans, LinkUnderEachCharacter) {
    const QString text = sample(); // "see ", #26 at 4, "Ref 1" at 5..9, #27 at 10
    struct Case {
        int index;
        const char *link;
        bool inside;
    } cases[] = {
        {0, "", false},      {3, "", false},     // before the span
        {4, "", false},                          // the link-begin itself
        {5, "Ref 1", true},  {9, "Ref 1", true}, // the link's text
        {10, "Ref 1", true},                     // the link-end belongs to it
        {11, "", false},     {14, "", false},    // after it
        {-1, "", false},     {99, "", false},    // outside the text
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LinkTextAt(text, c.index, kBegin, kEnd), QString(c.link)) << c.index;
        EXPECT_EQ(IsInsideLinkSpan(text, c.index, kBegin, kEnd), c.inside) << c.index;
    }
}

TEST(LinkSpans, UnclosedAndStrayMarks) {
    const QString unclosed = QString("word ") + kBegin + "Ref";
    for (int i = 0; i < unclosed.size(); ++i)
        EXPECT_EQ(LinkTextAt(unclosed, i, kBegin, kEnd), "") << i;
    EXPECT_TRUE(LinkSpans(unclosed, kBegin, kEnd).empty());

    // A stray link-end makes no link before it, and the hand test still says
    // "inside" there (it does not look back), while the link test looks back.
    const QString stray = QString("a") + kEnd + "b";
    EXPECT_TRUE(IsInsideLinkSpan(stray, 0, kBegin, kEnd));
    EXPECT_EQ(LinkTextAt(stray, 0, kBegin, kEnd), "");

    // Two links: each character finds its own.
    const QString two = kBegin + QString("A") + kEnd + " " + kBegin + "B" + kEnd;
    EXPECT_EQ(LinkTextAt(two, 1, kBegin, kEnd), "A");
    EXPECT_EQ(LinkTextAt(two, 5, kBegin, kEnd), "B");
    EXPECT_EQ(LinkTextAt(two, 3, kBegin, kEnd), "");
    const auto spans = LinkSpans(two, kBegin, kEnd);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1], std::make_pair(4, 6));
}

} // namespace
