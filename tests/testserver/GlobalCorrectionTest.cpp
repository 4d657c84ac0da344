// Global corrections on the test server: command "5" over a list, a range and
// the hits of a query, the answer lines the workstation's parser reads, the
// job's own protocol, broken jobs, locked records, and command "J".
#include "TestClient.h"
#include "common/Codecs.h"

#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

class GlobalCorrectionTest : public LoggedInServerTest {
protected:
    // Command "5": database, actualize flag, job, query, 0, 0, format, then
    // the record part.
    Answer correct(const std::string &job, const std::string &query, const Lines &records,
                   const std::string &database = "KVCAT", bool actualize = true) {
        std::vector<std::string> params{database, actualize ? "1" : "0", job, query, "0", "0", ""};
        params.insert(params.end(), records.begin(), records.end());
        return client.send("5", params);
    }
    // The stored record's fields, "tag#text" each.
    Lines fields(int mfn, const std::string &database = "KVCAT") {
        const Answer read = client.send("C", {database, std::to_string(mfn), "0", ""}, true);
        Lines out;
        for (int i = 4; i < read.lines.Count(); ++i)
            out.push_back(read.line(i));
        return out;
    }
    std::string version(int mfn) {
        return client.send("C", {"KVCAT", std::to_string(mfn), "0", ""}, true).line(2);
    }
    int count(const Lines &lines, const std::string &line) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

const Lines kEditJob = {"0",
                        // A new field, a subfield replaced in every occurrence,
                        "ADD", "700", "", "'^AПравкин^B'&uf('+D')", "", "REP", "215^A", "*",
                        "'999'", "",
                        // and, for one textbook only, its second copy entry deleted.
                        "IF", "if v903:'ФОМ-1' then '1' fi", "DEL", "910", "2", "", "", "FI"};

} // namespace

TEST_F(GlobalCorrectionTest, JobChangesAListARangeAndTheHitsOfAQuery) {
    const Lines before1 = fields(1), before2 = fields(2);
    const Answer list = correct(inlineJob(kEditJob), "", {"2", "1", "2"});
    EXPECT_EQ(all(list), (Lines{"2", "DBN=KVCAT#MFN=1#STATUS=0#UPDATE=0#UPDUF=0",
                                "DBN=KVCAT#MFN=2#STATUS=0#UPDATE=0#UPDUF=0"}));
    const Lines after1 = fields(1), after2 = fields(2);
    EXPECT_EQ(count(after1, "700#^AПравкин^BKVCAT"), 1);
    EXPECT_EQ(count(after1, "215#^A999"), 1);
    EXPECT_EQ(count(before1, "910#^AU^B1002^C20240708^DЧЗ^13"), 1);
    EXPECT_EQ(count(after1, "910#^AU^B1002^C20240708^DЧЗ^13"), 0); // the IF held
    EXPECT_EQ(after1.size(), before1.size());                      // one added, one deleted
    EXPECT_EQ(after2.size(), before2.size() + 1);                  // the IF did not hold
    // The actualize flag updated the dictionary at once.
    EXPECT_EQ(client.send("K", {"KVCAT", "\"A=ПРАВКИН\"", "0", "0", ""}).line(1), "2");

    // A range: "0", first, last (cut to the database).
    const Answer range =
        correct(inlineJob({"0", "ADD", "999", "", "'диапазон'", ""}), "", {"0", "52", "1000"});
    EXPECT_EQ(all(range), (Lines{"3", "DBN=KVCAT#MFN=52#STATUS=0#UPDATE=0#UPDUF=0",
                                 "DBN=KVCAT#MFN=53#STATUS=0#UPDATE=0#UPDUF=0",
                                 "DBN=KVCAT#MFN=54#STATUS=0#UPDATE=0#UPDUF=0"}));
    // The hits of a query, with the record part "0 0 0" and the closing lines.
    const Answer query =
        correct(inlineJob({"0", "DEL", "999", "*", "", ""}), "\"A=СЕРГЕЕВ\"", {"0 0 0", "*", "&"});
    EXPECT_EQ(all(query), (Lines{"2", "DBN=KVCAT#MFN=28#STATUS=0", "DBN=KVCAT#MFN=30#STATUS=0"}))
        << "records the job leaves as they are are reported without a write";
    // Without the actualize flag the record is written and the index waits.
    const std::string was = version(31);
    EXPECT_EQ(all(correct(inlineJob({"0", "ADD", "200^E", "", "'ново'", ""}), "", {"1", "31"},
                          "KVCAT", false)),
              (Lines{"1", "DBN=KVCAT#MFN=31#STATUS=256#UPDATE=0#UPDUF="}));
    EXPECT_EQ(was, "0#1");
    EXPECT_EQ(version(31), "0#2");
}

