// The numbers of students: keys, the rows of the entry grid and the saving job.
#include "CurriculumFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "curriculum/StudentNumbers.h"
#include "curriculum/ui/FormEntryTab.h"
#include "server/Commands.h"
#include "tests/support/KeysToFocus.h"
#include "tests/support/OtherButtonPress.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRecords.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(StudentNumbersJob, NumbersGoIntoTheFirstOccurrenceDigitsOnly) {
    std::vector<TNumbersRow> rows{
        {23, {"ФИТ", "31"}}, {24, {"ФИТ", ""}}, {0, {"x", "5"}}, {25, {"ФИТ", "1'"}}};
    TStringList mfns;
    const TStringList job = NumbersJob(rows, "68", "Z", mfns);
    std::vector<std::string> lines;
    for (const auto &line : job)
        lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "0", "IF", "if val(mfn)=23 then '1' fi", "DEL", "68^Z", "*", "", "", "REP",
                         "68", "1", "v68,'^Z31'", "", "FI",
                         // An empty number only removes the subfield.
                         "IF", "if val(mfn)=24 then '1' fi", "DEL", "68^Z", "*", "", "", "FI"}));
    EXPECT_EQ(mfns.Text(), "2\r\n23\r\n24\r\n");
}

using StudentNumbers = CurriculumTest;

TEST_F(StudentNumbers, RowsOfANodeSavedAndReadAgain) {
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
    const auto specialities = LoadSpecialityNodes(ctx_, semesters[0].Sem);
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);
    EXPECT_EQ(NumbersKeyOfNode(faculties[0], "Д/О"), "!ФИТД/О");
    EXPECT_EQ(NumbersKeyOfNode(semesters[0], "Д/О"), "!ФИТД/О-S1");
    EXPECT_EQ(NumbersKeyOfNode(*bachelors, "Д/О"), "?ФИТ-09.03.01-Б-Д/О-1-");

    TStringList worksheet;
    GetServerTextFile("10", "VUZ", "!VUZNUMB.WSS", worksheet);
    const TNumbersColumns columns = NumbersColumns(worksheet);
    ASSERT_EQ(columns.Formats.size(), 5u);
    EXPECT_EQ(columns.Formats[4], "v68^Z");
    TChangeContext change;
    change.Db = "VUZ";
    std::vector<TNumbersRow> rows;
    int created = 0;
    QString failure;
    ASSERT_TRUE(ReadNumbersRows(change, NumbersKeyOfNode(*bachelors, "Д/О"), *bachelors, "Д/О",
                                columns, rows, created, failure));
    EXPECT_EQ(created, 0);
    ASSERT_EQ(rows.size(), 2u) << "the faculty's and the branch's contingent";
    EXPECT_EQ(rows[0].Cells.back(), "25");

    TFormEntryTab tab;
    tab.Context = change;
    QStringList shown;
    QString savedLog;
    tab.PresentProtocol = [&](const QString &, const QStringList &lines, const QString &log) {
        shown = lines;
        savedLog = log;
    };
    tab.SetRows(columns, rows);
    tab.StrgTabEdit->SetCellText(5, 1, "27");
    tab.StrgTabEdit->SetCellText(5, 2, "");
    tab.ButtonSaveClick();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0], "Добавление в поле 68^Z количества студентов");
    EXPECT_EQ(savedLog, "@726") << "the log entry is message 726's";
    ASSERT_TRUE(ReadNumbersRows(change, NumbersKeyOfNode(*bachelors, "Д/О"), *bachelors, "Д/О",
                                columns, rows, created, failure));
    EXPECT_EQ(rows[0].Cells.back(), "27");
    EXPECT_EQ(rows[1].Cells.back(), "");

    // The server refuses the job: the box and the protocol say that nothing
    // was written, with the server's code, and so does the log entry.
    QString logText;
    tab.PresentProtocol = [&](const QString &, const QStringList &lines, const QString &log) {
        shown = lines;
        logText = log;
    };
    tab.Context.Db = "NOSUCH";
    tab.SetRows(columns, rows);
    tab.StrgTabEdit->SetCellText(5, 1, "30");
    tab.ButtonSaveClick();
    const QString refused =
        QStringLiteral("Количество студентов не записано: отказ сервера (код -1001)");
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().back().text, refused);
    EXPECT_TRUE(shown.contains(refused)) << shown.join(u'|').toStdString();
    EXPECT_TRUE(logText.endsWith(QStringLiteral("не записано: отказ сервера (код -1001)")))
        << logText.toStdString();
    tab.Context = change;
    ASSERT_TRUE(ReadNumbersRows(change, NumbersKeyOfNode(*bachelors, "Д/О"), *bachelors, "Д/О",
                                columns, rows, created, failure));
    EXPECT_EQ(rows[0].Cells.back(), "27");

    // A typed text that is not a number is refused and nothing is sent.
    tab.SetRows(columns, rows);
    tab.StrgTabEdit->SetCellText(5, 1, "2'7");
    tab.ButtonSaveClick();
    EXPECT_TRUE(msgbox::shown().back().text.contains("2'7"));

    // A faculty without a contingent record gets one with ^A and ^O only.
    TCurriculumNode faculty;
    faculty.Kind = TNodeKind::Faculty;
    faculty.Fak.Faculty = "НОВ";
    ASSERT_TRUE(ReadNumbersRows(change, NumbersKeyOfNode(faculty, "Д/О"), faculty, "Д/О", columns,
                                rows, created, failure));
    ASSERT_GT(created, 0);
    TStringList record;
    RequestReadRecord("VUZ", created, false, record);
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 68, 1), ""), "^AНОВ^OД/О");
    EXPECT_EQ(rows.size(), 1u);
    // A speciality of a branch: every part given, the branch last.
    TCurriculumNode speciality;
    speciality.Kind = TNodeKind::Speciality;
    speciality.Spec.Faculty = "НОВ";
    speciality.Spec.Branch = "КФ";
    speciality.Spec.Semester = "3";
    speciality.Spec.Speciality = "01.02.03";
    speciality.Spec.Direction = "01.00.00";
    speciality.Spec.Kind = "Б";
    ASSERT_TRUE(ReadNumbersRows(change, NumbersKeyOfNode(speciality, "Д/О"), speciality, "Д/О",
                                columns, rows, created, failure));
    ASSERT_GT(created, 0);
    RequestReadRecord("VUZ", created, false, record);
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 68, 1), ""),
              "^AНОВ^OД/О^F3^C01.02.03^N01.00.00^VБ^LКФ");

    // A key whose search cannot run makes no record: it is no "none found".
    TStringList next;
    RequestMaxMfn("VUZ", next);
    faculty.Fak.Faculty = "Н\"ОВ";
    EXPECT_FALSE(ReadNumbersRows(change, NumbersKeyOfNode(faculty, "Д/О"), faculty, "Д/О", columns,
                                 rows, created, failure));
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(failure.contains(QStringLiteral("!Н\"ОВД/О"))) << failure.toStdString();
    TStringList after;
    RequestMaxMfn("VUZ", after);
    EXPECT_EQ(after, next);
}

