/*
 * Picks the settings item lists, transfer pairs and file names that go with the databases in the
 * panes. The Copy functions fill a list holder from named workstation-settings lists, chosen by
 * the database kind of the left, link or transfer pane. CopySearchItemLists passes the link lists
 * on to CopyLinkItemLists only for a University left pane. The transfer functions take one item by
 * index from a pair of lists, for a left or link pane feeding the transfer pane. The remaining
 * functions complete worksheet and menu file names, turn a table worksheet into columns and a row
 * format, cut a menu into code/text pairs and send two server requests.
 */
#include "PaneChoice.h"

#include "common/Codecs.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"

#include <algorithm>

namespace {

std::string upperAscii(std::string text) {
    return asciiUpperCase(text);
}

// Compares the tail case-insensitively, in ASCII only; a text shorter than the ending never
// matches.
bool endsWithNoCase(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           upperAscii(text.substr(text.size() - end.size())) == upperAscii(end);
}

} // namespace

void CopyLinkItemLists(const TWorkstationSettings &s, TDatabaseKind link, TSearchItemLists &lists) {
    // A kind not handled here leaves the lists as they were; only Catalogue fills the provision
    // tables.
    switch (link) {
    case TDatabaseKind::University:
        lists.KeyFormats = s.Items(ItemKey("ItemSec991"));
        lists.SearchFormats = s.Items(ItemKey("ItemSecSch"));
        lists.TitleFormats = s.Items(ItemKey("ItemSecName"));
        lists.BriefFormats = s.Items(ItemKey("ItemSecShow"));
        lists.LinkTables = s.Items(ItemKey("ItemSecTab"));
        break;
    case TDatabaseKind::Readers:
        lists.KeyFormats = s.Items(ItemKey("ItemSec991Rdr"));
        lists.SearchFormats = s.Items(ItemKey("ItemSecSchRdr"));
        lists.TitleFormats = s.Items(ItemKey("ItemSecNameRdr"));
        lists.BriefFormats = s.Items(ItemKey("ItemSecShowRdr"));
        lists.LinkTables = s.Items(ItemKey("ItemSecTabRdr"));
        break;
    case TDatabaseKind::Catalogue:
        lists.KeyFormats = s.Items(ItemKey("ItemSec991Cat"));
        lists.SearchFormats = s.Items(ItemKey("ItemSecSchCat"));
        lists.TitleFormats = s.Items(ItemKey("ItemSecNameCat"));
        lists.BriefFormats = s.Items(ItemKey("ItemSecShowCat"));
        lists.LinkTables = s.Items(ItemKey("ItemSecTabCat"));
        lists.ProvisionTables = s.Items(ItemKey("ItemSecTabCatSum"));
        break;
    }
}

void CopySearchItemLists(const TWorkstationSettings &s, TDatabaseKind left, TDatabaseKind link,
                         TSearchItemLists &lists) {
    // For University, ProvisionTables is set first and CopyLinkItemLists runs last, so a Catalogue
    // link overwrites it with its own list. Readers and Catalogue fill the link lists from their
    // own keys whatever link is. They clear the lists they lack, so no value from an earlier call
    // remains.
    switch (left) {
    case TDatabaseKind::University:
        lists.Prefixes = s.Items(ItemKey("ItemPref"));
        lists.Menus = s.Items(ItemKey("ItemMenu"));
        lists.Names = s.Items(ItemKey("ItemName"));
        lists.LeftTables = s.Items(ItemKey("ItemTab"));
        lists.StudentTables = s.Items(ItemKey("ItemTabNumb"));
        lists.ProvisionTables = s.Items(ItemKey("ItemSecTabCatSum"));
        lists.SemesterFormats = s.Items(ItemKey("ItemSecTabSemPft"));
        lists.SemesterValues = s.Items(ItemKey("ItemSecTabSemVal"));
        CopyLinkItemLists(s, link, lists);
        break;
    case TDatabaseKind::Readers:
        lists.Prefixes = s.Items(ItemKey("ItemPrefBRDR"));
        lists.Menus = s.Items(ItemKey("ItemMenuBRDR"));
        lists.Names = s.Items(ItemKey("ItemNameBRDR"));
        lists.LeftTables = s.Items(ItemKey("ItemTabBRDR"));
        lists.StudentTables.Clear();
        lists.KeyFormats = s.Items(ItemKey("Item991BRDR"));
        lists.SearchFormats = s.Items(ItemKey("ItemSecSchBRDR"));
        lists.TitleFormats = s.Items(ItemKey("ItemSecNameBRDR"));
        lists.BriefFormats = s.Items(ItemKey("ItemSecShowBRDR"));
        lists.LinkTables = s.Items(ItemKey("ItemSecTabBRDR"));
        lists.ProvisionTables.Clear();
        lists.SemesterFormats.Clear();
        lists.SemesterValues.Clear();
        break;
    case TDatabaseKind::Catalogue:
        lists.Prefixes = s.Items(ItemKey("ItemPrefBCat"));
        lists.Menus = s.Items(ItemKey("ItemMenuBCat"));
        lists.Names = s.Items(ItemKey("ItemNameBCat"));
        lists.LeftTables = s.Items(ItemKey("ItemTabBCat"));
        lists.StudentTables.Clear();
        lists.KeyFormats = s.Items(ItemKey("Item991BCat"));
        lists.SearchFormats = s.Items(ItemKey("ItemSecSchBCat"));
        lists.TitleFormats = s.Items(ItemKey("ItemSecNameBCat"));
        lists.BriefFormats = s.Items(ItemKey("ItemSecShowBCat"));
        lists.LinkTables = s.Items(ItemKey("ItemSecTabBCat"));
        lists.ProvisionTables = s.Items(ItemKey("ItemSecTabBCatSum"));
        lists.SemesterFormats = s.Items(ItemKey("ItemSecTabBSemPft"));
        lists.SemesterValues.Clear();
        // Catalogue's title switches come from the semester-value key, while SemesterValues itself
        // is cleared.
        lists.TitleSwitches = s.Items(ItemKey("ItemSecTabBSemVal"));
        break;
    }
}

