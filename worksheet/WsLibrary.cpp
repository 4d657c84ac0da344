/*
 * Keeps the record-entry library's single state, its editor window and the window factory as
 * function-local statics reached through accessors. WsInit stores the ini and reads the settings,
 * the alphabet table and the user dictionary into that state, and on its first call it makes the
 * window. WsEditRecords needs an earlier WsInit. It reloads the choice file, menus and worksheet
 * when the database or worksheet changes, then shows the window modally until a result other than
 * a reload comes back. It copies the working record to the caller only for saving results and
 * writes the window geometry to the ini. ReleaseWsWindow undoes the initialisation so that the
 * next WsInit starts anew.
 */
#include "worksheet/WsLibrary.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "entry/EditMask.h"
#include "entry/FileRefLines.h"
#include "server/ServerFiles.h"
#include "worksheet/CellPosting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Function-local statics are built on first use, so each accessor returns a ready object whatever
// the order of static initialisation.
TWsState &state() {
    static TWsState s;
    return s;
}
TWsWindowFactory &factory() {
    static TWsWindowFactory f;
    return f;
}
// The window is owned here; resetting this pointer destroys it.
std::unique_ptr<TWsEditorWindow> &window() {
    static std::unique_ptr<TWsEditorWindow> w;
    return w;
}

QString caption138() {
    return MessageCaption(138, false);
}

void errorBox(const QString &text) {
    msgbox::show({caption138(), text, msgbox::Critical, msgbox::Ok, msgbox::Ok});
}

// True only when the server returned at least one line, so a missing file and an empty one read
// the same.
bool readWorksheetFile(const std::string &database, const std::string &name, TStringList &lines) {
    GetServerTextFile("10", database, WithFileExtension(name, ".ws", ".WS"), lines);
    return !lines.IsEmpty();
}

// Keeps what follows the last backslash or slash, e.g. "C:\WS\PAZK.WS" gives "PAZK.WS"; a name
// with neither separator is returned whole.
std::string fileNamePart(const std::string &name) {
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void readSettings(TIniFile &ini, TWsSettings &s) {
    s.FontName = AnsiToWide(ini.ReadString("Main", "FontName", "Arial"));
    s.FontCharSet = ini.ReadInteger("Main", "FontCharSet", 204);
    const int size = ini.ReadInteger("Main", "FONTSIZE", 0);
    // FONTSIZE 1 to 4 gives 9 to 12 points, e.g. 3 gives 11; 0 (the default), a negative value or
    // 7 all give 8.
    s.FontSize = size >= 1 && size <= 4 ? 8 + size : 8;
    s.WorkDir = ExpandWorkPath(ini.ReadString("Main", "Workdir", "c:\\zadozuve\\"));
    s.Spelling = ini.ReadBool("MAIN", "SPELLING", true);
    s.PftMnu = ini.ReadString("Main", "PftMnu", "PFT.MNU");
    s.FmtMnu = ini.ReadString("Main", "FMTMnu", "FMT.MNU");
    s.DbnFLC = ini.ReadString("Entry", "DbnFLC", "DBNFLC");
    s.DelFLC = ini.ReadString("Entry", "DelFLC", "DELFLC");
    s.AutoService = ini.ReadBool("Main", "AutoService", false);
    s.PrNewAdv = ini.ReadBool("MAIN", "PRNEWADV", true);
    s.AdvEntry = ini.ReadBool("Main", "AdvEntry", false);
    s.DbAccess = ini.ReadBool("Main", "DBACCESS", true);
    s.AccessLevel = ini.ReadInteger("Main", "ACCESSLEVEL", 0);
    s.Morphology = ini.ReadBool("SEARCH", "MORPHOLOGY", true);
    s.Displayable = ini.ReadBool("WS", "DISPLAYABLE", true);
    s.Entryable = ini.ReadBool("WS", "ENTRYABLE", true);
    s.FormHeight = ini.ReadInteger("WS", "WSFormHeight", 500);
    s.FormWidth = ini.ReadInteger("WS", "WSFormWidth", 700);
    s.DisplayPanelHeight = ini.ReadInteger("WS", "DISPLAYPANELHEIGHT", 80);
    s.WsMnuAble = ini.ReadBool("WS", "WSMNUABLE", true);
    s.StatusBarAble = ini.ReadBool("WS", "StatusBarable", true);
}

// Each line holds decimal numbers separated by single blanks; 0 to 255 set their bit.
void readAlphabet(TWsState &s) {
    TStringList lines;
    // The table name is [Main] ACTabName plus ".TAB". Bits are only ever set here, never cleared,
    // so codes accumulate across WsInit calls on top of 128 to 255 set on the first call.
    GetServerTextFile("0", "", s.Ini->ReadString("Main", "ACTabName", "isisacw") + ".TAB", lines);
    for (const auto &line : lines) {
        TStringList items;
        items.SetDelimited(line.text, ' ');
        for (const auto &item : items) {
            int code = -1;
            // Items that are not numbers or fall outside 0 to 255 are skipped, e.g. the line "65
            // 300 x" sets only bit 65.
            if (tryStrToInt(item.text, code) && code >= 0 && code <= 255)
                s.Alphabet.set(static_cast<std::size_t>(code));
        }
    }
}

// The format menu skips "!KKK" items and ends with message 305, which WsEditRecords relies on as
// the database's default format; the worksheet menu keeps every item.
void loadMenus(TWsState &s, const std::string &database) {
    TStringList pairs;
    GetServerTextFile("10", database, s.Settings.PftMnu, pairs);
    s.FormatMenu = MenuItems(pairs, true);
    s.FormatMenu.Append(WideToAnsi(MessageTable().Message(305)));
    // Emptied so that no line of the format menu file can reach the worksheet menu.
    pairs.Clear();
    GetServerTextFile("10", database, s.Settings.FmtMnu, pairs);
    s.WorksheetMenu = MenuItems(pairs, false);
}

} // namespace

