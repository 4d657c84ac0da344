#include "common/ServerValues.h"

#include "common/Codecs.h"
#include "common/StringList.h"

#include <algorithm>

namespace {

bool isLineBreak(char c) {
    return c == '\r' || c == '\n' || c == '\x1E' || c == '\x1F';
}

TServerValue refused(std::string_view value, TValueFault fault, char offending = 0) {
    TServerValue result;
    result.Value = std::string(value);
    result.Fault = fault;
    result.Offending = offending;
    return result;
}

TServerValue accepted(std::string_view value, std::string text) {
    TServerValue result;
    result.Value = std::string(value);
    result.Text = std::move(text);
    return result;
}

// The first character of the value that cannot stand in a term, or None.
TServerValue checkTermValue(std::string_view value) {
    for (const char c : value) {
        if (c == '"')
            return refused(value, TValueFault::DoubleQuote, c);
        if (isLineBreak(c))
            return refused(value, TValueFault::LineBreak, c);
    }
    return {};
}

// The character a term's form adds inside its quotes (none for an exact term).
char formSuffix(TTermForm form) {
    switch (form) {
    case TTermForm::Exact:
        return 0;
    case TTermForm::Truncated:
        return '$';
    case TTermForm::Morphology:
        return '@';
    }
    return 0;
}

} // namespace

static TServerValue searchTermBuilt(std::string_view prefix, std::string_view value,
                                    TTermForm form) {
    if (TServerValue bad = checkTermValue(value); !bad.Ok())
        return bad;
    const bool exact = form == TTermForm::Exact;
    if (value.empty() && (!exact || prefix.empty()))
        return refused(value, TValueFault::Empty);
    if (exact && !value.empty() && (value.back() == '$' || value.back() == '@'))
        return refused(value, TValueFault::Truncation, value.back());
    if (exact && prefix.size() + value.size() >= kExactTermLimitBytes)
        return refused(value, TValueFault::TermTooLong);
    std::string text;
    text.reserve(prefix.size() + value.size() + 3);
    text += '"';
    text += prefix;
    text += value;
    if (const char suffix = formSuffix(form))
        text += suffix;
    text += '"';
    return accepted(value, std::move(text));
}

static TServerValue anyOfTermsBuilt(std::string_view prefix, const std::vector<std::string> &values,
                                    TTermForm form) {
    std::string text;
    for (const std::string &value : values) {
        TServerValue term = searchTermBuilt(prefix, value, form);
        if (!term.Ok())
            return term;
        if (!text.empty())
            text += '+';
        text += term.Text;
    }
    TServerValue result;
    result.Text = std::move(text);
    return result;
}

std::string LenientSearchTerm(std::string_view prefix, std::string_view value, TTermForm form) {
    std::string text;
    text.reserve(prefix.size() + value.size() + 3);
    text += '"';
    for (const char c : prefix)
        if (c != '"' && !isLineBreak(c))
            text += c;
    const std::size_t valueStart = text.size();
    for (const char c : value)
        if (c != '"' && !isLineBreak(c))
            text += c;
    // Nothing of the value left: no "$" or "@" that would widen it to the prefix.
    const bool nothingLeft = !value.empty() && text.size() == valueStart;
    if (const char suffix = formSuffix(form); suffix && !nothingLeft)
        text += suffix;
    text += '"';
    return text;
}

static TServerValue jobLiteralBuilt(std::string_view value) {
    for (const char c : value) {
        if (c == '\'')
            return refused(value, TValueFault::Apostrophe, c);
        if (isLineBreak(c))
            return refused(value, TValueFault::LineBreak, c);
    }
    std::string text;
    text.reserve(value.size() + 2);
    text += '\'';
    text += value;
    text += '\'';
    return accepted(value, std::move(text));
}

TServerValue JobLineValue(std::string_view value) {
    for (const char c : value)
        if (isLineBreak(c))
            return refused(value, TValueFault::LineBreak, c);
    return accepted(value, std::string(value));
}

TServerValue ServerFileName(std::string_view name) {
    if (name.empty())
        return refused(name, TValueFault::Empty);
    for (const char c : name) {
        if (isLineBreak(c))
            return refused(name, TValueFault::LineBreak, c);
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("&\\/:*?\"<>|").find(c) != std::string_view::npos)
            return refused(name, TValueFault::FileNameChar, c);
    }
    if (name == "." || name == ".." || name.front() == ' ' || name.back() == ' ' ||
        name.back() == '.')
        return refused(name, TValueFault::FileNameForm);
    return accepted(name, std::string(name));
}

