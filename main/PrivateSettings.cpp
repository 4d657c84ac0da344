/*
 * Reads, shows and stores the workstation's private settings. ParsePrivateWorksheet turns a
 * worksheet's ten-line blocks into rows; ShownPrivateValue gives each row's current value;
 * ApplyPrivateSettings writes nine name/value pairs and the rows both into the ini and, as
 * "key=value" lines under section headers, into state.ChangedSettings, updating held settings on
 * the way. A handful of keys take their own paths instead of the generic one.
 * TakeOverPrivateSettings reloads held settings from the ini and reports whether AccessRDR
 * changed.
 */
#include "main/PrivateSettings.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/Startup.h"
#include "services/SearchHelpers.h"

namespace {

// Case-insensitive over ASCII, so "ACCESSRDR" matches "AccessRdr".
bool privateKeyIs(const std::string &key, std::string_view special) {
    return asciiUpperCase(key) == asciiUpperCase(special);
}

std::string privateIniValue(const std::string &key) {
    return WorkstationIni().ReadString("PRIVATE", key, "");
}

bool nonZeroNumber(const std::string &value) {
    return StrToIntOrZero(value) != 0;
}

// Appends "key=value" to the changed-settings list and writes it into the
// section of the workstation ini.
void sendPrivateLine(TBooksState &state, const char *section, const std::string &key,
                     const std::string &value) {
    state.ChangedSettings.Append(key + "=" + value);
    WorkstationIni().WriteString(section, key, value);
}

// A [PRIVATE] key of the settings table takes the value at once, so that the
// commands (and the shut-down, which sends the values held) see the change.
void holdPrivateSetting(TWorkstationSettings &settings, const std::string &key,
                        const std::string &value) {
    const int index = FindSetting(key);
    // Keys missing from the table or outside its PRIVATE section are only written, not held.
    if (index < 0 || kWorkstationSettings[index].section != "PRIVATE")
        return;
    const TSettingId id{index};
    const TSettingDef &def = kWorkstationSettings[index];
    if (def.kind == kText)
        settings.SetText(id, CompleteSetting(def.rule, value));
    else
        settings.SetInt(id, StrToIntOrZero(value));
}

} // namespace

std::vector<TPrivateSettingRow> ParsePrivateWorksheet(const TStringList &lines) {
    std::vector<TPrivateSettingRow> rows;
    if (lines.IsEmpty())
        return rows;
    const int count = StrToIntOrZero(lines[0]);
    for (int r = 0; r < count; ++r) {
        const int at = 1 + r * 10;
        if (at >= lines.Count())
            break;
        TPrivateSettingRow row;
        row.Key = lines.Strings(at);
        row.Name = lines.Strings(at + 1);
        row.Mode = StrToIntOrZero(lines.Strings(at + 4));
        row.Parameter = lines.Strings(at + 5);
        row.Check = lines.Strings(at + 6);
        row.Help = lines.Strings(at + 7);
        row.Multiple = lines.Strings(at + 9);
        rows.push_back(row);
    }
    return rows;
}

std::string ShownPrivateValue(const TBooksState &state, const std::string &key) {
    if (privateKeyIs(key, "AccessRdr"))
        return state.Settings.On(Key("AccessRDR")) ? std::string() : std::string("1");
    if (privateKeyIs(key, "RecUpdifBatch"))
        return state.BatchActualization ? "1" : "0";
    // A key of the settings table shows the value held, its default included.
    const int index = FindSetting(key);
    if (index >= 0 && kWorkstationSettings[index].section == "PRIVATE")
        return state.Settings.ValueText(index);
    return privateIniValue(key);
}

std::string PrivateValueKey(int n) {
    return "PRPARVALUE" + std::to_string(n);
}

