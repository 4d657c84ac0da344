// The universal functions that the workstation's provision and report code
// sends inside formats the server runs, the sample's stored formats, tables
// and jobs, each over a sample record.
#include "TestClient.h"
#include "common/Codecs.h"
#include "common/RecordList.h"

#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

// A format file included into an inline format, as the workstation's prepared
// texts carry their files.
std::string include(const std::string &name) {
    return "\x1C" + name + "\x1D";
}

class SampleDataTest : public LoggedInServerTest {
protected:
    Lines format(const std::string &database, const std::string &format, int mfn) {
        return all(client.send("G", {database, format, "1", std::to_string(mfn)}));
    }
};

} // namespace

TEST_F(SampleDataTest, UniversalFunctionsInFormatsTheServerRuns) {
    // "+M": the link key prefix puts the key into field 991 of every hit formatted.
    EXPECT_EQ(all(client.send(
                  "K", {"KVCAT", "\"A=СЕРГЕЕВ\"", "0", "1", "!&unifor('+MД12!'),v991,'|',v903"})),
              (Lines{"0", "2", "28#Д12!|Д12/СЕР-28", "30#Д12!|Д12/СЕР-30"}));
    // "+7W" sets a variable of the client for the rest of the run and the next
    // requests; "+1" empties them.
    EXPECT_EQ(format("KVCAT", "!&uf('+7W991#^AФИТ^X0'),g991^A", 1), (Lines{"0", "ФИТ"}));
    EXPECT_EQ(format("KVCAT", "!'<',g991^X,'>'", 2), (Lines{"0", "<0>"}));
    EXPECT_EQ(format("KVCAT", "!&uf('+1'),'<',g991,'>'", 1), (Lines{"0", "<>"}));
    // "+0": the record in answer form, as the move command reads its sources.
    const Lines record = format("VUZ", "!&unifor('+0')", 23);
    ASSERT_GE(record.size(), 6u);
    EXPECT_EQ((Lines{record[1], record[2], record[3], record[5]}),
              (Lines{"0", "23#0", "0#1", "68#^AФИТ^OД/О^F1^C09.03.01^VБ^Z25"}));
    // "D" in the form the students count writes it (autumn filter), over the
    // record the workstation holds in memory.
    TStringList empty;
    InitNewRecord(empty);
    EXPECT_EQ(all(client.send("G", {"VUZ",
                                    "!&uf('DVUZ,|?ФИТ-09.03.01-Б-Д/О-1-|,if val(v68^F)=0 or "
                                    "val(v68^F)=1 or val(v68^F)=3 then v68^Z fi')",
                                    "-2", RecordToWireText(empty)})),
              (Lines{"0", "35"}));
    // Month ranges: the month menu names the file of the record's language.
    TStringList russian = empty;
    AddField(russian, 101, 0, "rus");
    EXPECT_EQ(all(client.send("G", {"KVCAT", "!&uf('Vянв-мар')", "-2", RecordToWireText(russian)})),
              (Lines{"0", "январь,февраль,март"}));
}

