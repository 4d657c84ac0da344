// Statements of the formatting language and the output they write.
#include "format/Formatter.h"

#include "common/RecordList.h"

#include <QChar>
#include <algorithm>
#include <utility>

namespace {

// Byte length of the UTF-8 sequence that starts at s[i]; 1 for a byte that
// begins no valid sequence, so that bad text still advances.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    // Byte count from the lead byte: below 0x80 is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4.
    // A stray continuation byte or a byte from 0xF8 up counts as 1. For example, 0xD0 >> 5 is 6,
    // which gives 2.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text counts as a single byte.
    if (i + n > s.size())
        return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// Characters [offset, offset + length) of a UTF-8 text (length 0: to the end).
std::string_view utf8Slice(std::string_view s, int offset, int length) {
    // The offset and length are in characters, not bytes. An offset past the end gives an empty
    // view. For example, slicing three 2-byte letters at offset 1, length 1 gives bytes 2..3.
    std::size_t i = 0;
    for (int k = 0; k < offset && i < s.size(); ++k)
        i += utf8Length(s, i);
    if (length <= 0)
        return s.substr(i);
    std::size_t j = i;
    for (int k = 0; k < length && j < s.size(); ++k)
        j += utf8Length(s, j);
    return s.substr(i, j - i);
}

char32_t utf8Decode(std::string_view s, std::size_t i, std::size_t n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (n == 1)
        return b;
    // The lead byte keeps its low 8-(n+1) bits: 0x1F for n=2, 0x0F for n=3, 0x07 for n=4. n must
    // come from utf8Length so that every following byte is a continuation byte.
    char32_t cp = b & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

void utf8Encode(char32_t cp, std::size_t n, char *out) {
    if (n == 1) {
        out[0] = static_cast<char>(cp);
        return;
    }
    // Continuation bytes are filled from the last one back, six bits each. The bits left in cp go
    // into the lead byte.
    for (std::size_t k = n - 1; k > 0; --k) {
        out[k] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    // The char cast keeps only the low byte of 0xF00 >> n: 0xC0 for n=2, 0xE0 for n=3, 0xF0 for
    // n=4. n must equal utf8Size(cp) so that the remaining bits fit.
    out[0] = static_cast<char>((0xF00 >> n) | cp);
}

std::size_t utf8Size(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

std::string_view delimiterFor(unsigned char code) {
    if (code == 'A')
        return "; ";
    if (code >= 'B' && code <= 'I')
        return ", ";
    return ". ";
}

} // namespace

// record_ points at the caller's list until a change makes a copy. The output buffer starts at
// outputSize bytes, at least 1, and grows in reserve.
TFormatRun::TFormatRun(const TStringList &record, std::string database, std::string_view formatText,
                       std::size_t outputSize, const std::vector<TValueList> *second)
    : record_(&record), upper_(Formatter().upperTable), database_(std::move(database)),
      second_(second), out_(std::max<std::size_t>(outputSize, 1)) {
    // The format is a zero-terminated text: a zero byte ends it.
    formatText = formatText.substr(0, formatText.find('\0'));
    // When cached tokens exist, text_ views their text. Otherwise the run keeps its own copy so
    // that the literal offsets in tokens stay valid for the run's life.
    tokens_ = FormatTokensFor(formatText);
    if (tokens_) {
        text_ = tokens_->text;
    } else {
        ownText_ = formatText;
        text_ = ownText_;
    }
    stack_.reserve(10);
}

TFormatRun::TFormatRun(TStringList &record, std::string database, std::string_view formatText,
                       std::size_t outputSize, const std::vector<TValueList> *second)
    : TFormatRun(std::as_const(record), std::move(database), formatText, outputSize, second) {
    // With a non-const record, changes made through editableRecord go to the caller's list rather
    // than to a copy.
    callerRecord_ = &record;
}

std::string TFormatRun::output() const {
    // Only bytes up to outPos_ count, and the result stops at the first zero byte among them.
    const std::string_view s(out_.data(), outPos_);
    return std::string(s.substr(0, s.find('\0')));
}

TStringList &TFormatRun::editableRecord() {
    // Every request counts as a change, which makes findOccurrence drop its remembered places for
    // this run's record.
    ++recordChanges_;
    if (callerRecord_ != nullptr)
        return *callerRecord_;
    // Copy on first change: record_ is pointed at the copy, so later reads in this run see the
    // changed fields.
    if (!ownRecord_) {
        ownRecord_ = std::make_unique<TStringList>(*record_);
        record_ = ownRecord_.get();
    }
    return *ownRecord_;
}

// Returns the line of the k-th occurrence (from 1) of tag in rec, or lines.size() when there is
// none. A small table of marks remembers the last occurrence found per record and tag. When the
// table is full, marks are reused round-robin.
std::size_t TFormatRun::findOccurrence(const TStringList &rec, int tag, int k) {
    const auto &lines = rec.Items();
    const TFormatterState &state = Formatter();
    // The global variables record has its own change counter, shared across runs. Any other record
    // uses this run's counter.
    const unsigned long long changes =
        &rec == &state.globalVariablesRecord ? state.globalVariablesChanges : recordChanges_;
    OccurrenceMark *mark = nullptr;
    for (std::size_t i = 0; i < marksUsed_; ++i)
        if (marks_[i].record == &rec && marks_[i].tag == tag)
            mark = &marks_[i];
    if (mark == nullptr) {
        if (marksUsed_ < marks_.size()) {
            mark = &marks_[marksUsed_++];
        } else {
            mark = &marks_[nextMark_];
            nextMark_ = (nextMark_ + 1) % marks_.size();
        }
        *mark = OccurrenceMark{&rec, changes, tag, 0, 0, false};
    }
    // A changed record, or an occurrence before the one remembered, is sought
    // from the first field again.
    if (mark->changes != changes || mark->occurrence > k)
        *mark = OccurrenceMark{&rec, changes, tag, 0, 0, false};
    if (mark->occurrence == k && k > 0)
        return mark->line;
    if (mark->exhausted || k < 1)
        return lines.size();
    for (std::size_t i = mark->occurrence > 0 ? mark->line + 1 : 4; i < lines.size(); ++i) {
        if (lines[i].object != tag)
            continue;
        mark->line = i;
        if (++mark->occurrence == k)
            return i;
    }
    // Once the scan has run past the last field, requests for higher occurrences return at once.
    // This lasts until the record changes or a lower k resets the mark.
    mark->exhausted = true;
    return lines.size();
}

std::string_view TFormatRun::outText(std::size_t start, std::size_t length) const {
    // A start past the buffer gives an empty view, and substr shortens a length that runs past the
    // end.
    if (start > out_.size())
        return {};
    return std::string_view(out_.data(), out_.size()).substr(start, length);
}

int TFormatRun::Run() {
    // These three flags live in the shared formatter state, so they are cleared before every run.
    Formatter().rtfStripFlag = Formatter().punctuationFlag = Formatter().markRemovalFlag = false;
    NextFormatToken();
    ExecFormatStatements();
    // The last mode's upper-casing is applied here because no later SetFormatMode will do it.
    applyPendingUpperCase();
    // Whoever reads the variables' record after the run finds it up to date.
    GlobalVariablesRecord();
    return error_;
}

bool TFormatRun::enter() {
    // Each statement enters once, so nesting through groups, IFs and functions is limited to
    // kMaxDepth.
    if (++depth_ > kMaxDepth) {
        SetFormatError(kFmtNestingTooDeep);
        return false;
    }
    return true;
}

bool TFormatRun::reserve(std::size_t extra) {
    const std::size_t need = outPos_ + extra;
    if (need <= out_.size())
        return true;
    // Past kOutputLimit nothing is written and the run gets kFmtOutputFull. The putBytes and
    // putBlanks callers then write nothing.
    if (need > kOutputLimit) {
        SetFormatError(kFmtOutputFull);
        return false;
    }
    std::size_t capacity = out_.size();
    // Growth doubles plus one, capped at the limit. For example, a buffer of 1 byte that needs 5
    // grows 1, 3, 7 and is resized to 7.
    while (capacity < need)
        capacity = capacity * 2 + 1;
    out_.resize(std::min(capacity, kOutputLimit));
    return true;
}

void TFormatRun::putBytes(std::string_view s) {
    // The column is not moved here, so callers add the length to column_ themselves.
    if (s.empty() || !reserve(s.size()))
        return;
    std::copy(s.begin(), s.end(), out_.data() + outPos_);
    outPos_ += s.size();
}

void TFormatRun::putBlanks(int n) {
    if (n <= 0 || !reserve(static_cast<std::size_t>(n)))
        return;
    std::fill_n(out_.data() + outPos_, n, ' ');
    outPos_ += static_cast<std::size_t>(n);
}

void TFormatRun::newLine() {
    // A line end is a single '\r'.
    putByte('\r');
    column_ = 1;
}

void TFormatRun::writeLiteral(int start, int length) {
    // A literal longer than the line is cut to the line width. For example, at width 80 and column
    // 75, a 10-byte literal ends at 84, so a new line comes first and the column becomes 11.
    if (length > lineWidth_)
        length = lineWidth_;
    if (column_ + length - 1 > lineWidth_)
        newLine();
    putBytes(std::string_view(text_).substr(static_cast<std::size_t>(start),
                                            static_cast<std::size_t>(length)));
    column_ += length;
}

void TFormatRun::applyPendingUpperCase() {
    // Only case 'U' changes text, and only the bytes written since the mode began.
    if (modeCase_ != 'U' || modeStart_ >= outPos_)
        return;
    // Characters whose upper case needs another number of bytes stay as they are,
    // so the text keeps its place in the output.
    std::string_view s(out_.data() + modeStart_, outPos_ - modeStart_);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        const char32_t cp = utf8Decode(s, i, n);
        const char32_t up = QChar::toUpper(static_cast<char32_t>(cp));
        // A single byte is changed only if it is ASCII, because utf8Decode returns a stray byte of
        // 0x80 and up as its own value, which must not be rewritten as a letter.
        if (up != cp && utf8Size(up) == n && (n > 1 || cp < 0x80))
            utf8Encode(up, n, out_.data() + modeStart_ + i);
        i += n;
    }
}

void TFormatRun::SetFormatMode(char kind, char letterCase) {
    // The mode being left is finished first. modeStart_ then marks where the new mode's output
    // begins.
    applyPendingUpperCase();
    modeKind_ = kind;
    modeCase_ = letterCase;
    modeStart_ = outPos_;
}

void TFormatRun::writeCommand(TFormatTokenKind kind, char command, int value1, int value2) {
    if (kind == TFormatTokenKind::EscapedLiteral) {
        // An escaped literal is written as 0x1B, its text and a zero byte, and the column is left
        // unchanged.
        putByte('\x1B');
        putBytes(std::string_view(text_).substr(static_cast<std::size_t>(value1),
                                                static_cast<std::size_t>(value2)));
        putByte('\0');
        return;
    }
    switch (command) {
    case '#':
        newLine();
        break;
    case '/':
        // '/' starts a new line only when the current one has something on it, while '#' always
        // does.
        if (column_ > 1)
            newLine();
        break;
    case '%':
        // '%' removes every line end at the end of the output. Setting the column past the width
        // makes the next literal or field start a new line.
        while (outPos_ > 0 && out_[outPos_ - 1] == '\r')
            --outPos_;
        column_ = lineWidth_ + 1;
        break;
    case 'X':
        // The long long sum keeps a large count from overflowing int. For example, at width 80 and
        // column 78, X3 gives 81, so a new line is written instead of blanks.
        if (static_cast<long long>(column_) + value1 > lineWidth_) {
            newLine();
        } else {
            putBlanks(value1);
            column_ += value1;
        }
        break;
    case 'C': {
        // A target past the width means column 1. For example, at column 10, C5 writes a new line
        // and then 4 blanks, which ends at column 5.
        int n = value1 > lineWidth_ ? 1 : value1;
        if (n < column_)
            newLine();
        if (n > column_) {
            putBlanks(n - column_);
            column_ = n;
        }
        break;
    }
    default:
        break;
    }
}

// Field text in modes H and D: term marks dropped, subfield marks replaced by
// delimiters. anyCaret replaces a caret whatever its code (as S does).
void TFormatRun::writeFieldText(std::string_view s, bool anyCaret) {
    // Mode P writes the field as stored. The column counts bytes here and below, not characters.
    if (modeKind_ == 'P') {
        putBytes(s);
        column_ += static_cast<int>(s.size());
        return;
    }
    bool inTerm = false;
    std::size_t i = 0;
    while (i < s.size() && error_ == 0) {
        const char c = s[i];
        if (c == '<') {
            inTerm = true;
            ++i;
            continue;
        }
        // In a term written as <a=b>, the part from '=' to '>' is dropped, so only a is shown.
        if (c == '=' && inTerm) {
            const std::size_t close = s.find('>', i);
            i = close == std::string_view::npos ? s.size() : close + 1;
            inTerm = false;
            continue;
        }
        if (c == '>') {
            // Two adjacent terms "><" are joined by "; ".
            if (i + 1 < s.size() && s[i + 1] == '<') {
                putBytes("; ");
                column_ += 2;
                i += 2;
                inTerm = true;
            } else {
                ++i;
                inTerm = false;
            }
            continue;
        }
        if (c == '^' && i + 1 < s.size()) {
            const unsigned char code = upper(static_cast<unsigned char>(s[i + 1]));
            if (anyCaret || code < 0x80) {
                // A mark at the very start gives no delimiter. For example, "^aX^bY" becomes "X,
                // Y".
                if (i > 0) {
                    const std::string_view d = delimiterFor(code);
                    putBytes(d);
                    column_ += static_cast<int>(d.size());
                }
                // The code is one character, of however many bytes.
                i += 1 + utf8Length(s, i + 1);
                continue;
            }
        }
        putByte(c);
        ++column_;
        ++i;
    }
}

void TFormatRun::ExecFormatStatements() {
    // The four lines before the fields are left out of the count.
    fieldCount_ = std::max(0, record_->Count() - 4);
    while (tok_->kind != TFormatTokenKind::End)
        ExecFormatStatement(0);
}

// repeat is the repeat group's pass number, or 0 outside a group.
void TFormatRun::ExecFormatStatement(int repeat) {
    using K = TFormatTokenKind;
    if (!enter())
        return;
    switch (tok_->kind) {
    case K::FieldSelector:
    case K::PresenceSelector:
    case K::GlobalSelector:
    case K::ConditionalLiteral:
    case K::RepeatableLiteral:
        ExecFieldStatement(repeat);
        break;
    case K::UnconditionalLiteral:
        writeLiteral(tok_->value1, tok_->value2);
        NextFormatToken();
        break;
    case K::FunctionName: {
        int index = 0;
        int kind = 0;
        LookupFormatFunction(tok_->text, index, kind);
        // Only functions whose result kind is text may stand as statements.
        if (kind != kKindText)
            SetFormatError(kFmtNotTextFunction);
        else
            EvalFormatFunction(true, index, repeat);
        break;
    }
    case K::Command:
    case K::EscapedLiteral:
        writeCommand(tok_->kind, tok_->text[0], tok_->value1, tok_->value2);
        NextFormatToken();
        break;
    case K::PageControl:
        // NC writes 0x0B and every other page control writes 0x0C, each followed by one byte with
        // the token's value.
        putByte(tok_->isText("NC") ? '\x0B' : '\x0C');
        putByte(static_cast<char>(tok_->value1));
        NextFormatToken();
        break;
    case K::Mode:
        SetFormatMode(static_cast<char>(tok_->value1), static_cast<char>(tok_->value2));
        NextFormatToken();
        break;
    case K::Keyword:
        if (tok_->isText("IF")) {
            ExecIfStatement(repeat);
        } else if (tok_->isText("MFN")) {
            int n = tok_->value1;
            // The width is 1..10, with anything else giving 10, and it is at most the line width.
            // The number is zero-padded on the left and keeps only its first n digits. For
            // example, MFN(3) gives "012" for 12 and "123" for 12345.
            if (n <= 0 || n > 10)
                n = 10;
            if (n > lineWidth_)
                n = lineWidth_;
            std::string digits = std::to_string(GetRecordMfn(*record_));
            if (static_cast<int>(digits.size()) < n)
                digits.insert(0, static_cast<std::size_t>(n) - digits.size(), '0');
            putBytes(std::string_view(digits).substr(0, static_cast<std::size_t>(n)));
            column_ += n;
            NextFormatToken();
        } else if (tok_->isText("BREAK")) {
            // A BREAK outside any IF makes the current token the end token, which stops the run.
            setEndToken("BREAK");
        } else {
            SetFormatError(kFmtBadToken);
        }
        break;
    case K::Punctuation:
        if (tok_->isText(","))
            NextFormatToken();
        else if (tok_->isText("("))
            ExecRepeatGroup();
        else
            SetFormatError(kFmtBadToken);
        break;
    case K::End:
        break;
    default:
        SetFormatError(kFmtBadToken);
    }
    leave();
}

void TFormatRun::ExecFieldStatement(int repeat) {
    using K = TFormatTokenKind;
    // Prefix items: conditional literals, commands, escaped literals, modes and
    // one repeatable literal (optionally with "+").
    items_.clear();
    // The repeatable prefix is kept apart from the other items. It is written before every
    // occurrence, while the other items are written once.
    int repeatPrefixStart = -1;
    int repeatPrefixLength = 0;
    bool repeatPrefixPlus = false;
    // At most 1000 prefix items, the repeatable prefix counting as one.
    const auto roomForItem = [&] {
        if (items_.size() + (repeatPrefixStart >= 0 ? 1 : 0) < 1000)
            return true;
        SetFormatError(kFmtTooManyPrefixItems);
        return false;
    };
    for (;;) {
        // Commas between items are skipped. A second repeatable literal ends the loop, and without
        // a selector after the items, the statement returns with that token still current and the
        // items unwritten.
        if (tok_->kind == K::ConditionalLiteral || tok_->kind == K::Command ||
            tok_->kind == K::EscapedLiteral || tok_->kind == K::Mode) {
            if (!roomForItem())
                return;
            items_.push_back({tok_->kind, tok_->value1, tok_->value2, tok_->text[0]});
        } else if (tok_->kind == K::RepeatableLiteral && repeatPrefixStart < 0) {
            if (!roomForItem())
                return;
            repeatPrefixStart = tok_->value1;
            repeatPrefixLength = tok_->value2;
            NextFormatToken();
            if (tok_->isPunct('+')) {
                repeatPrefixPlus = true;
                NextFormatToken();
            }
            continue;
        } else if (!tok_->isPunct(',')) {
            break;
        }
        NextFormatToken();
    }
    if (tok_->kind != K::FieldSelector && tok_->kind != K::GlobalSelector &&
        tok_->kind != K::PresenceSelector)
        return;

    const bool presence = tok_->kind == K::PresenceSelector;
    // P and N take no subfield, offset, length, indentation or suffixes. N writes when the field
    // or its text is missing.
    const bool absence = presence && tok_->isText("N");
    const bool global = tok_->kind == K::GlobalSelector;
    const int tag = tok_->value1;
    bool hasSubfield = false;
    unsigned char code = 0;
    int offset = 0;
    int length = 0;
    int indent1 = 0;
    int indent2 = 0;
    int suffixStart = -1, suffixLength = 0;
    bool suffixPlus = false;
    int condStart = -1, condLength = 0;
    NextFormatToken();
    if (!presence) {
        if (tok_->kind == K::SubfieldMark) {
            hasSubfield = true;
            // The code is the mark token's second character, or 0 when the token has none.
            code = tok_->text.size() > 1 ? static_cast<unsigned char>(tok_->text[1]) : 0;
            NextFormatToken();
        }
        if (tok_->isPunct('*')) {
            offset = ReadFormatInteger();
            NextFormatToken();
        }
        if (tok_->isPunct('.')) {
            length = ReadFormatInteger();
            NextFormatToken();
        }
        if (tok_->isPunct('(')) {
            readIndentationPair(indent1, indent2);
            if (error_ != 0)
                return;
        }
        // "+" must be followed by a repeatable literal. That suffix is then written only while
        // another occurrence follows.
        if (tok_->isPunct('+')) {
            NextFormatToken();
            if (tok_->kind != K::RepeatableLiteral) {
                SetFormatError(kFmtPlusWithoutLiteral);
                return;
            }
            suffixPlus = true;
        }
        if (tok_->kind == K::RepeatableLiteral) {
            suffixStart = tok_->value1;
            suffixLength = tok_->value2;
            NextFormatToken();
        }
        // A conditional suffix is written only after the last occurrence.
        if (tok_->kind == K::ConditionalLiteral) {
            condStart = tok_->value1;
            condLength = tok_->value2;
            NextFormatToken();
        }
    }
    (void)indent2; // lines are never broken at the fixed line width

    // Global selectors read the variables' record after its pending update has been applied.
    const TStringList &rec = global ? GlobalVariablesRecord() : *record_;
    const auto &lines = rec.Items();
    const std::size_t firstField = 4;
    const auto nextOccurrence = [&](std::size_t from) {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].object == tag)
                return i;
        return lines.size();
    };
    const auto runPrefixItems = [&] {
        for (const PrefixItem &item : items_) {
            if (item.kind == K::ConditionalLiteral)
                writeLiteral(item.value1, item.value2);
            else if (item.kind == K::Mode)
                SetFormatMode(static_cast<char>(item.value1), static_cast<char>(item.value2));
            else
                writeCommand(item.kind, item.command, item.value1, item.value2);
        }
    };

