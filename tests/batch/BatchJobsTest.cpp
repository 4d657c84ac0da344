// The job texts of the batch jobs: parameter header, composition, special
// names, the link-value parameter, contingent keys and the link-task menu.
#include "batch/BatchJobs.h"
#include "batch/LinkTasks.h"
#include "common/Codecs.h"
#include "tests/main/Lines.h"

#include <gtest/gtest.h>

namespace {

// The ".gbl" extension is added only when the name lacks it, and the check ignores case, so
// "KO693.GBL" comes back unchanged.
TEST(BatchJobsTest, JobNamesGetTheirExtensionOnce) {
    EXPECT_EQ(WithJobExtension("KO693"), "KO693.gbl");
    EXPECT_EQ(WithJobExtension("KO693.GBL"), "KO693.GBL");
    EXPECT_EQ(WithJobExtension("a.gbl"), "a.gbl");
}

// The first line of a job is its parameter count. "0" is followed directly by statements, and "1"
// by the parameter's source and caption.
TEST(BatchJobsTest, ParameterCountAcceptsZeroOrOneOnly) {
    EXPECT_EQ(JobParameterCount(linesOf({"0", "ADD"})), 0);
    EXPECT_EQ(JobParameterCount(linesOf({"1", "x.wss", "c"})), 1);
    // Counts other than 0 or 1, text that is not a number, an empty line and an empty job all give
    // -1.
    for (const char *bad : {"2", "-1", "x", ""})
        EXPECT_EQ(JobParameterCount(linesOf({bad, "ADD"})), -1) << bad;
    EXPECT_EQ(JobParameterCount(TStringList()), -1);
}

// The source follows the extension in any case: ".wss" is a worksheet, ".mnu" a menu, and any
// other text is the value itself.
TEST(BatchJobsTest, ParameterSourceFollowsTheFileKind) {
    EXPECT_EQ(ParameterSourceOf("692g.wss"), TParameterSource::Worksheet);
    EXPECT_EQ(ParameterSourceOf("A.WSS"), TParameterSource::Worksheet);
    EXPECT_EQ(ParameterSourceOf("fo.mnu"), TParameterSource::Menu);
    EXPECT_EQ(ParameterSourceOf("Новый год"), TParameterSource::Literal);
}

TEST(BatchJobsTest, SubstitutionReplacesEveryPlaceholderOnceAndDropsTheHeader) {
    // The header "1", source and caption take three lines. Substitution drops all three and writes
    // "0" in their place.
    TStringList job = linesOf({"1", "v", "caption", "REP", "215", "'%1-%1'", "%1"});
    SubstituteJobParameter(job, "x%1");
    // Each placeholder is replaced once, so the "%1" inside the inserted "x%1" is not replaced
    // again.
    EXPECT_EQ(job, linesOf({"0", "REP", "215", "'x%1-x%1'", "x%1"}));
}

TEST(BatchJobsTest, ComposedJobCarriesParameterAndPerRecordTexts) {
    TStringList per991;
    per991.AddObject("^Aa", 7);
    // The empty text of MFN 8 produces no IF block in the composed job.
    per991.AddObject("", 8);
    const TStringList job = linesOf({"0", "DEL", "994", "*", "", ""});
    // With a parameter, the job gets DEL 991 for every record and ADD 991 of the quoted parameter,
    // each as a five-line statement. Each per-record text then follows inside IF val(mfn)=N ...
    // FI, and the job's own statements come after them.
    const TStringList out = ComposeBatchJob(job, true, "^Uб", per991);
    const TStringList expected =
        linesOf({"0", "DEL", "991", "*", "", "", "ADD", "991", "", "'^Uб'", "", "IF",
                 "if val(mfn)=7 then '1' fi", "ADD", "991", "", "'^Aa'", "", "FI", "DEL", "994",
                 "*", "", ""});
    EXPECT_EQ(out, expected);
    // Without a parameter nothing touches field 991 of every record.
    EXPECT_EQ(ComposeBatchJob(job, false, "", TStringList()), job);
}

// A per-record text that would end its literal or split its statement takes
// its record out of the run: every text of it, and its MFN from the list.
TEST(BatchJobsTest, RefusedPerRecordTextsTakeTheirRecordsOutOfTheRun) {
    TStringList per991;
    per991.AddObject("^Aa", 7);
    per991.AddObject("^Ab'c", 8);
    per991.AddObject("^X1", 8);
    per991.AddObject("^Ad\r\ne", 9);
    per991.AddObject("^Af", 10);
    // MFN 8 holds a quote in one of its two texts, and MFN 9 a line break. Each refused record
    // appears once, carrying its first refused text, and both texts of MFN 8 leave the list.
    const std::vector<TRefused991> refused = TakeRefused991(per991);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].Mfn, 8);
    EXPECT_EQ(refused[0].Refused.Value, "^Ab'c");
    EXPECT_EQ(refused[1].Mfn, 9);
    ASSERT_EQ(per991.Count(), 2);
    EXPECT_EQ(per991.Objects(1), 10);
    // The first line is the count of MFNs that follow. Removing 8 and 9 from "4", 7, 8, 9, 10
    // leaves "2", 7, 10.
    EXPECT_EQ(WithoutRefusedRecords(linesOf({"4", "7", "8", "9", "10"}), refused),
              linesOf({"2", "7", "10"}));
    EXPECT_EQ(WithoutRefusedRecords(linesOf({"0", "0", "0"}), refused), linesOf({"0", "0", "0"}));
    // The statements the job gets stay five lines each.
    TStringList job;
    // A line break would add lines to the statement, so the statement is refused and nothing is
    // appended.
    EXPECT_FALSE(AppendAddStatement(job, "991", "a\r\nb").Ok());
    EXPECT_TRUE(job.IsEmpty());
}

