// The workstation settings held by the main window: every row of the settings
// table read once from the workstation ini, defaults and completion rules
// applied, and the numbered item groups. Windows name a setting by its key,
// checked when the program is compiled:
//     settings.Text(Key("NameVUZ")), settings.On(Key("AccessRDR"))
#pragma once

#include "common/StringList.h"
#include "main/SettingsTable.h"

#include <string>
#include <string_view>
#include <vector>

class TIniFile;

// A row of the settings table.
struct TSettingId {
    int index;
};
// A key of an item group (ItemName, ItemPref and so on).
struct TItemKeyId {
    int index;
};

namespace settings_detail {

constexpr char foldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
constexpr bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}
// Reached only by a key missing from a table (or given twice): the compiler
// then rejects the call of the lookup below.
inline void noSuchSetting() {}

// The blank-separated words of a group's key text.
template <typename F> constexpr void forEachWord(std::string_view text, F f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ')
            ++end;
        if (end > pos)
            f(text.substr(pos, end - pos));
        pos = end;
    }
}

constexpr int itemKeyCount() {
    int n = 0;
    for (const TItemGroupDef &group : kItemGroups)
        forEachWord(group.keys, [&n](std::string_view) { ++n; });
    return n;
}

} // namespace settings_detail

inline constexpr int kSettingCount =
    static_cast<int>(sizeof(kWorkstationSettings) / sizeof(kWorkstationSettings[0]));
inline constexpr int kItemKeyCount = settings_detail::itemKeyCount();

// The setting of that key (section names need not be given: keys are unique).
consteval TSettingId Key(std::string_view key) {
    int found = -1;
    for (int i = 0; i < kSettingCount; ++i)
        if (settings_detail::sameText(kWorkstationSettings[i].key, key)) {
            if (found >= 0)
                settings_detail::noSuchSetting();
            found = i;
        }
    if (found < 0)
        settings_detail::noSuchSetting();
    return {found};
}

consteval TItemKeyId ItemKey(std::string_view key) {
    int index = 0;
    int found = -1;
    for (const TItemGroupDef &group : kItemGroups)
        settings_detail::forEachWord(group.keys, [&](std::string_view word) {
            if (settings_detail::sameText(word, key))
                found = index;
            ++index;
        });
    if (found < 0)
        settings_detail::noSuchSetting();
    return {found};
}

// Runtime lookups for code that has a key only as text (-1 when unknown).
int FindSetting(std::string_view key);
int FindItemKey(std::string_view key);

class TWorkstationSettings {
public:
    TWorkstationSettings();

    // Reads every row (defaults for missing keys, rules applied) and the item groups.
    void Read(const TIniFile &ini);

    // Texts are 8-bit as the ini holds them; integers and switches are numbers.
    const std::string &Text(TSettingId id) const { return texts_[id.index]; }
    int Int(TSettingId id) const { return numbers_[id.index]; }
    bool On(TSettingId id) const { return numbers_[id.index] != 0; }

    // The values change only where a window keeps a personal setting.
    void SetText(TSettingId id, std::string value) { texts_[id.index] = std::move(value); }
    void SetInt(TSettingId id, int value);
    void SetOn(TSettingId id, bool on) { SetInt(id, on ? 1 : 0); }

    // An item group's key: entry i belongs to item i.
    const TStringList &Items(TItemKeyId id) const { return items_[id.index]; }
    // The item entry, empty beyond the list.
    const std::string &Item(TItemKeyId id, int i) const { return items_[id.index].Strings(i); }
    // The section the item groups were read from.
    const std::string &ItemSection() const { return itemSection_; }

    // The value of a row as the ini would hold it (a switch as "0" or "1").
    std::string ValueText(int index) const;

private:
    std::vector<std::string> texts_;
    std::vector<int> numbers_;
    std::vector<TStringList> items_;
    std::string itemSection_;
};

// The value after its completion rule.
std::string CompleteSetting(TSettingRule rule, std::string value);
