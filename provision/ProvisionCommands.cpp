/*
 * Gathers the link pane's provision steps that need no widgets. Grouping flags go from the
 * workstation settings into field 1 of a parameter record and back, through KKOFlagSubfields and
 * TakeKKOFlagSubfields; AskKKOParameters uses them around the dialog. The records of a computation
 * are gathered into state.Provision either from the brief list or by searching in portions, and
 * ChooseKKORunDatabases fills the list of databases to run over. The remaining functions derive
 * values for dialogs and the header: the literature type, the branch code, the header widths and
 * the layout of the current values.
 */
#include "provision/ProvisionCommands.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/LinkFillers.h"
#include "provision/KKOView.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <algorithm>
#include <cmath>

namespace {

// The grouping flags in the parameter record's subfield order.
struct TKKOFlagSubfield {
    const char *code;
    TSettingId id;
};
// The array order is the order in which the subfields are written.
constexpr TKKOFlagSubfield kKKOFlagSubfields[] = {
    {"A", Key("FakInKKO")}, {"C", Key("SpecInKKO")}, {"N", Key("NaprInKKO")},
    {"V", Key("VidInKKO")}, {"O", Key("FOInKKO")},   {"F", Key("SemInKKO")},
    {"E", Key("GrInKKO")},
};

// A request counts as answered when it returns 1, has at least two lines and has "0" as its
// return-code line.
bool provisionAnswerAccepted(int result, const TStringList &answer) {
    return result == 1 && answer.Count() > 1 && answer[0] == "0";
}

} // namespace

// Item 3 returns true without touching the type.
bool LiteratureTypeOfItem(int item, std::string &type) {
    switch (item) {
    case -1:
    case 0:
        type.clear();
        return true;
    case 1:
        type = "O";
        return true;
    case 2:
        type = "D";
        return true;
    case 3:
        return true;
    default:
        return false;
    }
}

// For example, FakInKKO "1", SpecInKKO "0" and GrInKKO "2" give "^A1^E1". A flag that is not a
// number reads as 0 and is left out.
std::string KKOFlagSubfields(const TWorkstationSettings &settings) {
    std::string field;
    for (const TKKOFlagSubfield &f : kKKOFlagSubfields)
        if (StrToIntOrZero(settings.Text(f.id)) != 0)
            field += std::string("^") + f.code + "1";
    return field;
}

void TakeKKOFlagSubfields(const std::string &field, TWorkstationSettings &settings) {
    // The dialog's answer is kept as it stands: its "no" stays "0", which goes
    // back to the server at shut-down over a "1" stored before (an empty flag
    // is not sent). A missing subfield gives an empty flag; both read as off.
    for (const TKKOFlagSubfield &f : kKKOFlagSubfields)
        settings.SetText(f.id, GetSubfield(field, f.code));
}

// ^9 is written even when AnalogElRes is empty. With AnalogElRes "1" and no menu, the flags are
// followed by "^91".
std::string KKOParameterField(const TWorkstationSettings &settings) {
    std::string field = KKOFlagSubfields(settings);
    field += "^9" + settings.Text(Key("AnalogElRes"));
    if (!settings.Text(Key("AddDbnListName")).empty())
        field += "^4" + settings.Text(Key("AddDbnListName"));
    return field;
}

// Only the flags and ^4 are taken back; ^9 is not read here. An absent ^4 clears AddDbnListName.
void TakeKKOParameterField(const std::string &field, TWorkstationSettings &settings) {
    TakeKKOFlagSubfields(field, settings);
    settings.SetText(Key("AddDbnListName"), GetSubfield(field, "4"));
}

// The dialog's "offer again" answer is stored even when the dialog is cancelled.
bool AskKKOParameters(TBooksState &state, TKKOParameterDialog *dialog) {
    TWorkstationSettings &s = state.Settings;
    if (!s.On(Key("PrModeCalcKKO")) || !dialog)
        return true;
    // The state's first scratch record is reused as the dialog's record, so anything it held is
    // lost.
    TStringList &record = state.Scratch[0];
    record.Clear();
    InitNewRecord(record);
    AddField(record, 1, 0, KKOParameterField(s));
    bool offerAgain = true;
    const bool accepted = dialog->EditKKOParameters(record, s.Text(Key("WssFor693")),
                                                    state.Pane(kLinkPane).DbName, offerAgain);
    s.SetOn(Key("PrModeCalcKKO"), offerAgain);
    if (!accepted)
        return false;
    // The first field with tag 1 is taken; in this record list its text sits at line n + 3. When
    // there is no such field, every flag and the menu name become empty.
    std::string field;
    for (int n = 1; n <= GetFieldCount(record); ++n)
        if (GetFieldTag(record, n) == 1) {
            field = record[n + 3];
            break;
        }
    TakeKKOParameterField(field, s);
    return true;
}

