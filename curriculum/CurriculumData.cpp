/*
 * Reads codes and names from the reference menus and builds search queries from terms. It runs the
 * server's search command and turns the answer lines into TSearchHits. A query is made by
 * QueryOfTerms and run by SearchCurriculum, by CountCurriculum for totals alone, or by
 * SearchSemesterless, which filters the hits itself. SearchFailureText turns a failed search into
 * a message. The remaining routines shape semesters, codes and labels so that records, search keys
 * and tree order agree.
 */
#include "curriculum/CurriculumData.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "server/Commands.h"

#include <QString>

bool FindMenuName(const TStringList &menu, std::string_view code, bool stopAtStar,
                  std::string &name) {
    // Both sides are upper-cased in code page 1251, so Cyrillic codes match without regard to
    // case. Only even lines are visited, and a code on the last line with no name line after it
    // gives an empty name.
    const std::string key = cp1251UpperCase(code);
    for (int i = 0; i < menu.Count(); i += 2) {
        const std::string &line = menu[i];
        if (stopAtStar && !line.empty() && line[0] == '*')
            return false;
        if (cp1251UpperCase(line) == key) {
            name = i + 1 < menu.Count() ? menu[i + 1] : std::string();
            return true;
        }
    }
    return false;
}

std::string CodeWithMenuName(const TStringList &menu, std::string_view code) {
    std::string name;
    if (FindMenuName(menu, code, true, name))
        return name + " (" + std::string(code) + ")";
    return std::string(code);
}

TSearchQuery QueryOfTerms(const std::vector<TTerm> &terms) {
    TSearchQuery query;
    for (const TTerm &term : terms)
        query = AndTerm(query, term);
    return query;
}

TSearchQuery AndTerm(const TSearchQuery &query, const TTerm &term) {
    return query * SearchTerm(term.Prefix, term.Value, term.Form);
}

TSearchHits SearchCurriculum(const std::string &db, const TSearchQuery &query, int count, int first,
                             const std::string &format) {
    TSearchHits result;
    if (!query.Ok()) {
        result.Failed = true;
        result.Refused = query.Refusal();
        return result;
    }
    TStringList answer;
    const int request = RequestSearch(db, query, count, first, format, answer);
    // The answer's first line is the server's code and the second the total. A request result
    // other than 1, fewer than two lines or a code other than "0" is a failure, never an empty
    // result.
    if (request != 1 || answer.Count() < 2 || answer[0] != "0") {
        result.Failed = true;
        result.Code = ServerAnswerCode(request, answer);
        return result;
    }
    result.Total = StrToIntOrZero(answer[1]);
    // Found follows the total, not the hit lines, so a count that lists no hits can still be
    // Found.
    result.Found = result.Total > 0;
    // Each hit keeps the MFN carried as the answer line's object.
    for (int i = 2; i < answer.Count(); ++i)
        result.Hits.AddObject(DecodeLineBreaks(answer[i]), answer.Objects(i));
    return result;
}

TSearchHits CountCurriculum(const std::string &db, const TSearchQuery &query) {
    return SearchCurriculum(db, query, 0, 0, std::string());
}

TSearchHits SearchSemesterless(const std::string &db, const TSearchQuery &query,
                               const std::string &format) {
    // A record without a semester is marked, the others give nothing.
    TSearchHits result = SearchCurriculum(
        db, query, 0, 1, "if a(v68^F) then '#'" + (format.empty() ? "" : "," + format) + " fi");
    // With the format "v68^C" the search format becomes "if a(v68^F) then '#',v68^C fi". Records
    // with a semester give empty text and are dropped, and the others lose their leading '#'.
    TStringList kept;
    for (const auto &hit : result.Hits)
        if (hit.text.rfind('#', 0) == 0)
            kept.AddObject(hit.text.substr(1), hit.object);
    result.Hits = kept;
    // Total is recounted from the kept hits, replacing the server's total over all semesters.
    // After a failed search there are no hits, so Total is 0 and Failed stays set.
    result.Total = kept.Count();
    result.Found = result.Total > 0;
    return result;
}

