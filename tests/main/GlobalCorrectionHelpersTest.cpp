// The global-correction engine's follow-up merging and job statements,
// without a server.
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "main/GlobalCorrection.h"

#include "tests/main/Lines.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

struct Task {
    std::string task, dbn, query, v991;
    bool operator==(const Task &) const = default;
};

// The shape of a job whose PROT writes every parameter and its query without
// quotes: each query is one term, quoted by the check.
TFormatQueryShape unquotedTaskShape() {
    return TaskQueryShape(
        linesOf({"0", "PROT", "'LINKCORRTASK='v1'%DBN='v2'%QUERY='v3'%V991='v4'%MFN='v5'%'"}));
}

// The lines checked as that job makes them; only what the check accepts is
// merged, a refused line is passed on and left out.
std::vector<Task> merged(std::initializer_list<const char *> lines,
                         TStringList *skipped = nullptr) {
    std::vector<TCheckedFollowUp> checked;
    for (const char *line : lines)
        checked.push_back(CheckFollowUpLine(line, unquotedTaskShape()));
    std::vector<Task> out;
    for (const TFollowUpTask &t : MergeFollowUpTasks(checked, skipped))
        out.push_back({t.Task, t.Dbn, t.Query.Text(), t.V991});
    return out;
}

} // namespace