// Each row gives the button name, its visibility key and default, hint key and default, image key
// and default index, and an enable key or nullptr. The table is built once and kept for the
// program's life.
const std::vector<TWsButtonSetting> &WsButtonSettings() {
    static const std::vector<TWsButtonSetting> buttons{
        {"EntrySaveToolButton", "Saveable", true, "SaveHint", "Выход с СОХРАНЕНИЕМ изменений",
         "SaveImage", 1, nullptr},
        {"EntrySaveNewToolButton", "SaveNewable", false, "SaveNewHint",
         "Выход с СОХРАНЕНИЕМ изменений и переход к НОВОМУ", "SaveNewImage", 7, nullptr},
        {"EntrySavePrevToolButton", "SavePrevable", false, "SavePrevHint",
         "Выход с СОХРАНЕНИЕМ изменений и переход к ПРЕДЫДУЩЕМУ", "SavePrevImage", 9, nullptr},
        {"EntrySaveNextToolButton", "SaveNextable", false, "SaveNextHint",
         "Выход с СОХРАНЕНИЕМ изменений и переход к СЛЕДУЮЩЕМУ", "SaveNextImage", 8, nullptr},
        {"EntryExitToolButton", "Exitable", true, "ExitHint", "Выход БЕЗ СОХРАНЕНИЯ изменений",
         "ExitImage", 5, nullptr},
        {"EntryExitNewToolButton", "ExitNewable", false, "ExitNewHint",
         "Выход БЕЗ СОХРАНЕНИЯ изменений и переход к НОВОМУ", "ExitNewImage", 10, "ExitNewEnabled"},
        {"EntryExitPrevToolButton", "ExitPrevable", false, "ExitPrevHint",
         "Выход БЕЗ СОХРАНЕНИЯ изменений и переход к ПРЕДЫДУЩЕМУ", "ExitPrevImage", 12,
         "ExitPrevEnabled"},
        {"EntryExitNextToolButton", "ExitNextable", false, "ExitNextHint",
         "Выход БЕЗ СОХРАНЕНИЯ изменений и переход к СЛЕДУЮЩЕМУ", "ExitNextImage", 11,
         "ExitNextEnabled"},
        {"EntryCancelToolButton", "Cancelable", true, "CancelHint",
         "Отменить все сделанные изменения", "CancelImage", 2, nullptr},
        {"EntryClearToolButton", "Clearable", true, "ClearHint", "Очистить запись", "ClearImage", 3,
         nullptr},
        {"EntryDeleteToolButton", "Deleteable", true, "DeleteHint", "Удалить запись", "DeleteImage",
         4, nullptr},
        {"EntryUserToolButton", "Userable", false, "UserHint", "", "UserImage", 1, nullptr},
        {"EntryUserToolButton1", "Userable1", false, "UserHint1", "", "UserImage1", 1, nullptr},
    };
    return buttons;
}

