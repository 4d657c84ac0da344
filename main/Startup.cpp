/*
 * Prepares what the workstation needs at start-up from its ini settings and from server text
 * files. ReadWorkstationSettings fills the state's settings and the values derived from them, and
 * ApplyReaderMode may then narrow the rights. FetchStartupFiles asks the server in one request for
 * every file the later steps read through cachedLines: the database list, the character tables and
 * the menus. FilterDatabaseList and ReadStartupMenus turn those lines into the state's lists. The
 * rights table then yields the tool buttons and menu items the window shows or enables.
 */
#include "Startup.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "server/ServerFiles.h"

namespace {

// Compares with sameName, so a list entry "kvcat" counts as a match for the name "KVCAT".
bool inList(const TStringList &list, std::string_view name) {
    for (const auto &item : list)
        if (sameName(item.text, name))
            return true;
    return false;
}

// The rights reader mode switches off.
constexpr TSettingId kReaderModeRightsOff[] = {
    Key("AccessCorr"),     Key("AccessGlob"),   Key("AccessSetMnu"), Key("AccessBatch"),
    Key("AccessLink"),     Key("AccessDel"),    Key("AccessPrint"),  Key("AccessLog"),
    Key("AccessSet"),      Key("AccessInRdr"),  Key("AccessAnal"),   Key("AccessElectro"),
    Key("AccessConv"),     Key("AccessImport"), Key("AccessCorrLt"), Key("AccessCorrRt"),
    Key("AccessCorrLink"), Key("AccessMove")};

// A right, a tool button it shows and a menu item it enables (either may be absent).
struct AccessRight {
    TSettingId right;
    std::string_view toolButton;
    std::string_view menuItem;
};
// AccessRightButtons and AccessRightMenuItems both walk this table in order, so its order is the
// order of their results; an entry with an empty menu item gives a button switch but no menu
// switch.
constexpr AccessRight kAccessRights[] = {
    {Key("AccessCorrLt"), "ToolButtonCorLeft", ""},
    {Key("AccessCorrRt"), "ToolButtonCorRight", ""},
    {Key("AccessCorrLink"), "ToolButtonCorLink", ""},
    {Key("AccessGlob"), "ToolButtonGlob", "MenuServGlob"},
    {Key("AccessLink"), "ToolButtonLink", "MenuServLink"},
    {Key("AccessBatch"), "ToolButtonGlobMy", "N3"},
    {Key("AccessPrint"), "ToolButtonOut", "MenuServOut"},
    {Key("AccessLog"), "ToolButtonLog", "MenuServLog"},
    {Key("AccessSet"), "ToolButtonSetPrive", "MenuServSetPriv"},
    {Key("AccessInRdr"), "ToolButtonTab", "ToolButtonInRdr"},
    {Key("AccessUpl"), "ToolButtonTree", "MenuServUPL"},
    {Key("AccessAnal"), "ToolButtonAnal", "MenuServAnalog"},
    {Key("AccessElectro"), "ToolButtonElectro", "MenuServElectro"},
    {Key("AccessSetMnu"), "ToolButtonMnu", "MenuServMnu"},
    {Key("AccessConv"), "ToolButtonConv", "MenuServConv"},
    {Key("AccessImport"), "ToolButtonXml", "MenuServImp"},
};

// Rights are compared by their index, not by their text.
bool rightOn(const TWorkstationSettings &settings, const AccessRight &right) {
    const bool on = settings.On(right.right);
    // The students entry is also offered when the readers database is not.
    if (right.right.index == Key("AccessInRdr").index)
        return on || !settings.On(Key("AccessRDR"));
    return on;
}

// The result of GetServerTextFile is not checked: the caller gets whatever lines the call left in
// the list.
TStringList cachedLines(const std::string &pathCode, const std::string &database,
                        const std::string &name) {
    TStringList lines;
    GetServerTextFile(pathCode, database, name, lines);
    return lines;
}

} // namespace

// The login name is stored in any case; the ini and the changed-settings list are touched only
// when the case-insensitive comparison fails, so "abc" against a stored "ABC" writes nothing.
void KeepLoginName(TBooksState &state, const std::string &loginName) {
    state.LoginName = loginName;
    const std::string fio = WorkstationIni().ReadString("PRIVATE", "FIO", "");
    if (!sameName(fio, loginName)) {
        state.ChangedSettings.Append("FIO=" + loginName);
        WorkstationIni().WriteString("PRIVATE", "FIO", loginName);
    }
}

