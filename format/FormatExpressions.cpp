// Expressions and functions of the formatting language. Values live on a stack
// of reals; a text value is a stretch of the output (start, length).
#include "format/Formatter.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/UniversalCall.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using K = TFormatTokenKind;

// Adds blanks on the left up to width; a text already that long, or a width of zero or below,
// comes back unchanged and is never cut.
std::string padLeft(std::string text, long long width) {
    if (width > static_cast<long long>(text.size()))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string toChars(long double value, std::chars_format format, int precision) {
    // Large enough for every call FormatFNumber makes: fixed form only below 1e36 with at most
    // 4000 decimals. A conversion that still does not fit gives an empty string.
    char buffer[6000];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Scientific form: a blank or "-", digits, "E", exponent sign and four digits.
std::string scientific(long double value, long long width) {
    // Significant digits are 2 below width 10, else width minus 8 up to 18. For the default width
    // 23 that is 15, and sign, 15 digits, point and the six-character exponent give exactly 23, as
    // in -1.23450000000000E+0003.
    const long long digits = width < 10 ? 2 : std::min<long long>(width - 8, 18);
    std::string raw =
        toChars(std::fabs(value), std::chars_format::scientific, static_cast<int>(digits - 1));
    const std::size_t e = raw.find('e');
    std::string text = value < 0 ? "-" : " ";
    // Infinity and NaN print without an exponent, and a failed conversion leaves only the sign.
    if (e == std::string::npos) {
        text += raw;
    } else {
        int exponent = 0;
        // from_chars takes no leading '+', so it is stepped over; the exponent is then rewritten
        // with four digits, e+03 becoming E+0003.
        std::from_chars(raw.data() + e + 1 + (raw[e + 1] == '+'), raw.data() + raw.size(),
                        exponent);
        text += raw.substr(0, e);
        text += exponent < 0 ? "E-" : "E+";
        std::string exp = std::to_string(std::abs(exponent));
        if (exp.size() < 4)
            exp.insert(0, 4 - exp.size(), '0');
        text += exp;
    }
    return padLeft(std::move(text), width);
}

// A stack value used as a position or length in the output; values that are
// no such thing (a text operand after a kind error) give 0.
std::size_t toIndex(long double v) {
    // NaN fails both tests and gives 0 as well.
    return v >= 0 && v < static_cast<long double>(TFormatRun::kOutputLimit)
               ? static_cast<std::size_t>(v)
               : 0;
}

bool isNumberStart(char c) {
    return c == '+' || c == '-' || (c >= '0' && c <= '9');
}

} // namespace

std::string FormatFNumber(long double value, int argc, long long width, long long decimals) {
    // Zero prints as nothing whatever the width.
    if (value == 0)
        return {};
    // One argument gives scientific form at width 23 and two give it at the given width; with
    // three and decimals above 0 the form is fixed, falling back to scientific from 1e36 on.
    if (argc <= 1)
        return scientific(value, 23);
    if (argc == 2)
        return scientific(value, width);
    if (decimals > 0) {
        if (std::fabs(value) >= 1e36L)
            return scientific(value, width);
        return padLeft(toChars(value, std::chars_format::fixed,
                               static_cast<int>(std::min<long long>(decimals, 4000))),
                       width);
    }
    // Integer form: values outside about -2147483646 to 2147483648, and NaN, print as width stars,
    // so F(1e10,5,0) gives *****. Rounding is nearbyint's, so in the default mode 2.5 prints as 2.
    if (!(std::fabs(value - 1) < 2147483647.0L))
        return std::string(static_cast<std::size_t>(std::max<long long>(width, 0)), '*');
    return padLeft(std::to_string(static_cast<long long>(std::nearbyint(value))), width);
}

int CompareOutputTexts(std::string_view a, std::string_view b) {
    // Unsigned byte order, so bytes of multi-byte UTF-8 sort after ASCII; when one text is a
    // prefix of the other, the shorter is less, AB before ABC.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool TextContains(std::string_view left, std::string_view right) {
    // The length test is on the raw bytes, before upper-casing; an empty right side matches only
    // an empty left side.
    if (left.size() < right.size())
        return false;
    if (right.empty())
        return left.empty();
    return UpperCaseUtf8(left).find(UpperCaseUtf8(right)) != std::string::npos;
}

long double ReadFormatNumber(std::string_view text) {
    long double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: 12a or 1.2.3 gives 0, as does a leading '+', which from_chars
    // rejects.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::vector<long double> ExtractNumbers(std::string_view text, bool firstOnly) {
    std::vector<long double> numbers;
    std::size_t i = 0;
    // The first number starts only at a sign or digit; after a number the gap also ends at a '.',
    // so a later .5 begins at the point.
    while (i < text.size() && !isNumberStart(text[i]))
        ++i;
    // Each pass consumes at least one character, since the scan stops on a sign, digit or point.
    // For example, a-3, 4.5e2 x gives -3 and 450, and a lone '-' reads as 0.
    while (i < text.size()) {
        const std::size_t start = i;
        if (text[i] == '+' || text[i] == '-')
            ++i;
        while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
            ++i;
        if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
        }
        std::string_view number = text.substr(start, i - start);
        // Stripped for ReadFormatNumber, whose from_chars rejects a leading '+'.
        if (!number.empty() && number[0] == '+')
            number.remove_prefix(1);
        numbers.push_back(ReadFormatNumber(number));
        if (firstOnly)
            break;
        while (i < text.size() && !isNumberStart(text[i]) && text[i] != '.')
            ++i;
    }
    // A text with no numbers gives one 0, so callers can take the first, smallest or largest
    // element without a check.
    if (numbers.empty())
        numbers.push_back(0);
    return numbers;
}

