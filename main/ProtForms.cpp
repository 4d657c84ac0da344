#include "main/ProtForms.h"

#include "common/Codecs.h"
#include "format/Formatter.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace protforms {

// A format read into what it writes: literal text, a place for any value,
// a line break, and the ways they combine.
struct TNode {
    enum class Kind { Literal, Value, LineBreak, Sequence, Either, Repeat };
    Kind kind = Kind::Sequence;
    std::string text;    // Literal
    bool optional = false; // Literal: a conditional or repeatable one
    std::vector<TNode> items; // Sequence; Either: two; Repeat: one
};

// No bound on the lines (a repeat group that writes a line per pass).
constexpr int kUnbounded = -1;

// The line breaks a node can write at most; kUnbounded without a bound.
int lineBreaks(const TNode &node) {
    switch (node.kind) {
    case TNode::Kind::LineBreak:
        return 1;
    case TNode::Kind::Sequence: {
        int sum = 0;
        for (const TNode &item : node.items) {
            const int n = lineBreaks(item);
            if (n == kUnbounded)
                return kUnbounded;
            sum += n;
        }
        return sum;
    }
    case TNode::Kind::Either: {
        const int a = lineBreaks(node.items[0]);
        const int b = lineBreaks(node.items[1]);
        return a == kUnbounded || b == kUnbounded ? kUnbounded : std::max(a, b);
    }
    case TNode::Kind::Repeat:
        return lineBreaks(node.items[0]) == 0 ? 0 : kUnbounded;
    default:
        return 0;
    }
}

// Reads a format's statements through the formatter's own lexer. Conditions
// write nothing and are passed over; everything that writes a value of the
// record or of a function is a place for any text.
class TReader {
public:
    explicit TReader(std::string format)
        : text_(std::move(format)), run_(record_, std::string(), text_) {}

    // False for a format the reader cannot follow (the formatter would refuse
    // it, or it ends early with BREAK).
    bool Read(TNode &root) {
        next();
        if (!sequence(root, Stop::End) || !ok_)
            return false;
        // An upper-case mode changes the literals written after it as well.
        if (upper_)
            upperCaseLiterals(root);
        return true;
    }
    bool UpperCase() const { return upper_; }

private:
    enum class Stop { End, Group, ElseOrFi, Fi };
    using K = TFormatTokenKind;

    const TFormatToken &tok() const { return run_.token(); }
    void next() {
        run_.NextFormatToken();
        if (run_.errorCode() != 0)
            ok_ = false;
    }
    bool keyword(std::string_view word) const { return tok().is(K::Keyword, word); }
    std::string literalText() const {
        return text_.substr(static_cast<std::size_t>(tok().value1),
                            static_cast<std::size_t>(tok().value2));
    }
    static void upperCaseLiterals(TNode &node) {
        if (node.kind == TNode::Kind::Literal)
            node.text = UpperCaseUtf8(node.text);
        for (TNode &item : node.items)
            upperCaseLiterals(item);
    }
    static TNode leaf(TNode::Kind kind) {
        TNode node;
        node.kind = kind;
        return node;
    }
    // Passes over "(" ... ")" when the current token opens it.
    bool skipBracketed(char open, char close) {
        if (!tok().isPunct(open))
            return true;
        for (int depth = 0; ok_;) {
            if (tok().kind == K::End)
                return false;
            if (tok().isPunct(open))
                ++depth;
            else if (tok().isPunct(close) && --depth == 0) {
                next();
                return true;
            }
            next();
        }
        return false;
    }
    // What follows a field selector: subfield, offset, length, indention.
    bool selectorTail() {
        next();
        if (tok().kind == K::SubfieldMark)
            next();
        for (const char mark : {'*', '.'})
            if (tok().isPunct(mark)) {
                next();
                if (tok().kind == K::Number)
                    next();
            }
        return skipBracketed('[', ']') && skipBracketed('(', ')');
    }

