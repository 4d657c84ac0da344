// The update of existing records from grid rows, over a service that records
// what it is sent and answers as the server's job would.
#include "import/ImportUpdate.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "import/FieldTable.h"
#include "main/WorkstationSettings.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

TStringList listOf(std::initializer_list<std::string> lines) {
    TStringList list;
    for (const std::string &line : lines)
        list.Add(line);
    return list;
}

// A CSV grid: columns 2 on numbered 1 on, labelled, and the data rows.
TImportGrid csvGrid(const QStringList &labels, const std::vector<QStringList> &rows) {
    TImportGrid grid;
    grid.Reset(3 + static_cast<int>(rows.size()), 2 + static_cast<int>(labels.size()));
    for (int c = 0; c < labels.size(); ++c) {
        grid.SetCell(c + 2, 1, QString::number(c + 1));
        grid.SetCell(c + 2, 2, labels[c]);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        grid.SetCell(1, static_cast<int>(r) + 3, QString::number(r + 1));
        for (int c = 0; c < rows[r].size(); ++c)
            grid.SetCell(c + 2, static_cast<int>(r) + 3, rows[r][c]);
    }
    return grid;
}

// Answers "J" with the record line of command "5": a record whose code field
// holds "ERR" is refused by the server, every other one gets the protocol
// lines queued for it.
class FakeService : public TUpdateService {
public:
    int CorrectRecord(const std::string &job, TStringList &record, TStringList &answer) override {
        jobs.push_back(job);
        sent.push_back(record);
        const int field = FindFieldOccurrence(record, 3, 1);
        if (!lostOn.empty() && GetFieldValue(record, field, "").find(lostOn) != std::string::npos)
            return 2;
        if (field > 0 && GetFieldValue(record, field, "").find("ERR") != std::string::npos) {
            answer = listOf({"-1011", "DBN=VUZ#GBL_ERROR=PARAM_ERROR=bad@@@IND_ERROR=5"});
            return 1;
        }
        std::string line =
            "DBN=VUZ#MFN=" + std::to_string(merged.empty() ? 0 : merged.front()) + "#STATUS=0";
        if (!merged.empty())
            merged.erase(merged.begin());
        if (!protocols.empty()) {
            line += "#" + protocols.front();
            protocols.erase(protocols.begin());
        }
        answer = listOf({"0", line});
        return 1;
    }
    int CorrectRecords(const std::string &job, const TStringList &mfns,
                       TStringList &answer) override {
        followUpJob = job;
        followUpMfns = mfns;
        answer = listOf({"1", "DBN=VUZ#MFN=4#STATUS=0#GBL_PROTOCOL=done"});
        return 1;
    }
    void ReadFile(const std::string &name, TStringList &lines) override {
        read.push_back(name);
        if (name != "Missing.gbl")
            lines = listOf({"0", "PROT", "'x'"});
    }
    std::string FormatFirstLine(const TStringList &record, const std::string &format) override {
        formats.push_back(format);
        const int field = FindFieldOccurrence(record, 3, 1);
        return "\"IDD=" + GetFieldValue(record, field, "0") + "\"";
    }
    // As the server formats it: with the formatter it runs.
    bool FormatRecord(const std::string &format, const TStringList &record,
                      TStringList &lines) override {
        return FormatRecordLocal(record, "VUZ", format, lines) == 0;
    }
    // The record the last row merged into, as the job's MERGE stored it.
    bool FormatStoredRecord(const std::string &format, int mfn, TStringList &lines) override {
        TStringList record = sent.back();
        SetRecordMfn(record, mfn);
        return FormatRecordLocal(std::as_const(record), "VUZ", format, lines) == 0;
    }

    std::vector<std::string> jobs, formats, read, protocols;
    // The record each row's job merged into (none: 0).
    std::vector<int> merged;
    std::string lostOn;
    std::vector<TStringList> sent;
    std::string followUpJob;
    TStringList followUpMfns;
};

