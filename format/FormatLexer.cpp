// Lexer, tables and the program-wide state of the formatting language.
#include "format/Formatter.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/RecordList.h"
#include "format/FormatDeadline.h"

#include <QDir>
#include <array>
#include <atomic>
#include <climits>
#include <functional>

namespace {

// Numbers the settings of the character tables over all threads.
std::atomic<unsigned long long> tablesVersions{0};

void fillTable(unsigned char (&table)[256], std::string_view given);

void initState(TFormatterState &s, const TIniFile *ini, std::string_view upperTable,
               std::string_view secondTable, std::string_view wordTable);

// One state per thread: the workstation formats on one thread, and a test
// server running in the same process (the tests do so) keeps its own
// variables, tables and connections instead of the workstation's.
TFormatterState &stateStorage() {
    static thread_local TFormatterState state = [] {
        TFormatterState s;
        initState(s, nullptr, {}, {}, {});
        return s;
    }();
    return state;
}

struct FunctionEntry {
    std::string_view name;
    int index;
};
constexpr std::array<FunctionEntry, 11> kFunctions{{{"RSUM", kFnRsum},
                                                    {"RMIN", kFnRmin},
                                                    {"RMAX", kFnRmax},
                                                    {"RAVR", kFnRavr},
                                                    {"VAL", kFnVal},
                                                    {"F", kFnF},
                                                    {"A", kFnA},
                                                    {"P", kFnP},
                                                    {"L", kFnL},
                                                    {"REF", kFnRef},
                                                    {"S", kFnS}}};
// Value kind of each function index (indices 5 to 10 belong to no function).
constexpr std::string_view kFunctionKinds = "111100000012331222";

constexpr std::array<std::string_view, 14> kKeywords{"IF",  "THEN", "ELSE", "FI",   "MFN",
                                                     "MDL", "MDU",  "MPL",  "MPU",  "MHL",
                                                     "MHU", "NP",   "NC",   "BREAK"};

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isLatinUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

// Builds a 256-entry byte map. Entry 0 is always 0, so a mapped zero still ends the text. A given
// table of 255 or more bytes supplies entries 1 to 255, with entry c taken from given[c-1]. A
// shorter or empty table gives the cp1251Upper mapping instead.
void fillTable(unsigned char (&table)[256], std::string_view given) {
    table[0] = 0;
    if (given.size() >= 255) {
        for (int c = 1; c < 256; ++c)
            table[c] = static_cast<unsigned char>(given[static_cast<std::size_t>(c - 1)]);
        return;
    }
    for (int c = 1; c < 256; ++c)
        table[c] = cp1251Upper(static_cast<unsigned char>(c));
}

void initState(TFormatterState &s, const TIniFile *ini, std::string_view upperTable,
               std::string_view secondTable, std::string_view wordTable) {
    // Takes a fresh number from the counter shared by all threads on every initialisation. Cached
    // token lists record this number, so lists lexed under older tables stop matching after any
    // re-initialisation.
    s.tablesVersion = ++tablesVersions;
    fillTable(s.upperTable, upperTable);
    fillTable(s.secondTable, secondTable);
    if (wordTable.size() >= 255) {
        for (int c = 1; c < 256; ++c)
            s.wordChars[c] = wordTable[static_cast<std::size_t>(c - 1)] != 0;
    } else {
        // The default word characters are the Latin letters in both cases (c + 32 is the
        // lower-case partner) and every byte from 0x80 up. All other entries keep the value they
        // already had.
        for (int c = 'A'; c <= 'Z'; ++c)
            s.wordChars[c] = s.wordChars[c + 32] = true;
        for (int c = 0x80; c < 256; ++c)
            s.wordChars[c] = true;
    }
    // The trailing '/' lets file names be appended to the start folder directly.
    s.startFolder = QDir::currentPath().toStdString();
    s.startFolder.push_back('/');
    s.ini = ini;
    // MAXCYCLE in section MAIN overrides the limit of 5000, but only when an ini file is given.
    s.maxCycle = ini != nullptr ? ini->ReadInteger("MAIN", "MAXCYCLE", 5000) : 5000;
    // The record is set up only while it holds fewer than four entries, so re-initialising keeps a
    // record that is already filled.
    if (s.globalVariablesRecord.Count() < 4)
        InitNewRecord(s.globalVariablesRecord);
}

// The token lists of the format texts run last on this thread. A text larger
// than kLargestKeptText is read as it runs: its position table would cost
// four times its size.
constexpr std::size_t kKeptTexts = 16;
constexpr std::size_t kLargestKeptText = 256u << 10;
// The byte budget counts only the lengths of the kept texts, not the token lists built from them.
constexpr std::size_t kKeptTextBytes = 1u << 20;

// A cached token list. The hash makes most mismatches cheap to reject. tablesVersion ties the list
// to the tables it was lexed with. used is a stamp from the cache clock that marks how recently
// the entry was returned.
struct KeptTokens {
    std::size_t hash = 0;
    unsigned long long tablesVersion = 0;
    std::shared_ptr<TFormatTokens> tokens;
    unsigned long long used = 0;
};

struct TokenCache {
    std::vector<KeptTokens> kept;
    std::size_t bytes = 0;
    unsigned long long clock = 0;
    std::size_t last = 0; // the entry found last: a run of many records asks for it again
};

TokenCache &tokenCache() {
    static thread_local TokenCache cache;
    return cache;
}

} // namespace