    // In a repeat group, pass k writes only the k-th occurrence, found through the remembered
    // marks. Outside a group, every occurrence is written from the first field on.
    std::size_t at = repeat > 0 ? findOccurrence(rec, tag, repeat) : nextOccurrence(firstField);
    int occurrence = repeat > 0 ? repeat : 1;
    if (at >= lines.size()) {
        // N over a missing field: its prefix items only (a repeatable prefix
        // belongs to an occurrence).
        if (absence && (repeat == 0 || repeat == 1))
            runPrefixItems();
        return;
    }
    if (repeat > 0)
        setFound();
    bool first = true;
    while (at < lines.size() && error_ == 0) {
        const std::size_t next = nextOccurrence(at + 1);
        std::string_view text = lines[at].text;
        if (hasSubfield) {
            std::size_t from = std::string_view::npos;
            // Code '*' takes the text from its start, skipping a leading two-byte mark. Any other
            // code takes the text after the first mark whose upper-cased code matches. Either way
            // the text ends at the next '^'. For example, "^aAB^bCD" with code B gives "CD", and a
            // missing subfield gives empty text.
            if (code == '*') {
                from = text.size() >= 2 && text[0] == '^' ? 2 : 0;
            } else {
                for (std::size_t i = text.find('^'); i != std::string_view::npos;
                     i = text.find('^', i + 1)) {
                    if (i + 1 < text.size() &&
                        upper(static_cast<unsigned char>(text[i + 1])) == code) {
                        from = i + 2;
                        break;
                    }
                }
            }
            if (from == std::string_view::npos) {
                text = {};
            } else {
                text = text.substr(std::min(from, text.size()));
                text = text.substr(0, text.find('^'));
            }
        }
        // A column past the width, as left by '%', starts each occurrence on a new line.
        if (column_ > lineWidth_)
            newLine();
        if (offset > 0 || length > 0)
            text = utf8Slice(text, offset, length);
        const bool writes = absence ? text.empty() : !text.empty();
        // The prefix items are written once, before the first occurrence that writes. In a group
        // this happens only on pass 1.
        if (writes && first && occurrence == 1)
            runPrefixItems();
        // The indentation and the repeatable prefix come before D and N stop,
        // so those two write them too.
        if (column_ == 1 && indent1 > 0 && !text.empty()) {
            putBlanks(indent1);
            column_ += indent1;
        }
        // With "+", the repeatable prefix is left out before the first occurrence.
        if (writes && repeatPrefixStart >= 0 && (!repeatPrefixPlus || occurrence > 1))
            writeLiteral(repeatPrefixStart, repeatPrefixLength);
        if (presence)
            break;
        if (!text.empty()) {
            writeFieldText(text, false);
            const bool more = next < lines.size();
            bool wroteSuffix = false;
            // more looks at the whole record, so inside a group it also counts occurrences that
            // later passes will write.
            if (suffixStart >= 0 && (!suffixPlus || more)) {
                writeLiteral(suffixStart, suffixLength);
                wroteSuffix = true;
            }
            if (condStart >= 0 && !more) {
                writeLiteral(condStart, condLength);
                wroteSuffix = true;
            }
            // Mode D ends a field that has no suffix with '.', unless it already ends in a blank
            // or punctuation, and then two blanks unless it is at line start. For example, "Title"
            // becomes "Title.  ".
            if (!wroteSuffix && modeKind_ == 'D') {
                const char last = outPos_ > 0 ? out_[outPos_ - 1] : ' ';
                if (std::string_view(" !,.:;?").find(last) == std::string_view::npos) {
                    putByte('.');
                    ++column_;
                }
                if (column_ != 1) {
                    putBlanks(2);
                    column_ += 2;
                }
            }
        }
        first = false;
        if (repeat > 0)
            break;
        at = next;
        ++occurrence;
    }
}

