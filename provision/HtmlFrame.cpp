/*
 * Shared helpers of the HTML provision tables: printing numbers by rounding their decimal text,
 * the percentage and "not counted" cells, strict reading of real numbers, the page start and its
 * saving, and the parameter heading made by running a field-991 format on a scratch record.
 * HtmlFixed turns a double into decimal digits and rounds them twice with htmlRoundDigits.
 * HtmlParameterFormat builds its format in UTF-8 with marker bytes, converts it to code page 1251
 * and only then puts in the ini words; HtmlParameterLine and HtmlParameterHeadings run that
 * format. StoredCoefficient searches 693 occurrences for a general one, and the two query helpers
 * join the run's queries onto a term.
 */
#include "HtmlFrame.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/StudentsForLink.h"
#include "services/SearchHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A decimal number as its digits and the position of the decimal point: the
// value is 0.d1d2d3... × 10^point.
struct THtmlDecimal {
    // Digits only, with no sign: HtmlFixed keeps the sign apart.
    std::string digits;
    // Example: 12.5 is digits "125" with point 2, and 0.05 is "5" with point -1.
    int point = 0;
};

// Keeps the first n digits, rounding half away from zero on the digit after them.
void htmlRoundDigits(THtmlDecimal &d, int n) {
    // There are n digits or fewer, so there is nothing to round.
    if (n >= static_cast<int>(d.digits.size()))
        return;
    // A negative n cuts off every digit, so the value prints as zero. This happens when the value
    // lies far below the last decimal that is kept.
    if (n < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(n)] >= '5';
    d.digits.resize(static_cast<std::size_t>(n));
    if (!up)
        return;
    // A round-up carries left through trailing 9s. If every kept digit was 9, a leading 1 is added
    // and the point moves right: "999" with point 3, kept to 2 digits, becomes "100" with point 4,
    // which is 1000.
    int i = n - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
        d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
        ++d.digits[static_cast<std::size_t>(i)];
    } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
    }
}

} // namespace

// The decimals plus four significant digits. With afterPoint 2, 1234567.891 is first rounded to 6
// significant digits, giving 1234570, and then printed as "1234570.00".
std::string HtmlNumber(double value, int afterPoint) {
    return HtmlFixed(value, afterPoint + 4, afterPoint);
}

std::string HtmlFixed(double value, int significant, int afterPoint) {
    // A negative number of decimals is taken as 0.
    if (afterPoint < 0)
        afterPoint = 0;
    // NaN and the infinities print as zero.
    if (!std::isfinite(value))
        value = 0;
    // Decimal digits of the value (17 significant ones carry the double exactly
    // enough), so that the rounding below works on the decimal text a reader
    // sees and 1.005 rounds up as written.
    char buffer[64];
    // The absolute value is printed, so the text has no sign; `negative` carries the sign.
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(value));
    THtmlDecimal d;
    const std::string text = buffer;
    const std::size_t e = text.find('e');
    // The digits are everything before the 'e', with the point left out.
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    // Example: "1.2340000000000000e+01" has exponent 1, so point is 2 and the value reads as
    // 12.34.
    d.point = std::atoi(text.c_str() + e + 1) + 1;
    const bool negative = value < 0;
    // For zero, rounding is skipped and the digits are cleared, so every position is padded with
    // '0'.
    if (value != 0) {
        // First rounds to significant digits, then at afterPoint places past the decimal point.
        // Example: 0.006 with two decimals has point -2, so n is 0. The '6' rounds up to the
        // digits "1" with point -1, which prints "0.01".
        htmlRoundDigits(d, significant);
        htmlRoundDigits(d, d.point + afterPoint);
    } else {
        d.digits.clear();
    }
    // The digits before and after the point, padded with zeros.
    std::string whole, fraction;
    // A point of 0 or below leaves `whole` empty, so it becomes "0" below.
    for (int i = 0; i < d.point; ++i)
        whole +=
            i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
    // Positions before the first digit (at < 0) are leading zeros: 0.05 with point -1 gives the
    // fraction "05".
    for (int i = 0; i < afterPoint; ++i) {
        const int at = d.point + i;
        fraction += at >= 0 && at < static_cast<int>(d.digits.size())
                        ? d.digits[static_cast<std::size_t>(at)]
                        : '0';
    }
    if (whole.empty())
        whole = "0";
    // A negative value that rounds to all zeros prints without "-": -0.001 with two decimals gives
    // "0.00".
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    out += whole;
    if (afterPoint > 0)
        out += "." + fraction;
    return out;
}

std::string HtmlNotCounted(const std::string &why) {
    return "<span title=\"" + HtmlText(why) + "\">" + std::string(kStudentsNotCounted) + "</span>";
}

