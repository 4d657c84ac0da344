// The statements of a global-correction job over one record list, with the
// project's formatter running their formats.
#include "testserver/GlobalJob.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TStringList sampleRecord() {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 215, 0, "^A130");
    AddField(record, 910, 0, "^AU^DАБ^121");
    AddField(record, 910, 0, "^AU^DЧЗ^13^TЗ/О");
    AddField(record, 910, 0, "^AC^DКФ^15");
    return record;
}

Lines fieldsOf(const TStringList &record) {
    Lines out;
    for (int i = 4; i < record.Count(); ++i)
        out.push_back(std::to_string(record.Objects(i)) + "#" + record[i]);
    return out;
}

kvts::GlobalJob::Outcome run(const Lines &statements, TStringList &record) {
    TStringList lines;
    lines.Append("0");
    for (const std::string &line : statements)
        lines.Append(line);
    kvts::GlobalJob job;
    kvts::JobError error;
    EXPECT_TRUE(job.parse(lines, error)) << error.text;
    return job.run(record, [](const std::string &format, const TStringList &over, TStringList &out,
                              std::string &note) {
        const int rc = FormatRecordLocal(over, "KVCAT", format, out);
        note = "format error " + std::to_string(rc);
        return rc == 0 ? 0 : -1007;
    });
}

} // namespace

TEST(GlobalJobTest, StatementsChangeOccurrencesAndSubfields) {
    struct Case {
        Lines statements;
        Lines fields;
    };
    const Case cases[] = {
        // A numbered occurrence replaced by the format's two lines.
        {{"REP", "910", "2", "'^Aa'/'^Ab'", ""},
         {"215#^A130", "910#^AU^DАБ^121", "910#^Aa", "910#^Ab", "910#^AC^DКФ^15"}},
        // New occurrences before a numbered one, and at the end.
        {{"ADD", "910", "2", "'^Aновый'", "", "ADD", "215", "", "'^A7'", ""},
         {"215#^A130", "910#^AU^DАБ^121", "910#^Aновый", "910#^AU^DЧЗ^13^TЗ/О", "910#^AC^DКФ^15",
          "215#^A7"}},
        // A subfield set in every occurrence (replaced where it is), then taken
        // out of the first.
        {{"ADD", "910^t", "*", "'фонд'", "", "DEL", "910^T", "1", "", ""},
         {"215#^A130", "910#^AU^DАБ^121", "910#^AU^DЧЗ^13^Tфонд", "910#^AC^DКФ^15^tфонд"}},
        // Each occurrence's formats see that occurrence as the field.
        {{"REP", "910^1", "*", "f(val(v910^1)*2,0,0)", ""},
         {"215#^A130", "910#^AU^DАБ^142", "910#^AU^DЧЗ^16^TЗ/О", "910#^AC^DКФ^110"}},
        // "F": the format's line i says whether occurrence i goes ("1"); with a
        // subfield, the subfield goes from those occurrences.
        {{"DEL", "910", "F", "(if v910^D='ЧЗ' then '1' else '0' fi/)", ""},
         {"215#^A130", "910#^AU^DАБ^121", "910#^AC^DКФ^15"}},
        {{"DEL", "910^1", "f", "'0'/'1'/'1'", ""},
         {"215#^A130", "910#^AU^DАБ^121", "910#^AU^DЧЗ^TЗ/О", "910#^AC^DКФ"}},
        // An empty output deletes; nested conditions.
        {{"REP", "215", "1", "",   "",    "IF",  "'1'", "IF", "'0'", "DEL", "910",
          "*",   "",    "",  "FI", "DEL", "910", "3",   "",   "",    "FI"},
         {"910#^AU^DАБ^121", "910#^AU^DЧЗ^13^TЗ/О"}},
    };
    for (const Case &c : cases) {
        TStringList record = sampleRecord();
        const kvts::GlobalJob::Outcome outcome = run(c.statements, record);
        EXPECT_TRUE(outcome.error.empty()) << outcome.error.text;
        EXPECT_TRUE(outcome.changed);
        EXPECT_EQ(fieldsOf(record), c.fields) << c.statements[0] << " " << c.statements[1];
    }
    // A record the job leaves alone is not changed; DELR marks it deleted.
    TStringList record = sampleRecord();
    EXPECT_FALSE(run({"DEL", "999", "*", "", "", "IF", "'0'", "DELR", "", "", "", "", "FI"}, record)
                     .changed);
    EXPECT_TRUE(run({"DELR", "", "", "", ""}, record).changed);
    EXPECT_TRUE(IsRecordDeleted(record));
}

TEST(GlobalJobTest, OccurrenceFormatsOnlyForDel) {
    kvts::GlobalJob job;
    kvts::JobError error;
    TStringList lines;
    lines.SetText("0\nREP\n910\nF\n'1'\n\n");
    EXPECT_FALSE(job.parse(lines, error));
    EXPECT_EQ(error.key, "REP_ERROR");
    // A "F" format that fails leaves the record as it was.
    TStringList record = sampleRecord();
    TStringList del;
    del.SetText("0\nDEL\n910\nF\n(v910\n\n");
    ASSERT_TRUE(job.parse(del, error));
    const auto outcome = job.run(record, [](const std::string &format, const TStringList &over,
                                            TStringList &out, std::string &) {
        return FormatRecordLocal(over, "KVCAT", format, out) == 0 ? 0 : -1007;
    });
    EXPECT_EQ(outcome.error.key, "FORMAT_ERROR");
    EXPECT_EQ(fieldsOf(record), fieldsOf(sampleRecord()));
}

TEST(GlobalJobTest, AFailingFormatLeavesTheRecordAsItWas) {
    TStringList record = sampleRecord();
    const kvts::GlobalJob::Outcome outcome =
        run({"DEL", "910", "*", "", "", "PROT", "'x'", "ADD", "1", "", "(v910", ""}, record);
    EXPECT_EQ(outcome.error.key, "FORMAT_ERROR");
    EXPECT_EQ(outcome.error.statement, 3);
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(fieldsOf(record), fieldsOf(sampleRecord()));
}
