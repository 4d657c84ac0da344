/*
 * Runs one report through a single ReportRun object. run saves the pane databases and builds the
 * query, then checks the table, the HTML builder, multi-value rows, the output file and whether
 * the query finds records, stopping at the first that fails. It then reads the further databases
 * and produces an HTML table through an engine builder, or an RTF table from a statistics template
 * or the server. An RTF run may first recompute provision values, which appends a grouping
 * subfield to the parameters the table request reads. Every path ends in the same closing steps of
 * run, which reopen any pane whose database changed.
 */
#include "ReportRun.h"

#include "ProgrammeData.h"
#include "ReportOutput.h"
#include "StatTemplates.h"
#include "WorkPrep.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QDate>
#include <QTextDocument>

namespace {

QString runCaption(int n) {
    return MessageCaption(n, false);
}

std::string upperName(const std::string &text) {
    return cp1251UpperCase(text);
}

// The HTML tables and the builder each goes to.
bool htmlKind(const std::string &table, THtmlTableKind &kind) {
    // Only tables that IsHtmlTable accepts get a kind: "kostatfak" in any case goes to Faculty,
    // "KOSTATDISC" to Discipline, and every other HTML table to Speciality.
    if (!IsHtmlTable(table))
        return false;
    const std::string name = upperName(table);
    kind = name == "KOSTATDISC"  ? THtmlTableKind::Discipline
           : name == "KOSTATFAK" ? THtmlTableKind::Faculty
                                 : THtmlTableKind::Speciality;
    return true;
}

// Whether the query finds anything in the database (the number of hits only).
bool findsRecords(const std::string &database, const TSearchQuery &query) {
    TStringList answer;
    // Success needs return code 1, at least two answer lines and a second line whose number is
    // above 0.
    return RequestSearch(database, query, 0, 0, "mfn", answer) == 1 && answer.Count() > 1 &&
           StrToIntOrZero(answer[1]) > 0;
}

THtmlTableRequest htmlRequest(const TReportRunNode &node, const TReportQuery &q,
                              THtmlTableKind kind) {
    THtmlTableRequest r;
    r.Kind = kind;
    // The name is upper-cased before the page test, so "kopart1" selects section 1 too.
    r.Table = upperName(node.Rec.Table);
    r.Database = node.Rec.Database;
    r.SearchExpression = q.SearchExpression;
    r.SelectionQuery = q.SelectionQuery;
    r.ContingentQuery = q.ContingentQuery;
    r.DisciplineQuery = q.DisciplineQuery;
    r.SlotString = q.SlotString;
    r.Parameters = q.Parameters;
    r.Title = node.Rec.Title;
    // The speciality table's page; its options follow from the settings.
    if (r.Table == "KOPART1")
        r.Mode = kSpecTableSection1;
    else if (r.Table == "KOPART11")
        r.Mode = kSpecTableSection11;
    else if (r.Table == "KOPART4")
        r.Mode = kSpecTableSection4;
    else if (r.Table == "KOPART2")
        r.Mode = kSpecTableSection2;
    else if (r.Table == "KOSTATSPEC")
        r.Title.clear();
    // Number is read from subfield "7" of the parameters, the same subfield
    // ReadAdditionalDatabases uses as its count; it starts at 0.
    int number = 0;
    tryStrToInt(GetSubfieldMy(q.Parameters, "7"), number);
    r.Number = number;
    return r;
}

// One object per run. It holds references to the caller's state, engines, node and host, so it
// must not outlive the RunReport call.
class ReportRun {
public:
    ReportRun(TBooksState &state, const TReportEngines &engines, const TReportRunNode &node,
              TReportRunHost &host)
        : state_(state), s_(state.Settings), engines_(engines), node_(node), host_(host) {}

    TReportRunResult run(const TReportQueryInput &input);

private:
    bool chooseFile(bool html);
    void runHtml(THtmlTableKind kind);
    void runRtf();
    void recomputeProvision();
    std::string serverTable(std::string &database, TSearchQuery &query);
    void offerToOpen();
    void restorePanes();

