#include "RecordList.h"

#include "Codecs.h"

#include <QUuid>
#include <charconv>
#include <cstring>

namespace {

constexpr char kWireCr = '\x1F';
constexpr char kWireLf = '\x1E';

bool hasStatus(const TStringList &record) {
    return record.Count() >= 2;
}

// A status that is not an integer reads as the fallback its caller picks: 1 for the kind test, 0
// for the bit tests.
int statusOr(const TStringList &record, int fallback) {
    int value = 0;
    return tryStrToInt(record[1], value) ? value : fallback;
}

void setStatus(TStringList &record, int status) {
    record.Put(1, std::to_string(status));
}

bool isField(const TStringList &record, int n) {
    return n >= 1 && n <= GetFieldCount(record);
}

// Text after "^" + code up to the next "^"; codes compare exactly. Empty when absent.
std::string_view subfieldValue(std::string_view field, char code) {
    // Each "^" is checked only by the byte after it, so "^ab^c" gives "b" for code 'a'; the value
    // stops at the next "^" or at the field's end.
    std::size_t pos = 0;
    while ((pos = field.find('^', pos)) != std::string_view::npos) {
        if (pos + 1 < field.size() && field[pos + 1] == code) {
            const std::size_t start = pos + 2;
            const std::size_t end = field.find('^', start);
            return field.substr(start, end == std::string_view::npos ? end : end - start);
        }
        ++pos;
    }
    return {};
}

// A line's leading number: tags and MFNs are short plain digits, read here
// directly; anything else goes through the lenient reading.
int lineNumber(std::string_view text) {
    // Nine digits always fit an int, so the quick loop needs no overflow check; empty or longer
    // text and any non-digit go through StrToIntOrZero.
    if (text.empty() || text.size() > 9)
        return StrToIntOrZero(text);
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return StrToIntOrZero(text);
        value = value * 10 + (c - '0');
    }
    return value;
}

// "object#text" as a record line; noHash says how a line without "#" reads.
enum class NoHash { TextOnly, NumberOnly };

// Without "#", a field line becomes text with object 0, while the wire reader takes the whole line
// as a number with no text.
void appendNumberedLine(TStringList &record, std::string_view line, NoHash noHash) {
    const std::size_t hash = line.find('#');
    if (hash == std::string_view::npos) {
        if (noHash == NoHash::TextOnly)
            record.AddObject(std::string(line), 0);
        else
            record.AddObject(std::string(), lineNumber(line));
        return;
    }
    // Only the first "#" splits the line, so the text may hold "#" itself: "200#a#b" gives tag 200
    // and text "a#b".
    record.AddObject(std::string(line.substr(hash + 1)), lineNumber(line.substr(0, hash)));
}

// The same for a line the caller gives away: its bytes move into the record
// instead of being copied (a line without "#" is text only).
void appendOwnedLine(TStringList &record, std::string &&line) {
    const std::size_t hash = line.find('#');
    if (hash == std::string::npos) {
        record.AddObject(std::move(line), 0);
        return;
    }
    const int object = lineNumber(std::string_view(line).substr(0, hash));
    // The object is read before the erase, because erasing the prefix moves the bytes the view
    // points at.
    line.erase(0, hash + 1);
    record.AddObject(std::move(line), object);
}

// Writes text in its wire form at w and returns the end. Texts seldom hold
// line breaks: two quick scans decide whether any byte must change.
char *putEncoded(char *w, std::string_view text) {
    // The scan runs on the copy already written, and bytes are rewritten only when a CR or LF
    // turned up.
    std::memcpy(w, text.data(), text.size());
    if (std::memchr(w, '\r', text.size()) || std::memchr(w, '\n', text.size())) {
        for (char *p = w; p < w + text.size(); ++p) {
            if (*p == '\r')
                *p = kWireCr;
            else if (*p == '\n')
                *p = kWireLf;
        }
    }
    return w + text.size();
}

char *putLineEnd(char *w) {
    *w++ = kWireCr;
    *w++ = kWireLf;
    return w;
}