// The semester "-" and a speciality under it open the numbers of their
// contingents without a semester, filed under the key without the semester
// part; a press writes no record once one exists.
TEST_F(StudentNumbers, TheSemesterDashOpensItsRecordsWithoutASemester) {
    const int dash = addRecord("VUZ", {{920, "VUZ"}, {68, "^AФИТ^OД/О^C09.03.01^VБ^Z5"}});
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties.at(0).Fak);
    const TCurriculumNode *none = find(semesters, "-");
    ASSERT_NE(none, nullptr);
    const auto specialities = LoadSpecialityNodes(ctx_, none->Sem);
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);
    EXPECT_EQ(NumbersKeyOfNode(*none, "Д/О"), "!ФИТД/О");
    EXPECT_EQ(NumbersKeyOfNode(*bachelors, "Д/О"), "?ФИТ-09.03.01-Б-Д/О-");
    // A faculty without any record: the first press makes its record without
    // a semester, the second finds it.
    TCurriculumNode fresh;
    fresh.Kind = TNodeKind::Semester;
    fresh.Sem.Faculty = "НОВ";
    fresh.Sem.Semester = "-";

    TStringList worksheet;
    GetServerTextFile("10", "VUZ", "!VUZNUMB.WSS", worksheet);
    const TNumbersColumns columns = NumbersColumns(worksheet);
    TChangeContext change;
    change.Db = "VUZ";
    const auto nextMfn = [] {
        TStringList answer;
        RequestMaxMfn("VUZ", answer);
        return answer.IsEmpty() ? 0 : StrToIntOrZero(answer[0]);
    };
    const struct {
        const TCurriculumNode *node;
        int mfn;
        const char *number;
    } cases[] = {{none, dash, "5"}, {bachelors, dash, "5"}, {&fresh, nextMfn(), ""}};
    for (const auto &c : cases) {
        for (int press = 0; press < 2; ++press) {
            SCOPED_TRACE("case " + std::to_string(&c - cases) + " press " + std::to_string(press));
            const int before = nextMfn();
            std::vector<TNumbersRow> rows;
            int created = 0;
            QString failure;
            ASSERT_TRUE(ReadNumbersRows(change, NumbersKeyOfNode(*c.node, "Д/О"), *c.node, "Д/О",
                                        columns, rows, created, failure));
            const bool made = c.node == &fresh && press == 0;
            EXPECT_EQ(created, made ? c.mfn : 0);
            EXPECT_EQ(nextMfn(), before + (made ? 1 : 0));
            ASSERT_EQ(rows.size(), 1u) << "the semesters' records are not the \"-\" ones";
            EXPECT_EQ(rows[0].Mfn, c.mfn);
            EXPECT_EQ(rows[0].Cells.back(), c.number);
        }
    }
    TStringList record;
    RequestReadRecord("VUZ", cases[2].mfn, false, record);
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 68, 1), ""), "^AНОВ^OД/О");
}