// Returns a shared token list for a format text, reusing a kept one when this thread has lexed the
// same text under the current tables. Callers keep their shared pointer, so evicting an entry does
// not free tokens a run still uses.
std::shared_ptr<TFormatTokens> FormatTokensFor(std::string_view text) {
    // Only the part before the first NUL counts. Two texts that differ only after a NUL therefore
    // share one entry.
    text = text.substr(0, text.find('\0'));
    // A null result means the caller lexes the text as it runs, without a position table.
    if (text.size() > kLargestKeptText)
        return nullptr;
    TokenCache &cache = tokenCache();
    const unsigned long long version = Formatter().tablesVersion;
    const auto matches = [&](const KeptTokens &k) {
        return k.tablesVersion == version && k.tokens->text == text;
    };
    // Fast path: a run over many records formats the same text again and again. Checking the last
    // hit first skips hashing the text.
    if (cache.last < cache.kept.size() && matches(cache.kept[cache.last])) {
        cache.kept[cache.last].used = ++cache.clock;
        return cache.kept[cache.last].tokens;
    }
    const std::size_t hash = std::hash<std::string_view>{}(text);
    for (std::size_t i = 0; i < cache.kept.size(); ++i)
        if (cache.kept[i].hash == hash && matches(cache.kept[i])) {
            cache.kept[i].used = ++cache.clock;
            cache.last = i;
            return cache.kept[i].tokens;
        }
    // Evicts least-recently-used entries until there is room for one more. Example: with 15
    // entries holding 900 KiB, a 200 KiB text needs more than 1 MiB, so the oldest entries go
    // until the total plus 200 KiB fits. The loop stops on an empty cache, so a single text up to
    // the 256 KiB limit always gets in.
    while (!cache.kept.empty() &&
           (cache.kept.size() >= kKeptTexts || cache.bytes + text.size() > kKeptTextBytes)) {
        const auto oldest = std::min_element(
            cache.kept.begin(), cache.kept.end(),
            [](const KeptTokens &a, const KeptTokens &b) { return a.used < b.used; });
        cache.bytes -= oldest->tokens->text.size();
        cache.kept.erase(oldest);
    }
    KeptTokens k;
    k.hash = hash;
    k.tablesVersion = version;
    // The new list starts empty of tokens. TFormatRun::NextFormatToken fills it as runs read the
    // text.
    k.tokens = std::make_shared<TFormatTokens>(text);
    k.used = ++cache.clock;
    cache.bytes += text.size();
    cache.kept.push_back(std::move(k));
    // Erasing shifted the indices, so last is set only after the push, to the new entry's index.
    cache.last = cache.kept.size() - 1;
    return cache.kept.back().tokens;
}

TFormatterState &Formatter() {
    return stateStorage();
}

// Returns this thread's state to its defaults while keeping its server and file-source pointers.
// It then re-initialises with default tables, which also gives a new tables version, so this
// thread's cached token lists no longer match.
void ResetFormatter() {
    FormatServer *server = stateStorage().server;
    FormatFileSource *files = stateStorage().files;
    stateStorage() = TFormatterState{};
    stateStorage().server = server;
    stateStorage().files = files;
    InitFormatter();
}

void InitFormatter(const TIniFile *ini, std::string_view upperTable, std::string_view secondTable,
                   std::string_view wordTable) {
    initState(Formatter(), ini, upperTable, secondTable, wordTable);
}

unsigned char UpperChar(unsigned char c) {
    return Formatter().upperTable[c];
}