void TFormatRun::push(long double v) {
    stack_.push_back(v);
}

long double TFormatRun::pop() {
    // An empty stack sets the error and yields 0, letting the evaluation unwind without reading
    // past the stack.
    if (stack_.empty()) {
        SetFormatError(kFmtStackEmpty);
        return 0;
    }
    const long double v = stack_.back();
    stack_.pop_back();
    return v;
}

int TFormatRun::EvalFormatExpression(int repeat) {
    // When enter() refuses, the evaluation ends with kind 0 and nothing pushed.
    if (!enter())
        return 0;
    const std::size_t savedPos = outPos_;
    const int savedColumn = column_;
    const int savedWidth = lineWidth_;
    // Operands are written into the output at expression width and then dropped: position, column
    // and width are put back before returning.
    lineWidth_ = exprWidth_;
    ownColumn();
    int kind;
    // NOT binds to the first AND term only, so NOT a OR b means (NOT a) OR b.
    if (tok_->is(K::Word, "NOT")) {
        NextFormatToken();
        if (evalAndTerm(repeat) != kKindTruth)
            SetFormatError(kFmtKindMismatch);
        push(pop() == 0 ? 1 : 0);
        kind = kKindTruth;
    } else {
        kind = evalAndTerm(repeat);
    }
    while (error_ == 0 && tok_->is(K::Word, "OR")) {
        NextFormatToken();
        if (evalAndTerm(repeat) != kKindTruth) {
            SetFormatError(kFmtKindMismatch);
            break;
        }
        const long double b = pop();
        const long double a = pop();
        // Truth values are 0 or 1, so a sum above 0 means at least one side is true.
        push(a + b > 0 ? 1 : 0);
    }
    outPos_ = savedPos;
    column_ = savedColumn;
    lineWidth_ = savedWidth;
    leave();
    return kind;
}

int TFormatRun::evalAndTerm(int repeat) {
    const int kind = evalComparison(repeat);
    while (error_ == 0 && tok_->is(K::Word, "AND")) {
        NextFormatToken();
        // Both sides must be of the first operand's kind; with truth values only 1 plus 1 reaches
        // 2.
        if (evalComparison(repeat) != kind) {
            SetFormatError(kFmtKindMismatch);
            break;
        }
        const long double b = pop();
        const long double a = pop();
        push(a + b == 2 ? 1 : 0);
    }
    return kind;
}

