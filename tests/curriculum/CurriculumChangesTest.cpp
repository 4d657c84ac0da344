// The record makers of faculties, departments, semesters and specialities
// against a fresh copy of the test server's curriculum.
#include "CurriculumFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "curriculum/CurriculumChanges.h"
#include "server/Commands.h"
#include "server/Login.h"

#include <gtest/gtest.h>

namespace {

// The fixture points a TChangeContext at the VUZ database and at the fixture's menus, so the
// record makers write there and the tests can compare menus_ with the server.
class CurriculumChanges : public CurriculumTest {
protected:
    void SetUp() override {
        CurriculumTest::SetUp();
        change_.Db = "VUZ";
        change_.Menus = &menus_;
    }
    // Reads the record from the server each time. It gives an empty string when
    // FindFieldOccurrence finds no positive index for that occurrence, so an absent field reads as
    // "".
    std::string field(int mfn, int tag, int occurrence = 1) {
        TStringList record;
        RequestReadRecord("VUZ", mfn, false, record);
        const int n = FindFieldOccurrence(record, tag, occurrence);
        return n > 0 ? GetFieldValue(record, n, "") : std::string();
    }
    // Converts each protocol line from ANSI to UTF-8 so whole protocols compare with the literals
    // here.
    std::vector<std::string> protocolText(const TStringList &protocol) {
        std::vector<std::string> lines;
        for (const auto &line : protocol)
            lines.push_back(AnsiToUtf8Text(line.text));
        return lines;
    }
    TChangeContext change_;
};

TEST_F(CurriculumChanges, FacultyFromItsNameOnceForEachForm) {
    TStringList protocol;
    std::vector<std::string> told;
    change_.MenuStored = [&told](const std::string &fileName) { told.push_back(fileName); };
    // Only the name is given, so the code is made from it. The expected Фима matches the first two
    // letters of each word of "Физико математический".
    ASSERT_TRUE(AddFacultyRecord(change_, "Д/О", Utf8ToAnsiText("Д/О"), "", protocol, true,
                                 Utf8ToAnsiText("Физико математический"), ""));
    ASSERT_EQ(protocol.Count(), 2);
    const std::string created = AnsiToUtf8Text(protocol[0]);
    ASSERT_EQ(created.rfind("Создан новая запись факультета MFN=", 0), 0u) << created;
    // The MFN follows the '=' in the first protocol line and is used to read the new record back.
    const int mfn = StrToIntOrZero(created.substr(created.find('=') + 1));
    EXPECT_EQ(field(mfn, 93), "Фима");
    EXPECT_EQ(field(mfn, 98), "Д/О");
    EXPECT_EQ(AnsiToUtf8Text(protocol[1]), "Пополнен справочник fak.mnu");
    // The menu in memory is what the server holds, "*****" still last.
    TStringList stored;
    // The cache is cleared first so the menu is read from the server, not from a kept copy.
    ClearServerFileCache();
    GetServerTextFile("10", "VUZ", "fak.mnu", stored);
    EXPECT_EQ(stored, menus_.Faculty);
    EXPECT_EQ(stored[stored.Count() - 1], "*****");
    // The new code sits two lines above the closing "*****", so it was put before that terminator
    // rather than after it.
    EXPECT_EQ(AnsiToUtf8Text(stored[stored.Count() - 3]), "Фима");
    // MenuStored is called once, with the file name of the one menu that changed.
    EXPECT_EQ(told, std::vector<std::string>{"fak.mnu"}) << "the other windows are told";
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, "Новый факультет Фима для формы обучения Д/О. Продолжить?");