// The private database is derived here, so it reflects DBN as read now, before any later change to
// the settings.
void ReadWorkstationSettings(TBooksState &state) {
    TWorkstationSettings &s = state.Settings;
    s.Read(WorkstationIni());
    state.PrivateDatabase = PrivateDatabaseName(s);
    state.Fixed.FirstFormOfStudy = AnsiToWide(s.Text(Key("FirstFOinTree")));
    const std::string &batch = s.Text(Key("RecUpdifBatch"));
    // An absent or empty setting counts as on, like "1"; any other text, "0" for example, switches
    // batch actualization off.
    state.BatchActualization = batch.empty() || batch == "1";
    state.BriefRowColours = {s.Int(Key("StrgColor1")), s.Int(Key("StrgColor2")),
                             s.Int(Key("StrgColor3")), s.Int(Key("StrgColor4"))};
}

bool ReaderMode(const TWorkstationSettings &settings) {
    return settings.Int(Key("ReaderMode")) > 0;
}

// All the listed rights are switched off first, then some are switched back on by mode. Mode 1
// keeps only AccessUpl and sets SHOWMOVE to 0. Mode 2 also sets SHOWMOVE to 1 and turns AccessMove
// on. Mode 3 adds AccessDel as well. Any mode above 3 behaves like mode 1.
void ApplyReaderMode(TWorkstationSettings &settings) {
    const int mode = settings.Int(Key("ReaderMode"));
    if (mode <= 0)
        return;
    for (TSettingId right : kReaderModeRightsOff)
        settings.SetOn(right, false);
    settings.SetOn(Key("AccessUpl"), true);
    settings.SetInt(Key("SHOWMOVE"), 0);
    if (mode == 2 || mode == 3) {
        settings.SetInt(Key("SHOWMOVE"), 1);
        settings.SetOn(Key("AccessMove"), true);
    }
    if (mode == 3)
        settings.SetOn(Key("AccessDel"), true);
}

std::string PrivateDatabaseName(const TWorkstationSettings &settings) {
    const std::string &dbn = settings.Text(Key("DBN"));
    return dbn.empty() ? "KVCAT" : dbn;
}

// In reader mode the private database wins over both NameDbnStart and NameVUZ.
std::string StartDatabaseName(const TWorkstationSettings &settings) {
    if (ReaderMode(settings))
        return PrivateDatabaseName(settings);
    const std::string &start = settings.Text(Key("NameDbnStart"));
    return start.empty() ? settings.Text(Key("NameVUZ")) : start;
}

// The database list is fetched with path code "1", and the two character tables below with "0".
std::string DatabaseListReference(const TWorkstationSettings &settings) {
    return ServerFileReference("1", "", settings.Text(Key("DBNNAMECAT")));
}

std::string UpperCaseTableReference(const TWorkstationSettings &settings) {
    return ServerFileReference("0", "", settings.Text(Key("UCTabName")) + ".TAB");
}

std::string AlphabetTableReference(const TWorkstationSettings &settings) {
    return ServerFileReference("0", "", settings.Text(Key("ACTabName")) + ".TAB");
}

// The references are built in a fixed order, and texts[i] answers references[i]. The database list
// is found by comparing cache keys rather than reference strings. If several references share its
// key, the last one's text is kept. databaseList is cleared and found reset even when the request
// fails, and the request's result is returned either way.
int FetchStartupFiles(const TBooksState &state, TStringList &databaseList, bool &found) {
    const TWorkstationSettings &s = state.Settings;
    const std::string vuz = s.Text(Key("NameVUZ"));
    const std::string listReference = DatabaseListReference(s);
    TStringList references;
    references.Append(listReference);
    references.Append(AlphabetTableReference(s));
    references.Append(UpperCaseTableReference(s));
    for (const std::string &menu :
         {s.Text(Key("NameFOMNU")), s.Text(Key("NameVOMNU")), s.Text(Key("NameFOELKKO"))})
        references.Append(ServerFileReference("10", vuz, menu));
    // The purpose codes come from the private database; NaznFond is requested unconditionally,
    // unlike NaznCatDelim and FilialMnu, which are requested only when set.
    references.Append(ServerFileReference("10", state.PrivateDatabase, s.Text(Key("NaznFond"))));
    if (!s.Text(Key("NaznCatDelim")).empty())
        references.Append(
            ServerFileReference("10", state.PrivateDatabase, s.Text(Key("NaznCatDelim"))));
    if (!s.Text(Key("FilialMnu")).empty())
        references.Append(ServerFileReference("10", vuz, s.Text(Key("FilialMnu"))));
    references.Append(ServerFileReference("10", StartDatabaseName(s), s.Text(Key("LinkMnu"))));

    TStringList texts;
    const int result = GetServerTextFiles(references, texts);
    databaseList.Clear();
    found = false;
    const std::string key = TServerFileCache::Key(listReference);
    for (int i = 0; i < references.Count(); ++i)
        if (TServerFileCache::Key(references[i]) == key) {
            databaseList.SetText(DecodeLineBreaksAllMy(texts[i]));
            found = true;
        }
    return result;
}

