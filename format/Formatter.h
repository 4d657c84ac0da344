// The formatting language interpreter: lexer, statements and expressions over
// one record list. A run (TFormatRun) holds everything of one formatting; the
// program-wide state (character tables, loop limit, global variables, run
// flags) lives in one TFormatterState object per thread, which tests can reset.
#pragma once

#include "common/StringList.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Run error codes. 0 while a run is sound; 999 hands the format to the server.
enum : int {
    kFmtGroupInGroup = 2,
    kFmtThenMissing = 8,
    kFmtParenMissing = 19,
    kFmtBadOperand = 20,
    kFmtKindMismatch = 26,
    kFmtRefArgument = 28,
    kFmtTooManyPrefixItems = 51,
    kFmtFiMissing = 53,
    kFmtPlusWithoutLiteral = 54,
    kFmtFiWithoutIf = 55,
    kFmtOutputFull = 56,
    kFmtTooManyPasses = 57,
    kFmtFNotNumber = 58,
    kFmtNotTextFunction = 60,
    kFmtNotSelector = 61,
    kFmtDivisionByZero = 62,
    // A function failed inside (a conversion that raised): ours, so that no
    // failure inside a run reaches the workstation.
    kFmtFunctionFailed = 98,
    kFmtBadToken = 99,
    // Our own bounds: statements or expressions nested too deep, and include
    // files that cannot be expanded (a file including itself, directly or
    // through others; a tree of includes too deep or too large).
    kFmtNestingTooDeep = 100,
    kFmtIncludeTooDeep = 101,
    kFmtStackEmpty = 102,
    // The thread's time bound passed (FormatDeadline.h).
    kFmtOutOfTime = 103,
    kFmtNeedsServer = 999,
};

enum class TFormatTokenKind {
    FieldSelector,
    PresenceSelector,
    GlobalSelector,
    ConditionalLiteral,
    RepeatableLiteral,
    UnconditionalLiteral,
    EscapedLiteral,
    SubfieldMark,
    Mode,
    Command,
    Keyword,
    PageControl,
    FunctionName,
    Word,
    Number,
    Punctuation,
    Comparison,
    End,
};

struct TFormatToken {
    TFormatTokenKind kind = TFormatTokenKind::End;
    std::string text; // at most 10 characters, upper-cased through the table
    int value1 = 0;
    int value2 = 0;
    long double number = 0;

    // The text compared in place: token texts are short, and a library
    // call per comparison would cost more than the comparison.
    bool isText(std::string_view t) const {
        if (text.size() != t.size())
            return false;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (text[i] != t[i])
                return false;
        return true;
    }
    bool is(TFormatTokenKind k, std::string_view t) const { return kind == k && isText(t); }
    bool isPunct(char c) const {
        return kind == TFormatTokenKind::Punctuation && text.size() == 1 && text[0] == c;
    }
};

// The tokens of one format text, read as a run asks for them and kept for
// every later run of the same text on the thread: the token that starts at a
// position of the text (its blanks before it included) and where it ends.
// Reading a token depends only on the text, the position and the upper-case
// table, so a repeat group's passes and the next record's run take a token
// read once instead of reading the text again.
struct TFormatTokens {
    struct Entry {
        TFormatToken token;
        std::size_t end = 0;
    };
    explicit TFormatTokens(std::string_view formatText)
        : text(formatText), at(formatText.size() + 1, nullptr) {}
    const std::string text;
    // The token read at each text position; null while none was read there.
    std::vector<const Entry *> at;
    // A deque: a run points at its current token while a run nested in it
    // (of the same text) adds tokens.
    std::deque<Entry> entries;
};

// The shared tokens of a format text (up to its first zero byte) under the
// current upper-case table; null for a text too large to keep (its runs read
// it as they go).
std::shared_ptr<TFormatTokens> FormatTokensFor(std::string_view text);

// Function indices of the function table and their value kinds.
enum : int {
    kFnRsum = 1,
    kFnRmin = 2,
    kFnRmax = 3,
    kFnRavr = 4,
    kFnVal = 11,
    kFnF = 12,
    kFnA = 13,
    kFnP = 14,
    kFnL = 15,
    kFnRef = 16,
    kFnS = 17,
    kFnUniversal = 18,
};
enum : int { kKindNumber = 1, kKindText = 2, kKindTruth = 3 };