int TFormatRun::evalComparison(int repeat) {
    const std::size_t savedPos = outPos_;
    const int savedColumn = column_;
    const int savedWidth = lineWidth_;
    lineWidth_ = exprWidth_;
    int kind = evalSum(repeat);
    // evalSum put the output position back at the left text's start, so it is moved past that
    // text; otherwise the right operand would be written over it.
    if (kind == kKindText && stack_.size() >= 2) {
        const std::size_t start = toIndex(stack_[stack_.size() - 2]);
        const std::size_t length = toIndex(stack_.back());
        outPos_ = std::min(start + length, out_.size());
    }
    bool compared = false;
    while (error_ == 0 && tok_->kind == K::Comparison) {
        // Only one comparison per level: a<b<c is a kind mismatch.
        if (compared) {
            SetFormatError(kFmtKindMismatch);
            break;
        }
        const std::string op = tok_->text;
        NextFormatToken();
        if (evalSum(repeat) != kind) {
            SetFormatError(kFmtKindMismatch);
            break;
        }
        compared = true;
        if (kind == kKindText) {
            // Each text operand is two stack values, start then length, so the right operand's
            // pair comes off first.
            const long double lb = pop(), sb = pop(), la = pop(), sa = pop();
            const std::string_view a = outText(toIndex(sa), toIndex(la));
            const std::string_view b = outText(toIndex(sb), toIndex(lb));
            bool result;
            // ':' asks whether a contains b ignoring case; the other operators compare bytes.
            if (op == ":") {
                result = TextContains(a, b);
            } else {
                const int c = CompareOutputTexts(a, b);
                result = op == "="    ? c == 0
                         : op == "<>" ? c != 0
                         : op == "<"  ? c < 0
                         : op == ">"  ? c > 0
                         : op == "<=" ? c <= 0
                                      : c >= 0;
            }
            push(result ? 1 : 0);
        } else if (op != ":") {
            const long double b = pop(), a = pop();
            const bool result = op == "="    ? a == b
                                : op == "<>" ? a != b
                                : op == "<"  ? a < b
                                : op == ">"  ? a > b
                                : op == "<=" ? a <= b
                                             : a >= b;
            push(result ? 1 : 0);
        }
        kind = kKindTruth;
    }
    outPos_ = savedPos;
    column_ = savedColumn;
    lineWidth_ = savedWidth;
    return kind;
}

int TFormatRun::evalSum(int repeat) {
    const std::size_t savedPos = outPos_;
    const int savedColumn = column_;
    const int savedWidth = lineWidth_;
    lineWidth_ = exprWidth_;
    int kind;
    // A leading sign applies only to a number term; -'x' is a kind mismatch.
    if (tok_->isPunct('+') || tok_->isPunct('-')) {
        const bool negate = tok_->isText("-");
        NextFormatToken();
        kind = evalTerm(repeat);
        if (kind != kKindNumber)
            SetFormatError(kFmtKindMismatch);
        else if (negate)
            push(-pop());
    } else {
        kind = evalTerm(repeat);
    }
    while (error_ == 0 && (tok_->isPunct('+') || tok_->isPunct('-'))) {
        const bool minus = tok_->isText("-");
        NextFormatToken();
        // Sums of texts have no meaning: they are a kind mismatch like any other.
        if (evalTerm(repeat) != kind || kind == kKindText) {
            SetFormatError(kFmtKindMismatch);
            break;
        }
        const long double b = pop(), a = pop();
        push(minus ? a - b : a + b);
    }
    outPos_ = savedPos;
    column_ = savedColumn;
    lineWidth_ = savedWidth;
    return kind;
}

int TFormatRun::evalTerm(int repeat) {
    const int kind = evalPrimary(repeat);
    // "/" lexes as a command; between operands it divides.
    while (error_ == 0 && (tok_->isPunct('*') || tok_->is(K::Command, "/"))) {
        const bool divide = tok_->isText("/");
        NextFormatToken();
        if (evalPrimary(repeat) != kind || kind == kKindText) {
            SetFormatError(kFmtKindMismatch);
            break;
        }
        const long double b = pop(), a = pop();
        // Division by zero stops the loop with both operands already popped and nothing pushed.
        if (divide && b == 0) {
            SetFormatError(kFmtDivisionByZero);
            break;
        }
        push(divide ? a / b : a * b);
    }
    return kind;
}

