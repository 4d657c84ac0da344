/*
 * Counts the students of the contingents linked to a key. Link lines have seven parts split by a
 * separator and are built from field 68 by TLinkLines::Add. CountStudentsForLink keeps only the
 * lines whose parts match the key's parts. For each of them it formats a local empty record that
 * counts the students of that contingent in the university database. SumLinkStudents then adds up
 * the counts, skipping repeated lines and, when the workstation's DefaultModeSpec allows, lines
 * covered by a broader one.
 */
#include "main/StudentsForLink.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/StringList.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"

namespace {

constexpr std::size_t kParts = 7;

// Folds only ASCII letters, so 8-bit letters are compared exactly; the parts are mostly
// upper-cased already by cp1251UpperCase.
char foldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool sameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

// The students of one contingent in the half-year.
std::string semesterFilter(const std::string &halfYear) {
    // "O" selects records whose v68^F is 0 or odd up to 13, and "V" those with an even value from
    // 2 to 14; any other code takes v68^z of every record.
    const std::string code = cp1251UpperCase(halfYear);
    if (code == "O")
        return "if val(v68^F)=0 or val(v68^F)=1 or val(v68^F)=3 or val(v68^F)=5 or "
               "val(v68^F)=7 or val(v68^F)=9 or val(v68^F)=11 or val(v68^F)=13 then v68^Z fi";
    if (code == "V")
        return "if val(v68^F)=2 or val(v68^F)=4 or val(v68^F)=6 or val(v68^F)=8 or "
               "val(v68^F)=10 or val(v68^F)=12 or val(v68^F)=14 then v68^Z fi";
    return "v68^z";
}

bool equalInParts2To7(const Link &a, const Link &b) {
    for (std::size_t i = 1; i < kParts; ++i)
        if (a.parts[i] != b.parts[i])
            return false;
    return true;
}

bool emptyOrEqual(const std::string &broad, const std::string &narrow) {
    return broad.empty() || broad == narrow;
}

// S covers R: part 6 of S empty or within R's part 6, parts 7, 5, 4, 3 and 2
// of S empty or equal to R's.
bool covers(const Link &s, const Link &r) {
    if (!s.parts[5].empty() && r.parts[5].find(s.parts[5]) == std::string::npos)
        return false;
    for (std::size_t i : {6u, 4u, 3u, 2u, 1u})
        if (!emptyOrEqual(s.parts[i], r.parts[i]))
            return false;
    return true;
}

} // namespace

// A part is kept only when a separator follows it, and text after the last separator is dropped.
// With ';', "a;b;c" gives "A" and "B", and the other five parts stay empty.
std::array<std::string, 7> SplitLinkKey(std::string_view key, char separator) {
    const std::string upper = cp1251UpperCase(key);
    std::array<std::string, 7> parts;
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kParts; ++n) {
        const std::size_t end = upper.find(separator, pos);
        if (end == std::string::npos)
            break;
        parts[n] = upper.substr(pos, end - pos);
        pos = end + 1;
    }
    return parts;
}

std::array<std::string, 7> SplitLinkLine(std::string_view line, char separator) {
    std::array<std::string, 7> parts;
    std::size_t pos = 0;
    // Unlike SplitLinkKey, the text after the last separator is kept. "a;b" gives "A" and "b".
    for (std::size_t n = 0; n < kParts && pos <= line.size(); ++n) {
        const std::size_t end = line.find(separator, pos);
        const bool last = end == std::string_view::npos;
        const std::string_view part = line.substr(pos, last ? std::string_view::npos : end - pos);
        // The semester part, and a last part with no separator after it, keep their case.
        parts[n] = n == 3 || last ? std::string(part) : cp1251UpperCase(part);
        if (last)
            break;
        pos = end + 1;
    }
    return parts;
}

bool LinkLineMatches(const std::array<std::string, 7> &key,
                     const std::array<std::string, 7> &line) {
    // Part 1 must always match, even when the key's part is empty; every other part of the key is
    // a wildcard when it is empty.
    if (!sameAscii(line[0], key[0]))
        return false;
    for (std::size_t i = 1; i < kParts; ++i)
        if (!key[i].empty() && !sameAscii(line[i], key[i]))
            return false;
    return true;
}

TServerValue LinkStudentsFormat(const std::string &db, const std::string &halfYear,
                                const std::array<std::string, 7> &parts) {
    // Faculty, direction, speciality, level, form of study, semester: the
    // order of the contingent key "?" of the university database.
    std::string key;
    // Empty parts are skipped; every part taken is followed by "-". For example, with only parts 3
    // and 6 set to "F1" and "S", the key is "F1-S-".
    for (std::size_t i : {2u, 6u, 5u, 4u, 1u, 3u})
        if (!parts[i].empty())
            key += parts[i] + "-";
    const TSearchTermValue term = SearchTerm("?", key);
    if (!term)
        return term;
    // The key stands between "|" marks: a "|" of a value would end it early.
    if (key.find('|') != std::string::npos) {
        TServerValue refused;
        refused.Value = key;
        refused.Fault = TValueFault::Delimiter;
        refused.Offending = '|';
        return refused;
    }
    // The argument is the database, the key term between "|" marks and the half-year filter,
    // separated by commas; it is wrapped in &uf only when FormatLiteral accepts it.
    TServerValue argument =
        FormatLiteral("D" + db + ",|" + term.Text() + "|," + semesterFilter(halfYear));
    if (argument)
        argument.Text = "&uf(" + argument.Text + ")";
    return argument;
}

