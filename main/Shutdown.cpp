/*
 * Collects the workstation settings to hand back at shut-down and sends them. LineWriter appends a
 * "[section]" header and then "key=value" lines to state.ChangedSettings, and writes each value
 * into WorkstationIni under the same section. AppendShutdownSettings fills the [PRIVATE] section
 * and then the [WS] section. SendShutdownRequests sends whatever the list holds, so it has to run
 * after AppendShutdownSettings for these lines to go out.
 */
#include "Shutdown.h"

#include "common/ClientConfig.h"
#include "main/BooksState.h"
#include "server/Commands.h"

#include <string>

namespace {

// Appends "key=value" to the list and writes it into the ini section.
class LineWriter {
public:
    // The header line is appended as soon as the writer is built, so each LineWriter opens a new
    // section in the list, and a second writer for the same name would repeat the header.
    LineWriter(TBooksState &state, const char *section) : state_(state), section_(section) {
        state_.ChangedSettings.Append("[" + section_ + "]");
    }
    // The TSettingId overloads take the key name from kWorkstationSettings at id.index, so the
    // written key is the table's name for that setting.
    void text(TSettingId id, const std::string &value) { text(keyOf(id), value); }
    void flag(TSettingId id, bool on) { flag(keyOf(id), on); }
    void text(const std::string &key, const std::string &value) {
        state_.ChangedSettings.Append(key + "=" + value);
        WorkstationIni().WriteString(section_, key, value);
    }
    void number(const std::string &key, int value) {
        state_.ChangedSettings.Append(key + "=" + std::to_string(value));
        WorkstationIni().WriteInteger(section_, key, value);
    }
    // The list gets "=1" or "=0", so true gives "ShowNoCurrentSem=1", while the ini gets a bool
    // through WriteBool.
    void flag(const std::string &key, bool on) {
        state_.ChangedSettings.Append(key + (on ? "=1" : "=0"));
        WorkstationIni().WriteBool(section_, key, on);
    }

private:
    static std::string keyOf(TSettingId id) {
        return std::string(kWorkstationSettings[id.index].key);
    }
    TBooksState &state_;
    std::string section_;
};

} // namespace

void AppendShutdownSettings(TBooksState &state) {
    const TWorkstationSettings &s = state.Settings;
    {
        // The braces end the [PRIVATE] writer before the [WS] writer named w is built, which keeps
        // the two sections in order in the list.
        LineWriter w(state, "PRIVATE");
        const TPaneSizes &sizes = state.Sizes;
        // A pane size is written only when it differs from its start-up value, so a width of 300
        // at start and 300 now adds no line.
        if (s.Int(Key("SaveMainPanelWidth")) != sizes.MainPanelWidthAtStart)
            w.number("SaveMainPanelWidth", s.Int(Key("SaveMainPanelWidth")));
        if (s.Int(Key("SaveMainPanelHeight")) != sizes.MainPanelHeightAtStart)
            w.number("SaveMainPanelHeight", s.Int(Key("SaveMainPanelHeight")));
        if (s.Int(Key("SavePanelWidth")) != sizes.LeftPanelWidthAtStart)
            w.number("SavePanelWidth", s.Int(Key("SavePanelWidth")));
        w.flag("ShowNoCurrentSem", s.On(Key("ShowNoCurrentSem")));
        for (TSettingId id : {Key("VidInKKO"), Key("FOInKKO"), Key("SemInKKO"), Key("SpecInKKO"),
                              Key("NaprInKKO"), Key("FakInKKO")})
            w.text(id, s.Text(id));
        // GrInKKO and DBN are skipped when empty, while the other text keys here are written even
        // when their value is empty.
        if (!s.Text(Key("GrInKKO")).empty())
            w.text("GrInKKO", s.Text(Key("GrInKKO")));
        w.flag("PrModeCalcKKO", s.On(Key("PrModeCalcKKO")));
        w.number("PrAskCalcKKO", s.Int(Key("PrAskCalcKKO")));
        w.number("SaveFormReportHeight", s.Int(Key("SaveFormReportHeight")));
        w.number("SavePanelSortWidth", s.Int(Key("SavePanelSortWidth")));
        w.text("AddDbnListName", s.Text(Key("AddDbnListName")));
        w.text("AnalogElRes", s.Text(Key("AnalogElRes")));
        // RecUpdifBatch and FIO come from state fields rather than from the settings table.
        w.flag("RecUpdifBatch", state.BatchActualization);
        w.text("FIO", state.LoginName);
        if (!s.Text(Key("DBN")).empty())
            w.text("DBN", s.Text(Key("DBN")));
    }
    LineWriter w(state, "WS");
    for (TSettingId id : {Key("Userable"), Key("Deleteable"), Key("Clearable"), Key("KBVirtual1"),
                          Key("KBVirtual2"), Key("DISPLAYABLE"), Key("WSMNUABLE")})
        w.flag(id, s.On(id));
    w.number("DISPLAYPanelHeight", s.Int(Key("DISPLAYPanelHeight")));
    w.number("WsFormHEIGHT", s.Int(Key("WSFormHeight")));
    w.number("WsFormWidth", s.Int(Key("WSFormWidth")));
}

void SendShutdownRequests(TBooksState &state) {
    TStringList answer;
    // Both requests share one answer list, which is never read afterwards, and the unregister call
    // is made only for a logged-in user.
    RequestSaveUserIni(state.ChangedSettings, answer);
    if (state.LoggedIn)
        RequestUnregister(state.LoginName, answer);
}
