/*
 * Turns a cell's number into the text a spreadsheet number format code shows. A code is split into
 * at most three sections. Each section is compiled once, with the condition that selects it, into
 * date and time pieces or into digit placeholders, points, exponent marks and fraction bars with
 * literal text between them. applyFormat picks the section for a value and renders it through
 * dateText, positionalText or fractionText, which work on Decimal, the value rounded to 15
 * significant digits. TNumberFormats maps format ids to codes, caches a program per id, shares one
 * per distinct code, and shows plain numbers for codes it refuses as too long or too costly.
 */
#include "import/NumberFormats.h"

#include "import/ImportLimits.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A number not below zero as its decimal digits, rounded to the 15
// significant digits the office programs show: value = 0.digits * 10^point.
struct Decimal {
    QByteArray Digits; // no leading or trailing zeros; empty for zero
    // Digits "12345" with Point 3 is 123.45; Digits "5" with Point -1 is 0.05.
    int Point = 0;

    bool IsZero() const { return Digits.isEmpty(); }
    // The digits before the decimal point; empty below 1.
    QString Whole() const {
        if (Point <= 0)
            return {};
        QString whole = QString::fromLatin1(Digits.left(Point));
        // When there are fewer digits than Point, zeros fill the rest: Digits "12" with Point 4
        // gives "1200".
        return whole.leftJustified(Point, QLatin1Char('0'));
    }
    // The n-th digit after the decimal point, from 0.
    char DecimalDigit(int n) const {
        const qint64 at = qint64(Point) + n;
        // Positions before or past the digits read as zeros: for 0.05, decimal 0 is '0' and
        // decimal 1 is '5'.
        return at >= 0 && at < Digits.size() ? Digits[at] : '0';
    }
    void Trim() {
        while (!Digits.isEmpty() && Digits.endsWith('0'))
            Digits.chop(1);
        if (Digits.isEmpty())
            Point = 0;
    }
    // Rounds half away from zero to the decimals (negative: to tens,
    // hundreds...).
    void Round(int decimals) {
        // keep counts the digits that stay. At or past the digit count there is nothing to round.
        // Below zero the value is under a tenth of the last place kept, so it becomes zero.
        const qint64 keep = qint64(Point) + decimals;
        if (keep >= Digits.size())
            return;
        if (keep < 0) {
            *this = {};
            return;
        }
        // Only the first dropped digit decides: 2.45 rounded to one decimal looks at the 5 and
        // gives 2.5.
        const bool up = Digits[keep] >= '5';
        Digits.truncate(keep);
        if (up) {
            // The carry turns trailing 9s into 0s. A carry past the first digit prepends a 1 and
            // raises Point: 9.996 to two decimals gives "999", then "000", then "1000" with Point
            // 2, trimmed to 10.
            qsizetype i = Digits.size() - 1;
            while (i >= 0 && Digits[i] == '9')
                Digits[i--] = '0';
            if (i < 0) {
                Digits.prepend('1');
                ++Point;
            } else {
                ++Digits[i];
            }
        }
        Trim();
    }
};

Decimal decimalOf(double value) {
    Decimal d;
    // Zero, negatives, NaN and infinities all give the empty zero, so callers pass absolute
    // values.
    if (!(value > 0) || !std::isfinite(value))
        return d;
    const QByteArray e = QByteArray::number(value, 'e', 14); // "d.dddddddddddddde+XX"
    const qsizetype mark = e.indexOf('e');
    // Takes the digit before the point and the fourteen after it: 123.45 gives Digits
    // "123450000000000" and Point 3, trimmed to "12345".
    d.Digits = e.left(1) + e.mid(2, mark - 2);
    d.Point = e.mid(mark + 1).toInt() + 1;
    d.Trim();
    return d;
}

} // namespace

QString PlainNumberText(double value) {
    // Infinities and NaN keep QString::number's own text.
    if (!std::isfinite(value))
        return QString::number(value);
    const Decimal d = decimalOf(std::fabs(value));
    if (d.IsZero())
        return QStringLiteral("0");
    QString text = value < 0 ? QStringLiteral("-") : QString();
    const int exponent = d.Point - 1;
    const qint64 decimals = std::max<qint64>(0, d.Digits.size() - d.Point);
    // Fixed notation is used when the leading digit's exponent is -9 to 14 and there are at most
    // 18 decimals, scientific notation otherwise: 0.001234 gives "0.001234", 1e15 gives "1E+15",
    // 1.5e-10 gives "1.5E-10".
    if (exponent >= -9 && exponent < 15 && decimals <= 18) {
        const QString whole = d.Whole();
        text += whole.isEmpty() ? QStringLiteral("0") : whole;
        if (decimals > 0) {
            text += QLatin1Char('.');
            for (int i = 0; i < decimals; ++i)
                text += QLatin1Char(d.DecimalDigit(i));
        }
        return text;
    }
    text += QLatin1Char(d.Digits[0]);
    if (d.Digits.size() > 1)
        text += QLatin1Char('.') + QString::fromLatin1(d.Digits.mid(1));
    text += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    // The exponent has at least two digits: 5 gives "05".
    text += QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    return text;
}

