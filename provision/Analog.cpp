/*
 * Steps through base records one at a time and, for each one, builds a table of its 691
 * occurrences and a grid of candidate records, each with a status code. Show sets the texts for
 * electronic-resource or analogue mode, resets all state and loads the first portion of base
 * records. Next and Previous move Index within the portion and Position over Total, and load
 * another portion when Index leaves the current one. ShowBaseRecord reads the record's link lines,
 * fills Table691 from a server worksheet, and fills Candidates through fillAnalogueRows or
 * fillElectronicRows, counting the filled rows in filledRows_. The Click methods change the marks
 * the user sets, while StatusList, PrepareView, GridDatabase and FullTextAddress give callers the
 * grids' state.
 */
#include "Analog.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/SortHelpers.h"
#include "common/TextUtils.h"
#include "main/GridFill.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <algorithm>

namespace {

// The hit or format lines of an answer after its return code (and, for a
// search, its hit count).
void analogDropHeader(TStringList &answer, int lines) {
    // Removes up to lines leading lines and stops early on a short answer. For example, a one-line
    // answer asked to drop 2 loses only that line.
    for (int i = 0; i < lines && !answer.IsEmpty(); ++i)
        answer.Delete(0);
}

QString analogDecoded(const std::string &text) {
    return utf8ToWide(DecodeLineBreaks(text));
}

// The query of the records linked by the values: one exact term a value,
// joined by the joiner. The rows found are the ones the unlinking jobs change,
// so a value that cannot stand as a term is named and left out, never
// searched in an altered form.
TSearchQuery analogLinkQuery(const std::string &prefixUtf8, const std::vector<std::string> &values,
                             TFixedText joiner) {
    TSearchQuery query;
    for (const std::string &value : values) {
        // Empty values are skipped without a warning.
        if (value.empty())
            continue;
        const TSearchTermValue term = SearchTerm(prefixUtf8, value);
        if (!term) {
            msgbox::warning(MessageCaption(138, false), ValueRefusalText(term, true));
            continue;
        }
        // Each accepted term is joined onto the query built so far. Callers check IsEmpty before
        // searching.
        query = TSearchQuery::Joined(query, joiner, term);
    }
    return query;
}

std::vector<std::string> analogLines(const std::string &wire) {
    TStringList lines;
    // Encoded line breaks are restored first, so each line of the stored text becomes one string.
    lines.SetText(DecodeLineBreaks(wire));
    std::vector<std::string> out;
    for (const auto &line : lines)
        out.push_back(line.text);
    return out;
}

} // namespace

TAnalogSession::TAnalogSession(TBooksState &state) : state_(state) {}

int TAnalogSession::ShownMfn() const {
    // Gives 0 when Index lies outside the portion. A negative object marks a logically deleted
    // record, as ShowBaseRecord shows.
    return Index >= 0 && Index < BaseBrief.Count() ? BaseBrief.Objects(Index) : 0;
}

std::vector<std::string> TAnalogSession::StatusList() const {
    std::vector<std::string> statuses;
    // Covers rows 1 to filledRows_ only, so rows left beyond them from an earlier record are not
    // reported. An empty status cell counts as kCandidate.
    for (int row = 1; row <= filledRows_; ++row) {
        const std::string status = wideToUtf8(Candidates.Cells(0, row));
        statuses.push_back(status.empty() ? std::string(analog_status::kCandidate) : status);
    }
    return statuses;
}

