/*
 * Pages through formatted records in four view modes: 0 formats one local record, 1 reads an
 * explicit MFN list headed by its count, 2 runs a search a portion at a time, and 3 steps through
 * database and MFN pairs one record at a time. portion_ holds the current portion's formatted
 * lines, each with its MFN as object; for catalogue databases portion691_ holds the same records
 * in the inline format. index_ is the line within the portion, position_ the 1-based overall
 * position. The last format entry is the optimised one, meaning an empty format name.
 */
#include "viewer/RecordViewer.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "format/FormatRunner.h"
#include "server/Commands.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The inline format of the parallel portion of catalogue databases.
const std::string k691Format = "(v691/)";

// Drops the return code "0" that heads a formatting answer; anything else
// (an error code) leaves no records.
void takeFormatAnswer(TStringList &answer, TStringList &portion) {
    // Example: {"0","a","b"} leaves {"a","b"}; {"3"} or an empty answer leaves nothing. The answer
    // list is moved into portion.
    if (answer.Count() > 0 && answer[0] == "0")
        answer.Delete(0);
    else
        answer.Clear();
    portion = std::move(answer);
}

// The MFN list of one request: the count, then the MFNs.
TStringList mfnRequest(const TStringList &mfns, int from, int count) {
    // Example: from 6 with count 2 sends {"2", mfns[6], mfns[7]}; in mode 1 Open's clamp of the
    // total keeps these indexes inside the list.
    TStringList request;
    request.Append(std::to_string(count));
    for (int i = 0; i < count; ++i)
        request.Append(mfns[from + i]);
    return request;
}

QString entryCode(const QString &entry) {
    // The code is the text before the first space; with no space, left(-1) returns the whole
    // entry.
    return entry.left(entry.indexOf(u' '));
}

} // namespace

const TWorkstationSettings &ViewerSettings(const TWorkstationSettings *settings) {
    // A null pointer selects one default-constructed settings object shared by all callers.
    static const TWorkstationSettings defaults;
    return settings ? *settings : defaults;
}

int ViewerPortionSize(const TWorkstationSettings &settings) {
    // A configured size of 0 or less still gives one, so readPortion always asks for at least one
    // record.
    return std::max(1, settings.Int(Key("MaxShowPortion")));
}

bool IsCatalogueDatabase(const TWorkstationSettings &settings, const std::string &database) {
    // Any database other than the two configured special ones counts as a catalogue and gets the
    // 691 portion.
    return database != settings.Text(Key("NameVUZ")) && database != settings.Text(Key("NameRdr"));
}

int TRecordViewerEngine::Open(const TViewerInput &input, const QString &optimisedEntry, int entry) {
    input_ = input;
    index_ = 0;
    position_ = 1;
    portion_.Clear();
    portion691_.Clear();

    formats_.clear();
    // The optimised entry is appended unless the display formats already end with it, so it is
    // always last, which selectEntry reads as an empty format name.
    for (const auto &line : input_.DisplayFormats)
        formats_.append(AnsiToWide(line.text));
    if (formats_.isEmpty() || formats_.last() != optimisedEntry)
        formats_.append(optimisedEntry);
    // An out-of-range entry selects the optimised, last entry.
    selectEntry(entry >= 0 && entry < formats_.size() ? entry
                                                      : static_cast<int>(formats_.size()) - 1);

    switch (input_.ViewMode) {
    case 0:
        total_ = 1;
        return formatLocal();
    case 1:
        // A count larger than the list holds would send empty MFNs.
        total_ = std::clamp(StrToIntOrZero(input_.Mfns[0]), 0, input_.Mfns.Count() - 1);
        return readPortion(1);
    case 2:
        // Mode 2 learns its total from the first search answer.
        total_ = 0;
        return readPortion(1);
    default:
        // Mode 3 reads only the first record now; Next and Previous fetch each other one.
        total_ = input_.EditMfns.Count();
        return readOne(0);
    }
}

std::string TRecordViewerEngine::serverFormat() const {
    return "@" + formatName_;
}