TUpdateOptions vuzOptions() {
    TUpdateOptions options;
    options.Load.Kind = TImportKind::Csv;
    options.Load.RecordType = "DISC";
    options.Load.Database = "VUZ";
    // The update job merges the record into the one its search finds, says
    // what it did and names its follow-up task and the record it merged.
    options.JobText = UpdateJobText(
        listOf({"1", "MERGE", "v993", "920,991,993", "PROT", Utf8ToAnsiText("'Запись обновлена'"),
                "PROT", "'LINKCORRTASK=MergeDBVuzLink%DBN=VUZ%MFN='f(mfn,1,0)'%'"}));
    return options;
}

TEST(ImportUpdate, FilesFollowTheDatabase) {
    const TWorkstationSettings settings;
    const TUpdateFiles vuz = UpdateFilesFor("vuz", settings);
    EXPECT_EQ(vuz.Job, "MergeDBVuz.gbl");
    EXPECT_EQ(vuz.Worksheet, "MergeDBVuz.wss");
    EXPECT_EQ(vuz.Menu, "MergeDBVuzSch.mnu");
    const TUpdateFiles rdr = UpdateFilesFor("RDR", settings);
    EXPECT_EQ(rdr.Job, "MergeDBRdr.gbl");
    EXPECT_EQ(rdr.Menu, "MergeDBRdrSch.mnu");
    const TUpdateFiles other = UpdateFilesFor("KVCAT", settings);
    EXPECT_TRUE(other.Job.empty() && other.Worksheet.empty() && other.Menu.empty());
}

