/*
 * Builds the navigator's settings in two layers: the constructor fills the built-in role names,
 * virtual-record tags and scalar defaults, and LoadNavigatorSettings reads a fresh copy over those
 * defaults from the workstation and client ini, then assigns it whole to the program-wide
 * instance. Role names are overridden by keys "PARNAME_" plus the role key, tags by their own key,
 * both in section "Navigator". Plug-in library names are stored in the same normalised form that
 * PluginAllowed checks, so a page's library name matches whatever its case or a leading "*".
 */
#include "viewer/NavigatorSettings.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "viewer/PageRenderer.h"

#include <array>
#include <utility>

namespace {

// Roles whose default name differs from the role key.
constexpr std::array<std::pair<const char *, const char *>, 24> kRenamedRoles{{
    {"COMMAND", "C21COM"},
    {"DBNAME", "I21DBN"},
    {"SEARCH", "S21STR"},
    {"SEXP", "S21ALL"},
    {"SEARCHNAME", "S21P05"},
    {"MARKWORDS", "S21ALLTRM"},
    {"SEARCHFROM", "S21STN"},
    {"SEARCHPORTION", "S21CNR"},
    {"PREFIX", "S21P03"},
    {"TRUNCATE", "S21P02"},
    {"LOGIC", "S21LOG"},
    {"TRMRULE", "S21P01"},
    {"CVALIF", "S21P04"},
    {"TERMIN", "T21TRM"},
    {"TRMPREFIX", "T21PRF"},
    {"TRMPORTION", "T21CNR"},
    {"TRMPREV", "T21PREV"},
    {"TRMNEXT", "T21NEXT"},
    {"ENTRY_FIELD", "R21STR"},
    {"ENTRY_MODE", "R21UPD"},
    {"ENTRY_ACTUAL", "R21IFP"},
    {"USERFUNCTION_USERDLLNAME", "USERDLLNAME"},
    {"USERFUNCTION_USERFUNCTIONNAME", "USERFUNCTIONNAME"},
    {"USERFUNCTION_USERDATA", "USERDATA"},
}};

// Roles named by their own key.
constexpr std::array<const char *, 33> kPlainRoles{"SERVERIP",
                                                   "DBNAME_DEFAULT",
                                                   "CHECKNAME",
                                                   "CHECKPFT",
                                                   "PFTNAME_DEFAULT",
                                                   "TOPPFTNAME",
                                                   "BOTTOMPFTNAME",
                                                   "RELOAD",
                                                   "PATH",
                                                   "PFTNAME",
                                                   "KEY",
                                                   "FILENAME",
                                                   "QUERY",
                                                   "SEARCHRESULT",
                                                   "URL",
                                                   "LISTNAME",
                                                   "FREEPAR",
                                                   "ENTRY_MFN",
                                                   "ENTRY_DBNFLC",
                                                   "ACTION",
                                                   "MODTAG_SEARCH",
                                                   "MODTAG_SEXP",
                                                   "MODTAG_QUERY",
                                                   "MODTAG_SEARCHRESULT",
                                                   "MODTAG_SELECTEDRESULT",
                                                   "MODTAG_LIST",
                                                   "MODTAG_COUNT_END",
                                                   "MODTAG_COUNT_BEGIN",
                                                   "MODTAG_PORTION",
                                                   "MODTAG_MARKWORDS",
                                                   "MODTAG_DBNAME",
                                                   "MODTAG_TRMPREFIX",
                                                   "MODTAG_PFTNAME"};

// Default tags of the virtual record; each can be overridden by an integer entry of the same key
// in section "Navigator".
constexpr std::array<std::pair<const char *, int>, 14> kDefaultTags{{
    {"MODTAG_DBNAME", 1000},
    {"MODTAG_SEARCH", 1001},
    {"MODTAG_SEARCHRESULT", 1002},
    {"MODTAG_SELECTEDRESULT", 1003},
    {"MODTAG_LIST", 1004},
    {"MODTAG_COUNT_END", 1005},
    {"MODTAG_PORTION", 1006},
    {"MODTAG_SEXP", 1007},
    {"MODTAG_COUNT_BEGIN", 1008},
    {"MODTAG_MARKWORDS", 1009},
    {"MODTAG_QUERY", 1010},
    {"MODTAG_TRMPREFIX", 1011},
    {"MODTAG_PFTNAME", 1012},
    {"MODTAG_FREEPAR", 1100},
}};

constexpr const char *kSection = "Navigator";

// Strips at most one leading "*" and upper-cases through the cp1251 table, so "*abc.dll" and
// "ABC.DLL" give the same key; used both when storing a library and when checking one.
std::string libraryKey(std::string_view name) {
    if (!name.empty() && name.front() == '*')
        name.remove_prefix(1);
    return cp1251UpperCase(name);
}

// Splits the text on ";" or ",", trims spaces at both ends of each item and appends each key not
// yet listed. The appended ";" flushes the last item: " *a.dll , b.dll" gives "A.DLL" and "B.DLL";
// empty or blank items add nothing.
void addLibraries(TStringList &list, const std::string &names) {
    std::string item;
    for (const char c : names + ";") {
        if (c == ';' || c == ',') {
            while (!item.empty() && item.back() == ' ')
                item.pop_back();
            // Leading spaces are skipped here, before libraryKey, so a "*" that follows them is
            // still stripped.
            const std::size_t start = item.find_first_not_of(' ');
            if (start != std::string::npos && list.IndexOf(libraryKey(item.substr(start))) < 0)
                list.Append(libraryKey(item.substr(start)));
            item.clear();
        } else {
            item += c;
        }
    }
}

} // namespace

