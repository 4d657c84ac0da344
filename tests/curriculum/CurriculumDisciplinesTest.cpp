// Disciplines against a fresh copy of the test server's curriculum: new
// records per cycle, disciplines added to a department, the disciplines menu
// and the contingent links of field 84.
#include "CurriculumFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "curriculum/CurriculumDisciplines.h"
#include "server/Commands.h"

#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal to the ANSI text the curriculum routines work in, so cases can be
// written readably in the source and compared after converting back.
std::string ansiOfUtf8(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

// Builds a menu or protocol in ANSI from UTF-8 literals, one list line per literal and in the
// given order.
TStringList lines(std::initializer_list<const char *> texts) {
    TStringList list;
    for (const char *text : texts)
        list.Append(ansiOfUtf8(text));
    return list;
}

// Turns an ANSI list back into UTF-8 strings, so that EXPECT_EQ compares whole lists and prints
// readable text when they differ.
std::vector<std::string> utf8Lines(const TStringList &list) {
    std::vector<std::string> result;
    for (const auto &line : list)
        result.push_back(AnsiToUtf8Text(line.text));
    return result;
}

// The menu is a list of code/name line pairs, optionally closed by a "*****" end line. Case three:
// "ЛОГИКА" matches "Логика" whatever the case, and it sits under an empty code line, so the formed
// code Д30 fills that line. Case two: "д01" matches the listed Д01, so nothing changes even though
// the name differs.
TEST(DisciplineMenu, AddsFillsOrLeavesThePairs) {
    struct Case {
        const char *what;
        TStringList menu;
        const char *name, *code, *formed;
        bool changed;
        TStringList after;
        const char *said;
    };
    // Each case gives the menu before the call, the name, the entered code and the formed code,
    // whether a change is reported, the menu after, and the one protocol line expected (nullptr
    // for none).
    const std::vector<Case> cases = {
        {"an empty menu gets the pair",
         {},
         "Логика",
         "",
         "Д30",
         true,
         lines({"Д30", "Логика"}),
         "Создан справочник Disc.mnu"},
        {"a listed code changes nothing", lines({"Д01", "Анализ", "*****"}), "Другое", "д01", "",
         false, lines({"Д01", "Анализ", "*****"}), nullptr},
        {"a name under an empty code gets the formed code",
         lines({"Д01", "Анализ", "", "Логика", "*****"}), "ЛОГИКА", "", "Д30", true,
         lines({"Д01", "Анализ", "Д30", "Логика", "*****"}), "Сформирован код дисциплины ЛОГИКА"},
        {"a name under a code stays", lines({"Д01", "Анализ"}), "Анализ", "", "Д30", false,
         lines({"Д01", "Анализ"}), nullptr},
        {"a new pair goes before the end line", lines({"Д01", "Анализ", "*****"}), "Логика", "Д31",
         "", true, lines({"Д01", "Анализ", "Д31", "Логика", "*****"}),
         "Пополнен справочник Disc.mnu"},
        {"without an end line it goes last", lines({"Д01", "Анализ"}), "Логика", "", "Д30", true,
         lines({"Д01", "Анализ", "Д30", "Логика"}), "Пополнен справочник Disc.mnu"},
    };
    // Each case works on a copy of its menu, so the const table stays unchanged; c.what names the
    // failing case.
    for (const Case &c : cases) {
        TStringList menu = c.menu;
        TStringList protocol;
        EXPECT_EQ(AddDisciplineMenuLines(menu, ansiOfUtf8(c.name), ansiOfUtf8(c.code),
                                         ansiOfUtf8(c.formed), "Disc.mnu", protocol),
                  c.changed)
            << c.what;
        EXPECT_EQ(utf8Lines(menu), utf8Lines(c.after)) << c.what;
        // The protocol must be empty or hold exactly the one expected line.
        EXPECT_EQ(utf8Lines(protocol),
                  c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(DisciplineTexts, LinkFieldsJobAndStagedEntries) {
    // Semester "03" comes out as ^F3 without its leading zero; with semester "-" the ^F subfield
    // is left out.
    TVuzSem sem{"ФИТ", "", "03", {}, 0};
    EXPECT_EQ(SemesterLinkField("Д/О", sem), "^AФИТ^OД/О^F3");
    sem.Semester = "-";
    EXPECT_EQ(SemesterLinkField("Д/О", sem), "^AФИТ^OД/О");
    // The speciality's link appends ^V, ^F and ^C after faculty and form; the member holding "-"
    // adds no subfield.
    TSpecRec spec{"ФИТ", "", "09.03.01", "", "-", "2", "Б", {}, 0};
    EXPECT_EQ(SpecialityLinkField("Д/О", spec), "^AФИТ^OД/О^VБ^F2^C09.03.01");

    // The expected job is a leading "0" followed by groups of operation, tag, occurrence, value
    // and an empty separator line. Field 5 gets the department added. Fields 4 and 6 are each
    // replaced in occurrence 1, then added only under the condition a(v4) or a(v6), so both a
    // record with the field and one without it end up holding the value.
    TStringList job;
    TServerValue refused;
    ASSERT_TRUE(DepartmentJob(ansiOfUtf8("ВМ"), ansiOfUtf8("Б1"), ansiOfUtf8("X1"), job, refused));
    EXPECT_EQ(utf8Lines(job),
              (std::vector<std::string>{"0", "ADD", "5", "",  "'ВМ'",
                                        "",  "REP", "4", "1", "'Б1'",
                                        "",  "ADD", "4", "",  "if a(v4) then 'Б1' fi ",
                                        "",  "REP", "6", "1", "'X1'",
                                        "",  "ADD", "6", "",  "if a(v6) then 'X1' fi ",
                                        ""}));
    // An apostrophe or a line break would end a literal or split a statement:
    // the value is refused, never stored altered.
    for (const char *field6 : {"X'1", "X\r\n1"}) {
        // On refusal the untouched value is handed back in refused so the caller can name it, and
        // no partial job is left behind.
        EXPECT_FALSE(DepartmentJob(ansiOfUtf8("ВМ"), "", field6, job, refused)) << field6;
        EXPECT_EQ(refused.Value, field6);
        EXPECT_TRUE(job.IsEmpty());
    }

    // The bracketed part equal to the attached code becomes the code, whichever side it stands on,
    // and the other part becomes the name. With brackets inside the name, the last group is taken.
    // "Без кода (" with no attached code keeps the trimmed name and an empty code. Text without
    // brackets fails.
    struct Split {
        const char *text, *attached;
        bool ok;
        const char *name, *code;
    };
    for (const Split &s : std::vector<Split>{
             {"Физика (ФЗ)", "ФЗ", true, "Физика", "ФЗ"},
             {"ФЗ (Физика)", "ФЗ", true, "Физика", "ФЗ"},
             {"Без кода (", "", true, "Без кода", ""},
             {"Информатика (филиал) (Д23)", "Д23", true, "Информатика (филиал)", "Д23"},
             {"Без скобок", "БС", false, "", ""}}) {
        std::string name, code;
        EXPECT_EQ(SplitStagedEntry(ansiOfUtf8(s.text), ansiOfUtf8(s.attached), name, code), s.ok)
            << s.text;
        // Name and code are checked only on success; after a failure their contents are not part
        // of the contract.
        if (s.ok) {
            EXPECT_EQ(AnsiToUtf8Text(name), s.name) << s.text;
            EXPECT_EQ(AnsiToUtf8Text(code), s.code) << s.text;
        }
    }
}

// Adds a change context over the same VUZ database, plus a message table whose entry 1345 is the
// text the creation protocol quotes.
class CurriculumDisciplines : public CurriculumTest {
protected:
    void SetUp() override {
        CurriculumTest::SetUp();
        change_.Db = "VUZ";
        // The change context shares menus_ with the base fixture, so menu lines added by the code
        // under test can be checked there.
        change_.Menus = &menus_;
        // The protocol names a new record with message 1345.
        TStringList messages;
        // 1345 empty lines put the text at index 1345 of the table.
        for (int i = 0; i < 1345; ++i)
            messages.Append(std::string());
        messages.Append(ansiOfUtf8("Создана запись"));
        MessageTable().SetLines(messages);
    }
    // The table is cleared before the base teardown, so it cannot leak into later tests.
    void TearDown() override {
        MessageTable().Clear();
        CurriculumTest::TearDown();
    }
    TStringList read(int mfn) {
        TStringList record;
        RequestReadRecord("VUZ", mfn, false, record);
        return record;
    }
    // Collects every occurrence of the tag in order. The loop ends at the first k for which
    // FindFieldOccurrence returns no positive position, and each value is taken whole, subfields
    // included.
    static std::vector<std::string> fields(const TStringList &record, int tag) {
        std::vector<std::string> values;
        for (int k = 1, at; (at = FindFieldOccurrence(record, tag, k)) > 0; ++k)
            values.push_back(GetFieldValue(record, at, ""));
        return values;
    }
    TChangeContext change_;
};

TEST_F(CurriculumDisciplines, NewDisciplineWithTwoCyclesGetsTheServersCode) {
    TStringList entered;
    // The entered record carries a name without a code in field 3, two comma-separated cycles in
    // field 4, the department in field 5 and a contingent link in field 83.
    InitNewRecord(entered);
    AddField(entered, 920, 0, "DISC");
    AddField(entered, 3, 0, "^AКвантовые вычисления");
    AddField(entered, 4, 0, "Б1.В,ФТД");
    AddField(entered, 5, 0, "ПИ");
    AddField(entered, 83, 0, "^AФИТ^OД/О^F3^C09.03.01");
    TStringList protocol;
    int contingentMfn = 0;
    std::vector<std::string> told;
    change_.MenuStored = [&told](const std::string &fileName) { told.push_back(fileName); };
    // One record is written per cycle, and contingentMfn receives the MFN of the first.
    const std::vector<int> mfns =
        CreateDisciplineRecords(change_, "DBNFLCK", entered, protocol, contingentMfn);
    ASSERT_EQ(mfns.size(), 2u) << utf8Lines(protocol).front();
    EXPECT_EQ(contingentMfn, mfns[0]);
    const TStringList first = read(mfns[0]);
    const TStringList second = read(mfns[1]);
    // Only the first record carries the code Д24 that the server formed, written as a leading ^0
    // subfield.
    EXPECT_EQ(fields(first, 3), std::vector<std::string>{"^0Д24^AКвантовые вычисления"});
    EXPECT_EQ(fields(first, 4), std::vector<std::string>{"Б1.В"});
    // The second record is written with the name alone (the server's
    // autoinput then gives it a code of its own).
    ASSERT_EQ(fields(second, 3).size(), 1u);
    EXPECT_EQ(fields(second, 3)[0].find("Д24"), std::string::npos);
    EXPECT_EQ(fields(second, 4), std::vector<std::string>{"ФТД"});
    EXPECT_EQ(fields(second, 5), std::vector<std::string>{"ПИ"});
    // Only the first goes into the menu, under the code the server formed.
    const int code = menus_.Discipline.IndexOf(ansiOfUtf8("Д24"));
    ASSERT_GT(code, 0);
    EXPECT_EQ(AnsiToUtf8Text(menus_.Discipline[code + 1]), "Квантовые вычисления");
    EXPECT_EQ(menus_.Discipline[menus_.Discipline.Count() - 1], "*****");
    // MenuStored is called once, with the menu's file name.
    EXPECT_EQ(told, std::vector<std::string>{"Disc.mnu"}) << "the other windows are told";
    const std::vector<std::string> said = utf8Lines(protocol);
    // Both creation lines use the message-1345 text set up in SetUp, each with its own MFN.
    EXPECT_EQ(said.front(), "УПЛ: Создана запись MFN=" + std::to_string(mfns[0]));
    EXPECT_EQ(said.back(), "УПЛ: Создана запись MFN=" + std::to_string(mfns[1]));

    // Entered again with its code: the first cycle is a duplicate.
    SetFieldValue(entered, FindFieldOccurrence(entered, 3, 1), "^0Д24^AКвантовые вычисления");
    SetFieldValue(entered, FindFieldOccurrence(entered, 4, 1), "Б1.В");
    protocol.Clear();
    EXPECT_TRUE(
        CreateDisciplineRecords(change_, "DBNFLCK", entered, protocol, contingentMfn).empty());
    EXPECT_EQ(utf8Lines(protocol),
              std::vector<std::string>{"Дисциплина Д24 цикл Б1.В для кафедры ПИ уже есть!"});

    // A code whose duplicate check cannot run is no new discipline: nothing
    // is written and the box names the code.
    SetFieldValue(entered, FindFieldOccurrence(entered, 3, 1), "^0Д24\"^AКвантовые вычисления");
    protocol.Clear();
    EXPECT_TRUE(
        CreateDisciplineRecords(change_, "DBNFLCK", entered, protocol, contingentMfn).empty());
    EXPECT_TRUE(protocol.IsEmpty());
    EXPECT_TRUE(msgbox::shown().back().text.contains(QStringLiteral("\"Д24\"\"")))
        << msgbox::shown().back().text.toStdString();
}

TEST_F(CurriculumDisciplines, DisciplinesAddedToADepartment) {
    // A record of the code without a department gets it by the job.
    TStringList orphan;
    InitNewRecord(orphan);
    AddField(orphan, 920, 0, "DISC");
    AddField(orphan, 3, 0, "^0Д77^AТеория игр");
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, orphan, answer), 1);
    const int orphanMfn = GetRecordMfn(orphan);
    ASSERT_GT(orphanMfn, 0);

    // The queued Yes answers the single question, asked for Д01, which already exists on
    // department ВМ.
    msgbox::setNextAnswer(msgbox::Yes);
    // Traced: Д03 is already on ПИ and gives the duplicate line. Д01 is asked about and copied
    // with a code of its own. Д77 is the orphan, and its job would carry "X'1", so it is refused
    // with a line. Д90 is unknown and becomes a new record.
    const std::vector<TDisciplineItem> items = {
        {ansiOfUtf8("Д03"), ansiOfUtf8("Основы программирования (Д03)")},
        {ansiOfUtf8("Д01"), ansiOfUtf8("Математический анализ (Д01)")},
        {ansiOfUtf8("Д77"), ansiOfUtf8("Теория игр (Д77)")},
        {ansiOfUtf8("Д90"), ansiOfUtf8("Новая дисциплина (Д90)")},
    };
    TStringList protocol;
    // The call still reports success even though one item was refused.
    ASSERT_TRUE(AddDisciplinesToDepartment(change_, items, "ПИ", protocol, "X'1", "Б1"));
    const std::vector<std::string> said = utf8Lines(protocol);
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0], "Дисциплина Д03 для кафедры ПИ уже есть!");
    EXPECT_EQ(msgbox::shown().back().text,
              "Есть дисциплина Д01 на кафедре ВМ. Создать дисциплину Математический анализ на "
              "кафедре ПИ?");
    EXPECT_EQ(said[1].rfind("Создана запись дисциплины. MFN=", 0), 0u) << said[1];
    // The orphan's job would carry the value in a literal: refused, never
    // stored without its apostrophe.
    EXPECT_EQ(said[2], "Дисциплина Д77: Значение \"X'1\" не передано серверу: апостроф (') не "
                       "может стоять в литерале задания.");
    EXPECT_EQ(said[3].rfind("Создана запись дисциплины. MFN=", 0), 0u) << said[3];
    EXPECT_TRUE(fields(read(orphanMfn), 6).empty());
    // The second department's record of Д01 has a code of its own.
    const TStringList copy = read(StrToIntOrZero(said[1].substr(said[1].find('=') + 1)));
    EXPECT_EQ(fields(copy, 3), std::vector<std::string>{"^0Д78^AМатематический анализ"});
    // A new record keeps the value as it was typed.
    const TStringList created = read(StrToIntOrZero(said[3].substr(said[3].find('=') + 1)));
    // The new record keeps the subfield order as typed, and field 6 keeps its apostrophe because a
    // written record holds no job literal.
    EXPECT_EQ(fields(created, 3), std::vector<std::string>{"^AНовая дисциплина^0Д90"});
    EXPECT_EQ(fields(created, 6), std::vector<std::string>{"X'1"});

    // With ShowMes off the question is not shown: ShowMesYes off says No.
    change_.ShowMes = false;
    change_.ShowMesYes = false;
    const auto asked = msgbox::shown().size();
    protocol.Clear();
    AddDisciplinesToDepartment(change_, {items[1]}, "ИС", protocol, "", "");
    EXPECT_EQ(msgbox::shown().size(), asked);
    for (const std::string &line : utf8Lines(protocol))
        EXPECT_EQ(line.find("Создана запись"), std::string::npos) << line;
    change_.ShowMes = true;
    change_.ShowMesYes = true;

    // A department code with an apostrophe: refused with a line, nothing changed.
    const std::vector<TDisciplineItem> orphanOnly = {items[2]};
    protocol.Clear();
    // A department code with an apostrophe makes the call fail with one protocol line quoting it,
    // and the orphan still has no field 5.
    EXPECT_FALSE(AddDisciplinesToDepartment(change_, orphanOnly, "Д'Арт", protocol, "", ""));
    ASSERT_EQ(protocol.Count(), 1);
    EXPECT_NE(utf8Lines(protocol)[0].find("\"Д'Арт\""), std::string::npos)
        << utf8Lines(protocol)[0];
    EXPECT_TRUE(fields(read(orphanMfn), 5).empty());

    // Values that can stand in the literals go through unchanged.
    protocol.Clear();
    // Valid values fill fields 5, 4 and 6 of the orphan through the job, and one line is logged.
    ASSERT_TRUE(AddDisciplinesToDepartment(change_, orphanOnly, "ПИ", protocol, "X1", "Б1"));
    EXPECT_EQ(utf8Lines(protocol),
              std::vector<std::string>{"На кафедре ПИ добавлена дисциплина Д77!"});
    const TStringList linked = read(orphanMfn);
    EXPECT_EQ(fields(linked, 5), std::vector<std::string>{"ПИ"});
    EXPECT_EQ(fields(linked, 4), std::vector<std::string>{"Б1"});
    EXPECT_EQ(fields(linked, 6), std::vector<std::string>{"X1"});
}