int TFormatRun::evalPrimary(int repeat) {
    switch (tok_->kind) {
    case K::Number:
        push(tok_->number);
        NextFormatToken();
        return kKindNumber;
    case K::UnconditionalLiteral: {
        // A literal is copied from the format text (offset value1, length value2) into the output,
        // with its start and length pushed around it.
        push(static_cast<long double>(outPos_));
        putBytes(std::string_view(text_).substr(static_cast<std::size_t>(tok_->value1),
                                                static_cast<std::size_t>(tok_->value2)));
        push(tok_->value2);
        NextFormatToken();
        return kKindText;
    }
    case K::FieldSelector:
    case K::GlobalSelector: {
        // The field statement writes the field into the output; its start and the length actually
        // written form the text value.
        const std::size_t start = outPos_;
        push(static_cast<long double>(start));
        ExecFieldStatement(repeat);
        push(static_cast<long double>(outPos_ - start));
        return kKindText;
    }
    case K::Keyword:
        if (tok_->isText("MFN")) {
            push(GetRecordMfn(*record_));
            NextFormatToken();
            return kKindNumber;
        }
        break;
    case K::FunctionName: {
        int index = 0;
        int kind = 0;
        LookupFormatFunction(tok_->text, index, kind);
        // A text function's output is measured here as start and length; other functions push
        // their own value.
        if (kind == kKindText) {
            const std::size_t start = outPos_;
            push(static_cast<long double>(start));
            EvalFormatFunction(false, index, repeat);
            push(static_cast<long double>(outPos_ >= start ? outPos_ - start : 0));
        } else {
            EvalFormatFunction(false, index, repeat);
        }
        return kind;
    }
    case K::Punctuation:
        if (tok_->isText("(")) {
            NextFormatToken();
            const int kind = EvalFormatExpression(repeat);
            if (error_ != 0)
                return kind;
            if (!tok_->isPunct(')')) {
                SetFormatError(kFmtParenMissing);
                return kind;
            }
            NextFormatToken();
            return kind;
        }
        break;
    default:
        break;
    }
    // Anything else, such as an operator where a value is needed, sets kFmtBadOperand and gives
    // kind 0.
    SetFormatError(kFmtBadOperand);
    return 0;
}

bool TFormatRun::runArgumentFormat(int repeat) {
    // Entered on the '(' that EvalFormatFunction checked; the argument's statements run up to the
    // matching ')' or the end.
    NextFormatToken();
    const int savedWidth = lineWidth_;
    const int savedColumn = column_;
    lineWidth_ = exprWidth_;
    ownColumn();
    while (tok_->kind != K::End && !tok_->isPunct(')'))
        ExecFormatStatement(repeat);
    // Width and column are put back but the output position is not: the written argument stays for
    // the caller to read and set back.
    lineWidth_ = savedWidth;
    column_ = savedColumn;
    if (!tok_->isPunct(')')) {
        SetFormatError(kFmtParenMissing);
        return false;
    }
    NextFormatToken();
    return true;
}