    // The same code again is refused; another form gets its own record.
    protocol.Clear();
    // The same code Фима with the same form, now typed, is refused with a box and adds nothing to
    // the protocol.
    EXPECT_FALSE(
        AddFacultyRecord(change_, "Д/О", Utf8ToAnsiText("Д/О"), "", protocol, false, "", "Фима"));
    EXPECT_EQ(msgbox::shown().back().text, "Факультет уже существует: Фима-Д/О");
    EXPECT_TRUE(protocol.IsEmpty());
    // Form З/О gets its own record under Фима. There is only one protocol line because fak.mnu
    // already lists the code.
    EXPECT_TRUE(
        AddFacultyRecord(change_, "З/О", Utf8ToAnsiText("З/О"), "", protocol, false, "", "Фима"));
    EXPECT_EQ(protocol.Count(), 1) << "the menu lists the code already";

    // Without questions and without the answer Yes nothing is written.
    change_.ShowMes = false;
    change_.ShowMesYes = false;
    // With both flags off, the call returns false. The && skips the search when the database holds
    // no faculty records at all.
    EXPECT_FALSE(AddFacultyRecord(change_, "Д/О", "", "", protocol, true, "", "НОВ"));
    EXPECT_FALSE(FacultyRecordsExist("VUZ") &&
                 CountCurriculum("VUZ", QueryOfTerms({{"FFO=", "НОВ-Д/О"}})).Found);
}

TEST_F(CurriculumChanges, AQuotedFacultyIsCreatedOnceOrRefusedBeforeAnythingIsWritten) {
    // Takes the server's max MFN as the record count. An empty answer counts as 0.
    const auto records = [] {
        TStringList answer;
        RequestMaxMfn("VUZ", answer);
        return answer.IsEmpty() ? 0 : StrToIntOrZero(answer[0]);
    };
    const int before = records();
    const std::string name = Utf8ToAnsiText("Институт \"Прикладной математики\"");
    TStringList protocol;
    // The code made from the name leaves the quotes out, so the second call
    // finds the first one's record.
    ASSERT_TRUE(
        AddFacultyRecord(change_, "Д/О", Utf8ToAnsiText("Д/О"), "", protocol, false, name, ""));
    EXPECT_FALSE(
        AddFacultyRecord(change_, "Д/О", Utf8ToAnsiText("Д/О"), "", protocol, false, name, ""));
    EXPECT_EQ(msgbox::shown().back().text, "Факультет уже существует: ИнПрма-Д/О");
    EXPECT_EQ(records(), before + 1);
    // A typed code with a quote cannot be checked for a duplicate: refused,
    // nothing written, and the box names the value.
    EXPECT_FALSE(AddFacultyRecord(change_, "Д/О", Utf8ToAnsiText("Д/О"), "", protocol, false, "",
                                  "Ин\"Пма"));
    EXPECT_TRUE(msgbox::shown().back().text.contains(QStringLiteral("Ин\"Пма-Д/О")))
        << msgbox::shown().back().text.toStdString();
    EXPECT_EQ(records(), before + 1);
    // A name of quotes alone gives no code: a box says so, nothing is written.
    const int boxes = static_cast<int>(msgbox::shown().size());
    EXPECT_FALSE(AddFacultyRecord(change_, "Д/О", Utf8ToAnsiText("Д/О"), "", protocol, false,
                                  "\"\" ''", ""));
    ASSERT_EQ(static_cast<int>(msgbox::shown().size()), boxes + 1);
    EXPECT_TRUE(msgbox::shown().back().text.startsWith(
        QStringLiteral("Код факультета не составлен из названия")))
        << msgbox::shown().back().text.toStdString();
    EXPECT_EQ(records(), before + 1);
}