// The current token is the '('. The second number is optional, and a missing ')' is an error.
void TFormatRun::readIndentationPair(int &n1, int &n2) {
    n1 = ReadFormatInteger();
    NextFormatToken();
    if (tok_->isPunct(',')) {
        n2 = ReadFormatInteger();
        NextFormatToken();
    }
    if (!tok_->isPunct(')')) {
        SetFormatError(kFmtParenMissing);
        return;
    }
    // An indentation not smaller than the line width is treated as none.
    if (n1 >= lineWidth_)
        n1 = 0;
    if (n2 >= lineWidth_)
        n2 = 0;
    NextFormatToken();
}

void TFormatRun::ExecRepeatGroup() {
    if (inGroup_) {
        SetFormatError(kFmtGroupInGroup);
        return;
    }
    // The scan position just after '(' is kept, so each pass re-reads the group's statements from
    // there.
    const std::size_t start = pos_;
    inGroup_ = true;
    broken_ = false;
    for (int pass = 1;; ++pass) {
        pos_ = start;
        found_ = false;
        NextFormatToken();
        while (tok_->kind != TFormatTokenKind::End && !tok_->isPunct(')'))
            ExecFormatStatement(pass);
        if (error_ != 0)
            break;
        // The check comes after the pass has run, so maxCycle + 1 passes can run before the error.
        if (pass > Formatter().maxCycle) {
            SetFormatError(kFmtTooManyPasses);
            break;
        }
        // A bare BREAK has made the token the end token, so the group stops and so does the rest
        // of the format.
        if (tok_->isText("BREAK"))
            break;
        if (!tok_->isPunct(')')) {
            SetFormatError(kFmtParenMissing);
            break;
        }
        // The group ends after a pass in which no field was found. It also ends after a pass whose
        // IF ran into a BREAK, which lets that pass finish first.
        if (!found_ || broken_)
            break;
    }
    inGroup_ = false;
    found_ = broken_ = false;
    if (tok_->isPunct(')'))
        NextFormatToken();
}

