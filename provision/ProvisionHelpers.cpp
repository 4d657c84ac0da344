/*
 * Holds shared helpers of the provision tables: number formatting, setting up the KKO grid from a
 * worksheet, counting students for a query, and reading format files from the server.
 * CountStudents searches either the readers database or the university's contingents. For
 * contingents it can first check that they carry student numbers, then either sums them or hands
 * the hits to CountStudentsForLink. ElectroFormat keeps the format body it reads in
 * state.Provision, so it is read from the server only while the cached body is empty.
 */
#include "provision/ProvisionHelpers.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/StudentsForLink.h"
#include "main/WorkstationSettings.h"
#include "provision/KKOTable.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <cmath>
#include <cstdio>

namespace {

// A value in fixed notation with the given decimals, rounded half away from
// zero on its exact binary value at the decimals or at seven significant
// digits, whichever comes first.
std::string fixedText(double value, int decimals) {
    // NaN and infinities are formatted as 0.
    if (!std::isfinite(value))
        value = 0;
    char buffer[512];
    // "%.80f" prints the value's exact binary digits; the integer and fraction digits are then
    // joined into one digit string.
    std::snprintf(buffer, sizeof buffer, "%.80f", std::fabs(value));
    const std::string text = buffer;
    const std::size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1);
    std::size_t intDigits = point;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        digits.assign(intDigits + static_cast<std::size_t>(decimals), '0');
    else {
        // For example, 0.125 at 2 decimals gives digits "0125...", intDigits 1 and keep min(3, 8)
        // = 3. The next digit is '5', so "012" rounds up to "013", which prints as "0.13".
        const std::size_t keep =
            std::min(intDigits + static_cast<std::size_t>(decimals), first + 7);
        const bool up = keep < digits.size() && digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            std::size_t i = keep;
            // The carry runs through trailing nines. When every digit was 9, a leading 1 adds an
            // integer digit: 9.996 at 2 decimals goes "999" to "1000", printed as "10.00".
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            } else
                ++digits[i - 1];
        }
        // When the seven-digit limit cut first, zeros pad back to the decimals. For example,
        // 123456.789 at 4 decimals keeps "1234568" and prints "123456.8000".
        digits.resize(intDigits + static_cast<std::size_t>(decimals), '0');
    }
    std::string integer = digits.substr(0, intDigits);
    const std::size_t lead = integer.find_first_not_of('0');
    integer = lead == std::string::npos ? "0" : integer.substr(lead);
    std::string out;
    // The minus appears only when a non-zero digit is left, so -0.001 at 2 decimals prints "0.00".
    if (value < 0 && digits.find_first_not_of('0') != std::string::npos)
        out.push_back('-');
    out.append(integer);
    if (decimals > 0) {
        out.push_back('.');
        out.append(digits, intDigits, std::string::npos);
    }
    return out;
}

const std::string kStop = "!!!!!!!!";

} // namespace

// When the third decimal of the 4-decimal text is 5, 0.001 is added before rounding to 2. For
// example, 2.675, stored just below itself, shows "2.6750" and becomes 2.676, printed as "2.68".
std::string FormatFloat2(double value) {
    const std::string four = fixedText(value, 4);
    if (four.size() >= 2 && four[four.size() - 2] == '5')
        value += 0.001;
    std::string text = fixedText(value, 2);
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        text += ".00";
    else if (text.size() - point - 1 < 2)
        text += "0";
    return text;
}

// Returns false, with the table untouched, when the count line is not a number. Otherwise the grid
// gets one extra column 0 with an empty corner. Column a's title comes from worksheet[(a-1)*10+2];
// its mask comes from the line four after the title, used only when the line before it is "1".
bool SetKKOTableColumns(const TStringList &worksheet, TKKOTable &table, QStringList &maskRow) {
    int columns = 0;
    if (!tryStrToInt(worksheet[0], columns))
        return false;
    columns = std::max(columns, 0);
    table.SetColCount(columns + 1);
    if (table.RowCount() < 1)
        table.SetRowCount(1);
    maskRow.clear();
    for (int a = 1; a <= columns; ++a) {
        const int base = (a - 1) * 10;
        table.SetCell(a, 0, AnsiToWide(worksheet[base + 2]));
        maskRow.append(worksheet[base + 5] == "1" ? AnsiToWide(worksheet[base + 6]) : QString());
    }
    table.SetFixedRows(1);
    table.SetCell(0, 0, {});
    return true;
}

