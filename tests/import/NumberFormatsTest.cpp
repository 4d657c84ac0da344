// Numbers as a spreadsheet shows them under their number formats: a table of
// format codes, values and shown texts; a workbook with number formats
// written by LibreOffice Calc read by both readers and compared with the
// program's own CSV copy of it; format codes longer than the spreadsheet
// programs allow.
#include "import/NumberFormats.h"
#include "import/Spreadsheet.h"
#include "import/XlsRecords.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

const QString kDataFolder = QStringLiteral(KV_SOURCE_DIR "/tests/import/data/");

TEST(NumberFormats, NumbersShowAsTheirFormatShowsThem) {
    const double september1 = 45536; // 01.09.2024
    const struct {
        const char *code;
        double value;
        const char *shown;
    } cases[] = {
        // General: up to 15 significant digits, the exponent form at the ends.
        {"General", 1e20, "1E+20"},
        {"General", 1e-7, "0.0000001"},
        {"General", 9007199254740993.0, "9.00719925474099E+15"},
        {"General", 1e15, "1E+15"},
        {"General", 123456789012345, "123456789012345"},
        {"General", 1e-10, "1E-10"},
        {"General", 1.23456789012345e-5, "1.23456789012345E-05"},
        {"General", 0.000123456789012345, "0.000123456789012345"},
        {"General", -1.5e20, "-1.5E+20"},
        {"General", -0.000123, "-0.000123"},
        {"General", 1e100, "1E+100"},
        {"General", 0.1 + 0.2, "0.3"},
        {"General", 12345678901234.5, "12345678901234.5"},
        {"@", 5, "5"},
        // Decimals, rounded half away from zero as the 15 digits show them.
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.5, "1"},
        {"0", -0.4, "0"},
        {"0.00", 12.5, "12.50"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 2.675, "2.68"},
        {"0.00", -0.001, "0.00"},
        {"0", 123456789012345678., "123456789012346000"},
        {"0.##", 1, "1"},
        {"#.##", 0.5, ".5"},
        {"0.0#", 1.2345, "1.23"},
        {"?0.0?", 1.5, " 1.5 "},
        {"00", -1, "-01"},
        {".00", 0.5, ".50"},
        // Grouping and scaling.
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234.5, "-1,235"},
        {"#,##0", 1e20, "100,000,000,000,000,000,000"},
        {"0,000", 5, "0,005"},
        {"#,###", 0, ""},
        {"#,", 1500, "2"},
        {"0.0,,", 1234567, "1.2"},
        // Percent and scientific.
        {"0.00%", 0.125, "12.50%"},
        {"0%", 0.125, "13%"},
        {"0%", -0.001, "0%"},
        {"0.00E+00", 0.25, "2.50E-01"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", -0.000123, "-1.23E-04"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"0.00E+00", 1e100, "1.00E+100"},
        {"0.00E+00", 0, "0.00E+00"},
        {"##0.0E+0", 12345, "12.3E+3"},
        {"0.0E-0", 12345, "1.2E4"},
        {"0.0E-0", 0.00012, "1.2E-4"},
        // Currency symbols.
        {"[$$-409]#,##0.00", 1234.5, "$1,234.50"},
        {"[$$-409]#,##0.00", -1234.5, "-$1,234.50"},
        {"#,##0.00\\ [$₽-419]", 1234.5, "1,234.50 ₽"},
        {"[$€-2] #,##0.00", 1234.5, "€ 1,234.50"},
        // Fractions: the nearest one the denominator's places allow.
        {"# ?/?", 2.5, "2 1/2"},
        {"# ?/?", 0.333333, " 1/3"},
        {"# ?/?", -2.5, "-2 1/2"},
        {"# ?/?", 5, "5    "},
        {"# ?/?", 0, "0    "},
        {"# ?/?", 2.999, "3    "},
        {"# ?\?/?\?", 3.14159, "3 14/99"},
        {"# ?\?/?\?", 2.5, "2  1/2 "},
        {"?/?", 2.5, "5/2"},
        {"# ?/8", 2.3, "2 2/8"},
        {"0/100", 0.5, "50/100"},
        // Literal text.
        {"\"abc\"0", 5, "abc5"},
        {"\\d0", 4, "d4"},
        {"#,##0 \"дней\"", 3, "3 дней"},
        {"000-00-0000", 123456789, "123-45-6789"},
        {"0.00_)", 5, "5.00 "},
        {"**0.00", 5, "5.00"},
        {"\"Итого: \"General", 12345678901234, "Итого: 12345678901234"},
        // Sections for negative numbers, zero; conditions; colours.
        {"[Red]0.00;[Blue]-0.00", 1, "1.00"},
        {"[Red]0.00;[Blue]-0.00", -1, "-1.00"},
        {"0.00;(0.00);\"zero\"", -2, "(2.00)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;0.00", -3, "3.00"},
        {"0;;", -3, ""},
        {"General;(General)", -2.5, "(2.5)"},
        {"[>100]\"big\";\"small\"", 150, "big"},
        {"[>100]\"big\";\"small\"", 50, "small"},
        {"[<-10]0;0", -20, "-20"},
        {"[<-10]0;0", -5, "5"},
        {"[<0]\\(0.00\\);[=0]\"ноль\";0.00", -1234.5, "(1234.50)"},
        {"[<0]\\(0.00\\);[=0]\"ноль\";0.00", 0, "ноль"},
        {"[<0]\\(0.00\\);[=0]\"ноль\";0.00", 5, "5.00"},
        // Dates and times.
        {"dd\\.mm\\.yy", september1, "01.09.24"},
        {"yyyy\\-mm\\-dd", september1, "2024-09-01"},
        {"DD.MM.YYYY HH:MM", september1 + 14.05 / 24, "01.09.2024 14:03"},
        {"dd/mm/yyyy", september1, "01/09/2024"},
        {"[$-419]d mmmm yyyy \"г.\"", september1, "1 сентября 2024 г."},
        {"mmmm yyyy", september1, "сентябрь 2024"},
        {"hh:mm", 9.5 / 24, "09:30"},
        {"hh:mm:ss", 9.5 / 24 - 0.3 / 86400, "09:30:00"}, // rounded as shown
        {"h:mm:ss AM/PM", 0.75, "6:00:00 PM"},
        {"[h]:mm", 1.5, "36:00"},
        {"mm:ss.0", 61.25 / 86400, "01:01.3"},
        // No date: the number.
        {"General", september1, "45536"},
        // A date format for a value that is no date.
        {"dd.mm.yyyy", -1, "-1"},
        // Dates in the language their tag asks for; without one as before.
        {"[$-409]d mmm yyyy", september1, "1 Sep 2024"},
        {"[$-409]dddd, mmmm d", september1, "Sunday, September 1"},
        {"[$-409]h:mm AM/PM", 0.75, "6:00 PM"},
        {"[$-419]mmmm yyyy", september1, "сентябрь 2024"},
        {"[$-419]dd/mm/yyyy", september1, "01.09.2024"},
        {"[$-419]dd\"/\"mm", september1, "01/09"},
        {"dd/mm/yyyy;@", september1, "01/09/2024"},
    };
    for (const auto &c : cases) {
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(NumberFormatText(c.value, code).toStdString(), c.shown)
            << c.code << " " << c.value;
        TNumberFormats formats;
        formats.Define(164, code);
        EXPECT_EQ(formats.Text(c.value, 164).toStdString(), c.shown) << c.code << " " << c.value;
    }
}