class FormatServer;
class FormatFileSource;
class TIniFile;

// Program-wide formatter state.
struct TFormatterState {
    unsigned char upperTable[256]{};
    unsigned char secondTable[256]{};
    bool wordChars[256]{};
    // Changes whenever the tables are set, so that tokens read under other
    // tables are told apart.
    unsigned long long tablesVersion = 0;
    int maxCycle = 5000;
    // The workstation ini, kept for the universal functions (may be null).
    const TIniFile *ini = nullptr;
    std::string startFolder;
    // Global variables: item n is variable n; the record mirrors them as fields.
    // Code that changes globalVariables from outside calls
    // RebuildGlobalVariables afterwards.
    TStringList globalVariables;
    TStringList globalVariablesRecord;
    // Counts the changes of the variables and their record, so that positions
    // remembered in them can be told from stale ones.
    unsigned long long globalVariablesChanges = 0;
    // Where the variable codes last found a line of a variable, so that a
    // repeat group reading or inserting line after line goes on from there.
    struct TVariableMark {
        int variable = -1;
        unsigned long long changes = 0;
        int line = 1;           // a line number, from 1
        std::size_t offset = 0; // the byte where that line begins
        // -1 unknown; else 1 when every line is followed by CR LF and the text
        // holds no other CR or LF, with lineCount its lines; 0 when not.
        int plainLines = -1;
        int lineCount = 0;
        // The record's fields of the variable, which lie together: the line
        // of the first and their number (-1: not known).
        int mirrorFirst = -1;
        int mirrorCount = 0;
    };
    std::array<TVariableMark, 4> variableMarks{};
    std::size_t nextVariableMark = 0;
    // A variable whose lines were inserted one by one ("+7U") while its record
    // fields lay together at mirrorPendingFirst (mirrorPendingCount of them):
    // the fields are replaced by its lines when the record is next read
    // (GlobalVariablesRecord) or changed, not shifted on every insert.
    int mirrorPending = -1;
    int mirrorPendingFirst = 0;
    int mirrorPendingCount = 0;
    // The universal functions' output text and the capacity it shares with the
    // evaluator's copies of function results (grown by SetUniversalOutput).
    std::string universalOutput;
    int universalCapacity = 32000;
    // Post-pass flags set by universal functions, cleared at the start of a run.
    bool rtfStripFlag = false;
    bool punctuationFlag = false;
    bool markRemovalFlag = false;
    // Where hand-overs and format files go; null until the application sets them.
    FormatServer *server = nullptr;
    FormatFileSource *files = nullptr;
};

TFormatterState &Formatter();
// Puts the program-wide state back to its start (empty variables, default tables).
void ResetFormatter();

// Tables: each text of at least 255 bytes, or empty for the built-in ones. The
// loop limit is the ini's [MAIN] MAXCYCLE (5000 without an ini).
void InitFormatter(const TIniFile *ini = nullptr, std::string_view upperTable = {},
                   std::string_view secondTable = {}, std::string_view wordTable = {});
unsigned char UpperChar(unsigned char c);
// Index and value kind of a function name; false when it is none.
bool LookupFormatFunction(std::string_view text, int &index, int &kind);
bool IsFormatKeyword(std::string_view text);

void RebuildGlobalVariables();
void SetGlobalVariable(int n, std::string_view text);
// The record mirroring the global variables, with a pending variable's fields
// brought up to date first.
TStringList &GlobalVariablesRecord();

// Texts of the value stack: comparisons and the number scan.
int CompareOutputTexts(std::string_view a, std::string_view b);
bool TextContains(std::string_view left, std::string_view right);
std::vector<long double> ExtractNumbers(std::string_view text, bool firstOnly);
// A number token's text at the value stack's precision: "." as the decimal
// point, an optional exponent; 0 when the whole text is no number or its value
// is out of range.
long double ReadFormatNumber(std::string_view text);