TLinkLines ContingentKeyLines(const TStringList &hits) {
    TLinkLines lines;
    for (int i = 2; i < hits.Count(); ++i)
        lines.Add(hits[i], "LOAFVCN", '!');
    return lines;
}

TStudentCount CountStudents(const TWorkstationSettings &settings, bool useReaders, bool useFilter,
                            bool sumOnly, const TSearchQuery &query,
                            const TSequentialCondition &filter, const std::string &branch,
                            const std::string &halfYear, int branchMode) {
    // An empty query yields the empty count without asking the server.
    if (query.IsEmpty())
        return {};
    const TSearchQuery upperQuery = query.UpperCased();
    const bool filtered = useFilter && !filter.IsEmpty();
    // The filter is wrapped as a sequential condition that yields '1' for a matching record; it is
    // used only when filtering is on and the filter is not empty.
    const TSequentialCondition sequential = "IF " + filter + " then '1' FI";
    TStringList answer;
    // The readers database is searched only when useReaders is set and branchMode is 0.
    if (useReaders && branchMode == 0) {
        const std::string &readers = settings.Text(Key("NameRdr"));
        const int rc =
            filtered ? RequestSearchEx(readers, upperQuery, 0, 0, "mfn", 0, 0, sequential, answer)
                     : RequestSearch(readers, upperQuery, 0, 0, "mfn", answer);
        return StudentSearchCount("поиск читателей", rc, answer);
    }
    const std::string &vuz = settings.Text(Key("NameVUZ"));
    const int portion = settings.Int(Key("MaxSchPortion"));
    std::string code;
    // Except for branchMode 2, the contingents' ^Z values are fetched first. When they are empty
    // taken all together, the count is the empty result.
    if (branchMode != 2) {
        // Only contingents that carry numbers of students are counted.
        TStringList numbers;
        if (filtered) {
            const int rc =
                RequestSearchEx(vuz, upperQuery, 0, 1, "v68^Z", 0, 0, sequential, numbers);
            if (rc != 1 || numbers.IsEmpty() || numbers[0] != "0")
                return StudentCountFailed("поиск контингентов", ServerAnswerCode(rc, numbers));
        } else if (SearchAllPortions(vuz, upperQuery, portion, 1, "v68^Z", numbers, &code) ==
                   kSearchFailed) {
            return StudentCountFailed("поиск контингентов", code);
        }
        std::string joined;
        for (int i = 2; i < numbers.Count(); ++i)
            joined += numbers[i];
        if (joined.empty())
            return {};
    }
    TStringList hits;
    if (SearchAllPortions(vuz, upperQuery, portion, 1, "v68", hits, &code) == kSearchFailed)
        return StudentCountFailed("поиск контингентов", code);
    // Fewer than three lines, or a return code other than "0", means no contingent and gives the
    // empty count.
    if (hits.Count() < 3 || hits[0] != "0")
        return {};
    if (sumOnly) {
        int sum = 0;
        // ^Z values that are not numbers add 0.
        for (int i = 2; i < hits.Count(); ++i)
            sum += StrToIntOrZero(GetSubfield(hits[i], "Z"));
        return {sum, {}};
    }
    // The branch gets the "!!!!!!!!" marker appended before it is passed on with the half-year
    // letter.
    return CountStudentsForLink(vuz, StudentHalfYearLetter(settings, halfYear), branch + kStop, '!',
                                ContingentKeyLines(hits));
}

std::string FormatFileBody(const std::string &database, const std::string &name,
                           const std::string &separator) {
    TStringList lines;
    GetServerTextFile("10", database, name, lines);
    std::string body;
    for (const auto &line : lines)
        if (line.text.rfind("/*", 0) != 0)
            body += line.text + separator;
    return body;
}

const std::string &ElectroFormat(TBooksState &state, const std::string &database) {
    std::string &format = state.Provision.ElectroFormat;
    // The body is read on first use and cached; an empty body is read again on every call.
    if (format.empty())
        format = FormatFileBody(database, state.Settings.Text(Key("PftElectroName")), {});
    return format;
}
