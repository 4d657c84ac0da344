// The calculation's set-up, the result table's layout, the databases and the
// loop over their records.
#include "provision/CalcKKO.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/BooksState.h"
#include "provision/KKORun.h"
#include "provision/KKOView.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QDir>
#include <QFile>

namespace kko {

namespace {

// The result-table worksheet's file name for the half-year.
std::string worksheetName(std::string name, bool spring) {
    // Any name that starts with !BOKODISC is replaced whole by its half-year variant, whatever
    // follows the prefix: !BOKODISCV.WSS in spring and !BOKODISCO.WSS in autumn.
    if (startsWithNoCase(name, "!BOKODISC"))
        name = std::string("!BOKODISC") + (spring ? "V.WSS" : "O.WSS");
    // A name without .WSS gets an extension. With no dot at all it gets lower-case .wss, so "TAB"
    // becomes "TAB.wss". Otherwise upper-case .WSS goes after the existing extension, so "TAB.X"
    // becomes "TAB.X.WSS".
    if (!containsNoCase(name, ".WSS"))
        name += name.find('.') == std::string::npos ? ".wss" : ".WSS";
    return name;
}

// The title line of worksheet column c (from 1).
int titleLine(int column) {
    return (column - 1) * 10 + 2;
}

} // namespace

// Autumn with the !BOKO worksheet overrides single fields of a default TLayout. Autumn without it
// keeps the default unchanged. A -1 marks a column the layout lacks, which is why CalcKKO checks
// the forecast and annual columns for >= 0 before writing their titles.
TLayout MakeLayout(bool spring, bool boko) {
    TLayout l;
    if (!spring && boko) {
        l.coefSelection = -1;
        l.studentsAll = 5;
        l.coefAll = 6;
        l.reduced = 8;
        l.forecast = 10;
        l.columns = 11;
        l.headerLast = 9;
        l.withCommon = 7;
    } else if (spring && !boko) {
        // The brace lists assign TLayout's members in their declaration order, so a new member or
        // a reordering shifts every value in both lists.
        l = {7, 8, 9, 10, 11, 13, -1, 14, 3, 4, 5, 15, 6, 12};
    } else if (spring && boko) {
        l = {9, 10, -1, 11, 12, 14, -1, 15, 3, 5, 6, 16, 8, 13};
    }
    return l;
}

const TWorkstationSettings &TRun::settings() const {
    return state.Settings;
}

// Protocol lines are written only when tracing is on and the caller gave a protocol list; repeats
// are kept.
void TRun::Protocol(const std::string &line) {
    if (tracing && protocol)
        protocol->Append(line);
}

// Notices are written whether or not tracing is on, but each distinct line only once: a line
// already in the protocol is dropped.
void TRun::Notice(const std::string &line) {
    if (protocol && protocol->IndexOf(line) < 0)
        protocol->Append(line);
}

// A problem is noticed in the protocol, where it appears once, and is also added to the caller's
// no-data list on every occurrence.
void TRun::Problem(const std::string &line) {
    Notice(line);
    if (noDataLines)
        noDataLines->Append(line);
}

} // namespace kko

using namespace kko;