void TFormatRun::skipToElseOrFi(bool stopAtElse) {
    // Nested IF and FI pairs are counted so that only this IF's own FI or ELSE stops the skip. The
    // token is left on that word, or on the end token.
    int depth = 0;
    for (;;) {
        NextFormatToken();
        if (tok_->kind == TFormatTokenKind::End)
            return;
        if (tok_->kind != TFormatTokenKind::Keyword)
            continue;
        if (tok_->isText("IF")) {
            ++depth;
        } else if (tok_->isText("FI")) {
            if (depth == 0)
                return;
            --depth;
        } else if (stopAtElse && depth == 0 && tok_->isText("ELSE")) {
            return;
        }
    }
}

void TFormatRun::ExecIfStatement(int repeat) {
    using K = TFormatTokenKind;
    NextFormatToken();
    const int kind = EvalFormatExpression(repeat);
    if (error_ != 0)
        return;
    if (kind != kKindTruth) {
        SetFormatError(kFmtKindMismatch);
        return;
    }
    // A truth value is on the stack as 1 for true.
    const bool condition = pop() == 1;
    if (!tok_->is(K::Keyword, "THEN")) {
        SetFormatError(kFmtThenMissing);
        return;
    }
    const auto isKeyword = [this](std::string_view word) { return tok_->is(K::Keyword, word); };
    // A branch runs until FI, BREAK, the end, or, in the THEN part only, ELSE.
    const auto runBranch = [&](bool stopAtElse) {
        while (tok_->kind != K::End && !isKeyword("FI") && !isKeyword("BREAK") &&
               !(stopAtElse && isKeyword("ELSE")))
            ExecFormatStatement(repeat);
    };
    if (condition) {
        NextFormatToken();
        runBranch(true);
        if (isKeyword("ELSE"))
            skipToElseOrFi(false);
    } else {
        skipToElseOrFi(true);
        if (isKeyword("ELSE")) {
            NextFormatToken();
            runBranch(false);
        }
    }
    // A BREAK reached in a branch skips to the FI. Inside a group it marks the group to stop after
    // this pass and goes on after the FI. Outside a group it ends the format.
    if (isKeyword("BREAK")) {
        skipToElseOrFi(false);
        if (!isKeyword("FI")) {
            SetFormatError(kFmtFiMissing);
            return;
        }
        if (inGroup_) {
            broken_ = true;
            NextFormatToken();
        } else {
            setEndToken("BREAK");
        }
        return;
    }
    if (!isKeyword("FI")) {
        // A BREAK of a nested IF already ended the format: that is no missing FI.
        if (!(tok_->kind == K::End && tok_->isText("BREAK") && error_ == 0))
            SetFormatError(kFmtFiMissing);
        return;
    }
    NextFormatToken();
}

