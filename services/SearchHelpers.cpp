#include "SearchHelpers.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "server/Commands.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace {

// An accepted search answer with a good return code and more than `lines` lines.
bool goodAnswer(int result, const TStringList &answer, int lines) {
    return result == 1 && answer.Count() > lines && answer[0] == "0";
}

void appendHits(const TStringList &answer, TStringList &hits) {
    for (int i = 2; i < answer.Count(); ++i)
        hits.AddObject(answer[i], answer.Objects(i));
}

void insertCountLines(TStringList &list, int count) {
    list.Insert(0, std::to_string(count));
    list.Insert(0, "0");
}

} // namespace

int SearchAllPortions(const std::string &database, const TSearchQuery &query, int portionSize,
                      int firstHit, const std::string &format, TStringList &hits,
                      std::string *code) {
    hits.Clear();
    TStringList answer;
    const auto failedCode = [&](int request) {
        if (code)
            *code = ServerAnswerCode(request, answer);
    };
    int result = RequestSearch(database, query, 0, 0, format, answer);
    if (result != 1 || answer[0] != "0") {
        failedCode(result);
        return kSearchFailed;
    }
    if (answer.Count() < 2)
        return 0;
    const int total = StrToIntOrZero(answer[1]);
    // One pass beyond the whole portions fetches a remainder, and the loop also stops once start
    // passes the total. With total 200, portion 100 and first hit 1, passes start at 1 and 101;
    // start then reaches 201, so the third pass is never made.
    const int passes = portionSize > 0 && total > portionSize ? total / portionSize + 1 : 1;
    int start = firstHit;
    bool failed = false;
    for (int pass = 0; pass < passes && start <= total; ++pass) {
        result = RequestSearch(database, query, portionSize, start, format, answer);
        if (result != 1 || answer[0] != "0") {
            failedCode(result);
            failed = true;
            break;
        }
        appendHits(answer, hits);
        // Start moves by the hits actually returned, so a short portion skips no hits.
        start += std::max(answer.Count() - 2, 0);
    }
    const int lines = hits.Count();
    if (lines > 0)
        insertCountLines(hits, lines);
    // Hits gathered before a failed pass stay in hits, but the result is still kSearchFailed.
    return failed ? kSearchFailed : lines;
}

int SearchInDatabases(const TStringList &databaseNames, const TSearchQuery &query, int count,
                      int firstHit, const std::string &format, TStringList &hits,
                      TStringList &databases) {
    const bool counting = count == 0 && firstHit == 0;
    TStringList collected;
    TStringList names;
    int total = 0;
    TStringList answer;
    for (const auto &item : databaseNames) {
        const std::string &database = item.text;
        const int result = RequestSearch(database, query, count, firstHit, format, answer);
        if (counting) {
            if (goodAnswer(result, answer, 1))
                total += StrToIntOrZero(answer[1]);
        } else if (goodAnswer(result, answer, 2)) {
            for (int i = 2; i < answer.Count(); ++i) {
                collected.AddObject(answer[i], answer.Objects(i));
                names.AddObject(database, answer.Objects(i));
            }
        }
    }
    if (!counting)
        total = collected.Count();
    hits.Clear();
    databases.Clear();
    // With no hit in any database, both lists are left empty and -1 is returned.
    if (total < 1)
        return -1;
    hits = std::move(collected);
    databases = std::move(names);
    insertCountLines(hits, total);
    insertCountLines(databases, total);
    return 0;
}

RecDbnMfn HitDatabase(const TStringList &hits, const TStringList &databases, int line) {
    return {databases[line], hits.Objects(line)};
}

std::string GetHalfYearCode() {
    return GetHalfYearCode(QDate::currentDate());
}

std::string GetHalfYearCode(const QDate &today) {
    const std::string day = today.toString(QStringLiteral("yyyyMMdd")).toStdString();
    const std::string end = WorkstationIni().ReadString("PRIVATE", "DatFinOs", "");
    // Dates are compared as yyyyMMdd text, which orders them as days when DatFinOs is written the
    // same way: a day after it gives "9", a day up to it "0".
    if (!end.empty())
        return day > end ? "9" : "0";
    const std::string autumn = day.substr(0, 4) + "0901";
    // Without that setting, the year turns on 1 September: a March day gives "9" and an October
    // day "0".
    return day >= autumn ? "0" : "9";
}