void FilterDatabaseList(const TBooksState &state, const TStringList &fileLines, TStringList &list,
                        QStringList &items) {
    const TWorkstationSettings &s = state.Settings;
    const std::string &vuz = s.Text(Key("NameVUZ"));
    const std::string &rdr = s.Text(Key("NameRdr"));
    const std::string &complement = s.Text(Key("NameCmpl"));
    const bool readerMode = ReaderMode(s);
    list.Clear();
    items.clear();
    // Lines come in pairs, and the condition i + 1 < Count drops a trailing name that has no
    // description line. list and items are appended together, so the same index refers to one
    // database in both. For example, "-RDR" followed by "Readers" gives "RDR" with object -1 and
    // the item "RDR - Readers".
    for (int i = 0; i + 1 < fileLines.Count(); i += 2) {
        const std::string &line = fileLines[i];
        if (!line.empty() && line[0] == '*')
            break;
        const bool readOnly = !line.empty() && line[0] == '-';
        const std::string name = cp1251UpperCase(readOnly ? line.substr(1) : line);
        const bool kept = sameName(name, vuz) || sameName(name, "KVCAT");
        // The kept exception applies only to the service and reader-mode exclusion lists; the
        // readers and complement checks below can still drop the university database if it has
        // those names.
        if (inList(state.Fixed.ServiceDatabases, name) && !kept)
            continue;
        if (!s.On(Key("AccessRDR")) && sameName(name, rdr))
            continue;
        if (!s.On(Key("NameCmplIn")) && sameName(name, complement))
            continue;
        if (readerMode && ((inList(state.Fixed.ReaderModeExclusions, name) && !kept) ||
                           sameName(name, complement)))
            continue;
        list.AddObject(name, readOnly ? -1 : 0);
        items.append(AnsiToWide(name + " - " + fileLines[i + 1]));
    }
}

// Scans the same pairs as FilterDatabaseList and stops at the same "*" line, but applies no
// filter, so the readers database's object is found even when filtering would drop it.
int ReadersDatabaseObject(const TWorkstationSettings &settings, const TStringList &fileLines) {
    const std::string &rdr = settings.Text(Key("NameRdr"));
    for (int i = 0; i + 1 < fileLines.Count(); i += 2) {
        const std::string &line = fileLines[i];
        if (!line.empty() && line[0] == '*')
            break;
        const bool readOnly = !line.empty() && line[0] == '-';
        if (sameName(readOnly ? line.substr(1) : line, rdr))
            return readOnly ? -1 : 0;
    }
    return 0;
}

// Only state.DatabaseList changes here; the object added back is the one kept in
// state.ReadersDatabaseObject.
void SwitchReadersDatabase(TBooksState &state, bool on) {
    const std::string rdr = cp1251UpperCase(state.Settings.Text(Key("NameRdr")));
    if (rdr.empty())
        return;
    TStringList &list = state.DatabaseList;
    if (on) {
        if (list.IndexOf(rdr) < 0)
            list.AddObject(rdr, state.ReadersDatabaseObject);
        return;
    }
    // The loop runs backwards so that Delete does not shift entries not yet visited; every entry
    // with the name is removed, duplicates included.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (sameName(list[i], rdr))
            list.Delete(i);
}

std::string UpperCaseTableFrom(const TStringList &tableLines) {
    std::string table;
    for (const auto &item : tableLines) {
        std::size_t pos = 0;
        const std::string &line = item.text;
        // Tokens are separated by blanks or tabs. A token that is not a number, or lies outside 1
        // to 255, is skipped, so "65 x 300 66" gives the two characters with codes 65 and 66. Code
        // 0 is never added.
        while (pos < line.size()) {
            while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
                ++pos;
            std::size_t end = pos;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t')
                ++end;
            int code = 0;
            if (end > pos && tryStrToInt(std::string_view(line).substr(pos, end - pos), code) &&
                code >= 1 && code <= 255)
                table += static_cast<char>(code);
            pos = end;
        }
    }
    return table.empty() ? DefaultUpperCaseTable() : table;
}