std::string HtmlPercentCell(const std::string &part, const std::string &whole, int afterPoint,
                            bool debug) {
    // Example: part "3", whole "8" and afterPoint 1 give 37.5, so the cell is "<td>37.5% </td>",
    // or "<td>37.5% (3/8) </td>" with debug.
    const int p = StrToIntOrZero(part);
    const int w = StrToIntOrZero(whole);
    double percent = 0;
    if (p >= 0 && w > 0)
        percent = static_cast<double>(p) / w * 100;
    // A zero part gives the dash, the same as a whole that is not above 0.
    if (percent == 0)
        return "<td> - </td>";
    std::string cell = "<td>" + HtmlNumber(percent, afterPoint) + "%";
    if (debug)
        cell += " (" + part + "/" + whole + ")";
    return cell + " </td>";
}

bool ReadRealNumber(const std::string &text, double &value) {
    // Blanks are trimmed only at the two ends; a text of blanks alone is not a number.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    const std::size_t last = text.find_last_not_of(' ');
    const std::string number = text.substr(first, last - first + 1);
    // Only digits, one point and a leading sign: strtod alone would also take
    // "inf", hexadecimal and a decimal comma of the locale.
    bool digit = false, point = false;
    // Example: " -1.5 " reads as -1.5, while "1,5", "1.2.3", "+" and "-" all give false.
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else if (!((c == '-' || c == '+') && i == 0))
            return false;
    }
    if (!digit)
        return false;
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

void HtmlPageStart(THtmlPage &page) {
    page.push_back("<HTML>");
    page.push_back(R"(<meta http-equiv="Content-Type" content="text/html; charset=Windows-1251">)");
    page.push_back("<body>");
}

static std::string htmlParameterFormatUtf8(THtmlParamBlock kind) {
    // Built in UTF-8 with a mark for each ini word, then turned into code page
    // 1251 with the words put in as they stand: the formatter reads a format
    // text as code page 1251 and gives UTF-8, like the record's field 991.
    const std::string vid = "\x01";
    const std::string spec = "\x02";
    // The work-programme part: shown as a line "Учебники по рабочей программе"
    // with the programme's value unless that value is "1".
    const std::string workProgramme =
        R"(if v991^><>'' then "</b> Учебники по рабочей программе"d991^>,,if v991^>='1' then "<br>"d991^> else " "v991^>"<br>" fi, fi,,)";
    std::string f;
    // BySpeciality and ByDirection end at the shared tail after the switch; Faculty and Discipline
    // return from inside it.
    switch (kind) {
    case THtmlParamBlock::BySpeciality:
        f = R"("Форма обучения: "v991^O"<br>",,,")" + vid +
            R"(: "v991^V"<br>",,,"Факультет: "v991^A"<br>",,")" + spec +
            R"(: "v991^C"<br>",,"Семестр: "v991^F"<br>",,)";
        break;
    case THtmlParamBlock::ByDirection:
        f = R"("Форма обучения: "v991^O"<br>",,")" + vid +
            R"(: "v991^V"<br>",,,"Факультет: "v991^A"<br>",,"Направление: "v991^N"<br>",,"Семестр: "v991^F"<br>",,)";
        break;
    case THtmlParamBlock::Faculty:
    case THtmlParamBlock::Discipline:
        f = R"('Параметры отбора документов: <br>'"Форма обучения: "v991^O"<br>",,")" + vid +
            R"(: "v991^V"<br>",,"Факультет: "v991^A"<br>",,")" + spec +
            R"(: "v991^C"<br>",,"Направление: "v991^N"<br>",,"Семестр: "v991^F"<br>",,)" +
            R"("Цикл: "v991^S"<br>",,"Кафедра: "v991^B"<br>")";
        // The faculty block ends with the work-programme part; the discipline block ends with the
        // type and its own programme note.
        if (kind == THtmlParamBlock::Faculty)
            return f + workProgramme;
        return f +
               R"("Тип: "v991^G"<br>" if v991^><>'' and  v991^><>'0' then'По рабочей программе ' if v991^><>'1' then v991^> fi fi)";
    }
    // The tail for speciality and direction: cycle, department, selected category, the
    // electronic-only note and the work-programme part.
    return f + R"("Цикл: "v991^S"<br>",,"Кафедра: "v991^B"<br>")" +
           R"("Для выделенной категории: "v991^T"<br>")" +
           R"~(if val(v991^?)>0 then "</b> (Только для электронных учебников)"d991^?"<br>" fi,,)~" +
           workProgramme;
}

std::string HtmlParameterFormat(THtmlParamBlock kind, const std::string &vidObuch,
                                const std::string &specProf) {
    std::string out;
    // Each \x01 marker becomes vidObuch and each \x02 marker becomes specProf. The words are put
    // in after the conversion, so their code page 1251 bytes are not converted again.
    for (char c : Utf8ToAnsiText(htmlParameterFormatUtf8(kind))) {
        if (c == '\x01')
            out += vidObuch;
        else if (c == '\x02')
            out += specProf;
        else
            out += c;
    }
    return out;
}