TWsState &WsState() {
    return state();
}

// Unlike ReleaseWsWindow, this leaves the installed factory in place.
void resetWsStateForTest() {
    window().reset();
    state() = TWsState();
}

// Uses the AdvEntry value of the last WsInit, or false before any.
bool TypedCharacterRefused(bool protectedByWorksheet, bool maskEdit) {
    return TypedCharacterRefused(protectedByWorksheet, maskEdit, state().Settings.AdvEntry);
}

void SetWsWindowFactory(TWsWindowFactory f) {
    factory() = std::move(f);
}
TWsEditorWindow *WsWindow() {
    return window().get();
}

// Clearing the factory means a later WsInit makes no window until a new factory is installed. A
// null Ini makes WsEditRecords return -1 until then. FirstCall resets the start folder and high
// alphabet bits on the next WsInit. The current database, worksheet and record stay as they are.
void ReleaseWsWindow() {
    window().reset();
    factory() = nullptr;
    state().Ini = nullptr;
    state().FirstCall = true;
}

// Worked case: ".\x" has a separator, so no folder is prefixed. It has no colon, so the drive is
// prefixed, giving "c:.\x". Its third character is a dot, so it becomes the start folder without
// its slash followed by "\x". "CUSTOM.DIC" becomes the start folder plus the name. "c:\zadozuve\"
// holds a colon and is kept as given.
std::string ExpandWorkPath(const std::string &path) {
    TWsState &s = state();
    if (s.StartFolder.empty())
        s.StartFolder = QDir::currentPath().toStdString() + "/";
    const std::string &f = s.StartFolder;
    std::string text = path;
    // Paths of fewer than three characters, including the empty one, become the start folder,
    // which is never empty since it ends with "/".
    if (text.size() < 3)
        text = f;
    // A path of this system stays as it is, as the main window's work folder does.
    if (text[0] == '/' || text[0] == '~')
        return LocalPathFromSetting(AnsiToWide(text)).toStdString();
    if (text.find('\\') == std::string::npos && text.find('/') == std::string::npos)
        text = f + text;
    if (text.find(':') == std::string::npos && text.find("\\\\") == std::string::npos &&
        text.rfind(f, 0) != 0)
        text = s.StartDrive + text;
    if (text.size() > 2 && text[2] == '.')
        text = f.substr(0, f.size() - 1) + text.substr(3);
    else if (!text.empty() && text[0] == '.')
        text = f.substr(0, f.size() - 1) + text.substr(1);
    return LocalPathFromSetting(AnsiToWide(text)).toStdString();
}

// Pairs are read as a code line then a text line, and a trailing odd line is ignored. A code
// beginning with '*' ends the list. Only a non-empty text adds " - text", e.g. "brief","Short"
// gives "BRIEF - Short".
TStringList MenuItems(const TStringList &pairs, bool skipKKK) {
    TStringList items;
    for (int i = 0; i + 1 < pairs.Count(); i += 2) {
        const std::string &code = pairs[i];
        if (!code.empty() && code[0] == '*')
            break;
        std::string item = cp1251UpperCase(code);
        if (!pairs[i + 1].empty())
            item += " - " + pairs[i + 1];
        // The test runs on the upper-cased item, so a code written "!kkk" is skipped too.
        if (skipKKK && item.rfind("!KKK", 0) == 0)
            continue;
        items.Append(item);
    }
    return items;
}