TEST_F(GlobalCorrectionTest, JobWritesProtocolLinesAndFollowUpTasks) {
    const Lines job = {
        "0", "PROT", "'LINKCORRTASK=SetRdr%DBN=RDR%QUERY=\"IDD='&uf('Av691^I#1')'\"%V991='v903'%'",
        "PROT", "'проверено: 'v903/'второй'/'третий'"};
    const Answer answer = correct(inlineJob(job), "", {"1", "6"});
    EXPECT_EQ(all(answer),
              (Lines{"1", "DBN=KVCAT#MFN=6#STATUS=0#GBL_PROTOCOL=LINKCORRTASK=SetRdr%DBN=RDR%QUERY="
                          "\"IDD=Д03\"%V991=Д03/НИК-6%@@@GBL_PROTOCOL=проверено: Д03/НИК-6"
                          "@@@GBL_PROTOCOL=второй@@@GBL_PROTOCOL=третий"}));
    // One part alone; every part less its first 13 characters is the text.
    const Answer one = correct(inlineJob({"0", "PROT", "'одна строка'"}), "", {"1", "6"});
    EXPECT_EQ(one.line(1), "DBN=KVCAT#MFN=6#STATUS=0#GBL_PROTOCOL=одна строка");
}

TEST_F(GlobalCorrectionTest, BrokenJobsAnswerAnErrorItemAndChangeNothing) {
    struct Case {
        Lines job;
        std::string item;
    };
    const Case cases[] = {
        {{"x", "ADD", "999", "", "'a'", ""},
         "GBL_ERROR=PARAM_ERROR=the first line is not the number of parameter "
         "entries@@@IND_ERROR=5"},
        {{"3", "ADD", "999", "", "'a'", ""},
         "GBL_ERROR=PARAM_ERROR=the job has fewer lines than its 3 parameter "
         "entries@@@IND_ERROR=5"},
        {{"0", "ADD", "999", "", "'a'", "", "MOVE", "1", "", "", ""},
         "GBL_ERROR=PARAM_ERROR=unknown operator \"MOVE\"@@@IND_ERROR=7"},
        {{"0", "IF", "'1'", "ADD", "999", "", "'a'", ""},
         "GBL_ERROR=PARAM_ERROR=IF without FI@@@IND_ERROR=6"},
        {{"0", "FI"}, "GBL_ERROR=PARAM_ERROR=FI without IF@@@IND_ERROR=6"},
        {{"0", "ADD", "9x9", "", "'a'", ""},
         "GBL_ERROR=MET_ERROR=\"9x9\" is not a field tag from 1 to 65535 (\"^\" and a subfield "
         "code may follow)@@@IND_ERROR=6"},
        {{"0", "DEL", "910", "99999999999", "", ""},
         "GBL_ERROR=REP_ERROR=\"99999999999\" is not \"*\", an occurrence number, empty or (DEL) "
         "\"F\"@@@IND_"
         "ERROR=6"},
    };
    const std::string was = version(1);
    for (const Case &c : cases) {
        const Answer answer = correct(inlineJob(c.job), "", {"2", "1", "2"});
        EXPECT_EQ(all(answer), (Lines{"-1011", "DBN=KVCAT#" + c.item})) << c.job[1];
    }
    // A format that fails over a record: that record's line carries the error.
    const Answer format =
        correct(inlineJob({"0", "ADD", "999", "", "'a'", "", "ADD", "998", "", "(v910", ""}), "",
                {"1", "1"});
    EXPECT_EQ(all(format),
              (Lines{"1", "DBN=KVCAT#MFN=1#STATUS=0#GBL_ERROR=FORMAT_ERROR=format error "
                          "19@@@IND_ERROR=7"}));
    // A missing job file and a query the server cannot read.
    EXPECT_EQ(
        all(correct("@nosuch", "", {"1", "1"})),
        (Lines{"-1011",
               "DBN=KVCAT#GBL_ERROR=PARAM_ERROR=job file nosuch.gbl not found@@@IND_ERROR=5"}));
    EXPECT_EQ(all(correct(inlineJob({"0"}), "\"A=", {"0 0 0"})), Lines{"-1003"});
    EXPECT_EQ(version(1), was);
    EXPECT_EQ(version(2), was);
}