QString ValueRefusalText(const TServerValue &refused, bool utf8) {
    constexpr int kShown = 80;
    QString value = utf8 ? utf8ToWide(refused.Value) : AnsiToWide(refused.Value);
    for (QChar &c : value)
        if (c.unicode() < 0x20)
            c = QChar(u' ');
    if (value.size() > kShown)
        value = value.left(kShown) + QStringLiteral("…");

    QString why;
    switch (refused.Fault) {
    case TValueFault::None:
        return {};
    case TValueFault::Empty:
        why = QStringLiteral("значение пусто");
        break;
    case TValueFault::DoubleQuote:
        why = QStringLiteral("двойная кавычка (\") не может стоять в поисковом термине");
        break;
    case TValueFault::Apostrophe:
        why = QStringLiteral("апостроф (') не может стоять в литерале задания");
        break;
    case TValueFault::LineBreak:
        why = QStringLiteral("значение содержит перевод строки");
        break;
    case TValueFault::Truncation:
        why = refused.Offending == '@'
                  ? QStringLiteral("знак \"@\" в конце сделал бы поиск по словоформам")
                  : QStringLiteral("знак \"$\" в конце сделал бы термин усечённым");
        break;
    case TValueFault::TermTooLong:
        why = QStringLiteral("термин длиной от %1 байт нашёл бы и более длинные значения с тем "
                             "же началом")
                  .arg(kExactTermLimitBytes);
        break;
    case TValueFault::Delimiter:
        why = QStringLiteral("знак \"%1\" закончил бы значение раньше времени")
                  .arg(QChar(QLatin1Char(refused.Offending)));
        break;
    case TValueFault::FormatQuery:
        why = QStringLiteral("запрос не состоит из целых терминов в кавычках, как их пишет формат");
        break;
    case TValueFault::FileNameChar:
        why = refused.Offending >= 0x20
                  ? QStringLiteral("знак \"%1\" не может стоять в имени файла")
                        .arg(QChar(QLatin1Char(refused.Offending)))
                  : QStringLiteral("управляющий знак не может стоять в имени файла");
        break;
    case TValueFault::FileNameForm:
        why = QStringLiteral("недопустимое имя файла");
        break;
    case TValueFault::NotText:
        why = QStringLiteral("его байты не текст в UTF-8 или в нём знак вне кодовой страницы 1251");
        break;
    }
    return QStringLiteral("Значение \"%1\" не передано серверу: %2.").arg(value, why);
}

static TServerValue prefixTermsBuilt(std::string_view prefix) {
    if (TServerValue bad = checkTermValue(prefix); !bad.Ok())
        return bad;
    if (prefix.empty())
        return refused(prefix, TValueFault::Empty);
    return accepted(prefix, '"' + std::string(prefix) + "$\"");
}

namespace {

// Where one literal of a format ends and the next begins, in literalText's
// marked text: a value of the record may stand there.
constexpr char kLiteralEnd = '\0';

// The characters of a format's literals, in order; everything else of the
// text (field references, functions, the values they give) is left out. With
// `marked`, each literal is followed by kLiteralEnd.
std::string literalText(std::string_view format, bool marked = false) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char delimiter = format[i];
        if (delimiter == '!') {
            if (++i >= format.size())
                break;
            delimiter = format[i];
        } else if (std::string_view("'\"|`").find(delimiter) == std::string_view::npos) {
            continue;
        }
        const std::size_t end = format.find(delimiter, i + 1);
        const std::size_t stop = end == std::string_view::npos ? format.size() : end;
        out.append(format.substr(i + 1, stop - i - 1));
        if (marked)
            out += kLiteralEnd;
        i = stop;
    }
    return out;
}

template <class List> void addOnce(List &list, std::string_view item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.emplace_back(item);
}