void TAnalogSession::Show() {
    const TWorkstationSettings &s = state_.Settings;
    const std::string &baseDb = start_.Databases[static_cast<std::size_t>(start_.BasePane)];
    if (start_.Electronic) {
        linkFormat_ = "(v" + std::to_string(s.Int(Key("TagFullText"))) + "^I/)";
        Controls.BottomHeight = 90;
        Controls.Group1Items = {
            QStringLiteral("с переносом всех/отмеченных данных КО в ЭБС, ссылок в каталог"),
            QStringLiteral(
                "с переносом всех/отмеченных данных КО в ЭБС, ссылок в каталог с удалением"),
            QStringLiteral("перенос только ссылок в каталог"),
            QStringLiteral("перенос только ссылок в каталог с удалением")};
        CaptionPrefix = QStringLiteral("Перенос ссылки на электронный ресурс для: ");
        Controls.MoveHint = QStringLiteral("Перенести в выбранные учебники ссылки на полные тексты "
                                           "из отмеченных ЭБС. Данные из поля 691 в ЭБС");
        Controls.DelHint =
            QStringLiteral("Удалить из учебников ссылки из отмеченных ЭУ. Удалить поле 691 в ЭБС");
    } else {
        // Gives field 903 and then each occurrence of 699 on its own line. ShowBaseRecord takes
        // the first line as the record's own key and the rest as links.
        linkFormat_ = "v903/(v699/)";
        Controls.BottomHeight = 60;
        Controls.Group1Items = {QStringLiteral("с переносом ВСЕХ данных КО"),
                                QStringLiteral("с переносом отмеченных данных КО"),
                                QStringLiteral("без переноса данных КО")};
        CaptionPrefix = QStringLiteral("Подбор/Удаление аналогов в БД  ") + AnsiToWide(baseDb) +
                        QStringLiteral(" для  ");
        Controls.MoveHint =
            QStringLiteral("Связать выбранные аналоги с базовым учебником, перенести данные о КО");
        Controls.DelHint = QStringLiteral("Удалить связь аналога с базовым учебником");
    }
    Index = 0;
    Position = 1;
    BriefText.clear();
    LinkKinds.clear();
    LinkKeys.clear();
    BaseLinks.Clear();
    BaseBrief.Clear();
    MarkedCandidates.clear();
    Candidates = TGridModel(2, 2, 1);
    filledRows_ = 0;
    Total = 0;
    // atShow is true so that loadPortion also sets Total.
    loadPortion(1, true);
    ShowBaseRecord(0);
    // Next is enabled only when the first portion holds at least two records.
    Controls.NextEnabled = BaseBrief.Count() >= 2;
    Controls.PrevEnabled = false;
}

void TAnalogSession::loadPortion(int from, bool atShow) {
    const TWorkstationSettings &s = state_.Settings;
    const std::string &db = start_.Databases[static_cast<std::size_t>(start_.BasePane)];
    const int portion = s.Int(Key("MaxShowAnalog"));
    const std::string briefFormat = "@" + s.Text(Key("BriefPftKO"));
    BaseBrief.Clear();
    BaseLinks.Clear();
    // Base records come from a query when BaseKind is 2, or in electronic mode when there is a
    // base query; otherwise they come from the BaseMfns list.
    const bool byQuery = start_.BaseKind == 2 || (start_.Electronic && !start_.BaseQuery.IsEmpty());
    if (byQuery) {
        auto search = [&](const std::string &format, TStringList &hits) {
            TStringList answer;
            if (!start_.BaseFilter.IsEmpty()) {
                // With a filter, one portion starting at from is searched with RequestSearchEx;
                // without one, SearchAllPortions is used. An answer is taken only when its first
                // line is "0" and it has more lines, and its second line is the hit count.
                if (RequestSearchEx(db, start_.BaseQuery, portion, from, format, 0, 0,
                                    start_.BaseFilter, answer) != 1)
                    return;
            } else if (SearchAllPortions(db, start_.BaseQuery, 0, from, format, answer) ==
                       kSearchFailed)
                return;
            if (answer.Count() > 1 && answer[0] == "0") {
                if (atShow)
                    Total = StrToIntOrZero(answer[1]);
                analogDropHeader(answer, 2);
                hits = answer;
            }
        };
        // Both searches use the same query, and BaseBrief and BaseLinks are matched by index, one
        // for display and one for links.
        search(briefFormat, BaseBrief);
        search(linkFormat_, BaseLinks);
        return;
    }
    if (atShow)
        Total = start_.BaseMfns.IsEmpty() ? 0 : StrToIntOrZero(start_.BaseMfns[0]);
    // For example, with a portion of 20, from 21 and Total 30: last is 30, and the list is "10"
    // followed by BaseMfns[21] to BaseMfns[30].
    const int last = std::min(from + portion - 1, Total);
    TStringList mfns;
    mfns.Append(std::to_string(std::max(0, last - from + 1)));
    for (int p = from; p <= last && p < start_.BaseMfns.Count(); ++p)
        mfns.Append(start_.BaseMfns[p]);
    // When nothing is left to request, BaseBrief and BaseLinks stay empty.
    if (mfns.Count() < 2)
        return;
    for (auto [format, list] : {std::pair{briefFormat, &BaseBrief}, {linkFormat_, &BaseLinks}}) {
        TStringList answer;
        if (RequestFormatRecords(db, mfns, format, answer) != 1)
            continue;
        // Drops the return-code line. A failed request leaves its list empty, as it was cleared
        // above.
        if (!answer.IsEmpty() && answer[0] == "0")
            answer.Delete(0);
        *list = answer;
    }
}

