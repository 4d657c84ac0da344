#include "worksheet/WorksheetFile.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "worksheet/TextHelpers.h"

#include <QStringList>
#include <algorithm>

namespace {

int numberOrZero(const std::string &text) {
    int value = 0;
    return tryStrToInt(text, value) ? value : 0;
}

bool isNumber(const std::string &text) {
    int value = 0;
    return tryStrToInt(text, value);
}

// The page count of a worksheet's lines when it is a number and the head it
// announces (the names and the line counts) is there; -1 otherwise. Checked
// before anything is sized by it.
int headPageCount(const TStringList &lines) {
    int pages = 0;
    if (!tryStrToInt(lines[0], pages) || pages < 0 || 2LL * pages + 1 > lines.Count())
        return -1;
    return pages;
}

bool isIncludePage(const TStringList &lines, int pageCount, int page) {
    const std::string &name = lines[1 + page];
    return name.size() > 1 && name[0] == '@' && numberOrZero(lines[1 + pageCount + page]) == 0;
}

// Field lines begin after the 2a + 1 head lines and the lines of the pages
// before; counted in 64 bits and kept within the list, whatever the counts.
int fieldLinesOfPage(const TStringList &lines, int pageCount, int page) {
    long long start = 2LL * pageCount + 1;
    for (int j = 0; j < page && start < lines.Count(); ++j)
        start += 10LL * std::max(0, numberOrZero(lines[1 + pageCount + j]));
    return static_cast<int>(std::min<long long>(start, lines.Count()));
}

// An include name as the server finds the file: upper case, ".WS" added.
std::string includeKey(const std::string &name) {
    std::string key = cp1251UpperCase(name);
    if (key.find(".WS") == std::string::npos)
        key += ".WS";
    return key;
}

// Where each page came from: a chain of worksheet names up to the loaded one,
// so that a worksheet that includes itself, directly or through others, is
// found the first time its name comes round again.
struct TIncludeChains {
    struct Link {
        std::string key;
        int parent;
    };
    std::vector<Link> links;
    std::vector<int> pageChain; // per page: its last link, -1 for the loaded worksheet

