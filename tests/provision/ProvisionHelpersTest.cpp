// The provision helpers: printing of provision values, the result table's
// layout from its worksheet, the contingent lines of a search, and the trace
// files of the work folder.
#include "provision/ProvisionHelpers.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "controls/MyAdvStringGrid.h"
#include "provision/CalcKKO.h"
#include "provision/KKOTable.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Ties go up in the cases here: 0.125 gives "0.13" and 0.135 gives "0.14". Even 1.005, whose
// double value lies just below the tie, comes out as "1.01".
TEST(FormatFloat2, RoundsAsTheCalculationAlwaysHas) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.125, "0.13"},
        {0.124, "0.12"},
        {3, "3.00"},
        {0, "0.00"},
        {1.005, "1.01"},
        {0.5, "0.50"},
        {2.0 / 3, "0.67"},
        {1.7, "1.70"},
        {0.135, "0.14"},
        {0.145, "0.15"},
        {9.995, "10.00"},
        {0.0049, "0.00"},
        {12.3456, "12.35"},
        {123456.785, "123456.80"},
        // The raise by 0.001 keeps no sign: a negative tie rounds towards zero.
        {-0.125, "-0.12"},
    };
    // Under a Russian default locale the expected texts still use a point, so the printing does
    // not follow the locale's decimal comma.
    QLocale::setDefault(QLocale(QLocale::Russian));
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat2(c.value), c.text) << c.value;
    // Restoring the C locale keeps the Russian default from reaching the tests that run later.
    QLocale::setDefault(QLocale::c());
}

// The worksheet opens with a line giving the column count, followed by ten lines for each column:
// the title is the second line and the input mode the fifth.
TEST(SetKKOTableColumns, TitlesAndTheFilterRowFromTheWorksheet) {
    TStringList worksheet;
    worksheet.Append("2");
    const char *const columns[2][10] = {
        {"", "Описание", "0", "", "1", "yesno.mnu", "", "", "", ""},
        {"", "Экземпляры", "0", "", "0", "fo.mnu", "", "", "", ""},
    };
    for (const auto &column : columns)
        for (const char *line : column)
            worksheet.Append(Utf8ToAnsiText(line));
    TKKOTable table;
    QStringList maskRow;
    ASSERT_TRUE(SetKKOTableColumns(worksheet, table, maskRow));
    // Column 0 comes on top of the worksheet's columns and is left untitled, so two worksheet
    // columns give three.
    EXPECT_EQ(table.ColCount(), 3);
    EXPECT_EQ(table.FixedRows(), 1);
    EXPECT_EQ(table.Cell(0, 0), QString());
    EXPECT_EQ(table.Cell(1, 0), QStringLiteral("Описание"));
    EXPECT_EQ(table.Cell(2, 0), QStringLiteral("Экземпляры"));
    // Only a menu column (input mode "1") offers its menu in the filter row.
    EXPECT_EQ(maskRow, (QStringList{QStringLiteral("yesno.mnu"), QString()}));

    // With a count line that is not a number the layout is refused, and the table keeps the three
    // columns of the earlier call.
    worksheet.Put(0, "x");
    EXPECT_FALSE(SetKKOTableColumns(worksheet, table, maskRow));
    EXPECT_EQ(table.ColCount(), 3);
}

// The first two hit lines are a header and skipped. Each contingent line becomes branch, form,
// faculty, semester, ^V, ^C and ^N, joined by "!" and upper-cased, and ^Z (students) is dropped.
// For example, "^Aфит…^Z25" gives "!Д/О!ФИТ!1!Б!09.03.01!!".
TEST(ContingentKeyLines, SubfieldsInTheLinkOrder) {
    TStringList hits;
    hits.Append("0");
    hits.Append("2");
    hits.Append("^Aфит^OД/О^F1^C09.03.01^VБ^Z25");
    hits.Append("^LКф^AФИТ^OЗ/О^F3^Nмаг^Z4");
    EXPECT_EQ(ContingentKeyLines(hits).Lines, Utf8ToAnsiText("!Д/О!ФИТ!1!Б!09.03.01!!\r\n"
                                                             "КФ!З/О!ФИТ!3!!!МАГ!"));
}

TEST(KKOTable, TheLinkTableShowsItsCellsAndMarkers) {
    TKKOTable table;
    table.SetColCount(3);
    table.SetRowCount(2);
    table.SetFixedRows(1);
    table.SetCell(1, 0, QStringLiteral("Описание"));
    table.SetCell(1, 1, QStringLiteral("Книга"));
    table.SetObject(0, 1, 42);
    table.SetObject(2, 1, kko::kRowMarkColumn2);
    // This cell lies beyond the three columns, and the grid still shows only three.
    table.SetCell(5, 1, QStringLiteral("outside"));
    TMyAdvStringGrid grid;
    grid.SetCells(table.Cells);
    grid.SetFixedRows(table.FixedRows());
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.Cells(1, 0), QStringLiteral("Описание"));
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("Книга"));
    EXPECT_EQ(grid.Objects(0, 1), 42);
    EXPECT_EQ(grid.Objects(2, 1), 3);
    EXPECT_EQ(grid.FixedRows(), 1);
}

TEST(WriteKKOTrace, WritesIntoAWorkFolderNamedInCyrillic) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder under the temporary directory is never created, so the trace file can only be
    // read back if the write makes it.
    const QString folder = dir.filePath(QStringLiteral("Трасса"));
    WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(folder) + "/");
    TStringList lines;
    lines.Append(Utf8ToAnsiText("строка"));
    WriteKKOTrace("TabSpec.pft", lines);
    TStringList written;
    EXPECT_TRUE(written.LoadFromFile(QFile::encodeName(folder + "/TabSpec.pft").toStdString()));
    EXPECT_EQ(written.Text(), lines.Text());
    // Emptying the workstation settings keeps this work folder from reaching later tests.
    WorkstationIni().SetStrings({});
}