    bool sequence(TNode &into, Stop stop) {
        into.kind = TNode::Kind::Sequence;
        while (ok_) {
            const TFormatToken &t = tok();
            switch (t.kind) {
            case K::End:
                return stop == Stop::End;
            case K::UnconditionalLiteral:
            case K::ConditionalLiteral:
            case K::RepeatableLiteral: {
                TNode literal = leaf(TNode::Kind::Literal);
                literal.text = literalText();
                literal.optional = t.kind != K::UnconditionalLiteral;
                into.items.push_back(std::move(literal));
                next();
                break;
            }
            case K::FieldSelector:
            case K::GlobalSelector:
                into.items.push_back(leaf(TNode::Kind::Value));
                if (!selectorTail())
                    return false;
                break;
            case K::PresenceSelector:
                if (!selectorTail())
                    return false;
                break;
            case K::Command:
                if (t.isText("/") || t.isText("#"))
                    into.items.push_back(leaf(TNode::Kind::LineBreak));
                else if (!t.isText("%"))
                    into.items.push_back(leaf(TNode::Kind::Value)); // blanks of C and X
                next();
                break;
            case K::FunctionName:
                into.items.push_back(leaf(TNode::Kind::Value));
                next();
                if (!skipBracketed('(', ')'))
                    return false;
                break;
            case K::EscapedLiteral:
            case K::PageControl:
                // Control bytes of the output's markup.
                into.items.push_back(leaf(TNode::Kind::Value));
                next();
                break;
            case K::Mode:
                upper_ = upper_ || t.value2 == 'U';
                next();
                break;
            case K::Keyword:
                if (keyword("IF")) {
                    TNode either;
                    if (!condition(either))
                        return false;
                    into.items.push_back(std::move(either));
                    break;
                }
                if (keyword("MFN")) {
                    into.items.push_back(leaf(TNode::Kind::Value));
                    next();
                    break;
                }
                if (keyword("ELSE"))
                    return stop == Stop::ElseOrFi;
                if (keyword("FI"))
                    return stop == Stop::ElseOrFi || stop == Stop::Fi;
                return false; // THEN out of place, BREAK
            case K::Punctuation:
                if (t.isPunct('(')) {
                    next();
                    TNode group = leaf(TNode::Kind::Repeat);
                    group.items.emplace_back();
                    if (!sequence(group.items[0], Stop::Group) || !tok().isPunct(')'))
                        return false;
                    next();
                    into.items.push_back(std::move(group));
                    break;
                }
                if (t.isPunct(')'))
                    return stop == Stop::Group;
                if (!t.isPunct(',') && !t.isPunct('+'))
                    return false;
                next();
                break;
            default:
                return false;
            }
        }
        return false;
    }

    // IF condition THEN statements [ELSE statements] FI: one branch or the other.
    bool condition(TNode &either) {
        either.kind = TNode::Kind::Either;
        next();
        for (int depth = 0; ok_ && !(depth == 0 && keyword("THEN")); next()) {
            if (tok().kind == K::End || keyword("IF") || keyword("FI"))
                return false;
            depth += tok().isPunct('(') ? 1 : tok().isPunct(')') ? -1 : 0;
        }
        next();
        either.items.resize(2);
        either.items[1].kind = TNode::Kind::Sequence;
        if (!sequence(either.items[0], Stop::ElseOrFi))
            return false;
        if (keyword("ELSE")) {
            next();
            if (!sequence(either.items[1], Stop::Fi))
                return false;
        }
        next();
        return ok_;
    }

    const std::string text_;
    const TStringList record_;
    TFormatRun run_;
    bool ok_ = true;
    bool upper_ = false;
};

// The lines a statement writes as a program of an automaton over bytes: a
// line of the record's protocol is one of them when the automaton, started
// where a line begins, reads it whole and stands where a line ends.
struct TInstruction {
    enum class Op { Byte, AnyText, LineEnd, Split, Jump, End };
    Op op = Op::End;
    char byte = 0;
    int to = 0; // Split: the second way; Jump: where
};

class TProgram {
public:
    void Compile(const TNode &node) {
        emitNode(node);
        add({TInstruction::Op::End});
    }
    bool Matches(std::string_view line) const;

private:
    int add(TInstruction instruction) {
        code_.push_back(instruction);
        return static_cast<int>(code_.size()) - 1;
    }
    void emitNode(const TNode &node) {
        using Op = TInstruction::Op;
        switch (node.kind) {
        case TNode::Kind::Literal: {
            const int split = node.optional ? add({Op::Split}) : -1;
            for (const char c : node.text)
                add({Op::Byte, c});
            if (split >= 0)
                code_[static_cast<std::size_t>(split)].to = static_cast<int>(code_.size());
            break;
        }
        case TNode::Kind::Value:
            add({Op::AnyText});
            break;
        case TNode::Kind::LineBreak:
            add({Op::LineEnd});
            break;
        case TNode::Kind::Sequence:
            for (const TNode &item : node.items)
                emitNode(item);
            break;
        case TNode::Kind::Either: {
            const int split = add({Op::Split});
            emitNode(node.items[0]);
            const int jump = add({Op::Jump});
            code_[static_cast<std::size_t>(split)].to = static_cast<int>(code_.size());
            emitNode(node.items[1]);
            code_[static_cast<std::size_t>(jump)].to = static_cast<int>(code_.size());
            break;
        }
        case TNode::Kind::Repeat: {
            // Any number of passes, none included.
            const int split = add({Op::Split});
            emitNode(node.items[0]);
            add({Op::Jump, 0, split});
            code_[static_cast<std::size_t>(split)].to = static_cast<int>(code_.size());
            break;
        }
        }
    }
    // Adds the instruction and all it reaches without reading a byte.
    void close(int at, std::vector<int> &set, std::vector<char> &in) const {
        if (in[static_cast<std::size_t>(at)])
            return;
        in[static_cast<std::size_t>(at)] = 1;
        set.push_back(at);
        const TInstruction &i = code_[static_cast<std::size_t>(at)];
        switch (i.op) {
        case TInstruction::Op::Split:
            close(at + 1, set, in);
            close(i.to, set, in);
            break;
        case TInstruction::Op::Jump:
            close(i.to, set, in);
            break;
        case TInstruction::Op::AnyText:
            close(at + 1, set, in);
            break;
        default:
            break;
        }
    }