namespace {

enum class DatePart {
    Literal,
    Year,
    Month,
    Minute,
    Day,
    Hour,
    Second,
    AmPm,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    Fraction
};

// Width is the length of a placeholder's run (3 for "mmm"), or the places of a fraction of
// seconds; Text holds literal text.
struct DatePiece {
    DatePart Part;
    int Width = 0;
    QString Text;
};

// Walks a section of a format code the way the office programs read it:
// quoted text, escaped characters, padding ("_x"), fills ("*x") and brackets
// are no placeholders. Calls literal(text) for literal text, bracket(text)
// for the text of every bracket, and take(rest) for the code from every
// other character on, which returns how many characters it took (1 or more).
template <typename Literal, typename Take, typename Bracket>
void walkFormatCode(const QString &code, Literal literal, Take take, Bracket bracket) {
    // Each branch leaves i on the last character it used, and the loop's ++i moves past it.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            // An unclosed quote or bracket runs to the end of the code.
            const qsizetype stop = end < 0 ? code.size() : end;
            literal(QStringView(code).mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < code.size())
                literal(QStringView(code).mid(i + 1, 1));
            ++i;
        } else if (c == u'_') {
            // Padding shows one space in place of the character after "_", which is skipped; a
            // fill ("*x") skips its character and shows nothing.
            literal(u" ");
            ++i;
        } else if (c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            const qsizetype stop = end < 0 ? code.size() : end;
            bracket(QStringView(code).mid(i + 1, stop - i - 1));
            i = stop;
        } else {
            // take sees the rest of the code so that it can claim several characters; a return of
            // 0 or less still moves on by one.
            i += std::max<qsizetype>(1, take(QStringView(code).mid(i))) - 1;
        }
    }
}

// The sections of a code, split at the ";" that are no literal text.
QStringList splitSections(const QString &code) {
    QStringList sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Quotes, brackets and the characters after "\\", "_" and "*" are passed over by the same
        // rules walkFormatCode uses, so a ";" inside them does not split: 0;"a;b" gives two
        // sections.
        if (c == u'"' || c == u'[') {
            const qsizetype end = code.indexOf(c == u'"' ? u'"' : u']', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u';') {
            sections.append(code.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last section is always appended, so every code gives at least one section.
    sections.append(code.mid(start));
    return sections;
}

bool allOf(QStringView text, char16_t letter) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.toLower() != QChar(letter))
            return false;
    return true;
}

// Whether a section shows a date or time: it holds d, m, y, h or s outside
// quoted text, escapes and brackets ("[h]" counts).
bool isDateSection(const QString &section) {
    bool date = false;
    walkFormatCode(
        section, [](QStringView) {},
        [&date](QStringView rest) {
            // A single d, m, y, h or s read as a placeholder makes the whole section a date;
            // "[hh]" also does, but "[Red]" and "[$-409]" do not.
            date = date || QStringLiteral("dmyhs").contains(rest[0].toLower());
            return 1;
        },
        [&date](QStringView inner) {
            if (allOf(inner, u'h') || allOf(inner, u'm') || allOf(inner, u's'))
                date = true;
        });
    return date;
}

// The symbol of a currency or locale bracket ("[$$-409]", "[$₽-419]"): its
// text between the "$" and the "-".
QStringView bracketSymbol(QStringView inner) {
    // mid(1) drops the "$": "[$$-409]" gives "$", and "[$-409]" gives an empty symbol.
    const QStringView rest = inner.mid(1);
    const qsizetype dash = rest.indexOf(u'-');
    return dash < 0 ? rest : rest.left(dash);
}

// The pieces of a date section; an unquoted "/" stands for the date
// separator of the section's language.
std::vector<DatePiece> datePieces(const QString &section, QChar dateSeparator) {
    std::vector<DatePiece> pieces;
    // Neighbouring literal text is merged into one piece.
    const auto literal = [&pieces](QStringView text) {
        if (!pieces.empty() && pieces.back().Part == DatePart::Literal)
            pieces.back().Text += text;
        else
            pieces.push_back({DatePart::Literal, 0, text.toString()});
    };
    walkFormatCode(
        section, literal,
        [&](QStringView rest) -> qsizetype {
            // AM/PM and A/P are matched before the letters so that the "M" of "AM/PM" is not read
            // as a month.
            if (rest.startsWith(u"AM/PM", Qt::CaseInsensitive)) {
                pieces.push_back({DatePart::AmPm, 2, {}});
                return 5;
            }
            if (rest.startsWith(u"A/P", Qt::CaseInsensitive)) {
                pieces.push_back({DatePart::AmPm, 1, {}});
                return 3;
            }
            const char16_t letter = rest[0].toLower().unicode();
            const bool afterSeconds =
                !pieces.empty() && (pieces.back().Part == DatePart::Second ||
                                    pieces.back().Part == DatePart::ElapsedSeconds);
            // A "." right after seconds and followed by zeros starts their fraction, with at most
            // three places counted: "ss.00" gives a Fraction of width 2, and the take claims the
            // point and both zeros.
            if (letter == u'.' && afterSeconds && rest.size() > 1 && rest[1] == u'0') {
                int zeros = 0;
                while (zeros + 1 < rest.size() && rest[zeros + 1] == u'0')
                    ++zeros;
                pieces.push_back({DatePart::Fraction, std::min(zeros, 3), {}});
                return 1 + zeros;
            }
            DatePart part = DatePart::Literal;
            switch (letter) {
            case u'y':
                part = DatePart::Year;
                break;
            case u'm':
                part = DatePart::Month;
                break;
            case u'd':
                part = DatePart::Day;
                break;
            case u'h':
                part = DatePart::Hour;
                break;
            case u's':
                part = DatePart::Second;
                break;
            default:
                // Any other character is literal; an unquoted "/" becomes the separator passed in,
                // which is "." for a Russian section.
                literal(letter == u'/' ? QStringView(&dateSeparator, 1) : rest.left(1));
                return 1;
            }
            int width = 1;
            // A run of one letter, in either case, is one placeholder of that width: "MMMM" is a
            // Month of width 4.
            while (width < rest.size() && rest[width].toLower() == QChar(letter))
                ++width;
            pieces.push_back({part, width, {}});
            return width;
        },
        [&](QStringView inner) {
            // Bracketed runs of h, m or s count elapsed time, and a currency bracket shows its
            // symbol; colours, conditions and other brackets show nothing.
            if (allOf(inner, u'h'))
                pieces.push_back({DatePart::ElapsedHours, static_cast<int>(inner.size()), {}});
            else if (allOf(inner, u'm'))
                pieces.push_back({DatePart::ElapsedMinutes, static_cast<int>(inner.size()), {}});
            else if (allOf(inner, u's'))
                pieces.push_back({DatePart::ElapsedSeconds, static_cast<int>(inner.size()), {}});
            else if (inner.startsWith(u'$'))
                literal(bracketSymbol(inner));
        });
    // An "m" right after hours or right before seconds counts minutes.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].Part != DatePart::Month)
            continue;
        const auto placeholder = [](const DatePiece &p) { return p.Part != DatePart::Literal; };
        // Literal pieces are passed over, so the colon in "h:mm" does not hide the hour; "mm:ss"
        // reads minutes because of the seconds that follow, while "dd.mm.yyyy" keeps a month.
        std::size_t before = i;
        while (before > 0 && !placeholder(pieces[before - 1]))
            --before;
        std::size_t after = i + 1;
        while (after < pieces.size() && !placeholder(pieces[after]))
            ++after;
        const bool hourBefore = before > 0 && (pieces[before - 1].Part == DatePart::Hour ||
                                               pieces[before - 1].Part == DatePart::ElapsedHours);
        const bool secondAfter =
            after < pieces.size() && (pieces[after].Part == DatePart::Second ||
                                      pieces[after].Part == DatePart::ElapsedSeconds);
        if (hourBefore || secondAfter)
            pieces[i].Part = DatePart::Minute;
    }
    return pieces;
}