std::string HtmlParameterLine(const std::string &database, const std::string &format,
                              const std::string &parameters) {
    if (parameters.empty())
        return {};
    // The parameter string becomes field 991 of a new record, so the format's v991 subfield
    // references read it. Only the first output line is used.
    TStringList record;
    InitNewRecord(record);
    AddField(record, 991, 0, parameters);
    TStringList lines;
    FormatRecordLocal(std::as_const(record), database, format, lines);
    return lines.IsEmpty() ? std::string() : lines[0];
}

void HtmlParameterHeadings(THtmlPage &page, const std::string &database, const std::string &format,
                           const std::string &parameters) {
    if (parameters.empty())
        return;
    const std::string line = HtmlParameterLine(database, format, parameters);
    if (!line.empty())
        page.push_back(R"(<p><h2 align="center">)" + line + "</h2>");
    // Subfield G is upper-cased before matching, so the letter case of the type does not matter.
    // When both words appear, the basic-literature heading wins.
    const std::string type = UpperCaseUtf8(ParamSubfield(parameters, 'G'));
    if (type.find("ОСН") != std::string::npos)
        page.push_back(R"(<p><h2 align="center"> (Основная литература) </h2>)");
    else if (type.find("ДОП") != std::string::npos)
        page.push_back(R"(<p><h2 align="center"> (Дополнительная литература) </h2>)");
    if (StrToIntOrZero(ParamSubfield(parameters, '-')) == 0)
        page.push_back(
            R"(<p><h4 align="center"> (Без учебников-аналогов, с учетом экземпляров-аналогов) </h2>)");
}

bool SaveHtmlPage(const QString &file, const THtmlPage &page, bool bom) {
    TSafeFile out(file);
    // The byte-order mark goes before every page line.
    if (bom)
        out.Write("\xEF\xBB\xBF");
    // Writing stops at the first failed write; Commit then decides the result, and the error box
    // is shown only when it fails.
    for (const std::string &line : page)
        if (!out.Write(line) || !out.Write("\r\n"))
            break;
    if (out.Commit())
        return true;
    msgbox::error(MessageCaption(140), FileNotWrittenText(file));
    return false;
}

std::string ParamSubfield(const std::string &parameters, char code) {
    return GetSubfield(parameters, std::string(1, code));
}

double StoredCoefficient(const TStringList &occurrences, int first, int last,
                         const std::string &subfields, bool passEmpty, bool &found,
                         std::string &notNumber) {
    // Both outputs are reset first, so a list with no qualifying occurrence leaves found false and
    // notNumber empty.
    found = false;
    notNumber.clear();
    // The range first..last is cut off at the list's end; a first beyond last gives nothing.
    for (int i = first; i <= last && i < occurrences.Count(); ++i) {
        const std::string &occurrence = occurrences[i];
        const std::string x = GetSubfield(occurrence, "X");
        const bool general = GetSubfield(occurrence, "L").empty() &&
                             GetSubfield(occurrence, "A").empty() && x.empty();
        // Only a general occurrence, or one whose ^X is "!NOFOND" in any ASCII case, is looked at.
        if (!general && asciiUpperCase(x) != "!NOFOND")
            continue;
        // The subfields are tried in the given order. The first non-empty one decides, even when
        // it is not a number; then found is true, the result is 0 and notNumber holds the text.
        for (char code : subfields) {
            const std::string text = GetSubfield(occurrence, std::string(1, code));
            if (text.empty())
                continue;
            found = true;
            double value = 0;
            if (!ReadRealNumber(text, value)) {
                notNumber = text;
                return 0;
            }
            return value;
        }
        // Without passEmpty, the first qualifying occurrence that has none of the subfields ends
        // the search with found false. Example: subfields "KE" and occurrences "^LX^K1" and
        // "^K2.5": the first is skipped because it has ^L, and the second gives 2.5.
        if (!passEmpty)
            return 0;
    }
    return 0;
}

std::string HtmlHalfYear(const THtmlTableArgs &args) {
    return args.HalfYear.empty() ? GetHalfYearCode() : args.HalfYear;
}

TSearchQuery HtmlSelectionJoined(const THtmlTableArgs &args, TFixedText selectionWords,
                                 const TSearchQuery &term) {
    // A selection query takes precedence over the search expression.
    if (!args.SelectionQuery.IsEmpty())
        return TSearchQuery::Joined(args.SelectionQuery, selectionWords, term);
    // The expression is grouped so that its own operators bind before " * ".
    if (!args.SearchExpression.IsEmpty())
        return TSearchQuery::Joined(args.SearchExpression.Grouped(), " * ", term);
    return term;
}

TSearchQuery HtmlContingentJoined(const THtmlTableArgs &args, const TSearchQuery &search) {
    if (args.ContingentQuery.IsEmpty())
        return search;
    // Both sides are grouped, so the product applies to each query as a whole.
    return args.ContingentQuery.Grouped() * search.Grouped();
}