TStringList &GlobalVariablesRecord() {
    TFormatterState &s = Formatter();
    TStringList &rec = s.globalVariablesRecord;
    // mirrorPending is the variable number whose lines should replace count record lines from
    // index first on, or -1 when nothing is pending.
    const int n = s.mirrorPending;
    if (n < 0)
        return rec;
    // The pending update is cleared before the range check, so a range that no longer fits is
    // dropped and leaves the record unchanged.
    s.mirrorPending = -1;
    const int first = s.mirrorPendingFirst;
    const int count = s.mirrorPendingCount;
    if (first < 4 || first + count > rec.Count())
        return rec;
    TStringList lines;
    // A variable number past the list gives no lines, so its fields are only removed.
    if (n < s.globalVariables.Count())
        lines.SetText(s.globalVariables[n]);
    TStringList updated;
    updated.Reserve(rec.Count() - count + lines.Count());
    // The lines before and after the range keep their own tags, and the new lines get tag n.
    for (int i = 0; i < first; ++i)
        updated.AddObject(rec.TakeString(i), rec.Objects(i));
    for (int i = 0; i < lines.Count(); ++i)
        updated.AddObject(lines.TakeString(i), n);
    for (int i = first + count; i < rec.Count(); ++i)
        updated.AddObject(rec.TakeString(i), rec.Objects(i));
    rec = std::move(updated);
    return rec;
}