void CopyTransferItemLists(const TWorkstationSettings &s, TDatabaseKind right,
                           TTransferItemLists &lists) {
    // The same kind-keyed choice, for the transfer pane; a kind not handled changes nothing.
    switch (right) {
    case TDatabaseKind::University:
        lists.Prefixes = s.Items(ItemKey("ItemPrefMv"));
        lists.Menus = s.Items(ItemKey("ItemMenuMv"));
        lists.Names = s.Items(ItemKey("ItemNameMv"));
        lists.Tables = s.Items(ItemKey("ItemTabMv"));
        lists.DeleteTables = s.Items(ItemKey("ItemTabDelMv"));
        lists.DeleteCaptions = s.Items(ItemKey("ItemCapDelMv"));
        lists.DeleteJobs = s.Items(ItemKey("ItemGlobDelMv"));
        break;
    case TDatabaseKind::Readers:
        lists.Prefixes = s.Items(ItemKey("ItemPrefMvRdr"));
        lists.Menus = s.Items(ItemKey("ItemMenuMvRdr"));
        lists.Names = s.Items(ItemKey("ItemNameMvRdr"));
        lists.Tables = s.Items(ItemKey("ItemTabMvRdr"));
        lists.DeleteTables = s.Items(ItemKey("ItemTabDelMvRdr"));
        lists.DeleteCaptions = s.Items(ItemKey("ItemCapDelMvRdr"));
        lists.DeleteJobs = s.Items(ItemKey("ItemGlobDelMvRdr"));
        break;
    case TDatabaseKind::Catalogue:
        lists.Prefixes = s.Items(ItemKey("ItemPrefMvCat"));
        lists.Menus = s.Items(ItemKey("ItemMenuMvCat"));
        lists.Names = s.Items(ItemKey("ItemNameMvCat"));
        lists.Tables = s.Items(ItemKey("ItemTabMvCat"));
        lists.DeleteTables = s.Items(ItemKey("ItemTabDelMvCat"));
        lists.DeleteCaptions = s.Items(ItemKey("ItemCapDelMvCat"));
        lists.DeleteJobs = s.Items(ItemKey("ItemGlobDelMvCat"));
        break;
    }
}

TTransferPair LeftToRightTransfer(const TWorkstationSettings &s, TDatabaseKind left,
                                  TDatabaseKind right, int item) {
    // Pairs exist only for a University left pane with any of the three right kinds, and for
    // Readers to University. Every other combination returns an empty pair. item indexes both
    // lists of the pair.
    if (left == TDatabaseKind::University) {
        switch (right) {
        case TDatabaseKind::University:
            return {s.Item(ItemKey("ItemFstVuz"), item), s.Item(ItemKey("ItemGlobVuz"), item)};
        case TDatabaseKind::Readers:
            return {s.Item(ItemKey("ItemFstRdr"), item), s.Item(ItemKey("ItemGlobRdr"), item)};
        case TDatabaseKind::Catalogue:
            return {s.Item(ItemKey("ItemFstCat"), item), s.Item(ItemKey("ItemGlobCat"), item)};
        }
    }
    if (left == TDatabaseKind::Readers && right == TDatabaseKind::University)
        return {s.Item(ItemKey("ItemFstBRDRVuz"), item), s.Item(ItemKey("ItemGlobBRdrVuz"), item)};
    return {};
}