TEST(BatchJobsTest, SpecialJobsAreFoundByNameWhateverTheCase) {
    const TSpecialJobNames names;
    EXPECT_EQ(SpecialJobOf("ko693.GBL", names), TSpecialJob::Archive);
    EXPECT_EQ(SpecialJobOf("FORM693.gbl", names), TSpecialJob::Recompute);
    EXPECT_EQ(SpecialJobOf("RepGroup.gbl", names), TSpecialJob::Replace);
    EXPECT_EQ(SpecialJobOf("repmark.gbl", names), TSpecialJob::ReplaceMarked);
    EXPECT_EQ(SpecialJobOf("Update694.gbl", names), TSpecialJob::None);
}

// 1 means no subfield A at all, and otherwise the result is the number of A subfields found. Only
// exactly two of them succeed, giving 0.
TEST(BatchJobsTest, LinkValueParameterNeedsExactlyOnePair) {
    TLinkValueParameter p;
    EXPECT_EQ(SplitLinkValueParameter("", p), 1);
    EXPECT_EQ(SplitLinkValueParameter("Aold", p), 1);
    EXPECT_EQ(SplitLinkValueParameter("^Aold^W5", p), 2);
    EXPECT_EQ(SplitLinkValueParameter("^Aold^Anew^Aother", p), 3);
    ASSERT_EQ(SplitLinkValueParameter("^Aold^W5^Anew^!x", p), 0);
    EXPECT_EQ(p.Pair, "^Aold^Anew");
    // After the pair come the parameter's other subfields, then the fixed run of empty subfields.
    EXPECT_EQ(p.Field991(), "^Aold^Anew^W5^!x^/^|^+^=^_^?^[^]");
}

TEST(BatchJobsTest, ContingentKeysAndQueries) {
    const std::string field68 = "^Aфит^Nn^Cc^Vb^Oд/о^F3^Zz^Xq";
    // The key keeps the subfields up to ^Z and drops ^X. The short key also drops ^Z.
    EXPECT_EQ(ContingentKey(field68), "^Aфит^Nn^Cc^Vb^Oд/о^F3^Zz");
    EXPECT_EQ(ShortContingentKey(ContingentKey(field68)), "^Aфит^Nn^Cc^Vb^Oд/о^F3");
    EXPECT_EQ(ReaderQuery(field68).Text(), "\"?ФИТNCBД/О-S3\"");
    // A quote would end the query's term, so the query is refused.
    EXPECT_FALSE(ReaderQuery("^Aф\"ит").Ok());
    // A code in ^0 takes the place of the name and department. Without a code, the upper-cased
    // name is followed by the department as ^B.
    EXPECT_EQ(DisciplineKey("^AИстория^0д12", "###"), "^DД12");
    EXPECT_EQ(DisciplineKey("^AИстория", "КАФ"), "^DИСТОРИЯ^BКАФ");
}