void TAnalogSession::ShowBaseRecord(int index) {
    Controls.CommandsEnabled = true;
    Group1Item = Group2Item = Group3Item = 0;
    LinkKinds.clear();
    LinkKeys.clear();
    MarkedOccurrences.clear();
    ContingentRows.clear();
    OwnKey.clear();
    RecordKind = kAnalogKindBase;
    BaseMfn = 0;
    DeletedShown = false;
    // The status list starts empty for every record: a deleted record or one
    // whose table cannot be read keeps the rows of the record before on
    // screen, but none of them can be linked or unlinked from it.
    filledRows_ = 0;
    // An index out of range returns after the resets, with commands still enabled and no rows.
    if (BaseBrief.IsEmpty() || index < 0 || index >= BaseBrief.Count())
        return;
    const int mfn = BaseBrief.Objects(index);
    // For a logically deleted record only the notice text is set; no table or candidates are
    // built.
    if (mfn < 0) {
        DeletedShown = true;
        BriefText = "Запись логически удалена";
        return;
    }
    Caption = CaptionPrefix + "MFN=" + QString::number(mfn) + " (" + MessageTable().Message(544) +
              " " + QString::number(Position) + " / " + MessageTable().Message(548) + " " +
              QString::number(Total) + ")";
    BriefText = DecodeLineBreaks(BaseBrief[index]);

    Controls.MoveVisible = Controls.DelVisible = Controls.Group1Visible = true;
    Controls.LeftTopTopVisible = true;
    if (start_.Electronic) {
        RecordKind = kAnalogKindElectronic;
        Controls.LabelTopLeft1 = QStringLiteral(" Документ связать с электронным ресурсом (ЭР)");
        Controls.Group2Visible = false;
        Controls.Group3Visible = true;
        Controls.TopRightPanel = 2;
    } else {
        const std::vector<std::string> lines =
            analogLines(index < BaseLinks.Count() ? BaseLinks[index] : std::string());
        // The first link line is the record's own key, in upper case. Each later line gives
        // subfields U and W of one link.
        if (!lines.empty())
            OwnKey = UpperCaseUtf8(lines[0]);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            LinkKinds.push_back(GetSubfield(lines[i], "U"));
            LinkKeys.push_back(GetSubfield(lines[i], "W"));
        }
        // Any link with U equal to "0" makes this record an analogue, not a base. The user is
        // warned, and the move controls are hidden.
        if (std::find(LinkKinds.begin(), LinkKinds.end(), "0") != LinkKinds.end())
            RecordKind = kAnalogKindAnalogue;
        if (RecordKind == kAnalogKindBase) {
            Controls.LabelTopLeft1 = QStringLiteral(" Поле 691");
            Controls.Group3Visible = true;
            Controls.Group2Visible = false;
            Controls.TopRightPanel = 0;
        } else {
            Controls.LabelTopLeft1 = QStringLiteral(" Аналог: поле 691");
            msgbox::error(
                MessageCaption(140),
                QStringLiteral("В качестве базовой отмечена запись-аналог! Следует изменить!"));
            Controls.Group2Visible = true;
            Controls.Group3Visible = false;
            Controls.TopRightPanel = 1;
            Controls.LeftTopTopVisible = false;
            Controls.MoveVisible = Controls.Group1Visible = false;
        }
    }

    // When the worksheet cannot be read, the candidate grid keeps the old rows on screen, but
    // filledRows_ stays 0.
    if (!loadTable691(mfn))
        return;

    // The candidate grid holds exactly the rows filled for this record.
    for (int row = 1; row < Candidates.RowCount(); ++row) {
        Candidates.ClearRowTexts(row);
        Candidates.SetObject(0, row, 0);
    }
    Candidates.SetRowCount(2);
    filledRows_ = 0;
    if (start_.Electronic)
        fillElectronicRows();
    else
        fillAnalogueRows();
    // With no candidate rows, the commands are disabled.
    if (filledRows_ == 0)
        Controls.CommandsEnabled = false;
    Candidates.SetRow(1);
}