namespace {

// Searches the query again in a further database: the MFNs in portions, the
// brief lines with the provision brief format.
void readDatabaseRecords(TRun &run, TProvisionState &provision) {
    // Both lists are cleared first, so a failed search leaves this database with no records and
    // the record loop does nothing for it.
    provision.Records.Clear();
    provision.BriefLines.Clear();
    TStringList answer;
    // The first request asks for no records, only the count: answer[0] is the return code and
    // answer[1] the number of hits.
    if (RequestSearch(run.database, run.linkQuery, 0, 0, "mfn", answer) != 1 || answer[0] != "0")
        return;
    const int total = StrToIntOrZero(answer[1]);
    int portion = run.settings().Int(Key("MaxSchPortion"));
    // A portion setting of 0 or below makes one portion larger than the whole hit count.
    if (portion <= 0)
        portion = total + 1;
    // Ceiling division, used only for the progress: 2500 hits in portions of 1000 give 3 portions.
    const int portions = total / portion + (total % portion ? 1 : 0);
    const std::string brief = "@" + run.settings().Text(Key("BriefPftKO"));
    // first is the 1-based number of the portion's first hit, and p counts portions for the
    // progress.
    for (int p = 0, first = 1; first <= total; ++p, first += portion) {
        if (RequestSearch(run.database, run.linkQuery, portion, first, "mfn", answer) != 1 ||
            answer[0] != "0")
            break;
        TStringList mfns;
        mfns.Append(std::to_string(answer.Count() - 2));
        for (int i = 2; i < answer.Count(); ++i) {
            const int mfn = answer.Objects(i);
            provision.Records.AddObject(std::to_string(mfn), mfn);
            mfns.AddObject(std::to_string(mfn), mfn);
        }
        TStringList lines;
        // A failed format request leaves Records filled but BriefLines without this portion's
        // lines; briefLine then finds no line by MFN and returns an empty text.
        if (RequestFormatRecords(run.database, mfns, brief, lines) == 1 && lines[0] == "0")
            for (int i = 1; i < lines.Count(); ++i) {
                TStringList text;
                text.SetText(DecodeLineBreaks(lines[i]));
                // Only the first line of each record's decoded output is kept, with the record's
                // MFN as its object.
                provision.BriefLines.AddObject(text[0], lines.Objects(i));
            }
        // The progress moves once per portion: with 3 portions it shows 33, 66 and then 100.
        if (run.progress && portions > 0)
            run.progress->SetProgress((p + 1) * 100 / portions);
    }
}

// The brief line of a record, by its MFN when the lines carry MFNs.
std::string briefLine(const TProvisionState &provision, int index, int mfn) {
    // Fast path: the line at the same index is taken when it carries this MFN or no MFN at all
    // (object 0). Otherwise the line is looked up by MFN, and an empty text is returned when none
    // is found.
    if (provision.BriefLines.Objects(index) == mfn || provision.BriefLines.Objects(index) == 0)
        return provision.BriefLines[index];
    const int at = provision.BriefLines.IndexOfObject(mfn);
    return at >= 0 ? provision.BriefLines[at] : std::string();
}

void processMessages(TRun &run) {
    if (run.view)
        run.view->ProcessMessages();
}

bool interrupted(TRun &run) {
    // The interruption sticks: once the shared stop flag has been seen, run.interrupted stays true
    // even if the flag is lowered, and the database loop stops as well.
    if (run.state.CalculationInterrupt != 0)
        run.interrupted = true;
    return run.interrupted;
}

} // namespace

bool KKOTracingOn(const TBooksState &state, bool withDebug) {
    // show_glob_task alone turns tracing on. DebugKKO counts only with withDebug and only as a
    // non-zero number; an absent or non-numeric value reads as 0.
    if (state.Settings.On(Key("show_glob_task")))
        return true;
    return withDebug &&
           StrToIntOrZero(WorkstationIni().ReadString("PRIVATE", "DebugKKO", "0")) != 0;
}

void WriteKKOTrace(const std::string &fileName, const TStringList &lines) {
    const QString folder = WorkFolder();
    // The work folder is created when missing, so the save does not depend on it already existing.
    QDir().mkpath(folder);
    lines.SaveToFile(QFile::encodeName(folder + AnsiToWide(fileName)).toStdString());
}

TKKOEngine::TKKOEngine(TBooksState &state, TKKOView *view) : state_(state), view_(view) {}

TKKOEngine::~TKKOEngine() = default;