void CollectKKORecordsFromBriefList(TBooksState &state) {
    TProvisionState &provision = state.Provision;
    const TEntryContext &pane = state.Pane(kLinkPane);
    provision.Records.Clear();
    provision.BriefLines.Clear();
    // A list read over further databases also holds their records: those are
    // searched again in their own passes of the computation, and their MFNs
    // name other records in the link database. Only the lines of the link
    // database (or of no database named) are taken, in the list's order.
    for (int i = 0; i < pane.BriefLines.Count(); ++i)
        if (i >= pane.BriefDatabases.Count() || pane.BriefDatabases[i].empty() ||
            compareTextCp1251(pane.BriefDatabases[i], pane.DbName) == 0)
            provision.BriefLines.AddObject(pane.BriefLines[i], pane.BriefLines.Objects(i));
    // Nothing of the link database: the list stays empty, as after a search
    // of the link database without hits (a request for no records would
    // answer its return code alone, which is no record).
    if (provision.BriefLines.IsEmpty())
        return;
    // The request list is a count line, then one MFN per line with the MFN as its object.
    TStringList mfns;
    mfns.Append(std::to_string(provision.BriefLines.Count()));
    for (int i = 0; i < provision.BriefLines.Count(); ++i) {
        const int mfn = provision.BriefLines.Objects(i);
        mfns.AddObject(std::to_string(mfn), mfn);
    }
    TStringList answer;
    // When formatting fails, Records stays empty while BriefLines keeps the copied lines.
    if (RequestFormatRecords(pane.DbName, mfns, "mfn", answer) != 1)
        return;
    provision.Records = answer;
    // The first line is the return code, never a record.
    if (!provision.Records.IsEmpty())
        provision.Records.Delete(0);
}

void CollectKKORecordsBySearch(TBooksState &state, const TSearchQuery &linkQuery, TKKOView *view,
                               TKKOProgress *progress) {
    TProvisionState &provision = state.Provision;
    const std::string &database = state.Pane(kLinkPane).DbName;
    provision.Records.Clear();
    provision.BriefLines.Clear();
    TStringList answer;
    // A first search with no hits asked for returns only the total, which is in answer[1].
    if (!provisionAnswerAccepted(RequestSearch(database, linkQuery, 0, 0, "mfn", answer), answer))
        return;
    const int total = StrToIntOrZero(answer[1]);
    int portion = state.Settings.Int(Key("MaxSchPortion"));
    int portions = 1;
    const bool bar = portion > 0 && progress;
    // For example, 250 hits in portions of 100 give 3 portions starting at 1, 101 and 201. With
    // 200 hits, the third portion is skipped because its start of 201 passes the total. A portion
    // of 0 or less means one portion of total + 1.
    if (portion > 0)
        portions = total / portion + 1;
    else
        portion = total + 1;
    if (bar)
        progress->PlaceProgress(false);
    const std::string brief = "@" + state.Settings.Text(Key("BriefPftKO"));
    int first = 1;
    for (int i = 1; i <= portions && first <= total; ++i, first += portion) {
        if (view)
            view->ProcessMessages();
        // The bar shows the share of portions begun: 3 portions give 33, 67 and 100.
        if (bar && progress->ProgressVisible())
            progress->SetProgress(static_cast<int>(std::lround(100.0 * i / portions)));
        // A failed portion is skipped and the later portions are still searched.
        if (RequestSearch(database, linkQuery, portion, first, "mfn", answer) != 1 ||
            answer.Count() <= 2 || answer[0] != "0")
            continue;
        TStringList mfns;
        mfns.Append(std::to_string(answer.Count() - 2));
        for (int h = 2; h < answer.Count(); ++h) {
            // The hits are added to Records before formatting, so a portion whose formatting fails
            // keeps its records without brief lines.
            provision.Records.AddObject(answer[h], answer.Objects(h));
            mfns.AddObject(answer[h], answer.Objects(h));
        }
        TStringList lines;
        if (!provisionAnswerAccepted(RequestFormatRecords(database, mfns, brief, lines), lines))
            continue;
        for (int l = 1; l < lines.Count(); ++l) {
            TStringList text;
            text.SetText(DecodeLineBreaks(lines[l]));
            provision.BriefLines.AddObject(text.IsEmpty() ? std::string() : text[0],
                                           lines.Objects(l));
        }
    }
    if (progress)
        progress->HideProgress();
}