TEST_F(SampleDataTest, StoredFormatsOfTheProvisionAndReports) {
    // Copies: groups count their ^1, the branch entry does not; analogues'
    // copies and the electronic test.
    EXPECT_EQ(format("KVCAT", "@KoKmiEkz", 1), (Lines{"0", "24"}));
    EXPECT_EQ(format("KVCAT", "@KoElectro", 7), (Lines{"0", "1"}));
    EXPECT_EQ(format("KVCAT", "@KoElectro", 1), Lines{"0"});
    // The report filter over the row parameters in field 991.
    const auto filter = [&](const std::string &parameters, int mfn) {
        return format("KVCAT", "!&uf('+M" + parameters + "')," + include("KO_CAT_FILTR"), mfn);
    };
    EXPECT_EQ(filter("^AФИТ^C09.03.04^X0^DД01", 1), (Lines{"0", "1"}));
    EXPECT_EQ(filter("^AФИТ^C09.03.04^X9^DД01", 1), Lines{"0"}); // no spring semester
    EXPECT_EQ(filter("^AФИТ^DД02", 1), Lines{"0"});
    EXPECT_EQ(filter("^N09.04.01^X9", 51), (Lines{"0", "1"}));
    // Student queries: one contingent key per occurrence of the half-year.
    EXPECT_EQ(format("KVCAT", "!" + include("SCH_STUD_VUZ"), 50),
              (Lines{"0", "\"?ФИТ-09.04.01-М-Д/О-1-\""}));
    EXPECT_EQ(format("KVCAT", "!&uf('+7W1#')," + include("SCH_STUD_RDR"), 53),
              (Lines{"0", "\"?ЭФ38.03.01БЗ/О-S1\""}));
    // Disciplines with copies, similar documents, current readers.
    EXPECT_EQ(format("KVCAT", "@KoStatDisc", 50), (Lines{"0", "###10", "Машинное обучение!!!Д21"}));
    EXPECT_EQ(format("KVCAT", "@LikeThisKO", 6),
              (Lines{"0", "Dbn=KVCAT", "Query=\"IDD=Д03\"",
                     "Основы программирования на языке C++ (Д03/НИК-6)&&&Д03/НИК-6"}));
    EXPECT_EQ(format("RDR", "@KoNumbRdr", 1), (Lines{"0", "1"}));
    EXPECT_EQ(format("RDR", "@KoNumbRdr", 59), Lines{"0"}); // left the university
    // The analogue window's 691 table numbers the occurrences.
    EXPECT_EQ(format("KVCAT",
                     "!(if p(v691) then f(val(&uf('+E691#*'))-val(&uf('+E691#1'))+1,0,0) fi/)", 6),
              (Lines{"0", "1", "2", "3"}));
}

