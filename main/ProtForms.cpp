#include "main/ProtForms.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/Formatter.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <regex>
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

// The most a node can write of what `leaf` counts in a leaf node: the sum
// over a sequence, the larger of two branches; kUnbounded for a repeat group
// that writes any.
template <typename Leaf> int mostWritten(const TNode &node, const Leaf &leaf) {
    switch (node.kind) {
    case TNode::Kind::Sequence: {
        int sum = 0;
        for (const TNode &item : node.items) {
            const int n = mostWritten(item, leaf);
            if (n == kUnbounded)
                return kUnbounded;
            sum += n;
        }
        return sum;
    }
    case TNode::Kind::Either: {
        const int a = mostWritten(node.items[0], leaf);
        const int b = mostWritten(node.items[1], leaf);
        return a == kUnbounded || b == kUnbounded ? kUnbounded : std::max(a, b);
    }
    case TNode::Kind::Repeat:
        return mostWritten(node.items[0], leaf) == 0 ? 0 : kUnbounded;
    default:
        return leaf(node);
    }
}

// The line breaks a node can write at most; kUnbounded without a bound.
int lineBreaks(const TNode &node) {
    return mostWritten(node,
                       [](const TNode &n) { return n.kind == TNode::Kind::LineBreak ? 1 : 0; });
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
    // The fields the format reads, wherever it reads them (conditions and
    // arguments included); ReadsAnything when it may read any (global
    // variables, other records, the universal function).
    const std::vector<int> &Tags() const { return tags_; }
    bool ReadsAnything() const { return readsAnything_; }
    // It sets a mode or writes "%", whose effect outlasts it in a longer run.
    bool LastsBeyond() const { return lastsBeyond_; }

private:
    enum class Stop { End, Group, ElseOrFi, Fi };
    using K = TFormatTokenKind;

    const TFormatToken &tok() const { return run_.token(); }
    void next() {
        run_.NextFormatToken();
        if (run_.errorCode() != 0)
            ok_ = false;
        noteRead(tok());
    }
    void noteRead(const TFormatToken &t) {
        int index = 0;
        int kind = 0;
        switch (t.kind) {
        case K::FieldSelector:
        case K::PresenceSelector:
            tags_.push_back(t.value1);
            break;
        case K::GlobalSelector:
            readsAnything_ = true;
            break;
        case K::FunctionName:
            if (LookupFormatFunction(t.text, index, kind) &&
                (index == kFnRef || index == kFnL || index == kFnUniversal))
                readsAnything_ = true;
            break;
        case K::Mode:
            lastsBeyond_ = true;
            break;
        case K::Command:
            lastsBeyond_ = lastsBeyond_ || t.isText("%");
            break;
        default:
            break;
        }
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
    std::vector<int> tags_;
    bool readsAnything_ = false;
    bool lastsBeyond_ = false;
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
        using Op = TInstruction::Op;
        emitNode(node);
        add({Op::End});
        const std::size_t size = code_.size();
        // The literal bytes, and how many follow each other from each place.
        bytes_.assign(size, '\0');
        runs_.assign(size + 1, 0);
        for (std::size_t at = size; at-- > 0;)
            if (code_[at].op == Op::Byte) {
                bytes_[at] = code_[at].byte;
                runs_[at] = runs_[at + 1] + 1;
            }
        // What each place reaches without reading a byte, once: the places
        // that read one or end a line (the ways between them are not kept).
        std::vector<int> set;
        std::vector<char> in(size, 0);
        auto kept = [this](int at) {
            const Op op = code_[static_cast<std::size_t>(at)].op;
            return op != Op::Split && op != Op::Jump;
        };
        reachedFrom_.assign(size + 1, 0);
        for (std::size_t at = 0; at < size; ++at) {
            reachedFrom_[at] = reached_.size();
            close(static_cast<int>(at), set, in);
            for (const int place : set) {
                in[static_cast<std::size_t>(place)] = 0;
                if (kept(place))
                    reached_.push_back(place);
            }
            set.clear();
        }
        reachedFrom_[size] = reached_.size();
        // A line begins where the statement begins and after each line break.
        close(0, set, in);
        for (std::size_t at = 0; at < size; ++at)
            if (code_[at].op == Op::LineEnd)
                close(static_cast<int>(at) + 1, set, in);
        for (const int place : set)
            if (kept(place))
                start_.push_back(place);
    }
    // literalBytes: the line's first bytes have to be literal bytes of the
    // format, not a value.
    bool Matches(std::string_view line, std::size_t literalBytes) const;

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
    // Adds the places reached from the place (itself included) to the set.
    void enter(int at, std::vector<int> &set, std::vector<char> &in) const {
        const auto from = reachedFrom_[static_cast<std::size_t>(at)];
        const auto to = reachedFrom_[static_cast<std::size_t>(at) + 1];
        for (std::size_t k = from; k < to; ++k) {
            const int place = reached_[k];
            if (!in[static_cast<std::size_t>(place)]) {
                in[static_cast<std::size_t>(place)] = 1;
                set.push_back(place);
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
    std::string bytes_;
    std::vector<std::size_t> runs_;
    std::vector<std::size_t> reachedFrom_; // per place, where its places begin in reached_
    std::vector<int> reached_;
    std::vector<int> start_;
};

bool TProgram::Matches(std::string_view line, std::size_t literalBytes) const {
    using Op = TInstruction::Op;
    const std::size_t size = code_.size();
    // The sets of the run, kept between runs: a record's lines are matched
    // one after another.
    thread_local std::vector<int> current, following;
    thread_local std::vector<char> inCurrent, inFollowing;
    current.assign(start_.begin(), start_.end());
    following.clear();
    inCurrent.assign(size, 0);
    inFollowing.assign(size, 0);
    for (const int at : current)
        inCurrent[static_cast<std::size_t>(at)] = 1;
    for (std::size_t index = 0; index < line.size();) {
        // Where a literal byte is all that can come, its run of literal bytes
        // is read at once.
        int only = -1;
        for (const int at : current) {
            const Op op = code_[static_cast<std::size_t>(at)].op;
            if (op == Op::AnyText || (op == Op::Byte && only >= 0)) {
                only = -1;
                break;
            }
            if (op == Op::Byte)
                only = at;
        }
        if (only >= 0) {
            const auto from = static_cast<std::size_t>(only);
            const std::size_t run = std::min(runs_[from], line.size() - index);
            if (line.compare(index, run, std::string_view(bytes_).substr(from, run)) != 0)
                return false;
            index += run;
            for (const int at : current)
                inCurrent[static_cast<std::size_t>(at)] = 0;
            current.clear();
            enter(only + static_cast<int>(run), current, inCurrent);
            continue;
        }
        const char c = line[index++];
        for (const int at : following)
            inFollowing[static_cast<std::size_t>(at)] = 0;
        following.clear();
        for (const int at : current) {
            const TInstruction &i = code_[static_cast<std::size_t>(at)];
            if (i.op == Op::AnyText) {
                if (index > literalBytes)
                    enter(at, following, inFollowing);
            } else if (i.op == Op::Byte && i.byte == c) {
                enter(at + 1, following, inFollowing);
            }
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

// Whether the literals name the follow-up task and database themselves: a
// literal begins a "TASK=" parameter, and each "TASK=" and "DBN=" that begins
// a parameter is ended by its "%" in the same literal, so that no value
// stands in them.
struct TTaskNaming {
    bool named = false;
    bool open = false;
};
void noteTaskNaming(const TNode &node, TTaskNaming &naming) {
    if (node.kind != TNode::Kind::Literal) {
        for (const TNode &item : node.items)
            noteTaskNaming(item, naming);
        return;
    }
    for (const std::string_view name : {std::string_view("TASK="), std::string_view("DBN=")})
        for (std::size_t at = node.text.find(name); at != std::string::npos;
             at = node.text.find(name, at + 1)) {
            const bool starts =
                at == 0 || node.text[at - 1] == '%' ||
                (at >= 8 && asciiUpperCase(node.text.substr(at - 8, 8)) == "LINKCORR");
            if (!starts)
                continue;
            if (node.text.find('%', at) == std::string::npos)
                naming.open = true;
            else if (name == "TASK=")
                naming.named = true;
        }
}
bool namesItsTask(const TNode &node) {
    TTaskNaming naming;
    noteTaskNaming(node, naming);
    return naming.named && !naming.open;
}

// The follow-up lines a node can begin at most: the "LINKCORR" its literals
// hold; kUnbounded for a repeat group that holds one.
int followUpLiterals(const TNode &node) {
    return mostWritten(node, [](const TNode &n) {
        if (n.kind != TNode::Kind::Literal)
            return 0;
        const std::string upper = asciiUpperCase(n.text);
        int count = 0;
        for (std::size_t at = upper.find("LINKCORR"); at != std::string::npos;
             at = upper.find("LINKCORR", at + 1))
            ++count;
        return count;
    });
}

bool isFollowUpLine(std::string_view line) {
    return line.size() >= 8 && asciiUpperCase(line.substr(0, 8)) == "LINKCORR";
}

std::string trimmed(const std::string &line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// What a statement of the job changes in the record.
struct TChange {
    bool anyField = false;
    int tag = 0; // 0: none
    bool merge = false;
    // An ADD or DEL the client can make itself (TLiteralChange), outside any IF.
    std::optional<TLiteralChange> literal;
};

// The text of a format that is one literal and nothing else.
std::optional<std::string> literalFormat(const std::string &format) {
    const TStringList record;
    TFormatRun run(record, std::string(), format);
    run.NextFormatToken();
    if (run.errorCode() != 0 || run.token().kind != TFormatTokenKind::UnconditionalLiteral)
        return std::nullopt;
    const std::string text = format.substr(static_cast<std::size_t>(run.token().value1),
                                           static_cast<std::size_t>(run.token().value2));
    run.NextFormatToken();
    if (run.errorCode() != 0 || run.token().kind != TFormatTokenKind::End)
        return std::nullopt;
    return text;
}

// An ADD or DEL statement's change when the client can make it itself: the
// whole field (no subfield), every occurrence or the end, an ADD's value one
// literal.
std::optional<TLiteralChange> literalChange(const std::string &op, const std::string &field,
                                            const std::string &occurrence,
                                            const std::string &format) {
    const std::string tag = trimmed(field);
    const std::string where = trimmed(occurrence);
    int number = 0;
    if ((op != "ADD" && op != "DEL") || (!where.empty() && where != "*") || tag.empty() ||
        tag.find_first_not_of("0123456789") != std::string::npos || !tryStrToInt(tag, number) ||
        number <= 0)
        return std::nullopt;
    TLiteralChange change;
    change.Add = op == "ADD";
    change.Tag = number;
    if (change.Add) {
        std::optional<std::string> text = literalFormat(format);
        if (!text)
            return std::nullopt;
        change.Value = std::move(*text);
    }
    return change;
}

// The MFN an IF's condition names, when it holds for that one record only
// ("if val(mfn)=N then '1' fi", as the batch run writes a record's own
// value); 0 for any other condition.
int mfnCondition(const std::string &condition) {
    static const std::regex shape(R"(\s*if\s+val\(mfn\)\s*=\s*([0-9]{1,9})\s+then\s+'1'\s+fi\s*)",
                                  std::regex::icase);
    std::smatch match;
    int mfn = 0;
    return std::regex_match(condition, match, shape) && tryStrToInt(match.str(1), mfn) && mfn > 0
               ? mfn
               : 0;
}

// A statement's field ("84", "691^W"): its tag, or 0 when it names none.
int fieldTag(const std::string &field) {
    const std::string text = trimmed(field);
    const std::string digits = text.substr(0, text.find('^'));
    int tag = 0;
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
                   tryStrToInt(digits, tag) && tag > 0
               ? tag
               : 0;
}

// A separator line no stored value can know beforehand.
std::string randomSeparator() {
    std::string text = "KVPROT";
    char hex[9];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(hex, sizeof hex, "%08X", QRandomGenerator::system()->generate());
        text += hex;
    }
    return text;
}

} // namespace protforms

struct TProtForms::TStatement {
    bool readable = false;
    bool upperCase = false;
    bool namesItsTask = false;
    int maxLines = 0;     // protforms::kUnbounded: one a pass of a repeat group
    int maxFollowUps = 0; // the same for follow-up lines
    bool underIf = false; // an IF of the job may pass it over
    protforms::TProgram program;
    std::string format;
    std::vector<int> tags;
    bool readsAnything = false;
    bool lastsBeyond = false;
    // What the job's statements ahead of it and behind it change.
    std::vector<protforms::TChange> before, after;

    // Whether it can write a follow-up line: its literals begin one and name
    // its task.
    bool beginsFollowUps() const { return namesItsTask && maxFollowUps != 0; }
    bool writes(const std::string &part) const {
        if (!readable)
            return false;
        const bool followUp = protforms::isFollowUpLine(part);
        if (followUp && !namesItsTask)
            return false;
        return program.Matches(upperCase ? UpperCaseUtf8(part) : part, followUp ? 8 : 0);
    }
    bool touchedBy(const protforms::TChange &c) const {
        return c.anyField || readsAnything ||
               std::find(tags.begin(), tags.end(), c.tag) != tags.end();
    }
    // Whether none of the changes reaches a field the statement reads.
    template <class It> bool untouchedBy(It first, It last) const {
        return std::none_of(first, last,
                            [this](const protforms::TChange &c) { return touchedBy(c); });
    }
    // The literal changes ahead of it, when every change ahead that reaches a
    // field it reads is one.
    std::optional<std::vector<TLiteralChange>> literalsAhead() const {
        std::vector<TLiteralChange> changes;
        for (const protforms::TChange &c : before) {
            if (c.literal)
                changes.push_back(*c.literal);
            else if (touchedBy(c))
                return std::nullopt;
        }
        return changes;
    }
};

TProtForms::TProtForms(const TStringList &jobLines) : separator_(protforms::randomSeparator()) {
    using protforms::TChange;
    // The statements in the job's layout: line 0 the number of parameter
    // entries (two lines each), then IF with its condition, FI, PROT with its
    // format, MERGE with two lines, and every other operator in five lines
    // (operator, field, occurrence, two formats).
    std::vector<TChange> changes;
    std::vector<std::size_t> changesBefore; // per PROT statement: changes ahead of it
    int entries = 0;
    if (jobLines.Count() == 0 || !tryStrToInt(protforms::trimmed(jobLines[0]), entries) ||
        entries < 0)
        entries = 0;
    auto lineAt = [&jobLines](long long i) {
        return i < jobLines.Count() ? jobLines[static_cast<int>(i)] : std::string();
    };
    // The open IFs of the job: the record an IF of one MFN names, 0 for any
    // other condition.
    std::vector<int> openIfs;
    for (long long i = 1 + 2LL * entries; i < jobLines.Count();) {
        const std::string op = asciiUpperCase(protforms::trimmed(jobLines[static_cast<int>(i)]));
        if (op.empty()) {
            ++i;
        } else if (op == "PROT") {
            auto statement = std::make_unique<TStatement>();
            statement->format = lineAt(i + 1);
            statement->underIf = !openIfs.empty();
            protforms::TNode root;
            protforms::TReader reader(statement->format);
            statement->readable = reader.Read(root);
            if (statement->readable) {
                statement->upperCase = reader.UpperCase();
                statement->namesItsTask = protforms::namesItsTask(root);
                const int breaks = protforms::lineBreaks(root);
                statement->maxLines =
                    breaks == protforms::kUnbounded ? protforms::kUnbounded : breaks + 1;
                statement->maxFollowUps = protforms::followUpLiterals(root);
                statement->program.Compile(root);
                statement->tags = reader.Tags();
                statement->readsAnything = reader.ReadsAnything();
                statement->lastsBeyond = reader.LastsBeyond();
            }
            followUps_ = followUps_ || (statement->namesItsTask && statement->maxFollowUps != 0);
            statements_.push_back(std::move(statement));
            changesBefore.push_back(changes.size());
            i += 2;
        } else if (op == "IF") {
            openIfs.push_back(protforms::mfnCondition(lineAt(i + 1)));
            i += 2;
        } else if (op == "FI") {
            if (!openIfs.empty())
                openIfs.pop_back();
            i += 1;
        } else if (op == "MERGE") {
            changes.push_back({true, 0, true, std::nullopt});
            i += 3;
        } else {
            const bool field =
                op == "ADD" || op == "DEL" || op == "REP" || op == "CHA" || op == "CHAC";
            const int tag = field ? protforms::fieldTag(lineAt(i + 1)) : 0;
            TChange change{tag == 0, tag, false, std::nullopt};
            // Under IFs only of one and the same MFN: a change of that record.
            const int mfn = openIfs.empty() ? 0 : openIfs.front();
            if (std::all_of(openIfs.begin(), openIfs.end(),
                            [mfn](int m) { return m > 0 && m == mfn; })) {
                change.literal =
                    protforms::literalChange(op, lineAt(i + 1), lineAt(i + 2), lineAt(i + 3));
                if (change.literal)
                    change.literal->Mfn = mfn;
            }
            changes.push_back(std::move(change));
            i += 5;
        }
    }
    for (std::size_t s = 0; s < statements_.size(); ++s) {
        const auto split = changes.begin() + static_cast<std::ptrdiff_t>(changesBefore[s]);
        statements_[s]->before.assign(changes.begin(), split);
        statements_[s]->after.assign(split, changes.end());
    }
}

TProtForms::~TProtForms() = default;
TProtForms::TProtForms(TProtForms &&) noexcept = default;
TProtForms &TProtForms::operator=(TProtForms &&) noexcept = default;

bool TProtForms::Writes(const std::vector<std::string> &parts) const {
    // reach[i]: the statements so far can have written parts [0, i). A
    // statement writes none of the parts, or a run of the next ones that its
    // text allows, no longer than its number of lines and holding no more
    // follow-up lines than its literals begin. The run from the latest place
    // reached (the shortest) is the one that keeps within both.
    const std::size_t count = parts.size();
    std::vector<std::size_t> followUpsBefore(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
        followUpsBefore[i + 1] = followUpsBefore[i] + (protforms::isFollowUpLine(parts[i]) ? 1 : 0);
    std::vector<char> reach(count + 1, 0);
    reach[0] = 1;
    for (const auto &statement : statements_) {
        if (!statement->readable)
            continue;
        std::vector<char> next = reach;
        long long from = -1;
        for (std::size_t j = 0; j < count; ++j) {
            if (reach[j])
                from = static_cast<long long>(j);
            if (!statement->writes(parts[j])) {
                from = -1;
                continue;
            }
            if (from < 0)
                continue;
            const auto start = static_cast<std::size_t>(from);
            const bool lines = statement->maxLines == protforms::kUnbounded ||
                               static_cast<long long>(j) + 1 - from <= statement->maxLines;
            const bool followUps = statement->maxFollowUps == protforms::kUnbounded ||
                                   followUpsBefore[j + 1] - followUpsBefore[start] <=
                                       static_cast<std::size_t>(statement->maxFollowUps);
            if (lines && followUps)
                next[j + 1] = 1;
        }
        reach = std::move(next);
    }
    return reach[count] != 0;
}

TProtForms::TVerdict TProtForms::Check(const std::vector<std::string> &parts,
                                       const TStatementLines &lines) const {
    if (std::none_of(parts.begin(), parts.end(), protforms::isFollowUpLine))
        return TVerdict::Taken;
    // The server's lines of a statement hold no empty line (its output drops
    // them), so the record's empty lines are not compared either: they
    // neither stand for a statement's line nor part its lines.
    if (std::any_of(parts.begin(), parts.end(), [](const std::string &p) { return p.empty(); })) {
        std::vector<std::string> written;
        written.reserve(parts.size());
        std::copy_if(parts.begin(), parts.end(), std::back_inserter(written),
                     [](const std::string &p) { return !p.empty(); });
        return Check(written, lines);
    }
    // A refused record is forged when no statements' texts write its lines
    // so. A taken one need not ask: each statement's run of lines found below
    // is one its text writes.
    auto refused = [&] { return Writes(parts) ? TVerdict::Unchecked : TVerdict::Forged; };
    const std::optional<std::vector<std::string>> none;
    auto linesOf = [&](std::size_t s) -> const std::optional<std::vector<std::string>> & {
        return s < lines.size() ? lines[s] : none;
    };
    // The server's own lines that hold the separator: a value put it there,
    // and the record's lines cannot be told from the statements'.
    for (std::size_t s = 0; s < statements_.size(); ++s)
        if (const auto &own = linesOf(s);
            own && std::any_of(own->begin(), own->end(), [](const std::string &line) {
                return line.find("@@@") != std::string::npos;
            }))
            return TVerdict::Forged;
    for (std::size_t s = 0; s < statements_.size(); ++s)
        if (statements_[s]->readable && !linesOf(s))
            return refused();
    // reach[i]: the statements so far wrote parts [0, i).
    const std::size_t count = parts.size();
    std::vector<char> reach(count + 1, 0);
    reach[0] = 1;
    std::vector<char> next(count + 1, 0);
    for (std::size_t s = 0; s < statements_.size(); ++s) {
        const TStatement &statement = *statements_[s];
        if (!statement.readable)
            continue;
        const std::vector<std::string> &own = *linesOf(s);
        const std::size_t n = own.size();
        if (n == 0 || statement.underIf)
            next = reach;
        else
            std::fill(next.begin(), next.end(), 0);
        const bool fits = n > 0 && n <= count &&
                          (statement.maxLines == protforms::kUnbounded ||
                           n <= static_cast<std::size_t>(statement.maxLines));
        auto run = [&parts](std::size_t i) {
            return parts.begin() + static_cast<std::ptrdiff_t>(i);
        };
        if (fits && !statement.beginsFollowUps()) {
            // Its lines may differ from the server's where they tell the
            // moment (a time, a date), and none of them can run anything: the
            // record's lines must be as many as the server's, lines its text
            // allows, and none of them a follow-up line.
            for (std::size_t i = 0; i + n <= count; ++i)
                if (reach[i] &&
                    std::all_of(run(i), run(i + n), [&statement](const std::string &part) {
                        return !protforms::isFollowUpLine(part) && statement.writes(part);
                    }))
                    next[i + n] = 1;
        } else if (fits) {
            // Exactly the server's lines, each one its text allows (asked
            // once, and only where the record holds them).
            const auto followUps = static_cast<std::size_t>(
                std::count_if(own.begin(), own.end(), protforms::isFollowUpLine));
            std::optional<bool> allowed;
            if (statement.maxFollowUps != protforms::kUnbounded &&
                followUps > static_cast<std::size_t>(statement.maxFollowUps))
                allowed = false;
            for (std::size_t i = 0; i + n <= count && allowed != false; ++i) {
                if (!reach[i] || !std::equal(own.begin(), own.end(), run(i)))
                    continue;
                if (!allowed)
                    allowed = std::all_of(own.begin(), own.end(), [&statement](const auto &line) {
                        return statement.writes(line);
                    });
                if (*allowed)
                    next[i + n] = 1;
            }
        }
        reach.swap(next);
    }
    return reach[count] ? TVerdict::Taken : refused();
}

std::vector<TProtForms::TServerFormat> TProtForms::ServerFormats(const TProtRun &run) const {
    std::vector<TServerFormat> formats;
    if (!followUps_)
        return formats;
    // The shared format of each moment (and set of changes), made when its
    // first statement comes.
    std::vector<std::size_t> shared;
    for (std::size_t s = 0; s < statements_.size(); ++s) {
        const TStatement &statement = *statements_[s];
        if (!statement.readable)
            continue;
        const auto &before = statement.before;
        const auto merge = std::find_if(before.rbegin(), before.rend(),
                                        [](const protforms::TChange &c) { return c.merge; });
        std::optional<TProtMoment> moment;
        std::vector<TLiteralChange> changes;
        if (run.SentRecord && merge != before.rend()) {
            // The record the MERGE left is the one it stored.
            if (statement.untouchedBy(merge.base(), before.end()))
                moment = TProtMoment::Merged;
        } else if (!run.SentRecord && !run.Autoinput &&
                   statement.untouchedBy(statement.after.begin(), statement.after.end())) {
            moment = TProtMoment::After;
        } else if (statement.untouchedBy(before.begin(), before.end())) {
            moment = TProtMoment::Before;
        } else if (auto literals = statement.literalsAhead(); run.AppliesLiterals && literals) {
            moment = TProtMoment::Applied;
            changes = std::move(*literals);
        }
        if (!moment)
            continue;
        auto same = [&](std::size_t at) {
            const TServerFormat &f = formats[at];
            return f.Moment == *moment && f.Changes == changes;
        };
        const auto found =
            statement.lastsBeyond ? shared.end() : std::find_if(shared.begin(), shared.end(), same);
        std::size_t at;
        if (found != shared.end()) {
            at = *found;
        } else {
            at = formats.size();
            formats.push_back({*moment, "!", {}, std::move(changes)});
            if (!statement.lastsBeyond)
                shared.push_back(at);
        }
        TServerFormat &format = formats[at];
        format.Text += (format.Statements.empty() ? "'" : ",'") + separator_ + "',#," +
                       statement.format + ",#";
        format.Statements.push_back(s);
    }
    return formats;
}

bool TProtForms::ReadServerOutput(const TServerFormat &format, const TStringList &output,
                                  TStatementLines &lines) const {
    std::vector<std::string_view> views;
    views.reserve(static_cast<std::size_t>(output.Count()));
    for (const auto &line : output)
        views.emplace_back(line.text);
    return readOutput(format, views, lines);
}

bool TProtForms::ReadServerOutput(const TServerFormat &format, std::string_view encoded,
                                  TStatementLines &lines) const {
    // Line breaks stand as the bytes 0x1F and 0x1E; the empty lines between
    // them count for nothing.
    thread_local std::vector<std::string_view> views;
    views.clear();
    std::size_t from = 0;
    for (std::size_t at = 0; at < encoded.size(); ++at)
        if (encoded[at] == '\x1E' || encoded[at] == '\x1F') {
            views.push_back(encoded.substr(from, at - from));
            from = at + 1;
        }
    views.push_back(encoded.substr(from));
    return readOutput(format, views, lines);
}

bool TProtForms::readOutput(const TServerFormat &format, std::span<const std::string_view> output,
                            TStatementLines &lines) const {
    // The output is each statement's separator line and its lines after it.
    std::size_t groups = 0;
    for (const std::string_view line : output) {
        if (line == separator_)
            ++groups;
        else if (!line.empty() && groups == 0)
            return false;
    }
    if (groups != format.Statements.size())
        return false;
    if (lines.size() < statements_.size())
        lines.resize(statements_.size());
    std::optional<std::vector<std::string>> *own = nullptr;
    std::size_t k = 0;
    for (const std::string_view line : output) {
        if (line == separator_) {
            own = &lines[format.Statements[k++]];
            own->emplace();
        } else if (!line.empty()) {
            (*own)->emplace_back(line);
        }
    }
    return true;
}

void ApplyLiteralChanges(const std::vector<TLiteralChange> &changes, TStringList &record) {
    const int mfn = GetRecordMfn(record);
    for (const TLiteralChange &change : changes) {
        if (change.Mfn != 0 && change.Mfn != mfn)
            continue;
        if (!change.Add) {
            for (int i = record.Count() - 1; i >= 4; --i)
                if (record.Objects(i) == change.Tag)
                    record.Delete(i);
        } else if (!change.Value.empty()) {
            record.AddObject(change.Value, change.Tag);
        }
    }
}
