#include "main/RecordEditing.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "format/FormatRunner.h"
#include "main/ChosenRecords.h"
#include "main/GridAccess.h"
#include "main/PaneViewer.h"
#include "main/RecordMarks.h"
#include "main/Subsystems.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <functional>
#include <set>
#include <utility>

namespace {

bool sameDatabase(const std::string &a, const std::string &b) {
    return cp1251UpperCase(a) == cp1251UpperCase(b);
}

void appendMfns(TStringList &mfns, const TIntList &marked) {
    for (int i = 0; i < marked.Count(); ++i)
        mfns.Append(std::to_string(marked.Get(i)));
}

// The database of a link table row: column 8's object is one more than its
// index in the table's database list; 0 or out of range is the pane's own.
std::string rowDatabase(const TBooksState &state, const TGridAccess &grid, int row) {
    const TStringList &databases = state.Provision.TableDatabases;
    const int index = grid.Objects(8, row) - 1;
    return index >= 0 && index < databases.Count() ? databases[index]
                                                   : state.CurrentPaneRecord().DbName;
}

// The database of the first marked link table row of the MFN.
std::string editRowDatabase(const TBooksState &state, const TGridAccess *grid, int mfn) {
    if (grid)
        for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
            if (!grid->Cells(0, row).isEmpty() && grid->Objects(0, row) == mfn)
                return rowDatabase(state, *grid, row);
    return state.CurrentPaneRecord().DbName;
}

// Every record row of a link table (the all-marked flag standing for rows
// select all did not mark) appended once per record: in mode 1 with its row's
// database, a row whose database is unknown left out.
void appendAllTableRecords(TViewerLists &lists, const TGridAccess &grid, bool withDatabases,
                           const std::function<std::string(int)> &rowDatabaseOf) {
    std::set<std::pair<int, std::string>> taken;
    for (const int row : AllMarkedLinkRows(grid)) {
        const int mfn = grid.Objects(0, row);
        const std::string database = withDatabases ? rowDatabaseOf(row) : std::string();
        if (withDatabases && database.empty())
            continue;
        if (!taken.insert({mfn, cp1251UpperCase(database)}).second)
            continue;
        lists.EditMfns.Append(std::to_string(mfn));
        if (withDatabases)
            lists.EditDatabases.Append(database);
    }
}

} // namespace