std::string AcademicYears(const QDate &day, const std::string &halfYearCode) {
    const int y = day.year();
    // Code "0" is the autumn half, so year Y gives "Y/Y+1"; any other code gives "Y-1/Y".
    if (halfYearCode == "0")
        return std::to_string(y) + "/" + std::to_string(y + 1);
    return std::to_string(y - 1) + "/" + std::to_string(y);
}

TTaskParams ParseTaskParams(std::string_view line) {
    TTaskParams params;
    const std::pair<std::string_view, std::string *> names[] = {{"TASK=", &params.Task},
                                                                {"DBN=", &params.Dbn},
                                                                {"QUERY=", &params.Query},
                                                                {"V991=", &params.V991},
                                                                {"MFN=", &params.Mfn}};
    std::vector<std::string *> given;
    std::string *current = nullptr;
    // The line is split at '%'. A part that starts with a known name sets that field, and a part
    // that does not is put back, with its '%', onto the field named last: "QUERY=a%b%DBN=x" gives
    // Query "a%b" and Dbn "x". Parts before the first name are dropped, and the empty part after a
    // final '%' is not appended.
    for (std::size_t from = 0;;) {
        const std::size_t end = line.find('%', from);
        const bool last = end == std::string_view::npos;
        const std::string_view part = line.substr(from, last ? end : end - from);
        std::string *named = nullptr;
        for (const auto &[name, value] : names)
            if (part.substr(0, name.size()) == name) {
                named = value;
                *value = std::string(part.substr(name.size()));
                params.Named.emplace_back(name);
            }
        if (named) {
            // A name given twice marks the line ambiguous, and the later value stands.
            if (std::find(given.begin(), given.end(), named) != given.end())
                params.Ambiguous = true;
            given.push_back(named);
            current = named;
        } else if (current && !(last && part.empty())) {
            *current += '%';
            *current += part;
        }
        if (last)
            break;
        from = end + 1;
    }
    return params;
}

std::string MakeFullFileName(std::string_view name) {
    const QString start = AnsiToWide(StartFolder());
    if (name.size() < 3)
        return WideToAnsi(start);
    QString local = AnsiToWide(name);
    local.replace(u'\\', u'/');
    // The start folder ends with "/"; the rest of the name may begin with one.
    auto inStart = [&start](QString rest) {
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        return start + rest;
    };
    QString full;
    // A drive letter followed by ":." and a leading "." both mean the start folder, so
    // ".\data\a.txt" becomes the start folder plus "data/a.txt".
    if (local.size() >= 3 && local[1] == u':' && local[2] == u'.')
        full = inStart(local.mid(3));
    else if (local.startsWith(u'.'))
        full = inStart(local.mid(1));
    else {
        full = LocalPathFromSetting(local);
        if (QDir::isRelativePath(full))
            full = inStart(full);
    }
    return WideToAnsi(full);
}

int TrimSubfieldBlanks(TStringList &record) {
    int removed = 0;
    for (int line = 4; line < record.Count(); ++line) {
        const std::string &original = record[line];
        std::string text = original;
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            text.clear();
        else
            text = text.substr(first, text.find_last_not_of(' ') - first + 1);
        // Lines before 4 are left alone. Blanks are removed before each '^' and after the '^' and
        // its next character: "  ^a  Title   of ^b x " trims to "^aTitle   of^bx", and the squeeze
        // below then leaves "^aTitle  of^bx".
        for (std::size_t caret = text.find('^'); caret != std::string::npos;) {
            std::size_t blanks = caret;
            while (blanks > 0 && text[blanks - 1] == ' ')
                --blanks;
            text.erase(blanks, caret - blanks);
            caret = blanks;
            const std::size_t value = std::min(caret + 2, text.size());
            std::size_t after = value;
            while (after < text.size() && text[after] == ' ')
                ++after;
            text.erase(value, after - value);
            caret = text.find('^', value);
        }
        std::string squeezed;
        squeezed.reserve(text.size());
        int run = 0;
        for (const char c : text) {
            run = c == ' ' ? run + 1 : 0;
            if (run <= 2)
                squeezed += c;
        }
        // Trimming only ever shortens a line, so an equal size means it is unchanged; removed adds
        // up the characters cut from all lines.
        if (squeezed.size() != original.size()) {
            removed += static_cast<int>(original.size() - squeezed.size());
            record.Put(line, std::move(squeezed));
        }
    }
    return removed;
}

std::string LowerCaseUtf8(std::string_view text) {
    return wideToUtf8(utf8ToWide(text).toLower());
}