namespace {

// The user dictionary is read and written back, which makes it when it is
// missing; only a dictionary that could be written becomes the spell
// marking's. A failure says nothing and keeps the one before. A dictionary
// that is there but cannot be read is left alone: writing back what was read
// of it would lose the user's words.
void prepareUserDictionary(TIniFile &ini, TWsState &s) {
    std::string name = ini.ReadString("MAIN", "CustomDict", "");
    // An empty or absent key falls back to CUSTOM.DIC, completed against the start folder.
    if (name.empty())
        name = "CUSTOM.DIC";
    const std::string path = ExpandWorkPath(name);
    TStringList words;
    QFile file(QString::fromStdString(path));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return;
        words.SetText(bytes.toStdString());
    }
    if (words.SaveToFile(path))
        s.CustomDict = path;
}

} // namespace

// Only the first call sets the start folder, sets alphabet bits 128 to 255 and asks the factory
// for a window. Without a factory there is no window and no error.
int WsInit(TIniFile &ini) {
    TWsState &s = state();
    if (s.FirstCall) {
        s.StartFolder = QDir::currentPath().toStdString() + "/";
        for (std::size_t bit = 128; bit < 256; ++bit)
            s.Alphabet.set(bit);
        if (factory())
            window() = factory()();
    }
    // Only the address is kept: the caller's ini object must outlive every later WsEditRecords
    // call, until ReleaseWsWindow.
    s.Ini = &ini;
    ++s.InitCalls;
    readSettings(ini, s.Settings);
    // The factory gave no window. FirstCall stays true, so the next WsInit tries to make the
    // window again.
    if (s.FirstCall && !window() && factory()) {
        msgbox::show({caption138(), QStringLiteral("Не задан INI-файл или файл сообщений"),
                      msgbox::Critical, msgbox::Ok, msgbox::Ok});
        return -2;
    }
    s.FirstCall = false;
    // Applied after readSettings so that the window sees this call's values.
    if (window())
        window()->ApplySettings();
    readAlphabet(s);
    if (s.Settings.Spelling)
        prepareUserDictionary(ini, s);
    if (window())
        window()->ClearEditMfn();
    return 0;
}

bool LoadWorksheet() {
    TWsState &s = state();
    s.WorksheetError.clear();
    const std::string database = s.CurrentDatabase;
    TStringList lines;
    readWorksheetFile(database, s.CurrentWorksheet, lines);
    // Captures this function's copy of the database, so included worksheets come from the same
    // database as the main one.
    const auto reader = [&](const std::string &name, TStringList &out) {
        return readWorksheetFile(database, name, out);
    };
    if (!BuildWorksheet(std::move(lines), reader, s.Ini, s.Worksheet, s.WorksheetError,
                        s.CurrentWorksheet))
        return false;
    // Field lines start after the N page count lines and the free-fields count line, e.g. at index
    // 4 with 3 pages.
    ResolveFileRefLinesMy(database, s.Worksheet.Lines, s.Worksheet.PageCount() + 1);
    return true;
}

void PrepareRecordState() {
    TWsState &s = state();
    // Checked in order: deleted, then MFN of 1 or more, then any fields. Only a new record with no
    // fields receives the worksheet's literal defaults, then its default values.
    if (IsRecordDeleted(s.Record)) {
        s.RecordState = kRecordDeleted;
    } else if (GetRecordMfn(s.Record) >= 1) {
        s.RecordState = kRecordExisting;
    } else if (GetFieldCount(s.Record) > 0) {
        s.RecordState = kRecordNewContent;
    } else {
        s.RecordState = kRecordNewDefaults;
        AddLiteralDefaults(s.Worksheet, s.Record);
        ApplyDefaultValues(s.Worksheet, s.Record, s.CurrentDatabase);
    }
}