TEST_F(GlobalCorrectionTest, RecordsThatCannotBeReadOrWrittenGetTheirOwnLine) {
    TestClient other(server.port());
    other.clientId = "515151";
    ASSERT_EQ(other.login().line(0), "0");
    ASSERT_EQ(other.send("C", {"KVCAT", "3", "1", ""}, true).line(0), "0"); // locked by the other
    const Answer answer =
        correct(inlineJob({"0", "ADD", "999", "", "'x'", "", "DELR", "", "", "", ""}), "",
                {"5", "2", "3", "4", "0", "900"});
    EXPECT_EQ(
        all(answer),
        (Lines{"5", "DBN=KVCAT#MFN=2#STATUS=1#UPDATE=0#UPDUF=0",
               "DBN=KVCAT#MFN=3#STATUS=0#UPDATE=-602", "DBN=KVCAT#MFN=4#STATUS=1#UPDATE=0#UPDUF=0",
               "DBN=KVCAT#MFN=0#GBL_ERROR=-140", "DBN=KVCAT#MFN=900#GBL_ERROR=-140"}));
    // Deleted records are passed over; the locked one stays as it was.
    EXPECT_EQ(all(correct(inlineJob({"0"}), "", {"2", "2", "3"})),
              (Lines{"2", "DBN=KVCAT#MFN=2#STATUS=1#GBL_ERROR=-603", "DBN=KVCAT#MFN=3#STATUS=0"}));
    EXPECT_EQ(client.send("K", {"KVCAT", "\"I=Д01/ОРЛ-2\"", "0", "0", ""}).line(1), "0");
}

TEST_F(GlobalCorrectionTest, JobFromAFileOfTheDatabaseFolder) {
    // Parameter entries (two lines each) are the workstation's business: skipped.
    ASSERT_EQ(client
                  .send("L", {"10.VUZ.&semester.gbl&" +
                              wire(Utf8ToAnsiText("1\r\nВведите семестр\r\nПараметр\r\nREP\r\n"
                                                  "68^F\r\n*\r\nf(val(v68^F)+1,0,0)\r\n\r\n"))})
                  .line(0),
              "0");
    const Answer answer = correct("@semester", "", {"1", "23"}, "VUZ");
    EXPECT_EQ(all(answer), (Lines{"1", "DBN=VUZ#MFN=23#STATUS=0#UPDATE=0#UPDUF=0"}));
    EXPECT_EQ(fields(23, "VUZ")[1], "68#^AФИТ^OД/О^F2^C09.03.01^VБ^Z25");
}

TEST_F(GlobalCorrectionTest, CorrectRecordAnswersTheRecordSentCorrected) {
    // The record in memory (MFN 0, not stored) with the job's follow-up key.
    const std::string record = "0#0\x1F\x1E"
                               "0#0\x1F\x1E"
                               "991#Д03/НИК-6\x1F\x1E"
                               "200#^AЧерновик";
    const Lines job = {"0",
                       "ADD",
                       "200^E",
                       "",
                       "'учебник'",
                       "",
                       "DEL",
                       "991",
                       "",
                       "",
                       "",
                       "PROT",
                       "'LINKCORRTASK=Fix%MFN=6%'"};
    const Answer answer = client.send("J", {"KVCAT", "1", inlineJob(job), record, "*"});
    EXPECT_EQ(all(answer),
              (Lines{"0", wire("200#^AЧерновик^Eучебник"),
                     "DBN=KVCAT#MFN=0#STATUS=0#GBL_PROTOCOL=LINKCORRTASK=Fix%MFN=6%"}));
    EXPECT_EQ(client.send("O", {"KVCAT"}).line(0), kNextKvcat); // nothing stored
    EXPECT_EQ(client.send("J", {"KVCAT", "1", inlineJob({"0", "FI"}), record}).line(0), "-1011");
}

