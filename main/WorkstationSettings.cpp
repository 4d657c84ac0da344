/*
 * Holds the workstation's settings by row of kWorkstationSettings, and the item groups of
 * kItemGroups. The constructor fills every row with its table default after the row's completion
 * rule; Read then replaces each value from the ini, using the same default for missing keys.
 * texts_ and numbers_ run in parallel by row index. items_ follows the flat key order of itemKeys,
 * the same order ItemKey counts in, so a key resolved at compile time indexes the right list.
 * SetInt keeps a row's text in step with its number.
 */
#include "WorkstationSettings.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/TextUtils.h"

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The table is written in UTF-8; texts are held in code page 1251, as the ini holds them.
std::string defaultText(const TSettingDef &def) {
    return Utf8ToAnsiText(def.defaultValue);
}

int defaultNumber(const TSettingDef &def) {
    int value = 0;
    tryStrToInt(def.defaultValue, value);
    return value;
}

// The keys of every group in reading order, with the group each belongs to.
struct ItemKeyRef {
    std::string_view key;
    int group;
};
// Built once on first use. The flat index counts keys group by group and word by word, exactly as
// ItemKey and kItemKeyCount do.
const std::vector<ItemKeyRef> &itemKeys() {
    static const std::vector<ItemKeyRef> keys = [] {
        std::vector<ItemKeyRef> result;
        int group = 0;
        for (const TItemGroupDef &def : kItemGroups) {
            settings_detail::forEachWord(def.keys, [&](std::string_view word) {
                result.push_back({word, group});
            });
            ++group;
        }
        return result;
    }();
    return keys;
}

} // namespace

// A linear search with ASCII-only case folding; the first matching row wins.
int FindSetting(std::string_view key) {
    for (int i = 0; i < kSettingCount; ++i)
        if (settings_detail::sameText(kWorkstationSettings[i].key, key))
            return i;
    return -1;
}

int FindItemKey(std::string_view key) {
    const auto &keys = itemKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (settings_detail::sameText(keys[i].key, key))
            return static_cast<int>(i);
    return -1;
}

std::string CompleteSetting(TSettingRule rule, std::string value) {
    // kZeroIs100 leaves the text alone here; Read applies it to the number.
    switch (rule) {
    case kNone:
    case kZeroIs100:
        break;
    case kAppendMnu:
        // Any dot counts as an extension: "Main" becomes "Main.mnu", "Main.x" stays as it is, and
        // an empty value becomes ".mnu".
        if (!contains(value, "."))
            value += ".mnu";
        break;
    case kAppendMnuWhenSet:
        if (!value.empty() && !contains(value, "."))
            value += ".mnu";
        break;
    case kAppendMnuWhenSetNoMnu:
        // Any spelling of the extension counts, so "Filial.MNU" stays as it is.
        if (!value.empty() && !containsNoCase(value, ".mnu"))
            value += ".mnu";
        break;
    case kAppendGblUnlessGbl:
        // Only these two spellings are checked, so "x.txt" becomes "x.txt.gbl" and "x.Gbl" becomes
        // "x.Gbl.gbl".
        if (!contains(value, ".gbl") && !contains(value, ".GBL"))
            value += ".gbl";
        break;
    case kAppendGbl:
        if (!contains(value, "."))
            value += ".gbl";
        break;
    case kAppendWss:
        if (!contains(value, "."))
            value += ".wss";
        break;
    case kAppendPft:
        if (!contains(value, "."))
            value += ".pft";
        break;
    case kAppendPftWhenSet:
        if (!value.empty() && !contains(value, "."))
            value += ".pft";
        break;
    case kCutAtDot:
        // Everything from the first dot on is dropped; without a dot, npos keeps the whole value.
        value = value.substr(0, value.find('.'));
        break;
    case kCutExtension:
        if (const auto dot = value.find('.'); dot != std::string::npos)
            value.erase(dot, 4);
        break;
    case kUpperCase:
        value = cp1251UpperCase(value);
        break;
    case kFirstTen:
        if (value.size() > 10)
            value.resize(10);
        break;
    }
    return value;
}

TWorkstationSettings::TWorkstationSettings()
    : texts_(kSettingCount), numbers_(kSettingCount), items_(itemKeys().size()) {
    for (int i = 0; i < kSettingCount; ++i) {
        const TSettingDef &def = kWorkstationSettings[i];
        texts_[i] = CompleteSetting(def.rule, defaultText(def));
        numbers_[i] = defaultNumber(def);
    }
}

void TWorkstationSettings::Read(const TIniFile &ini) {
    for (int i = 0; i < kSettingCount; ++i) {
        const TSettingDef &def = kWorkstationSettings[i];
        switch (def.kind) {
        case kText:
            texts_[i] =
                CompleteSetting(def.rule, ini.ReadString(def.section, def.key, defaultText(def)));
            break;
        case kInteger:
        case kSwitch:
            numbers_[i] = ini.ReadInteger(def.section, def.key, defaultNumber(def));
            // Only a zero, whether read from the ini or taken from the default, becomes 100; any
            // other value is kept.
            if (def.rule == kZeroIs100 && numbers_[i] == 0)
                numbers_[i] = 100;
            // The text is rebuilt from the number, so Text gives an integer row as decimal and a
            // switch as "0" or "1".
            texts_[i] = ValueText(i);
            break;
        }
    }

    // This runs after the rows are read, so MODEUND comes from the ini; only the value 1 selects
    // SearchKO.
    itemSection_ = Int(Key("MODEUND")) == 1 ? "SearchKO" : "SearchUPL";
    const auto &keys = itemKeys();
    for (int group = 0; group < static_cast<int>(std::size(kItemGroups)); ++group) {
        const int count = ini.ReadInteger(itemSection_, kItemGroups[group].countKey, 0);
        // Every key of a group reads the same count of entries, with "" where one is missing. The
        // lists of one group therefore stay the same length, and entry i of each belongs to item
        // i.
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].group != group)
                continue;
            TStringList &list = items_[k];
            list.Clear();
            const std::string key(keys[k].key);
            for (int i = 0; i < count; ++i)
                list.Append(ini.ReadString(itemSection_, key + std::to_string(i), ""));
        }
    }
}

void TWorkstationSettings::SetInt(TSettingId id, int value) {
    numbers_[id.index] = value;
    // The text follows the number, so ValueText and Text agree after a change.
    texts_[id.index] = ValueText(id.index);
}

std::string TWorkstationSettings::ValueText(int index) const {
    const TSettingDef &def = kWorkstationSettings[index];
    switch (def.kind) {
    case kText:
        return texts_[index];
    case kInteger:
        return std::to_string(numbers_[index]);
    case kSwitch:
        // Any nonzero number is written as "1", so 5 gives "1".
        return numbers_[index] != 0 ? "1" : "0";
    }
    return texts_[index];
}