TEST(BatchJobsTest, DisciplineContingentsOnePerSemester) {
    // "1/2/3" in ^F gives one contingent per semester, three here.
    const auto list = ContingentsOf83("^Aфит^Oд/о^F1/2/3^Ee1^Ww");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].F, "3");
    EXPECT_EQ(list[0].Key(), "^AФИТ^OД/О^F1^EE1^WW");
    EXPECT_EQ(list[0].Query(false).Text(), "\"?ФИТ-Д/О-1-\"");
    EXPECT_EQ(list[0].Query(true).Text(), "\"GR=E1\"");
    // No group to search by: refused, never the bare prefix.
    EXPECT_EQ(ContingentsOf83("^Aфит^Oд/о^F1")[0].Query(true).Fault(), TValueFault::Empty);
    EXPECT_EQ(list[1].NewRecordQuery().Text(), "\"!ФИТД/О-S2\"");
    // A quote in a value would end the term and let the rest widen the query.
    const auto quoted = ContingentsOf83("^Aфит^Oд/о^F1^C01\"+\"VFO=Д/О\"+\"^Ee\"");
    EXPECT_FALSE(quoted[0].Query(false).Ok());
    EXPECT_FALSE(quoted[0].Query(true).Ok());
    EXPECT_FALSE(quoted[0].NewRecordQuery().Ok());
    // A subfield the contingent lacks, such as ^C here, stops a match. An extra ^Z does not.
    EXPECT_TRUE(list[1].Matches("^Aфит^Oд/о^F2^Zq"));
    EXPECT_FALSE(list[1].Matches("^Aфит^Oд/о^F2^Cx"));
    EXPECT_EQ(ContingentsOf83("^Aфит").size(), 1u);
}

TEST(BatchJobsTest, LinkTaskMenuLastPairWinsExceptAtHandover) {
    // "*****" ends the menu, so the "DISC three" pair after it is never read.
    const TStringList menu =
        linesOf({"DISC", "one", "disc", "two.GBL", "RDRU", "LinkRdr", "*****", "DISC", "three"});
    // Names match whatever their case, and the later pair wins. At handover the first pair is
    // taken instead, with the extension added to its job.
    EXPECT_EQ(LinkTaskJob(menu, "DISC", false), "two.GBL");
    EXPECT_EQ(LinkTaskJob(menu, "DISC", true), "one.gbl");
    EXPECT_EQ(LinkTaskJob(menu, "RDR", false, true), "LinkRdr.gbl");
    EXPECT_EQ(LinkTaskJob(menu, "VUZ", false), "");
}

TEST(BatchJobsTest, LinkParameterReplacesTheHeader) {
    TStringList job = linesOf({"1", "a.wss", "cap", "ADD", "5"});
    // An empty parameter leaves the job as it is, and so does one holding a quote.
    ApplyLinkParameter(job, "");
    EXPECT_EQ(job.Count(), 5);
    EXPECT_FALSE(ApplyLinkParameter(job, "^A'x"));
    EXPECT_EQ(job.Count(), 5);
    EXPECT_TRUE(ApplyLinkParameter(job, "^Ax"));
    // The three header lines give way to "0" and the two statements on field 991.
    EXPECT_EQ(job, linesOf({"0", "DEL", "991", "*", "", "", "ADD", "991", "", "'^Ax'", "",
                            "ADD", "5"}));
}

TEST(BatchJobsTest, LinkProtocolStopsAtItsSize) {
    QStringList window;
    // The window takes two lines, then one line saying the protocol was cut, then nothing more.
    TLinkProtocol protocol(window, 0, 2);
    for (int i = 0; i < 5; ++i)
        protocol.AddData(QString::number(i));
    ASSERT_EQ(window.size(), 3);
    EXPECT_TRUE(window.last().startsWith(QStringLiteral("Формирование протокола прервано - более 2")));
    QStringList none;
    // With 2 as its second argument, the protocol adds nothing to the window.
    TLinkProtocol silent(none, 2, 10);
    silent.Add(QStringLiteral("x"));
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