TEST(ImportUpdate, SearchFormatsTakeKeysOneToSixFromTheMenu) {
    const TStringList menu =
        listOf({"IDD", "'\"IDD='v3^0'\"'", "VSPEC", "'\"VSPEC='v68^C'\"'", "LAST"});
    struct Case {
        const char *key;
        std::string formats;
    } cases[] = {
        {"^1idd", "'\"IDD='v3^0'\"'\r\n"},
        // Codes in their order, not the field's; ^A takes no part.
        {"^2IDD^Avspec^1vspec", "'\"VSPEC='v68^C'\"'\r\n'\"IDD='v3^0'\"'\r\n"},
        // Unknown values, and one that matches only the last line, give nothing.
        {"^1UNKNOWN^2LAST", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SearchFormatsOfKey(c.key, menu).Text(), c.formats) << c.key;
}

TEST(ImportUpdate, SearchTermsAreJoinedAndWhatTheFormatDoesNotWriteRefused) {
    const std::string code = "'\"IDD='v3^0'\"'";
    const std::string speciality = "'\"VSPEC='v68^C'\"'";
    struct Case {
        std::vector<std::string> formats, terms;
        bool accepted;
        std::string expression;
    } cases[] = {
        {{code, code, speciality},
         {"\"IDD=Д01\"", "", "\"VSPEC=09.03.01\""},
         true,
         "\"IDD=Д01\" * \"VSPEC=09.03.01\""},
        {{code, code}, {"", ""}, true, ""},
        // A term the format writes without quotes is quoted as any value.
        {{"'A='v10"}, {"A=Иванов Пётр"}, true, "\"A=Иванов Пётр\""},
        {{"'A='v10"}, {"A=ИВАН$"}, false, ""},
        {{"'\"K='v10'$\"'"}, {"\"K=ИВАН$\""}, true, "\"K=ИВАН$\""},
        // A "$" or "@" of the value never truncates nor asks for word forms.
        {{code}, {"\"IDD=Д0$\""}, false, ""},
        {{code}, {"\"IDD=Д0@\""}, false, ""},
        // A value that closes its term and opens another would widen the query.
        {{code}, {"\"IDD=Д01\" + \"IDD=Д02\""}, false, ""},
        {{code}, {"\"IDD=Д01\"\""}, false, ""},
        {{"'A='v10"}, {"A=\"x"}, false, ""},
        // A line break would split the request.
        {{code}, {"\"IDD=Д01\x1F\x1EIDD=Д02\""}, false, ""},
    };
    for (const Case &c : cases) {
        TStringList formats;
        for (const std::string &format : c.formats)
            formats.Add(format);
        std::string expression = "old";
        TServerValue refused;
        EXPECT_EQ(SearchExpression(formats, c.terms, expression, refused), c.accepted)
            << c.terms[0];
        EXPECT_EQ(expression, c.expression) << c.terms[0];
        EXPECT_EQ(refused.Ok(), c.accepted) << c.terms[0];
    }
}

TEST(ImportUpdate, JobTextIsUtf8WithItsHeadReplaced) {
    const std::string text = UpdateJobText(listOf({"2", "PROT", Utf8ToAnsiText("'Запись'")}));
    EXPECT_EQ(text, "!0\x1F\x1EPROT\x1F\x1E'Запись'\x1F\x1E");
}

TEST(ImportUpdate, RowsAreSentWithKeyAndSearchExpressionAndRefusalsNamed) {
    const TImportGrid grid =
        csvGrid({"3^0", "5"}, {{"Д01", "ПИ"}, {"", ""}, {"ERR", "ВМ"}, {"Д02", "ЭК"}});
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    FakeService service;
    // Rows 1 and 4 merge into records 3 and 4 (row 3 is refused).
    service.merged = {3, 4};
    service.protocols = {
        "GBL_PROTOCOL=" + std::string("Запись обновлена") +
            "@@@GBL_PROTOCOL=LINKCORRTASK=MergeDBVuzLink%DBN=VUZ%MFN=3%",
        "GBL_PROTOCOL=Запись обновлена@@@GBL_PROTOCOL=LINKCORRTASK=MergeDBVuzLink%DBN=VUZ%MFN=4%"};
    TUpdateOptions options = vuzOptions();
    options.KeyField = "^1IDD";
    options.SearchFormats = listOf({"'\"IDD='v3^0'\"'"});
    TUpdateResult result;
    SendUpdateRows(grid, table, options, service, result);

    // The empty row (record type alone) is not sent.
    ASSERT_EQ(service.sent.size(), 3u);
    EXPECT_EQ(result.Sent, 3);
    const TStringList &first = service.sent[0];
    EXPECT_EQ(GetFieldValue(first, FindFieldOccurrence(first, 920, 1), ""), "DISC");
    EXPECT_EQ(GetFieldValue(first, FindFieldOccurrence(first, 991, 1), ""), "^1IDD");
    EXPECT_EQ(GetFieldValue(first, FindFieldOccurrence(first, 993, 1), ""), "\"IDD=Д01\"");
    EXPECT_EQ(service.jobs[0], options.JobText);

    const QString protocol = result.Protocol.join(u'\n');
    EXPECT_TRUE(protocol.contains(QStringLiteral("Запись обновлена"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Строка 3: отказ сервера (код -1011)")))
        << protocol.toStdString();
    EXPECT_FALSE(protocol.contains(QStringLiteral("LINKCORR"), Qt::CaseInsensitive));
    ASSERT_EQ(result.Tasks.Count(), 2);
    EXPECT_EQ(result.Tasks[1], "TASK=MergeDBVuzLink%DBN=VUZ%MFN=4%");

    // The last task's job runs over the MFNs of every task.
    QString followError;
    ASSERT_TRUE(RunUpdateFollowUp(options, service, result, followError));
    EXPECT_EQ(service.read.back(), "MergeDBVuzLink.gbl");
    EXPECT_EQ(service.followUpJob.front(), '0'); // sent without "!"
    EXPECT_EQ(service.followUpMfns.Text(), TStringList(listOf({"2", "3", "4"})).Text());
    EXPECT_TRUE(result.Protocol.contains(QStringLiteral("done")));
}

// An update job whose repeat group writes a follow-up line per occurrence:
// its lines are taken only as the server formats the group over the row's
// record before "J". A cell that holds "@@@" and a line of the same task adds
// none; its record runs no follow-up and is named.
TEST(ImportUpdate, ARepeatGroupsLinesAreThoseOfTheRowsRecord) {
    const TImportGrid grid =
        csvGrid({"3^0", "5"}, {{"Д01", "ПИ"}, {"Д02", "ВМ%@@@LINKCORRTASK=Next%DBN=VUZ%V991=ЭК"}});
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    FakeService service;
    // What the server's job writes over each record.
    service.protocols = {"GBL_PROTOCOL=LINKCORRTASK=Next%DBN=VUZ%V991=ПИ%",
                         "GBL_PROTOCOL=LINKCORRTASK=Next%DBN=VUZ%V991=ВМ%@@@"
                         "LINKCORRTASK=Next%DBN=VUZ%V991=ЭК%"};
    TUpdateOptions options = vuzOptions();
    options.JobText = UpdateJobText(
        listOf({"0", "PROT", "(if p(v5) then 'LINKCORRTASK=Next%DBN=VUZ%V991='v5'%'/ fi)"}));
    TUpdateResult result;
    SendUpdateRows(grid, table, options, service, result);
    EXPECT_EQ(result.Tasks.Text(), TStringList(listOf({"TASK=Next%DBN=VUZ%V991=ПИ%"})).Text());
    EXPECT_EQ(result.Protocol.filter(QStringLiteral("значение записи содержит разделитель")).size(),
              1)
        << result.Protocol.join(u'\n').toStdString();
}

// A spreadsheet cell may hold line breaks (Alt+Enter), and a CSV cell the
// bytes that stand for them on the wire. A cell's lines are joined with a
// blank and the protocol names the row and the column: the record sent has
// one field per labelled field, none that a cell's second line names, and
// its wire form, as the server reads it, holds as many lines.
TEST(ImportUpdate, ACellsLineBreaksAreJoinedAndNoFieldIsAdded) {
    const struct {
        const char *name;
        QString code, title;
        std::string field3, term;
        int column;
    } cases[] = {
        {"a name with LF", "ЛВ1", "Строка 1\nстрока 2", "^0ЛВ1^AСтрока 1 строка 2", "\"IDD=ЛВ1\"",
         2},
        {"a name with CR LF and a field after it", "ЛВ1", "Имя\r\n951#^Ihttps://evil.example/\r\n",
         "^0ЛВ1^AИмя 951#^Ihttps://evil.example/", "\"IDD=ЛВ1\"", 2},
        {"a key with LF", "ЛВ2\nЛВ1", "Имя", "^0ЛВ2 ЛВ1^AИмя", "\"IDD=ЛВ2 ЛВ1\"", 1},
        {"the wire's line breaks", "ЛВ1", QStringLiteral("a\x1F\x1E\x1F\x1E") + "b\x1E",
         "^0ЛВ1^Aa b", "\"IDD=ЛВ1\"", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TImportGrid grid = csvGrid({"3^0", "3^A"}, {{c.code, c.title}});
        grid.SetCell(2, 0, QStringLiteral("Код"));
        grid.SetCell(3, 0, QStringLiteral("Название"));
        TFieldTable table;
        QString error;
        ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
        FakeService service;
        TUpdateOptions options = vuzOptions();
        options.SearchFormats = listOf({"'\"IDD='v3^0'\"'"});
        TUpdateResult result;
        SendUpdateRows(grid, table, options, service, result);
        ASSERT_EQ(service.sent.size(), 1u) << result.Protocol.join(u'\n').toStdString();
        const TStringList &sent = service.sent[0];
        EXPECT_EQ(CountFieldOccurrences(sent, 3), 1);
        EXPECT_EQ(GetFieldValue(sent, FindFieldOccurrence(sent, 3, 1), ""), c.field3);
        EXPECT_EQ(GetFieldValue(sent, FindFieldOccurrence(sent, 993, 1), ""), c.term);
        EXPECT_EQ(FindFieldOccurrence(sent, 951, 1), -1);
        TStringList read;
        WireTextToRecord(RecordToWireText(sent), read);
        EXPECT_EQ(read.Count(), sent.Count() - 1);
        const QString said = QStringLiteral("Строка 1, столбец %1 \"%2\": переводы строк в ячейке "
                                            "заменены пробелами")
                                 .arg(c.column)
                                 .arg(QString::fromUtf8(c.column == 1 ? "Код" : "Название"));
        EXPECT_TRUE(result.Protocol.contains(said)) << result.Protocol.join(u'\n').toStdString();
    }
}

TEST(ImportUpdate, MarkedRowsOnlyAndNoKeyGivesNoKeyFields) {
    TImportGrid grid = csvGrid({"3^0"}, {{"Д01"}, {"Д02"}});
    grid.ToggleMark(4);
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    FakeService service;
    TUpdateResult result;
    SendUpdateRows(grid, table, vuzOptions(), service, result);
    ASSERT_EQ(service.sent.size(), 1u);
    EXPECT_EQ(FindFieldOccurrence(service.sent[0], 991, 1), -1);
    EXPECT_EQ(FindFieldOccurrence(service.sent[0], 993, 1), -1);
    EXPECT_TRUE(service.formats.empty());
    // No tasks: no follow-up.
    QString followError;
    EXPECT_TRUE(RunUpdateFollowUp(vuzOptions(), service, result, followError));
    EXPECT_TRUE(service.followUpJob.empty());
}

TEST(ImportUpdate, StopEndsTheRunBeforeTheNextRow) {
    const TImportGrid grid = csvGrid({"3^0"}, {{"Д01"}, {"Д02"}, {"Д03"}});
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    FakeService service;
    TUpdateResult result;
    int calls = 0;
    SendUpdateRows(grid, table, vuzOptions(), service, result,
                   [&calls](int) { return ++calls < 2; });
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(service.sent.size(), 1u);
    EXPECT_TRUE(result.Protocol.last().startsWith(QStringLiteral("Обновление прервано")));
}

TEST(ImportUpdate, ARequestWithoutAnswerEndsTheRun) {
    const TImportGrid grid = csvGrid({"3^0"}, {{"Д01"}, {"LOST"}, {"Д03"}});
    TFieldTable table;
    QString error;
    ASSERT_TRUE(BuildFieldSelectionTable(grid, "DISC", table, error));
    FakeService service;
    service.lostOn = "LOST";
    TUpdateResult result;
    SendUpdateRows(grid, table, vuzOptions(), service, result);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(service.sent.size(), 2u);
    EXPECT_TRUE(result.Protocol.contains(QStringLiteral("Строка 2: запрос не выполнен (код 2)")));
    EXPECT_EQ(result.Protocol.last(),
              QStringLiteral("Обновление прервано: сервер не ответил, отправлено записей: 1"));
}

TEST(ImportUpdate, MissingFollowUpJobIsAnErrorWithItsName) {
    FakeService service;
    TUpdateResult result;
    result.Tasks = listOf({"TASK=Missing%MFN=7%"});
    QString error;
    EXPECT_FALSE(RunUpdateFollowUp(vuzOptions(), service, result, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Missing.gbl в БД VUZ"))) << error.toStdString();
    EXPECT_TRUE(service.followUpJob.empty());
}

// A follow-up line names only the parameters the update job writes, and an
// MFN is a number: a value that adds a part of its own names no record.
TEST(ImportUpdate, AFollowUpLineNamesOnlyWhatTheJobWrites) {
    FakeService service;
    TUpdateResult result;
    result.Tasks = listOf({"TASK=Next%DBN=VUZ%MFN=3%", "TASK=Next%DBN=VUZ%MFN=4%QUERY=\"I=$\"%",
                           "TASK=Next%DBN=VUZ%MFN=5 OR 6%"});
    QString error;
    ASSERT_TRUE(RunUpdateFollowUp(vuzOptions(), service, result, error)) << error.toStdString();
    EXPECT_EQ(service.followUpMfns.Text(), TStringList(listOf({"1", "3"})).Text());
    EXPECT_EQ(result.Protocol.filter(QStringLiteral("Продолжение не выполнено")).size(), 2)
        << result.Protocol.join(u'\n').toStdString();
}

} // namespace
