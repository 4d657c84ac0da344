#include "import/NumberFormats.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <vector>

QString PlainNumberText(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 15);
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

struct DatePiece {
    DatePart Part;
    int Width = 0;
    QString Text;
};

// Walks a format code the way the office programs read it: quoted text,
// escaped characters, padding ("_x"), fills ("*x") and brackets are no
// placeholders. Calls take(position, character) for every other character
// and bracket(text) for the text of every bracket; stops at the first ";"
// when firstSection is set.
template <typename Take, typename Bracket>
void walkFormatCode(const QString &code, bool firstSection, Take take, Bracket bracket) {
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? code.size() : end;
            take(-1, QStringView(code).mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < code.size())
                take(-1, QStringView(code).mid(i + 1, 1));
            ++i;
        } else if (c == u'_') {
            take(-1, u" ");
            ++i;
        } else if (c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            const qsizetype stop = end < 0 ? code.size() : end;
            bracket(QStringView(code).mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u';' && firstSection) {
            return;
        } else {
            take(i, QStringView(code).mid(i, 1));
        }
    }
}

bool allOf(QStringView text, char16_t letter) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.toLower() != QChar(letter))
            return false;
    return true;
}

std::vector<DatePiece> datePieces(const QString &code) {
    std::vector<DatePiece> pieces;
    const auto literal = [&pieces](QStringView text) {
        if (!pieces.empty() && pieces.back().Part == DatePart::Literal)
            pieces.back().Text += text;
        else
            pieces.push_back({DatePart::Literal, 0, text.toString()});
    };
    qsizetype skipTo = -1;
    walkFormatCode(
        code, true,
        [&](qsizetype at, QStringView text) {
            if (at < 0) {
                literal(text);
                return;
            }
            if (at < skipTo)
                return;
            const QStringView rest = QStringView(code).mid(at);
            if (rest.startsWith(u"AM/PM", Qt::CaseInsensitive)) {
                pieces.push_back({DatePart::AmPm, 2, {}});
                skipTo = at + 5;
                return;
            }
            if (rest.startsWith(u"A/P", Qt::CaseInsensitive)) {
                pieces.push_back({DatePart::AmPm, 1, {}});
                skipTo = at + 3;
                return;
            }
            const char16_t letter = text[0].toLower().unicode();
            const bool afterSeconds =
                !pieces.empty() && (pieces.back().Part == DatePart::Second ||
                                    pieces.back().Part == DatePart::ElapsedSeconds);
            if (letter == u'.' && afterSeconds && rest.size() > 1 && rest[1] == u'0') {
                int zeros = 0;
                while (zeros + 1 < rest.size() && rest[zeros + 1] == u'0')
                    ++zeros;
                pieces.push_back({DatePart::Fraction, std::min(zeros, 3), {}});
                skipTo = at + 1 + zeros;
                return;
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
                literal(text);
                return;
            }
            int width = 1;
            while (width < rest.size() && rest[width].toLower() == QChar(letter))
                ++width;
            pieces.push_back({part, width, {}});
            skipTo = at + width;
        },
        [&](QStringView inner) {
            if (allOf(inner, u'h'))
                pieces.push_back({DatePart::ElapsedHours, static_cast<int>(inner.size()), {}});
            else if (allOf(inner, u'm'))
                pieces.push_back({DatePart::ElapsedMinutes, static_cast<int>(inner.size()), {}});
            else if (allOf(inner, u's'))
                pieces.push_back({DatePart::ElapsedSeconds, static_cast<int>(inner.size()), {}});
            else if (inner.startsWith(u'$')) { // a currency or locale: its text before the "-"
                const QStringView rest = inner.mid(1);
                const qsizetype dash = rest.indexOf(u'-');
                literal(dash < 0 ? rest : rest.left(dash));
            }
        });
    // An "m" right after hours or right before seconds counts minutes.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].Part != DatePart::Month)
            continue;
        const auto placeholder = [](const DatePiece &p) { return p.Part != DatePart::Literal; };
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
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

bool IsDateFormatCode(const QString &code) {
    bool date = false;
    walkFormatCode(
        code, false,
        [&date](qsizetype at, QStringView text) {
            if (at >= 0 && QStringLiteral("dmyhs").contains(text[0].toLower()))
                date = true;
        },
        [&date](QStringView inner) {
            if (allOf(inner, u'h') || allOf(inner, u'm') || allOf(inner, u's'))
                date = true;
        });
    return date;
}

QString DateFormatText(double serial, const QString &code, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return PlainNumberText(serial);
    const std::vector<DatePiece> pieces = datePieces(code);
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
    const qint64 ms = (std::llround(serial * 86400000.0) + unit / 2) / unit * unit;
    const qint64 msOfDay = ms % 86400000;
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate date = base.addDays(ms / 86400000);
    const int hour = static_cast<int>(msOfDay / 3600000);
    const QLocale russian(QLocale::Russian, QLocale::Russia);

    QString text;
    for (const DatePiece &p : pieces) {
        switch (p.Part) {
        case DatePart::Literal:
            text += p.Text;
            break;
        case DatePart::Year:
            text += p.Width <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case DatePart::Month:
            if (p.Width <= 2)
                text += padded(date.month(), p.Width);
            else if (p.Width == 3)
                text += russian.standaloneMonthName(date.month(), QLocale::ShortFormat);
            else if (p.Width == 4)
                text += dayShown ? russian.monthName(date.month(), QLocale::LongFormat)
                                 : russian.standaloneMonthName(date.month(), QLocale::LongFormat);
            else
                text += russian.standaloneMonthName(date.month(), QLocale::LongFormat).left(1);
            break;
        case DatePart::Day:
            if (p.Width <= 2)
                text += padded(date.day(), p.Width);
            else
                text += russian.dayName(date.dayOfWeek(),
                                        p.Width == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case DatePart::Hour: {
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
            text += QLatin1Char('.') + padded(ms % 1000, 3).left(p.Width);
            break;
        case DatePart::AmPm:
            text += p.Width == 1 ? QString(QChar(hour < 12 ? u'A' : u'P'))
                                 : QString::fromUtf16(hour < 12 ? u"AM" : u"PM");
            break;
        case DatePart::ElapsedHours:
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

QString TNumberFormats::Code(int id) const {
    const auto own = codes_.constFind(id);
    if (own != codes_.constEnd())
        return *own;
    // The built-in date and time formats; the ones that follow the system's
    // date order are shown in the Russian one.
    switch (id) {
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
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    default:
        break;
    }
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return QStringLiteral("dd.mm.yyyy");
    return {};
}

QString TNumberFormats::Text(double value, int id) const {
    const QString code = Code(id);
    if (!code.isEmpty() && IsDateFormatCode(code))
        return DateFormatText(value, code, date1904_);
    return PlainNumberText(value);
}