QString padded(qint64 value, int width) {
    // The width only pads: padded(5, 2) is "05", and padded(123, 2) stays "123".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The language of month and day names, made once: a locale is looked up
// in tables when it is made, and a sheet may show millions of dates.
const QLocale &nameLocale(bool english) {
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    static const QLocale englishUs(QLocale::English, QLocale::UnitedStates);
    return english ? englishUs : russian;
}

// The date or time text of a serial day number; the plain number when the
// value is no date (negative or past the year 9999).
QString dateText(double serial, const std::vector<DatePiece> &pieces, bool english, bool date1904) {
    if (serial < 0 || serial > 2958465)
        return PlainNumberText(serial);
    int fraction = 0;
    bool twelveHours = false;
    bool dayShown = false;
    for (const DatePiece &p : pieces) {
        if (p.Part == DatePart::Fraction)
            fraction = p.Width;
        twelveHours = twelveHours || p.Part == DatePart::AmPm;
        dayShown = dayShown || p.Part == DatePart::Day;
    }
    // Rounded to what the format shows, so that 9:29:59.7 shows 9:30:00.
    const qint64 unit = fraction >= 3 ? 1 : fraction == 2 ? 10 : fraction == 1 ? 100 : 1000;
    // Three places round to the millisecond, two to 10 ms, one to 100 ms and none to the second,
    // half up: 1.26 s with one place is 1260 ms, (1260 + 50) / 100 * 100 = 1300, shown as ".3".
    const qint64 ms = (std::llround(serial * 86400000.0) + unit / 2) / unit * unit;
    // Whole days of the rounded count give the date and the remainder gives the time, so
    // 23:59:59.6 rounded to the second becomes 0:00:00 of the next day.
    const qint64 msOfDay = ms % 86400000;
    // Serial 0 is the base day in either system and each unit is one day; a fraction of 0.75 is
    // 18:00.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate date = base.addDays(ms / 86400000);
    const int hour = static_cast<int>(msOfDay / 3600000);
    const QLocale &names = nameLocale(english);

    QString text;
    for (const DatePiece &p : pieces) {
        switch (p.Part) {
        case DatePart::Literal:
            text += p.Text;
            break;
        case DatePart::Year:
            // Widths up to 2 give the year's last two digits; wider ones give all four, so "yyy"
            // shows four.
            text += p.Width <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case DatePart::Month:
            // m and mm give the number and mmm the short name. mmmm gives the full name:
            // monthName's form when a day is also shown, the standalone form otherwise (the two
            // differ in Russian). Five or more letters give only the first letter.
            if (p.Width <= 2)
                text += padded(date.month(), p.Width);
            else if (p.Width == 3)
                text += names.standaloneMonthName(date.month(), QLocale::ShortFormat);
            else if (p.Width == 4)
                text += dayShown ? names.monthName(date.month(), QLocale::LongFormat)
                                 : names.standaloneMonthName(date.month(), QLocale::LongFormat);
            else
                text += names.standaloneMonthName(date.month(), QLocale::LongFormat).left(1);
            break;
        case DatePart::Day:
            // d and dd give the day's number, ddd the short weekday name, and four or more letters
            // the full weekday name.
            if (p.Width <= 2)
                text += padded(date.day(), p.Width);
            else
                text += names.dayName(date.dayOfWeek(),
                                      p.Width == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case DatePart::Hour: {
            // With AM/PM or A/P anywhere in the section, hours run 12, then 1 to 11: hour 0 shows
            // 12 and hour 13 shows 1.
            const int shown = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            text += padded(shown, std::min(p.Width, 2));
            break;
        }
        case DatePart::Minute:
            text += padded(msOfDay / 60000 % 60, std::min(p.Width, 2));
            break;
        case DatePart::Second:
            text += padded(msOfDay / 1000 % 60, std::min(p.Width, 2));
            break;
        case DatePart::Fraction:
            // The thousandths are padded to three digits and cut to the width: 50 ms with two
            // places shows ".05".
            text += QLatin1Char('.') + padded(ms % 1000, 3).left(p.Width);
            break;
        case DatePart::AmPm:
            text += p.Width == 1 ? QString(QChar(hour < 12 ? u'A' : u'P'))
                                 : QString::fromUtf16(hour < 12 ? u"AM" : u"PM");
            break;
        case DatePart::ElapsedHours:
            // Elapsed counts are totals from serial 0, not reduced to one day: 1.5 days under
            // "[h]" shows 36.
            text += padded(ms / 3600000, p.Width);
            break;
        case DatePart::ElapsedMinutes:
            text += padded(ms / 60000, p.Width);
            break;
        case DatePart::ElapsedSeconds:
            text += padded(ms / 1000, p.Width);
            break;
        }
    }
    return text;
}

// The parts of a number a digit placeholder ("0", "#", "?") stands in.
enum NumberPart : quint8 { Integer, Decimals, Exponent, Numerator, Denominator, PartCount };

struct NumberPiece {
    enum Kind : quint8 { Literal, Digit, Point, Comma, ExponentMark, Slash, General } What;
    NumberPart Part = Integer;
    char16_t Placeholder = 0; // of a digit; 0 for the digits of a fixed denominator
    int Index = 0;            // of a digit within its part
    QString Text;             // literal text, "E" or "e", a fixed denominator
};

struct NumberSection {
    std::vector<NumberPiece> Pieces;
    int Count[PartCount] = {}; // digit placeholders per part
    int Percent = 0;           // each "%" shows the value a hundred times larger
    int Scale = 0;             // each "," after the digits a thousand times smaller
    bool Grouping = false;
    bool Scientific = false;
    bool ExponentPlus = false;
    bool IntegerHash = false; // "##0.0E+0": the exponent a multiple of the integer places
    bool Fraction = false;
    qint64 FixedDenominator = 0;
    bool General = false; // the number as General shows it
};

NumberSection numberSection(const QString &section) {
    NumberSection s;
    std::vector<NumberPiece> &pieces = s.Pieces;
    const auto literal = [&pieces](QStringView text) {
        if (!pieces.empty() && pieces.back().What == NumberPiece::Literal)
            pieces.back().Text += text;
        else
            pieces.push_back({NumberPiece::Literal, Integer, 0, 0, text.toString()});
    };
    const auto put = [&pieces](NumberPiece::Kind kind, char16_t placeholder = 0) {
        pieces.push_back({kind, Integer, placeholder, 0, {}});
    };
    const auto afterDigit = [&pieces] {
        return !pieces.empty() && pieces.back().What == NumberPiece::Digit;
    };
    // Allows an exponent mark only after some digit placeholder, so an "E+" before any digit stays
    // literal.
    bool digitSeen = false;
    walkFormatCode(
        section, literal,
        [&](QStringView rest) -> qsizetype {
            const char16_t c = rest[0].unicode();
            const auto isDigit = [&rest](qsizetype i) {
                return i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9';
            };
            // A placeholder's part is not known until the whole section is read; Part is set
            // below.
            if (c == u'0' || c == u'#' || c == u'?') {
                put(NumberPiece::Digit, c);
                digitSeen = true;
            } else if (c == u'.') {
                put(NumberPiece::Point);
            } else if (c == u',') {
                put(NumberPiece::Comma);
            } else if (c == u'%') {
                // The percent sign stays as text, and Percent makes the value a hundred times
                // larger for each sign.
                literal(u"%");
                ++s.Percent;
            } else if ((c == u'E' || c == u'e') && digitSeen && !s.Scientific && !s.Fraction &&
                       rest.size() > 1 && (rest[1] == u'+' || rest[1] == u'-')) {
                // The mark takes its sign with it ("E+" or "E-"), so the sign never shows as
                // literal text.
                pieces.push_back({NumberPiece::ExponentMark, Exponent, 0, 0, QString(rest[0])});
                s.Scientific = true;
                s.ExponentPlus = rest[1] == u'+';
                return 2;
            } else if (c == u'/' && afterDigit() && !s.Fraction && !s.Scientific &&
                       rest.size() > 1 &&
                       (rest[1] == u'0' || rest[1] == u'#' || rest[1] == u'?' || isDigit(1))) {
                // A "/" is a fraction bar only right after a digit placeholder and before another
                // placeholder or a digit; in other places it stays literal.
                put(NumberPiece::Slash);
                s.Fraction = true;
                // A denominator written as digits, not starting with 0, is fixed: "# ?/8" always
                // shows eighths. More than nine digits are capped at 999999999, and the piece
                // keeps the digits as written so they can be shown.
                if (isDigit(1) && rest[1] != u'0') {
                    qsizetype n = 1;
                    while (isDigit(n))
                        ++n;
                    const QStringView digits = rest.mid(1, n - 1);
                    s.FixedDenominator = digits.size() > 9 ? 999999999 : digits.toLongLong();
                    pieces.push_back({NumberPiece::Digit, Denominator, 0, 0, digits.toString()});
                    return n;
                }
            } else if (c == u'@') {
                put(NumberPiece::General);
                s.General = true;
            } else if (rest.startsWith(u"General", Qt::CaseInsensitive)) {
                // "General" is matched in any case and claims its seven letters; "@" shows the
                // number the same way.
                put(NumberPiece::General);
                s.General = true;
                return 7;
            } else {
                literal(rest.left(1));
            }
            return 1;
        },
        [&](QStringView inner) {
            // Colour and condition brackets leave no piece here; compileSection reads conditions
            // and languages on its own walk.
            if (inner.startsWith(u'$'))
                literal(bracketSymbol(inner));
        });

    // Which part each digit stands in.
    if (s.Fraction) {
        // In a fraction, the run of placeholders right before the slash is the numerator, any
        // placeholder before that run is the integer, and every one after the slash is the
        // denominator: in "# ?/?" the space ends the numerator's run, so "#" is the integer.
        std::size_t slash = 0;
        while (pieces[slash].What != NumberPiece::Slash)
            ++slash;
        std::size_t numerator = slash;
        while (numerator > 0 && pieces[numerator - 1].What == NumberPiece::Digit)
            --numerator;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].What == NumberPiece::Digit && pieces[i].Placeholder)
                pieces[i].Part = i < numerator ? Integer : i < slash ? Numerator : Denominator;
    } else {
        // Otherwise the first point starts the decimals and the exponent mark starts the exponent;
        // every piece, placeholder or not, takes the part it falls in.
        NumberPart part = Integer;
        for (NumberPiece &p : pieces) {
            if (p.What == NumberPiece::Point && part == Integer)
                part = Decimals;
            else if (p.What == NumberPiece::ExponentMark)
                part = Exponent;
            p.Part = part;
        }
    }
    // A point past the first, or in a fraction, is literal text; a comma
    // between integer digits groups them, one right after the digits scales
    // the number, any other is literal text.
    std::vector<NumberPiece> resolved;
    bool pointSeen = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        NumberPiece p = pieces[i];
        if (p.What == NumberPiece::Point) {
            if (pointSeen || s.Fraction || p.Part != Decimals) {
                p = {NumberPiece::Literal, Integer, 0, 0, QStringLiteral(".")};
            } else {
                pointSeen = true;
            }
        } else if (p.What == NumberPiece::Comma) {
            // A run of commas is judged by the pieces around it. In "#,##0" the comma sits between
            // integer digits and only sets Grouping. In "0,," both commas follow a digit with
            // nothing after, so Scale becomes 2, a millionth.
            std::size_t before = i;
            while (before > 0 && pieces[before - 1].What == NumberPiece::Comma)
                --before;
            std::size_t after = i + 1;
            while (after < pieces.size() && pieces[after].What == NumberPiece::Comma)
                ++after;
            const bool digitBefore = before > 0 && pieces[before - 1].What == NumberPiece::Digit;
            const bool digitAfter =
                after < pieces.size() && pieces[after].What == NumberPiece::Digit;
            if (digitBefore && digitAfter) {
                // Commas between decimal or exponent digits are dropped without grouping.
                s.Grouping = s.Grouping ||
                             (pieces[before - 1].Part == Integer && pieces[after].Part == Integer);
                continue;
            }
            if (digitBefore) {
                ++s.Scale;
                continue;
            }
            p = {NumberPiece::Literal, Integer, 0, 0, QStringLiteral(",")};
        }
        if (p.What == NumberPiece::Literal && !resolved.empty() &&
            resolved.back().What == NumberPiece::Literal) {
            resolved.back().Text += p.Text;
            continue;
        }
        if (p.What == NumberPiece::Digit && p.Placeholder) {
            // Index counts a part's placeholders from the left: in "#,##0" they are 0 to 3.
            p.Index = s.Count[p.Part]++;
            s.IntegerHash = s.IntegerHash || (p.Part == Integer && p.Placeholder == u'#');
        }
        resolved.push_back(std::move(p));
    }
    pieces = std::move(resolved);
    return s;
}