// A menu name without a dot gets ".mnu" added.
bool ChooseKKORunDatabases(TBooksState &state) {
    const TWorkstationSettings &s = state.Settings;
    TStringList &run = state.Provision.RunDatabases;
    TStringList &further = state.Link.DatabaseList;
    std::string menu = s.Text(Key("AddDbnListName"));
    if (!menu.empty()) {
        further.Clear();
        run.Clear();
        if (menu.find('.') == std::string::npos)
            menu += ".mnu";
        TStringList lines;
        GetServerTextFile("10", s.Text(Key("NameVUZ")), menu, lines);
        // Only the lines at even positions are taken, up to a line starting with "*****".
        for (int i = 0; i < lines.Count(); i += 2) {
            if (lines[i].compare(0, 5, "*****") == 0)
                break;
            run.Append(lines[i]);
        }
    } else if (!further.IsEmpty()) {
        // The current pane's database is compared case-insensitively in cp1251; when it is missing
        // it is put first.
        run = further;
        const std::string &current = state.CurrentPaneRecord().DbName;
        bool listed = false;
        for (const auto &line : run)
            listed = listed || cp1251UpperCase(line.text) == cp1251UpperCase(current);
        if (!listed)
            run.Insert(0, current);
    } else {
        run.Clear();
    }
    return !run.IsEmpty();
}

// For any item other than 0, the item is only range-checked against the menu size; the entry is
// found by its object. For example, "AB (North)" gives "AB", and an entry without " (" is
// upper-cased whole.
bool BranchCodeOfItem(const TStringList &branches, int item, int object, std::string &code) {
    if (item == 0) {
        code.clear();
        return true;
    }
    if (item < 0 || item > branches.Count())
        return false;
    const int at = branches.IndexOfObject(object);
    if (at < 0)
        return false;
    const std::string &entry = branches[at];
    const std::size_t name = entry.find(" (");
    code = cp1251UpperCase(name == std::string::npos ? entry : entry.substr(0, name));
    return true;
}

int KKOAutumnLastColumn(bool autumn, bool bokoWorksheet) {
    if (autumn)
        return bokoWorksheet ? 9 : 10;
    return bokoWorksheet ? 8 : 6;
}

// The autumn section sums columns 3 to last, plus one per gap between them. Spring is the last
// column alone when autumn is set, or else every column after last. For example, widths
// 10,10,10,20,20,20,20,15,15 with neither flag give last 6, autumn 80 + 3 = 83 and spring 30; a
// spring caption of 40 raises it to 40.
TKKOHeaderWidths KKOHeaderWidths(const std::vector<int> &columnWidths, bool autumn,
                                 bool bokoWorksheet, const TKKOHeaderWidths &captions) {
    const int last = KKOAutumnLastColumn(autumn, bokoWorksheet);
    const int columns = static_cast<int>(columnWidths.size());
    auto width = [&columnWidths](int c) { return columnWidths[static_cast<std::size_t>(c)]; };
    TKKOHeaderWidths w;
    for (int c = 3; c <= last && c < columns; ++c)
        w.Autumn += width(c);
    w.Autumn += last - 3;
    if (autumn) {
        w.Spring = columns > last ? width(last) : 0;
    } else {
        for (int c = last + 1; c < columns; ++c)
            w.Spring += width(c);
    }
    // Caption minimums apply only to sections that have some width, so a section with no columns
    // stays 0.
    if (w.Autumn > 0)
        w.Autumn = std::max(w.Autumn, captions.Autumn);
    if (w.Spring > 0)
        w.Spring = std::max(w.Spring, captions.Spring);
    return w;
}

TCurrentValuesLayout CurrentValuesLayout(const TStringList &worksheet) {
    TCurrentValuesLayout layout;
    const int columns = worksheet.IsEmpty() ? 0 : std::max(0, StrToIntOrZero(worksheet[0]));
    std::vector<std::string> formats{" "};
    for (int c = 1; c <= columns; ++c) {
        const int block = (c - 1) * 10 + 1;
        layout.Titles.append(AnsiToWide(worksheet.Strings(block + 1)));
        formats.push_back(worksheet.Strings(block + 9));
    }
    // The leading " " entry gives column 0 its own part. One column with format F yields
    // "&&&&&'&&&&&' '&&&&&'F".
    layout.RowFormat = "&&&&&";
    for (const std::string &format : formats)
        layout.RowFormat += "'&&&&&'" + format;
    return layout;
}
