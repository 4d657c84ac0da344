/*
 * Builds the report window's fixed tree of nodes from the workstation settings and answers
 * questions about single nodes. MakeReportNodes appends nodes in a fixed order. A node's position
 * in the returned vector is therefore the index used by HeadingFreeNodes, HeadingGroupOf and the
 * kFirstReaderNode, kLastReaderNode and kUserNode constants, so inserting or moving a node shifts
 * all of them. The other functions keep no state and work only on table names, the settings or the
 * first line of a header file.
 */
#include "ReportTree.h"

#include "common/Codecs.h"
#include "main/WorkstationSettings.h"
#include "server/ServerFiles.h"

#include <algorithm>

namespace {

// The titles of the licensing tables.
constexpr const char *kTitle1 = "Наличие учебной и учебно-методической литературы по заявленным к "
                                "лицензированию образовательным программам";
constexpr const char *kTitle2 =
    "Обеспечение образовательного процесса иными библиотечно-информационными ресурсами и "
    "средствами обеспечения образовательного процесса, необходимыми для реализации заявленных к "
    "лицензированию образовательных программ";
constexpr const char *kTitle3 = "Обеспечение образовательного процесса официальными, "
                                "периодическими, справочно-библиографическими изданиями, научной "
                                "литературой";
constexpr const char *kTitle4 =
    "Сведения о библиотечном и информационном обеспечении основной образовательной программы";

// Turns the UTF-8 literals of this file into code page 1251, the encoding that TabRec texts keep.
std::string ansi(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

// Settings text is in code page 1251, so it is widened before it becomes a QString caption.
QString wide(const std::string &ansiText) {
    return AnsiToWide(ansiText);
}

// Table names are compared after cp1251UpperCase, so the comparisons below ignore case.
std::string upperTable(std::string_view text) {
    return cp1251UpperCase(text);
}

} // namespace

// Reads the file through GetServerTextFile with path code "10" and counts any returned line as
// existence, so a file that exists but is empty counts as missing.
bool ServerTextFileExists(const std::string &database, const std::string &name) {
    TStringList lines;
    GetServerTextFile("10", database, name, lines);
    return lines.Count() > 0;
}

std::vector<TReportNode> MakeReportNodes(const TWorkstationSettings &s,
                                         const std::string &catalogue,
                                         const TServerFileExists &exists) {
    // The university and readers database names, shared by every node of their branches.
    const std::string vuz = s.Text(Key("NameVUZ"));
    const std::string rdr = s.Text(Key("NameRdr"));
    const auto text = [&s](TSettingId id) { return s.Text(id); };
    // A worksheet that counts only when its file is there (an empty name never is).
    const auto ifExists = [&exists](const std::string &database, const std::string &name) {
        return !name.empty() && exists(database, name + ".wss");
    };

    std::vector<TReportNode> nodes;
    // Reserves one slot per fixed node plus the optional user node, so the at most 33 push_backs
    // never reallocate. The references that child returns are still used only before the next node
    // is added.
    nodes.reserve(kReportNodeCount + 1);
    // Adds a level-0 heading with no worksheet or table; only the reader headings are given a
    // database.
    const auto top = [&nodes](const char *caption, std::string database = {}) {
        TReportNode node;
        node.Caption = QString::fromUtf8(caption);
        node.Rec.Database = std::move(database);
        nodes.push_back(std::move(node));
    };
    // Adds a level-1 node and returns its TabRec, so the caller can set Title, FixedQuery or
    // DisabledChecks on the node just added. The reference points into nodes and must not be kept
    // past the next push.
    const auto child = [&nodes](QString caption, std::string database, std::string worksheet,
                                std::string table) -> TabRec & {
        TReportNode node;
        node.Level = 1;
        node.Caption = std::move(caption);
        node.Rec.Database = std::move(database);
        node.Rec.Worksheet = std::move(worksheet);
        node.Rec.Table = std::move(table);
        nodes.push_back(std::move(node));
        return nodes.back().Rec;
    };

    // Lists of books.
    top("Списки книг ");
    // Nodes 1 to 5 are the book lists under heading 0; each takes the worksheet and table that its
    // settings name.
    child(wide(text(Key("GRTabListName1"))), catalogue, text(Key("GRWssList1")),
          text(Key("GRTabList1")));
    child(wide(text(Key("GRTabListName2"))), catalogue, text(Key("GRWssList2")),
          text(Key("GRTabList2")));
    child(wide(text(Key("GRTabListName3"))), catalogue, text(Key("GRWssList3")),
          text(Key("GRTabList3")));
    // Node 4 gets a worksheet named like its table only when that worksheet exists in the
    // catalogue; otherwise it has none. Its fixed query is set in both cases.
    const std::string electro = text(Key("GRTabElectro"));
    child(wide(text(Key("GRTabListName5"))), catalogue,
          ifExists(catalogue, electro) ? electro : std::string(), electro)
        .FixedQuery = TSearchQuery("\"FAK=$\"+\"SPEC=$\"");
    child(wide(text(Key("GRTabListName4"))), catalogue, text(Key("GRWssList4")),
          text(Key("GRTabList4")));

    // Totals.
    top("Суммарные данные ");
    // Nodes 7 to 10 sit under heading 6.
    child(QStringLiteral("книги-студенты по ") + wide(text(Key("po-specs-profs"))), catalogue,
          text(Key("GRWssStatSN")), text(Key("GRTabStatSpec")));
    child(QStringLiteral("книги-студенты по дисциплинам"), catalogue, text(Key("GRWssStat")),
          text(Key("GRTabStatDisc")));
    // An empty GRWssStatFak falls back to the GRWssStat worksheet, which the discipline node also
    // uses.
    const std::string statFak = text(Key("GRWssStatFak"));
    child(QStringLiteral("книги-студенты по факультетам"), catalogue,
          statFak.empty() ? text(Key("GRWssStat")) : statFak, text(Key("GRTabStatFak")));
    child(QStringLiteral("книги по циклам для форм обучения"), catalogue, {},
          text(Key("GRTabStatCyclFo")));

    // Licensing tables.
    top("Таблицы для лицензирования ");
    // Nodes 12 to 19 sit under heading 11; Title carries each table's full heading, converted to
    // code page 1251 like the other TabRec texts.
    const QString inCycle = wide(text(Key("SpecInCylce")));
    const QString inDisc = wide(text(Key("SpecInDisc")));
    child(QStringLiteral("Раздел1. ") + inCycle, catalogue, text(Key("GRWssPart1")),
          text(Key("GRTabPart1")))
        .Title = ansi(kTitle1);
    child(QStringLiteral("Раздел1.1. ") + inDisc, catalogue, text(Key("GRWssPart1")),
          text(Key("GRTabPart11")))
        .Title = ansi(kTitle1);
    child(QStringLiteral("Раздел2. ") + inDisc, catalogue, text(Key("GRWssPart24")),
          text(Key("GRTabPart2")))
        .Title = ansi(kTitle2);
    child(QStringLiteral("Раздел4. Сведения о библиотечном и информационном обеспечении "
                         "основной образовательной программы ") +
              inDisc,
          catalogue, {}, text(Key("GRTabPart4")))
        .Title = ansi(kTitle4);
    // Node 16 is held by name because two fields are set on it after it is added; this is safe
    // only because no node is added in between.
    TabRec &part3 = child(QStringLiteral("Раздел3. Обеспечение образовательного процесса "),
                          catalogue, text(Key("GRWssPart3")), text(Key("GRTabPart3")));
    part3.Title = ansi(kTitle3);
    part3.FixedQuery = TSearchQuery("T=$");
    // "first second": the first worksheet when it is there, else the second.
    const std::string itog = text(Key("GRWssItogCycl"));
    // Example: "Cycl1 Cycl2" gives itogFirst "Cycl1" and itogSecond "Cycl2". A value without a
    // blank gives the whole value and an empty second, so a missing first worksheet leaves node 17
    // without a worksheet. An empty setting gives an empty first, which ifExists rejects.
    const std::size_t blank = itog.find(' ');
    const std::string itogFirst = itog.substr(0, blank);
    const std::string itogSecond =
        blank == std::string::npos ? std::string() : itog.substr(blank + 1);
    child(QStringLiteral("Итоговая таблица - циклы"), catalogue,
          ifExists(catalogue, itogFirst) ? itogFirst : itogSecond, text(Key("GRTabItogCycl")));
    // Nodes 18 and 19 use a worksheet named like their table when it exists, else a fixed fallback
    // worksheet.
    const std::string itogDisc = text(Key("GRTabItogDisc"));
    child(QStringLiteral("Итоговая таблица - дисциплины"), catalogue,
          ifExists(catalogue, itogDisc) ? itogDisc : std::string("LicenDisc"), itogDisc)
        .DisabledChecks = "CheckDisc CheckGrif";
    const std::string kafDisc = text(Key("GRTabKafDisc"));
    child(QStringLiteral("Учебная литература по кафедрам - дисциплинам - специальностям"),
          catalogue, ifExists(catalogue, kafDisc) ? kafDisc : std::string("KoKafDisc"), kafDisc);

    // The university database.
    top("База данных дисциплин ");
    // Nodes 21 to 23 work on the university database rather than the catalogue.
    child(QStringLiteral("Дисциплины ВУЗа - общие данные "), vuz, text(Key("GRWssVuz")),
          text(Key("GRTabVuz")));
    child(QStringLiteral("Дисциплины ВУЗа - с контингентами"), vuz, {}, text(Key("GRTabVuzFull")));
    child(QStringLiteral("Дисциплины ВУЗа - по списку БД каталога"), vuz, {},
          text(Key("GRTabVuzPolyDb")));

    // The readers database.
    top("Студенты ", rdr);
    // Nodes 24 to 31 are the reader branches that kFirstReaderNode and kLastReaderNode delimit;
    // both headings carry the readers database.
    child(QStringLiteral("Списки студентов"), rdr, text(Key("GRWssRdr")), text(Key("GRTabRdr")));
    child(QStringLiteral("Статистика книговыдачи"), rdr, {}, text(Key("GRTabRdrStat")));
    top("Задолжники ", rdr);
    child(QStringLiteral("Список студентов-должников"), rdr, text(Key("GRWssRdr")),
          text(Key("GRTabRdrDolg1")));
    child(QStringLiteral("Список студентов-должников со списком задолженных книг"), rdr,
          text(Key("GRWssRdr")), text(Key("GRTabRdrDolg2")));
    child(QStringLiteral("Список студентов-должников со списком задолженных книг и цен"), rdr,
          text(Key("GRWssRdr")), text(Key("GRTabRdrDolg3")));
    child(QStringLiteral("Список задолженных книг"), rdr, {}, text(Key("GRTabRdrDolg4")));

    const std::string userTable = text(Key("GRUserTab"));
    // The user node is added only when GRUserTab names a table. It is a level-0 node at index 32
    // and takes its database and worksheet from its own settings.
    if (!userTable.empty()) {
        TReportNode node;
        node.Caption = wide(text(Key("GRUserTabText")));
        node.Rec.Database = text(Key("GRUserDbn"));
        node.Rec.Worksheet = text(Key("GRUserWss"));
        node.Rec.Table = userTable;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

TIntList HeadingFreeNodes(const TWorkstationSettings &settings, int userNodeIndex) {
    TIntList nodes;
    // Node 0 and the range 6 to 20 cover the headings 0, 6, 11 and 20 together with the totals and
    // licensing tables. 24 and 27 are the reader headings, and 26 and 31 are reader tables without
    // worksheets.
    nodes.Add(0);
    for (int i = 6; i <= 20; ++i)
        nodes.Add(i);
    for (int i : {24, 26, 27, 31})
        nodes.Add(i);
    if (settings.On(Key("GRTabListHead4")))
        nodes.Add(4);
    // The IndexOf check keeps a duplicate out when the caller passes an index already listed; -1
    // adds nothing.
    if (userNodeIndex >= 0 && nodes.IndexOf(userNodeIndex) < 0)
        nodes.Add(userNodeIndex);
    nodes.Sort(1);
    return nodes;
}

bool IsHeadingFree(const TIntList &nodes, int index) {
    return nodes.IndexOf(index) >= 0;
}

// Index 20, the university heading, opens the University group and 24 opens the Readers group, so
// the user node at 32 falls in Readers.
THeadingGroup HeadingGroupOf(int index) {
    if (index <= 19)
        return THeadingGroup::Catalogue;
    if (index <= 23)
        return THeadingGroup::University;
    return THeadingGroup::Readers;
}

std::string WorksheetFromHeader(const std::string &table, const std::string &firstLine) {
    const std::size_t at = firstLine.find('@');
    if (at == std::string::npos)
        return table;
    std::string name = firstLine.substr(at + 1);
    name = name.substr(0, name.find('!'));
    if (name.find('.') != std::string::npos)
        name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return name;
}

// The name is upper-cased first, so "kopart1" matches, but it must equal an entry exactly, so
// "KOPART1X" does not.
bool IsHtmlTable(std::string_view table) {
    static constexpr std::string_view kHtml[] = {"KOSTATSPEC", "KOSTATDISC", "KOSTATFAK", "KOPART1",
                                                 "KOPART11",   "KOPART2",    "KOPART4"};
    const std::string name = upperTable(table);
    return std::find(std::begin(kHtml), std::end(kHtml), name) != std::end(kHtml);
}

// Both sides are upper-cased, so the match ignores case.
bool IsCycleTotalsTable(const TWorkstationSettings &settings, std::string_view table) {
    return upperTable(table) == upperTable(settings.Text(Key("GRTabItogCycl")));
}