void RebuildGlobalVariables() {
    TFormatterState &s = Formatter();
    // A full rebuild makes any pending update obsolete. The counter increase renews
    // findOccurrence's marks for this record.
    s.mirrorPending = -1;
    ++s.globalVariablesChanges;
    TStringList &rec = s.globalVariablesRecord;
    InitNewRecord(rec);
    // Variable 0 is not mirrored. Each text line of variable n becomes one field with tag n.
    for (int n = 1; n < s.globalVariables.Count(); ++n) {
        TStringList lines;
        lines.SetText(s.globalVariables[n]);
        for (const auto &line : lines)
            AddField(rec, n, 0, line.text);
    }
}

void SetGlobalVariable(int n, std::string_view text) {
    // The counter goes up before the record is read, so marks for the old contents are renewed.
    ++Formatter().globalVariablesChanges;
    // Reading through GlobalVariablesRecord applies any pending update first, so it cannot be
    // applied later over this change.
    TStringList &rec = GlobalVariablesRecord();
    if (rec.Count() < 4)
        InitNewRecord(rec);
    // One pass over the record: deleting field by field would cost the square
    // of a long variable's lines on every change.
    TStringList kept;
    kept.Reserve(rec.Count());
    // The four header lines are kept, along with every field of another tag. The new lines are
    // added at the end.
    for (int i = 0; i < rec.Count(); ++i)
        if (i < 4 || rec.Objects(i) != n)
            kept.AddObject(rec[i], rec.Objects(i));
    rec = std::move(kept);
    TStringList lines;
    lines.SetText(text);
    for (const auto &line : lines)
        AddField(rec, n, 0, line.text);
}