TEST(FollowUpTasks, MergedInOrder) {
    struct Case {
        const char *name;
        std::initializer_list<const char *> lines;
        std::vector<Task> tasks;
    };
    const Case cases[] = {
        {"same query, two values: one job with both values",
         {"TASK=T%DBN=KVCAT%QUERY=Q%V991=a%", "TASK=T%DBN=KVCAT%QUERY=Q%V991=b%"},
         {{"T", "KVCAT", "\"Q\"",
           "a\x1F"
           "b"}}},
        {"a line seen before is dropped, also after a merge",
         {"TASK=T%DBN=D%QUERY=Q%V991=a%", "TASK=T%DBN=D%QUERY=Q%V991=b%",
          "TASK=T%DBN=D%QUERY=Q%V991=a%"},
         {{"T", "D", "\"Q\"",
           "a\x1F"
           "b"}}},
        {"another query of the task joins with +",
         {"TASK=T%DBN=D%QUERY=Q1%V991=a%", "TASK=T%DBN=D%QUERY=Q2%V991=a%"},
         {{"T", "D", "\"Q1\"+\"Q2\"", "a"}}},
        {"another database or task is a job of its own",
         {"TASK=T%DBN=D%QUERY=Q%", "TASK=T%DBN=E%QUERY=Q%", "TASK=U%DBN=D%QUERY=Q%"},
         {{"T", "D", "\"Q\"", ""}, {"T", "E", "\"Q\"", ""}, {"U", "D", "\"Q\"", ""}}},
        {"a refused query never stands for the run's own records",
         {"TASK=T%DBN=D%QUERY=\"Q\"%V991=a%", "TASK=T%DBN=D%QUERY=Q%V991=b%"},
         {{"T", "D", "\"Q\"", "b"}}},
        {"a query never joins the run's own records",
         {"TASK=T%DBN=D%V991=a%", "TASK=T%DBN=D%QUERY=Q%V991=a%", "TASK=T%DBN=D%V991=b%"},
         {{"T", "D", "",
           "a\x1F"
           "b"},
          {"T", "D", "\"Q\"", "a"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(merged(c.lines), c.tasks);
    }
    TStringList skipped;
    EXPECT_EQ(merged({"DBN=D%QUERY=Q%", "TASK=T%"}, &skipped),
              (std::vector<Task>{{"T", "", "", ""}}));
    EXPECT_EQ(skipped, linesOf({"DBN=D%QUERY=Q%"}));
}

// A parameter is read only where the job itself writes it: a value holding
// "%MFN=7" names no record when the job writes no MFN.
TEST(FollowUpTasks, ALineNamesOnlyTheParametersItsJobWrites) {
    const TFormatQueryShape noMfn = TaskQueryShape(
        linesOf({"0", "PROT", "'LINKCORRTASK=Once%DBN=KVCAT%QUERY=\"I='v903'\"%V991='v991'%'"}));
    const TFormatQueryShape mfn =
        TaskQueryShape(linesOf({"0", "PROT", "'LINKCORRTASK=Once%DBN=KVCAT%MFN='f(mfn,1,0)'%'"}));
    struct Case {
        const char *name;
        const TFormatQueryShape &shape;
        std::string line;
        std::string mfn; // the line runs over this record; "-": refused
    };
    const Case cases[] = {
        {"a value ends in %MFN=7", noMfn, "TASK=Once%DBN=KVCAT%QUERY=\"I=A\"%V991=x%MFN=7%", "-"},
        {"a value with % alone", noMfn, "TASK=Once%DBN=KVCAT%QUERY=\"I=A\"%V991=x%y%", ""},
        {"the job's own MFN", mfn, "TASK=Once%DBN=KVCAT%MFN=7%", "7"},
        {"an MFN that is no number", mfn, "TASK=Once%DBN=KVCAT%MFN=7 or 8%", "-"},
        {"a name given twice", mfn, "TASK=Once%DBN=KVCAT%MFN=7%MFN=8%", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TCheckedFollowUp checked = CheckFollowUpLine(c.line, c.shape);
        EXPECT_EQ(checked.Refusal.empty(), c.mfn != "-") << checked.Refusal;
        if (checked.Refusal.empty())
            EXPECT_EQ(checked.Params.Mfn, c.mfn);
        else
            EXPECT_NE(checked.Refusal.find(c.line), std::string::npos) << checked.Refusal;
    }
    // All lines at once: the accepted in order, a protocol line for each refused.
    const TCheckedFollowUps all =
        CheckFollowUpLines(linesOf({"TASK=A%MFN=1%", "TASK=B%MFN=x%", "TASK=C%MFN=3%"}), mfn);
    ASSERT_EQ(all.Accepted.size(), 2u);
    EXPECT_EQ(all.Accepted[1].Params.Task, "C");
    ASSERT_EQ(all.Refusals.size(), 1u);
    EXPECT_NE(all.Refusals[0].find("TASK=B%MFN=x%"), std::string::npos);
}

// A record's protocol lines are taken only as its job's PROT statements write
// them: literals as they stand, any text where a value goes, in the
// statements' order and no more lines than each can write (a repeat group
// writes one a pass).
TEST(FollowUpTasks, ARecordsLinesAreTakenOnlyAsItsJobWritesThem) {
    // As the sample job vAdd83 writes its follow-ups: one line per contingent.
    const TProtForms perContingent(linesOf(
        {"0", "PROT",
         "(if p(v83) then 'LINKCORRTASK=AddDiscKont%DBN=VUZ%QUERY=\"?'v83^A'-',if p(v83^N) then "
         "v83^N'-' fi,v83^O'-','\"%V991=^D'v3^0'%'/ fi)"}));
    // As MergeDBVuz writes its line and its follow-up: one line each.
    const TProtForms oneEach(
        linesOf({"0", "IF", "if mfn>0 then '1' fi", "PROT", "'Запись 'f(mfn,1,0)' обновлена: 'v920",
                 "PROT", "'LINKCORRTASK=Next%DBN=VUZ%MFN='f(mfn,1,0)'%'", "FI"}));
    const TProtForms fromValue(linesOf({"0", "PROT", "'LINKCORRTASK='v5'%DBN=VUZ%'"}));
    const TProtForms branches(
        linesOf({"0", "PROT", "mpu,if p(v1) then 'linkcorrTASK=A%' else 'LINKCORRTASK=B%'v1 fi"}));
    const TProtForms none(linesOf({"0", "DEL", "991", "*", "", ""}));
    const TProtForms wholeValue(linesOf({"0", "PROT", "v991"}));
    // A follow-up line and a line break after it: two lines, one follow-up.
    const TProtForms slash(
        linesOf({"0", "PROT", "'LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD='v3^0'\"%'/"}));
    const std::string contingent =
        "LINKCORRTASK=AddDiscKont%DBN=VUZ%QUERY=\"?ФИТ-Д/О-\"%V991=^DД78%";
    struct Case {
        const char *name;
        const TProtForms &forms;
        std::vector<std::string> parts;
        bool taken;
    };
    const Case cases[] = {
        {"a contingent", perContingent, {contingent}, true},
        {"two contingents", perContingent,
         {contingent, "LINKCORRTASK=AddDiscKont%DBN=VUZ%QUERY=\"?ЭФ-Б-З/О-\"%V991=^DД78%"}, true},
        {"a value with % and a quote where a value goes", perContingent,
         {"LINKCORRTASK=AddDiscKont%DBN=VUZ%QUERY=\"?1%\"-Д/О-\"%V991=^DД78%"}, true},
        {"another task over another database", perContingent,
         {"LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01\"%"}, false},
        {"a line cut at #", perContingent, {"LINKCORRTASK=AddDiscKont%DBN=VUZ%QUERY=\"?C"}, false},
        {"a cut line's rest", perContingent, {contingent, "-Д/О-\"%V991=^DД79%"}, false},
        {"its line and its follow-up", oneEach,
         {"Запись 4 обновлена: DISC", "LINKCORRTASK=Next%DBN=VUZ%MFN=4%"}, true},
        {"a second follow-up", oneEach,
         {"Запись 4 обновлена: DISC", "LINKCORRTASK=Next%DBN=VUZ%MFN=4%",
          "LINKCORRTASK=Next%DBN=VUZ%MFN=3%"},
         false},
        {"out of the statements' order", oneEach,
         {"LINKCORRTASK=Next%DBN=VUZ%MFN=4%", "Запись 4 обновлена: DISC"}, false},
        {"a task a value names", fromValue, {"LINKCORRTASK=Next%DBN=VUZ%"}, false},
        {"either branch, upper-cased", branches, {"LINKCORRTASK=A%"}, true},
        {"the other branch", branches, {"LINKCORRTASK=B%X"}, true},
        {"a third", branches, {"LINKCORRTASK=C%"}, false},
        {"a job that writes nothing", none, {contingent}, false},
        {"a follow-up line a value writes whole", wholeValue, {"LINKCORRTASK=X%DBN=KVCAT%"}, false},
        {"a plain line a value writes whole", wholeValue, {"X"}, true},
        {"one follow-up a literal begins",
         slash,
         {"LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д96\"%"},
         true},
        {"a second one its line break allows",
         slash,
         {"LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д96\"%",
          "LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01\"%"},
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.forms.Writes(c.parts), c.taken) << c.name;
}

namespace {

// A record's lines of the statements as the server formats them over it (here
// with the formatter the server runs).
TStatementLines serverLines(const TProtForms &forms, const TStringList &record,
                            const TProtRun &run = {}) {
    TStatementLines lines;
    for (const TProtForms::TServerFormat &format : forms.ServerFormats(run)) {
        TStringList output;
        EXPECT_EQ(FormatRecordLocal(record, "VUZ", format.Text, output), 0);
        EXPECT_TRUE(forms.ReadServerOutput(format, output, lines)) << output.Text();
    }
    return lines;
}

TStringList recordOf(std::initializer_list<std::pair<int, std::string>> fields) {
    TStringList record;
    InitNewRecord(record);
    for (const auto &[tag, text] : fields)
        AddField(record, tag, 0, text);
    return record;
}

// A record's lines as the server formats the run's statements over it, added
// to the run's server lines under its MFN.
void addServerRecord(TServerProtLines &server, int mfn, const TStringList &record) {
    for (const TProtForms::TServerFormat &format : server.Formats()) {
        TStringList output;
        EXPECT_EQ(FormatRecordLocal(record, "VUZ", format.Text, output), 0);
        server.Add(mfn, format, output);
    }
}

} // namespace

// A record whose lines hold a follow-up line is taken only when they are the
// lines the server formats over it, statement by statement: each statement's
// lines whole, or none of a statement an IF of the job passes over. A repeat
// group writes as many lines as the record gives it; a value that holds
// "@@@" cuts a statement's line, and a "#" cuts nothing. A statement that
// writes no follow-up line gives as many lines as the server's, whatever
// they tell (a time, a date), and never a follow-up line.
TEST(FollowUpTasks, AStatementsLinesAreThoseTheServerFormatsOverTheRecord) {
    const TProtForms group(linesOf({"0", "PROT",
                                    "(if p(v83) then 'LINKCORRTASK=T%DBN=VUZ%QUERY=\"I='v83^A'\"%"
                                    "V991='v83'%'/ fi)",
                                    "DEL", "83", "*", "", ""}));
    const TProtForms afterProt(
        linesOf({"0", "PROT", "'Disc 'v3^A", "IF", "if p(v999) then '1' fi", "PROT",
                 "'LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD='v3^0'\"%'", "FI"}));
    const std::string a = "LINKCORRTASK=T%DBN=VUZ%QUERY=\"I=a\"%V991=^Aa%";
    const std::string b = "LINKCORRTASK=T%DBN=VUZ%QUERY=\"I=b\"%V991=^Ab%";
    const std::string forged = "LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01\"%";
    const std::string own = "LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д96\"%";
    const char *followUp = "'LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD='v3^0'\"%'";
    const TProtForms timed(
        linesOf({"0", "PROT", "'Обработано в '&unifor('39')", "PROT", followUp}));
    const TProtForms dated(linesOf({"0", "PROT", "'Дата '&unifor('3')", "PROT", followUp}));
    const TStatementLines timedLines{std::vector<std::string>{"Обработано в 10:00:00"},
                                     std::vector<std::string>{own}};
    const TStatementLines datedLines{std::vector<std::string>{"Дата 20261231"},
                                     std::vector<std::string>{own}};
    using V = TProtForms::TVerdict;
    struct Case {
        const char *name;
        const TProtForms &forms;
        TStatementLines lines;
        std::vector<std::string> parts;
        V verdict;
    };
    const Case cases[] = {
        {"a line a contingent",
         group,
         serverLines(group, recordOf({{83, "^Aa"}, {83, "^Ab"}})),
         {a, b},
         V::Taken},
        {"no contingent, no line", group, serverLines(group, recordOf({})), {}, V::Taken},
        {"a value that holds a second line",
         group,
         serverLines(group,
                     recordOf({{83, "^Aa^X%@@@LINKCORRTASK=T%DBN=VUZ%QUERY=\"I=b\"%V991=x"}})),
         {"LINKCORRTASK=T%DBN=VUZ%QUERY=\"I=a\"%V991=^Aa^X%",
          "LINKCORRTASK=T%DBN=VUZ%QUERY=\"I=b\"%V991=x%"},
         V::Forged},
        {"a line more than the server's",
         group,
         serverLines(group, recordOf({{83, "^Aa"}})),
         {a, b},
         V::Unchecked},
        {"lines the server did not give", group, TStatementLines(1), {a}, V::Unchecked},
        {"a line no text allows",
         group,
         serverLines(group, recordOf({{83, "^Aa"}})),
         {a, "x"},
         V::Forged},
        {"a value with # whole",
         group,
         serverLines(group, recordOf({{83, "^AC#"}})),
         {"LINKCORRTASK=T%DBN=VUZ%QUERY=\"I=C#\"%V991=^AC#%"},
         V::Taken},
        // The follow-up under the IF runs only when the record has field 999.
        {"the IF's follow-up",
         afterProt,
         serverLines(afterProt, recordOf({{3, "^0Д96^AName"}, {999, "x"}})),
         {"Disc Name", own},
         V::Taken},
        {"a value forges the IF's follow-up",
         afterProt,
         serverLines(afterProt, recordOf({{3, "^0Д96^AName@@@" + forged}})),
         {"Disc Name", forged},
         V::Forged},
        {"... even where the record's own code is the forged one",
         afterProt,
         serverLines(afterProt, recordOf({{3, "^0Д01^AName@@@" + forged}})),
         {"Disc Name", forged},
         V::Forged},
        {"a statement outside the IF gives its line",
         afterProt,
         serverLines(afterProt, recordOf({{3, "^0Д96^AName"}, {999, "x"}})),
         {own},
         V::Unchecked},
        {"a # and a follow-up line after it: one line of the first statement",
         afterProt,
         serverLines(afterProt, recordOf({{3, "^0Д96^AName#GBL_PROTOCOL=" + forged}})),
         {"Disc Name#GBL_PROTOCOL=" + forged},
         V::Taken},
        // A line that tells the time: the server formatted it a second
        // earlier than the job wrote it.
        {"a time line of another second",
         timed,
         timedLines,
         {"Обработано в 10:00:01", own},
         V::Taken},
        {"a time line of another day", dated, datedLines, {"Дата 20270101", own}, V::Taken},
        {"a time line more than the server's",
         timed,
         timedLines,
         {"Обработано в 10:00:01", "Обработано в 10:00:02", own},
         V::Forged},
        {"no time line where the server gives one", timed, timedLines, {own}, V::Unchecked},
        {"a time line and another follow-up",
         timed,
         timedLines,
         {"Обработано в 10:00:01", forged},
         V::Unchecked},
        {"a follow-up line in the time line's place", timed, timedLines, {forged, own}, V::Forged},
        // The server's lines hold no empty line, and the record's count for
        // nothing either way.
        {"empty lines between the statements' lines",
         afterProt,
         serverLines(afterProt, recordOf({{3, "^0Д96^AName"}, {999, "x"}})),
         {"", "Disc Name", "", own, ""},
         V::Taken},
        {"an empty line beside a forged follow-up",
         afterProt,
         serverLines(afterProt, recordOf({{3, "^0Д96^AName@@@" + forged}})),
         {"Disc Name", "", forged},
         V::Forged},
        {"an empty line in the time line's place", timed, timedLines, {"", own}, V::Unchecked},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.forms.Check(c.parts, c.lines), c.verdict) << c.name;
    // The texts alone allow any number of the group's lines.
    EXPECT_TRUE(group.Writes({a, b, a}));
}

// A statement's lines come from the stored record where it holds what the
// statement reads: after the job when no statement behind it (nor the
// server's autoinput) changes those fields, before it when none ahead of it
// does; from the record read before the job with the changes ahead made to
// it where they are literals the caller can make, and for a job over a sent
// record from the record a MERGE ahead of it stored. A job that writes no
// follow-up line asks for none; a statement that sets a mode is formatted on
// its own.
TEST(FollowUpTasks, AStatementsLinesAreReadWhereTheRecordHoldsThem) {
    const char *group83 = "(if p(v83) then 'LINKCORRTASK=T%DBN=VUZ%V991='v83'%'/ fi)";
    const char *group991 = "mpu,(if p(v991) then 'LINKCORRTASK=T%DBN=VUZ%V991='v991'%'/ fi)";
    using M = TProtMoment;
    TProtRun autoinputOff;
    autoinputOff.Autoinput = false;
    TProtRun literals;
    literals.AppliesLiterals = true;
    TProtRun sent;
    sent.SentRecord = true;
    struct Case {
        const char *name;
        TStringList job;
        TProtRun run;
        std::vector<M> moments;
    };
    const Case cases[] = {
        {"nothing changes its field", linesOf({"0", "PROT", group83}), autoinputOff, {M::After}},
        {"with the server's autoinput", linesOf({"0", "PROT", group83}), {}, {M::Before}},
        {"its field deleted behind it, another added ahead",
         linesOf({"0", "ADD", "84", "", "'x'", "", "PROT", group83, "DEL", "83", "*", "", ""}),
         autoinputOff,
         {M::Before}},
        {"its field changed ahead of it and behind it",
         linesOf({"0", "ADD", "83", "", "'x'", "", "PROT", group83, "DEL", "83", "*", "", ""}),
         autoinputOff,
         {}},
        {"... by literals the caller makes",
         linesOf({"0", "DEL", "83", "*", "", "", "ADD", "83", "", "'x'", "", "PROT", group83}),
         literals,
         {M::Applied}},
        {"... by a format",
         linesOf({"0", "ADD", "83", "", "v84", "", "PROT", group83}),
         literals,
         {}},
        {"... by a literal under an IF",
         linesOf({"0", "IF", "'1'", "ADD", "83", "", "'x'", "", "FI", "PROT", group83}),
         literals,
         {}},
        {"a merge ahead of it",
         linesOf({"0", "MERGE", "v993", "991", "PROT", group83}),
         sent,
         {M::Merged}},
        {"a merge and a change of its field after it",
         linesOf({"0", "MERGE", "v993", "991", "ADD", "83", "", "'x'", "", "PROT", group83}),
         sent,
         {}},
        {"a sent record with nothing ahead", linesOf({"0", "PROT", group83}), sent, {M::Before}},
        {"parameter entries passed over",
         linesOf({"1", "PROT", "Форма", "PROT", group83, "DEL", "83", "*", "", ""}),
         {},
         {M::Before}},
        {"no follow-up line",
         linesOf({"0", "PROT", "(if p(v1001) then 'Добавлен: 'v1001/ fi)"}),
         {},
         {}},
        {"every statement of a job that writes one",
         linesOf({"0", "PROT", "'Disc 'v3^A", "PROT", "'LINKCORRTASK=T%DBN=VUZ%MFN='v3'%'"}),
         {},
         {M::Before}},
        {"a mode of its own",
         linesOf({"0", "PROT", group83, "PROT", group991}),
         autoinputOff,
         {M::After, M::After}},
    };
    for (const Case &c : cases) {
        std::vector<M> moments;
        for (const TProtForms::TServerFormat &format : TProtForms(c.job).ServerFormats(c.run))
            moments.push_back(format.Moment);
        EXPECT_EQ(moments, c.moments) << c.name;
    }
    // The changes made to the record: the field deleted, the literal added.
    const TProtForms applied(
        linesOf({"0", "DEL", "83", "*", "", "", "ADD", "83", "", "'^Ax'", "", "PROT", group83}));
    const std::vector<TProtForms::TServerFormat> formats = applied.ServerFormats(literals);
    ASSERT_EQ(formats.size(), 1u);
    TStringList record = recordOf({{83, "^Aold"}, {84, "^Akept"}});
    ApplyLiteralChanges(formats[0].Changes, record);
    std::vector<std::pair<int, std::string>> fields;
    for (int n = 1; n <= GetFieldCount(record); ++n)
        fields.emplace_back(record.Objects(n + 3), record[n + 3]);
    EXPECT_EQ(fields, (std::vector<std::pair<int, std::string>>{{84, "^Akept"}, {83, "^Ax"}}));
}

// Each answer line is one record, its job's lines running from its first
// GBL_PROTOCOL item to the end of the line: a "#" in them is a value's and
// cuts nothing. A record whose lines are not what its statements wrote over
// it is named by its own MFN and gives nothing else; the other records'
// lines are taken.
TEST(FollowUpTasks, ARefusedRecordIsNamedAndGivesNothing) {
    const TProtForms forms(linesOf({"0", "PROT", "'LINKCORRTASK=T%V991='v1'%'", "PROT", "'x='v2"}));
    const TStringList answer = linesOf({
        "3",
        "DBN=VUZ#MFN=5#STATUS=0#GBL_PROTOCOL=LINKCORRTASK=T%V991=a%#MFN=7#GBL_PROTOCOL=x=b",
        "DBN=VUZ#MFN=6#STATUS=0#GBL_PROTOCOL=LINKCORRTASK=T%V991=c%@@@GBL_PROTOCOL=x=d",
        "DBN=VUZ#MFN=8#STATUS=0#GBL_PROTOCOL=x=e#f",
    });
    std::vector<TRecordProtocol> records;
    ParseGlobalCorrectionProtocol(answer, nullptr, records, false, true);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Parts,
              std::vector<std::string>{"LINKCORRTASK=T%V991=a%#MFN=7#GBL_PROTOCOL=x=b"});
    EXPECT_EQ(records[0].Mfn, 5);
    TServerProtLines server(forms, TProtRun());
    // Record 6 as the server formats the statements over it; record 5's
    // lines were not had.
    addServerRecord(server, 6, recordOf({{1, "c"}, {2, "d"}}));
    TAnswerJobLines lines;
    TakeJobLines(records, forms, server, lines);
    ASSERT_EQ(lines.FollowUps.Count(), 1);
    EXPECT_EQ(lines.FollowUps[0], "TASK=T%V991=c%");
    EXPECT_EQ(lines.FollowUps.Objects(0), 6);
    EXPECT_EQ(lines.Protocol.Text(), "x=d\r\nx=e#f\r\n");
    ASSERT_EQ(lines.Refusals.size(), 1u);
    EXPECT_EQ(
        lines.Refusals[0].rfind("Запись MFN 5 БД VUZ: значение записи содержит разделитель", 0), 0u)
        << lines.Refusals[0];
}

// An empty line a statement wrote stays in the protocol where it stood; the
// record's follow-up runs as it would without it.
TEST(FollowUpTasks, ARecordsEmptyLinesStayAndDecideNothing) {
    const TProtForms forms(
        linesOf({"0", "PROT", "'LINKCORRTASK=T%V991='v1'%'", "PROT", "#'x='v2#"}));
    const TStringList answer =
        linesOf({"1", "DBN=VUZ#MFN=6#STATUS=0#GBL_PROTOCOL=LINKCORRTASK=T%V991=c%@@@GBL_PROTOCOL="
                      "@@@GBL_PROTOCOL=x=d@@@GBL_PROTOCOL="});
    std::vector<TRecordProtocol> records;
    ParseGlobalCorrectionProtocol(answer, nullptr, records, false, true);
    ASSERT_EQ(records.size(), 1u);
    TServerProtLines server(forms, TProtRun());
    addServerRecord(server, 6, recordOf({{1, "c"}, {2, "d"}}));
    TAnswerJobLines lines;
    TakeJobLines(records, forms, server, lines);
    EXPECT_TRUE(lines.Refusals.empty()) << lines.Refusals[0];
    ASSERT_EQ(lines.FollowUps.Count(), 1);
    EXPECT_EQ(lines.FollowUps[0], "TASK=T%V991=c%");
    EXPECT_EQ(lines.FollowUps.Objects(0), 6);
    EXPECT_EQ(lines.Protocol, linesOf({"", "x=d", ""}));
}

TEST(FollowUpTasks, FieldValuesBecomeStatementsAfterLineZero) {
    TStringList job = linesOf({"0", "ADD", "699", "", "(v991/)", ""});
    EXPECT_TRUE(InsertV991Statements(job, "^U1^WOBrien\x1F^U1^W2"));
    EXPECT_EQ(job, linesOf({"0",        "DEL", "991",           "*",   "",    "",        "ADD",
                            "991",      "",    "'^U1^WOBrien'", "",    "ADD", "991",     "",
                            "'^U1^W2'", "",    "ADD",           "699", "",    "(v991/)", ""}));
    // A value that would end its literal is refused, never altered, and the
    // job stays as it was.
    TStringList refusedJob = linesOf({"0", "ADD", "699", "", "(v991/)", ""});
    const TServerValue refused = InsertV991Statements(refusedJob, "^U1^W2\x1F^U1^WO'Brien");
    EXPECT_EQ(refused.Fault, TValueFault::Apostrophe);
    EXPECT_EQ(refused.Value, "^U1^WO'Brien");
    EXPECT_EQ(refusedJob.Count(), 6);
    TStringList unchanged = linesOf({"0", "DEL", "991", "*", "", ""});
    InsertV991Statements(unchanged, " ");
    InsertV991Statements(unchanged, "");
    EXPECT_EQ(unchanged.Count(), 6);
    EXPECT_EQ(InlineJobText(linesOf({"0", "DEL"})), "!0\x1F\x1E"
                                                    "DEL\x1F\x1E");
}