// Every role key of both tables gets a name entry, and only those entries are looked up for a
// "PARNAME_" override when loading; any other role can only get its own key back from Name.
TNavigatorSettings::TNavigatorSettings() {
    for (const auto &[role, name] : kRenamedRoles)
        names[role] = name;
    for (const char *role : kPlainRoles)
        names[role] = role;
    for (const auto &[key, tag] : kDefaultTags)
        tags[key] = tag;
    // Lookups in the library list ignore case, on top of the upper-casing libraryKey already does.
    pluginLibraries.SetCaseSensitive(false);
}

std::string TNavigatorSettings::Name(std::string_view role) const {
    const auto it = names.find(role);
    // An unknown role gives its key back, so Name("X") returns "X".
    return it != names.end() ? it->second : std::string(role);
}

int TNavigatorSettings::Tag(std::string_view key) const {
    const auto it = tags.find(key);
    return it == tags.end() ? 0 : it->second;
}

bool TNavigatorSettings::PluginAllowed(std::string_view library) const {
    const std::string key = libraryKey(library);
    // An empty key, as from "" or a lone "*", is always refused, whatever the list holds.
    return !key.empty() && pluginLibraries.IndexOf(key) >= 0;
}

void TNavigatorSettings::SetBarcodes(TRenderContext &context) const {
    context.barcodeHeight = barcodeHeight;
    context.barcodeType = barcodeType;
}

// Function-local static: created on the first call and shared by every caller;
// LoadNavigatorSettings replaces its contents.
TNavigatorSettings &NavigatorSettings() {
    static TNavigatorSettings settings;
    return settings;
}

void LoadNavigatorSettings(const TIniFile &workstation, const TIniFile &client) {
    // A fresh default object is read into rather than the current settings, so an entry missing
    // from the ini returns to its default instead of keeping an earlier loaded value; the final
    // assignment replaces everything at once.
    TNavigatorSettings s;
    // Walks the map the constructor built, so only known roles are read, e.g. "PARNAME_COMMAND"
    // with default "C21COM".
    for (auto &[role, name] : s.names)
        name = workstation.ReadString(kSection, "PARNAME_" + role, name);
    for (auto &[key, tag] : s.tags)
        tag = workstation.ReadInteger(kSection, key, tag);
    // Scalar values are read with literal defaults equal to the member initialisers.
    s.trmPortion = workstation.ReadInteger(kSection, "TRMPORTION", 100);
    s.searchPortion = workstation.ReadInteger(kSection, "SEARCHPORTION", 20);
    s.numbFreePar = workstation.ReadInteger(kSection, "NUMBFREEPAR", 20);
    s.maxHistoryTitleLength = workstation.ReadInteger(kSection, "MAXHISTORYTITLELENGTH", 80);
    s.barcodeHeight = workstation.ReadInteger("MAIN", "BARCODEHEIGHT", 40);
    s.barcodeType = workstation.ReadInteger("MAIN", "BARCODETYPE", 0);
    s.initUrl = workstation.ReadString(kSection, "INITURL", "");
    // The only value taken from the client ini.
    s.showHistory = client.ReadBool("DESKTOP", "History", false);
    // Pages may call the user-mode libraries and those the navigator's own list names.
    const int userModes = workstation.ReadInteger("USERMODE", "UMNUMB", 0);
    // At most 1000 entries, UMDLL0 to UMDLL999, are read whatever UMNUMB says; a zero or negative
    // count reads none.
    for (int i = 0; i < userModes && i < 1000; ++i)
        addLibraries(s.pluginLibraries,
                     workstation.ReadString("USERMODE", "UMDLL" + std::to_string(i), ""));
    addLibraries(s.pluginLibraries, workstation.ReadString(kSection, "USERDLLLIST", ""));
    NavigatorSettings() = std::move(s);
}

// Convenience overload over the program's own two ini files.
void LoadNavigatorSettings() {
    LoadNavigatorSettings(WorkstationIni(), ClientIni());
}
