// The text a spreadsheet cell shows for its number: a date or time under a
// date or time number format, the plain number otherwise. Both workbook
// readers keep a workbook's formats here, so that a date comes out as the
// office program shows it (and would write it into a CSV copy), not as its
// serial day number.
#pragma once

#include <QHash>
#include <QString>

// The plain text of a number: whole numbers without a point, others with up
// to 15 significant digits, "." as the decimal point.
QString PlainNumberText(double value);

// Whether a number format code shows a date or time: it holds d, m, y, h or
// s outside quoted text, escapes and brackets ("[h]" counts).
bool IsDateFormatCode(const QString &code);

// The date or time text of a serial day number (the days since 30.12.1899,
// or since 1.1.1904 in a 1904 workbook) under a format code; the plain number
// when the value is no date (negative or past the year 9999).
QString DateFormatText(double serial, const QString &code, bool date1904 = false);

class TNumberFormats {
public:
    // A format the workbook defines for an id (a built-in id may be redefined).
    void Define(int id, const QString &code) { codes_.insert(id, code); }
    void SetDate1904(bool on) { date1904_ = on; }
    bool Date1904() const { return date1904_; }
    // The code of an id: the workbook's own, else the built-in date and time
    // codes (14 and 22 as dates are shown here); empty for other built-ins.
    QString Code(int id) const;
    // The text a cell of the format shows for the value.
    QString Text(double value, int id) const;

private:
    QHash<int, QString> codes_;
    bool date1904_ = false;
};