// Puts the digit placeholder of a part whose digits stand right-aligned (the
// integer digits, the exponent, the numerator): digits beyond the
// placeholders go to the first one; a "0" without a digit shows 0, a "?" a
// space, a "#" nothing.
void putAligned(QString &out, const NumberPiece &p, int count, const QString &digits,
                bool grouping) {
    // position counts from the right, with 0 for the units. With "#,##0" and whole "1234567",
    // placeholder 0 first puts the surplus 1, 2, 3 and then 4, and the others put 5, 6, 7. A comma
    // follows each digit at a nonzero multiple of three, giving "1,234,567".
    const int length = static_cast<int>(digits.size());
    const auto digit = [&out, grouping](int position, QChar c) {
        out += c;
        if (grouping && position > 0 && position % 3 == 0)
            out += QLatin1Char(',');
    };
    if (p.Index == 0)
        for (int k = 0; k < length - count; ++k)
            digit(length - 1 - k, digits[k]);
    const int position = count - 1 - p.Index;
    if (position < length)
        digit(position, digits[length - 1 - position]);
    else if (p.Placeholder == u'0')
        digit(position, QLatin1Char('0'));
    else if (p.Placeholder == u'?')
        out += QLatin1Char(' ');
}

void putDecimals(QString &out, const NumberPiece &p, const Decimal &d, int lastShown) {
    // Decimal placeholders count from the left; past the last nonzero decimal a "0" shows 0, a "?"
    // a space and a "#" nothing, so 1.5 under "0.0#" shows "1.5".
    if (p.Index <= lastShown)
        out += QLatin1Char(d.DecimalDigit(p.Index));
    else if (p.Placeholder == u'0')
        out += QLatin1Char('0');
    else if (p.Placeholder == u'?')
        out += QLatin1Char(' ');
}

