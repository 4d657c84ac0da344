// The record-entry library's state and its two entry points, WsInit and
// WsEditRecords. The library keeps its own copy of the record being edited
// (the working record), the worksheet loaded for it and the settings read
// from the workstation ini; it never writes a record to the server. The
// record editor window is behind TWsEditorWindow, which the window folder
// implements and installs with SetWsWindowFactory.
#pragma once

#include "common/StringList.h"
#include "worksheet/WorksheetFile.h"

#include <QString>
#include <bitset>
#include <functional>
#include <memory>
#include <string>

class TIniFile;

// Editor record states.
inline constexpr int kRecordExisting = 0;
inline constexpr int kRecordDeleted = 1;
inline constexpr int kRecordNewDefaults = 3;
inline constexpr int kRecordNewContent = 4;

// Results of the record editor window.
enum TWsResult {
    kWsSave = 1,
    kWsClosed = 2,
    kWsExit = 3,
    kWsReload = 4,
    kWsSaveNew = 10,
    kWsSaveNext = 11,
    kWsSavePrev = 12,
    kWsExitNew = 13,
    kWsExitNext = 14,
    kWsExitPrev = 15,
    kWsUser = 16,
    kWsUser1 = 17,
    kWsGoToMfn = 18,
    kWsRestore = 20,
    kWsSavedAfterQuestion = 21,
};

// The settings WsInit reads on every call.
struct TWsSettings {
    QString FontName = QStringLiteral("Arial");
    int FontCharSet = 204;
    int FontSize = 8;
    std::string WorkDir;
    std::string PftMnu = "PFT.MNU", FmtMnu = "FMT.MNU";
    std::string DbnFLC = "DBNFLC", DelFLC = "DELFLC";
    bool AutoService = false, PrNewAdv = true, AdvEntry = false, DbAccess = true;
    int AccessLevel = 0;
    bool Morphology = true;
    bool Displayable = true, Entryable = true, WsMnuAble = true, StatusBarAble = true;
    int FormHeight = 500, FormWidth = 700, DisplayPanelHeight = 80;
    // [MAIN] SPELLING: misspelt words marked in the formatted display.
    bool Spelling = true;
};

// One tool button of the window as the [WS] keys set it.
struct TWsButtonSetting {
    const char *Name;
    const char *VisibleKey;
    bool VisibleDefault;
    const char *HintKey;
    const char *HintDefault;
    const char *ImageKey;
    int ImageDefault;
    const char *EnabledKey; // nullptr when the button has none
};
// The tool buttons, in the tool panel's order.
const std::vector<TWsButtonSetting> &WsButtonSettings();

struct TWsState {
    TIniFile *Ini = nullptr;
    bool FirstCall = true;
    TWsSettings Settings;
    std::string StartFolder; // ends with "/"
    std::string StartDrive = "c:";
    std::string CurrentDatabase, CurrentWorksheet, CurrentFormat;
    TStringList Record;
    int RecordState = kRecordExisting;
    bool RecordChanged = false, CellChanged = false, PagesStale = false;
    TStringList MarkedFields;
    int InitiallyChanged = -1;
    // The showing ended with the first user command (16) or a go to an MFN
    // (18) after the user chose to save first: the record comes back with
    // the result, for the caller to write before the command.
    bool SavedBeforeCommand = false;
    std::bitset<256> Alphabet;
    TWorksheet Worksheet;
    TWorksheetChoice Choice;
    TStringList FormatMenu, WorksheetMenu;
    // WsInit calls so far: what an initialisation reads (the menu of menus)
    // is read again at its first use after the next one.
    int InitCalls = 0;
    // Why the last worksheet load failed (empty when it did not).
    QString WorksheetError;
    // The user dictionary of the display's spell marking: [MAIN] CustomDict
    // completed by ExpandWorkPath, once it could be written back (empty until then).
    std::string CustomDict;

    bool HasChanges() const { return RecordChanged || CellChanged; }
};

// The library's one state.
TWsState &WsState();
void resetWsStateForTest();

// Whether an editor of the library drops a character typed on a line (or a
// subfield row): the entry forms' rule (entry/EditMask.h) with the library's
// [Main] AdvEntry.
bool TypedCharacterRefused(bool protectedByWorksheet, bool maskEdit);

// What the library needs of its record editor window.
class TWsEditorWindow {
public:
    virtual ~TWsEditorWindow() = default;
    // Applies the settings just read (buttons, layout, fonts, texts).
    virtual void ApplySettings() = 0;
    // The two drop-down lists were refilled (state's menus).
    virtual void MenusChanged() = 0;
    // Selects the worksheet (upper case) in the worksheet list, inserting it first when missing.
    virtual void SelectWorksheetItem(const std::string &name) = 0;
    virtual void SetCaption(const QString &caption) = 0;
    // Prepares one showing from the state and shows the window modally; its result.
    virtual int ShowEditor() = 0;
    virtual QString EditMfnText() const = 0;
    virtual void ClearEditMfn() = 0;
    // Current height and width of the window and of the display panel.
    virtual void Geometry(int &height, int &width, int &panelHeight) const = 0;
    // Before each edit: the web navigator takes the database as its current
    // one and forgets the start address it last opened, so that its next
    // showing (a tool of a line) starts afresh.
    virtual void StartNavigatorAfresh(const std::string &database) = 0;
};
using TWsWindowFactory = std::function<std::unique_ptr<TWsEditorWindow>()>;
void SetWsWindowFactory(TWsWindowFactory factory);
TWsEditorWindow *WsWindow();
// Destroys the window (while the application still exists); the next WsInit
// starts the library anew.
void ReleaseWsWindow();

// 0, or -2 after a message box when the settings cannot be read or the window
// cannot be made.
int WsInit(TIniFile &ini);
// -1 before any WsInit, -2 without a database; otherwise the window's result
// (3 returned as 2; 4 shows the window again on the caller's record).
int WsEditRecords(const std::string &database, const std::string &worksheet,
                  const std::string &format, TStringList &record, const QString &caption);
// A work path completed against the library start folder and drive.
std::string ExpandWorkPath(const std::string &path);

// Loads the current worksheet of the current database (false when it does not
// parse; the reason is in WorksheetError).
bool LoadWorksheet();
// Sets the editor record state for the working record and fills a new empty
// record with the worksheet's defaults.
void PrepareRecordState();
// Menu lines "code - text" of a pairs file, as the drop-down lists show them.
TStringList MenuItems(const TStringList &pairs, bool skipKKK);
