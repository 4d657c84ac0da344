#include "worksheet/WorksheetFile.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "worksheet/TextHelpers.h"

namespace {

int numberOrZero(const std::string &text) {
    int value = 0;
    return tryStrToInt(text, value) ? value : 0;
}

bool isNumber(const std::string &text) {
    int value = 0;
    return tryStrToInt(text, value);
}

// Field lines begin after the 2a + 1 head lines and the lines of the pages before.
int fieldLinesOfPage(const TStringList &lines, int pageCount, int page) {
    int start = 2 * pageCount + 1;
    for (int j = 0; j < page; ++j)
        start += 10 * numberOrZero(lines[1 + pageCount + j]);
    return start;
}

} // namespace

int TWorksheet::PageLineCount(int page) const {
    return numberOrZero(Lines[page]);
}
int TWorksheet::InputMode(int line) const {
    return numberOrZero(Entry(line, 4));
}
int TWorksheet::Tag(int line) const {
    return numberOrZero(Entry(line, 0));
}
bool TWorksheet::Repeatable(int line) const {
    return numberOrZero(Entry(line, 2)) != 0;
}
bool TWorksheet::LinkedData(int line) const {
    return Tag(line) < 0 || Entry(line, 4) == "99";
}

int ExpandPageIncludes(TStringList &lines, const TWorksheetReader &read) {
    if (lines.IsEmpty())
        return 0;
    for (int attempt = 0; attempt < kMaxIncludes; ++attempt) {
        const int a = numberOrZero(lines[0]);
        int page = -1;
        for (int j = 0; j < a; ++j) {
            const std::string &name = lines[1 + j];
            if (name.size() > 1 && name[0] == '@' && numberOrZero(lines[1 + a + j]) == 0) {
                page = j;
                break;
            }
        }
        if (page < 0)
            return 0;
        const std::string name = lines[1 + page].substr(1);
        TStringList included;
        if (!read(name, included) || included.IsEmpty()) {
            msgbox::show({MessageCaption(140, false),
                          QStringLiteral("No resourse ") + AnsiToWide(name) + QStringLiteral(".WS"),
                          msgbox::Warning, msgbox::Ok, msgbox::Ok});
            lines.Delete(1 + a + page);
            lines.Delete(1 + page);
            lines.Put(0, std::to_string(a - 1));
            continue;
        }
        const int m = numberOrZero(included[0]);
        // Field lines first, where the include page's lines would begin.
        int at = fieldLinesOfPage(lines, a, page);
        for (int i = 2 * m + 1; i < included.Count(); ++i)
            lines.Insert(at++, included[i]);
        // Then the counts, then the names (the names lie before the counts).
        lines.Delete(1 + a + page);
        for (int i = 0; i < m; ++i)
            lines.Insert(1 + a + page + i, included[1 + m + i]);
        lines.Delete(1 + page);
        for (int i = 0; i < m; ++i)
            lines.Insert(1 + page + i, included[1 + i]);
        lines.Put(0, std::to_string(a + m - 1));
    }
    // Includes left after the last attempt stay as empty pages.
    const int a = numberOrZero(lines[0]);
    int left = 0;
    for (int j = 0; j < a; ++j)
        if (lines[1 + j].size() > 1 && lines[1 + j][0] == '@' &&
            numberOrZero(lines[1 + a + j]) == 0)
            ++left;
    return left;
}