// The numbers are typed as a user types them: into the last column only,
// Enter moving to the next row, and saved with the window's button.
TEST_F(StudentNumbers, NumbersTypedIntoTheLastColumnAreSaved) {
    const std::optional<TCurriculumNode> bachelors = firstSemesterBachelors();
    ASSERT_TRUE(bachelors.has_value());
    TStringList worksheet;
    GetServerTextFile("10", "VUZ", "!VUZNUMB.WSS", worksheet);
    const TNumbersColumns columns = NumbersColumns(worksheet);
    TChangeContext change;
    change.Db = "VUZ";
    const std::string key = NumbersKeyOfNode(*bachelors, "Д/О");
    std::vector<TNumbersRow> rows;
    int created = 0;
    QString failure;
    ASSERT_TRUE(ReadNumbersRows(change, key, *bachelors, "Д/О", columns, rows, created, failure));
    ASSERT_EQ(rows.size(), 2u);
    const QString faculty = AnsiToWide(rows[0].Cells[0]);

    TFormEntryTab tab;
    tab.Context = change;
    bool saved = false;
    tab.PresentProtocol = [&](const QString &, const QStringList &, const QString &) {
        saved = true;
    };
    tab.SetRows(columns, rows);
    TMyAdvStringGrid *grid = tab.StrgTabEdit;
    const int last = grid->ColCount() - 1;
    tab.show();
    tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab, kActiveWaitMs));
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, kActiveWaitMs));
    ASSERT_EQ(grid->Col(), last);
    ASSERT_EQ(grid->Row(), 1);
    // A right or middle press on the next row leaves the cell the number
    // typed next goes into.
    ExpectOtherButtonsMoveNoItem(grid, grid->model()->index(1, last),
                                 grid->model()->index(2, last));

    // Typing on the current cell opens its editor; Enter keeps the number
    // and moves to the next row.
    keysToFocus({{Qt::Key_4, {}}, {Qt::Key_2, {}}});
    EXPECT_NE(QApplication::focusWidget(), grid) << "no editor took the keys";
    keyToFocus(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(last, 1) == "42"; }, kActiveWaitMs))
        << grid->Cells(last, 1).toStdString();
    EXPECT_EQ(grid->Row(), 2);

    // On the last row Enter ends the editing there and saves nothing.
    const QRect lastCell = grid->visualRect(grid->model()->index(2, last));
    // A double click as the toolkit gets one: a click, then the double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, lastCell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, lastCell.center());
    ASSERT_TRUE(
        QTest::qWaitFor([grid] { return QApplication::focusWidget() != grid; }, kActiveWaitMs));
    keysToFocus({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_7, {}}});
    EXPECT_TRUE(tab.grab().save(ScreenshotPath(QStringLiteral("numbers-of-students-typed.png"))));
    keyToFocus(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(last, 2) == "7"; }, kActiveWaitMs))
        << grid->Cells(last, 2).toStdString();
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_TRUE(tab.isVisible());
    EXPECT_FALSE(saved);

    // The other columns are not typed into, by a key or by F2.
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, kActiveWaitMs));
    grid->FocusCell(1, 1);
    keysToFocus({{Qt::Key_F2, {}}, {Qt::Key_9, {}}, {Qt::Key_Return, {}}});
    EXPECT_EQ(grid->Cells(1, 1), faculty);

    // F2 on the first number; the text typed replaces it, and the window's
    // button saves it with the editor still open.
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, kActiveWaitMs));
    grid->FocusCell(last, 1);
    keysToFocus({{Qt::Key_F2, {}}, {Qt::Key_4, {}}, {Qt::Key_3, {}}});
    QTest::mouseClick(tab.ButtonSave, Qt::LeftButton);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(tab.isVisible());
    ASSERT_TRUE(ReadNumbersRows(change, key, *bachelors, "Д/О", columns, rows, created, failure));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Cells.back(), "43");
    EXPECT_EQ(rows[1].Cells.back(), "7");
}

} // namespace