// The last decimal that is not 0, -1 when none.
int lastShownDecimal(const Decimal &d, int decimals) {
    int last = -1;
    for (int j = 0; j < decimals; ++j)
        if (d.DecimalDigit(j) != '0')
            last = j;
    return last;
}

// Whether the decimal point shows: a format without decimals shows it as
// written; otherwise only before a decimal that shows something.
bool pointShown(const NumberSection &s, int lastShown) {
    // So "#.##" shows 3 as "3" and 3.5 as "3.5", while "0." shows 3 as "3.".
    if (s.Count[Decimals] == 0 || lastShown >= 0)
        return true;
    for (const NumberPiece &p : s.Pieces)
        if (p.What == NumberPiece::Digit && p.Part == Decimals && p.Placeholder != u'#')
            return true;
    return false;
}

// Puts a piece that every form shows alike: literal text, the number as
// General shows it. False for the other pieces.
bool putText(QString &out, const NumberPiece &p, double value) {
    if (p.What == NumberPiece::Literal)
        out += p.Text;
    else if (p.What == NumberPiece::General)
        out += PlainNumberText(value);
    else
        return false;
    return true;
}

Decimal scaledDecimal(const NumberSection &s, double value) {
    Decimal d = decimalOf(value);
    // Each "%" moves the point two places right and each scaling comma moves it three places left:
    // 0.25 under "0%" has Point 0 raised to 2, giving 25, and 1234567 under "0," becomes 1234.567
    // before rounding.
    if (!d.IsZero())
        d.Point += 2 * s.Percent - 3 * s.Scale;
    return d;
}