// The wire text of lines from..end of the list, each "object#text" and an
// encoded CR LF, after an optional head line written by the caller's choice.
std::string wireText(const TStringList &list, int from, const std::string *headText, int headObject,
                     bool headNumbered) {
    constexpr std::size_t kNumberRoom = 11; // "-2147483648"
    // Each line is given room for its text, the longest int and three bytes ("#" and the two
    // line-end bytes), so writing never grows the string; the unused tail is cut off at the end.
    std::size_t bound = 0;
    for (const auto &item : list)
        bound += item.text.size() + kNumberRoom + 3;
    std::string out(bound + (headText ? headText->size() + kNumberRoom + 3 : 0), '\0');
    char *w = out.data();
    if (headText) {
        if (headNumbered) {
            w = std::to_chars(w, w + kNumberRoom, headObject).ptr;
            *w++ = '#';
        }
        w = putLineEnd(putEncoded(w, *headText));
    }
    for (int i = from; i < list.Count(); ++i) {
        w = std::to_chars(w, w + kNumberRoom, list.Objects(i)).ptr;
        *w++ = '#';
        w = putLineEnd(putEncoded(w, list[i]));
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

} // namespace

// Each swap is byte for byte, so the length never changes; a text that already held a substitute
// byte comes back from decoding with a real CR or LF there.
std::string EncodeLineBreaks(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c == '\r')
            c = kWireCr;
        else if (c == '\n')
            c = kWireLf;
    }
    return out;
}

std::string DecodeLineBreaks(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c == kWireCr)
            c = '\r';
        else if (c == kWireLf)
            c = '\n';
    }
    return out;
}

void EncodeLineBreaksInPlace(char *buffer) {
    // The loop stops at the terminating zero, and a null buffer fails the loop test at once.
    for (char *p = buffer; p && *p; ++p) {
        if (*p == '\r')
            *p = kWireCr;
        else if (*p == '\n')
            *p = kWireLf;
    }
}

void DecodeLineBreaksInPlace(char *buffer) {
    for (char *p = buffer; p && *p; ++p) {
        if (*p == kWireCr)
            *p = '\r';
        else if (*p == kWireLf)
            *p = '\n';
    }
}

int PackRecordLines(TStringList &target, const TStringList &record) {
    target.Clear();
    if (record.Count() < 2)
        return -1;
    target.Reserve(record.Count() - 1);
    target.Append(std::to_string(record.Objects(1)) + "#" + record[1]);
    for (int i = 2; i < record.Count(); ++i)
        target.Append(std::to_string(record.Objects(i)) + "#" + record[i]);
    return 0;
}

std::string RecordToWireText(const TStringList &record) {
    // Written straight into the text: the same result as packing into a
    // scratch list, joining and encoding, without the copies.
    if (record.Count() < 2)
        return {};
    return wireText(record, 2, &record[1], record.Objects(1), true);
}

std::string ListToWireText(const TStringList &list) {
    if (list.IsEmpty())
        return {};
    return wireText(list, 1, &list[0], 0, false);
}

