// Reformatting records by a correspondence worksheet: the correspondence
// lines the grid rows give, the run over a range through a scripted store,
// and the window over the test server, records read back.
#include "import/Reformat.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/RtfTextEdit.h"
#include "controls/WindowHelpers.h"
#include "entry/RecordConversion.h"
#include "entry/ui/WsFormMy.h"
#include "format/FormatBackends.h"
#include "import/ui/FormTabConvert.h"
#include "import/ui/ReformatServiceWindow.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/import/ImportWindowFixture.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/TextFit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

namespace {

// Converts a UTF-8 literal to the ANSI text that records and expected messages hold, so
// comparisons are byte for byte.
std::string ansi(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

// One table case: a name for failure messages, the grid rows as {tag, prefix, picked flag, value},
// and the expected lines in UTF-8.
struct LinesCase {
    const char *name;
    std::vector<TReformatRow> rows;
    std::vector<std::string> lines;
};

TEST(ReformatLines, RowsBecomeOneLinePerTargetTag) {
    const std::vector<LinesCase> cases{
        {"two sources of one tag share its group",
         {{"200", "", 0, "10"}, {"200", "", 0, "11"}},
         {"200 0 (v10,v11,/)"}},
        {"a picked constant with its prefix is one literal",
         {{"907", "ПФ:", 1, "ИМ"}},
         {"907 0 'ПФ:ИМ' "}},
        {"constants of one tag join its literal",
         {{"907", "", 1, "A"}, {"907", "-", 1, "B"}, {"907", "", 1, "C"}},
         {"907 0 'A-BC'"}},
        {"a source prefix repeats with the field; a value that is no tag is a literal",
         {{"1", "a", 0, "10"}, {"1", "", 0, "x y"}},
         {"1 0 (|a|v10,'x y'/)"}},
        {"tags keep the order they first appear in; empty values are skipped",
         {{"5", "", 0, "7"}, {"3", "", 0, ""}, {"920", "", 1, "DISC"}, {"5", "", 0, "8"}},
         {"5 0 (v7,v8,/)", "920 0 'DISC' "}},
        {"a constant after a source field stays a literal of the group",
         {{"6", "", 0, "6"}, {"6", "", 1, "K"}},
         {"6 0 (v6,'K'/)"}},
        {"the tag 0 reads the field 0 as a literal", {{"9", "", 0, "0"}}, {"9 0 ('0'/)"}},
    };
    // Prefix and Value are converted to ANSI before the lines are built, and the expected lines
    // are converted the same way when compared.
    for (const LinesCase &c : cases) {
        std::vector<TReformatRow> rows = c.rows;
        for (TReformatRow &row : rows) {
            row.Prefix = Utf8ToAnsiText(row.Prefix);
            row.Value = Utf8ToAnsiText(row.Value);
        }
        std::set<int> tags;
        // Each case starts with an empty tag set, so only the lines are checked here.
        const TStringList lines = ReformatCorrespondenceLines(rows, tags);
        ASSERT_EQ(lines.Count(), static_cast<int>(c.lines.size())) << c.name;
        for (int i = 0; i < lines.Count(); ++i)
            EXPECT_EQ(lines[i], Utf8ToAnsiText(c.lines[static_cast<std::size_t>(i)])) << c.name;
    }
}

TEST(ReformatLines, SourceTagsNoRowTakesAreAskedAbout) {
    std::set<int> tags{5, 10, 11, 93};
    // The set starts as {5, 10, 11, 93} and afterwards holds only 93: the rows take 10 and 5 as
    // sources, and 11 is gone as well although its row is a constant.
    ReformatCorrespondenceLines({{"1", "", 0, "10"}, {"2", "", 1, "11"}, {"3", "", 0, "5"}}, tags);
    EXPECT_EQ(tags, (std::set<int>{93}));
    tags.insert(700);
    // The remaining tags are listed in set order, joined by commas without spaces, as "93,700".
    EXPECT_EQ(LostFieldsQuestion(1, 40, tags),
              ansi("Для записей в диапазоне 1-40 данные полей: 93,700, будут потеряны. "
                   "Продолжить?"));

    // The tags of a record as "&unifor('+0')" gives it: the MFN and the
    // version lines are no fields.
    std::set<int> found;
    // Five entries, each ending in \x1F\x1E. The three leading entries add no tag, so only 920 and
    // 3 are found.
    CollectSourceTags("0\x1F\x1E"
                      "7#0\x1F\x1E"
                      "0#3\x1F\x1E"
                      "920#DISC\x1F\x1E"
                      "3#^0A\x1F\x1E",
                      found);
    EXPECT_EQ(found, (std::set<int>{3, 920}));
}

TEST(ReformatLines, LiteralsThatCannotBeWrittenAreFoundBeforeTheRun) {
    // A quote in a constant, a literal or a prefix would end its literal early,
    // a line break split the table's line; a source tag may stand beside a
    // prefix that can stand in a literal.
    std::string tag;
    TServerValue refused;
    // When a row fails, QuotableRows reports the failing row's tag and value through its out
    // parameters.
    EXPECT_TRUE(QuotableRows({{"1", "", 0, "10"}, {"2", "", 1, "ok"}}, tag, refused));
    EXPECT_FALSE(QuotableRows({{"1", "", 0, "10"}, {"907", "", 1, "it's"}}, tag, refused));
    EXPECT_EQ(tag, "907");
    EXPECT_EQ(refused.Value, "it's");
    // A quote in the prefix fails only while the row has a value to prefix. With an empty value
    // the same prefix passes.
    EXPECT_FALSE(QuotableRows({{"5", "a'", 0, "10"}}, tag, refused));
    EXPECT_TRUE(QuotableRows({{"5", "a'", 0, ""}}, tag, refused));
    EXPECT_FALSE(QuotableRows({{"6", "", 1, "a\r\nb"}}, tag, refused));
    EXPECT_EQ(tag, "6");

    // Any format that does not run is named with its tag.
    TStringList source;
    InitNewRecord(source);
    AddField(source, 10, -1, "x");
    TStringList correspondence;
    // The object of each correspondence line is its target tag; that tag is what an error names.
    correspondence.AddObject("(v10,/)", 1);
    std::string error;
    EXPECT_TRUE(CheckCorrespondenceFormats(correspondence, source, "VUZ", error)) << error;
    correspondence.AddObject("(v10,", 200);
    // The unbalanced "(v10," fails, and the error starts with the tag of that line; rfind at
    // position 0 checks the start.
    EXPECT_FALSE(CheckCorrespondenceFormats(correspondence, source, "VUZ", error));
    EXPECT_EQ(error.rfind(ansi("метка 200"), 0), 0u) << error;
}

// Records in memory; reads and writes refused for the MFNs given, the check's
// output scripted per MFN.
class ScriptedStore : public TReformatStore {
public:
    // Records keyed by MFN. Read uses at(), so reading an MFN that has neither a record nor a
    // refusal throws std::out_of_range.
    std::map<int, TStringList> records;
    std::map<int, std::string> refusedReads, refusedWrites;
    std::map<int, std::string> checkOutput;

    // A scripted refusal wins over a stored record and hands back its code.
    bool Read(int mfn, TStringList &record, std::string &code) override {
        if (refusedReads.count(mfn)) {
            code = refusedReads[mfn];
            return false;
        }
        record = records.at(mfn);
        return true;
    }
    // Leaves the output untouched unless that MFN's output is scripted, and always reports
    // success. Only the output text decides what the run does with the record.
    bool Check(const TStringList &record, TStringList &output, std::string &) override {
        const auto it = checkOutput.find(GetRecordMfn(record));
        if (it != checkOutput.end())
            output.SetText(it->second);
        return true;
    }
    // A refused write leaves the map as it was, so the test can compare the stored record with its
    // original.
    bool Write(TStringList &record, std::string &code) override {
        const int mfn = GetRecordMfn(record);
        if (refusedWrites.count(mfn)) {
            code = refusedWrites[mfn];
            return false;
        }
        records[mfn] = record;
        return true;
    }
};

// Builds a record with the given MFN and appends the fields in the order given.
TStringList storedRecord(int mfn, const std::vector<std::pair<int, std::string>> &fields) {
    TStringList record;
    InitNewRecord(record);
    SetRecordMfn(record, mfn);
    for (const auto &[tag, text] : fields)
        AddField(record, tag, -1, text);
    return record;
}

// Field numbers run from 1 to GetFieldCount; each pair is the field's tag and whole value.
std::vector<std::pair<int, std::string>> fieldsOf(const TStringList &record) {
    std::vector<std::pair<int, std::string>> fields;
    for (int n = 1; n <= GetFieldCount(record); ++n)
        fields.emplace_back(GetFieldTag(record, n), GetFieldValue(record, n, ""));
    return fields;
}

TEST(ReformatRun, RangeIsConvertedInPlaceAndEveryFailureIsInTheProtocol) {
    ScriptedStore store;
    for (int mfn = 1; mfn <= 5; ++mfn)
        store.records[mfn] =
            storedRecord(mfn, {{10, "a" + std::to_string(mfn)}, {11, "b"}, {99, "z"}});
    const std::string guid = store.records[1][3];
    store.refusedReads[2] = "-603";
    store.refusedWrites[3] = "-602";
    store.checkOutput[4] = "\n0\n1Нет названия\n";
    std::set<int> tags;
    TStringList correspondence;
    // The grid rows become correspondence lines: 200 from fields 10 and 11, and 907 as the
    // constant PF.
    ReadCorrespondenceLines(
        ReformatCorrespondenceLines(
            {{"200", "", 0, "10"}, {"200", "", 0, "11"}, {"907", "", 1, "PF"}}, tags),
        correspondence);

    // The range 1 to 4 is inclusive. MFN 1 and MFN 4 are written, so Written is 2. MFN 4 is also
    // counted as Deleted, one of the 2 written. MFN 2 is unread and MFN 3 unwritten.
    const TReformatResult result = ReformatRecords(1, 4, correspondence, "VUZ", store);
    EXPECT_EQ(result.Written, 2);
    EXPECT_EQ(result.Unread, 1);
    EXPECT_EQ(result.Unwritten, 1);
    EXPECT_EQ(result.Deleted, 1);
    // The record keeps its MFN and GUID; its fields are the converted ones.
    const TStringList &first = store.records[1];
    EXPECT_EQ(GetRecordMfn(first), 1);
    EXPECT_EQ(first[3], guid);
    EXPECT_FALSE(IsRecordDeleted(first));
    // Field 200 is "a1b" because v10 and v11 join without a separator. Fields 10, 11 and 99 have
    // no line in the correspondence, so they are gone.
    EXPECT_EQ(fieldsOf(first),
              (std::vector<std::pair<int, std::string>>{{200, "a1b"}, {907, "PF"}}));
    // The refused write left the stored record as it was; MFN 5 is outside the range.
    EXPECT_EQ(fieldsOf(store.records[3]),
              fieldsOf(storedRecord(3, {{10, "a3"}, {11, "b"}, {99, "z"}})));
    EXPECT_EQ(GetFieldValue(store.records[5], 1, ""), "a5");
    EXPECT_TRUE(IsRecordDeleted(store.records[4]));
    // The protocol has one line per failure, in MFN order.
    ASSERT_EQ(result.Protocol.Count(), 3);
    EXPECT_EQ(result.Protocol[0], ansi("MFN 2: запись не прочитана, код -603"));
    EXPECT_EQ(result.Protocol[1],
              ansi("MFN 3: запись не сохранена, код -602; на сервере она осталась прежней"));
    EXPECT_EQ(result.Protocol[2],
              ansi("MFN 4: запись отмечена как удаленная по ФЛК: Нет названия"));
    EXPECT_EQ(ReformatSummary(result),
              ansi("Преобразовано записей: 2, из них отмечено удаленными по ФЛК: 1\n"
                   "Не прочитано записей: 1\n"
                   "Не сохранено записей: 1 (на сервере они остались прежними)"));
}

TEST(ReformatRun, StopEndsTheRunBeforeTheNextRecord) {
    ScriptedStore store;
    for (int mfn = 1; mfn <= 3; ++mfn)
        store.records[mfn] = storedRecord(mfn, {{10, "a"}});
    TStringList correspondence;
    // A single correspondence line with tag 1 is enough, since the test only checks where the run
    // stops.
    correspondence.AddObject("'x'", 1);
    std::vector<int> percents;
    // The callback gets 0 before the first record and 33 after it (1 of 3 records, 100/3
    // truncated). It returns false on its second call, so record 2 is never converted.
    const TReformatResult result =
        ReformatRecords(1, 3, correspondence, "VUZ", store, [&percents](int percent) {
            percents.push_back(percent);
            return percents.size() < 2;
        });
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.Written, 1);
    EXPECT_EQ(percents, (std::vector<int>{0, 33}));
    EXPECT_EQ(GetFieldTag(store.records[2], 1), 10);
    // Even without any failure, the stopped run leaves one protocol line.
    EXPECT_EQ(result.Protocol.Count(), 1);
}

TEST(ReformatFiles, TableLinesAndKeptValues) {
    TStringList correspondence;
    // A line with a nonzero tag is written as "tag 0 format". A line whose object is 0 is written
    // as it stands.
    correspondence.AddObject("(v10,/)", 200);
    correspondence.AddObject("'*'", 0);
    EXPECT_EQ(ReformatTableName("VUZ"), "IVUZ.fst");
    EXPECT_EQ(ReformatTableLines(correspondence).Join("|"), "200 0 (v10,/)|'*'");

    // A one-page worksheet as the pane keeps it: the line count with the
    // index of the first line's block, then the free page, then the blocks.
    TStringList worksheet;
    // Two header lines and 20 empty ones make 22 lines. With the values the test gives, the kept
    // values land at indices 10 and 20.
    worksheet.AddObject("2", 2);
    worksheet.AddObject("0", 22);
    for (int k = 0; k < 20; ++k)
        worksheet.Append("");
    TStringList kept;
    kept.SetText("10\n11\n12\n");
    ApplyKeptValues(worksheet, kept);
    EXPECT_EQ(worksheet[10], "10");
    EXPECT_EQ(worksheet[20], "11");
    // There are three kept values but only two places, and the count stays 22: the extra value
    // does not grow the worksheet.
    EXPECT_EQ(worksheet.Count(), 22);
}

// The window over the test server's sample VUZ.
class ReformatWindowTest : public ImportWindowTest {
protected:
    void TearDown() override {
        // The message table was filled from the server during the test, so it is reset before the
        // base TearDown closes the connection.
        resetMessageTableForTest();
        ImportWindowTest::TearDown();
    }