int CollectEditRecords(TBooksState &state, int pane, const TEditPaneGrids &grids) {
    TViewerLists &lists = state.Viewer;
    lists.EditedRecords.Clear();
    lists.EditMfns.Clear();
    lists.EditDatabases.Clear();
    state.CurrentPane = pane;
    const TGridAccess *current = grids.FirstGridShown ? grids.FirstGrid : grids.ShownGrid;
    std::string prefix;
    TSearchQuery query;
    TIntList marked;
    int allMarked = 0;
    int mode = 0;
    if (pane == kRightPane && !state.RightMarkedRecords.IsEmpty()) {
        lists.EditMfns = state.RightMarkedRecords;
    } else if (pane == kLeftPane || pane == kRightPane) {
        const TPaneMarks &marks = state.Marks[static_cast<std::size_t>(pane)];
        prefix = pane == kLeftPane ? state.Views.LeftPrefix : state.Views.RightPrefix;
        query = marks.MarkedTermQuery;
        marked = marks.MarkedMfns;
        allMarked = marks.AllMarked;
    } else {
        const TLinkPaneState &link = state.Link;
        query = link.Query;
        marked = grids.FirstGridShown ? link.BriefMarkedMfns : state.Marks[kLinkPane].MarkedMfns;
        allMarked = state.Marks[kLinkPane].AllMarked;
        // With every record of the table marked the current row is no choice.
        const bool tableAllMarked = allMarked != 0 && !grids.FirstGridShown && grids.ShownGrid;
        if (query.IsEmpty() && marked.Count() == 0 && current && !tableAllMarked) {
            const int mfn = CurrentRowMfn(*current);
            if (mfn > 0)
                marked.Add(mfn);
        }
        // The database each branch edits a table row's record in (empty: unknown).
        std::function<std::string(int)> tableRowDatabase = [&state](int) {
            return state.CurrentPaneRecord().DbName;
        };
        if (!state.Settings.Text(Key("DbNameForKKO")).empty() &&
            !state.Provision.TableDatabases.IsEmpty()) {
            const TIntList &linkMarked = state.Marks[kLinkPane].MarkedMfns;
            for (int i = 0; i < linkMarked.Count(); ++i)
                if (const int mfn = linkMarked.Get(i); mfn > 0) {
                    lists.EditMfns.Append(std::to_string(mfn));
                    lists.EditDatabases.Append(editRowDatabase(state, grids.ShownGrid, mfn));
                }
            tableRowDatabase = [&state, &grids](int row) {
                return rowDatabase(state, *grids.ShownGrid, row);
            };
            mode = 1;
        } else if (!link.DatabaseList.IsEmpty()) {
            for (int i = 0; i < link.BriefMarkedMfns.Count(); ++i) {
                lists.EditMfns.Append(std::to_string(link.BriefMarkedMfns.Get(i)));
                lists.EditDatabases.Append(
                    i < link.MarkedDatabases.Count() ? link.MarkedDatabases[i] : link.Database);
            }
            // As a mark in the table names it: column 8's object is one more
            // than the index in the link database list, 0 the link database.
            tableRowDatabase = [&link, &grids](int row) {
                const int index = grids.ShownGrid->Objects(8, row) - 1;
                return index < 0                           ? link.Database
                       : index < link.DatabaseList.Count() ? link.DatabaseList[index]
                                                           : std::string();
            };
            mode = 1;
        } else {
            appendMfns(lists.EditMfns, marked);
        }
        // Select all over a computed provision table or a table built whole
        // marks none of its rows: the flag stands for every record the table
        // shows, each once, in its row's database.
        if (lists.EditMfns.IsEmpty() && tableAllMarked)
            appendAllTableRecords(lists, *grids.ShownGrid, mode == 1, tableRowDatabase);
    }
    if (lists.EditMfns.IsEmpty()) {
        if (grids.FirstGridShown && grids.FirstGrid) {
            if (query.IsEmpty()) {
                // The edited records may go on to the link command: a term
                // that cannot stand as it is opens nothing.
                const std::string term =
                    grids.FirstGrid->Cells(2, grids.FirstGrid->Row()).toStdString();
                if (!term.empty() && grids.FirstGrid->Row() >= grids.FirstGrid->FixedRows()) {
                    const TSearchTermValue search = SearchTerm(AnsiToUtf8Text(prefix), term);
                    if (!search) {
                        msgbox::warning(MessageCaption(138, false), ValueRefusalText(search, true));
                        return kNothingToEdit;
                    }
                    query = search;
                }
            }
        } else if (allMarked != 0) {
            // Every record of the pane's search: the link pane has no prefix
            // of its own and searches its link query again.
            if (pane != kLinkPane)
                query = TSearchQuery::PrefixFromSettings(AnsiToUtf8Text(prefix));
        } else {
            query.Clear();
            appendMfns(lists.EditMfns, marked);
            if (lists.EditMfns.IsEmpty() && current)
                if (const int mfn = CurrentRowMfn(*current); mfn > 0) {
                    lists.EditMfns.Append(std::to_string(mfn));
                    // A row of a table over several databases is edited in
                    // its own database, not in the pane's under the same MFN.
                    if (mode == 1)
                        lists.EditDatabases.Append(rowDatabase(state, *current, current->Row()));
                }
        }
    }
    if (lists.EditMfns.IsEmpty() && !query.IsEmpty()) {
        TStringList hits;
        if (SearchAllPortions(state.CurrentPaneRecord().DbName, query,
                              state.Settings.Int(Key("MaxPortionGlob")), 1, "mfn", hits) >= 0 &&
            hits.Count() > 2 && hits[0] == "0")
            for (int i = 2; i < hits.Count(); ++i)
                lists.EditMfns.Append(std::to_string(hits.Objects(i)));
    }
    // Every record of a table marked, and none found: a new empty record
    // would be no record the user marked.
    if (lists.EditMfns.IsEmpty() && allMarked != 0 && !grids.FirstGridShown)
        return kNothingToEdit;
    return mode;
}