int TRecordViewerEngine::readPortion(int start) {
    const int n = ViewerPortionSize(Settings());
    const std::string &database = input_.Database;
    if (input_.ViewMode == 1) {
        // Records run from start to the smaller of total_ and the portion's end: with total_ 7,
        // portion size 5 and start 6, that is two records, list items 6 and 7.
        const int count = std::min(total_, start + n - 1) - start + 1;
        if (count <= 0) {
            portion_.Clear();
            portion691_.Clear();
            return 1;
        }
        return readFormatted(database, mfnRequest(input_.Mfns, start, count));
    }

    // Both searches of a portion share the query, portion size and start and differ only in
    // format, so portion691_ lines up with portion_ line for line.
    const auto search = [&](const std::string &format, TStringList &lines) {
        return input_.Filter.IsEmpty()
                   ? RequestSearch(database, input_.Query, n, start, format, lines)
                   : RequestSearchEx(database, input_.Query, n, start, format, 0, 0, input_.Filter,
                                     lines);
    };
    TStringList answer;
    const int result = search(serverFormat(), answer);
    // Result 7 returns before anything is cleared, so the previous portion and total stay.
    if (result == 7)
        return result;
    // An accepted answer begins with "0", then the hit count; that count replaces total_ only on
    // the first portion read at position 1.
    const bool accepted = result == 1 && answer.Count() >= 2 && answer[0] == "0";
    if (accepted && start == 1 && position_ == 1)
        total_ = std::max(0, StrToIntOrZero(answer[1]));
    portion_.Clear();
    portion691_.Clear();
    if (!accepted)
        return result;
    // Both header lines go, leaving one line per record.
    answer.Delete(0);
    answer.Delete(0);
    portion_ = std::move(answer);
    TStringList lines;
    // The 691 portion is optional: if its search fails, portion691_ just stays empty.
    if (IsCatalogueDatabase(Settings(), database) && search(k691Format, lines) == 1 &&
        lines.Count() >= 2 && lines[0] == "0") {
        lines.Delete(0);
        lines.Delete(0);
        portion691_ = std::move(lines);
    }
    return result;
}

int TRecordViewerEngine::readOne(int index) {
    return readFormatted(input_.EditDatabases[index], mfnRequest(input_.EditMfns, index, 1));
}

int TRecordViewerEngine::readFormatted(const std::string &database, const TStringList &mfns) {
    TStringList answer;
    // Result 7 is handled as in readPortion; otherwise portion_ is replaced even on failure, empty
    // when the answer isn't headed by "0".
    const int result = RequestFormatRecords(database, mfns, serverFormat(), answer);
    if (result == 7)
        return result;
    takeFormatAnswer(answer, portion_);
    portion691_.Clear();
    // The second request reuses the answer list, already handed to portion_, and runs only when
    // the first request succeeded.
    if (result == 1 && IsCatalogueDatabase(Settings(), database) &&
        RequestFormatRecords(database, mfns, k691Format, answer) == 1)
        takeFormatAnswer(answer, portion691_);
    return result;
}

int TRecordViewerEngine::formatLocal() {
    const QString entry = formats_.value(formatEntry_);
    // The local format file is used when the optimised entry is selected or the entry's text
    // begins, case ignored, with the fixed prefix; otherwise the selected format's name is passed.
    const bool optimised =
        formatName_.empty() || entry.left(7).compare(u"Оптимиз", Qt::CaseInsensitive) == 0;
    TStringList output;
    FormatRecordByFile(input_.Record, input_.Database, optimised ? input_.LocalFormat : formatName_,
                       output);
    portion_.Clear();
    // The whole output becomes one portion line, line breaks encoded, with MFN 0.
    portion_.AddObject(EncodeLineBreaks(output.Join("\r\n")), 0);
    portion691_.Clear();
    return 1;
}

bool TRecordViewerEngine::CanGoNext() const {
    // Mode 3 is bounded by its list; the others by position against total_, which is 1 in mode 0,
    // so mode 0 never moves.
    if (input_.ViewMode == 3)
        return index_ + 1 < input_.EditMfns.Count();
    return position_ < total_;
}

bool TRecordViewerEngine::CanGoPrevious() const {
    if (input_.ViewMode == 3)
        return index_ > 0;
    return position_ >= 2;
}

bool TRecordViewerEngine::Next() {
    if (!CanGoNext())
        return false;
    ++index_;
    ++position_;
    if (input_.ViewMode == 3) {
        readOne(index_);
    } else if (index_ >= portion_.Count() && input_.ViewMode != 0) {
        readPortion(position_);
        index_ = 0;
    }
    return true;
}

bool TRecordViewerEngine::Previous() {
    if (!CanGoPrevious())
        return false;
    --index_;
    --position_;
    if (input_.ViewMode == 3) {
        readOne(index_);
    } else if (index_ < 0 && input_.ViewMode != 0) {
        // The portion that ends at the new position.
        const int start = std::max(1, position_ - ViewerPortionSize(Settings()) + 1);
        readPortion(start);
        index_ = position_ - start;
    }
    return true;
}

void TRecordViewerEngine::selectEntry(int entry) {
    formatEntry_ = entry;
    // The last (optimised) entry gives an empty name, which makes formatLocal use the local format
    // file and serverFormat give just "@".
    formatName_ =
        entry == formats_.size() - 1 ? std::string() : WideToAnsi(entryCode(formats_[entry]));
}

