/*
 * Keeps lines of 8-bit text with integer objects in one vector and provides search, sorting,
 * name=value access and conversion to and from text. Compare is the single ordering behind Find,
 * IndexOf, IndexOfName, insertSorted and Sort. It is a byte comparison when case sensitive;
 * otherwise it is compareText, which folds by character when UTF-8 meets UTF-8 or ASCII and by
 * code page 1251 byte in other cases. In a sorted list, Add and AddObject insert at the Find
 * position, and SetSorted, SetCaseSensitive and SetText re-sort. Insert, Put, Move and Exchange
 * write exactly where told, so Find's binary search relies on the caller keeping the order.
 * SetText and Text convert between the list and CR LF text for the file functions.
 */
#include "StringList.h"

#include "Codecs.h"
#include "SafeFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
// Strings returns a reference, so an out-of-range index needs a string that outlives the call.
const std::string kEmpty;
}

int compareTextCp1251(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    // Bytes are compared as unsigned values after cp1251Upper. When one text is a prefix of the
    // other, the shorter one sorts first.
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = cp1251Upper(static_cast<unsigned char>(a[i]));
        const unsigned char y = cp1251Upper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {
// Decodes the next character of valid UTF-8 at `at`, moving past it; -1 on a
// byte that does not begin a well-formed sequence.
int nextUtf8(std::string_view text, std::size_t &at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Precondition: at < text.size(). On -1, at is not moved, so a caller must stop rather than
    // loop.
    const unsigned char lead = byte(at);
    int length = 0;
    int code = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Leads C0 and C1 could only start overlong two-byte forms, and leads from F5 up would pass
    // U+10FFFF, so they count as malformed.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        code = lead & 0x07;
    } else {
        return -1;
    }
    // The sequence needs length bytes after the lead. With size 2, at 0 and length 1, the test 1
    // >= 2 fails and reading goes on.
    if (at + static_cast<std::size_t>(length) >= text.size())
        return -1;
    for (int i = 1; i <= length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
    if ((length == 2 && code < 0x800) || (length == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    // Moves past the lead and its continuation bytes.
    at += static_cast<std::size_t>(length) + 1;
    return code;
}

enum class TextKind { Ascii, Utf8, Other };

// ASCII, UTF-8 with at least one character beyond ASCII, or other bytes (code
// page 1251). Text in code page 1251 is not UTF-8 in practice: its lower-case
// letters never begin a well-formed sequence.
TextKind textKind(std::string_view text) {
    bool wide = false;
    for (std::size_t at = 0; at < text.size();) {
        // A byte at or above 0x80 in well-formed text means the text has at least one multi-byte
        // character.
        if (static_cast<unsigned char>(text[at]) >= 0x80)
            wide = true;
        // The first malformed sequence decides Other; nextUtf8 has already moved at past each
        // valid character.
        if (nextUtf8(text, at) < 0)
            return TextKind::Other;
    }
    return wide ? TextKind::Utf8 : TextKind::Ascii;
}

// The upper case of the letters code page 1251 holds, as code points.
int upperLetter(int code) {
    if (code < 0x80)
        return code >= 'a' && code <= 'z' ? code - 32 : code;
    // Code points above 0xFFFF, and any for which unicodeToCp1251 gives a value below 0x80, come
    // back unchanged.
    const int ansi = code <= 0xFFFF ? unicodeToCp1251(static_cast<char16_t>(code)) : -1;
    if (ansi < 0x80)
        return code;
    // Round trip: the letter's code page 1251 byte is upper-cased there and turned back into a
    // code point.
    return cp1251ToUnicode(cp1251Upper(static_cast<unsigned char>(ansi)));
}

// Compares two UTF-8 texts character by character with the letters folded to
// upper case; the order is that of the folded code points, which for ASCII is
// the byte order compareTextCp1251 gives.
int compareTextUtf8(std::string_view a, std::string_view b) {
    // Separate positions are needed because the characters being compared can differ in byte
    // length.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const int x = upperLetter(nextUtf8(a, i));
        const int y = upperLetter(nextUtf8(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Characters left over in a make it greater; left over in b, smaller; none left over, equal.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}
} // namespace

int compareText(std::string_view a, std::string_view b) {
    // Folding the bytes of UTF-8 as code page 1251 would pair unrelated
    // letters ("С" and "Т" differ only in a byte 1251 reads as "Ў"/"ў") and
    // leave "а" and "А" apart; UTF-8 beside UTF-8 or ASCII folds by character.
    // Over a common ASCII run both folds agree, so only the rest is judged.
    std::size_t at = 0;
    const std::size_t n = std::min(a.size(), b.size());
    // Runs over the common ASCII prefix, folding a to z, until either byte has its high bit set.
    for (; at < n; ++at) {
        const auto p = static_cast<unsigned char>(a[at]);
        const auto q = static_cast<unsigned char>(b[at]);
        if (p >= 0x80 || q >= 0x80)
            break;
        const unsigned char x = p >= 'a' && p <= 'z' ? p - 32 : p;
        const unsigned char y = q >= 'a' && q <= 'z' ? q - 32 : q;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Both prefixes ran out within ASCII: "ab" against "AbC" stops at 2 and gives -1 by length.
    if (at == n)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    a.remove_prefix(at);
    b.remove_prefix(at);
    const TextKind x = textKind(a);
    const TextKind y = textKind(b);
    // After the break, at least one rest starts with a byte of 0x80 or above. A UTF-8 rest against
    // an ASCII rest folds by character; if either rest is malformed UTF-8, both compare as code
    // page 1251.
    if (x != TextKind::Other && y != TextKind::Other && (x == TextKind::Utf8 || y == TextKind::Utf8))
        return compareTextUtf8(a, b);
    return compareTextCp1251(a, b);
}

int TStringList::Compare(std::string_view a, std::string_view b) const {
    // Plain byte order, reduced to -1, 0 or 1.
    if (caseSensitive_) {
        const int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return compareText(a, b);
}

const std::string &TStringList::Strings(int index) const {
    return valid(index) ? items_[static_cast<std::size_t>(index)].text : kEmpty;
}

void TStringList::Put(int index, std::string text) {
    if (valid(index))
        items_[static_cast<std::size_t>(index)].text = std::move(text);
}

std::string TStringList::TakeString(int index) {
    // An out-of-range index yields a new empty string and changes nothing.
    return valid(index) ? std::move(items_[static_cast<std::size_t>(index)].text) : std::string();
}

int TStringList::Objects(int index) const {
    return valid(index) ? items_[static_cast<std::size_t>(index)].object : 0;
}

void TStringList::PutObject(int index, int object) {
    if (valid(index))
        items_[static_cast<std::size_t>(index)].object = object;
}

int TStringList::Add(std::string text) { return AddObject(std::move(text), 0); }

int TStringList::AddObject(std::string text, int object) {
    // In a sorted list the position comes from insertSorted and is -1 under dupError.
    if (sorted_)
        return insertSorted(std::move(text), object);
    items_.push_back({std::move(text), object});
    return Count() - 1;
}

int TStringList::insertSorted(std::string text, int object) {
    int index = 0;
    // Find leaves index at the first line not less than text, which is the insertion point when no
    // line is equal.
    if (Find(text, index)) {
        if (duplicates_ == TDuplicates::dupIgnore)
            return index;
        if (duplicates_ == TDuplicates::dupError)
            return -1;
        // Accepted duplicates go after the equal ones, so insertion order is kept.
        while (index < Count() && Compare(items_[static_cast<std::size_t>(index)].text, text) == 0)
            ++index;
    }
    // Worked case, case-insensitive with dupAccept: adding "B" to [A, B, b, C] gets 1 from Find,
    // the walk stops at 3, and the new line goes in before C.
    items_.insert(items_.begin() + index, Item{std::move(text), object});
    return index;
}

void TStringList::Insert(int index, std::string text) { InsertObject(index, std::move(text), 0); }

void TStringList::InsertObject(int index, std::string text, int object) {
    // The index is clamped and sorted_ is ignored, so the line lands exactly there.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, Item{std::move(text), object});
}

void TStringList::Delete(int index) {
    if (valid(index))
        items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int a, int b) {
    if (valid(a) && valid(b))
        std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
}

// to counts positions after the removal: [a, b, c] with Move(0, 2) gives [b, c, a].
void TStringList::Move(int from, int to) {
    if (!valid(from) || !valid(to) || from == to)
        return;
    Item item = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
}

void TStringList::AddStrings(const TStringList &other) {
    // Appending to items_ while iterating its own items could reallocate under the loop, so a
    // self-append iterates a copy.
    if (&other == this) {
        const TStringList copy = other;
        AddStrings(copy);
        return;
    }
    // Each item goes through AddObject, so a sorted target places it and applies Duplicates.
    for (const auto &item : other.items_)
        AddObject(item.text, item.object);
}

int TStringList::IndexOf(std::string_view text) const {
    // Both paths give the first line equal under Compare: binary search in a sorted list, a linear
    // scan otherwise.
    if (sorted_) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(items_[static_cast<std::size_t>(i)].text, text) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(int object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].object == object)
            return i;
    return -1;
}

bool TStringList::Find(std::string_view text, int &index) const {
    // Lower bound: the first line not less than the text.
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        // The midpoint is computed without lo + hi, so it cannot overflow.
        const int mid = lo + (hi - lo) / 2;
        if (Compare(items_[static_cast<std::size_t>(mid)].text, text) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // index is set in both outcomes, so a caller gets the insertion point when nothing matches.
    index = lo;
    return lo < Count() && Compare(items_[static_cast<std::size_t>(lo)].text, text) == 0;
}

void TStringList::SetSorted(bool sorted) {
    // Switching sorting on sorts once; switching it off keeps the current order.
    if (sorted && !sorted_) {
        sorted_ = true;
        Sort();
    }
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool on) {
    if (on == caseSensitive_)
        return;
    caseSensitive_ = on;
    // The order depends on Compare, so a sorted list is re-sorted under the new rule.
    if (sorted_)
        Sort();
}

void TStringList::Sort() {
    // The sort is stable, so equal lines keep their relative order.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item &a, const Item &b) { return Compare(a.text, b.text) < 0; });
}

void TStringList::CustomSort(const std::function<int(const TStringList &, int, int)> &compare) {
    // Indexes are sorted rather than items, so compare always sees the unchanged list and every a
    // and b is a position from before the sort; the items move only afterwards.
    std::vector<int> order(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sortedItems;
    sortedItems.reserve(items_.size());
    for (const int i : order)
        sortedItems.push_back(std::move(items_[static_cast<std::size_t>(i)]));
    items_ = std::move(sortedItems);
}

std::string TStringList::Name(int index) const {
    const std::string &s = Strings(index);
    // Name stops at the first "=", so "a=b=c" has the name "a" and the value "b=c". A line without
    // "=" has an empty name and value.
    const auto eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string &s = Strings(index);
    const auto eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string &s = items_[static_cast<std::size_t>(i)].text;
        const auto eq = s.find('=');
        // Names compare under Compare, so a case-insensitive list finds "KEY" for "key". Lines
        // without "=" never match.
        if (eq != std::string::npos && Compare(std::string_view(s).substr(0, eq), name) == 0)
            return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    // With no line of that name, Delete(-1) does nothing.
    if (value.empty()) {
        Delete(i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    // A new line goes through Add, so a sorted list puts it in its sorted place.
    if (i < 0)
        Add(std::move(line));
    else
        Put(i, std::move(line));
}

std::string TStringList::Text() const {
    // Sizes are summed first so the output is allocated once; the 2 per line is the CR LF.
    std::size_t size = 0;
    for (const auto &item : items_)
        size += item.text.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto &item : items_) {
        out += item.text;
        out += "\r\n";
    }
    return out;
}

std::string TStringList::Join(std::string_view separator) const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i)
            out += separator;
        out += items_[i].text;
    }
    return out;
}

void TStringList::SetText(std::string_view text) {
    items_.clear();
    // The next CR and the next LF are found with memchr and remembered until
    // passed, so long answers split at memory speed and lone CRs stay linear.
    const char *p = text.data();
    const char *const end = p + text.size();
    const char *nextCr = nullptr;
    const char *nextLf = nullptr;
    // next returns the cached position while it is still at or past p, and searches again only
    // once p has moved beyond it. end means there is none left.
    auto next = [&](const char *&cached, char c) {
        if (cached == nullptr || cached < p) {
            const void *found = std::memchr(p, c, static_cast<std::size_t>(end - p));
            cached = found ? static_cast<const char *>(found) : end;
        }
        return cached;
    };
    while (p < end) {
        // A line ends at whichever of CR and LF comes first, or at the end of the text.
        const char *lineEnd = std::min(next(nextCr, '\r'), next(nextLf, '\n'));
        items_.push_back({std::string(p, lineEnd), 0});
        // A CR directly followed by LF counts as one break: "a\r\nb\n" yields "a" and "b", and
        // "a\r\rb" yields "a", "" and "b".
        if (lineEnd < end && *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n')
            ++lineEnd;
        // After a final break p equals end, so no empty line is added.
        p = lineEnd + 1;
    }
    if (sorted_)
        Sort();
}

void TStringList::SetDelimited(std::string_view text, char delimiter) {
    items_.clear();
    if (text.empty())
        return;
    std::size_t start = 0;
    while (true) {
        // Every delimiter ends a line, so "a,,b," yields "a", "", "b" and a final "".
        const auto pos = text.find(delimiter, start);
        if (pos == std::string_view::npos) {
            items_.push_back({std::string(text.substr(start)), 0});
            break;
        }
        items_.push_back({std::string(text.substr(start, pos - start)), 0});
        start = pos + 1;
    }
}

bool TStringList::LoadFromFile(const std::string &path) {
    // Binary mode keeps CR bytes, so SetText sees the line breaks as written. The result is false
    // only when the file cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SetText(data);
    return true;
}

bool TStringList::SaveToFile(const std::string &path) const {
    // The path is taken as 8-bit local text and decoded to a QString for the writer.
    return SaveFileSafely(QFile::decodeName(path.c_str()), Text());
}