// A leading '&' selects kFnUniversal whatever follows. Otherwise the name must equal a table entry
// exactly, so callers pass upper-case text. On a miss it returns false and leaves kind unchanged.
bool LookupFormatFunction(std::string_view text, int &index, int &kind) {
    index = 0;
    if (!text.empty() && text[0] == '&')
        index = kFnUniversal;
    else
        for (const FunctionEntry &f : kFunctions)
            if (f.name == text)
                index = f.index;
    if (index == 0)
        return false;
    // Kinds are one digit per index, starting at index 1. Example: the first character of the
    // string belongs to index 1.
    kind = kFunctionKinds[static_cast<std::size_t>(index - 1)] - '0';
    return true;
}

bool IsFormatKeyword(std::string_view text) {
    for (std::string_view k : kKeywords)
        if (k == text)
            return true;
    return false;
}

void TFormatRun::setEndToken(std::string text) {
    tok_ = &own_;
    own_.kind = TFormatTokenKind::End;
    own_.text = std::move(text);
    own_.value1 = own_.value2 = 0;
    own_.number = 0;
}

// Only the first error is kept. The run stops and the current token becomes the end token, so the
// parser sees the text end there.
void TFormatRun::SetFormatError(int code) {
    if (error_ != 0)
        return;
    error_ = code;
    stopped_ = true;
    setEndToken();
}

// Skips any non-digits first, so called at the 'V' of "V200" it returns 200. Values past INT_MAX
// are clamped to it. With no digits before the text ends it returns 0.
int TFormatRun::ReadFormatInteger() {
    while (cur() != 0 && !isDigit(cur()))
        advance();
    long long n = 0;
    while (isDigit(cur())) {
        n = n * 10 + (cur() - '0');
        if (n > INT_MAX)
            n = INT_MAX;
        advance();
    }
    return static_cast<int>(n);
}

// The deadline is checked before every token, so a long format fails with kFmtOutOfTime instead of
// running on.
void TFormatRun::NextFormatToken() {
    if (FormatDeadlinePassed()) {
        SetFormatError(kFmtOutOfTime);
        return;
    }
    // Without a shared token list, after an error, or past the table, the token is lexed directly
    // into own_.
    if (!tokens_ || stopped_ || pos_ >= tokens_->at.size()) {
        readToken();
        return;
    }
    const std::size_t start = pos_;
    // A token lexed earlier at this position is reused, and the position jumps to where that token
    // ended.
    if (const TFormatTokens::Entry *known = tokens_->at[start]) {
        tok_ = &known->token;
        pos_ = known->end;
        return;
    }
    readToken();
    // A token that ended in an error is read again by a later run, which then
    // fails the same way.
    if (error_ == 0) {
        // The copy stores the token together with its end position. tok_ is moved to the stored
        // copy so it stays valid after own_ is overwritten by the next direct read.
        tokens_->entries.push_back({own_, pos_});
        tokens_->at[start] = &tokens_->entries.back();
        tok_ = &tokens_->entries.back().token;
    }
}