// The text F writes: value and, when given (>= 0 arguments counted by argc),
// width and decimals.
std::string FormatFNumber(long double value, int argc, long long width, long long decimals);

// The output bytes of a run. Made and grown without clearing: a run reads only
// bytes it has written, and clearing 32000 bytes per record would cost more
// than formatting a brief line.
class TFormatBuffer {
public:
    // A buffer of the size a run of this thread gave back is taken again: a
    // run per record would otherwise allocate and free it for every record.
    explicit TFormatBuffer(std::size_t size) : size_(size) {
        Spare &spare = this->spare();
        if (spare.data && spare.size == size)
            data_ = std::move(spare.data);
        else
            data_ = std::make_unique_for_overwrite<char[]>(size);
    }
    ~TFormatBuffer() {
        Spare &spare = this->spare();
        if (data_ && !spare.data && size_ <= kLargestSpare) {
            spare.data = std::move(data_);
            spare.size = size_;
        }
    }
    TFormatBuffer(const TFormatBuffer &) = delete;
    TFormatBuffer &operator=(const TFormatBuffer &) = delete;
    std::size_t size() const { return size_; }
    char *data() { return data_.get(); }
    const char *data() const { return data_.get(); }
    char &operator[](std::size_t i) { return data_[i]; }
    char operator[](std::size_t i) const { return data_[i]; }
    void resize(std::size_t size) {
        auto grown = std::make_unique_for_overwrite<char[]>(size);
        std::copy_n(data_.get(), std::min(size, size_), grown.get());
        data_ = std::move(grown);
        size_ = size;
    }

private:
    static constexpr std::size_t kLargestSpare = 64u << 10;
    struct Spare {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    static Spare &spare() {
        static thread_local Spare kept;
        return kept;
    }
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

// One run of a format over a record.
class TFormatRun {
public:
    static constexpr int kLineWidth = 100000000;
    // Output beyond this many bytes stops the run with error 56, so that a
    // format cannot make the workstation allocate without bound.
    static constexpr std::size_t kOutputLimit = 16u << 20;
    static constexpr int kMaxDepth = 200;

    // second: the second value list of the run (may be null), for the
    // universal functions that read it.
    //
    // Given a record the run may change, the universal functions that change
    // the record ("M", "Z", "+M", UMARCI "0") change it: the caller's record
    // list afterwards holds their changes, as an editor's record in memory
    // must. Given a const record, the run is read-only for its caller: those
    // functions change a copy made for the run at the first change.
    TFormatRun(TStringList &record, std::string database, std::string_view formatText,
               std::size_t outputSize = 32000, const std::vector<TValueList> *second = nullptr);
    TFormatRun(const TStringList &record, std::string database, std::string_view formatText,
               std::size_t outputSize = 32000, const std::vector<TValueList> *second = nullptr);

    // The run reads its format text in place: it is neither copied nor moved.
    TFormatRun(const TFormatRun &) = delete;
    TFormatRun &operator=(const TFormatRun &) = delete;

    // Runs the whole format; the output text is then output().
    int Run();

    const TStringList &record() const { return *record_; }
    // The record for the universal functions that change it: the caller's
    // record in the changing form, else the run's own copy (see above). Either
    // way the rest of the run sees the change.
    TStringList &editableRecord();
    const std::string &database() const { return database_; }
    const std::vector<TValueList> *secondValues() const { return second_; }
    int errorCode() const { return error_; }
    // The output up to its first zero byte.
    std::string output() const;

    // Lexer.
    void NextFormatToken();
    void SetFormatError(int code);
    int ReadFormatInteger();
    const TFormatToken &token() const { return *tok_; }

    // Statements.
    void ExecFormatStatements();
    void ExecFormatStatement(int repeat);
    void ExecFieldStatement(int repeat);
    void ExecRepeatGroup();
    void ExecIfStatement(int repeat);
    void SetFormatMode(char kind, char letterCase);

    // Expressions.
    int EvalFormatExpression(int repeat);
    void EvalFormatFunction(bool statement, int index, int repeat);

private:
    friend struct DepthGuard;
    struct PrefixItem {
        TFormatTokenKind kind;
        int value1;
        int value2;
        char command;
    };