TServerValue StorePrivateValue(TBooksState &state, int n, const std::string &value) {
    TServerValue line = JobLineValue(value);
    // A value JobLineValue refuses is returned at once, and neither the ini nor the list changes.
    if (!line)
        return line;
    const std::string key = PrivateValueKey(n);
    WorkstationIni().WriteString("PRIVATE", key, value);
    TStringList &lines = state.ChangedSettings;
    const std::string prefix = key + "=";
    std::string lastSection;
    // Scanning from the end, an existing "PRPARVALUEn=" line is rewritten in place, whatever
    // section it sits under; lastSection catches the latest header. A list ending "[MAIN]",
    // "AccessRdr=1" gets "[PRIVATE]" and then the new line.
    for (int i = lines.Count() - 1; i >= 0; --i) {
        const std::string &at = lines[i];
        if (at.starts_with(prefix)) {
            lines.Put(i, prefix + value);
            return line;
        }
        if (lastSection.empty() && at.starts_with('['))
            lastSection = at;
    }
    if (lastSection != "[PRIVATE]")
        lines.Append("[PRIVATE]");
    lines.Append(prefix + value);
    return line;
}

TPrivateValues ReadPrivateValues() {
    TPrivateValues values;
    // Slots 0 to 8 hold PRPARNAME1..9 and PRPARVALUE1..9.
    for (int n = 1; n <= 9; ++n) {
        TPrivateValue &v = values[static_cast<std::size_t>(n - 1)];
        v.Name = privateIniValue("PRPARNAME" + std::to_string(n));
        v.Value = privateIniValue(PrivateValueKey(n));
    }
    return values;
}

TServerValue RefusedPrivateValue(const TPrivateValues &values,
                                 const std::vector<TPrivateSettingValue> &rows) {
    // The first refused text is returned, each pair's name before its value and all pairs before
    // the rows; otherwise the result of an empty text.
    for (const TPrivateValue &v : values)
        for (const std::string *text : {&v.Name, &v.Value})
            if (TServerValue line = JobLineValue(*text); !line)
                return line;
    for (const TPrivateSettingValue &row : rows)
        if (TServerValue line = JobLineValue(row.Value); !line)
            return line;
    return JobLineValue({});
}