TEST_F(CurriculumChanges, DepartmentsOfAFaculty) {
    TStringList protocol;
    // СП goes into faculty record MFN=1 as the third occurrence of tag 5, and kafch.mnu is
    // extended.
    ASSERT_TRUE(AddDepartmentToFaculty(change_, "Д/О", "ФИТ", "СП", protocol,
                                       Utf8ToAnsiText("Системное программирование")));
    EXPECT_EQ(protocolText(protocol), (std::vector<std::string>{"Дописана запись факультета MFN=1",
                                                                "Пополнен справочник kafch.mnu"}));
    EXPECT_EQ(field(1, 5, 3), "СП");
    // Listed already, whatever the case.
    EXPECT_FALSE(AddDepartmentToFaculty(change_, "Д/О", "ФИТ", "сп", protocol, ""));
    EXPECT_EQ(msgbox::shown().back().text, "Для факультета ФИТ (Д/О) кафедра сп уже существует");
    EXPECT_EQ(field(1, 5, 4), "");
    // A faculty without a record of the form gets one.
    protocol.Clear();
    // ВСЕ has no record for form ВСЕ, so one is made. The FFO= term joins faculty and form with a
    // dash: ВСЕ-ВСЕ.
    ASSERT_TRUE(AddDepartmentToFaculty(change_, "ВСЕ", "ВСЕ", "ОБЩ", protocol, "X"));
    EXPECT_EQ(AnsiToUtf8Text(protocol[0]), "Создано: для факультета ВСЕ кафедра ОБЩ");
    EXPECT_TRUE(CountCurriculum("VUZ", QueryOfTerms({{"FFO=", "ВСЕ-ВСЕ"}})).Found);
    // The department tree labels the new entry by its name, then its code in brackets.
    const auto departments = LoadDepartmentNodes(ctx_);
    EXPECT_NE(find(departments, "X (ОБЩ)"), nullptr);
}

TEST_F(CurriculumChanges, SemestersAndTheirSpecialities) {
    // "9/10//-" yields three records, for 9, 10 and "-". The empty item between the slashes makes
    // none.
    const std::vector<int> mfns = AddSemesterRecords(change_, "Д/О", "ФИТ", "", "9/10//-");
    ASSERT_EQ(mfns.size(), 3u);
    EXPECT_EQ(field(mfns[0], 68), "^AФИТ^OД/О^F9");
    EXPECT_EQ(field(mfns[2], 68), "^AФИТ^OД/О") << "a semester \"-\" has no ^F";
    EXPECT_TRUE(msgbox::shown().isEmpty());
    // An existing semester is refused and skipped.
    EXPECT_EQ(AddSemesterRecords(change_, "Д/О", "ФИТ", "", "9/11").size(), 1u);
    EXPECT_EQ(msgbox::shown().back().text, "Запись VUZ для факультета-ФО-семестра уже существует!");
    // So is the semester "-" once the faculty has a record without a semester.
    const auto nextMfn = [] {
        TStringList answer;
        RequestMaxMfn("VUZ", answer);
        return answer.IsEmpty() ? 0 : StrToIntOrZero(answer[0]);
    };
    const int before = nextMfn();
    // In "12/-", the record without a semester exists from the first call. So only 12 is written,
    // the max MFN grows by exactly one, and a second box appears.
    const std::vector<int> twelve = AddSemesterRecords(change_, "Д/О", "ФИТ", "", "12/-");
    ASSERT_EQ(twelve.size(), 1u);
    EXPECT_EQ(field(twelve[0], 68), "^AФИТ^OД/О^F12");
    EXPECT_EQ(nextMfn(), before + 1) << "no second record without a semester";
    ASSERT_EQ(msgbox::shown().size(), 2);
    EXPECT_EQ(msgbox::shown().back().text, "Запись VUZ для факультета-ФО-семестра уже существует!");

    // The first speciality fills in the semester's record, a second makes its own.
    TNewContingent c;
    c.Form = "Д/О";
    c.Faculty = "ФИТ";
    c.Semester = "9";
    c.Speciality = "09.03.99";
    c.SpecialityName = Utf8ToAnsiText("Новая специальность");
    c.Kind = "Б";
    TStringList protocol;
    // The first speciality for semester 9 is written into that semester's record as ^C and ^V
    // subfields, not as a second occurrence of tag 68.
    EXPECT_TRUE(AddContingentRecord(change_, c, protocol));
    EXPECT_EQ(field(mfns[0], 68), "^AФИТ^OД/О^F9^C09.03.99^VБ");
    EXPECT_EQ(field(mfns[0], 68, 2), "");
    c.Speciality = "09.03.01";
    protocol.Clear();
    // The false result goes with the menu already listing 09.03.01. The protocol still reports a
    // new record, because semester 9's record is now taken.
    EXPECT_FALSE(AddContingentRecord(change_, c, protocol)) << "the menu lists 09.03.01";
    ASSERT_EQ(protocol.Count(), 1);
    EXPECT_EQ(AnsiToUtf8Text(protocol[0]).rfind("Новая запись. MFN=", 0), 0u);

    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
    // There are 13 nodes: "-" first, then 1 to 12. So index 9 is semester 9, and that semester
    // holds both specialities.
    ASSERT_EQ(semesters.size(), 13u);
    EXPECT_EQ(semesters[0].Label, "-");
    EXPECT_EQ(semesters.back().Label, "12");
    const auto specialities = LoadSpecialityNodes(ctx_, semesters[9].Sem);
    EXPECT_EQ(labels(specialities), (std::vector<std::string>{"09.03.01 - Б", "09.03.99 - Б"}));
}

