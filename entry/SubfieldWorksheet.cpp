/*
 * Loads a subfield worksheet from its file lines into ten-entry rows with a protection flag for
 * each, and serves the row operations of the subfield editor. ParseSubfieldWorksheet must succeed
 * before Entry or Mode are used, since they index Lines without a check. Defaults run through the
 * local formatter, occurrences are stored and read by tag and number, and SpreadSubfieldAnswer
 * splits a tool's answer over the rows by their codes.
 */
#include "entry/SubfieldWorksheet.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"

int TSubfieldWorksheet::Mode(int r) const {
    // Reads the mode after the parser has stripped any leading "!", so a protected row still
    // yields its number.
    return StrToIntOrZero(Entry(r, kSubfieldMode));
}

bool ParseSubfieldWorksheet(const TStringList &text, TSubfieldWorksheet &worksheet,
                            QString &error) {
    worksheet.Lines.Clear();
    worksheet.Protected.clear();
    error.clear();
    int rows = 0;
    if (text.Count() == 0) {
        error = QStringLiteral("Файл пуст");
        return false;
    }
    // Trailing blanks are trimmed before the number is read; a negative count is refused.
    if (!tryStrToInt(TrimRightBlanks(text[0]), rows) || rows < 0) {
        error = QStringLiteral("Число строк не является числом: \"%1\"")
                    .arg(AnsiToWide(TrimRightBlanks(text[0])));
        return false;
    }
    // The count is checked against the lines there before anything is built
    // from it: only the empty entries at the very end may be missing.
    const long long announced = 1 + static_cast<long long>(rows) * kSubfieldLineEntries;
    if (announced > text.Count() + kSubfieldLineEntries - 1) {
        error = QStringLiteral("Объявлено строк подполей: %1, а в файле их %2")
                    .arg(rows)
                    .arg((text.Count() - 1 + kSubfieldLineEntries - 1) / kSubfieldLineEntries);
        return false;
    }
    // A row without a subfield code could hold nothing: what the user typed
    // into it would be lost without a word.
    for (int r = 0; r < rows; ++r) {
        const int line = 1 + r * kSubfieldLineEntries;
        // The code line of each row must hold more than blanks, or the load fails before anything
        // is built.
        if (line >= text.Count() || TrimRightBlanks(text[line]).empty()) {
            error = QStringLiteral("Строка %1 без кода подполя").arg(r + 1);
            return false;
        }
    }
    worksheet.Lines.Reserve(rows * kSubfieldLineEntries);
    worksheet.Protected.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        bool isProtected = false;
        for (int e = 0; e < kSubfieldLineEntries; ++e) {
            const int line = 1 + r * kSubfieldLineEntries + e;
            // Entries missing at the end are filled in as empty strings so every row has all ten.
            std::string entry = line < text.Count() ? text[line] : std::string();
            // Only the mode entry's leading "!" marks the row protected; it is removed from the
            // stored entry.
            if (e == kSubfieldMode && !entry.empty() && entry[0] == '!') {
                isProtected = true;
                entry.erase(0, 1);
            }
            worksheet.Lines.Append(std::move(entry));
        }
        worksheet.Protected.push_back(isProtected);
    }
    return true;
}

bool ParseSubfieldWorksheet(const TStringList &text, TSubfieldWorksheet &worksheet) {
    QString error;
    return ParseSubfieldWorksheet(text, worksheet, error);
}

namespace {

std::string firstOutputLine(const TStringList &lines) {
    if (lines.Count() == 0)
        return {};
    // Line breaks are decoded and the text is cut at the first CR or LF, e.g. "abc", CR, LF, "def"
    // gives "abc".
    std::string line = DecodeLineBreaks(lines[0]);
    const std::size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

} // namespace

std::string RunSubfieldDefault(TStringList &record, const std::string &database, int fieldTag,
                               const std::string &defaultText, bool &applied) {
    applied = false;
    if (defaultText.empty())
        return {};
    TStringList lines;
    // A plain format counts as applied even when it fails; the row then shows the default text
    // itself, converted to UTF-8.
    if (defaultText[0] != '@') {
        applied = true;
        if (FormatRecordLocal(record, database, defaultText, lines) != 0)
            return AnsiToUtf8Text(defaultText);
        return firstOutputLine(lines);
    }
    const std::string format = defaultText.substr(1);
    // The appended field stays in the record whether the format then succeeds or not.
    AddField(record, fieldTag, -1, AnsiToUtf8Text(format));
    if (FormatRecordLocal(record, database, format, lines) != 0)
        return {};
    applied = true;
    return firstOutputLine(lines);
}

void StoreSubfieldOccurrence(TStringList &record, int fieldTag, int occurrence,
                             const std::string &text) {
    const int n = FindFieldOccurrence(record, fieldTag, occurrence);
    // An existing occurrence is overwritten even with empty text; only a missing one needs text to
    // be added.
    if (n > 0)
        SetFieldValue(record, n, text);
    else if (!text.empty())
        AddField(record, fieldTag, -1, text);
}

std::string SubfieldOccurrenceText(const TStringList &record, int fieldTag, int occurrence) {
    const int n = FindFieldOccurrence(record, fieldTag, occurrence);
    return n > 0 ? GetFieldValue(record, n, "") : std::string();
}

std::vector<int> SpreadSubfieldAnswer(const TSubfieldWorksheet &worksheet,
                                      std::vector<std::string> &values, int currentRow,
                                      std::string answer) {
    std::vector<int> changed;
    values.resize(worksheet.RowCount());
    // Rows are handled in order, and each claimed subfield leaves the answer, so later rows and
    // the current row see only what remains.
    for (int r = 0; r < worksheet.RowCount(); ++r) {
        const std::string &ansiCode = worksheet.Entry(r, kSubfieldCode);
        if (ansiCode.empty() || ansiCode == "*")
            continue;
        const std::string code = AnsiToUtf8Text(ansiCode);
        const std::string lower = AnsiToUtf8Text(cp1251LowerCase(ansiCode));
        const std::string upper = AnsiToUtf8Text(cp1251UpperCase(ansiCode));
        // Both the lower- and upper-case form of the code are looked for after "^", so "^a" and
        // "^A" both match.
        if (answer.find("^" + lower) == std::string::npos &&
            answer.find("^" + upper) == std::string::npos)
            continue;
        values[r] = GetSubfieldMy(answer, code);
        answer = DeleteSubfieldMy(answer, code);
        changed.push_back(r);
    }
    // The remainder replaces the current row's value only when it is not empty and the row index
    // is in range.
    if (!answer.empty() && currentRow >= 0 && currentRow < worksheet.RowCount()) {
        values[currentRow] = answer;
        changed.push_back(currentRow);
    }
    return changed;
}