TEST_F(GlobalCorrectionTest, MergeWritesTheSentFieldsIntoTheRecordTheQueryFinds) {
    // Textbook 1 found by its control number: its 215 replaced, 920 and 991
    // left out, the other fields kept; the job then sees the stored record.
    Lines expected = fields(1);
    const auto at = std::find(expected.begin(), expected.end(), "215#^A130");
    ASSERT_NE(at, expected.end());
    expected.insert(expected.erase(at), {"215#^A999 с.", "215#^AЕще"});
    const Lines job = {"0", "MERGE", "'\"I='v903'\"'", "920, 991", "PROT", "'merged 'f(mfn,1,0)"};
    const auto sent = [](const std::string &number) {
        return "0#0\x1F\x1E"
               "0#0\x1F\x1E"
               "920#PAZK\x1F\x1E"
               "991#key\x1F\x1E"
               "903#" +
               number +
               "\x1F\x1E"
               "215#^A999 с.\x1F\x1E"
               "215#^AЕще";
    };
    const Answer found = client.send("J", {"KVCAT", "1", inlineJob(job), sent("Д01/ФОМ-1"), "*"});
    ASSERT_EQ(found.line(0), "0");
    EXPECT_EQ(found.line(2), "DBN=KVCAT#MFN=1#STATUS=0#UPDATE=0#UPDUF=0#GBL_PROTOCOL=merged 1");
    EXPECT_EQ(fields(1), expected);
    // Nothing found: the record stays as sent and nothing is written.
    const Answer none = client.send("J", {"KVCAT", "1", inlineJob(job), sent("НЕТ-0"), "*"});
    EXPECT_EQ(none.line(2), "DBN=KVCAT#MFN=0#STATUS=0#GBL_PROTOCOL=merged ");
    EXPECT_EQ(client.send("O", {"KVCAT"}).line(0), kNextKvcat);
    // Command "5" has no record sent: MERGE refuses each record.
    EXPECT_NE(correct(inlineJob(job), "", {"1", "2"}).line(1).find("MERGE_ERROR"),
              std::string::npos);
}

TEST_F(GlobalCorrectionTest, CurriculumJobsInCodePage1251DeleteAndReplaceByOccurrence) {
    // Jobs the curriculum sends without "!", in code page 1251.
    const auto plain = [](const Lines &lines) {
        std::string text;
        for (const std::string &line : lines)
            text += Utf8ToAnsiText(line) + "\r\n";
        return wire(text);
    };
    // Students of a contingent: the subfield out of every occurrence, then the
    // first occurrence replaced by itself ("v68" is the occurrence) plus ^Z.
    const Lines students = {"0",   "IF",   "if val(mfn)=23 then '1' fi",
                            "DEL", "68^Z", "*",
                            "",    "",     "REP",
                            "68",  "1",    "v68,'^Z31'",
                            "",    "FI"};
    EXPECT_EQ(correct(plain(students), "", {"2", "23", "24"}, "VUZ").line(1),
              "DBN=VUZ#MFN=23#STATUS=0#UPDATE=0#UPDUF=0");
    EXPECT_EQ(fields(23, "VUZ")[1], "68#^AФИТ^OД/О^F1^C09.03.01^VБ^Z31");
    // A faculty's field 83 out of its disciplines: the format says "1" or "0"
    // for each occurrence.
    const Lines faculty = {
        "0",
        "DEL",
        "84",
        "F",
        "(if p(v84) then if v84^A='ФИТ' and v84^O='Д/О' then '1' else '0' fi fi/)",
        ""};
    const Answer answer = correct(plain(faculty), "\"DFAK=ФИТ\" * \"DSS= 1\"", {"0 0 0"}, "VUZ");
    EXPECT_EQ(answer.line(0), "4");
    EXPECT_EQ(fields(3, "VUZ"),
              (Lines{"920#DISC", "3#^0Д01^AМатематический анализ", "4#Б1.О", "5#ВМ",
                     "84#^AЭФ^OД/О^VБ^F1^C38.03.01", "84#^AЭФ^OД/О^VБ^F1^C38.03.02"}));
}