// Only active links are summed; a link whose count was 0 was made inactive when it was read. A
// line S covers R only while coverOn is set. A later duplicate of R is made inactive, so it adds
// nothing on its own turn.
int SumLinkStudents(std::vector<Link> &links, bool coverOn) {
    int result = 0;
    for (std::size_t r = 0; r < links.size(); ++r) {
        if (!links[r].active)
            continue;
        bool covered = false;
        for (std::size_t s = 0; s < links.size(); ++s) {
            if (s == r || !links[s].active)
                continue;
            if (equalInParts2To7(links[s], links[r])) {
                // A repeated line: counted once, through R, whatever line
                // looked at before it covered R.
                links[s].active = 0;
                covered = false;
                break;
            }
            if (coverOn && covers(links[s], links[r]))
                covered = true;
        }
        if (!covered)
            result += links[r].students;
    }
    return result;
}

TStudentCount CountStudentsForLink(const std::string &db, const std::string &halfYear,
                                   const std::string &key, char separator,
                                   const std::string &linkLines) {
    const std::array<std::string, 7> keyParts = SplitLinkKey(key, separator);
    TStringList lines;
    lines.SetText(linkLines);
    std::vector<Link> links;
    TStringList record;
    TStringList output;
    for (const auto &item : lines) {
        if (item.text.empty())
            continue;
        Link link;
        link.parts = SplitLinkLine(item.text, separator);
        if (!LinkLineMatches(keyParts, link.parts))
            continue;
        // A fresh empty record is formatted for each line, so that the count comes only from the
        // &uf call.
        InitNewRecord(record);
        output.Clear();
        const TServerValue format = LinkStudentsFormat(db, halfYear, link.parts);
        // The first refused line or failing format aborts the whole count with a message and a
        // total of 0; no partial sum is returned.
        if (!format)
            return {0, "контингент не подсчитан: " + wideToUtf8(ValueRefusalText(format, false))};
        if (const int rc = FormatRecordLocal(std::as_const(record), db, format.Text, output);
            rc != 0)
            return {0, "подсчёт студентов контингента " + AnsiToUtf8Text(item.text) +
                           " не выполнен (код " + std::to_string(rc) + ")"};
        link.students = output.IsEmpty() ? 0 : StrToIntOrZero(output[0]);
        if (link.students == 0)
            link.active = 0;
        links.push_back(std::move(link));
    }
    // A missing DefaultModeSpec reads as 0, which turns covering on; only values other than 0 and
    // 1 turn it off.
    const int mode = StrToIntOrZero(WorkstationIni().ReadString("Main", "DefaultModeSpec", ""));
    return {SumLinkStudents(links, mode == 0 || mode == 1), {}};
}

void TLinkLines::Add(std::string_view field68, std::string_view upperCodes, char separator) {
    std::string line;
    // The seven subfield codes give the seven parts in order. Each value, the last one included,
    // is followed by the separator. Only the codes listed in upperCodes are upper-cased.
    for (const char code : std::string_view("LOAFVCN")) {
        std::string value = GetSubfield(field68, std::string_view(&code, 1));
        // At most one refusal is recorded per line, indexed by the line's number (count_), however
        // many of its subfields are not 8-bit text.
        if (!Utf8IsAnsiText(value) && (Refused.empty() || Refused.back().first != count_)) {
            TServerValue refused;
            refused.Value = value;
            refused.Fault = TValueFault::NotText;
            Refused.emplace_back(count_, std::move(refused));
        }
        line += upperCodes.find(code) == std::string_view::npos ? value : UpperCaseUtf8(value);
        line += separator;
    }
    // Lines are joined by CRLF, so line index count_ matches the index that SetText gives when the
    // text is split.
    if (count_ > 0)
        Lines += "\r\n";
    Lines += Utf8ToAnsiText(line);
    ++count_;
}

TStudentCount CountStudentsForLink(const std::string &db, const std::string &halfYear,
                                   const std::string &key, char separator,
                                   const TLinkLines &linkLines) {
    // A refused value only blocks the count when its line would match the key; refusals on lines
    // that do not match are ignored.
    if (!linkLines.Refused.empty()) {
        const std::array<std::string, 7> keyParts = SplitLinkKey(key, separator);
        TStringList lines;
        lines.SetText(linkLines.Lines);
        for (const auto &[index, value] : linkLines.Refused)
            if (index < lines.Count() &&
                LinkLineMatches(keyParts, SplitLinkLine(lines[index], separator)))
                return {0, "контингент не подсчитан: " + wideToUtf8(ValueRefusalText(value, true))};
    }
    return CountStudentsForLink(db, halfYear, key, separator, linkLines.Lines);
}

TStudentCount StudentCountFailed(const std::string &what, const std::string &code) {
    return {0, what + " не выполнен (код " + code + ")"};
}

TStudentCount StudentSearchCount(const std::string &what, int result, const TStringList &answer) {
    if (result != 1 || answer.Count() < 2 || answer[0] != "0")
        return StudentCountFailed(what, ServerAnswerCode(result, answer));
    return {StrToIntOrZero(answer[1]), {}};
}

std::string StudentHalfYearLetter(const TWorkstationSettings &settings,
                                  const std::string &halfYear) {
    // With SemInKKO zero or not numeric, no letter is given. Otherwise a half-year of "0" gives
    // "O" and any other value gives "V".
    if (StrToIntOrZero(settings.Text(Key("SemInKKO"))) == 0)
        return {};
    return halfYear == "0" ? "O" : "V";
}