bool TRecordViewerEngine::ChooseFormat(int entry) {
    if (entry < 0 || entry >= formats_.size())
        return false;
    selectEntry(entry);
    switch (input_.ViewMode) {
    case 0:
        formatLocal();
        return true;
    case 1:
    case 2:
        // position_ - index_ is the first position of the current portion, so the same records are
        // read again in the new format.
        if (position_ > total_)
            return false;
        readPortion(position_ - index_);
        return true;
    // In mode 3 the choice is stored, nothing is read again and false is returned.
    default:
        return false;
    }
}

int TRecordViewerEngine::FormatEntryOf(const std::string &name) const {
    const QString wanted = AnsiToWide(name).toUpper();
    for (int i = 0; i < formats_.size(); ++i) {
        // Codes compare with case ignored: "brief" matches an entry "BRIEF Short".
        if (entryCode(formats_[i]).toUpper() == wanted)
            return i;
    }
    return -1;
}

void TRecordViewerEngine::SelectFormat(int entry) {
    if (entry >= 0 && entry < formats_.size())
        selectEntry(entry);
}

void TRecordViewerEngine::ShowText(const std::string &encodedText) {
    // The current MFN is kept with the new text; index_ returns to 0 so Current reads it.
    const int mfn = Current().mfn;
    portion_.Clear();
    portion_.AddObject(encodedText, mfn);
    portion691_.Clear();
    index_ = 0;
}

TViewerRecord TRecordViewerEngine::Current() const {
    TViewerRecord record;
    const int line = input_.ViewMode == 3 ? 0 : index_;
    record.database = CurrentDatabase();
    // A line outside the portion yields a record with present false and only the database set.
    if (line < 0 || line >= portion_.Count())
        return record;
    record.present = true;
    record.mfn = portion_.Objects(line);
    record.text = DecodeLineBreaks(portion_[line]);
    return record;
}

std::string TRecordViewerEngine::CurrentDatabase() const {
    return input_.ViewMode == 3 ? input_.EditDatabases[index_] : input_.Database;
}

int TRecordViewerEngine::Total() const {
    return input_.ViewMode == 3 ? input_.EditMfns.Count() : total_;
}

QString TRecordViewerEngine::Caption(const QString &base) const {
    const TMessageTable &table = MessageTable();
    // The MFN is shown without its sign.
    return base + QStringLiteral(".   БД: ") + AnsiToWide(CurrentDatabase()) +
           QStringLiteral(".   ") + table.Message(548) + QStringLiteral(" - ") +
           QString::number(Total()) + QStringLiteral("  ") + table.Message(248) +
           QString::number(position_) + QStringLiteral("  ") + QStringLiteral(" MFN=") +
           QString::number(std::abs(Current().mfn));
}

TRenderContext ViewerRenderContext(const std::string &database) {
    const TIniFile &ini = WorkstationIni();
    TRenderContext context;
    context.currentDb = database;
    context.defaultDb = database;
    // Barcode values are read straight from the workstation ini; running numbers are off, so TYPE
    // "0" elements vanish, and pageDb stays empty, so image addresses without a database fall back
    // to this one.
    context.barcodeHeight = ini.ReadInteger("Main", "BARCODEHEIGHT", 40);
    context.barcodeType = ini.ReadInteger("MAIN", "BARCODETYPE", 3);
    context.runningNumbers = false;
    return context;
}

TRenderContext TRecordViewerEngine::RenderContext() const {
    return ViewerRenderContext(input_.Database);
}

QString TRecordViewerEngine::AnalogueList(int mfn, const std::string &database) const {
    const TWorkstationSettings &s = Settings();
    TStringList answer;
    // The CheckAnalog format must answer "1" on its second line; each non-empty line from the
    // third on becomes a term with the PrefShifr prefix.
    if (RequestFormatRecord(database, mfn, "@" + s.Text(Key("CheckAnalog")), answer) != 1 ||
        answer[1] != "1")
        return {};
    const std::string prefix = AnsiToUtf8Text(s.Text(Key("PrefShifr")));
    // The analogues are only shown: what cannot stand in a term is left out.
    TSearchQuery query;
    for (int i = 2; i < answer.Count(); ++i)
        if (!answer[i].empty())
            query += TSearchQuery::Lenient(prefix, answer[i]);
    if (query.IsEmpty())
        return {};
    TStringList hits;
    // Hits from the third line on are numbered from 1 in the HTML.
    if (RequestSearch(database, query, 0, 1, "@" + s.Text(Key("BriefPft")), hits) != 1 ||
        hits[0] != "0" || hits.Count() < 3)
        return {};
    QString html;
    for (int i = 2; i < hits.Count(); ++i)
        html +=
            QStringLiteral("<br><b> %1.  </b> ").arg(i - 1) + utf8ToWide(DecodeLineBreaks(hits[i]));
    return html;
}