int SaveEditedRecords(TBooksState &state, const std::string &database, TStringList &record,
                      std::string &protocol) {
    const std::string check = state.Settings.Text(Key("DbnFLC"));
    if (!check.empty()) {
        TStringList lines;
        GetServerTextFile("10", database, check + ".pft", lines);
        std::string format;
        for (const auto &line : lines)
            if (line.text.rfind("/*", 0) != 0)
                format += line.text;
        if (!format.empty()) {
            TStringList output;
            FormatRecordLocal(std::as_const(record), database, format, output);
            while (!output.IsEmpty() && output[0].empty())
                output.Delete(0);
            char verdict = '0';
            for (const auto &line : output) {
                if (line.text.empty() || line.text[0] == '0')
                    continue;
                if (verdict != '1')
                    verdict = line.text[0];
                protocol += " " + Utf8ToAnsiText(line.text.substr(1));
            }
            if (verdict == '1') {
                // The record stays as edited (not marked deleted): the editor
                // opens on it again.
                protocol += " " + MessageTable().Line(302);
                return -1;
            }
        }
    }
    TEntryContext &pane = state.CurrentPaneRecord();
    const std::string autoIn = WorkstationIni().ReadString("Main", "AutoInFile", "Autoink.gbl");
    if (pane.AutoInputJob.IsEmpty() && !autoIn.empty())
        GetServerTextFile("10", database, autoIn, pane.AutoInputJob);
    // A refused write leaves the answer's record (the server's, for -608) in
    // the list: the edits are put back, so that the editor reopens on them.
    const TStringList edited = record;
    TStringList answer;
    RequestWriteRecord(database, false, state.Settings.On(Key("RecUpdif")), record, answer);
    if (answer.IsEmpty()) {
        record = edited;
        return 0;
    }
    // The protocol text is code page 1251 throughout, as the window reads it.
    const int code = StrToIntOrZero(answer[0]);
    if (code > 0 || answer[0] == "0") {
        if (HasAutoinputError(record))
            protocol += Utf8ToAnsiText(" Ошибка автоввода. ");
        if (!IsRecordActualized(record))
            protocol += Utf8ToAnsiText(" Запись не актуализирована. ");
        if (IsRecordDeleted(record))
            protocol += Utf8ToAnsiText(" Запись логически удалена. ");
        return GetRecordMfn(record);
    }
    record = edited;
    if (code == -608)
        protocol += Utf8ToAnsiText(" несовпадение версий записи");
    else if (code == -602)
        protocol += Utf8ToAnsiText(" MFN заблокирован другим пользователем");
    else
        protocol += Utf8ToAnsiText(" БД не доступна для ввода");
    return 0;
}

namespace {

void writeEditorSettings(TBooksState &state, TIniFile &ini, bool nextEnabled, bool prevEnabled) {
    const TWorkstationSettings &s = state.Settings;
    const std::string &db = state.CurrentPaneRecord().DbName;
    const bool vuz = sameDatabase(db, s.Text(Key("NameVUZ")));
    const bool rdr = sameDatabase(db, s.Text(Key("NameRdr")));
    // The switches held since start-up: the ini's Deleteable and Clearable
    // are overwritten here for each database kind, so they cannot be the source.
    const bool newable = vuz   ? s.On(Key("NewableVuz"))
                         : rdr ? s.On(Key("NewableRdr"))
                               : s.On(Key("NewableCat"));
    const bool deleteable = vuz   ? s.On(Key("Deleteable"))
                            : rdr ? s.On(Key("DeleteableRdr"))
                                  : s.On(Key("DeleteableCat"));
    const bool clearable = vuz   ? s.On(Key("Clearable"))
                           : rdr ? s.On(Key("ClearableRdr"))
                                 : s.On(Key("ClearableCat"));
    ini.WriteBool("WS", "Userable", newable);
    ini.WriteBool("WS", "ExitNewable", newable);
    ini.WriteBool("WS", "Deleteable", deleteable);
    ini.WriteBool("WS", "Clearable", clearable);
    // The ini holds 8-bit text: a default goes in as code page 1251, and one
    // that an earlier version wrote as UTF-8 is put right.
    const auto copyText = [&](const char *key, const char *def) {
        const std::string text = Utf8ToAnsiText(def);
        std::string value = ini.ReadString("WS", key, text);
        if (value == def)
            value = text;
        ini.WriteString("WS", key, value);
    };
    copyText("UserHint", "Новая запись из текущей");
    copyText("UserImage", "17");
    ini.WriteBool("WS", "SaveNewable", false);
    ini.WriteBool("WS", "SaveNextable", false);
    ini.WriteBool("WS", "SavePrevable", false);
    ini.WriteBool("WS", "WSMNUABLE", true);
    copyText("SaveHint", "Сохранить");
    copyText("ExitHint", "Выход");
    copyText("ExitNewHint", "Новая");
    copyText("ExitNewImage", "13");
    copyText("ExitPrevImage", "15");
    copyText("ExitPrevHint", "К предыдущей записи");
    ini.WriteBool("WS", "ExitPrevEnabled", prevEnabled);
    copyText("ExitNextImage", "14");
    ini.WriteBool("WS", "ExitNextEnabled", nextEnabled);
    copyText("ExitNextHint", "К следующей записи");
    if (ini.ReadInteger("WS", "DISPLAYPanelHeight", 0) == 0)
        ini.WriteInteger("WS", "DISPLAYPanelHeight", 80);
    if (ini.ReadInteger("WS", "WsFormHeight", 0) == 0)
        ini.WriteInteger("WS", "WsFormHeight", 500);
    if (ini.ReadInteger("WS", "WsFormWidth", 0) == 0)
        ini.WriteInteger("WS", "WsFormWidth", 700);
    ini.WriteString("SEARCH", "ACCESSLEVEL",
                    std::to_string(ini.ReadInteger("MAIN", "ACCESSLEVEL", 0)));
}

// The editor keeps its window sizes in the ini; the held values follow them,
// so that the sizes go back to the server at exit.
void keepEditorSizes(TBooksState &state, const TIniFile &ini) {
    TWorkstationSettings &s = state.Settings;
    s.SetInt(Key("DISPLAYPanelHeight"), ini.ReadInteger("WS", "DISPLAYPanelHeight", 0));
    s.SetInt(Key("WSFormHeight"), ini.ReadInteger("WS", "WSFormHeight", 0));
    s.SetInt(Key("WSFormWidth"), ini.ReadInteger("WS", "WSFormWidth", 0));
}

int entryNumber(const TStringList &list, int position) {
    return StrToIntOrZero(list[position]);
}

} // namespace

