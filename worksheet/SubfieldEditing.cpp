#include "worksheet/SubfieldEditing.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"

#include <algorithm>

namespace {

// One "^" + code + value part of a UTF-8 field text.
struct TFieldPart {
    std::string Code; // one UTF-8 character
    std::string Raw;  // the part as written, "^" included
};

std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

void splitField(const std::string &text, std::string &introduction,
                std::vector<TFieldPart> &parts) {
    std::size_t mark = text.find('^');
    introduction = text.substr(0, mark);
    while (mark != std::string::npos) {
        const std::size_t next = text.find('^', mark + 1);
        TFieldPart part;
        part.Raw = text.substr(mark, next == std::string::npos ? std::string::npos : next - mark);
        if (part.Raw.size() > 1)
            part.Code =
                part.Raw.substr(1, std::min(utf8Length(static_cast<unsigned char>(part.Raw[1])),
                                            part.Raw.size() - 1));
        parts.push_back(std::move(part));
        mark = next;
    }
}

std::string firstLine(const TStringList &lines) {
    if (lines.Count() == 0)
        return {};
    std::string line = DecodeLineBreaks(lines[0]);
    const std::size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

} // namespace

std::string SubfieldRowValue(const std::string &fieldText, const std::string &code) {
    if (code == "*")
        return fieldText.substr(0, fieldText.find('^'));
    if (code.empty())
        return {};
    return GetSubfield(fieldText, AnsiToUtf8Text(code));
}

TUnclaimedParts UnclaimedSubfields(const std::vector<std::string> &codes,
                                   const std::string &original) {
    TUnclaimedParts result;
    std::string introduction;
    std::vector<TFieldPart> parts;
    splitField(original, introduction, parts);
    std::vector<bool> claimed(parts.size(), false);
    bool starRow = false;
    for (const std::string &code : codes) {
        if (code == "*") {
            starRow = true;
            continue;
        }
        if (code.empty())
            continue;
        // The subfield the row shows: upper case first, as GetSubfield seeks it.
        for (const std::string &wanted :
             {AnsiToUtf8Text(cp1251UpperCase(code)), AnsiToUtf8Text(cp1251LowerCase(code))}) {
            const auto it = std::find_if(parts.begin(), parts.end(),
                                         [&](const TFieldPart &p) { return p.Code == wanted; });
            if (it != parts.end()) {
                claimed[static_cast<std::size_t>(it - parts.begin())] = true;
                break;
            }
        }
    }
    if (!starRow)
        result.Introduction = introduction;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!claimed[i])
            result.Subfields += parts[i].Raw;
    }
    return result;
}

std::string BuildFieldFromRows(const TSubfieldWorksheet &worksheet,
                               const std::vector<std::string> &values,
                               const std::string &original) {
    std::vector<std::string> codes;
    for (int r = 0; r < worksheet.RowCount(); ++r)
        codes.push_back(worksheet.Entry(r, kSubfieldCode));
    // Emptying every row empties the field, whatever it held besides.
    if (std::all_of(values.begin(), values.end(), [](const std::string &v) { return v.empty(); }))
        return {};
    const TUnclaimedParts kept = UnclaimedSubfields(codes, original);
    std::string introduction = kept.Introduction;
    std::string body;
    for (int r = 0; r < worksheet.RowCount() && r < static_cast<int>(values.size()); ++r) {
        const std::string &value = values[static_cast<std::size_t>(r)];
        if (value.empty())
            continue;
        if (codes[static_cast<std::size_t>(r)] == "*")
            introduction = value;
        else
            body += "^" + AnsiToUtf8Text(codes[static_cast<std::size_t>(r)]) + value;
    }
    return introduction + body + kept.Subfields;
}

void StoreFieldOccurrence(TStringList &record, int fieldTag, int occurrence,
                          const std::string &text) {
    const int n = FindFieldOccurrence(record, fieldTag, occurrence);
    const int count = CountFieldOccurrences(record, fieldTag);
    if (n > 0) {
        if (text.empty() && count < 2)
            SetFieldValue(record, n, text);
        else
            ReplaceFieldValue(record, n, text);
    } else if (!text.empty() || count > 0) {
        AddField(record, fieldTag, -1, text);
    }
}

std::string LibrarySubfieldDefault(const TStringList &record, const std::string &database,
                                   const std::string &defaultText) {
    if (defaultText.empty())
        return {};
    TStringList lines;
    const int result = defaultText[0] == '@'
                           ? FormatRecordByFile(record, database, defaultText.substr(1), lines)
                           : FormatRecordLocal(record, database, defaultText, lines);
    if (result != 0)
        return AnsiToUtf8Text(defaultText);
    return firstLine(lines);
}

std::string RunModeFormat(const TStringList &record, const std::string &database,
                          const std::string &format, const std::string &currentValue) {
    TStringList copy = record;
    if (!currentValue.empty())
        AddField(copy, 1001, -1, currentValue);
    TStringList lines;
    const int result =
        !format.empty() && format[0] == '@'
            ? FormatRecordByFile(std::as_const(copy), database, format.substr(1), lines)
            : FormatRecordLocal(std::as_const(copy), database, format, lines);
    if (result != 0)
        return {};
    return Utf8ToAnsiText(firstLine(lines));
}

QRect SubfieldPromptGeometry(const QRect &cell, int gridClientWidth, int formClientHeight,
                             int choiceWindowWidth) {
    const int x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    int left = 0, width = 0;
    if (w < 246) {
        if (gridClientWidth > 244) {
            width = 245;
            left = gridClientWidth - 245;
        } else {
            width = gridClientWidth;
        }
    } else {
        left = x;
        width = std::min(w, choiceWindowWidth - 16);
    }
    int top = 0, height = 0;
    if (formClientHeight - y - h < y) {
        height = y > 162 ? 163 : y;
        top = y - height;
    } else {
        top = y + h;
        height = top + 163 < formClientHeight ? 163 : formClientHeight - top;
    }
    return QRect(left, top, width, height);
}

QRect TablePromptGeometry(const QRect &cell, int formClientWidth, int formClientHeight) {
    const int x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    int left = 0, width = 0;
    if (formClientWidth - x < x + w) {
        width = x + w < 276 ? x + w : 275;
        left = x + w - width;
    } else {
        left = x;
        width = x + 275 < formClientWidth ? 275 : formClientWidth - x;
    }
    int top = 0, height = 0;
    if (formClientHeight - y - h < y) {
        height = y > 162 ? 163 : y;
        top = y - height;
    } else {
        top = y + h;
        height = y + h + 163 < formClientHeight ? 163 : formClientHeight - y - h;
    }
    return QRect(left, top, width, height);
}
