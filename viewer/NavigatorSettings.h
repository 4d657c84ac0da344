// The navigator's settings: the names under which pages pass each parameter of
// the "KVORN:" link protocol, the tags of the virtual record's fields, the page
// sizes and the barcode settings. All of it comes from the workstation ini
// (section "Navigator", barcodes from "MAIN") and the client ini ("DESKTOP").
#pragma once

#include "common/IniFile.h"
#include "common/StringList.h"

#include <map>
#include <string>
#include <string_view>

struct TRenderContext;

struct TNavigatorSettings {
    // Role key (upper case, as "COMMAND" or "MODTAG_LIST") to the configured name.
    std::map<std::string, std::string, std::less<>> names;
    // Virtual-record key ("MODTAG_DBNAME" ...) to its tag.
    std::map<std::string, int, std::less<>> tags;
    int trmPortion = 100;
    int searchPortion = 20;
    int numbFreePar = 20;
    int maxHistoryTitleLength = 80;
    int barcodeHeight = 40;
    int barcodeType = 0;
    bool showHistory = false;
    std::string initUrl;
    // Plug-in libraries that pages may call (upper case, without a leading "*").
    TStringList pluginLibraries;

    TNavigatorSettings();
    // The configured name of a role; the role key itself for an unknown role.
    std::string Name(std::string_view role) const;
    // The default tag of a virtual-record key; 0 for an unknown key.
    int Tag(std::string_view key) const;
    bool PluginAllowed(std::string_view library) const;
    // Gives a page's render context the barcode height and type ([MAIN]
    // BARCODEHEIGHT and BARCODETYPE): the navigator's pages and the record
    // editor's display draw their barcodes alike (they share the cache file).
    void SetBarcodes(TRenderContext &context) const;
};

// The settings of the one navigator of the program.
TNavigatorSettings &NavigatorSettings();

// Reads everything from the two ini files into the settings.
void LoadNavigatorSettings(const TIniFile &workstation, const TIniFile &client);
// The same from the program's workstation and client ini.
void LoadNavigatorSettings();