TEST_F(GlobalCorrectionTest, NamedJobsOfTheSampleTakeTheirKeyInField991) {
    // The workstation reads the job, drops its parameters and puts "ADD 991"
    // with an upper-cased key ("mpu") after line 0.
    const auto prepared = [&](const std::string &database, const std::string &name,
                              const std::string &key) {
        TStringList lines;
        lines.SetText(
            AnsiToUtf8Text(unwire(client.send("L", {"10." + database + "." + name}).line(0))));
        Lines job{"0", "ADD", "991", "", "mpu,'" + key + "'", ""};
        for (int i = 1; i < lines.Count(); ++i)
            job.push_back(lines[i]);
        return inlineJob(job);
    };
    // Deleting a semester: the discipline loses its links to it.
    EXPECT_EQ(correct(prepared("VUZ", "DEL83.gbl", "^aэф^oд/о^f1"), "\"IDD=Д01\"", {"0 0 0"}, "VUZ")
                  .line(1)
                  .substr(0, 42),
              "DBN=VUZ#MFN=3#STATUS=0#UPDATE=0#UPDUF=0#GB");
    EXPECT_EQ(fields(3, "VUZ"),
              (Lines{"920#DISC", "3#^0Д01^AМатематический анализ", "4#Б1.О", "5#ВМ",
                     "84#^AФИТ^OД/О^VБ^F1^C09.03.01", "84#^AФИТ^OД/О^VБ^F1^C09.03.04"}));
    // Deleting one discipline of a speciality asks the catalogue to follow.
    const Answer one = correct(prepared("VUZ", "vDEL83.gbl", "^aфит^oд/о^f1^c09.03.04^iД01"),
                               "\"IDD=Д01\"", {"0 0 0"}, "VUZ");
    EXPECT_EQ(one.line(1),
              "DBN=VUZ#MFN=3#STATUS=0#UPDATE=0#UPDUF=0#GBL_PROTOCOL=LINKCORRTASK="
              "vDel691%DBN=KVCAT%QUERY=\"IDD=Д01\"%V991=^AФИТ^OД/О^F1^C09.03.04^IД01%");
    EXPECT_EQ(fields(3, "VUZ").back(), "84#^AФИТ^OД/О^VБ^F1^C09.03.01");
    // The follow-up task it names runs on the catalogue with that key.
    const Answer follow = correct("@vDel691", "\"IDD=Д01\"", {"0 0 0"});
    EXPECT_EQ(follow.line(0), "4");
}

TEST_F(GlobalCorrectionTest, DisciplineWithoutCodeGetsOneFormedByAutoinput) {
    const auto formedCode = [&](int mfn) {
        return client.send("G", {"VUZ", "v3^0", "1", std::to_string(mfn)}).line(1);
    };
    const std::string discipline = "0#0\x1F\x1E"
                                   "0#0\x1F\x1E"
                                   "920#DISC\x1F\x1E"
                                   "3#^AБазы знаний\x1F\x1E"
                                   "5#ПИ";
    ASSERT_EQ(client.send("D", {"VUZ", "0", "1", discipline}).line(0), kNextVuz);
    EXPECT_EQ(formedCode(69), "Д24");
    EXPECT_EQ(client.send("K", {"VUZ", "\"IDD=Д24\"", "0", "1", ""}).line(2), "69");
    // A record of another kind, or one with its code, is left alone.
    ASSERT_EQ(client
                  .send("D", {"VUZ", "0", "1",
                              "0#0\x1F\x1E"
                              "0#0\x1F\x1E"
                              "920#VUZ"})
                  .line(0),
              "70");
    EXPECT_EQ(fields(70, "VUZ"), Lines{"920#VUZ"});
    // "5" forms it unless its request ends with "&"; "J" the same.
    const std::string dropCode = inlineJob({"0", "REP", "3^0", "*", "", ""});
    EXPECT_EQ(correct(dropCode, "", {"1", "69", "&"}, "VUZ").line(1),
              "DBN=VUZ#MFN=69#STATUS=0#UPDATE=0#UPDUF=0");
    EXPECT_EQ(formedCode(69), "");
    correct(inlineJob({"0", "PROT", "'x'"}), "", {"1", "69"}, "VUZ");
    EXPECT_EQ(formedCode(69), "Д24");
    EXPECT_EQ(client
                  .send("J", {"VUZ", "1", dropCode,
                              "0#0\x1F\x1E"
                              "0#0\x1F\x1E"
                              "920#DISC\x1F\x1E"
                              "3#^0Д09^AX"})
                  .line(1),
              wire("920#DISC\r\n3#^0Д25^AX"));
    EXPECT_EQ(client
                  .send("J", {"VUZ", "1", dropCode,
                              "0#0\x1F\x1E"
                              "0#0\x1F\x1E"
                              "920#DISC\x1F\x1E"
                              "3#^0Д09^AX",
                              "*", "&"})
                  .line(1),
              wire("920#DISC\r\n3#^AX"));
}