// Fixed and scientific forms share the integer and decimal digits; the
// mantissa is the number itself in the fixed form.
QString positionalText(const NumberSection &s, double value, bool &zero) {
    Decimal m = scaledDecimal(s, value);
    int exponent = 0;
    if (s.Scientific && !m.IsZero()) {
        const Decimal d = m;
        // The exponent steps by the number of integer placeholders when one of them is "#"
        // ("##0.0E+0" shows 12345 as 12.3E+3); otherwise it steps by one.
        const int places = std::max(1, s.Count[Integer]);
        const int step = places > 1 && s.IntegerHash ? places : 1;
        const int first = d.Point - 1;
        // first is the exponent of the leading digit. The division rounds toward minus infinity,
        // so 0.00012 (first -4) with a step of 3 gets exponent -6 and shows 120.0E-6.
        exponent = (first >= 0 ? first / step : -((-first + step - 1) / step)) * step;
        for (;;) {
            m = d;
            m.Point -= exponent;
            m.Round(s.Count[Decimals]);
            // 99999 under "0.00E+00" first rounds 9.9999 to 10.00, which has Point 2; the retry
            // with exponent 5 gives 1.00E+05.
            if (m.Point <= step)
                break;
            exponent += step; // 9.99 rounded up to 10.0
        }
    } else {
        m.Round(s.Count[Decimals]);
    }
    // A General section is zero only when the value is. Any other section is zero when nothing is
    // left after rounding, so -0.001 under "0.00" counts as zero and gets no minus.
    zero = s.General ? value == 0 : m.IsZero();
    const QString whole = m.Whole();
    const int lastShown = lastShownDecimal(m, s.Count[Decimals]);
    // An exponent of 0 has no digits, so "0" placeholders show zeros and a mark without
    // placeholders shows nothing after its sign.
    const QString exponentDigits = exponent ? QString::number(std::abs(exponent)) : QString();
    QString out;
    for (const NumberPiece &p : s.Pieces) {
        if (putText(out, p, value))
            continue;
        switch (p.What) {
        case NumberPiece::Point:
            // Without integer placeholders the whole digits go before the point: ".00" shows 12.5
            // as "12.50" and 0.5 as ".50".
            if (s.Count[Integer] == 0)
                out += whole;
            if (pointShown(s, lastShown))
                out += QLatin1Char('.');
            break;
        case NumberPiece::ExponentMark:
            out += p.Text;
            out += exponent < 0     ? QStringLiteral("-")
                   : s.ExponentPlus ? QStringLiteral("+")
                                    : QString();
            if (s.Count[Exponent] == 0)
                out += exponentDigits;
            break;
        case NumberPiece::Digit:
            if (p.Part == Decimals)
                putDecimals(out, p, m, lastShown);
            else if (p.Part == Exponent)
                putAligned(out, p, s.Count[Exponent], exponentDigits, false);
            else
                putAligned(out, p, s.Count[Integer], whole, s.Grouping);
            break;
        default:
            break;
        }
    }
    return out;
}

// The fraction nearest to x (not below 0) whose denominator is at most the
// limit: the continued fraction of x, cut where the next convergent's
// denominator is too large, or the best semiconvergent below it.
void nearestFraction(double x, qint64 limit, double &numerator, qint64 &denominator) {
    // h/k is the latest convergent and hBefore/kBefore the one before it, started at 1/0 and 0/1
    // as the recurrence needs; numerators are doubles and denominators integers.
    double hBefore = 0;
    double h = 1;
    qint64 kBefore = 1;
    qint64 k = 0;
    double r = x;
    for (int i = 0; i < 64; ++i) {
        const double a = std::floor(r);
        // When the next denominator a·k + kBefore would pass the limit, the largest t that keeps
        // t·k + kBefore within it gives a semiconvergent, used only if it is nearer than h/k. For
        // 0.3333 with limit 9 the convergents are 0/1 and 1/3; then a = 3333 is too large, and t =
        // 2 gives 2/7, which is farther, so 1/3 stays.
        if (k > 0 && a * double(k) + double(kBefore) > double(limit)) {
            const qint64 t = (limit - kBefore) / k;
            const double semiH = double(t) * h + hBefore;
            const qint64 semiK = t * k + kBefore;
            if (std::fabs(x - semiH / double(semiK)) < std::fabs(x - h / double(k))) {
                h = semiH;
                k = semiK;
            }
            break;
        }
        const double hNext = a * h + hBefore;
        // The first step has k = 0 and gives the denominator 1, so the first convergent is
        // floor(x)/1.
        const qint64 kNext = k > 0 ? static_cast<qint64>(a) * k + kBefore : kBefore;
        hBefore = h;
        h = hNext;
        kBefore = k;
        k = kNext;
        const double rest = r - a;
        // A remainder under 1e-9 means x is matched; this and the 64 steps bound the loop.
        if (rest < 1e-9)
            break;
        r = 1 / rest;
    }
    numerator = h;
    denominator = k;
}

