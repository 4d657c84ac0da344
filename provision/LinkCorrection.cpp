#include "provision/LinkCorrection.h"

#include "common/Codecs.h"
#include "main/BooksState.h"
#include "provision/CalcKKO.h"
#include "provision/KKOView.h"
#include "server/Commands.h"

namespace {

constexpr int kSearchPage = 100;

void processHostMessages(TLinkCorrectionHost &host) {
    if (host.ProcessMessages)
        host.ProcessMessages();
}

void appendHitLines(const TStringList &answer, TStringList &mfns) {
    for (int i = 2; i < answer.Count(); ++i)
        mfns.AddObject(std::to_string(answer.Objects(i)), answer.Objects(i));
}

// The MFNs of the search's hits, in pages of 100; a page that fails ends the
// collection with the hits read so far.
void searchHits(const std::string &database, const TSearchQuery &expression, TStringList &mfns) {
    TStringList answer;
    if (RequestSearch(database, expression, 0, 0, "mfn", answer) != 1 || answer[0] != "0")
        return;
    const int total = StrToIntOrZero(answer[1]);
    if (total <= kSearchPage) {
        if (RequestSearch(database, expression, 0, 1, "mfn", answer) == 1 && answer[0] == "0")
            appendHitLines(answer, mfns);
        return;
    }
    for (int start = 1; start <= total; start += kSearchPage) {
        if (RequestSearch(database, expression, kSearchPage, start, "mfn", answer) != 1 ||
            answer.Count() < 3 || answer[0] != "0")
            return;
        appendHitLines(answer, mfns);
    }
}

// Every record with field 691, by a sequential search over blocks of 100 MFNs.
// Returns the database's next MFN.
int scanDatabase(const std::string &database, TStringList &mfns) {
    TStringList answer;
    if (RequestMaxMfn(database, answer) != 1)
        return 0;
    const int next = StrToIntOrZero(answer[0]);
    for (int start = 1; start < next; start += kSearchPage) {
        if (RequestSearchEx(database, {}, 0, 1, "mfn", start, start + kSearchPage - 1,
                            TSequentialCondition("if p(v691) then '1' else '0' fi"), answer) != 1 ||
            answer[0] != "0")
            break;
        // A block without such records answers with no hit lines and the scan goes on.
        appendHitLines(answer, mfns);
    }
    return std::max(next, 0);
}

} // namespace

void RunLinkCorrection(TLinkCorrectionHost &host, int fieldTag, bool actualize,
                       const std::string &academicYears, const TSearchQuery &searchExpression,
                       const TStringList &mfnList, TKKOProgress *progressBar,
                       const std::string &modeSpec, bool collectReaderKeys) {
    TBooksState &state = host.State;
    const TWorkstationSettings &s = state.Settings;
    const std::string database = state.CurrentPaneRecord().DbName;

    // The records.
    TStringList mfns;
    int count = 0;
    if (!searchExpression.IsEmpty()) {
        searchHits(database, searchExpression, mfns);
        count = mfns.Count();
    } else if (!mfnList.IsEmpty()) {
        for (const auto &line : mfnList)
            mfns.AddObject(line.text, StrToIntOrZero(line.text));
        count = mfns.Count();
    } else {
        count = scanDatabase(database, mfns);
    }

    // Portions.
    const int portion = s.Int(Key("MaxPortionGlob"));
    const int portions = portion > 0 && portion < count ? count / portion + 1 : 1;
    const int size = portion > 0 && portion < count ? portion : std::max(count, 1);
    if (progressBar)
        progressBar->SetProgress(0);

    TKKOEngine engine(state, host.View);
    engine.Selection.Database = database;
    engine.Today = host.Today;
    const bool tracing = s.On(Key("show_glob_task"));
    int corrected = 0;
    int done = 0;
    for (int p = 0; p < portions; ++p) {
        const int first = p * size;
        const int last = std::min(first + size, mfns.Count());
        if (first >= last) {
            processHostMessages(host);
            if (state.BatchInterrupt != 0)
                break;
        } else {
            TStringList request;
            request.Append(std::to_string(last - first));
            for (int i = first; i < last; ++i)
                request.Append(mfns[i]);
            TStringList records;
            if (RequestFormatRecords(database, request, "&unifor('+0')", records) == 1 &&
                records[0] == "0")
                for (int i = 1; i < records.Count(); ++i) {
                    processHostMessages(host);
                    ++done;
                    if (progressBar && count > 0)
                        progressBar->SetProgress(std::min(done * 100 / count, 100));
                    const int mfn = records.Objects(i);
                    if (mfn <= 0) {
                        host.Protocol.Append("MFN=" + std::to_string(-mfn) +
                                             Utf8ToAnsiText(" - нет записи"));
                        continue;
                    }
                    state.Provision.Records.Clear();
                    state.Provision.Records.AddObject(records[i], mfn);
                    state.Provision.BriefLines = state.Provision.Records;
                    TStringList errors;
                    TStringList diagnostics;
                    std::string halfYear;
                    engine.CalcKKO({}, {}, false, true, fieldTag, 692, academicYears, actualize,
                                   modeSpec, s.Text(Key("VidInKKO")), s.Text(Key("FOInKKO")),
                                   s.Text(Key("SemInKKO")), s.Text(Key("SpecInKKO")),
                                   s.Text(Key("NaprInKKO")), s.Text(Key("FakInKKO")),
                                   s.Text(Key("GrInKKO")), {}, "1", &errors, nullptr, diagnostics,
                                   collectReaderKeys, halfYear);
                    if (tracing && !diagnostics.IsEmpty())
                        WriteKKOTrace("Form693Test.txt", diagnostics);
                    host.Protocol.AddStrings(engine.StoredNotes);
                    engine.StoredNotes.Clear();
                    if (errors.IsEmpty()) {
                        ++corrected;
                        host.Corrected.push_back(mfn);
                    } else {
                        host.Protocol.AddStrings(errors);
                    }
                }
        }
        if (progressBar)
            progressBar->SetProgress((p + 1) * 100 / portions);
        processHostMessages(host);
        if (state.BatchInterrupt != 0 && p + 1 < portions) {
            host.Protocol.Insert(0, Utf8ToAnsiText("Задание ") + host.JobName +
                                        Utf8ToAnsiText(" прервано!"));
            break;
        }
    }
    host.Protocol.Append(Utf8ToAnsiText("Откорректировано записей ") + std::to_string(corrected));
}