bool TAnalogSession::loadTable691(int mfn) {
    const TWorkstationSettings &s = state_.Settings;
    const std::string &db = start_.Databases[static_cast<std::size_t>(start_.BasePane)];
    const std::string worksheetName = s.Text(Key("TabForAnalog"));
    TStringList worksheet;
    GetServerTextFile("10", db, worksheetName, worksheet);
    if (worksheet.IsEmpty()) {
        msgbox::error(MessageCaption(140), MessageTable().Message(139) + " " +
                                               AnsiToWide(worksheetName) + QStringLiteral(" БД: ") +
                                               AnsiToWide(db));
        return false;
    }
    const int columns = std::max(0, StrToIntOrZero(worksheet[0]));
    Table691 = TGridModel(columns + 1, 2, 1);
    // The separator literal comes before every column's format. A column whose lines are missing
    // gets an empty name or format.
    std::string rowFormat = "'&&&&&'";
    for (int c = 1; c <= columns; ++c) {
        const int block = 1 + (c - 1) * 10;
        Table691.SetCell(
            c, 0, block + 1 < worksheet.Count() ? AnsiToWide(worksheet[block + 1]) : QString());
        rowFormat +=
            "'&&&&&'" + (block + 9 < worksheet.Count() ? worksheet[block + 9] : std::string());
    }
    TStringList answer;
    bool filled = false;
    // The rows are formatted only when field 691 is present. Otherwise the table gets a single row
    // built from "1".
    if (RequestFormatRecord(db, mfn, "if p(v691) then '1' else '0' fi", answer) == 1 &&
        answer.Count() > 1 && answer[0] == "0" && answer[1] == "1") {
        TStringList mfns;
        mfns.Append("1");
        mfns.Append(std::to_string(mfn));
        TStringList rows;
        if (RequestFormatRecords(db, mfns, rowFormat, rows) == 1 && !rows.IsEmpty() &&
            rows[0] == "0") {
            rows.Delete(0);
            FillTableGrid(rows, Table691, 0, 1);
            filled = true;
        }
    }
    if (!filled) {
        Controls.LabelTopLeft1 = RecordKind == kAnalogKindBase
                                     ? QStringLiteral("Базовый учебник, поле 691 отсутствуют")
                                     : QStringLiteral("Аналог: поле 691 отсутствуют");
        TStringList single;
        single.Append("1");
        FillTableGrid(single, Table691, 0, 1);
    }
    // A cell spread over several rows leaves an empty row behind it.
    for (int row = 1; row < Table691.RowCount(); ++row)
        if (!Table691.Cells(1, row).isEmpty())
            ContingentRows.push_back(wideToUtf8(Table691.Cells(8, row)));
    // Makes the first data row current, whose object the fill methods read as BaseMfn.
    Table691.SetRow(1);
    return true;
}