QString fractionText(const NumberSection &s, double value, bool &zero) {
    // Percent signs and scaling commas act on the value first, as in the positional forms.
    const double x = value * std::pow(100.0, s.Percent) / std::pow(1000.0, s.Scale);
    if (!std::isfinite(x)) {
        zero = false;
        return PlainNumberText(value);
    }
    const bool hasWhole = s.Count[Integer] > 0;
    // Without integer placeholders the whole value goes into the fraction: 1.5 under "?/?" shows
    // "3/2".
    double whole = hasWhole ? std::floor(x) : 0;
    const double rest = x - whole;
    double numerator = 0;
    qint64 denominator = 1;
    if (s.FixedDenominator > 0) {
        denominator = s.FixedDenominator;
        numerator = std::round(rest * double(denominator));
    } else {
        const int places = std::clamp(s.Count[Denominator], 1, 9);
        nearestFraction(rest, static_cast<qint64>(std::pow(10.0, places)) - 1, numerator,
                        denominator);
    }
    // A fraction that rounds up to a whole one carries into the whole part: 0.99 under "# ?/?"
    // gives 1/1 (8/9 is farther), shown as 1 with the fraction's places blank.
    if (hasWhole && numerator >= double(denominator)) {
        whole += 1;
        numerator = 0;
    }
    zero = whole == 0 && numerator == 0;
    // A whole number leaves the fraction's places blank.
    const bool blank = hasWhole && numerator == 0;
    // With a nonzero fraction and a whole part of 0, wholeDigits is empty, so a "#" shows nothing:
    // 0.5 under "# ?/?" gives " 1/2".
    const QString wholeDigits = zero ? QStringLiteral("0") : decimalOf(whole).Whole();
    const QString numeratorDigits =
        numerator == 0 ? QStringLiteral("0") : decimalOf(numerator).Whole();
    const QString denominatorDigits = QString::number(denominator);
    QString out;
    for (const NumberPiece &p : s.Pieces) {
        if (putText(out, p, value))
            continue;
        switch (p.What) {
        case NumberPiece::Slash:
            out += blank ? QLatin1Char(' ') : QLatin1Char('/');
            break;
        case NumberPiece::Digit:
            if (p.Part == Integer) {
                putAligned(out, p, s.Count[Integer], wholeDigits, s.Grouping);
            } else if (p.Part == Numerator) {
                if (blank)
                    out += QLatin1Char(' ');
                else
                    putAligned(out, p, s.Count[Numerator], numeratorDigits, false);
            } else if (!p.Placeholder) { // a fixed denominator
                // A fixed denominator shows as written, or as the same number of spaces when
                // blank.
                out += blank ? QString(p.Text.size(), QLatin1Char(' ')) : p.Text;
            } else if (blank) {
                out += QLatin1Char(' ');
            } else if (p.Index < denominatorDigits.size()) {
                out += denominatorDigits[p.Index];
                if (p.Index == s.Count[Denominator] - 1)
                    out += denominatorDigits.mid(p.Index + 1);
            } else if (p.Placeholder != u'#') {
                out += QLatin1Char(' ');
            }
            break;
        default:
            break;
        }
    }
    return out;
}

enum class Compare : quint8 { Any, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct FormatSection {
    Compare Condition = Compare::Any;
    double Limit = 0;
    bool English = false; // "[$-409]": English month and day names
    bool Russian = false; // "[$-419]": "." between the day, month and year
    bool Date = false;
    std::vector<DatePiece> DatePieces;
    NumberSection Number;

    bool Holds(double value) const {
        switch (Condition) {
        case Compare::Any:
            return true;
        case Compare::Less:
            return value < Limit;
        case Compare::LessEqual:
            return value <= Limit;
        case Compare::Greater:
            return value > Limit;
        case Compare::GreaterEqual:
            return value >= Limit;
        case Compare::Equal:
            return value == Limit;
        case Compare::NotEqual:
            return value != Limit;
        }
        return true;
    }
};

FormatSection compileSection(const QString &text) {
    FormatSection s;
    walkFormatCode(
        text, [](QStringView) {}, [](QStringView) { return 1; },
        [&s](QStringView inner) {
            // The language is the hex number after "-", and only its low ten bits are compared. So
            // "[$-809]" reads as English just as "[$-409]" does, and a currency bracket such as
            // "[$$-409]" sets the language too.
            if (inner.startsWith(u'$')) {
                const qsizetype dash = inner.indexOf(u'-');
                bool ok = false;
                const uint language = dash < 0 ? 0 : inner.mid(dash + 1).toUInt(&ok, 16);
                s.English = ok && (language & 0x3FF) == 0x09;
                s.Russian = ok && (language & 0x3FF) == 0x19;
                return;
            }
            // Two-character signs come first so that "<=" is not read as "<". A limit that is no
            // number leaves the section without a condition, and "[Red]" matches no sign.
            static const std::pair<QStringView, Compare> operators[] = {
                {u"<=", Compare::LessEqual}, {u">=", Compare::GreaterEqual},
                {u"<>", Compare::NotEqual},  {u"<", Compare::Less},
                {u">", Compare::Greater},    {u"=", Compare::Equal}};
            for (const auto &[sign, compare] : operators) {
                if (!inner.startsWith(sign))
                    continue;
                bool ok = false;
                const double limit = inner.mid(sign.size()).trimmed().toDouble(&ok);
                if (ok) {
                    s.Condition = compare;
                    s.Limit = limit;
                }
                break;
            }
        });
    s.Date = isDateSection(text);
    // A Russian language bracket turns each unquoted "/" into "."; any other section keeps "/".
    if (s.Date)
        s.DatePieces = datePieces(text, s.Russian ? QLatin1Char('.') : QLatin1Char('/'));
    else
        s.Number = numberSection(text);
    return s;
}

} // namespace

// A format code compiled once: its sections for numbers (a fourth section,
// for texts, is not kept), each with the condition it shows.
struct TNumberFormatProgram {
    std::vector<FormatSection> Sections;