void TFormatRun::readToken() {
    using K = TFormatTokenKind;
    tok_ = &own_;
    while (cur() == ' ')
        advance();
    own_.text.clear();
    own_.value1 = own_.value2 = 0;
    own_.number = 0;
    const unsigned char c = cur();
    // The byte 0x1C is not lexed here; it ends the run with kFmtNeedsServer.
    if (c == 0x1C) {
        SetFormatError(kFmtNeedsServer);
        return;
    }
    const unsigned char u = upper(c);
    // Word and number text is upper-cased and capped at 10 characters. Longer words are still
    // consumed but compared in truncated form.
    const auto store = [this](unsigned char ch) {
        if (own_.text.size() < 10)
            own_.text.push_back(static_cast<char>(upper(ch)));
    };

    // One of these letters directly followed by a digit is a selector or command with a number.
    // Example: "v200" gives text "V", value1 200 and FieldSelector. 'D' and 'N' give
    // PresenceSelector.
    if ((u == 'C' || u == 'D' || u == 'G' || u == 'N' || u == 'V' || u == 'X') &&
        isDigit(at(pos_ + 1))) {
        own_.text.assign(1, static_cast<char>(u));
        own_.value1 = ReadFormatInteger();
        switch (u) {
        case 'C':
        case 'X':
            own_.kind = K::Command;
            break;
        case 'G':
            own_.kind = K::GlobalSelector;
            break;
        case 'V':
            own_.kind = K::FieldSelector;
            break;
        default:
            own_.kind = K::PresenceSelector;
        }
        return;
    }

    // Words start with '&' or a Latin letter (after the upper table) and go on over letters and
    // digits.
    if (c == '&' || isLatinUpper(u)) {
        store(c);
        advance();
        while (isLatinUpper(upper(cur())) || isDigit(upper(cur()))) {
            store(cur());
            advance();
        }
        const std::string &t = own_.text;
        int index = 0;
        int kind = 0;
        if (IsFormatKeyword(t)) {
            // MDx, MHx and MPx tokens are modes. The second and third letters are kept as
            // character codes. Example: "MDL" gives value1 'D' and value2 'L'.
            if (t[0] == 'M' && (t[1] == 'D' || t[1] == 'H' || t[1] == 'P')) {
                own_.kind = K::Mode;
                own_.value1 = t[1];
                own_.value2 = t[2];
                return;
            }
            // MFN, NP and NC may carry a number in parentheses. Example: "NP(3)" gives value1 3
            // and PageControl. A missing ')' fails the run.
            if (t[0] == 'M' || t[0] == 'N') {
                if (cur() == '(') {
                    own_.value1 = ReadFormatInteger();
                    if (cur() != ')') {
                        SetFormatError(kFmtParenMissing);
                        return;
                    }
                    advance();
                }
                own_.kind = t[1] == 'F' ? K::Keyword : K::PageControl;
                return;
            }
            own_.kind = K::Keyword;
        } else if (LookupFormatFunction(t, index, kind)) {
            own_.kind = K::FunctionName;
        } else {
            own_.kind = K::Word;
        }
        return;
    }

    switch (c) {
    case '"':
    case '\'':
    case '`':
    // Literal tokens record the offset and length of their content, without delimiters. An
    // unclosed literal runs to the end of the text.
    case '|': {
        own_.kind = c == '"'   ? K::ConditionalLiteral
                    : c == '|' ? K::RepeatableLiteral
                               : K::UnconditionalLiteral;
        own_.text.assign(1, static_cast<char>(c));
        advance();
        const std::size_t start = pos_;
        while (cur() != 0 && cur() != c)
            advance();
        own_.value1 = static_cast<int>(start);
        own_.value2 = static_cast<int>(pos_ - start);
        advance();
        return;
    }
    case '^': {
        own_.kind = K::SubfieldMark;
        own_.text.assign(1, '^');
        advance();
        if (cur() != 0) {
            own_.text.push_back(static_cast<char>(upper(cur())));
            advance();
        }
        return;
    }
    // The character after '!' is the delimiter. Example: "!#abc#" gives value1 at 'a' and value2
    // 3.
    case '!': {
        own_.kind = K::EscapedLiteral;
        own_.text.assign(1, '!');
        advance();
        const unsigned char delimiter = cur();
        advance();
        const std::size_t start = pos_;
        while (delimiter != 0 && cur() != 0 && cur() != delimiter)
            advance();
        own_.value1 = static_cast<int>(start);
        own_.value2 = static_cast<int>(pos_ - start);
        advance();
        return;
    }
    case '#':
    case '%':
    case '/':
        own_.kind = K::Command;
        own_.text.assign(1, static_cast<char>(c));
        advance();
        return;
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case ';':
    case '[':
    case ']':
        own_.kind = K::Punctuation;
        own_.text.assign(1, static_cast<char>(c));
        advance();
        return;
    case ':':
    case '=':
        own_.kind = K::Comparison;
        own_.text.assign(1, static_cast<char>(c));
        advance();
        return;
    case '<':
    case '>':
        own_.kind = K::Comparison;
        own_.text.assign(1, static_cast<char>(c));
        advance();
        // Two-character comparisons are "<=", "<>" and ">="; any other following character is left
        // for the next token.
        if (cur() == '=' || (c == '<' && cur() == '>')) {
            own_.text.push_back(static_cast<char>(cur()));
            advance();
        }
        return;
    case 0:
        setEndToken();
        return;
    default:
        break;
    }

    // A number runs over digits and dots, then an optional exponent with an optional sign.
    // Example: "1.5e-3" is one token.
    if (isDigit(c)) {
        const std::size_t start = pos_;
        while (isDigit(cur()) || cur() == '.')
            advance();
        if (cur() == 'E' || cur() == 'e') {
            advance();
            if (cur() == '+' || cur() == '-')
                advance();
            while (isDigit(cur()))
                advance();
        }
        const std::string_view number(text_.data() + start, pos_ - start);
        own_.kind = K::Number;
        // The stored text is capped at 10 characters, but the value is parsed from the whole span.
        for (const char ch : number)
            store(static_cast<unsigned char>(ch));
        own_.number = ReadFormatNumber(number);
        return;
    }
    // Any other character ends the run with kFmtBadToken.
    SetFormatError(kFmtBadToken);
}