TEST_F(CurriculumDisciplines, LinksAreAddedOnceAndNeverOverAnotherRecord) {
    // MFN 5 is Д03 in the sample data, so the count taken before the call is not zero.
    const int mfn = 5; // Д03, linked to four contingents already
    const std::size_t before = fields(read(mfn), 84).size();
    // The second link is already on the record, so only the first is appended, at the end.
    const std::vector<std::string> links = {"^AФИТ^OД/О^F7", "^AФИТ^OД/О^VБ^F1^C09.03.04"};
    TStringList protocol;
    bool written = false;
    // The return value tells whether the call succeeded; written tells whether the record was
    // actually written back.
    ASSERT_TRUE(AddDisciplineLinks(change_, mfn, links, protocol, written));
    EXPECT_TRUE(written);
    std::vector<std::string> after = fields(read(mfn), 84);
    ASSERT_EQ(after.size(), before + 1) << "the second link was there";
    EXPECT_EQ(after.back(), links[0]);
    // Again: nothing to add, nothing written.
    ASSERT_TRUE(AddDisciplineLinks(change_, mfn, links, protocol, written));
    EXPECT_FALSE(written);
    EXPECT_EQ(fields(read(mfn), 84).size(), before + 1);
    EXPECT_TRUE(protocol.IsEmpty());

    // A record that cannot be read is not written at all.
    EXPECT_FALSE(AddDisciplineLinks(change_, 9999, links, protocol, written));
    EXPECT_FALSE(written);
    EXPECT_EQ(utf8Lines(protocol),
              std::vector<std::string>{"Запись дисциплины не прочитана. MFN=9999"});
}

} // namespace
