#include "common/ServerValues.h"

#include "common/Codecs.h"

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

TServerValue SearchTerm(std::string_view prefix, std::string_view value, TTermForm form) {
    if (TServerValue bad = checkTermValue(value); !bad.Ok())
        return bad;
    const bool exact = form == TTermForm::Exact;
    if (value.empty() && (!exact || prefix.empty()))
        return refused(value, TValueFault::Empty);
    if (exact && !value.empty() && value.back() == '$')
        return refused(value, TValueFault::Truncation, '$');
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

TServerValue AnyOfTerms(std::string_view prefix, const std::vector<std::string> &values,
                        TTermForm form) {
    std::string text;
    for (const std::string &value : values) {
        TServerValue term = SearchTerm(prefix, value, form);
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
    for (const char c : value)
        if (c != '"' && !isLineBreak(c))
            text += c;
    if (const char suffix = formSuffix(form))
        text += suffix;
    text += '"';
    return text;
}

TServerValue JobLiteral(std::string_view value) {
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
        why = QStringLiteral("знак \"$\" в конце сделал бы термин усечённым");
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
    }
    return QStringLiteral("Значение \"%1\" не передано серверу: %2.").arg(value, why);
}

TServerValue PrefixTerms(std::string_view prefix) {
    if (TServerValue bad = checkTermValue(prefix); !bad.Ok())
        return bad;
    if (prefix.empty())
        return refused(prefix, TValueFault::Empty);
    return accepted(prefix, '"' + std::string(prefix) + "$\"");
}
