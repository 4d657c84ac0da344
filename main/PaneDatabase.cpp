/*
 * Opens a database in the current pane and fills the pane from files in the database's server
 * folder. OpenPaneDatabase first asks for the maximum MFN, then fetches the five files of
 * PaneFileReferences in one group read; ReadFormatMenu and ReadFormatChoice parse three of those
 * answers into the pane's menus and format-choice table. LoadWorksheetMy reads a worksheet into
 * the pane's lines, page names and per-page block offsets, resolving "@" defaults through the
 * workstation ini. DatabaseKind and the two item-name lookups map a database name to the settings
 * list its panes offer.
 */
#include "PaneDatabase.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

namespace {

// The lines of a file of a group read: its wire line decoded and split; no
// lines when the file is not among the results.
TStringList fileLines(const TStringList &references, const TStringList &texts,
                      const std::string &reference) {
    // Files are matched by TServerFileCache::Key, not by position or raw spelling, so the answer
    // may come back in any order; the first match wins and an absent file gives an empty list.
    TStringList lines;
    const std::string key = TServerFileCache::Key(reference);
    for (int i = 0; i < references.Count(); ++i)
        if (TServerFileCache::Key(references[i]) == key) {
            lines.SetText(DecodeLineBreaksAllMy(texts[i]));
            break;
        }
    return lines;
}

// "@section,key,default": the workstation ini's value, or the default.
std::string iniDefault(std::string_view spec) {
    // Only the first two commas split, so the default may itself hold commas: "Main,Size,1,2"
    // reads key "Size" of section "Main" with default "1,2"; a spec with fewer than two commas
    // gives an empty string without touching the ini.
    const std::size_t firstComma = spec.find(',');
    if (firstComma == std::string_view::npos)
        return {};
    const std::string_view section = spec.substr(0, firstComma);
    const std::string_view rest = spec.substr(firstComma + 1);
    const std::size_t secondComma = rest.find(',');
    if (secondComma == std::string_view::npos)
        return {};
    return WorkstationIni().ReadString(section, rest.substr(0, secondComma),
                                       rest.substr(secondComma + 1));
}

} // namespace

void ReadFormatMenu(const TStringList &menu, std::string_view hiddenPrefix, TStringList &entries) {
    entries.Clear();
    // Count() / 2 drops an odd trailing line. {"a","Brief","b",""} gives "A - Brief" and "B".
    for (int pair = 0; pair < menu.Count() / 2; ++pair) {
        const std::string &code = menu[2 * pair];
        if (!code.empty() && code[0] == '*')
            break;
        const std::string &text = menu[2 * pair + 1];
        std::string entry = cp1251UpperCase(code);
        if (!text.empty())
            entry += " - " + text;
        // The prefix is compared with the finished entry, whose code is already upper-cased, so a
        // lower-case prefix never hides anything.
        if (!hiddenPrefix.empty() && entry.compare(0, hiddenPrefix.size(), hiddenPrefix) == 0)
            continue;
        entries.Append(std::move(entry));
    }
}

void ReadFormatChoice(const TStringList &file, TEntryContext &pane) {
    TStringList &table = pane.FormatChoice;
    table.Clear();
    if (file.Count() < 3)
        return;
    int tag = -1;
    // A first line that is no number, or is below 1, is kept as the choice expression;
    // ChoiceFormat is left untouched otherwise.
    if (!tryStrToInt(file[0], tag))
        tag = -1;
    if (tag < 1)
        pane.ChoiceFormat = file[0];
    const int width = StrToIntOrZero(file[1]);
    for (int i = 2; i < file.Count(); ++i) {
        const std::string &line = file[i];
        const std::size_t blank = line.find(' ');
        // The npos test comes first, so an empty line ends the table before line[0] is read.
        if (blank == std::string::npos || line[0] == '*')
            break;
        table.Append(line.substr(0, blank));
        // The text starts at column width + 1: with width 5, "A1    Title" gives key "A1" and text
        // "TITLE" (from index 6); a negative width starts at 0.
        const std::size_t from = static_cast<std::size_t>(std::max(0, width + 1));
        table.Append(from < line.size() ? cp1251UpperCase(line.substr(from)) : std::string());
    }
    // Each line adds two entries, so fewer than two means no pair at all; objects 0 and 1 then
    // carry the tag and the width.
    if (table.Count() < 2) {
        table.Clear();
        return;
    }
    table.PutObject(0, tag);
    table.PutObject(1, width);
}

TStringList PaneFileReferences(const TBooksState &state, const std::string &dbName) {
    const TWorkstationSettings &s = state.Settings;
    TStringList references;
    // The order fixes the indices OpenPaneDatabase reads: 0 format menu, 1 second menu, 4 format
    // choice; 2 and 3 are fetched but not parsed here.
    for (const std::string &name :
         {s.Text(Key("PftMnu")), s.Text(Key("FmtMnu")), s.Text(Key("WSFDT")) + ".WS",
          s.Text(Key("WsOpt")), s.Text(Key("PftOpt"))})
        references.Append(ServerFileReference("10", dbName, name));
    return references;
}