    std::vector<TInstruction> code_;
};

bool TProgram::Matches(std::string_view line) const {
    using Op = TInstruction::Op;
    const std::size_t size = code_.size();
    std::vector<int> current, following;
    std::vector<char> inCurrent(size, 0), inFollowing(size, 0);
    // A line begins where the statement begins and after each line break.
    close(0, current, inCurrent);
    for (std::size_t at = 0; at < size; ++at)
        if (code_[at].op == Op::LineEnd)
            close(static_cast<int>(at) + 1, current, inCurrent);
    for (const char c : line) {
        for (const int at : following)
            inFollowing[static_cast<std::size_t>(at)] = 0;
        following.clear();
        for (const int at : current) {
            const TInstruction &i = code_[static_cast<std::size_t>(at)];
            if (i.op == Op::AnyText)
                close(at, following, inFollowing);
            else if (i.op == Op::Byte && i.byte == c)
                close(at + 1, following, inFollowing);
        }
        if (following.empty())
            return false;
        current.swap(following);
        inCurrent.swap(inFollowing);
    }
    return std::any_of(current.begin(), current.end(), [this](int at) {
        const Op op = code_[static_cast<std::size_t>(at)].op;
        return op == Op::LineEnd || op == Op::End;
    });
}

// Whether the literals name the follow-up task and database themselves: each
// "TASK=" and "DBN=" that begins a parameter is ended by its "%" in the same
// literal, so that no value stands in them.
bool namesItsTask(const TNode &node) {
    switch (node.kind) {
    case TNode::Kind::Literal:
        for (const std::string_view name : {std::string_view("TASK="), std::string_view("DBN=")})
            for (std::size_t at = node.text.find(name); at != std::string::npos;
                 at = node.text.find(name, at + 1)) {
                const bool starts =
                    at == 0 || node.text[at - 1] == '%' ||
                    (at >= 8 && asciiUpperCase(node.text.substr(at - 8, 8)) == "LINKCORR");
                if (starts && node.text.find('%', at) == std::string::npos)
                    return false;
            }
        return true;
    default:
        return std::all_of(node.items.begin(), node.items.end(), namesItsTask);
    }
}

bool isFollowUpLine(std::string_view line) {
    return line.size() >= 8 && asciiUpperCase(line.substr(0, 8)) == "LINKCORR";
}

} // namespace protforms

struct TProtForms::TStatement {
    bool readable = false;
    bool upperCase = false;
    bool namesItsTask = false;
    int maxLines = 0; // protforms::kUnbounded: one a pass of a repeat group
    protforms::TProgram program;

    bool writes(const std::string &part) const {
        if (!readable)
            return false;
        if (protforms::isFollowUpLine(part) && !namesItsTask)
            return false;
        return program.Matches(upperCase ? UpperCaseUtf8(part) : part);
    }
};

TProtForms::TProtForms(const TStringList &jobLines) {
    for (int i = 0; i + 1 < jobLines.Count(); ++i) {
        const std::string &line = jobLines[i];
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t");
        if (first == std::string::npos || asciiUpperCase(line.substr(first, last - first + 1)) != "PROT")
            continue;
        auto statement = std::make_unique<TStatement>();
        protforms::TNode root;
        protforms::TReader reader(jobLines[i + 1]);
        statement->readable = reader.Read(root);
        if (statement->readable) {
            statement->upperCase = reader.UpperCase();
            statement->namesItsTask = protforms::namesItsTask(root);
            const int breaks = protforms::lineBreaks(root);
            statement->maxLines = breaks == protforms::kUnbounded ? protforms::kUnbounded : breaks + 1;
            statement->program.Compile(root);
        }
        statements_.push_back(std::move(statement));
    }
}

TProtForms::~TProtForms() = default;
TProtForms::TProtForms(TProtForms &&) noexcept = default;
TProtForms &TProtForms::operator=(TProtForms &&) noexcept = default;

bool TProtForms::Writes(const std::vector<std::string> &parts) const {
    // The earliest statement that can write a part leaves every later one free
    // for the parts after it.
    std::size_t current = 0;
    int used = 0;
    for (const std::string &part : parts) {
        std::size_t s = current;
        for (; s < statements_.size(); ++s) {
            const TStatement &statement = *statements_[s];
            const int taken = s == current ? used : 0;
            if ((statement.maxLines == protforms::kUnbounded || taken < statement.maxLines) &&
                statement.writes(part))
                break;
        }
        if (s == statements_.size())
            return false;
        used = s == current ? used + 1 : 1;
        current = s;
    }
    return true;
}