TEST(NumberFormats, BuiltInNumberFormatsAndRedefinedOnes) {
    TNumberFormats formats;
    EXPECT_EQ(formats.Text(1234.5, 0), "1234.5");
    EXPECT_EQ(formats.Text(1234.5, 2), "1234.50");
    EXPECT_EQ(formats.Text(1234.5, 4), "1,234.50");
    EXPECT_EQ(formats.Text(0.125, 10), "12.50%");
    EXPECT_EQ(formats.Text(0.25, 11), "2.50E-01");
    EXPECT_EQ(formats.Text(2.5, 12), "2 1/2");
    EXPECT_EQ(formats.Text(-1234.5, 39), "(1,234.50)");
    // A format defined again after a cell used it shows the new code.
    formats.Define(2, "0.0");
    EXPECT_EQ(formats.Text(1234.56, 2), "1234.6");
    EXPECT_TRUE(formats.Fault().isEmpty());
}

TEST(NumberFormats, BuiltInDateFormatsAndTheYear1904) {
    TNumberFormats formats;
    EXPECT_EQ(formats.Text(45536.5, 14), "01.09.2024");
    EXPECT_EQ(formats.Text(45536.5, 22), "01.09.2024 12:00");
    EXPECT_EQ(formats.Text(45536.5, 0), "45536.5");
    EXPECT_EQ(formats.Text(45536, 2), "45536.00");
    formats.Define(14, "yyyy");
    EXPECT_EQ(formats.Text(45536, 14), "2024");
    formats.SetDate1904(true);
    EXPECT_EQ(formats.Text(0, 22), "01.01.1904 0:00");
}