int TAnalogSession::addCandidateRow(const QString &text, int mfn, const std::string &status) {
    // Rows are numbered from 1. The grid grows by one row when needed and is never shrunk here.
    const int row = ++filledRows_;
    if (Candidates.RowCount() <= row)
        Candidates.SetRowCount(row + 1);
    Candidates.SetCell(0, row, QString::fromStdString(status));
    Candidates.SetCell(1, row, text);
    Candidates.SetObject(0, row, mfn);
    return row;
}

int TAnalogSession::candidateRowOf(int mfn) const {
    // Searches the filled rows in order and returns -1 when the MFN is absent.
    for (int row = 1; row <= filledRows_; ++row)
        if (Candidates.Objects(0, row) == mfn)
            return row;
    return -1;
}

TStringList TAnalogSession::searchLinked(const TSearchQuery &query) const {
    const TWorkstationSettings &s = state_.Settings;
    const std::string &db = start_.Databases[static_cast<std::size_t>(start_.CandidatePane)];
    TStringList answer;
    // Searches the upper-cased query in the candidate pane's database, up to MaxShowAnalog hits
    // from the first. A failed request, too short an answer or a return code other than "0" gives
    // an empty list.
    if (RequestSearch(db, query.UpperCased(), s.Int(Key("MaxShowAnalog")), 1,
                      "@" + s.Text(Key("BriefPft")), answer) != 1 ||
        answer.Count() < 2 || answer[0] != "0")
        return {};
    analogDropHeader(answer, 2);
    return answer;
}

bool TAnalogSession::candidateIsBase(int mfn, const char *kind) const {
    // Returns true, after the error message, only when mfn equals BaseMfn; the caller then skips
    // that candidate.
    if (mfn != BaseMfn)
        return false;
    msgbox::error(MessageCaption(140), QStringLiteral("MFN-") + QString::fromUtf8(kind) +
                                           QStringLiteral(" совпадает с MFN-основная запись! (") +
                                           QString::number(mfn) + ")");
    return true;
}

void TAnalogSession::fillAnalogueRows() {
    const TWorkstationSettings &s = state_.Settings;
    if (!LinkKeys.empty()) {
        const TSearchQuery query =
            analogLinkQuery(AnsiToUtf8Text(s.Text(Key("PrefShifr"))), LinkKeys, "+");
        for (const auto &hit : query.IsEmpty() ? TStringList() : searchLinked(query))
            addCandidateRow(analogDecoded(hit.text), hit.object, analog_status::kLinked);
    }
    if (RecordKind == kAnalogKindAnalogue) {
        // For an analogue, BaseMfn is the first linked record found, or 0 when none was found.
        BaseMfn = filledRows_ > 0 ? Candidates.Objects(0, 1) : 0;
        return;
    }
    // For a base record, BaseMfn is the object of the current Table691 row.
    BaseMfn = Table691.Objects(0, Table691.Row());
    if (start_.CandidateCount <= 0)
        return;
    for (const auto &candidate : start_.Candidates) {
        const int mfn = candidate.object;
        if (candidateIsBase(mfn, "аналог"))
            continue;
        // A candidate already shown as linked keeps its linked row and status.
        if (candidateRowOf(mfn) >= 0)
            continue;
        // Show clears MarkedCandidates but ShowBaseRecord does not, so marks made on earlier
        // records carry over to this one.
        addCandidateRow(analogDecoded(candidate.text), mfn,
                        MarkedCandidates.count(mfn) ? analog_status::kMarked : "");
    }
}

bool TAnalogSession::hasFullText(int mfn) const {
    const std::string &db = start_.Databases[static_cast<std::size_t>(start_.CandidatePane)];
    TStringList answer;
    // True only when field 951 or 955 is present, which the format turns into "1".
    return RequestFormatRecord(db, mfn, "if p(v951) or p(v955) then '1' fi", answer) == 1 &&
           answer.Count() > 1 && answer[0] == "0" && StrToIntOrZero(answer[1]) > 0;
}

