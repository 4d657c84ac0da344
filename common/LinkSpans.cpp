/*
 * Finds link spans in rich-edit text by plain forward searches for the link-begin and link-end
 * characters. IsInsideLinkSpan is the quick forward test, LinkSpanAt confirms it by walking back
 * to the link-begin, LinkTextAt takes what lies between, and LinkSpans lists the spans left to
 * right.
 */
#include "LinkSpans.h"

bool IsInsideLinkSpan(const QString &text, int index, QChar linkBegin, QChar linkEnd) {
    if (index < 0 || index >= text.size())
        return false;
    const int end = text.indexOf(linkEnd, index);
    if (end < 0)
        return false;
    const int begin = text.indexOf(linkBegin, index);
    // Example: in "a[bc]d", index 2 finds end 4 and no later begin, so true; index 0 finds the
    // begin at 1 before end 4, so false.
    return begin < 0 || begin > end;
}

bool LinkSpanAt(const QString &text, int index, QChar linkBegin, QChar linkEnd, int &spanBegin,
                int &spanEnd) {
    if (!IsInsideLinkSpan(text, index, linkBegin, linkEnd))
        return false;
    const int end = text.indexOf(linkEnd, index);
    // At the link-end itself the walk starts one place back, so that end does not stop it; meeting
    // an earlier link-end means no open span holds index.
    for (int i = end == index ? index - 1 : index; i >= 0; --i) {
        if (text[i] == linkEnd)
            return false;
        if (text[i] == linkBegin) {
            spanBegin = i;
            spanEnd = end;
            return true;
        }
    }
    return false;
}

QString LinkTextAt(const QString &text, int index, QChar linkBegin, QChar linkEnd) {
    int begin = -1, end = -1;
    if (!LinkSpanAt(text, index, linkBegin, linkEnd, begin, end))
        return {};
    return text.mid(begin + 1, end - begin - 1);
}

std::vector<std::pair<int, int>> LinkSpans(const QString &text, QChar linkBegin, QChar linkEnd) {
    std::vector<std::pair<int, int>> spans;
    int from = 0;
    while (true) {
        const int begin = text.indexOf(linkBegin, from);
        if (begin < 0)
            break;
        const int end = text.indexOf(linkEnd, begin + 1);
        if (end < 0)
            break;
        spans.emplace_back(begin, end);
        from = end + 1;
    }
    return spans;
}