void ReadPurposeCodes(const TStringList &menu, TStringList &codes) {
    codes.Clear();
    // Only the first line of each pair is read; the second line is never looked at.
    for (int i = 0; i < menu.Count(); i += 2) {
        const std::string &code = menu[i];
        if (code.empty() || code[0] == '*')
            break;
        codes.Append(AnsiToUtf8Text(cp1251UpperCase(code)));
    }
}

void ReadCategoryDelimiters(const TStringList &menu, TStringList &delimiters) {
    delimiters.Clear();
    // Unlike the other readers, every line is taken, including empty lines and lines beginning
    // with "*".
    for (const auto &line : menu)
        delimiters.Append(UpperCaseUtf8(AnsiToUtf8Text(line.text)));
}

void ReadBranches(const TStringList &menu, TStringList &branches) {
    branches.Clear();
    // The object is the index of the code's line, so the pairs give 0, 2, 4 and so on. A name of
    // "*****" is treated as empty, so the code "01" with the name "Main" gives "01 (Main)", while
    // "01" with "*****" gives "01".
    for (int i = 0; i < menu.Count(); i += 2) {
        const std::string &code = menu[i];
        if (code == "*****")
            break;
        std::string name = menu[i + 1];
        if (name == "*****")
            name.clear();
        branches.AddObject(name.empty() ? code : code + " (" + name + ")", i);
    }
}

// Lines are taken one by one rather than in pairs, and an empty line does not stop the reading.
void ReadLinkMenu(const TStringList &menu, TStringList &lines) {
    lines.Clear();
    for (const auto &line : menu) {
        if (!line.text.empty() && line.text[0] == '*')
            break;
        lines.Append(line.text);
    }
}

void ReadStartupMenus(TBooksState &state) {
    const TWorkstationSettings &s = state.Settings;
    const std::string vuz = s.Text(Key("NameVUZ"));
    state.FormsOfStudy = cachedLines("10", vuz, s.Text(Key("NameFOMNU")));
    state.KindsOfStudy = cachedLines("10", vuz, s.Text(Key("NameVOMNU")));
    state.FormsOfStudyElectronic = cachedLines("10", vuz, s.Text(Key("NameFOELKKO")));
    ReadPurposeCodes(cachedLines("10", state.PrivateDatabase, s.Text(Key("NaznFond"))),
                     state.PurposeCodes);
    // The two optional lists are cleared first, so an empty setting leaves them empty rather than
    // holding an earlier database's lines.
    state.CategoryDelimiters.Clear();
    if (!s.Text(Key("NaznCatDelim")).empty())
        ReadCategoryDelimiters(
            cachedLines("10", state.PrivateDatabase, s.Text(Key("NaznCatDelim"))),
            state.CategoryDelimiters);
    state.Branches.Clear();
    if (!s.Text(Key("FilialMnu")).empty())
        ReadBranches(cachedLines("10", vuz, s.Text(Key("FilialMnu"))), state.Branches);
}

// The link menu's file is looked up in the current pane's database, not in the start database that
// FetchStartupFiles requested.
void ReadLinkMenuOfPane(TBooksState &state) {
    ReadLinkMenu(
        cachedLines("10", state.CurrentPaneRecord().DbName, state.Settings.Text(Key("LinkMnu"))),
        state.LinkMenu);
}

std::vector<TControlSwitch> AccessRightButtons(const TWorkstationSettings &settings) {
    std::vector<TControlSwitch> result;
    for (const AccessRight &right : kAccessRights)
        result.push_back({right.toolButton, rightOn(settings, right)});
    return result;
}

std::vector<TControlSwitch> AccessRightMenuItems(const TWorkstationSettings &settings) {
    std::vector<TControlSwitch> result;
    for (const AccessRight &right : kAccessRights)
        if (!right.menuItem.empty())
            result.push_back({right.menuItem, rightOn(settings, right)});
    return result;
}

int FindDatabaseItem(const QStringList &items, const std::string &name) {
    for (int i = 0; i < items.size(); ++i)
        if (sameName(DatabaseOfItem(items[i]), name))
            return i;
    return -1;
}

// The prefix is converted from 8-bit to wide text before the comparison, which ignores case.
int FindItemByPrefix(const QStringList &items, const std::string &prefix) {
    const QString wide = AnsiToWide(prefix);
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(wide, Qt::CaseInsensitive))
            return i;
    return -1;
}

// An item with no blank is taken whole as the database name.
std::string DatabaseOfItem(const QString &item) {
    const qsizetype blank = item.indexOf(u' ');
    return WideToAnsi(blank < 0 ? item : item.left(blank));
}