void WireTextToRecord(std::string_view text, TStringList &record) {
    const std::string decoded = DecodeLineBreaks(text);
    const std::string_view all(decoded);
    record.Clear();
    std::size_t start = 0;
    bool first = true;
    auto takeLine = [&](std::string_view line) {
        if (first) {
            record.AddObject(std::string(line), 0);
            first = false;
        } else {
            appendNumberedLine(record, line, NoHash::NumberOnly);
        }
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char c = all[i];
        if (c != '\r' && c != '\n')
            continue;
        takeLine(all.substr(start, i - start));
        // A CR directly followed by LF is one break, so "a\r\nb" gives two lines and not an empty
        // one between them.
        if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is kept as a final line, while a trailing break adds no empty
    // line.
    if (start < all.size())
        takeLine(all.substr(start));
}

namespace {

// Reads the answer; with owned set, the field lines are taken out of it.
int parseRecordAnswer(const TStringList &answer, TStringList &record, TStringList *owned) {
    record.Clear();
    const int count = answer.Count();
    if (count <= 10) {
        record.Append(kRecordParseFailed);
        return 0;
    }
    const std::string &code = answer[10];
    int codeValue = 0;
    // A nonzero numeric code with nothing after it is an error answer, and the record keeps only
    // that code.
    if (tryStrToInt(code, codeValue) && codeValue != 0 && count <= 11) {
        record.Append(code);
        return 0;
    }
    record.Reserve(count - 10);
    record.Append(code);
    if (count <= 11) {
        record.Append(kRecordParseFailed);
        return 0;
    }

    const std::string_view mfnLine(answer[11]);
    const std::size_t hash = mfnLine.find('#');
    int mfn = 0;
    if (!tryStrToInt(mfnLine.substr(0, hash), mfn)) {
        record.Append(kRecordParseFailed);
        return 0;
    }
    // Unsigned sum: an absurd status must not overflow.
    unsigned int status = 0;
    if (hash != std::string_view::npos) {
        std::size_t start = hash + 1;
        while (true) {
            const std::size_t end = mfnLine.find('#', start);
            // Every "#"-separated part is added, with a non-number counting as 0, so "12#0#64"
            // gives MFN 12 and status 64; at the last part, the npos length makes substr take the
            // rest of the line.
            status += static_cast<unsigned int>(StrToIntOrZero(mfnLine.substr(start, end - start)));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    record.AddObject(std::to_string(static_cast<int>(status)), mfn);

    // Lines from 12 on are fields "tag#text"; a line without "#" is kept as text with tag 0.
    for (int i = 12; i < count; ++i) {
        if (owned)
            appendOwnedLine(record, owned->TakeString(i));
        else
            appendNumberedLine(record, answer[i], NoHash::TextOnly);
    }
    return 0;
}

} // namespace

int ParseRecordAnswer(const TStringList &answer, TStringList &record) {
    return parseRecordAnswer(answer, record, nullptr);
}

int ParseRecordAnswer(TStringList &&answer, TStringList &record) {
    return parseRecordAnswer(answer, record, &answer);
}

bool recordNeverReadWhole(const TStringList &record) {
    if (record.Count() < 2)
        return true;
    const std::string &code = record[0];
    const std::string &status = record[1];
    // True for the parser's failure marker in either line and for the listed answer codes and
    // status values.
    return code == kRecordParseFailed || status == kRecordParseFailed || code == "-605" ||
           code == "-140" || status == "-605";
}

std::string NewRecordGuid() {
    // A new random UUID in upper case with braces, as the GUID line holds it.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

int GetRecordStatusKind(const TStringList &record) {
    if (!hasStatus(record))
        return 0;
    // Kind 9 when the kind flag is set and 1 otherwise; 0 for a record without a status line.
    return (statusOr(record, 1) & kStatusKindFlag) ? 9 : 1;
}

bool IsRecordActualized(const TStringList &record) {
    // A record with no status line counts as actualized; otherwise the not-actualized bit must be
    // clear.
    if (!hasStatus(record))
        return true;
    return (statusOr(record, 0) & kStatusNotActualized) == 0;
}

int HasAutoinputError(const TStringList &record) {
    // The masked bit itself is returned, not 0 or 1, so callers test for nonzero.
    return hasStatus(record) ? statusOr(record, 0) & kStatusAutoinputError : 0;
}

int IsRecordLocked(const TStringList &record) {
    return hasStatus(record) ? statusOr(record, 0) & kStatusLocked : 0;
}

bool IsRecordDeleted(const TStringList &record) {
    return hasStatus(record) && (statusOr(record, 0) & kStatusDeleted) != 0;
}

int MarkRecordDeleted(TStringList &record) {
    // Returns -1 when there is no status or the deleted bit is set already, so a second delete is
    // reported and not repeated.
    if (!hasStatus(record) || IsRecordDeleted(record))
        return -1;
    setStatus(record, statusOr(record, 0) | kStatusDeleted);
    return 0;
}

int UndeleteRecord(TStringList &record) {
    if (!IsRecordDeleted(record))
        return -1;
    // Only the deleted bit is cleared, and the other status bits are written back as they were.
    setStatus(record, statusOr(record, 0) & ~kStatusDeleted);
    return 0;
}

int GetRecordMfn(const TStringList &record) {
    // A record needs at least four lines to have an MFN; a negative or non-numeric status gives 0
    // instead of the stored MFN.
    if (record.Count() < 4)
        return -1;
    int status = 0;
    return tryStrToInt(record[1], status) && status >= 0 ? record.Objects(1) : 0;
}

int GetRecordMfn(const TStringList *record) {
    return record ? GetRecordMfn(*record) : -1;
}

int SetRecordMfn(TStringList &record, int mfn) {
    // MFN 0 marks a new record, which then needs at least three lines so that a GUID line can
    // stand at index 3.
    if (!hasStatus(record) || (mfn == 0 && record.Count() < 3))
        return -1;
    record.PutObject(1, mfn);
    if (mfn == 0) {
        if (record.Count() > 3 && record.Objects(3) == kGuidLineObject)
            record.Put(3, NewRecordGuid());
        else
            record.InsertObject(3, NewRecordGuid(), kGuidLineObject);
    }
    return 0;
}

int InitNewRecord(TStringList &record) {
    // A new record is four lines: code "0", status "0" with MFN 0, another "0" line, and a fresh
    // GUID line, so it has no fields yet.
    record.Clear();
    record.Append("0");
    record.AddObject("0", 0);
    record.AddObject("0", 0);
    record.AddObject(NewRecordGuid(), kGuidLineObject);
    return 0;
}

int GetFieldCount(const TStringList &record) {
    return record.Count() > 4 ? record.Count() - 4 : 0;
}

int GetFieldTag(const TStringList &record, int n) {
    // Field n is line n + 3; an n outside 1 to the field count gives -1.
    return isField(record, n) ? record.Objects(n + 3) : -1;
}

// k counts from 1: with tags 10, 20, 10, tag 10 and k 2 return field 3.
int FindFieldOccurrence(const TStringList &record, int tag, int k) {
    if (k < 1)
        return -1;
    const int fields = GetFieldCount(record);
    for (int n = 1; n <= fields; ++n)
        if (record.Objects(n + 3) == tag && --k == 0)
            return n;
    return -1;
}

int CountFieldOccurrences(const TStringList &record, int tag) {
    int found = 0;
    const int fields = GetFieldCount(record);
    for (int n = 1; n <= fields; ++n)
        if (record.Objects(n + 3) == tag)
            ++found;
    return found;
}

std::string GetFieldValue(const TStringList &record, int n, std::string_view selector) {
    if (!isField(record, n))
        return {};
    const std::string &field = record[n + 3];
    if (selector.empty())
        return field;
    // A selector that starts with "*" gives the text before the first subfield.
    if (selector[0] == '*')
        return field.substr(0, field.find('^'));
    std::string out;
    // Each selector character picks a subfield, tried in upper case and then lower case (code page
    // 1251), and the values are joined in selector order: "ab" on "x^Ay^bz" gives "yz".
    for (const char c : selector) {
        const auto code = static_cast<unsigned char>(c);
        std::string_view value = subfieldValue(field, static_cast<char>(cp1251Upper(code)));
        if (value.empty())
            value = subfieldValue(field, static_cast<char>(cp1251Lower(code)));
        out += value;
    }
    return out;
}

int AddField(TStringList &record, int tag, int n, std::string text) {
    if (record.Count() < 4)
        return -1;
    // A valid n inserts before field n; any other n, such as 0 or one past the end, appends the
    // field.
    if (isField(record, n))
        record.InsertObject(n + 3, std::move(text), tag);
    else
        record.AddObject(std::move(text), tag);
    return 0;
}

int SetFieldValue(TStringList &record, int n, std::string text) {
    if (!isField(record, n))
        return -1;
    // Empty text deletes the field, so the fields after it are numbered one lower;
    // ReplaceFieldValue below keeps an empty field instead.
    if (text.empty())
        record.Delete(n + 3);
    else
        record.Put(n + 3, std::move(text));
    return 0;
}

int ReplaceFieldValue(TStringList &record, int n, std::string text) {
    if (!isField(record, n))
        return -1;
    record.Put(n + 3, std::move(text));
    return 0;
}

void ClearRecordFields(TStringList &record) {
    // Every line from 4 on is removed, and the four head lines stay.
    while (record.Count() > 4)
        record.Delete(record.Count() - 1);
}