    TBooksState &state_;
    TWorkstationSettings &s_;
    const TReportEngines &engines_;
    const TReportRunNode &node_;
    TReportRunHost &host_;
    TReportRunResult result_;
    std::unique_ptr<TReportOutputFile> output_;
    // The pane databases and the left key cell as they were when run started; restorePanes
    // compares against them.
    std::string leftDatabase_;
    std::string linkDatabase_;
    std::string leftKeyCell_;
};

bool ReportRun::chooseFile(bool html) {
    // Loops until a writable file is chosen or the dialog is cancelled; an unwritable choice shows
    // a message, opens the dialog again and replaces output_.
    for (;;) {
        const QString name = host_.ChooseOutputFile(html);
        if (name.isEmpty())
            return false;
        output_ = std::make_unique<TReportOutputFile>(name);
        if (output_->Writable())
            return true;
        msgbox::information(runCaption(138), MessageTable().Message(568));
    }
}

void ReportRun::runHtml(THtmlTableKind kind) {
    THtmlTableRequest request = htmlRequest(node_, result_.Query, kind);
    request.OutputFile = output_->ChosenFile();
    request.StopFlag = host_.StopFlag();
    request.Progress = host_.Progress();
    TStringList notes;
    request.Notes = &notes;
    // Only the speciality builder gets the stop button, though the flag is passed to every
    // builder.
    const bool stoppable = kind == THtmlTableKind::Speciality;
    if (stoppable)
        host_.ShowStopButton(true);
    const bool written = engines_.Builder(kind)->Build(request);
    if (stoppable)
        host_.ShowStopButton(false);
    // What the table counted otherwise than the records say is named.
    if (!notes.IsEmpty())
        host_.ShowProtocol(QStringLiteral("Таблица ") + AnsiToWide(request.Table) +
                               QStringLiteral(": замечания по данным"),
                           notes);
    // result_.File is set only when the builder reports success, so run skips offerToOpen
    // otherwise.
    if (written)
        result_.File = output_->ChosenFile();
}

void ReportRun::recomputeProvision() {
    // Without a provision engine the user is told, and the table is built from the stored values;
    // the run goes on.
    if (!engines_.ProvisionCalc) {
        msgbox::information(runCaption(138),
                            QStringLiteral("Пересчет коэффициентов книгообеспеченности пока не "
                                           "выполняется: таблица строится по сохраненным "
                                           "значениям."));
        return;
    }
    state_.LiteratureType.clear();
    TProvisionStoreRequest request;
    request.Database = node_.Rec.Database;
    request.Query = EffectiveQuery(result_.Query);
    // No hits, or a failed search, ends the recompute silently, and the parameters then get no
    // grouping subfield.
    if (SearchAllPortions(request.Database, request.Query, s_.Int(Key("MaxSchPortion")), 1, "mfn",
                          request.Hits) <= 0)
        return;
    request.SeveralDatabases = state_.SeveralDatabases;
    // The stamp is the current four-digit year.
    request.YearStamp = QDate::currentDate().toString(QStringLiteral("yyyy")).toStdString();
    request.Progress = host_.Progress();
    TStringList noData;
    request.NoDataLines = &noData;
    // The progress object may be null; when present, Start and Finish bracket the store call.
    if (request.Progress)
        request.Progress->Start();
    const std::string halfYear = engines_.ProvisionCalc->StoreForReport(request);
    if (request.Progress)
        request.Progress->Finish();
    // The table shows these records with their old values: the user is told which.
    if (!noData.IsEmpty())
        host_.ShowProtocol(QStringLiteral("Пересчет ККО: значения не изменены"), noData);
    // An empty half-year keeps the previous HalfYearCode.
    if (!halfYear.empty())
        state_.HalfYearCode = halfYear;
    // The grouping goes in as subfield "=" after the query was built, e.g. "^=виду
    // обучения,факультету", so only the RTF table request sees it.
    const std::string grouping = ProvisionGroupingText(state_);
    if (!grouping.empty())
        result_.Query.Parameters += "^=" + grouping;
}

// The server's table; the RTF text, empty when there is none (its message shown).
std::string ReportRun::serverTable(std::string &database, TSearchQuery &query) {
    // The server's name for the table: "@" plus the upper-cased name, e.g. "kopart1" becomes
    // "@KOPART1".
    const std::string table = "@" + upperName(node_.Rec.Table);
    // database and query are references: with further databases they are switched to the work
    // database and its run key, and the caller's copies change too.
    if (!state_.AdditionalDatabases.IsEmpty()) {
        TWorkPrepRequest prep;
        prep.Table = node_.Rec.Table;
        prep.Database = database;
        prep.Query = query;
        prep.Parameters = result_.Query.Parameters;
        prep.AdditionalDatabases = state_.AdditionalDatabases;
        prep.WorkDatabase = s_.Text(Key("DbnWork"));
        prep.Trace = s_.On(Key("show_glob_task"));
        prep.Progress = host_.Progress();
        // The records stay in the work database, whatever the answer below.
        const TWorkPrepResult prepared = PrepareWorkDatabase(prep);
        if (!prepared.Refused.Ok()) {
            msgbox::warning(runCaption(140), ValueRefusalText(prepared.Refused, false));
            return {};
        }
        const std::string workKey = prepared.RunKey;
        // The user may stop after the preparation; the run then ends without a file.
        if (msgbox::question(runCaption(138), QString::fromUtf8(kWorkReadyQuestion)) != msgbox::Yes)
            return {};
        // An empty run key leaves the node's database and query in place.
        if (!workKey.empty()) {
            database = prep.WorkDatabase;
            query = SearchTerm({}, workKey);
        }
    }
    host_.BringToFront();
    TStringList answer;
    TStringList selection;
    for (int i = 0; i < 3; ++i)
        selection.Append("0");
    const int code =
        RequestTableOutput(database, table, EncodeLineBreaks("\r\n\r\n"), result_.Query.Parameters,
                           query, 0, 0, {}, selection, answer);
    if (code != 1) {
        msgbox::information(runCaption(140), QStringLiteral("Неудача при формировании таблицы ") +
                                                 AnsiToWide(table));
        return {};
    }
    // The first answer line may report an empty search or an empty sort result; otherwise it must
    // begin an RTF text.
    if (answer[0] == "ERROR_SEARCH_RESULT_EMPTY") {
        msgbox::information(runCaption(138), MessageTable().Message(300));
        return {};
    }
    if (answer[0] == "ERROR_SORT_RESULT_EMPTY") {
        msgbox::information(runCaption(138), QStringLiteral("Пустой результат сортировки"));
        return {};
    }
    // A return code in place of the table is a failure, not a file to save.
    if (!IsRtfAnswer(answer[0])) {
        msgbox::information(runCaption(138), MessageTable().Message(571) + QStringLiteral(" (") +
                                                 utf8ToWide(answer[0]) + QStringLiteral(")"));
        return {};
    }
    // The answer lines are joined with CRLF into one RTF text.
    return answer.Join("\r\n");
}

void ReportRun::runRtf() {
    // The recompute runs first, so its grouping subfield is in the parameters before the template
    // or the server request reads them.
    if (result_.Query.Provision)
        recomputeProvision();
    QTextDocument *print = host_.PrintDocument();
    print->clear();
    std::string database = node_.Rec.Database;
    TSearchQuery query = EffectiveQuery(result_.Query);

    std::string rtf;
    TStringList smf;
    // A .smf file for the table from the node database's folder selects the statistics template;
    // without one the server builds the table.
    GetServerTextFile("10", database, node_.Rec.Table + ".smf", smf);
    if (!smf.IsEmpty()) {
        TSmfRequest request;
        request.Table = node_.Rec.Table;
        request.Database = database;
        request.ReportQuery = query;
        request.Parameters = result_.Query.Parameters;
        request.WorkDatabase = s_.Text(Key("DbnWork"));
        request.Trace = s_.On(Key("DebugSumForm"));
        request.Progress = host_.Progress();
        rtf = BuildSmfReport(request).Rtf;
    } else {
        rtf = serverTable(database, query);
    }
    // Each failure above has already shown its own message; no file is written and result_.File
    // stays empty.
    if (rtf.empty())
        return;
    // The RTF is loaded into the hidden document and written out again, so both the saved file and
    // result_.Rtf hold the project writer's output.
    readRtf(utf8ToWide(rtf), print);
    result_.Rtf = writeRtf(print);
    if (SaveRtfReport(result_.Rtf, *output_))
        result_.File = output_->ChosenFile();
    else
        msgbox::error(runCaption(140), FileNotWrittenText(output_->ChosenFile()));
}

void ReportRun::offerToOpen() {
    host_.BringToFront();
    const QString text = MessageTable().Message(569) + QStringLiteral("  ") + result_.File +
                         QStringLiteral("  ") + MessageTable().Message(570);
    if (msgbox::question(runCaption(138), text) == msgbox::Yes)
        host_.OpenFile(result_.File);
}

void ReportRun::restorePanes() {
    // The link pane is handled first and the left pane last, so when both are reopened CurrentPane
    // ends at the left pane; a pane whose database did not change is left alone.
    if (state_.Pane(kLinkPane).DbName != linkDatabase_) {
        state_.CurrentPane = kLinkPane;
        OpenPaneDatabase(state_, linkDatabase_);
        host_.PaneReopened(kLinkPane, {});
    }
    if (state_.Pane(kLeftPane).DbName != leftDatabase_) {
        state_.CurrentPane = kLeftPane;
        OpenPaneDatabase(state_, leftDatabase_);
        // Only the left pane gets the saved key cell back.
        host_.PaneReopened(kLeftPane, leftKeyCell_);
    }
}

TReportRunResult ReportRun::run(const TReportQueryInput &input) {
    host_.SetBusy(true);
    // These are saved before any step can switch a pane.
    leftDatabase_ = state_.Pane(kLeftPane).DbName;
    linkDatabase_ = state_.Pane(kLinkPane).DbName;
    leftKeyCell_ = host_.LeftPaneKeyCell();
    // Reset on each run; only ReadAdditionalDatabases turns it on again.
    state_.SeveralDatabases = false;

    THtmlTableKind kind = THtmlTableKind::Speciality;
    const bool html = htmlKind(node_.Rec.Table, kind);
    // Checks in order: no table, missing HTML builder, a second multi-value row, a cancelled file
    // dialog, a query without hits. Each one ends at the shared closing steps.
    if (node_.Rec.Table.empty()) {
        msgbox::error(MessageCaption(140), QString::fromUtf8(kNoTableMessage));
    } else if (html && !engines_.Builder(kind)) {
        msgbox::information(runCaption(138),
                            QStringLiteral("Таблица ") + AnsiToWide(node_.Rec.Table) +
                                QStringLiteral(" (HTML) в этой версии еще не формируется."));
    } else {
        result_.Query = BuildReportQuery(s_, input);
        const TReportQuery &q = result_.Query;
        if (q.TwoMultipleRows) {
            msgbox::warning(runCaption(138), QString::fromUtf8(kTwoMultipleRowsMessage));
        } else {
            // These settings are written before the file dialog, so they stay changed even if the
            // user cancels.
            s_.SetInt(Key("ModeSpecNapr"), q.SpecialityByDirection ? 1 : 0);
            s_.SetOn(Key("ShoeDebug"), q.Diagnostics);
            if (chooseFile(html)) {
                const TSearchQuery &query = EffectiveQuery(q);
                // An empty query skips this check and goes straight to the table.
                if (!query.IsEmpty() && !findsRecords(node_.Rec.Database, query)) {
                    msgbox::warning(runCaption(140),
                                    QStringLiteral("В БД ") + AnsiToWide(node_.Rec.Database) +
                                        QStringLiteral(" нет результатов поиска по запросу ") +
                                        utf8ToWide(query.Text()));
                } else {
                    host_.ClearBottomCaption();
                    // The return value is ignored: a named menu that gives no databases has shown
                    // its warning, and the run continues.
                    ReadAdditionalDatabases(state_, q.Parameters);
                    if (html)
                        runHtml(kind);
                    else
                        runRtf();
                    if (!result_.File.isEmpty())
                        offerToOpen();
                }
            }
        }
    }
    // The returned query has no selection query, whichever path was taken.
    result_.Query.SelectionQuery.Clear();
    host_.SetBusy(false);
    host_.ClearBottomCaption();
    restorePanes();
    return result_;
}

} // namespace