TTransferPair LinkToRightTransfer(const TWorkstationSettings &s, TDatabaseKind link,
                                  TDatabaseKind right, int item) {
    // Only a University link pane has pairs. A right pane of Catalogue, or of any kind not
    // handled, takes the catalogue pair.
    if (link != TDatabaseKind::University)
        return {};
    switch (right) {
    case TDatabaseKind::University:
        return {s.Item(ItemKey("ItemSecFstVuz"), item), s.Item(ItemKey("ItemSecGlobVuz"), item)};
    case TDatabaseKind::Readers:
        return {s.Item(ItemKey("ItemSecFstRdr"), item), s.Item(ItemKey("ItemSecGlobRdr"), item)};
    case TDatabaseKind::Catalogue:
        break;
    }
    return {s.Item(ItemKey("ItemSecFstCat"), item), s.Item(ItemKey("ItemSecGlobCat"), item)};
}

std::string TableWorksheetName(const std::string &entry) {
    if (entry.empty())
        return {};
    // The name is upper-cased with the cp1251 case rules before the ending is checked: "tab" gives
    // "TAB.WSS", and "tab.wss" also gives "TAB.WSS".
    std::string name = cp1251UpperCase(entry);
    if (!endsWithNoCase(name, ".WSS"))
        name += ".WSS";
    return name;
}

std::string WorksheetFileName(const std::string &name) {
    // Any dot counts as an extension: "tab" becomes "tab.wss", while "tab.txt" is returned as is.
    return name.find('.') == std::string::npos ? name + ".wss" : name;
}

std::string MenuFileName(const std::string &name) {
    // The check ignores case, so "MAIN.MNU" is kept unchanged and "main" becomes "main.mnu".
    return endsWithNoCase(name, ".mnu") ? name : name + ".mnu";
}

std::vector<TTableColumn> ReadTableWorksheet(const TStringList &lines) {
    std::vector<TTableColumn> columns;
    int count = 0;
    // lines[0] holds the column count; a non-number or a count of zero or less gives no columns.
    if (!tryStrToInt(lines[0], count) || count <= 0)
        return columns;
    // A worksheet cut short gives no more columns than its lines can hold.
    count = std::min(count, std::max(0, (lines.Count() - 1 + 9) / 10));
    // For example, 25 lines with a count of 5 give min(5, (24 + 9) / 10) = 3 columns.
    for (int k = 1; k <= count; ++k) {
        const int base = 10 * (k - 1) + 1;
        columns.push_back({lines[base + 1], lines[base + 4], lines[base + 5], lines[base + 9]});
    }
    return columns;
}

std::string TableRowFormat(const std::vector<TTableColumn> &columns) {
    // The format opens with a marker and a blank for column 0, then adds a marker and the column's
    // format for each column. Formats v1 and v2 give "'&&&&&' '&&&&&'v1'&&&&&'v2".
    std::string format = "'&&&&&' ";
    for (const TTableColumn &column : columns)
        format += "'&&&&&'" + column.Format;
    return format;
}

TStringList MenuPairs(const TStringList &menu) {
    TStringList pairs;
    // The menu alternates code and text lines, and reading stops at the first code starting with
    // '*'. A, x, B, y, ***** gives A, x, B, y.
    for (int i = 0; i < menu.Count(); i += 2) {
        if (!menu[i].empty() && menu[i][0] == '*')
            break;
        pairs.Append(menu[i]);
        pairs.Append(menu[i + 1]);
    }
    return pairs;
}

int CountPrefixRecords(const std::string &database, const std::string &prefixUtf8) {
    TStringList answer;
    RequestSearch(database, TSearchQuery::PrefixFromSettings(prefixUtf8), 0, 0, {}, answer);
    return answer.Count() >= 2 ? StrToIntOrZero(answer[1]) : 0;
}

void ResetFormatVariables(const std::string &database) {
    TStringList answer;
    // Formats record 1 with this expression; the answer is not read.
    RequestFormatRecord(database, 1, "&uf('+1'),", answer);
}