void ApplyPrivateSettings(TBooksState &state, const TPrivateValues &values,
                          const std::vector<TPrivateSettingValue> &rows) {
    TWorkstationSettings &s = state.Settings;
    // The header comes first, so the eighteen pair lines and the rows fall under [PRIVATE].
    state.ChangedSettings.Append("[PRIVATE]");
    for (int n = 1; n <= 9; ++n) {
        const TPrivateValue &v = values[static_cast<std::size_t>(n - 1)];
        sendPrivateLine(state, "PRIVATE", "PRPARNAME" + std::to_string(n), v.Name);
        sendPrivateLine(state, "PRIVATE", PrivateValueKey(n), v.Value);
    }
    bool accessRdrRow = false;
    for (const TPrivateSettingValue &row : rows) {
        const std::string &key = row.Key;
        const std::string &value = row.Value;
        if (privateKeyIs(key, "AccessRdr")) {
            accessRdrRow = true;
            // Inverted as in ShownPrivateValue: "1" turns AccessRDR off.
            s.SetOn(Key("AccessRDR"), value != "1");
        } else if (privateKeyIs(key, "RecUpdifBatch")) {
            // An empty value counts as on.
            state.BatchActualization = value == "1" || value.empty();
        } else if (privateKeyIs(key, "DebugKKO")) {
            // The calculation's run-time switch; not sent.
            WorkstationIni().WriteString("PRIVATE", "DebugKKO", value == "1" ? "1" : "0");
        } else if (privateKeyIs(key, "AddDbnListName") || privateKeyIs(key, "DBNLIKE")) {
            s.SetText(privateKeyIs(key, "DBNLIKE") ? Key("DBNLike") : Key("AddDbnListName"), value);
        } else if (privateKeyIs(key, "ShowAnalog")) {
            s.SetOn(Key("ShowAnalog"), value == "1");
        } else if (privateKeyIs(key, "ShowElectro")) {
            s.SetOn(Key("ShowElectro"), value == "1");
        } else if (privateKeyIs(key, "AnalogElRes")) {
            s.SetText(Key("AnalogElRes"), value == "1" ? "1" : "");
        } else if (privateKeyIs(key, "LinkFull")) {
            s.SetOn(Key("LinkFull"), nonZeroNumber(value));
        } else {
            sendPrivateLine(state, "PRIVATE", key, value);
            holdPrivateSetting(s, key, value);
        }
    }
    auto flag = [](bool on) { return std::string(on ? "1" : ""); };
    // These keys are always sent with the held values, whether or not a row carried them.
    sendPrivateLine(state, "PRIVATE", "AnalogElRes", s.Text(Key("AnalogElRes")));
    sendPrivateLine(state, "PRIVATE", "AddDbnListName", s.Text(Key("AddDbnListName")));
    sendPrivateLine(state, "PRIVATE", "ShowAnalog", flag(s.On(Key("ShowAnalog"))));
    sendPrivateLine(state, "PRIVATE", "ShowElectro", flag(s.On(Key("ShowElectro"))));
    // Written directly because the list's key "DBNLike" differs from the ini key "DBNLIKE".
    state.ChangedSettings.Append("DBNLike=" + s.Text(Key("DBNLike")));
    WorkstationIni().WriteString("PRIVATE", "DBNLIKE", s.Text(Key("DBNLike")));
    sendPrivateLine(state, "PRIVATE", "LinkFull", flag(s.On(Key("LinkFull"))));
    // [MAIN] follows only when an AccessRdr row was applied.
    if (accessRdrRow) {
        state.ChangedSettings.Append("[MAIN]");
        sendPrivateLine(state, "MAIN", "AccessRdr", s.On(Key("AccessRDR")) ? "1" : "0");
    }
}

TPrivateTakeOver TakeOverPrivateSettings(TBooksState &state, bool accessRdrBefore) {
    TWorkstationSettings &s = state.Settings;
    TPrivateTakeOver out;
    std::string dbn = privateIniValue("DBN");
    if (dbn.empty())
        dbn = "KVCAT";
    // The setting holds the raw ini value, even empty, while PrivateDatabase and the shown text
    // fall back to "KVCAT"; with DatFinOs "D" the text is "KVCAT, D".
    s.SetText(Key("DBN"), privateIniValue("DBN"));
    state.PrivateDatabase = dbn;
    out.DatabaseText = dbn;
    const std::string yearEnd = privateIniValue("DatFinOs");
    if (!yearEnd.empty())
        out.DatabaseText += ", " + yearEnd;
    state.HalfYearCode = GetHalfYearCode();
    s.SetInt(Key("NumbComputers"), WorkstationIni().ReadInteger("PRIVATE", "NumbComputers", 0));
    s.SetOn(Key("ShowNoCurrentSem"),
            WorkstationIni().ReadBool("PRIVATE", "ShowNoCurrentSem", false));
    s.SetText(Key("AddDbnListName"), privateIniValue("AddDbnListName"));
    out.AccessRdrChanged = s.On(Key("AccessRDR")) != accessRdrBefore;
    if (out.AccessRdrChanged) {
        // Only when AccessRDR differs from its value before are DBNLike and LinkFull reread and
        // the readers database switched.
        s.SetText(Key("DBNLike"), WorkstationIni().ReadString("PRIVATE", "DBNLike", "KVCAT"));
        s.SetOn(Key("LinkFull"), nonZeroNumber(privateIniValue("LinkFull")));
        // The readers database the combos now offer (or no longer offer) is
        // one the panes, the pickers and the read-only check know.
        SwitchReadersDatabase(state, s.On(Key("AccessRDR")));
    }
    return out;
}