    bool contains(int chain, const std::string &key) const {
        for (; chain >= 0; chain = links[static_cast<std::size_t>(chain)].parent)
            if (links[static_cast<std::size_t>(chain)].key == key)
                return true;
        return false;
    }
    QString describe(int chain, const std::string &key) const {
        QStringList names{AnsiToWide(key)};
        for (; chain >= 0; chain = links[static_cast<std::size_t>(chain)].parent)
            names.prepend(AnsiToWide(links[static_cast<std::size_t>(chain)].key));
        return names.join(QStringLiteral(" → "));
    }
};

// Moves lines [from, to) of source to the end of target, objects included.
void moveLines(TStringList &source, int from, int to, TStringList &target) {
    for (int i = from; i < to; ++i) {
        const int object = source.Objects(i);
        target.AddObject(source.TakeString(i), object);
    }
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

int ExpandPageIncludes(TStringList &lines, const TWorksheetReader &read, const std::string &name,
                       QString &error) {
    error.clear();
    if (lines.IsEmpty() || headPageCount(lines) < 0)
        return 0; // nothing to expand; the caller refuses a broken head
    TIncludeChains chains;
    int root = -1;
    if (!name.empty()) {
        chains.links.push_back({includeKey(name), -1});
        root = 0;
    }
    chains.pageChain.assign(static_cast<std::size_t>(headPageCount(lines)), root);
    for (int attempt = 0; attempt < kMaxIncludes; ++attempt) {
        const int a = headPageCount(lines);
        int page = -1;
        for (int j = 0; j < a && page < 0; ++j)
            if (isIncludePage(lines, a, j))
                page = j;
        if (page < 0)
            return 0;
        const std::string included = lines[1 + page].substr(1);
        const int chain = chains.pageChain[static_cast<std::size_t>(page)];
        const std::string key = includeKey(included);
        if (chains.contains(chain, key)) {
            error = QStringLiteral("Рабочие листы включают друг друга по кругу: ") +
                    chains.describe(chain, key);
            return -1;
        }
        TStringList file;
        if (!read(included, file) || file.IsEmpty()) {
            msgbox::show(
                {MessageCaption(140, false),
                 QStringLiteral("No resourse ") + AnsiToWide(included) + QStringLiteral(".WS"),
                 msgbox::Warning, msgbox::Ok, msgbox::Ok});
            lines.Delete(1 + a + page);
            lines.Delete(1 + page);
            lines.Put(0, std::to_string(a - 1));
            chains.pageChain.erase(chains.pageChain.begin() + page);
            continue;
        }
        const int m = headPageCount(file);
        if (m < 0) {
            error = QStringLiteral("Включаемый рабочий лист %1.WS короче своего заголовка или "
                                   "число его страниц не является числом: \"%2\"")
                        .arg(AnsiToWide(included), AnsiToWide(file[0]));
            return -1;
        }
        // The included pages take the include page's place: its names, its
        // counts, and its field lines where the include page's would begin.
        const int at = fieldLinesOfPage(lines, a, page);
        TStringList expanded;
        expanded.Reserve(lines.Count() + file.Count());
        expanded.Append(std::to_string(a + m - 1));
        moveLines(lines, 1, 1 + page, expanded);
        moveLines(file, 1, 1 + m, expanded);
        moveLines(lines, 2 + page, 1 + a, expanded);
        moveLines(lines, 1 + a, 1 + a + page, expanded);
        moveLines(file, 1 + m, 1 + 2 * m, expanded);
        moveLines(lines, 2 + a + page, 1 + 2 * a, expanded);
        moveLines(lines, 1 + 2 * a, at, expanded);
        moveLines(file, 1 + 2 * m, file.Count(), expanded);
        moveLines(lines, at, lines.Count(), expanded);
        lines = std::move(expanded);
        chains.links.push_back({key, chain});
        const auto where = chains.pageChain.erase(chains.pageChain.begin() + page);
        chains.pageChain.insert(where, static_cast<std::size_t>(m),
                                static_cast<int>(chains.links.size()) - 1);
    }
    // Includes left after the last attempt stay as empty pages.
    const int a = headPageCount(lines);
    int left = 0;
    for (int j = 0; j < a; ++j)
        if (isIncludePage(lines, a, j))
            ++left;
    return left;
}

bool BuildWorksheet(TStringList lines, const TWorksheetReader &read, const TIniFile *ini,
                    TWorksheet &worksheet, QString &error, const std::string &name) {
    worksheet.Clear();
    error.clear();
    int n = 0;
    if (!lines.IsEmpty()) {
        const int left = ExpandPageIncludes(lines, read, name, error);
        if (left < 0)
            return false;
        if (left > 0)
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
    }
    if (n > kMaxWorksheetPages) {
        error = QStringLiteral("В рабочем листе %1 страниц, допускается не более %2")
                    .arg(n)
                    .arg(kMaxWorksheetPages);
        return false;
    }
    // Everything below is sized from the counts only after they are checked
    // against the lines that are there. A file that could not be read (or is
    // empty) has no head at all: it is the empty worksheet, whose only page
    // is the free-fields page.
    const int head = lines.IsEmpty() ? 0 : 2 * n + 1;
    if (lines.Count() < head) {
        error = QStringLiteral("Рабочий лист короче своего заголовка");
        return false;
    }
    const long long fieldLines = lines.Count() - head;
    long long total = 0;
    for (int p = 0; p < n; ++p) {
        const std::string &text = lines[1 + n + p];
        int count = 0;
        if (!tryStrToInt(text, count) || count < 0) {
            error = QStringLiteral("Число строк страницы \"%1\" не является числом: \"%2\"")
                        .arg(AnsiToWide(lines[1 + p]), AnsiToWide(text));
            return false;
        }
        total += 10LL * count;
        // Empty entries at the very end of a file may be lost on the way: up
        // to nine missing lines are put back; a file short of more is broken.
        if (total > fieldLines + 9) {
            error = QStringLiteral("Рабочий лист обрывается: не хватает строк полей");
            return false;
        }
    }
    // The page names; then the counts with the index of each page's first
    // field line, the free-fields page's count "0", and the field lines.
    for (int p = 0; p < n; ++p)
        worksheet.Pages.Append(lines.TakeString(1 + p));
    const int end = n + 1 + static_cast<int>(total);
    TStringList built;
    built.Reserve(end);
    int next = n + 1;
    for (int p = 0; p < n; ++p) {
        const int count = numberOrZero(lines[1 + n + p]);
        built.AddObject(lines.TakeString(1 + n + p), next);
        next += 10 * count;
    }
    built.AddObject("0", next);
    moveLines(lines, head, static_cast<int>(std::min<long long>(head + total, lines.Count())),
              built);
    while (built.Count() < end)
        built.Append("");
    lines = std::move(built);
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
    int n = std::max(0, numberOrZero(lines[1]));
    // A length beyond every choice line chooses as the longest line's length
    // plus one: no pattern is that long, every name lies beyond it, and the
    // all-"+" choice then matches every code, as it would at the full length
    // without being built that long.
    int longest = 0;
    for (int i = 2; i < lines.Count(); ++i) {
        const std::string &line = lines[i];
        const std::size_t blank = line.find(' ');
        if ((!line.empty() && line[0] == '*') || blank == std::string::npos)
            break;
        longest = std::max(longest, static_cast<int>(line.size()));
    }
    n = std::min(n, longest + 1);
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