void TAnalogSession::fillElectronicRows() {
    const TWorkstationSettings &s = state_.Settings;
    BaseMfn = Table691.Objects(0, Table691.Row());
    // The current base record's link lines serve as values under the Pref951I prefix, joined with
    // " + ".
    const TSearchQuery query = analogLinkQuery(
        AnsiToUtf8Text(s.Text(Key("Pref951I"))),
        analogLines(Index < BaseLinks.Count() ? BaseLinks[Index] : std::string()), " + ");
    if (!query.IsEmpty()) {
        for (const auto &hit : searchLinked(query))
            if (!hit.text.empty())
                addCandidateRow(analogDecoded(hit.text), hit.object,
                                hasFullText(hit.object) ? analog_status::kLinkedResource : "");
    }
    if (start_.CandidateCount <= 0)
        return;
    for (const auto &candidate : start_.Candidates) {
        const int mfn = candidate.object;
        if (candidateIsBase(mfn, "ЭР"))
            continue;
        const int row = candidateRowOf(mfn);
        // For a candidate already shown, full text sets kResource unless the row already holds
        // kLinkedResource; no full text clears the status.
        if (row >= 0) {
            const bool fullText = hasFullText(mfn);
            if (fullText && Candidates.Cells(0, row) != analog_status::kLinkedResource)
                Candidates.SetCell(0, row, analog_status::kResource);
            else if (!fullText)
                Candidates.SetCell(0, row, QString());
            continue;
        }
        // A mark from the user takes priority over a full-text status.
        const char *status = MarkedCandidates.count(mfn) ? analog_status::kMarked
                             : hasFullText(mfn)          ? analog_status::kResource
                                                         : "";
        addCandidateRow(analogDecoded(candidate.text), mfn, status);
    }
}

void TAnalogSession::Next() {
    // Index moves within the portion and Position over Total. For example, with a portion of 20,
    // moving from Position 20 to 21 loads the records from 21 on and shows index 0.
    ++Index;
    ++Position;
    if (Index < BaseBrief.Count())
        ShowBaseRecord(Index);
    else if (Position <= Total) {
        loadPortion(Position, false);
        Index = 0;
        ShowBaseRecord(Index);
    }
    Controls.PrevEnabled = Position >= 2;
    // Next turns off at the last record and Previous at the first.
    Controls.NextEnabled = Position < Total;
}

void TAnalogSession::Previous() {
    --Index;
    --Position;
    if (Index >= 0)
        ShowBaseRecord(Index);
    else {
        const int portion = state_.Settings.Int(Key("MaxShowAnalog"));
        // Loads the portion that ends at Position. For example, with a portion of 20 and Position
        // 40, it loads from 21 and shows index 19.
        const int from = std::max(1, Position - portion + 1);
        loadPortion(from, false);
        Index = portion - 1;
        Position = from + portion - 1;
        ShowBaseRecord(Index);
    }
    Controls.PrevEnabled = Position >= 2;
    Controls.NextEnabled = Position < Total;
}

void TAnalogSession::ClickOccurrence(int row) {
    // Rows with an empty column 1 are the blank rows left by cells spread over several rows, and
    // they cannot be marked.
    if (row < 1 || row >= Table691.RowCount() || Table691.Cells(1, row).isEmpty())
        return;
    Table691.SetRow(row);
    const std::string occurrence = wideToUtf8(Table691.Cells(8, row));
    const auto found = std::find(MarkedOccurrences.begin(), MarkedOccurrences.end(), occurrence);
    // Toggles cell 0 between "1" and "0" and keeps MarkedOccurrences, the column-8 values, in step
    // without duplicates.
    if (Table691.Cells(0, row) != "1") {
        Table691.SetCell(0, row, "1");
        if (found == MarkedOccurrences.end())
            MarkedOccurrences.push_back(occurrence);
    } else {
        Table691.SetCell(0, row, "0");
        if (found != MarkedOccurrences.end())
            MarkedOccurrences.erase(found);
    }
}