// What the literals write at the start of a term that a value completes: the
// text after an opening quote up to the end of its literal; where no quote is
// written, the text before the first value. A term its literal closes holds
// no value and gives none.
void addTermStarts(TFormatQueryShape &shape, std::string_view marked) {
    if (marked.find('"') == std::string_view::npos) {
        if (const std::size_t end = marked.find(kLiteralEnd); end != std::string_view::npos)
            addOnce(shape.TermStarts, marked.substr(0, end));
        return;
    }
    bool open = false;
    for (std::size_t at = marked.find('"'); at != std::string_view::npos;
         at = marked.find('"', at + 1)) {
        open = !open;
        if (!open)
            continue;
        const std::size_t end = marked.find_first_of(std::string_view("\"\0", 2), at + 1);
        if (end == std::string_view::npos || marked[end] == kLiteralEnd)
            addOnce(shape.TermStarts, marked.substr(at + 1, end - at - 1));
    }
}

// An operator between two quoted terms: its letter ("F" for "(F)") and length, or 0.
std::pair<char, std::size_t> operatorAt(std::string_view text, std::size_t at) {
    if (at < text.size() && std::string_view("+*^").find(text[at]) != std::string_view::npos)
        return {text[at], 1};
    if (text.substr(at, 3) == "(F)" || text.substr(at, 3) == "(f)")
        return {'F', 3};
    return {0, 0};
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

// The shape of literals as literalText marks them.
void addShape(TFormatQueryShape &shape, std::string_view marked) {
    addTermStarts(shape, marked);
    std::string text(marked);
    text.erase(std::remove(text.begin(), text.end(), kLiteralEnd), text.end());
    const std::string_view literals = text;
    const auto quotes = static_cast<int>(std::count(literals.begin(), literals.end(), '"'));
    shape.QuotesTerms = shape.QuotesTerms || quotes > 0;
    shape.MaxTerms = std::max(shape.MaxTerms, (quotes + 1) / 2);
    const bool endsWith = !literals.empty();
    shape.Truncation = shape.Truncation || literals.find("$\"") != std::string_view::npos ||
                       (endsWith && literals.back() == '$');
    shape.Morphology = shape.Morphology || literals.find("@\"") != std::string_view::npos ||
                       (endsWith && literals.back() == '@');
    // Every second quote closes a term; what stands before the next one joins them.
    std::size_t close = literals.find('"');
    while (close != std::string_view::npos) {
        close = literals.find('"', close + 1);
        if (close == std::string_view::npos)
            break;
        const std::size_t open = literals.find('"', close + 1);
        if (open == std::string_view::npos)
            break;
        const std::size_t from = skipBlanks(literals, close + 1);
        const auto [op, length] = operatorAt(literals, from);
        if (op && skipBlanks(literals, from + length) == open &&
            shape.Operators.find(op) == std::string::npos)
            shape.Operators += op;
        close = open;
    }
}

// A statement line without the blanks around it.
std::string_view trimmedLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

} // namespace

TFormatQueryShape FormatQueryShape(std::string_view formatText) {
    TFormatQueryShape shape;
    addShape(shape, literalText(formatText, true));
    return shape;
}

TFormatQueryShape TaskQueryShape(const TStringList &jobLines) {
    constexpr std::string_view kQuery = "QUERY=";
    TFormatQueryShape shape;
    for (int i = 0; i + 1 < jobLines.Count(); ++i) {
        if (asciiUpperCase(trimmedLine(jobLines[i])) != "PROT")
            continue;
        const std::string literals = literalText(jobLines[i + 1], true);
        for (std::size_t at = literals.find(kQuery); at != std::string::npos;
             at = literals.find(kQuery, at + 1)) {
            const std::size_t from = at + kQuery.size();
            addShape(shape,
                     std::string_view(literals).substr(from, literals.find('%', from) - from));
        }
        for (const std::string_view name : kTaskParamNames)
            for (std::size_t at = literals.find(name); at != std::string::npos;
                 at = literals.find(name, at + 1)) {
                std::string_view before = std::string_view(literals).substr(0, at);
                while (!before.empty() && before.back() == kLiteralEnd)
                    before.remove_suffix(1);
                if (before.empty() || before.back() == '%' || before.ends_with("LINKCORR")) {
                    addOnce(shape.TaskParams, name);
                    break;
                }
            }
    }
    return shape;
}

// A term ending in "$" or "@" whose rest is nothing or only what the format
// writes before its value: no value made it, and it would cover every term
// that begins so.
static bool coversAll(std::string_view body, const TFormatQueryShape &shape) {
    return body.empty() || std::find(shape.TermStarts.begin(), shape.TermStarts.end(), body) !=
                               shape.TermStarts.end();
}