void TKKOEngine::CalcKKO(const std::string &selectionValue, const TSearchQuery &linkQuery,
                         bool severalDatabases, bool storeMode, int targetTag, int historyTag,
                         const std::string &yearStamp, bool actualize, const std::string &specMode,
                         const std::string &vidFlag, const std::string &foFlag,
                         const std::string &semFlag, const std::string &specFlag,
                         const std::string &naprFlag, const std::string &fakFlag,
                         const std::string &grFlag, const std::string &literatureType,
                         const std::string &extraFlag, TStringList *noDataLines,
                         TKKOProgress *progressBar, TStringList &protocol, bool collectKeys,
                         std::string &halfYearOut) {
    // TRun carries the whole run's state into the per-record steps. StoredNotes and FailedCounts
    // are passed by pointer, so those steps add to the engine's own fields.
    TRun run(state_, view_, Table, Selection);
    const TWorkstationSettings &s = state_.Settings;
    TProvisionState &provision = state_.Provision;
    run.linkQuery = linkQuery;
    run.storeMode = storeMode;
    run.targetTag = targetTag;
    run.historyTag = historyTag;
    run.yearStamp = yearStamp;
    run.actualize = actualize;
    run.specMode = specMode;
    run.flags = {vidFlag, foFlag, semFlag, specFlag, naprFlag, fakFlag, grFlag};
    run.literatureType = literatureType;
    run.extraFlag = extraFlag;
    run.noDataLines = noDataLines;
    run.progress = progressBar;
    run.protocol = &protocol;
    run.collectKeys = collectKeys;
    run.storedNotes = &StoredNotes;
    run.failedCounts = &FailedCounts;
    run.today = Today;
    // Passing true makes the engine's tracing also honour DebugKKO.
    run.tracing = KKOTracingOn(state_, true);
    run.showNoCurrentSem = s.On(Key("ShowNoCurrentSem"));
    run.semesterCounting = StrToIntOrZero(s.Text(Key("SemInKKO"))) != 0;
    run.accessRdr = s.On(Key("AccessRDR"));
    run.filterInKO = s.On(Key("FiltrRdrInKO"));
    run.noBriefKont = s.On(Key("NoBriefKontNoRdr"));
    run.kkoNozo = s.On(Key("KkoNOZO"));
    run.totalStudBook = s.On(Key("TotalStudBook"));
    run.analogElRes = s.Text(Key("AnalogElRes"));
    run.statusYesKo = s.Text(Key("StatusYesKo"));
    run.textElecRes = AnsiToUtf8Text(s.Text(Key("TextElecRes")));
    run.funds = state_.CategoryDelimiters;
    // This is only the first database; the database loop replaces it for each database in turn.
    run.database = Selection.Database.empty() ? state_.Pane(kLinkPane).DbName : Selection.Database;

    // Set-up.
    if (view_)
        view_->ShowMfnLabel({});
    // The running counter raised here is lowered on both exits: the early return when the
    // worksheet is missing, and the end of the run.
    state_.ProvisionCounters[kCalculationRunning] = 1;
    // A stored value is the record's own, whatever branch the link pane shows.
    run.branchCode = storeMode ? std::string() : provision.BranchCode;
    // Branch mode is 0 with no branch, 1 for "!" and 2 for a named branch. Mode 2, or a run
    // without reader access, takes the Sch_Stud_VUZ student format.
    run.branchMode = run.branchCode.empty() ? 0 : (run.branchCode == "!" ? 1 : 2);
    run.studentFormat = !run.accessRdr || run.branchMode == 2 ? s.Text(Key("Sch_Stud_VUZ"))
                                                              : s.Text(Key("Sch_Stud_RDR"));
    {
        std::string upper = UpperCaseUtf8(selectionValue);
        // Only leading spaces are removed; a value of nothing but spaces becomes empty.
        upper.erase(0, upper.find_first_not_of(' ') == std::string::npos
                           ? upper.size()
                           : upper.find_first_not_of(' '));
        run.selectionValue = upper;
    }
    run.halfYear = GetHalfYearCode(Today);
    halfYearOut = run.halfYear;
    state_.HalfYearCode = run.halfYear;

    // Only show mode needs the worksheet, because it defines the result table's columns; without
    // it the run stops before reading any record.
    if (!storeMode) {
        state_.CurrentPane = kLinkPane;
        const std::string name = worksheetName(Selection.TableWorksheet, run.spring());
        TStringList lines;
        GetServerTextFile("10", run.database, name, lines);
        QStringList maskRow;
        if (lines.IsEmpty() || !SetKKOTableColumns(lines, Table, maskRow)) {
            msgbox::show({MessageTable().Message(140),
                          MessageTable().Message(313) + QStringLiteral(" ") + AnsiToWide(name),
                          msgbox::Warning, msgbox::Ok, msgbox::Ok});
            if (view_)
                view_->HideMfnLabel();
            state_.ProvisionCounters[kCalculationRunning] = 0;
            return;
        }
        if (view_)
            view_->SetMaskRow(maskRow);
        // The !BOKO layout is chosen only for a name that is exactly !BOKO.WSS in ASCII upper
        // case.
        run.bokoWorksheet = asciiUpperCase(name) == "!BOKO.WSS";
        run.disciplineWorksheet = startsWithNoCase(name, "!BOKODISC");
        // Store mode leaves TableWorksheetLines as it was, and the title code below reads it only
        // in show mode.
        TableWorksheetLines = lines;
    }
    {
        // The student-query format, read now into the file cache where its runs find it.
        std::string file = run.studentFormat;
        // The same extension rule as for worksheets: .pft is added only when the name has no dot.
        if (file.find('.') == std::string::npos)
            file += ".pft";
        TStringList lines;
        GetServerTextFile("10", run.database, file, lines);
        // A missing student format is only noted in the protocol; the run goes on.
        if (lines.IsEmpty())
            run.Notice(Utf8ToAnsiText("Не найден формат ") + file + Utf8ToAnsiText(" (БД ") +
                       run.database + ")");
    }
    ElectroFormat(state_, run.database);
    if (!storeMode) {
        // While rows are filled, the table keeps only its title row, with no fixed rows; the fixed
        // row is restored after the loops.
        Table.SetRowCount(1);
        Table.SetFixedRows(0);
        if (view_)
            view_->ShowTotalsPanel(true);
        state_.CalculationInterrupt = 0;
        if (progressBar)
            progressBar->PlaceProgress(true);
    } else if (progressBar) {
        // A run with its own progress display starts with the stop flag lowered.
        state_.CalculationInterrupt = 0;
        progressBar->PlaceProgress(false);
    }
    if (view_)
        view_->SetHeaderSection(2, QStringLiteral("Весенний семестр"));

    // The column layout and the titles of show mode.
    run.layout = MakeLayout(run.spring(), run.bokoWorksheet);
    const TLayout &l = run.layout;
    if (!storeMode) {
        const int worksheetColumns = StrToIntOrZero(TableWorksheetLines[0]);
        // The table is widened to the layout's columns but never narrowed below what the worksheet
        // set.
        Table.SetColCount(std::max(Table.ColCount(), l.columns));
        Table.SetCell(l.reduced, 0,
                      run.spring() ? QStringLiteral("Приведенное ККО")
                                   : QStringLiteral("Приведенный ККО"));
        // The worksheet copy gets one fixed title for the reduced column in either half-year,
        // while the table cell's wording depends on the half-year.
        TableWorksheetLines.Put(titleLine(l.reduced), Utf8ToAnsiText("Приведенный ККО"));
        if (l.forecast >= 0)
            Table.SetCell(l.forecast, 0,
                          run.bokoWorksheet ? QStringLiteral("КО-прогноз")
                                            : AnsiToWide(TableWorksheetLines[titleLine(17)]));
        if (l.annual >= 0)
            Table.SetCell(l.annual, 0,
                          AnsiToWide(TableWorksheetLines[titleLine(worksheetColumns)]));
        if (view_) {
            QString label = run.spring() ? QStringLiteral(" - Данные для весеннего семестра")
                                         : QStringLiteral(" - Данные для осеннего семестра");
            // A literature type replaces the half-year label rather than adding to it.
            if (literatureType == "O")
                label = QStringLiteral("  Для основной литературы");
            else if (literatureType == "D")
                label = QStringLiteral("  Для дополнительной литературы");
            view_->SetHalfYearLabel(label);
        }
    }

    // The databases: the link pane's first, then the run's further ones.
    TStringList databases;
    databases.Append(run.database);
    // A further database is skipped when it equals the link database in either ASCII or cp1251
    // upper case, so the first database is never run twice.
    if (severalDatabases)
        for (const auto &item : provision.RunDatabases)
            if (asciiUpperCase(item.text) != asciiUpperCase(run.database) &&
                cp1251UpperCase(item.text) != cp1251UpperCase(run.database)) {
                databases.Append(item.text);
                run.additionalDatabases.Append(item.text);
            }
    if (!storeMode)
        provision.TableDatabases = databases;

    for (int d = 0; d < databases.Count() && !run.interrupted; ++d) {
        run.database = databases[d];
        // The student format of this database: what its own text writes into
        // the queries it makes, against which each of its lines is checked.
        run.studentShape =
            FormatQueryShape(PrepareFormatText(run.database, "@" + run.studentFormat));
        // databaseIndex is 1-based, and the row colour alternates between the selection's two
        // colours from one database to the next.
        run.databaseIndex = d + 1;
        run.rowColour = Selection.RowColours[static_cast<std::size_t>(d % 2)];
        run.Protocol(Utf8ToAnsiText("База данных: ") + run.database);
        run.Protocol(Utf8ToAnsiText("В поле: ") + std::to_string(targetTag));
        // The first database uses the records already in Provision.Records. Every later one is
        // searched again with the link query, which replaces Records and BriefLines.
        if (d > 0)
            readDatabaseRecords(run, provision);
        run.Protocol("V-" + vidFlag + "," + "O-" + foFlag + "," + "F-" + semFlag + "," + "C-" +
                     specFlag + "," + "N-" + naprFlag + "," + "A-" + fakFlag);
        if (view_)
            view_->ShowTotalsPanel(!storeMode);
        if (progressBar)
            progressBar->PlaceProgress(!storeMode);
        const int count = provision.Records.Count();
        run.recordsListed += count;
        for (int i = 0; i < count; ++i) {
            // Only with a visible progress bar are events handled and the stop flag checked before
            // each record.
            if (progressBar && progressBar->ProgressVisible()) {
                processMessages(run);
                if (interrupted(run))
                    break;
                progressBar->SetProgress((i + 1) * 100 / count);
            }
            const int mfn = provision.Records.Objects(i);
            // Entries without a positive MFN are skipped.
            if (mfn <= 0)
                continue;
            TRecordData data;
            data.Mfn = mfn;
            data.Brief = briefLine(provision, i, mfn);
            if (view_)
                view_->ShowMfnLabel(QStringLiteral("MFN: ") + QString::number(mfn));
            // Each step runs only when the one before it returned true, so a record that fails an
            // early step gets no rows.
            if (ReadAndClassify(run, data) && CountCopies(run, data) && FindStudents(run, data))
                MakeRowsAndOccurrences(run, data);
            // In show mode the view is refreshed after every record.
            if (!storeMode && view_)
                view_->TableChanged(Table);
            processMessages(run);
            if (interrupted(run))
                break;
        }
    }

    // The end of the loops: totals in show mode, then the clean-up.
    if (progressBar)
        progressBar->HideProgress();
    if (view_)
        view_->HideStopButton();
    // Totals are made only in show mode and only when the run was not interrupted; an interrupted
    // run keeps its partial rows without totals.
    if (!run.interrupted && !storeMode)
        MakeTotals(run);
    if (progressBar)
        progressBar->HideProgress();
    // The title row is fixed again in both modes.
    Table.SetFixedRows(1);
    state_.ProvisionCounters[kCalculationRunning] = 0;
    if (!storeMode && view_)
        view_->TableChanged(Table);
    if (view_)
        view_->HideMfnLabel();
}