QString SearchFailureText(const TSearchHits &hits) {
    if (!hits.Refused.Ok())
        return ValueRefusalText(hits.Refused, true);
    return QStringLiteral("Поиск не выполнен: ошибка ") + QString::fromStdString(hits.Code);
}

std::string NormalizeSemester(std::string_view semester) {
    if (semester.empty() || semester == "-")
        return std::string(semester);
    int value = 0;
    const std::string trimmed =
        QString::fromUtf8(semester.data(), semester.size()).trimmed().toStdString();
    if (tryStrToInt(trimmed, value))
        return std::to_string(value);
    return std::string(semester);
}

std::string MakeCodeFromName(std::string_view name, int length) {
    // Each blank starts a new word, so two blanks in a row leave an empty word that adds nothing.
    // With length 4, "Faculty of Economics" gives "FoE" at n = 1, which is too short, and "FaofEc"
    // at n = 2, which is kept. Words too short to reach the length give the n = 4 code.
    std::vector<std::string> words(1);
    for (const char c : name) {
        if (c == ' ')
            words.emplace_back();
        else if (c != '"' && c != '\'' && c != '$' && static_cast<unsigned char>(c) >= 0x20)
            words.back() += c;
    }
    std::string code;
    for (std::size_t n = 1; n <= 4; ++n) {
        code.clear();
        for (const std::string &word : words)
            code += word.substr(0, n);
        if (static_cast<int>(code.size()) >= length)
            break;
    }
    return code;
}

std::string SplitBySeparator(std::string_view text, std::string_view separator) {
    // An empty separator could never be stepped past, so the text is returned unchanged. For
    // example, "a;b" with ";" gives "a", CR LF, "b".
    if (separator.empty())
        return std::string(text);
    std::string result;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;) {
        result.append(text.substr(start, at - start)).append("\r\n");
        start = at + separator.size();
    }
    result.append(text.substr(start));
    return result;
}

int IndexOfKeyLine(const TStringList &list, std::string_view key) {
    const std::string upperKey = asciiUpperCase(key);
    // Only the line's first key.size() bytes are compared, so "SEM=3" matches the key "sem=", and
    // a line shorter than the key cannot match.
    for (int i = 0; i < list.Count(); ++i)
        if (asciiUpperCase(std::string_view(list[i]).substr(0, key.size())) == upperKey)
            return i;
    return -1;
}

int CompareCurriculumLabels(std::string_view a, std::string_view b) {
    const QString x = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    const QString y = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < x.size() && x[i] == u' ')
        ++i;
    while (j < y.size() && y[j] == u' ')
        ++j;
    while (i < x.size() && j < y.size()) {
        // For example, "9.03" against "38.03" compares the runs "9" and "38". After leading zeros
        // are skipped the runs differ in length, so "9.03" sorts first; runs of equal length
        // compare as text.
        if (x[i].isDigit() && y[j].isDigit()) {
            // Runs of digits compare by their value.
            while (i < x.size() && x[i] == u'0')
                ++i;
            while (j < y.size() && y[j] == u'0')
                ++j;
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < x.size() && x[ei].isDigit())
                ++ei;
            while (ej < y.size() && y[ej].isDigit())
                ++ej;
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            const int digits = QStringView(x).mid(i, ei - i).compare(QStringView(y).mid(j, ej - j));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Case folding makes "a" equal "A", and "-" (U+002D) sorts before every ASCII digit (from
        // U+0030).
        const char32_t cx = x[i].toCaseFolded().unicode();
        const char32_t cy = y[j].toCaseFolded().unicode();
        if (cx != cy)
            return cx < cy ? -1 : 1;
        ++i;
        ++j;
    }
    // When one label runs out first, the shorter one sorts first. Labels equal so far, such as
    // "03" and "3", are ordered by their plain text.
    if (i < x.size() || j < y.size())
        return i < x.size() ? 1 : -1;
    return x.compare(y);
}