TReportRunResult RunReport(TBooksState &state, const TReportEngines &engines,
                           const TReportRunNode &node, const TReportQueryInput &input,
                           TReportRunHost &host) {
    return ReportRun(state, engines, node, host).run(input);
}

std::string ProvisionGroupingText(const TBooksState &state) {
    const TWorkstationSettings &s = state.Settings;
    std::string text;
    // Each word whose switch is on is added, with a comma before all but the first; e.g. only
    // FOInKKO and SemInKKO at "1" give "форме обучения,семестру", and no switch gives "".
    const auto add = [&text](bool on, const std::string &word) {
        if (!on)
            return;
        if (!text.empty())
            text += ',';
        text += word;
    };
    add(s.Text(Key("VidInKKO")) == "1", "виду обучения");
    add(s.Text(Key("FOInKKO")) == "1", "форме обучения");
    add(s.Text(Key("FakInKKO")) == "1", "факультету");
    add(s.Text(Key("SpecInKKO")) == "1", AnsiToUtf8Text(s.Text(Key("po-spec-prof"))));
    add(s.Text(Key("NaprInKKO")) == "1", "направлению");
    add(s.Text(Key("SemInKKO")) == "1", "семестру");
    return text;
}

bool ReadAdditionalDatabases(TBooksState &state, const std::string &parameters) {
    TStringList &databases = state.AdditionalDatabases;
    int count = 0;
    // A missing, non-numeric or non-positive subfield "7" empties the list and counts as success.
    if (!tryStrToInt(GetSubfieldMy(parameters, "7"), count) || count <= 0) {
        databases.Clear();
        return true;
    }
    // The "@" subfield is UTF-8 in the parameters and is converted to code page 1251 for use as a
    // file name.
    std::string menu = Utf8ToAnsiText(GetSubfieldMy(parameters, "@"));
    if (menu.empty())
        menu = state.Settings.Text(Key("AddDbnListName"));
    bool read = true;
    // Without a menu the databases ticked beside the link pane stay.
    if (!menu.empty()) {
        databases.Clear();
        // A name without a dot gets ".mnu" added: "addlist" becomes "addlist.mnu".
        if (menu.find('.') == std::string::npos)
            menu += ".mnu";
        TStringList lines;
        GetServerTextFile("10", state.Settings.Text(Key("NameVUZ")), menu, lines);
        for (int i = 0; i < lines.Count(); i += 2) {
            if (lines[i].rfind("*****", 0) == 0)
                break;
            databases.Append(lines[i]);
        }
        if (databases.IsEmpty()) {
            msgbox::warning(runCaption(140), MessageTable().Message(139) + QStringLiteral(" ") +
                                                 AnsiToWide(menu) + QStringLiteral("!"));
            read = false;
        }
    }
    // This also holds for a list kept from the link pane when no menu was named.
    if (!databases.IsEmpty())
        state.SeveralDatabases = true;
    return read;
}
