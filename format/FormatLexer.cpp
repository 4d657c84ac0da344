// Lexer, tables and the program-wide state of the formatting language.
#include "format/Formatter.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/RecordList.h"
#include "format/FormatDeadline.h"

#include <QDir>
#include <array>
#include <climits>
#include <functional>

namespace {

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
    fillTable(s.upperTable, upperTable);
    fillTable(s.secondTable, secondTable);
    if (wordTable.size() >= 255) {
        for (int c = 1; c < 256; ++c)
            s.wordChars[c] = wordTable[static_cast<std::size_t>(c - 1)] != 0;
    } else {
        for (int c = 'A'; c <= 'Z'; ++c)
            s.wordChars[c] = s.wordChars[c + 32] = true;
        for (int c = 0x80; c < 256; ++c)
            s.wordChars[c] = true;
    }
    s.startFolder = QDir::currentPath().toStdString();
    s.startFolder.push_back('/');
    s.ini = ini;
    s.maxCycle = ini != nullptr ? ini->ReadInteger("MAIN", "MAXCYCLE", 5000) : 5000;
    if (s.globalVariablesRecord.Count() < 4)
        InitNewRecord(s.globalVariablesRecord);
}

// The token lists of the format texts run last on this thread. A text larger
// than kLargestKeptText is read as it runs: its position table would cost
// four times its size.
constexpr std::size_t kKeptTexts = 16;
constexpr std::size_t kLargestKeptText = 256u << 10;
constexpr std::size_t kKeptTextBytes = 1u << 20;

struct KeptTokens {
    std::string text;
    std::size_t hash = 0;
    std::array<unsigned char, 256> upper{};
    std::shared_ptr<TFormatTokens> tokens;
    unsigned long long used = 0;
};

struct TokenCache {
    std::vector<KeptTokens> kept;
    std::size_t bytes = 0;
    unsigned long long clock = 0;
};

TokenCache &tokenCache() {
    static thread_local TokenCache cache;
    return cache;
}

} // namespace

std::shared_ptr<TFormatTokens> FormatTokensFor(const std::string &text) {
    if (text.size() > kLargestKeptText)
        return nullptr;
    TokenCache &cache = tokenCache();
    const unsigned char *upper = Formatter().upperTable;
    const std::size_t hash = std::hash<std::string>{}(text);
    for (KeptTokens &k : cache.kept)
        if (k.hash == hash && k.text == text &&
            std::equal(k.upper.begin(), k.upper.end(), upper)) {
            k.used = ++cache.clock;
            return k.tokens;
        }
    while (!cache.kept.empty() &&
           (cache.kept.size() >= kKeptTexts || cache.bytes + text.size() > kKeptTextBytes)) {
        const auto oldest = std::min_element(
            cache.kept.begin(), cache.kept.end(),
            [](const KeptTokens &a, const KeptTokens &b) { return a.used < b.used; });
        cache.bytes -= oldest->text.size();
        cache.kept.erase(oldest);
    }
    KeptTokens k;
    k.text = text;
    k.hash = hash;
    std::copy_n(upper, 256, k.upper.begin());
    k.tokens = std::make_shared<TFormatTokens>(text.size());
    k.used = ++cache.clock;
    cache.bytes += text.size();
    cache.kept.push_back(std::move(k));
    return cache.kept.back().tokens;
}

TFormatterState &Formatter() {
    return stateStorage();
}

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
    tok_.kind = TFormatTokenKind::End;
    tok_.text = std::move(text);
    tok_.value1 = tok_.value2 = 0;
    tok_.number = 0;
}

void TFormatRun::SetFormatError(int code) {
    if (error_ != 0)
        return;
    error_ = code;
    stopped_ = true;
    setEndToken();
}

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

void TFormatRun::NextFormatToken() {
    if (FormatDeadlinePassed()) {
        SetFormatError(kFmtOutOfTime);
        return;
    }
    if (!tokens_ || stopped_ || pos_ >= tokens_->at.size()) {
        readToken();
        return;
    }
    const std::size_t start = pos_;
    const int known = tokens_->at[start];
    if (known >= 0) {
        const TFormatTokens::Entry &entry = tokens_->entries[static_cast<std::size_t>(known)];
        tok_ = entry.token;
        pos_ = entry.end;
        return;
    }
    readToken();
    // A token that ended in an error is read again by a later run, which then
    // fails the same way.
    if (error_ == 0 && tokens_->entries.size() < static_cast<std::size_t>(INT_MAX)) {
        tokens_->at[start] = static_cast<int>(tokens_->entries.size());
        tokens_->entries.push_back({tok_, pos_});
    }
}

