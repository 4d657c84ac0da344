/*
 * Runs user-mode functions of plug-in libraries listed in the workstation ini. ReadUserModes turns
 * the numbered [USERMODE] keys into entries. A click goes through UserModeButtonClick, which picks
 * the records with UserModeRecords, builds one input line per record with BuildUserModeInput and
 * hands them to RunUserModeFunctionMy. That call loads the library and looks the function up by
 * name with dlsym. It then passes the input text and a zero-filled buffer whose text becomes the
 * output list. The pane's record list and the state's first two scratch lists are reused along the
 * way.
 */
#include "main/UserPlugins.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "format/PluginLibrary.h"
#include "main/BooksState.h"
#include "main/ChosenRecords.h"
#include "main/HandoverBatch.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

#include <dlfcn.h>

#include <algorithm>

namespace {

// A leading "*" only marks the calling convention, so "*tools.so" is loaded as "tools.so".
std::string pluginLibraryName(const std::string &written) {
    return !written.empty() && written.front() == '*' ? written.substr(1) : written;
}

// The record's lines are joined and their breaks encoded, so each record takes exactly one input
// line.
void addRecordLine(const TStringList &record, TStringList &input) {
    input.Append(EncodeLineBreaks(record.Text()));
}

} // namespace

std::vector<TUserModeEntry> ReadUserModes(const TIniFile &ini) {
    std::vector<TUserModeEntry> entries;
    // Entry i is read from the keys ending in i, and a skipped entry leaves no gap: with UMNUMB 3
    // and no UMDLL1, the result holds entries 0 and 2.
    const int count = ini.ReadInteger("USERMODE", "UMNUMB", 0);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        TUserModeEntry entry;
        entry.Library = ini.ReadString("USERMODE", "UMDLL" + n, "");
        entry.Function = ini.ReadString("USERMODE", "UMFUNCTION" + n, "");
        if (entry.Library.empty() || entry.Function.empty())
            continue;
        entry.Group = ini.ReadInteger("USERMODE", "UMGROUP" + n, -1);
        entry.Pft = ini.ReadString("USERMODE", "UMPFT" + n, "");
        entry.Icon = ini.ReadString("USERMODE", "UMICON" + n, "");
        entry.Name = ini.ReadString("USERMODE", "UMNAME" + n, "");
        entries.push_back(std::move(entry));
    }
    return entries;
}

void *LoadUserModeLibrary(const TUserModeEntry &entry) {
    return LoadPluginLibrary(pluginLibraryName(entry.Library));
}

void BuildUserModeInput(TBooksState &state, const TChosenRecords &chosen, TStringList &input) {
    input.Clear();
    TEntryContext &pane = state.CurrentPaneRecord();
    // A query takes precedence; the MFN list is not read when a query is given.
    if (!chosen.Query.IsEmpty()) {
        TStringList answer;
        RequestSearch(pane.DbName, chosen.Query, state.Settings.Int(Key("MaxShowPortion")), 1,
                      "&unifor('+0')", answer);
        // The reply is used only when its first line is "0" and hits follow from its third line
        // on; otherwise the input stays empty.
        if (answer.Count() <= 2 || answer[0] != "0")
            return;
        for (int i = 2; i < answer.Count(); ++i) {
            // Each hit overwrites the pane's record list, which is then turned into that hit's
            // line.
            TextToRecordMy(pane.RecordList, answer[i]);
            addRecordLine(pane.RecordList, input);
        }
        return;
    }
    for (const int mfn : chosen.Mfns) {
        // The list is cleared before each read and then holds that record while its line is added.
        pane.RecordList.Clear();
        RequestReadRecord(pane.DbName, mfn, false, pane.RecordList);
        addRecordLine(pane.RecordList, input);
    }
}

bool RunUserModeFunctionMy(const TUserModeEntry &entry, const TStringList &input,
                           TStringList &output, int bufSize) {
    // Both calling conventions call the one C signature (see the header).
    const std::string library = pluginLibraryName(entry.Library);
    void *handle = LoadPluginLibrary(library);
    if (handle == nullptr) {
        msgbox::error(MessageCaption(138, false),
                      AnsiToWide(library) + QStringLiteral(" - DLL not found"));
        return false;
    }
    const auto function = reinterpret_cast<TPluginFunction>(dlsym(handle, entry.Function.c_str()));
    if (function == nullptr) {
        msgbox::error(MessageCaption(138, false),
                      AnsiToWide(entry.Function) + QStringLiteral(" - Function not found"));
        return false;
    }
    // A negative bufSize becomes 0, which gives a one-byte buffer holding only the terminator.
    const int size = std::max(bufSize, 0);
    // Zero-filled, and terminated at its last byte after the call: a function
    // that writes no terminator cannot make the text run past the buffer.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    const std::string text = input.Text();
    // The function's return value is not looked at; only the buffer's text is used.
    function(text.c_str(), buffer.data(), size);
    buffer[static_cast<std::size_t>(size)] = '\0';

    output.SetText(buffer.data());
    return true;
}

TChosenRecords UserModeRecords(const TBooksState &state, const TPaneView &view) {
    TChosenRecords chosen = MarkedRecords(state, view);
    // The current term's records stand in only when nothing is marked and the view is the left
    // pane's shown term list.
    if (chosen.Empty() && view.Pane == kLeftPane && view.ListShown)
        chosen = CurrentTermRecords(view);
    return chosen;
}

void UserModeButtonClick(TBooksState &state, const TUserModeEntry &entry, const TPaneView &view) {
    if (WaitForm && WaitForm->RequestRunning())
        return;
    // The active pane becomes current before the read-only check, so the check and the input both
    // concern that pane.
    state.CurrentPane = state.ActivePane;
    if (RefuseReadOnlyDatabase(state))
        return;
    const TChosenRecords chosen = UserModeRecords(state, view);
    if (!chosen.Refused.Ok()) {
        msgbox::warning(MessageCaption(138, false), ValueRefusalText(chosen.Refused, true));
        return;
    }
    state.Views.RecordSourceKind = chosen.SourceKind;
    // The first two scratch lists are reused for the input and the output; BuildUserModeInput
    // clears the input first.
    TStringList &input = state.Scratch[0];
    TStringList &output = state.Scratch[1];
    BuildUserModeInput(state, chosen, input);
    // BUFSIZE is read at each click, so a changed ini applies to the next call; the call's result
    // is not checked here.
    const int bufSize = WorkstationIni().ReadInteger("USERMODE", "BUFSIZE", 32000);
    RunUserModeFunctionMy(entry, input, output, bufSize);
}
