// The text a spreadsheet cell shows for its number under its number format,
// as the office program shows it and writes it into a CSV copy: decimals
// rounded as shown, grouping, percent, scientific, fractions, currency
// symbols, literal text, sections for negative numbers and zero, dates and
// times. Both workbook readers keep a workbook's formats here. Numbers are
// written as an English-language office program writes them ("." before the
// decimals, "," between thousands); month and day names are Russian unless
// the format's language tag asks for English ("[$-409]").
#pragma once

#include <QHash>
#include <QString>
#include <memory>

// The longest number format code the spreadsheet programs take; a cell of a
// longer one is refused rather than formatted.
inline constexpr int kMaxNumberFormatCode = 255;

// A number under the General format: up to 15 significant digits, "." as the
// decimal point; the exponent form ("1E+20", "9.00719925474099E+15",
// "1E-10") from 1E+15 up, below 1E-9, or where the plain form would need
// more than 18 decimals.
QString PlainNumberText(double value);

// The text of a value under a format code (dates count from 30.12.1899, or
// from 1.1.1904 in a 1904 workbook). A date for a negative value or one past
// the year 9999 shows the plain number. Compiles the code on every call:
// TNumberFormats keeps a compiled code per format.
QString NumberFormatText(double value, const QString &code, bool date1904 = false);

struct TNumberFormatProgram;

class TNumberFormats {
public:
    // A format the workbook defines for an id (a built-in id may be redefined).
    void Define(int id, const QString &code);
    void SetDate1904(bool on) { date1904_ = on; }
    bool Date1904() const { return date1904_; }
    // The code of an id: the workbook's own, else the built-in code (the
    // built-in dates that follow the system's date order in the Russian
    // one); empty for General and for the built-in currency formats, whose
    // symbol depends on the system.
    QString Code(int id) const;
    // The text a cell of the format shows for the value. The format's code
    // is compiled the first time an id is asked for and kept.
    QString Text(double value, int id) const;
    // Empty while every format asked for could be applied; otherwise what
    // could not (a code longer than kMaxNumberFormatCode, more pieces of
    // codes compiled than kMaxNumberFormatPieces), for the reader to refuse
    // the workbook with.
    const QString &Fault() const { return fault_; }

private:
    // The compiled program of a code; none, with the fault, for a code that
    // is too long or would pass the budget of pieces.
    std::shared_ptr<const TNumberFormatProgram> program(const QString &code) const;

    QHash<int, QString> codes_;
    bool date1904_ = false;
    mutable QHash<int, std::shared_ptr<const TNumberFormatProgram>> compiled_;
    mutable QHash<QString, std::shared_ptr<const TNumberFormatProgram>> programs_;
    mutable qint64 pieces_ = 0;
    mutable QString fault_;
};