static TServerValue formatQueryBuilt(std::string_view query, const TFormatQueryShape &shape) {
    const std::size_t first = query.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return refused(query, TValueFault::Empty);
    const std::string_view text = query.substr(first, query.find_last_not_of(' ') - first + 1);
    if (!shape.QuotesTerms) {
        // The format writes its term without quotes: quoted here as any value.
        std::string_view value = text;
        TTermForm form = TTermForm::Exact;
        if (shape.Truncation && value.back() == '$')
            form = TTermForm::Truncated;
        else if (shape.Morphology && value.back() == '@')
            form = TTermForm::Morphology;
        if (form != TTermForm::Exact) {
            value.remove_suffix(1);
            if (coversAll(value, shape))
                return refused(query, TValueFault::Empty);
        }
        TServerValue term = searchTermBuilt({}, value, form);
        term.Value = std::string(query);
        return term;
    }
    int terms = 0;
    for (std::size_t at = 0;;) {
        if (text[at] != '"')
            return refused(query, TValueFault::FormatQuery, text[at]);
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string_view::npos)
            return refused(query, TValueFault::FormatQuery, '"');
        const std::string_view term = text.substr(at + 1, end - at - 1);
        if (term.empty() || ++terms > shape.MaxTerms)
            return refused(query, TValueFault::FormatQuery);
        if (std::any_of(term.begin(), term.end(), isLineBreak))
            return refused(query, TValueFault::LineBreak);
        const char last = term.back();
        if ((last == '$' && !shape.Truncation) || (last == '@' && !shape.Morphology))
            return refused(query, TValueFault::Truncation, last);
        const bool exact = last != '$' && last != '@';
        if (!exact && coversAll(term.substr(0, term.size() - 1), shape))
            return refused(query, TValueFault::Empty);
        if (exact && term.size() >= kExactTermLimitBytes)
            return refused(query, TValueFault::TermTooLong);
        at = skipBlanks(text, end + 1);
        if (at == text.size())
            break;
        const auto [op, length] = operatorAt(text, at);
        if (!op || shape.Operators.find(op) == std::string::npos)
            return refused(query, TValueFault::FormatQuery, text[at]);
        at = skipBlanks(text, at + length);
        if (at == text.size())
            return refused(query, TValueFault::FormatQuery);
    }
    return accepted(query, std::string(text));
}

// The one place that makes the builders' own result types.
struct TValueBuilders {
    static TSearchTermValue term(TServerValue built) { return TSearchTermValue(std::move(built)); }
    static TJobLiteralValue literal(TServerValue built) {
        return TJobLiteralValue(std::move(built));
    }
};

TSearchTermValue SearchTerm(std::string_view prefix, std::string_view value, TTermForm form) {
    return TValueBuilders::term(searchTermBuilt(prefix, value, form));
}

TSearchTermValue SearchTermFromAnsi(std::string_view prefix, std::string_view value,
                                    TTermForm form) {
    TServerValue term = searchTermBuilt(AnsiToUtf8Text(prefix), AnsiToUtf8Text(value), form);
    term.Value = std::string(value);
    return TValueBuilders::term(std::move(term));
}

TSearchTermValue AnyOfTerms(std::string_view prefix, const std::vector<std::string> &values,
                            TTermForm form) {
    return TValueBuilders::term(anyOfTermsBuilt(prefix, values, form));
}

TSearchTermValue PrefixTerms(std::string_view prefix) {
    return TValueBuilders::term(prefixTermsBuilt(prefix));
}

TSearchTermValue FormatQuery(std::string_view query, const TFormatQueryShape &shape) {
    return TValueBuilders::term(formatQueryBuilt(query, shape));
}

TJobLiteralValue JobLiteral(std::string_view value) {
    return TValueBuilders::literal(jobLiteralBuilt(value));
}

TServerValue FormatLiteral(std::string_view value) {
    for (const char c : value)
        if (isLineBreak(c))
            return refused(value, TValueFault::LineBreak, c);
    std::string text = "'";
    for (const char c : value)
        text += c == '\'' ? std::string("'`'`'") : std::string(1, c);
    text += '\'';
    return accepted(value, std::move(text));
}