    unsigned char at(std::size_t i) const {
        return stopped_ || i >= text_.size() ? 0 : static_cast<unsigned char>(text_[i]);
    }
    unsigned char cur() const { return at(pos_); }
    void advance() {
        if (cur() != 0)
            ++pos_;
    }
    unsigned char upper(unsigned char c) const { return upper_[c]; }
    void setEndToken(std::string text = {});
    // Reads the token at the position from the text.
    void readToken();
    bool enter();
    void leave() { --depth_; }

    // Output.
    bool reserve(std::size_t extra);
    void putByte(char c) {
        if (outPos_ >= out_.size() && !reserve(1))
            return;
        out_[outPos_++] = c;
    }
    void putBytes(std::string_view s);
    void putBlanks(int n);
    void newLine();
    void writeLiteral(int start, int length);
    void writeFieldText(std::string_view text, bool anyCaret);
    void writeModeText(std::string_view text);
    void writeCommand(TFormatTokenKind kind, char command, int value1, int value2);
    void applyPendingUpperCase();
    std::string_view outText(std::size_t start, std::size_t length) const;

    // Expressions.
    void push(long double v);
    long double pop();
    int evalAndTerm(int repeat);
    int evalComparison(int repeat);
    int evalSum(int repeat);
    int evalTerm(int repeat);
    int evalPrimary(int repeat);
    bool runArgumentFormat(int repeat);
    void readIndentationPair(int &n1, int &n2);
    bool skipArgumentFormat();
    void skipToElseOrFi(bool stopAtElse);
    void setFound() { found_ = true; }
    // Line index of the k-th occurrence (k from 1) of the tag in rec, or the
    // line count when there is none. A repeat group asks for occurrence 1, 2,
    // 3 ... on its passes: the position found last is remembered per record
    // and tag, so each pass goes on from there.
    std::size_t findOccurrence(const TStringList &rec, int tag, int k);
    // An argument or an expression written right after "%" starts its own line:
    // the line break belongs to the output when the result is written, not to
    // the argument's text (where it would hide a code or spoil a comparison).
    void ownColumn() {
        if (column_ > lineWidth_)
            column_ = 1;
    }

    const TStringList *record_;
    TStringList *callerRecord_ = nullptr; // set in the changing form
    std::unique_ptr<TStringList> ownRecord_;
    const unsigned char *upper_; // the upper-case table, read once per run
    std::string database_;
    const std::vector<TValueList> *second_;
    // The format text: the shared tokens' copy, or ownText_ for a text too
    // large to share.
    std::shared_ptr<TFormatTokens> tokens_;
    std::string ownText_;
    std::string_view text_;
    std::size_t pos_ = 0;
    bool stopped_ = false;
    // The current token: one of the shared tokens, or own_, where the lexer
    // reads a token and the run makes its end token.
    TFormatToken own_;
    const TFormatToken *tok_ = &own_;
    int error_ = 0;
    int depth_ = 0;

    TFormatBuffer out_;
    std::size_t outPos_ = 0;
    int column_ = 1;
    int lineWidth_ = kLineWidth;
    int exprWidth_ = kLineWidth;
    char modeKind_ = 'P';
    char modeCase_ = 'L';
    std::size_t modeStart_ = 1;
    int fieldCount_ = 0;
    bool inGroup_ = false;
    bool found_ = false;
    bool broken_ = false;

    std::vector<long double> stack_;
    std::vector<PrefixItem> items_;

    // Changes of the run's record by the universal functions (see
    // editableRecord), and the positions findOccurrence remembers.
    unsigned long long recordChanges_ = 0;
    struct OccurrenceMark {
        const TStringList *record;
        unsigned long long changes;
        int tag;
        int occurrence;   // occurrences found so far
        std::size_t line; // the line of the last one found
        bool exhausted;   // no further occurrence
    };
    // Left uninitialised: most runs have no repeat group, and only the first
    // marksUsed_ are read.
    std::array<OccurrenceMark, 8> marks_;
    std::size_t marksUsed_ = 0;
    std::size_t nextMark_ = 0;
};