    // The pieces the sections hold, which is what the program costs.
    qint64 Pieces() const {
        // Each section counts one besides its pieces, so even a code of bare literals adds to the
        // total that TNumberFormats::program limits.
        qint64 pieces = 0;
        for (const FormatSection &s : Sections)
            pieces += 1 + static_cast<qint64>(s.DatePieces.size() + s.Number.Pieces.size());
        return pieces;
    }
};

namespace {

std::shared_ptr<const TNumberFormatProgram> compileFormat(const QString &code) {
    auto program = std::make_shared<TNumberFormatProgram>();
    // An empty code is General; sections past the third, the text section, are dropped.
    const QStringList sections = splitSections(code.isEmpty() ? QStringLiteral("General") : code);
    const qsizetype count = std::min<qsizetype>(sections.size(), 3);
    for (qsizetype i = 0; i < count; ++i)
        program->Sections.push_back(compileSection(sections[i]));
    // Without conditions of their own: positive (and zero, of two sections),
    // negative, zero.
    std::vector<FormatSection> &s = program->Sections;
    // Sections without a condition of their own take the usual ones. With two sections, the first
    // takes 0 and above. With three, the first takes positives, the second negatives, and the
    // third whatever is left, zero included.
    if (count >= 2 && s[0].Condition == Compare::Any)
        s[0].Condition = count == 2 ? Compare::GreaterEqual : Compare::Greater;
    if (count >= 3 && s[1].Condition == Compare::Any)
        s[1].Condition = Compare::Less;
    return program;
}

QString applyFormat(const TNumberFormatProgram &program, double value, bool date1904) {
    // Infinities and NaN skip the sections.
    if (!std::isfinite(value))
        return PlainNumberText(value);
    // The first section shows a negative number with its minus sign, unless
    // it is the section for negative numbers ("[<0]"); the others show it
    // without, as their text says.
    const std::vector<FormatSection> &sections = program.Sections;
    const FormatSection *section = nullptr;
    bool signShown = false;
    // Sections are tried in order, and the third is the fallback. With fewer sections, a value
    // that no section holds shows as plain text: "[>0]0" shows -1 as "-1".
    if (sections[0].Holds(value)) {
        section = &sections[0];
        // Only a limit of 0 marks the first section as the negative one, so a first section such
        // as "[<5]" still adds the minus.
        signShown = sections[0].Limit != 0 || (sections[0].Condition != Compare::Less &&
                                               sections[0].Condition != Compare::LessEqual);
    } else if (sections.size() >= 2 && sections[1].Holds(value)) {
        section = &sections[1];
    } else if (sections.size() >= 3) {
        section = &sections[2];
    } else {
        return PlainNumberText(value);
    }
    // A date section gets the signed value when it shows the sign; dateText shows a negative
    // serial as a plain number.
    if (section->Date)
        return dateText(signShown ? value : std::fabs(value), section->DatePieces, section->English,
                        date1904);
    const NumberSection &number = section->Number;
    bool zero = true;
    // The forms render the absolute value and report whether it rounded to zero.
    QString text = number.Fraction ? fractionText(number, std::fabs(value), zero)
                                   : positionalText(number, std::fabs(value), zero);
    // No minus before a number that shows as zero.
    if (signShown && value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

QString NumberFormatText(double value, const QString &code, bool date1904) {
    // Compiles the code on every call, with no cache and no length or piece limit;
    // TNumberFormats::Text is the cached path.
    return applyFormat(*compileFormat(code), value, date1904);
}

void TNumberFormats::Define(int id, const QString &code) {
    // Dropping the id's compiled program makes the next Text compile the new code; programs_ keeps
    // programs by code, so other ids are unaffected.
    codes_.insert(id, code);
    compiled_.remove(id);
}

QString TNumberFormats::Code(int id) const {
    // A code given to Define replaces the built-in one of the same id.
    const auto own = codes_.constFind(id);
    if (own != codes_.constEnd())
        return *own;
    // The built-in formats; the dates that follow the system's date order are
    // shown in the Russian one.
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/??");
    case 14:
        return QStringLiteral("dd.mm.yyyy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("dd.mm.yyyy h:mm");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        break;
    }
    // A few other date ids show as day, month and year; any other unknown id gives an empty code,
    // which compiles as General.
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return QStringLiteral("dd.mm.yyyy");
    return {};
}

QString TNumberFormats::Text(double value, int id) const {
    auto at = compiled_.constFind(id);
    if (at == compiled_.constEnd())
        at = compiled_.insert(id, program(Code(id)));
    return *at ? applyFormat(**at, value, date1904_) : PlainNumberText(value);
}

std::shared_ptr<const TNumberFormatProgram> TNumberFormats::program(const QString &code) const {
    // A code over the length limit is refused before it is split or compiled.
    if (code.size() > kMaxNumberFormatCode) {
        fault_ = QStringLiteral("код формата чисел из %1 символов длиннее допустимых %2")
                     .arg(code.size())
                     .arg(kMaxNumberFormatCode);
        return {};
    }
    // Ids of one code share its program.
    auto at = programs_.constFind(code);
    if (at != programs_.constEnd())
        return *at;
    std::shared_ptr<const TNumberFormatProgram> compiled = compileFormat(code);
    // The pieces are added before the check, so a refused program's pieces stay in the total even
    // though the program is not stored.
    pieces_ += compiled->Pieces();
    if (pieces_ > kMaxNumberFormatPieces) {
        fault_ = QStringLiteral("форматы чисел книги слишком сложны: в %1 разных кодах уже "
                                "%2 частей; предел: %3 частей")
                     .arg(programs_.size() + 1)
                     .arg(pieces_)
                     .arg(kMaxNumberFormatPieces);
        return {};
    }
    programs_.insert(code, compiled);
    return compiled;
}
