// The reports the report window offers: the tree of report nodes with the
// description of the report behind each node (TabRec), made from the [Display]
// GR* keys of the workstation settings, and the rules that follow from a node:
// which heading check boxes it offers, which selection worksheet it uses,
// which output its table gives.
#pragma once

#include "common/IntList.h"
#include "common/SearchQuery.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TWorkstationSettings;

// The report behind one tree node. Texts are code page 1251 as the settings
// hold them; an empty database marks a heading node.
struct TabRec {
    std::string Database;
    // The subfield worksheet (without ".wss") whose rows form the parameter grid.
    std::string Worksheet;
    // The server table ("@" + name), the statistics template (name + ".smf")
    // or one of the HTML tables.
    std::string Table;
    // The licensing tables' title.
    std::string Title;
    // Searched instead of a query built from the grid.
    TSearchQuery FixedQuery;
    // Blank-separated names of heading check boxes the node disables.
    std::string DisabledChecks;
};

// The nodes of the fixed tree.
inline constexpr int kReportNodeCount = 32;
// The reader branches (the two top nodes "Студенты " and "Задолжники " with
// their children), removed when the readers database is not used.
inline constexpr int kFirstReaderNode = 24;
inline constexpr int kLastReaderNode = 31;
// The node of the user's own report, when [Display] GRUserTab names one.
inline constexpr int kUserNode = 32;

struct TReportNode {
    // 0 a top node, 1 a child of the last top node before it.
    int Level = 0;
    QString Caption;
    TabRec Rec;
};

// Whether a server text file of a database's folder has at least one line.
using TServerFileExists = std::function<bool(const std::string &database, const std::string &name)>;
// The client file cache's answer (GetServerTextFile, path code 10).
bool ServerTextFileExists(const std::string &database, const std::string &name);

// The nodes 0 to 31 of the tree (and the user node as node 32 when [Display]
// GRUserTab is not empty), with their captions and reports as the settings
// give them. catalogue is the catalogue database ([PRIVATE] DBN, "KVCAT" when
// empty). exists answers for the worksheets that a node uses only when they
// are there.
std::vector<TReportNode> MakeReportNodes(const TWorkstationSettings &settings,
                                         const std::string &catalogue,
                                         const TServerFileExists &exists);

// The nodes whose heading check boxes are all disabled: headings and the HTML
// tables, node 4 when [Display] GRTabListHead4 is on, and the user node at
// its index (-1: none). Sorted.
TIntList HeadingFreeNodes(const TWorkstationSettings &settings, int userNodeIndex);
bool IsHeadingFree(const TIntList &nodes, int index);

// The group of heading check boxes a node of that index offers.
enum class THeadingGroup { Catalogue, University, Readers };
THeadingGroup HeadingGroupOf(int index);

// The selection worksheet of a node without its own but with a table, from
// the first line of the table's ".hdr" file: the table name when there is no
// line or it holds no "@"; else the text after the first "@" up to the first
// "!", without its last four characters (the extension) when it holds a ".".
std::string WorksheetFromHeader(const std::string &table, const std::string &firstLine);

// The HTML provision tables: "KOSTATSPEC", "KOSTATDISC", "KOSTATFAK",
// "KOPART1", "KOPART11", "KOPART2" and "KOPART4", in any case.
bool IsHtmlTable(std::string_view table);

// Whether the table is [Display] GRTabItogCycl's (its grid holds the data for
// the table rather than a selection).
bool IsCycleTotalsTable(const TWorkstationSettings &settings, std::string_view table);