int WsEditRecords(const std::string &database, const std::string &worksheet,
                  const std::string &format, TStringList &record, const QString &caption) {
    TWsState &s = state();
    if (!s.Ini) {
        errorBox(QStringLiteral("Не выполнена команда WS_INIT"));
        return -1;
    }
    // An empty database argument means the current database is kept; the worksheet name is reduced
    // to its upper-cased file name.
    const std::string db = cp1251UpperCase(database);
    std::string ws = fileNamePart(cp1251UpperCase(worksheet));
    if (db.empty() && s.CurrentDatabase.empty()) {
        errorBox(QStringLiteral("Не задана БД"));
        return -2;
    }
    // Edits work on this copy; the caller's record is written back only for the saving results
    // below.
    s.Record = record;
    // An empty database argument never differs from the current one in a way that reloads the
    // options and menus.
    if (!db.empty() && db != s.CurrentDatabase) {
        TStringList opt;
        GetServerTextFile("10", db, s.Ini->ReadString("Main", "WSOpt", "WS.OPT"), opt);
        LoadWorksheetOptions(opt, db, s.Choice);
        loadMenus(s, db);
        // The refilled format list holds no choice: unless a format is handed
        // in, the record shows with the new database's default format (the
        // list's last item), not with a name chosen in the database before.
        s.CurrentFormat = "*";
        if (window())
            window()->MenusChanged();
    }
    // An empty database argument differs from a non-empty current one, so the worksheet is
    // reloaded in that case as well.
    if (s.CurrentDatabase.empty() || s.CurrentWorksheet.empty() || db != s.CurrentDatabase ||
        ws != s.CurrentWorksheet) {
        if (!db.empty())
            s.CurrentDatabase = db;
        // With no worksheet named, the record's type code picks one; if that also gives nothing,
        // the previous worksheet is kept.
        if (ws.empty())
            ws = ChooseWorksheetForRecord(s.Choice, s.Record, s.CurrentDatabase);
        if (!ws.empty())
            s.CurrentWorksheet = ws;
        if (!LoadWorksheet()) {
            // A worksheet that does not parse: say why and edit nothing.
            errorBox(QStringLiteral("Рабочий лист ") + AnsiToWide(s.CurrentWorksheet) +
                     QStringLiteral(" не загружен: ") + s.WorksheetError);
            // Emptied so that the next call loads a worksheet again.
            s.CurrentWorksheet.clear();
            return kWsClosed;
        }
    }
    if (!format.empty())
        s.CurrentFormat = fileNamePart(cp1251UpperCase(format));
    TWsEditorWindow *w = window().get();
    if (!w)
        return kWsClosed;
    if (!s.CurrentWorksheet.empty())
        w->SelectWorksheetItem(s.CurrentWorksheet);
    if (!caption.isEmpty())
        w->SetCaption(caption);
    w->StartNavigatorAfresh(s.CurrentDatabase);
    int result = kWsClosed;
    // Per-showing flags are reset before every showing. RecordChanged starts true only when
    // InitiallyChanged is positive, and its default of -1 gives false. A reload result puts the
    // caller's record back and shows the window again.
    for (;;) {
        s.CellChanged = false;
        s.RecordChanged = s.InitiallyChanged > 0;
        s.PagesStale = false;
        s.SavedBeforeCommand = false;
        PrepareRecordState();
        s.MarkedFields.Clear();
        result = w->ShowEditor();
        if (result == kWsReload) {
            s.Record = record;
            continue;
        }
        break;
    }
    // Results 1, 10, 11, 12, 16 and 21 return the working record. Result 3 becomes 2. Result 18
    // stores the typed MFN in [WS] MfnRecord and returns the record only if it was saved first.
    // Results 2, 13 to 15, 17 and 20 leave the caller's record as it was.
    switch (result) {
    case kWsSave:
    case kWsSaveNew:
    case kWsSaveNext:
    case kWsSavePrev:
    case kWsUser:
    case kWsSavedAfterQuestion:
        record = s.Record;
        break;
    case kWsExit:
        result = kWsClosed;
        break;
    case kWsGoToMfn:
        s.Ini->WriteString("WS", "MfnRecord", WideToAnsi(w->EditMfnText()));
        if (s.SavedBeforeCommand)
            record = s.Record;
        break;
    default:
        break;
    }
    int height = 0, width = 0, panel = 0;
    w->Geometry(height, width, panel);
    // The upper-case panel key is written only when both display and entry are on; the other
    // spelling and the form size are written on every return from a showing.
    if (s.Settings.Displayable && s.Settings.Entryable)
        s.Ini->WriteInteger("WS", "DISPLAYPANELHEIGHT", panel);
    s.Ini->WriteInteger("WS", "DISPLAYPanelHeight", panel);
    s.Ini->WriteInteger("WS", "WsFormHeight", height);
    s.Ini->WriteInteger("WS", "WsFormWidth", width);
    return result;
}
