/*
 * Byte comparison, mask matching, field occurrence counting, record comparison built on that
 * count, and cutting comments from format lines.
 */
#include "worksheet/TextHelpers.h"

#include "common/RecordList.h"
#include "common/TextUtils.h"

int CompareBytes(const char *a, const char *b, int n) {
    for (int i = 0; i < n; ++i) {
        // Unsigned bytes, so a byte above 127 sorts after every ASCII one.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

namespace {
char foldLatin(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool MaskMismatch(std::string_view mask, std::string_view text) {
    if (text.size() > mask.size())
        return true;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        // A "+" is skipped even past the text's end: mask "A+" matches both "a" and "ab".
        if (mask[i] == '+')
            continue;
        if (i >= text.size() || foldLatin(mask[i]) != foldLatin(text[i]))
            return true;
    }
    return false;
}

int FieldOccurrenceNumber(const TStringList &record, int n) {
    const int tag = GetFieldTag(record, n);
    if (n < 1 || n > GetFieldCount(record))
        return 0;
    int count = 1;
    for (int i = 1; i < n; ++i)
        if (GetFieldTag(record, i) == tag)
            ++count;
    return count;
}

std::string DiffRecords(const TStringList &a, const TStringList &b) {
    TStringList rest = b;
    std::string result;
    for (int n = 1; n <= GetFieldCount(a); ++n) {
        const int tag = GetFieldTag(a, n);
        const std::string &text = a[n + 3];
        bool found = false;
        for (int m = 1; m <= GetFieldCount(rest); ++m)
            if (GetFieldTag(rest, m) == tag && rest[m + 3] == text) {
                // A matched field of b is removed, so duplicates each need their own match: a with
                // two equal 200 fields against b with one gives "200_2".
                rest.Delete(m + 3);
                found = true;
                break;
            }
        if (!found)
            result +=
                std::to_string(tag) + "_" + std::to_string(FieldOccurrenceNumber(a, n)) + "\r\n";
    }
    return result;
}

void StripFormatComments(TStringList &lines) {
    for (int i = 0; i < lines.Count(); ++i) {
        const int pos = PosOutsideQuotes("/*", lines[i]);
        if (pos > 0)
            lines.Put(i, lines[i].substr(0, static_cast<std::size_t>(pos - 1)));
    }
}
