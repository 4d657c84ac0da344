#include "entry/EditMask.h"

#include <string_view>

namespace {

// The mask editor's own characters, which a literal of the worksheet mask
// must escape.
bool isInputMaskSpecial(char c) {
    return std::string_view("AaNnXx9D0d#HhBb><!;\\[]{}").find(c) != std::string_view::npos;
}

} // namespace

TEditMask ConvertEditMask(const std::string &mask) {
    TEditMask result;
    std::string body = mask;
    char blank = '_';
    const std::size_t first = mask.find(';');
    if (first != std::string::npos) {
        body = mask.substr(0, first);
        const std::size_t second = mask.find(';', first + 1);
        const std::string save = mask.substr(first + 1, second - first - 1);
        result.SaveLiterals = save != "0";
        if (second != std::string::npos && second + 1 < mask.size())
            blank = mask[second + 1];
    }
    std::string &out = result.InputMask;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        auto literal = [&](char ch) {
            if (isInputMaskSpecial(ch))
                out += '\\';
            out += ch;
            result.Literal.push_back(true);
        };
        auto slot = [&](char ch) {
            out += ch;
            result.Literal.push_back(false);
        };
        switch (c) {
        case 'L':
            slot('A');
            break;
        case 'l':
            slot('a');
            break;
        case 'A':
            slot('N');
            break;
        case 'a':
            slot('n');
            break;
        case 'C':
            slot('X');
            break;
        case 'c':
            slot('x');
            break;
        case '0':
            slot('9');
            break;
        case '9':
            slot('0');
            break;
        case '#':
            slot('#');
            break;
        case '!':
            break;
        case '>':
            if (i + 1 < body.size() && body[i + 1] == '<') {
                out += '!';
                ++i;
            } else {
                out += '>';
            }
            break;
        case '<':
            if (i + 1 < body.size() && body[i + 1] == '>') {
                out += '!';
                ++i;
            } else {
                out += '<';
            }
            break;
        case '_':
            literal(' ');
            break;
        case '\\':
            if (i + 1 < body.size())
                literal(body[++i]);
            break;
        default:
            literal(c);
            break;
        }
    }
    out += ';';
    out += blank == ' ' ? ' ' : blank;
    return result;
}

std::string MaskedValue(const TEditMask &mask, const std::string &text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!mask.SaveLiterals && i < mask.Literal.size() && mask.Literal[i])
            continue;
        value += text[i];
    }
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}