bool BuildWorksheet(TStringList lines, const TWorksheetReader &read, const TIniFile *ini,
                    TWorksheet &worksheet, QString &error) {
    worksheet.Clear();
    error.clear();
    int n = 0;
    if (!lines.IsEmpty()) {
        if (ExpandPageIncludes(lines, read) > 0)
            msgbox::show({MessageCaption(140, false),
                          QStringLiteral("Рабочий лист включает другие листы более %1 раз: "
                                         "остальные включения пропущены")
                              .arg(kMaxIncludes),
                          msgbox::Warning, msgbox::Ok, msgbox::Ok});
        if (!tryStrToInt(lines[0], n) || n < 0) {
            error = QStringLiteral("Число страниц рабочего листа не является числом: \"%1\"")
                        .arg(AnsiToWide(lines[0]));
            return false;
        }
        lines.Delete(0);
    }
    if (lines.Count() < 2 * n) {
        error = QStringLiteral("Рабочий лист короче своего заголовка");
        return false;
    }
    for (int i = n - 1; i >= 0; --i) {
        worksheet.Pages.Insert(0, lines[i]);
        lines.Delete(i);
    }
    lines.Insert(n, "0");
    int next = n + 1;
    for (int p = 0; p <= n; ++p) {
        int count = 0;
        if (!tryStrToInt(lines[p], count) || count < 0) {
            error = QStringLiteral("Число строк страницы \"%1\" не является числом: \"%2\"")
                        .arg(AnsiToWide(worksheet.Pages[p]), AnsiToWide(lines[p]));
            worksheet.Clear();
            return false;
        }
        lines.PutObject(p, next);
        next += 10 * count;
    }
    // Only the regular lines are in the file; the free page has none yet.
    const int end = lines.Objects(n);
    // Empty entries at the very end of a file may be lost on the way: they
    // are put back; a file short of more than that is broken.
    if (lines.Count() < end && lines.Count() + 10 > end)
        while (lines.Count() < end)
            lines.Append("");
    if (lines.Count() < end) {
        error = QStringLiteral("Рабочий лист обрывается: не хватает строк полей");
        worksheet.Clear();
        return false;
    }
    while (lines.Count() > end)
        lines.Delete(lines.Count() - 1);
    for (int line = n + 1; line + 10 <= end; line += 10) {
        if (!isNumber(lines[line]) || !isNumber(lines[line + 2])) {
            error = QStringLiteral("Метка или признак повторяемости поля \"%1\" не являются "
                                   "числом: \"%2\", \"%3\"")
                        .arg(AnsiToWide(lines[line + 1]), AnsiToWide(lines[line]),
                             AnsiToWide(lines[line + 2]));
            worksheet.Clear();
            return false;
        }
        std::string def = lines[line + 8];
        if (def.size() > 1 && def[0] == '@' && def.find(',') != std::string::npos) {
            def.erase(0, 1);
            const std::size_t c1 = def.find(',');
            const std::string section = def.substr(0, c1);
            std::string key, fallback;
            const std::size_t c2 = def.find(',', c1 + 1);
            if (c2 != std::string::npos) {
                key = def.substr(c1 + 1, c2 - c1 - 1);
                fallback = def.substr(c2 + 1);
            }
            lines.Put(line + 8,
                      ini && !key.empty() ? ini->ReadString(section, key, fallback) : fallback);
        }
        std::string mode = lines[line + 4];
        if (!mode.empty() && mode[0] == '!') {
            mode.erase(0, 1);
            lines.Put(line + 4, mode);
            lines.PutObject(line + 4, 1);
        }
        // A negative tag is linked data as well, kept like mode 99.
        if (mode == "99" || numberOrZero(lines[line]) < 0) {
            lines.PutObject(line + 4, 1);
            lines.Put(line + 2, "0");
            lines.Put(line + 8, "");
            lines.Put(line + 9, "");
        }
    }
    worksheet.Pages.PutObject(0, 0);
    worksheet.Lines = std::move(lines);
    return true;
}

void BuildFreeFieldsPage(TWorksheet &worksheet, const TStringList &record) {
    const int n = worksheet.PageCount();
    const int first = worksheet.Lines.Objects(n);
    const int oldCount = worksheet.PageLineCount(n);
    for (int i = 0; i < 10 * oldCount && first < worksheet.Lines.Count(); ++i)
        worksheet.Lines.Delete(first);
    TStringList known;
    known.SetCaseSensitive(true);
    for (int line = n + 1; line < first; line += 10)
        known.Append(worksheet.Lines[line]);
    int added = 0;
    for (int f = 1; f <= GetFieldCount(record); ++f) {
        const std::string tag = std::to_string(GetFieldTag(record, f));
        if (known.IndexOf(tag) >= 0)
            continue;
        known.Append(tag);
        for (const char *entry : {"", "", "0", "0", "0", "", "", "", "", ""})
            worksheet.Lines.Append(entry);
        const int at = first + 10 * added;
        worksheet.Lines.Put(at, tag);
        worksheet.Lines.Put(at + 1, tag);
        ++added;
    }
    worksheet.Lines.Put(n, std::to_string(added));
    worksheet.Lines.PutObject(n, first);
}