void TAnalogSession::ClickStatus(int row) {
    if (row < 1 || row > filledRows_ || Candidates.Cells(1, row).isEmpty())
        return;
    Candidates.SetRow(row);
    const std::string status = wideToUtf8(Candidates.Cells(0, row));
    const int mfn = Candidates.Objects(0, row);
    std::string next = status;
    // An empty status or "0" becomes kMarked and is added to MarkedCandidates, and "1" becomes
    // kCandidate and is removed. Each code from 3 to 7 is replaced by its paired value, and any
    // other code stays.
    if (status.empty() || status == "0") {
        next = analog_status::kMarked;
        MarkedCandidates.insert(mfn);
    } else if (status == "1") {
        next = analog_status::kCandidate;
        MarkedCandidates.erase(mfn);
    } else if (status == "2") {
        // Code "2" changes only on a base record, and only after the user answers Yes.
        if (RecordKind == kAnalogKindBase &&
            msgbox::question(
                MessageCaption(138),
                QStringLiteral("Запись-аналог. Вы предполагаете изменение статуса?")) ==
                msgbox::Yes)
            next = analog_status::kUnlink;
    } else if (status == "3")
        next = analog_status::kLinked;
    else if (status == "4")
        next = analog_status::kLinkedResourceMarked;
    else if (status == "5")
        next = analog_status::kLinkedResource;
    else if (status == "6")
        next = analog_status::kResourceMarked;
    else if (status == "7")
        next = analog_status::kResource;
    Candidates.SetCell(0, row, QString::fromStdString(next));
}

void TAnalogSession::SortByHeader() {
    TStringList lines;
    // Each row is packed as title, status and MFN joined by "&&&&&", then sorted by
    // CompareUtf8Lines.
    for (int row = 1; row <= filledRows_; ++row)
        lines.Append(wideToUtf8(Candidates.Cells(1, row)) + "&&&&&" +
                     wideToUtf8(Candidates.Cells(0, row)) + "&&&&&" +
                     std::to_string(Candidates.Objects(0, row)));
    lines.CustomSort(CompareUtf8Lines);
    for (int row = 1; row <= filledRows_; ++row) {
        const std::string &line = lines[row - 1];
        // Splits from the right: the MFN follows the last separator and the status sits between
        // the last two, so a title that contains the separator still comes back whole.
        const std::size_t second = line.rfind("&&&&&");
        const std::size_t first = line.substr(0, second).rfind("&&&&&");
        Candidates.SetCell(1, row, utf8ToWide(line.substr(0, first)));
        Candidates.SetCell(0, row, utf8ToWide(line.substr(first + 5, second - first - 5)));
        Candidates.SetObject(0, row, StrToIntOrZero(line.substr(second + 5)));
    }
}

bool TAnalogSession::PrepareView(bool candidateGrid, int row) {
    // Points the viewer at one record, as "1" followed by the MFN. A row with no MFN leaves the
    // viewer lists empty and returns false.
    state_.CurrentPane = candidateGrid ? start_.CandidatePane : start_.BasePane;
    const int mfn = candidateGrid ? Candidates.Objects(0, row) : Table691.Objects(0, row);
    TViewerLists &viewer = state_.Viewer;
    viewer.ViewMfns.Clear();
    viewer.Query.Clear();
    viewer.Filter.Clear();
    viewer.ViewMode = 1;
    if (mfn < 1)
        return false;
    viewer.ViewMfns.Append("1");
    viewer.ViewMfns.Append(std::to_string(mfn));
    return true;
}

const std::string &TAnalogSession::GridDatabase(bool candidateGrid) const {
    return start_.Databases[static_cast<std::size_t>(candidateGrid ? start_.CandidatePane
                                                                   : start_.BasePane)];
}

std::string TAnalogSession::FullTextAddress(int row) const {
    const int mfn = Candidates.Objects(0, row);
    TStringList answer;
    if (mfn > 0 &&
        RequestFormatRecord(start_.Databases[kRightPane], mfn, "(v951^I/)", answer) == 1 &&
        answer.Count() >= 2 && answer[0] == "0")
        return answer[1];
    return {};
}