void TFormatRun::readToken() {
    using K = TFormatTokenKind;
    while (cur() == ' ')
        advance();
    tok_.text.clear();
    tok_.value1 = tok_.value2 = 0;
    tok_.number = 0;
    const unsigned char c = cur();
    if (c == 0x1C) {
        SetFormatError(kFmtNeedsServer);
        return;
    }
    const unsigned char u = upper(c);
    const auto store = [this](unsigned char ch) {
        if (tok_.text.size() < 10)
            tok_.text.push_back(static_cast<char>(upper(ch)));
    };

    if ((u == 'C' || u == 'D' || u == 'G' || u == 'N' || u == 'V' || u == 'X') &&
        isDigit(at(pos_ + 1))) {
        tok_.text.assign(1, static_cast<char>(u));
        tok_.value1 = ReadFormatInteger();
        switch (u) {
        case 'C':
        case 'X':
            tok_.kind = K::Command;
            break;
        case 'G':
            tok_.kind = K::GlobalSelector;
            break;
        case 'V':
            tok_.kind = K::FieldSelector;
            break;
        default:
            tok_.kind = K::PresenceSelector;
        }
        return;
    }

    if (c == '&' || isLatinUpper(u)) {
        store(c);
        advance();
        while (isLatinUpper(upper(cur())) || isDigit(upper(cur()))) {
            store(cur());
            advance();
        }
        const std::string &t = tok_.text;
        int index = 0;
        int kind = 0;
        if (IsFormatKeyword(t)) {
            if (t[0] == 'M' && (t[1] == 'D' || t[1] == 'H' || t[1] == 'P')) {
                tok_.kind = K::Mode;
                tok_.value1 = t[1];
                tok_.value2 = t[2];
                return;
            }
            if (t[0] == 'M' || t[0] == 'N') {
                if (cur() == '(') {
                    tok_.value1 = ReadFormatInteger();
                    if (cur() != ')') {
                        SetFormatError(kFmtParenMissing);
                        return;
                    }
                    advance();
                }
                tok_.kind = t[1] == 'F' ? K::Keyword : K::PageControl;
                return;
            }
            tok_.kind = K::Keyword;
        } else if (LookupFormatFunction(t, index, kind)) {
            tok_.kind = K::FunctionName;
        } else {
            tok_.kind = K::Word;
        }
        return;
    }

    switch (c) {
    case '"':
    case '\'':
    case '`':
    case '|': {
        tok_.kind = c == '"'   ? K::ConditionalLiteral
                    : c == '|' ? K::RepeatableLiteral
                               : K::UnconditionalLiteral;
        tok_.text.assign(1, static_cast<char>(c));
        advance();
        const std::size_t start = pos_;
        while (cur() != 0 && cur() != c)
            advance();
        tok_.value1 = static_cast<int>(start);
        tok_.value2 = static_cast<int>(pos_ - start);
        advance();
        return;
    }
    case '^': {
        tok_.kind = K::SubfieldMark;
        tok_.text.assign(1, '^');
        advance();
        if (cur() != 0) {
            tok_.text.push_back(static_cast<char>(upper(cur())));
            advance();
        }
        return;
    }
    case '!': {
        tok_.kind = K::EscapedLiteral;
        tok_.text.assign(1, '!');
        advance();
        const unsigned char delimiter = cur();
        advance();
        const std::size_t start = pos_;
        while (delimiter != 0 && cur() != 0 && cur() != delimiter)
            advance();
        tok_.value1 = static_cast<int>(start);
        tok_.value2 = static_cast<int>(pos_ - start);
        advance();
        return;
    }
    case '#':
    case '%':
    case '/':
        tok_.kind = K::Command;
        tok_.text.assign(1, static_cast<char>(c));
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
        tok_.kind = K::Punctuation;
        tok_.text.assign(1, static_cast<char>(c));
        advance();
        return;
    case ':':
    case '=':
        tok_.kind = K::Comparison;
        tok_.text.assign(1, static_cast<char>(c));
        advance();
        return;
    case '<':
    case '>':
        tok_.kind = K::Comparison;
        tok_.text.assign(1, static_cast<char>(c));
        advance();
        if (cur() == '=' || (c == '<' && cur() == '>')) {
            tok_.text.push_back(static_cast<char>(cur()));
            advance();
        }
        return;
    case 0:
        setEndToken();
        return;
    default:
        break;
    }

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
        tok_.kind = K::Number;
        for (const char ch : number)
            store(static_cast<unsigned char>(ch));
        tok_.number = ReadFormatNumber(number);
        return;
    }
    SetFormatError(kFmtBadToken);
}