std::string RowMarkKey(const TWorksheet &worksheet, int line, const QString &number) {
    return worksheet.Entry(line, 0) + "_" +
           (number.isEmpty() ? std::string("1") : number.toStdString());
}

std::vector<TPageRow> PageRows(const TWorksheet &worksheet, int page, const TStringList &record,
                               const TStringList &markedFields) {
    std::vector<TPageRow> rows;
    const int count = worksheet.PageLineCount(page);
    for (int i = 0; i < count; ++i) {
        const int line = worksheet.LineIndex(page, i);
        const int tag = worksheet.Tag(line);
        const bool repeatable = worksheet.Repeatable(line);
        const int occurrences = repeatable ? std::max(1, CountFieldOccurrences(record, tag)) : 1;
        for (int k = 1; k <= occurrences; ++k) {
            TPageRow row;
            row.Line = line;
            if (k == 1)
                row.Name = AnsiToWide(worksheet.Entry(line, 1));
            if (repeatable)
                row.Number = QString::number(k);
            if (worksheet.LinkedData(line)) {
                row.Value = QStringLiteral("*** СВЯЗАННЫЕ ДАННЫЕ ***");
            } else {
                const int field = FindFieldOccurrence(record, tag, k);
                if (field > 0)
                    row.Value = QString::fromStdString(record[field + 3]);
            }
            if (markedFields.IndexOf(RowMarkKey(worksheet, line, row.Number)) >= 0)
                row.Mark = QStringLiteral("+");
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty())
        rows.emplace_back();
    return rows;
}

void LoadWorksheetOptions(const TStringList &lines, const std::string &database,
                          TWorksheetChoice &choice) {
    choice.List.Clear();
    choice.CodeFormat.clear();
    const std::string name = cp1251UpperCase(database);
    if (lines.Count() < 3) {
        choice.List.AddObject("+", 1);
        choice.List.AddObject(name, 1);
        return;
    }
    int tag = 0;
    if (!tryStrToInt(lines[0], tag) || tag < 1) {
        tag = 0;
        choice.CodeFormat = lines[0];
    }
    const int n = std::max(0, numberOrZero(lines[1]));
    for (int i = 2; i < lines.Count(); ++i) {
        const std::string &line = lines[i];
        const std::size_t blank = line.find(' ');
        if ((!line.empty() && line[0] == '*') || blank == std::string::npos)
            break;
        choice.List.Append(line.substr(0, blank));
        choice.List.Append(line.size() > static_cast<std::size_t>(n) + 1
                               ? cp1251UpperCase(line.substr(static_cast<std::size_t>(n) + 1))
                               : std::string());
    }
    const std::string all(static_cast<std::size_t>(n), '+');
    if (choice.List.IsEmpty() || choice.List[choice.List.Count() - 2] != all) {
        choice.List.Append(all);
        choice.List.Append(name);
    }
    choice.List.PutObject(0, tag);
    choice.List.PutObject(1, n);
}

std::string ChooseWorksheetForRecord(const TWorksheetChoice &choice, const TStringList &record,
                                     const std::string &database) {
    if (choice.List.IsEmpty())
        return {};
    const int tag = choice.List.Objects(0);
    const int n = choice.List.Objects(1);
    std::string code;
    if (tag < 1 && !choice.CodeFormat.empty()) {
        TStringList out;
        if (choice.CodeFormat[0] == '@')
            FormatRecordByFile(std::as_const(record), database, choice.CodeFormat.substr(1), out);
        else
            FormatRecordLocal(std::as_const(record), database, choice.CodeFormat, out);
        code = out.Join("\r\n");
    } else {
        const int field = FindFieldOccurrence(record, tag, 1);
        if (field > 0)
            code = record[field + 3];
    }
    code = Utf8ToAnsiText(code);
    if (static_cast<int>(code.size()) > n)
        code.resize(static_cast<std::size_t>(std::max(0, n)));
    for (int i = 0; i + 1 < choice.List.Count(); i += 2)
        if (!MaskMismatch(choice.List[i], code))
            return choice.List[i + 1];
    return {};
}