    // The grid row of the worksheet line with the tag.
    int rowOfTag(const TWsFormMy &dialog, int tag) const {
        // Row 0 is the heading row. Column 4 holds the line's tag, and -1 means no row has the
        // tag.
        for (int r = 1; r < dialog.WSDefaultStringGrid->RowCount(); ++r)
            if (dialog.WSDefaultStringGrid->Cells(4, r).toInt() == tag)
                return r;
        return -1;
    }
};

TEST_F(ReformatWindowTest, RangeIsReformattedReadBackAndTheValuesKept) {
    // The sample's message table gives the grid its headings.
    TStringList messages;
    GetServerTextFile("0", "", "KVORNMSG.TXT", messages);
    MessageTable().SetLines(messages);
    // Loading fills the pane's WorksheetLines. The copy lets the dialog edit its own lines.
    ASSERT_TRUE(LoadWorksheetMy(state_, "ConvertVuz"));
    TStringList worksheet = state_.CurrentPaneRecord().WorksheetLines;
    TStringList scratch;
    InitNewRecord(scratch);
    TWsFormMy dialog;
    // The dialog points at these locals; RecordList is set back to nullptr before they go.
    dialog.WorksheetLines = &worksheet;
    dialog.RecordList = &scratch;
    dialog.DatabaseName = "VUZ";
    TFormTabConvert form(state_);
    form.ConvertWorksheetName = "ConvertVuz";
    form.ConvertDatabaseName = "VUZ";
    form.ImportListTitle = ansi("Таблица преобразования для импорта БД VUZ");
    form.WorksheetLines = &worksheet;
    form.WorksheetGrid = dialog.WSDefaultStringGrid;
    // The form shows the dialog's grid: lending moves the dialog's grid panel into the form's
    // client panel, and GiveBackGridPanel moves it back.
    dialog.LendGridPanel(form.PanelClientLayout);
    EXPECT_EQ(dialog.PanelForGrid->parentWidget(), form.PanelClient);

    // MFN 4 logically deleted: the run converts it and it stays deleted. The
    // import list holds no table yet.
    TStringList deleted;
    // MFN 4 is marked deleted on the server first, so the run meets a deleted record.
    ASSERT_EQ(RequestReadRecord("VUZ", 4, false, deleted), 1);
    MarkRecordDeleted(deleted);
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, deleted, answer), 1);
    TStringList list;
    list.Append("*****");
    // The import list starts with only its end line, so a table added twice would show.
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "Importw.MNU", list, answer), 1);
    TStringList before;
    // MFN 5 as it was before any run, for comparing field counts afterwards.
    ASSERT_EQ(RequestReadRecord("VUZ", 5, false, before), 1);

    // The browser pages through portions of two records.
    state_.Settings.SetInt(Key("MaxShowPortion"), 2);
    form.show();
    EXPECT_TRUE(form.DisplayRichEdit->toPlainText().contains(QStringLiteral("#920: FAK")))
        << form.DisplayRichEdit->toPlainText().toStdString();
    EXPECT_EQ(form.CurrentMfn(), 1);
    for (const int mfn : {2, 3, 4}) {
        form.ToolButton1Click();
        EXPECT_EQ(form.CurrentMfn(), mfn);
    }
    form.ToolButton2Click();
    EXPECT_EQ(form.CurrentMfn(), 3);
    form.Edit3->setText("68");
    form.Edit3Enter();
    EXPECT_EQ(form.CurrentMfn(), 68);
    form.ToolButton1Click();
    // MFN 68 is the last record: stepping forward stays there, and asking for 69 keeps 68.
    EXPECT_EQ(form.CurrentMfn(), 68);
    form.Edit3->setText("69");
    form.Edit3Enter();
    EXPECT_EQ(form.CurrentMfn(), 68);
    // Going back to MFN 1 makes the source tags those of record 1.
    form.Edit3->setText("1");
    form.Edit3Enter();
    // Record 1's fields are all taken by the worksheet's defaults.
    EXPECT_EQ(form.SourceTags(), (std::set<int>{1, 5, 93, 98, 920}));

    // The constant picked for 907; field 93 left out: the warning names it,
    // and No converts nothing.
    const int row907 = rowOfTag(dialog, 907);
    const int row93 = rowOfTag(dialog, 93);
    ASSERT_GT(row907, 0);
    ASSERT_GT(row93, 0);
    // Column 2 holds the typed value. Clearing it for 93 leaves field 93 without a target, which
    // the warning then names.
    dialog.WSDefaultStringGrid->SetCellText(2, row907, QStringLiteral("ПФ"));
    dialog.WSDefaultStringGrid->SetCellText(2, row93, QString());
    form.Edit1->setText("3");
    form.Edit2->setText("5");
    msgbox::setNextAnswer(msgbox::No);
    form.BitBtnOKClick();
    // After No, the form closes with result 4 and record 5 gets no 907.
    EXPECT_EQ(form.result(), 4);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Для записей в диапазоне 3-5 данные полей: 93, будут потеряны. "
                             "Продолжить?"));
    TStringList unchanged;
    ASSERT_EQ(RequestReadRecord("VUZ", 5, false, unchanged), 1);
    EXPECT_EQ(FindFieldOccurrence(unchanged, 907, 1), -1);

    // A range beyond the database is refused.
    dialog.WSDefaultStringGrid->SetCellText(2, row93, QStringLiteral("93"));
    form.show();
    // The start field still holds 3 from the declined run; only the end is changed to one past the
    // database.
    form.Edit2->setText("100000");
    msgbox::resetForTest();
    form.BitBtnOKClick();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Неверно задан интервал MFN"));

    // An apostrophe in a constant is refused; the window stays to mend it.
    form.show();
    form.Edit2->setText("5");
    dialog.WSDefaultStringGrid->SetCellText(2, row907, QStringLiteral("it's"));
    msgbox::resetForTest();
    form.BitBtnOKClick();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Метка 907: Значение \"it's\" не передано серверу: апостроф (') не "
                             "может стоять в литерале задания."));
    // The refusal keeps the form open with the grid as typed, so the constant is set back before
    // the run.
    EXPECT_TRUE(form.isVisible());
    dialog.WSDefaultStringGrid->SetCellText(2, row907, QStringLiteral("ПФ"));

    // The run: 3, the deleted 4 and 5 get 907 and keep the rest.
    for (int run = 0; run < 2; ++run) {
        form.show();
        form.Edit1->setText("3");
        form.Edit2->setText("5");
        msgbox::resetForTest();
        form.BitBtnOKClick();
        EXPECT_EQ(form.result(), 1);
    }
    // The first message is the run's summary and the second the note that the import table was
    // created.
    ASSERT_GE(msgbox::shown().size(), 2);
    EXPECT_TRUE(msgbox::shown()[0].text.contains(QStringLiteral("Преобразовано записей: 3")))
        << msgbox::shown()[0].text.toStdString();
    EXPECT_FALSE(msgbox::shown()[0].text.contains(QStringLiteral("Не прочитано")))
        << msgbox::shown()[0].text.toStdString();
    EXPECT_TRUE(msgbox::shown()[1].text.startsWith(
        QStringLiteral("Создана таблица для импорта записей в БД VUZ (IVUZ.fst).")));

    TStringList after;
    ASSERT_EQ(RequestReadRecord("VUZ", 5, false, after), 1);
    // The server returns the field in UTF-8, hence wideToUtf8 on the expected text.
    EXPECT_EQ(GetFieldValue(after, FindFieldOccurrence(after, 907, 1), ""),
              wideToUtf8(QStringLiteral("ПФ")));
    // Fields the worksheet's defaults carry over keep their number of occurrences.
    for (const int tag : {920, 3, 4, 5, 84})
        EXPECT_EQ(CountFieldOccurrences(after, tag), CountFieldOccurrences(before, tag)) << tag;
    EXPECT_EQ(GetFieldValue(after, FindFieldOccurrence(after, 3, 1), ""),
              GetFieldValue(before, FindFieldOccurrence(before, 3, 1), ""));
    TStringList stillDeleted;
    ASSERT_EQ(RequestReadRecord("VUZ", 4, false, stillDeleted), 1);
    EXPECT_EQ(stillDeleted[0], "-603");
    EXPECT_TRUE(IsRecordDeleted(stillDeleted));
    EXPECT_EQ(GetFieldValue(stillDeleted, FindFieldOccurrence(stillDeleted, 907, 1), ""),
              wideToUtf8(QStringLiteral("ПФ")));
    EXPECT_EQ(CountFieldOccurrences(stillDeleted, 920), CountFieldOccurrences(deleted, 920));

    // The table is on the server and in the import list once, after two runs.
    ClearServerFileCache();
    TStringList table;
    GetServerTextFile("10", "VUZ", "IVUZ.fst", table);
    EXPECT_GE(table.IndexOf("84 0 (v84,/)"), 0) << table.Text();
    // The picked constant's line ends in a space, as ReformatCorrespondenceLines writes a constant
    // alone in its tag.
    EXPECT_GE(table.IndexOf(ansi("907 0 'ПФ' ")), 0) << table.Text();
    GetServerTextFile("10", "VUZ", "Importw.MNU", list);
    // The list holds IVUZ with its title once, before the end line, after two runs.
    EXPECT_EQ(list.Join("|"), ansi("IVUZ|Таблица преобразования для импорта БД VUZ|*****"));

    // The typed values are kept, one line per grid row.
    TStringList kept;
    // The kept file lies in the work folder under the worksheet's name, with one line per grid
    // row. Row 0 has no line, so row r is line r-1.
    ASSERT_TRUE(
        kept.LoadFromFile(QFile::encodeName(WorkFolder() + "ConvertVuz.txt").toStdString()));
    ASSERT_EQ(kept.Count(), dialog.WSDefaultStringGrid->RowCount() - 1);
    EXPECT_EQ(kept[row907 - 1], ansi("ПФ"));
    EXPECT_EQ(kept[0], "920");

    // KV_SCREENSHOT_DIR set: the window with the sample worksheet is saved there.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR")) {
        form.show();
        form.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/reformat-window.png");
    }
    form.hide();
    // The panel goes back to the dialog after the form is hidden, as the check below shows.
    dialog.GiveBackGridPanel();
    EXPECT_EQ(dialog.PanelForGrid->parentWidget(), &dialog);
    dialog.RecordList = nullptr;

    // The Service command: only the university and the readers databases are
    // reformatted (another has no worksheet, named as missing), a worksheet
    // that cannot be loaded is named, and the values
    // kept by the run above are the worksheet's defaults next time.
    int refreshed = 0;
    // The callback only counts calls; the test checks that a declined run never calls it.
    TReformatServiceWindow command(state_, form, dialog, [&refreshed] { ++refreshed; });
    msgbox::resetForTest();
    // On KVCAT the message ends with two spaces: the worksheet name between them is empty.
    state_.CurrentPaneRecord().DbName = "KVCAT";
    command.Show();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.endsWith(QStringLiteral(" РЛ  в БД KVCAT")));
    EXPECT_EQ(msgbox::shown()[0].icon, msgbox::Critical);
    state_.CurrentPaneRecord().DbName = "VUZ";
    state_.Settings.SetText(Key("WsConvertVuz"), "NoSuchSheet");
    command.Show();
    ASSERT_EQ(msgbox::shown().size(), 2);
    EXPECT_TRUE(msgbox::shown()[1].text.endsWith(QStringLiteral(" РЛ NoSuchSheet в БД VUZ")));

    state_.Settings.SetText(Key("WsConvertVuz"), "ConvertVuz");
    // MaxMfn 68 is what the command offers as the range: 1-68.
    state_.CurrentPaneRecord().MaxMfn = 68;
    QString shownValue, range;
    bool lent = false;
    // Show runs the form until it closes. The timer runs while Show blocks. Every 20 ms, once the
    // form is visible and no request is pending, it records what the form shows and presses No.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &form, [&] {
        if (!form.isVisible() || IsRequestInProgressMy())
            return;
        shownValue = dialog.WSDefaultStringGrid->Cells(2, row907);
        range = form.Edit1->text() + "-" + form.Edit2->text();
        lent = dialog.PanelForGrid->parentWidget() == form.PanelClient;
        form.BitBtnNo->click();
    });
    driver.start(20);
    // If No is never pressed, the form is closed with 2 after 20 seconds so the test cannot hang
    // in Show.
    QTimer::singleShot(20000, &form, [&form] { form.done(2); });
    command.Show();
    driver.stop();
    EXPECT_EQ(shownValue, QStringLiteral("ПФ"));
    EXPECT_EQ(range, QStringLiteral("1-68"));
    EXPECT_TRUE(lent);
    EXPECT_EQ(dialog.PanelForGrid->parentWidget(), &dialog);
    // The declined run never calls the refresh callback.
    EXPECT_EQ(refreshed, 0);
}

TEST(ReformatWindowTexts, FitAtEveryFontSize) {
    // Each font size gets a fresh state and form, and the scope sets the size back when it ends.
    for (const int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        TBooksState state;
        TFormTabConvert form(state);
        EXPECT_TEXTS_FIT(form);
    }
}

} // namespace