// A speciality for the semester "-" fills in the record without a semester,
// never another semester's record that the search without a semester term
// finds first.
TEST_F(CurriculumChanges, ASpecialityForTheSemesterDashFillsInItsOwnRecord) {
    // "1/2/-" makes three records. mfns[2] is the one without a semester.
    const std::vector<int> mfns = AddSemesterRecords(change_, "Д/О", "НФ", "", "1/2/-");
    ASSERT_EQ(mfns.size(), 3u);
    TNewContingent c;
    c.Form = "Д/О";
    c.Faculty = "НФ";
    c.Semester = "1";
    c.Speciality = "09.03.01";
    c.Kind = "Б";
    TStringList protocol;
    AddContingentRecord(change_, c, protocol);
    ASSERT_EQ(field(mfns[0], 68), "^AНФ^OД/О^F1^C09.03.01^VБ");

    c.Semester = "-";
    protocol.Clear();
    AddContingentRecord(change_, c, protocol);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << "semester 1's record is not the \"-\" one's";
    EXPECT_EQ(protocolText(protocol),
              std::vector<std::string>{"Дописана запись. MFN=" + std::to_string(mfns[2])});
    EXPECT_EQ(field(mfns[0], 68), "^AНФ^OД/О^F1^C09.03.01^VБ");
    EXPECT_EQ(field(mfns[1], 68), "^AНФ^OД/О^F2");
    EXPECT_EQ(field(mfns[2], 68), "^AНФ^OД/О^C09.03.01^VБ");

    // Now it exists under "-": asked before a second record is written.
    msgbox::setNextAnswer(msgbox::No);
    protocol.Clear();
    EXPECT_FALSE(AddContingentRecord(change_, c, protocol));
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown().back().text.contains(QStringLiteral("уже существует")));
    EXPECT_TRUE(protocol.IsEmpty());
}

TEST_F(CurriculumChanges, ARefusedMenuWriteLeavesTheMenu) {
    TStringList answer;
    // The test logs in again as another user before the change. After that, the faculty record is
    // still made, but the menu write is refused. So menus_ keeps its lines, MenuStored is never
    // called, and the second protocol line names fak.mnu as not saved.
    ASSERT_EQ(ConnectToServer("127.0.0.1", server_.portText(), "K", Utf8ToAnsiText("ИВАНОВА"), "1",
                              answer),
              1);
    const TStringList before = menus_.Faculty;
    TStringList protocol;
    bool told = false;
    change_.MenuStored = [&told](const std::string &) { told = true; };
    EXPECT_TRUE(AddFacultyRecord(change_, "Д/О", "", "", protocol, false, "", "НФ"));
    EXPECT_EQ(menus_.Faculty, before);
    EXPECT_FALSE(told);
    ASSERT_EQ(protocol.Count(), 2);
    EXPECT_EQ(AnsiToUtf8Text(protocol[1]), "Справочник не сохранён: fak.mnu");
}

} // namespace
