/*
 * Holds the program's message lines in one function-local table and turns "@N" placeholders into
 * those lines. One digit reader parses placeholder numbers from narrow and wide text alike, and
 * Replace substitutes only numbers that InBounds accepts, so message 0 never replaces a
 * placeholder.
 */
#include "MessageTable.h"

#include "common/Codecs.h"

#include <climits>

bool TMessageTable::LoadFromFile(const std::string &path) {
    // The table is emptied first, so the new lines are never merged with the old ones.
    lines_.Clear();
    return lines_.LoadFromFile(path);
}

QString TMessageTable::Message(int n) const {
    return AnsiToWide(Line(n));
}

bool TMessageTable::Replace(const QString &text, QString &replaced) const {
    const int n = placeholderNumber(text);
    if (!InBounds(n))
        return false;
    replaced = Message(n);
    return true;
}

bool TMessageTable::Replace(std::string_view text, std::string &replaced) const {
    const int n = placeholderNumber(text);
    if (!InBounds(n))
        return false;
    replaced = Line(n);
    return true;
}

namespace {

template <typename Char> int digitsToNumber(const Char *begin, const Char *end) {
    if (begin == end)
        return -1;
    // The value builds up in a long long and is given up once it passes INT_MAX, so "@99999999999"
    // gives -1 instead of wrapping; a sign, a blank or any other non-digit also gives -1.
    long long n = 0;
    for (const Char *p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        n = n * 10 + (*p - '0');
        if (n > INT_MAX)
            return -1;
    }
    return static_cast<int>(n);
}

} // namespace

int placeholderNumber(std::string_view text) {
    if (text.empty() || text[0] != '@')
        return -1;
    return digitsToNumber(text.data() + 1, text.data() + text.size());
}

int placeholderNumber(const QString &text) {
    if (text.isEmpty() || text[0] != u'@')
        return -1;
    // UTF-16 code units are compared directly, so a digit from outside ASCII fails the '0' to '9'
    // test.
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    return digitsToNumber(p + 1, p + text.size());
}

TMessageTable &MessageTable() {
    static TMessageTable table;
    return table;
}

void resetMessageTableForTest() {
    MessageTable().Clear();
}

QString MessageCaption(int n, bool exclamation) {
    QString caption = MessageTable().Message(n);
    if (exclamation)
        caption += u'!';
    return caption;
}

QString MessageQuotedCaption(int n, std::string_view name, int blanks) {
    // A caption, never a search term: the name is shown as it stands.
    return QStringLiteral("%1:%2\"%3\"")
        .arg(MessageTable().Message(n), QString(blanks, u' '), AnsiToWide(name));
}