int OpenPaneDatabase(TBooksState &state, const std::string &dbName) {
    TEntryContext &pane = state.CurrentPaneRecord();
    pane.State = kPaneOpened;
    pane.Flags = {};
    pane.DbName = dbName;

    TStringList &answer = state.Scratch[0];
    answer.Clear();
    RequestMaxMfn(dbName, answer);
    // The server answers one past the last MFN: "1" gives 0, "-3" gives -4 and the warning. An
    // empty answer gives 0, so a negative value always comes with an answer[0] for the message.
    pane.MaxMfn = answer.IsEmpty() ? 0 : StrToIntOrZero(answer[0]) - 1;
    if (pane.MaxMfn < 0) {
        msgbox::warning(MessageTable().Message(140),
                        QStringLiteral("Ошибка при обращении к БД ") + AnsiToWide(dbName) +
                            QStringLiteral(" (") + AnsiToWide(answer[0]) + QStringLiteral(")"));
        return -1;
    }

    const TStringList wanted = PaneFileReferences(state, dbName);
    // wanted keeps the requested references for the lookups below, apart from whatever
    // GetServerTextFiles does with its own list.
    TStringList references = wanted;
    TStringList texts;
    GetServerTextFiles(references, texts);

    ReadFormatMenu(fileLines(references, texts, wanted[0]), state.Settings.Text(Key("KKKpriz")),
                   pane.FormatMenu);
    ReadFormatMenu(fileLines(references, texts, wanted[1]), {}, pane.SecondMenu);
    pane.ScratchList.Clear();
    // The entry of message 305 is added last and is the chosen one.
    pane.FormatMenu.Append(MessageTable().Line(305));
    pane.FormatMenu.PutObject(0, pane.FormatMenu.Count() - 1);
    // PutObject needs an entry, so the second menu's chosen index is set only when it has one.
    if (!pane.SecondMenu.IsEmpty())
        pane.SecondMenu.PutObject(0, 0);
    ReadFormatChoice(fileLines(references, texts, wanted[4]), pane);
    return 0;
}

bool LoadWorksheetMy(TBooksState &state, const std::string &wsName) {
    TEntryContext &pane = state.CurrentPaneRecord();
    pane.WorksheetLineRecords.clear();
    TStringList &lines = pane.WorksheetLines;
    lines.Clear();
    pane.PageNames.Clear();
    GetServerTextFile("10", pane.DbName, wsName + ".WS", lines);
    if (lines.IsEmpty())
        return false;

    int pages = 0;
    // Layout: page count, page names, one field count per page, then ten lines per field.
    if (!tryStrToInt(lines[0], pages) || pages < 0)
        return false;
    lines.Delete(0);
    for (int i = 0; i < pages && !lines.IsEmpty(); ++i) {
        pane.PageNames.Append(lines[0]);
        lines.Delete(0);
    }
    // Fewer lines than pages means a page name or field count is missing.
    if (lines.Count() < pages)
        return false;
    // The inserted "0" is a sentinel page whose object is the end offset. Pages 2 with counts 3
    // and 1: objects 3, 33 and 43.
    lines.Insert(pages, "0");
    int start = pages + 1;
    for (int i = 0; i <= pages; ++i) {
        int fields = 0;
        if (!tryStrToInt(lines[i], fields))
            return false;
        lines.PutObject(i, start);
        start += 10 * fields;
    }
    if (!pane.PageNames.IsEmpty())
        pane.PageNames.PutObject(0, 0);

    const int first = pages + 1;
    // Only whole ten-line blocks are visited; a shorter tail is left as it is.
    for (int block = 0; block < (lines.Count() - first) / 10; ++block) {
        const int at = first + 10 * block;
        const std::string &defaultValue = lines[at + 8];
        if (!defaultValue.empty() && defaultValue[0] == '@')
            lines.Put(at + 8, iniDefault(std::string_view(defaultValue).substr(1)));
        const std::string &mode = lines[at + 4];
        // The "!" is stripped and object 1 keeps the mark on that line.
        if (!mode.empty() && mode[0] == '!') {
            lines.Put(at + 4, mode.substr(1));
            lines.PutObject(at + 4, 1);
        }
    }
    return true;
}

TDatabaseKind DatabaseKind(const TWorkstationSettings &settings, const std::string &dbName) {
    // Names are compared exactly, so a different case falls through to Catalogue.
    if (dbName == settings.Text(Key("NameVUZ")))
        return TDatabaseKind::University;
    if (dbName == settings.Text(Key("NameRdr")))
        return TDatabaseKind::Readers;
    return TDatabaseKind::Catalogue;
}

const TStringList &SearchItemNames(const TWorkstationSettings &settings, TDatabaseKind kind) {
    switch (kind) {
    case TDatabaseKind::University:
        return settings.Items(ItemKey("ItemName"));
    case TDatabaseKind::Readers:
        return settings.Items(ItemKey("ItemNameBRDR"));
    // Catalogue breaks to the return after the switch, so any value outside the three enumerators
    // also gets the catalogue list.
    case TDatabaseKind::Catalogue:
        break;
    }
    return settings.Items(ItemKey("ItemNameBCat"));
}

const TStringList &TransferItemNames(const TWorkstationSettings &settings, TDatabaseKind kind) {
    switch (kind) {
    case TDatabaseKind::University:
        return settings.Items(ItemKey("ItemNameMv"));
    case TDatabaseKind::Readers:
        return settings.Items(ItemKey("ItemNameMvRdr"));
    case TDatabaseKind::Catalogue:
        break;
    }
    return settings.Items(ItemKey("ItemNameMvCat"));
}