TEditLoopResult RunRecordEditor(TBooksState &state, TIniFile &ini, TWorksheetLibrary &library,
                                TRecordEditHost &host, int mode) {
    TViewerLists &lists = state.Viewer;
    TEntryContext &pane = state.CurrentPaneRecord();
    TEditLoopResult loop;
    std::string protocol;
    QString protocolCaption;
    TStringList record;
    int nextStep = 0;
    int position = 0;
    int currentMfn = 0;
    bool vuzSaved = false;
    // A record the server or the check refused opens again as edited.
    bool reopen = false;
    const bool vuzPane = sameDatabase(pane.DbName, state.Settings.Text(Key("NameVUZ")));
    // In mode 1 a copy made by "new record from the current one" stays in its
    // record's database: it is edited, saved and read back there, never in
    // the pane's.
    std::string copyDb;
    do {
        std::string recordDb;
        if (!reopen && position >= 0 && position < lists.EditMfns.Count()) {
            currentMfn = entryNumber(lists.EditMfns, position);
            if (mode == 1 && position < lists.EditDatabases.Count())
                recordDb = lists.EditDatabases[position];
        }
        const int count = lists.EditMfns.Count();
        ini.WriteBool("WS", "ExitNextable", count >= 2);
        ini.WriteBool("WS", "ExitPrevable", count >= 2);
        const bool nextEnabled = position < count - 1;
        const bool prevEnabled = position > 0;
        if (mode == 1 && recordDb.empty())
            recordDb = copyDb.empty() ? pane.DbName : copyDb;
        const std::string database = mode == 1 ? recordDb : pane.DbName;
        if (!reopen) {
            if (currentMfn >= 1)
                RequestReadRecord(database, currentMfn, false, record);
            else if (currentMfn == 0)
                InitNewRecord(record);
        }
        writeEditorSettings(state, ini, nextEnabled, prevEnabled);
        library.WsInit(ini);
        // Edits that were not written count as changes, so leaving asks first.
        library.SetInitiallyChanged(reopen ? 1 : pane.Flags[TEntryContext::kEditorChangedFlag]);
        reopen = false;
        const QString caption = count < 2 ? QStringLiteral("Ввод/Корректировка")
                                          : QStringLiteral("Ввод/Корректировка. Всего записей ") +
                                                QString::number(count);
        const int result = library.WsEditRecords(database, "", "", record, caption);
        keepEditorSizes(state, ini);
        // Writes the record as edited; false when it was not written, and the
        // editor then opens again on it.
        const auto writeEdited = [&] {
            protocol.clear();
            if (state.Settings.On(Key("AutoClearSpaces")))
                TrimSubfieldBlanks(record);
            const int saved = SaveEditedRecords(state, database, record, protocol);
            loop.Result = saved;
            if (!protocol.empty())
                host.ShowProtocol(protocolCaption, AnsiToWide(protocol));
            if (saved <= 0) {
                reopen = true;
                nextStep = 1;
                return false;
            }
            if (vuzPane)
                vuzSaved = true;
            currentMfn = saved;
            lists.EditedRecords.Append(std::to_string(saved));
            pane.Flags[TEntryContext::kEditorChangedFlag] = 0;
            return true;
        };
        // The user chose to save the record before the command that leaves
        // it: it is written first, and the command runs once it was.
        if ((result == 16 || result == 18) && library.SavedBeforeCommand() && !writeEdited())
            continue;
        switch (result) {
        case 16:
            if (currentMfn >= 1) {
                // The copy is of the record shown: in mode 1 its own database's.
                TStringList copy;
                RequestReadRecord(database, currentMfn, false, copy);
                record = copy;
                SetRecordMfn(record, 0);
                if (mode == 1)
                    copyDb = database;
                currentMfn = -1;
                lists.EditMfns.Clear();
                position = 0;
                protocolCaption = QStringLiteral(" Создание нового описания");
            }
            nextStep = 1;
            continue;
        case 17:
            nextStep = 1;
            continue;
        case 18: {
            copyDb.clear();
            lists.EditMfns.Clear();
            position = 0;
            const std::string mfn = ini.ReadString("WS", "MfnRecord", "");
            if (mfn.empty()) {
                nextStep = 0;
            } else {
                currentMfn = StrToIntOrZero(mfn);
                lists.EditMfns.Append(mfn);
                nextStep = 1;
            }
            continue;
        }
        case 20: {
            UndeleteRecord(record);
            TStringList answer;
            RequestWriteRecord(database, false, state.Settings.On(Key("RecUpdif")), record, answer);
            pane.Flags[TEntryContext::kEditorChangedFlag] = 0;
            nextStep = 1;
            continue;
        }
        case 1:
        case 10:
        case 11:
        case 12:
        case 21:
            if (!writeEdited())
                continue;
            nextStep = result == 21 ? 0 : 1;
            break;
        case 13:
        case 14:
        case 15:
            break;
        default:
            nextStep = 0;
            continue;
        }
        if (result == 10 || result == 13) {
            copyDb.clear();
            lists.EditMfns.Clear();
            position = 0;
            currentMfn = 0;
            nextStep = 1;
        } else if ((result == 11 || result == 14) && position < lists.EditMfns.Count() - 1) {
            ++position;
            nextStep = entryNumber(lists.EditMfns, position);
        } else if ((result == 12 || result == 15) && position > 0) {
            --position;
            nextStep = entryNumber(lists.EditMfns, position);
        }
    } while (nextStep > 0);
    loop.Protocol = AnsiToWide(protocol);
    const int disc = FindFieldOccurrence(record, 920, 1);
    if (state.Settings.On(Key("ShowMes")) && vuzPane && vuzSaved && disc > 0 &&
        QString::fromStdString(record[disc + 3])
                .compare(QStringLiteral("DISC"), Qt::CaseInsensitive) == 0) {
        const int answer = msgbox::show(
            {MessageCaption(138), QStringLiteral("Выполнить корректировку связанных записей?"),
             msgbox::Question, msgbox::Yes | msgbox::No, msgbox::Yes});
        if (answer == msgbox::Yes)
            host.RunLinkCommand();
    }
    // The library's changed flag is the pane's again (a save cleared it), not
    // the one this loop's last showing began with.
    library.SetInitiallyChanged(pane.Flags[TEntryContext::kEditorChangedFlag]);
    return loop;
}

int EditPaneRecords(TBooksState &state, TIniFile &ini, TWorksheetLibrary &library,
                    TRecordEditHost &host, int pane, const TEditPaneGrids &grids) {
    host.CloseViewer();
    const int mode = CollectEditRecords(state, pane, grids);
    if (mode == kNothingToEdit)
        return 0;
    return RunRecordEditor(state, ini, library, host, mode).Result;
}