TEST_F(SampleDataTest, ReportTablesAndTheStatisticsTemplateTable) {
    const auto table = [&](const std::string &database, const std::string &name,
                           const std::string &query) {
        return client.send(
            "7", {database, name, wire("\r\n\r\n"), "", query, "0", "0", "", "0", "0", "0"});
    };
    for (const char *name : {"@KOLISTBOOK", "@KOLISTBOOKCUR", "@KOLISTEKZ", "@KOPLAN",
                             "@KoItogCycle", "@LicenDisc", "@KoKafDisc", "@KoPart3"})
        EXPECT_EQ(table("KVCAT", name, "\"IDD=Д01\"").line(0).rfind("{\\rtf1", 0), 0u)
            << name << " " << table("KVCAT", name, "\"IDD=Д01\"").line(0);
    EXPECT_EQ(table("KVCAT", "@KoListElectro", "\"IDD=Д01\"").line(0).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(table("KVCAT", "@KoListElectro", "\"IDD=Д02\"").line(0), "ERROR_SORT_RESULT_EMPTY");
    EXPECT_EQ(table("VUZ", "@KoDiscFull", "\"VSEM=1\"").line(0).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(table("RDR", "@KoSPIS", "\"FAK=ЭФ\"").line(0).rfind("{\\rtf1", 0), 0u);
    // A row of the statistics template, as the workstation writes it into WORK.
    ASSERT_EQ(client
                  .send("D", {"WORK", "0", "1",
                              wire("0#0\r\n0#0\r\n920#4711\r\n1#Обязательная часть\r\n2#12.00\r\n"
                                   "3#30.00")})
                  .line(0),
              "1");
    const Answer rows = table("WORK", "@KoStatCycle", "\"4711\"");
    EXPECT_NE(
        rows.lines.Join("").find("\\'ce\\'e1\\'ff\\'e7\\'e0\\'f2\\'e5\\'eb\\'fc\\'ed\\'e0\\'ff"),
        std::string::npos); // "Обязательная" in code page 1251
}

TEST_F(SampleDataTest, AnalogueJobsOfTheSample) {
    // The analogue linker's job: the base's control number (992) and its
    // disciplines (991) in front of the file's own statements.
    TStringList job;
    ASSERT_EQ(client.send("L", {"10.KVCAT.SetAnalog.gbl"}).line(0).empty(), false);
    job.SetText(unwire(client.send("L", {"10.KVCAT.SetAnalog.gbl"}).line(0)));
    Lines lines{"0",
                "ADD",
                "992",
                "",
                "'Д01/ФОМ-1'",
                "",
                "ADD",
                "991",
                "",
                "'^AФИТ^OД/О^VБ^C09.03.01^F1^DМатематический анализ^IД01^SБ1.О^Gосновная'",
                ""};
    for (int i = 1; i < job.Count(); ++i)
        lines.push_back(AnsiToUtf8Text(job[i]));
    const Answer answer =
        client.send("5", {"KVCAT", "1", inlineJob(lines), "", "0", "0", "", "1", "2"});
    EXPECT_EQ(all(answer),
              (Lines{"1", "DBN=KVCAT#MFN=2#STATUS=0#UPDATE=0#UPDUF=0#GBL_PROTOCOL="
                          "LINKCORRTASK=SetBase%DBN=KVCAT%QUERY=\"I=Д01/ФОМ-1\"%V991=^U1^WД01/"
                          "ОРЛ-2%"}));
    const Answer read = client.send("C", {"KVCAT", "2", "0", ""}, true);
    const std::string fields = read.lines.Join("\n");
    EXPECT_NE(fields.find("699#^U0^WД01/ФОМ-1"), std::string::npos);
    EXPECT_EQ(fields.find("991#"), std::string::npos);
    EXPECT_EQ(fields.find("992#"), std::string::npos);
}

TEST_F(SampleDataTest, WorksheetsMenusAndJobsOfTheEditorsAreWellFormed) {
    const auto lines = [&](const std::string &reference) {
        TStringList out;
        out.SetText(unwire(client.send("L", {reference}).line(0)));
        return out;
    };
    // Subfield worksheets: a count, then ten lines a subfield.
    for (const char *name :
         {"10.VUZ.NewFak.wss", "10.VUZ.NewKaf.wss", "10.VUZ.NewSem.wss", "10.VUZ.NewSpec.wss",
          "10.VUZ.MoveSpec.Wss", "10.VUZ.MoveKaf.Wss", "10.VUZ.83K.wss", "10.VUZ.!VUZNUMB.WSS",
          "10.VUZ.MergeDBVuz.wss", "10.RDR.MergeDBRdr.wss", "10.KVCAT.692g.wss",
          "10.KVCAT.!Del691.WSS", "10.KVCAT.Kofor693.wss", "10.KVCAT.910.wss", "0..SetPriv.WSS"}) {
        const TStringList wss = lines(name);
        ASSERT_GT(wss.Count(), 0) << name;
        EXPECT_EQ(wss.Count(), 1 + 10 * StrToIntOrZero(wss[0])) << name;
    }
    // Worksheets: pages, their names and line counts, ten lines a field line.
    for (const char *name :
         {"10.VUZ.Disc83.ws", "10.VUZ.MoveDisc.ws", "10.VUZ.VUZ.ws", "10.VUZ.FAK.ws",
          "10.KVCAT.PAZK.WS", "10.HELP.HELP.ws", "10.TEZ.TEZ.ws", "10.ATHRA.ATHRA.ws"}) {
        const TStringList ws = lines(name);
        const int pages = StrToIntOrZero(ws[0]);
        ASSERT_GT(pages, 0) << name;
        int fieldLines = 0;
        for (int p = 0; p < pages; ++p)
            fieldLines += StrToIntOrZero(ws[1 + pages + p]);
        EXPECT_EQ(ws.Count(), 1 + 2 * pages + 10 * fieldLines) << name;
    }
    // Menus: pairs of lines before "*****".
    for (const char *name :
         {"0..upmnu.mnu", "0..lang.mnu", "0..KvornMrk.mnu", "0..month.mnu", "10.VUZ.globk.mnu",
          "10.VUZ.globkHELP.mnu", "10.KVCAT.globk.mnu", "10.KVCAT.globkHELP.mnu",
          "10.RDR.globk.mnu", "10.VUZ.MergeDBVuzSch.mnu", "10.RDR.MergeDBRdrSch.mnu",
          "10.VUZ.Importw.MNU", "10.KVCAT.ImportCSV.mnu", "10.HELP.PFT.MNU", "10.TEZ.PFT.MNU",
          "10.ATHRA.PFT.MNU", "10.KVCAT.FMT.MNU", "10..kafv.mnu"}) {
        TStringList menu = lines(name);
        const int end = menu.IndexOf("*****");
        const int pairs = end < 0 ? menu.Count() : end;
        EXPECT_TRUE(pairs > 0 && pairs % 2 == 0) << name;
    }
    // Every job the curriculum and the batch jobs name parses on the server.
    for (const char *name : {"DEL83", "DelSpecUPL", "vDEL83", "vAdd83", "vAdd691", "LinkDisc",
                             "AddDiscKont", "RepMark1", "MergeDBVuz", "RepCont", "ProLongWP",
                             "LinkDiscSelf"})
        EXPECT_EQ(
            client.send("5", {"VUZ", "0", std::string("@") + name, "", "0", "0", "", "1", "99999"})
                .line(0),
            "1")
            << name;
    for (const char *name : {"VDEL691", "vDel691", "vAdd691", "vRep691", "KO693", "Update694",
                             "RepItem", "RepItem2", "RepGroup", "RepMark", "DelItem"})
        EXPECT_EQ(
            client
                .send("5", {"KVCAT", "0", std::string("@") + name, "", "0", "0", "", "1", "99999"})
                .line(0),
            "1")
            << name;
    EXPECT_EQ(client.send("5", {"RDR", "0", "@LinkRdr", "", "0", "0", "", "1", "99999"}).line(0),
              "1");
    // The format-logic check refuses a discipline without a name.
    EXPECT_EQ(all(client.send("G", {"VUZ", "@DBNFLCK", "-2",
                                    "0#0\x1F\x1E"
                                    "0#0\x1F\x1E"
                                    "920#DISC\x1F\x1E"
                                    "5#ПИ"})),
              (Lines{"0", "1Не задано название дисциплины", "0"}));
}

TEST_F(SampleDataTest, ThesaurusAndAuthorityFormats) {
    // The picker's search format gives each hit as a whole record.
    const Answer tez = client.send("K", {"TEZ", "\"K=ДАННЫХ\"", "0", "1", "mpl,&UNIFOR('+0')"});
    EXPECT_EQ(tez.line(1), "2"); // a descriptor and a non-descriptor
    // The authority picker's three formats over a see reference.
    EXPECT_EQ(format("ATHRA", "!(v410/)", 4), (Lines{"0", "Pushkin, Aleksandr", "Пушкин, А. С."}));
    EXPECT_EQ(format("ATHRA", "!(mpu,|A=|v410/)", 4),
              (Lines{"0", "A=PUSHKIN, ALEKSANDR", "A=ПУШКИН, А. С."}));
}

TEST_F(SampleDataTest, OperativeStatisticsCountsTheDatabase) {
    const Answer page = client.send("G", {"VUZ", "@OperStat", "-2",
                                          "0#0\x1F\x1E"
                                          "0#0"});
    ASSERT_EQ(page.line(0), "0");
    std::string html;
    for (int i = 1; i < page.lines.Count(); ++i)
        html += page.line(i);
    EXPECT_NE(html.find("Дисциплин</td><td align=\"right\">23<"), std::string::npos) << html;
    EXPECT_NE(html.find("Студентов в контингентах</td><td align=\"right\">"), std::string::npos);
}