bool TFormatRun::skipArgumentFormat() {
    // Skips without executing anything. It is entered on the ',' before the argument, so the first
    // token read is the argument's first. In REF(0,v1(x)) depth rises to 1 at the inner '(' and
    // returns to 0, and the next ')' ends the skip.
    int depth = 0;
    for (;;) {
        NextFormatToken();
        if (tok_->kind == K::End) {
            SetFormatError(kFmtParenMissing);
            return false;
        }
        if (tok_->isPunct('(')) {
            ++depth;
        } else if (tok_->isPunct(')')) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    NextFormatToken();
    return true;
}

// Writes S and universal-function results with the rules of field text.
void TFormatRun::writeModeText(std::string_view text) {
    writeFieldText(text, true);
}

void TFormatRun::EvalFormatFunction(bool statement, int index, int repeat) {
    // The function token's text without its first character; empty for a one-character token.
    const std::string name = tok_->text.size() > 1 ? tok_->text.substr(1) : std::string();
    NextFormatToken();
    // Without a '(' after the name, nothing is written or pushed.
    if (!tok_->isPunct('('))
        return;
    const std::size_t start = outPos_;
    const int savedColumn = column_;
    const int savedWidth = lineWidth_;
    // argumentText reads what the argument format wrote since start; setBack discards it along
    // with the column and width changes.
    const auto argumentText = [&] {
        return std::string(outText(start, outPos_ > start ? outPos_ - start : 0));
    };
    const auto setBack = [&] {
        outPos_ = start;
        column_ = savedColumn;
        lineWidth_ = savedWidth;
    };

    switch (index) {
    case kFnRsum:
    case kFnRmin:
    case kFnRmax:
    case kFnRavr:
    case kFnVal: {
        // The R functions run their argument with repeat 0, outside the current pass; VAL keeps
        // the pass.
        if (!runArgumentFormat(index == kFnVal ? repeat : 0))
            return;
        const bool wrote = outPos_ > start;
        const std::vector<long double> numbers =
            ExtractNumbers(outText(start, outPos_ - start), index == kFnVal);
        setBack();
        long double value = 0;
        // An argument that wrote nothing gives 0. For example, RAVR over 3 5 10 gives 18/3 = 6.
        if (wrote) {
            if (index == kFnRmin)
                value = *std::min_element(numbers.begin(), numbers.end());
            else if (index == kFnRmax)
                value = *std::max_element(numbers.begin(), numbers.end());
            else if (index == kFnVal)
                value = numbers.front();
            else {
                for (long double n : numbers)
                    value += n;
                if (index == kFnRavr)
                    value /= static_cast<long double>(numbers.size());
            }
        }
        push(value);
        return;
    }
    case kFnF: {
        NextFormatToken();
        long double args[3] = {0, 0, 0};
        int argc = 0;
        for (;;) {
            const int kind = EvalFormatExpression(repeat);
            if (error_ != 0)
                return;
            if (kind != kKindNumber) {
                SetFormatError(kFmtFNotNumber);
                return;
            }
            args[argc++] = pop();
            if (!tok_->isPunct(','))
                break;
            // A fourth argument is reported as a missing ')'.
            if (argc == 3) {
                SetFormatError(kFmtParenMissing);
                return;
            }
            NextFormatToken();
        }
        if (!tok_->isPunct(')')) {
            SetFormatError(kFmtParenMissing);
            return;
        }
        NextFormatToken();
        // Truncates toward zero and clamps to plus or minus 1e15 so the cast cannot overflow;
        // infinity and NaN give 0.
        const auto toInt = [](long double v) {
            return std::isfinite(v) ? static_cast<long long>(
                                          std::clamp<long double>(std::trunc(v), -1e15L, 1e15L))
                                    : 0LL;
        };
        const long long width = toInt(args[1]);
        if (width > static_cast<long long>(kOutputLimit)) {
            SetFormatError(kFmtOutputFull);
            return;
        }
        std::string text = FormatFNumber(args[0], argc, width, toInt(args[2]));
        // The number is cut to the line width and starts a new line when it would run past it: at
        // column 70 of 72, five characters end at 74 and wrap.
        if (static_cast<long long>(text.size()) > lineWidth_)
            text.resize(static_cast<std::size_t>(lineWidth_));
        if (column_ + static_cast<long long>(text.size()) - 1 > lineWidth_)
            newLine();
        // F writes its text straight into the output and pushes nothing.
        putBytes(text);
        column_ += static_cast<int>(text.size());
        return;
    }
    case kFnA:
    case kFnP: {
        NextFormatToken();
        // The argument must be a bare selector, optionally with one subfield mark whose second
        // character is the code.
        if (tok_->kind != K::FieldSelector && tok_->kind != K::GlobalSelector) {
            SetFormatError(kFmtNotSelector);
            return;
        }
        const TStringList &rec =
            tok_->kind == K::GlobalSelector ? GlobalVariablesRecord() : *record_;
        const int tag = tok_->value1;
        NextFormatToken();
        bool hasCode = false;
        unsigned char code = 0;
        if (tok_->kind == K::SubfieldMark) {
            hasCode = true;
            code = tok_->text.size() > 1 ? static_cast<unsigned char>(tok_->text[1]) : 0;
            NextFormatToken();
        }
        if (!tok_->isPunct(')')) {
            SetFormatError(kFmtParenMissing);
            return;
        }
        NextFormatToken();
        const auto has = [&](const std::string &text) {
            // No code, or '*', tests only that the field is not empty; otherwise a '^' must be
            // followed by a character that matches the code after upper().
            if (!hasCode || code == '*')
                return !text.empty();
            for (std::size_t k = text.find('^'); k != std::string::npos; k = text.find('^', k + 1))
                if (k + 1 < text.size() && upper(static_cast<unsigned char>(text[k + 1])) == code)
                    return true;
            return false;
        };
        bool present = false;
        if (repeat > 0) {
            // Inside a repeat group only the pass's occurrence is examined.
            const std::size_t at = findOccurrence(rec, tag, repeat);
            if (at < rec.Items().size()) {
                setFound();
                present = has(rec[static_cast<int>(at)]);
            }
        } else {
            // Field lines start at index 4, each tagged through Objects(i); the first line with
            // the tag that passes the test stops the scan.
            for (int i = 4; i < rec.Count() && !present; ++i)
                present = rec.Objects(i) == tag && has(rec[i]);
        }
        // P pushes 1 when the field is present, A pushes 1 when it is absent.
        push((index == kFnP) == present ? 1 : 0);
        return;
    }
    case kFnL: {
        if (!runArgumentFormat(repeat))
            return;
        // Any non-empty key needs the server; an empty key gives 0.
        const bool key = outPos_ > start;
        setBack();
        if (key)
            SetFormatError(kFmtNeedsServer);
        else
            push(0);
        return;
    }
    case kFnRef: {
        NextFormatToken();
        const int kind = EvalFormatExpression(repeat);
        if (error_ != 0)
            return;
        if (kind != kKindNumber || !tok_->isPunct(',')) {
            SetFormatError(kFmtRefArgument);
            return;
        }
        const long double value = pop();
        // The same integer range as F's integer form; out-of-range and NaN values count as 0.
        const long long mfn =
            std::fabs(value - 1) < 2147483647.0L ? static_cast<long long>(std::trunc(value)) : 0;
        // Only MFNs below 1 are handled here: the argument format is then skipped, and nothing is
        // written or pushed.
        if (mfn >= 1) {
            SetFormatError(kFmtNeedsServer);
            return;
        }
        skipArgumentFormat();
        return;
    }
    case kFnS:
    case kFnUniversal: {
        if (!runArgumentFormat(repeat))
            return;
        int indent1 = 0;
        int indent2 = 0;
        // An indentation pair may follow the argument's closing ')'.
        if (tok_->isPunct('(')) {
            readIndentationPair(indent1, indent2);
            if (error_ != 0)
                return;
        }
        std::string text = argumentText();
        if (index == kFnUniversal) {
            // The universal function receives the argument's text, and its result replaces that
            // text in the output.
            setBack();
            std::string result;
            if (CallUniversalByName(name, lineWidth_, repeat, result, text, *this) ==
                kFmtNeedsServer) {
                SetFormatError(kFmtNeedsServer);
                return;
            }
            text = std::move(result);
        } else if (statement) {
            // As a statement, S rewrites its argument's output with the rules of field text.
            setBack();
        } else {
            // As an operand, S leaves the argument's output in place as its text value, which
            // evalPrimary then measures.
            if (repeat > 0 && !text.empty())
                setFound();
            return;
        }
        if (outPos_ + text.size() >= static_cast<std::size_t>(exprWidth_) - text.size()) {
            SetFormatError(kFmtOutputFull);
            return;
        }
        // Past the line width a new line starts first; the first indent is written only when the
        // text begins a line.
        if (column_ > lineWidth_)
            newLine();
        if (column_ == 1 && indent1 > 0) {
            putBlanks(indent1);
            column_ += indent1;
        }
        writeModeText(text);
        // Inside a repeat group, a non-empty result marks the pass as found through setFound.
        if (repeat > 0 && !text.empty())
            setFound();
        return;
    }
    default:
        return;
    }
}