TEST(NumberFormats, CodeLongerThanTheProgramsAllowIsAFaultWhenACellUsesIt) {
    TNumberFormats formats;
    formats.Define(164, "0\"" + QString(253, 'x') + "\"");    // 256 characters
    formats.Define(165, "0.0\"" + QString(250, 'x') + "\"");  // 255
    formats.Define(166, "0\"" + QString(100000, 'x') + "\""); // never used
    EXPECT_EQ(formats.Text(2, 165), "2.0" + QString(250, 'x'));
    EXPECT_TRUE(formats.Fault().isEmpty());
    formats.Text(2, 164);
    EXPECT_TRUE(formats.Fault().contains("256")) << formats.Fault().toStdString();
    EXPECT_TRUE(formats.Fault().contains("255")) << formats.Fault().toStdString();
}

// Codes of many pieces: thousands of ids of one code share its program;
// thousands of codes that differ pass the budget of pieces and are a fault.
TEST(NumberFormats, CodesCountTheirPiecesAndIdsOfOneCodeShareThem) {
    const QString pieces = QStringLiteral("0a").repeated(120);
    TNumberFormats same;
    TNumberFormats different;
    for (int id = 164; id < 164 + 4000; ++id) {
        same.Define(id, pieces);
        different.Define(id, "\"" + QString::number(id) + "\"" + pieces);
        same.Text(7, id);
        different.Text(7, id);
    }
    EXPECT_TRUE(same.Fault().isEmpty()) << same.Fault().toStdString();
    EXPECT_EQ(same.Text(7, 4000), QStringLiteral("0a").repeated(119) + "7a");
    EXPECT_TRUE(
        different.Fault().contains(QStringLiteral("предел: %1 частей").arg(kMaxNumberFormatPieces)))
        << different.Fault().toStdString();
}

// A workbook whose cell has a format code of 303 characters (LibreOffice
// Calc writes such codes; the spreadsheet programs allow 255) is refused by
// both readers with the code's length.
TEST(NumberFormats, WorkbookWithAnOverlongFormatCodeIsRefused) {
    for (const char *name : {"long-format.xlsx", "long-format.xls"}) {
        TSheet sheet;
        QString error;
        EXPECT_EQ(ReadSpreadsheet(kDataFolder + name, sheet, error), TReadResult::Refused) << name;
        EXPECT_TRUE(error.contains("303")) << name << ": " << error.toStdString();
        EXPECT_TRUE(sheet.Rows.empty()) << name;
    }
}

// data/office-formats.fods, written by hand with number styles, was saved by
// LibreOffice Calc as .xlsx and .xls ("soffice --headless --convert-to"),
// and office-formats.csv is the program's CSV copy of the .xls with the
// cells as shown (filter options 9,34,76,1,,0,false,true,true: tabs, UTF-8,
// "save cell contents as shown"). Both readers give that copy's texts, but
// where the program differs from what the spreadsheet programs show.
TEST(NumberFormats, OfficeWorkbookShowsWhatTheOfficeProgramsShow) {
    QFile csv(kDataFolder + "office-formats.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QList<QStringList> expected;
    for (const QString &line : QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts))
        expected.append(line.split('\t'));
    ASSERT_EQ(expected.size(), 18);
    // Cell: what is shown here, and what LibreOffice's copy holds.
    const QMap<QString, QPair<QString, QString>> differences = {
        // The exponent of a General number in two digits at least, as the
        // programs show it in the cell (the copy writes three).
        {"B2", {"1E+20", "1E+020"}},
        // (The program's copy of the .xlsx has 9007199254740990 here: it
        // stores this value there with 16 digits, which show as 15.)
        {"D2", {"9.00719925474099E+15", "9.00719925474099E+015"}},
        // A time shown rounded to its seconds (LibreOffice's copy cuts them).
        {"D18", {"23:59:59", "23:59:58"}},
    };
    for (const char *name : {"office-formats.xlsx", "office-formats.xls"}) {
        TSheet sheet;
        QString error;
        ASSERT_EQ(ReadSpreadsheet(kDataFolder + name, sheet, error), TReadResult::Read)
            << name << ": " << error.toStdString();
        ASSERT_EQ(sheet.Rows.size(), std::size_t(expected.size())) << name;
        for (int r = 0; r < expected.size(); ++r) {
            const QStringList shown = sheet.RowTexts(r);
            ASSERT_EQ(shown.size(), expected[r].size()) << name << " row " << r + 1;
            for (int c = 0; c < shown.size(); ++c) {
                const QString cell = CellReference(r, c);
                QString want = expected[r][c];
                if (differences.contains(cell)) {
                    EXPECT_EQ(want, differences[cell].second) << cell.toStdString();
                    want = differences[cell].first;
                }
                EXPECT_EQ(shown[c].toStdString(), want.toStdString())
                    << name << " " << cell.toStdString();
            }
        }
    }
}

} // namespace
