#include "provision/LinkCorrection.h"

#include "common/Codecs.h"
#include "main/BooksState.h"
#include "provision/CalcKKO.h"
#include "provision/KKOView.h"
#include "server/Commands.h"
#include "services/SearchHelpers.h"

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

// A part of the run that did not run: its line goes into the protocol, and the
// run is not reported as done.
void unfinished(TLinkCorrectionHost &host, const std::string &utf8) {
    host.Protocol.Append(Utf8ToAnsiText(utf8));
    host.Complete = false;
}

// The MFNs of the search's hits, in pages of 100. False, with a protocol line,
// when a request failed: the hits read before it are not the search's.
bool searchHits(TLinkCorrectionHost &host, const std::string &database,
                const TSearchQuery &expression, TStringList &mfns) {
    TStringList hits;
    std::string code;
    if (SearchAllPortions(database, expression, kSearchPage, 1, "mfn", hits, &code) ==
        kSearchFailed) {
        unfinished(host, "Поиск записей в БД " + AnsiToUtf8Text(database) + " не выполнен (код " +
                             code + "), записи не пересчитаны");
        return false;
    }
    appendHitLines(hits, mfns);
    return true;
}

// Every record with field 691, by a sequential search over blocks of 100 MFNs;
// a block whose search fails is left out with a protocol line. The
// database's next MFN, or -1 (and a protocol line) when it cannot be read.
int scanDatabase(TLinkCorrectionHost &host, const std::string &database, TStringList &mfns) {
    TStringList answer;
    const int request = RequestMaxMfn(database, answer);
    const int next = request == 1 && !answer.IsEmpty() ? StrToIntOrZero(answer[0]) : 0;
    if (next < 1) {
        unfinished(host, "Неудача при обращении к БД " + AnsiToUtf8Text(database) + " (код " +
                             ServerAnswerCode(request, answer) + "), записи не пересчитаны");
        return -1;
    }
    for (int start = 1; start < next; start += kSearchPage) {
        const int last = start + kSearchPage - 1;
        const int block =
            RequestSearchEx(database, {}, 0, 1, "mfn", start, last,
                            TSequentialCondition("if p(v691) then '1' else '0' fi"), answer);
        if (block != 1 || answer.IsEmpty() || answer[0] != "0") {
            unfinished(host, "Поиск записей в БД " + AnsiToUtf8Text(database) + " среди MFN " +
                                 std::to_string(start) + "-" + std::to_string(last) +
                                 " не выполнен (код " + ServerAnswerCode(block, answer) +
                                 "), эти записи не пересчитаны");
            continue;
        }
        // A block without such records answers with no hit lines and the scan goes on.
        appendHitLines(answer, mfns);
    }
    return next;
}

// The protocol's last line: the records written, and whether that is all the
// run had to do.
void finish(TLinkCorrectionHost &host, int corrected) {
    host.Protocol.Append(Utf8ToAnsiText(host.Complete ? "Откорректировано записей "
                                                      : "Пересчёт выполнен не полностью. "
                                                        "Откорректировано записей ") +
                         std::to_string(corrected));
}

} // namespace

void RunLinkCorrection(TLinkCorrectionHost &host, int fieldTag, bool actualize,
                       const std::string &academicYears, const TSearchQuery &searchExpression,
                       const TStringList &mfnList, TKKOProgress *progressBar,
                       const std::string &modeSpec, bool collectReaderKeys) {
    TBooksState &state = host.State;
    const TWorkstationSettings &s = state.Settings;
    const std::string database = state.CurrentPaneRecord().DbName;

    host.Complete = true;

    // The records.
    TStringList mfns;
    int count = 0;
    if (!searchExpression.IsEmpty()) {
        // Which records to recompute is not known: none are.
        if (!searchHits(host, database, searchExpression, mfns))
            return finish(host, 0);
        count = mfns.Count();
    } else if (!mfnList.IsEmpty()) {
        for (const auto &line : mfnList)
            mfns.AddObject(line.text, StrToIntOrZero(line.text));
        count = mfns.Count();
    } else {
        count = scanDatabase(host, database, mfns);
        if (count < 0)
            return finish(host, 0);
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
            const int read = RequestFormatRecords(database, request, "&unifor('+0')", records);
            if (read != 1 || records.IsEmpty() || records[0] != "0") {
                std::string left;
                for (int i = first; i < last; ++i)
                    left += (left.empty() ? "" : ", ") + mfns[i];
                unfinished(host, "Чтение записей БД " + AnsiToUtf8Text(database) +
                                     " не выполнено (код " + ServerAnswerCode(read, records) +
                                     "), не пересчитаны MFN " + left);
            } else {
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
                    // A record whose students could not be counted is left
                    // as it was: the run did not do all it had to.
                    if (engine.FailedCounts > 0)
                        host.Complete = false;
                    engine.FailedCounts = 0;
                    if (errors.IsEmpty()) {
                        ++corrected;
                        host.Corrected.push_back(mfn);
                    } else {
                        host.Protocol.AddStrings(errors);
                    }
                }
            }
        }
        if (progressBar)
            progressBar->SetProgress((p + 1) * 100 / portions);
        processHostMessages(host);
        // Interrupted before its last portion, the run ends with the
        // interruption line alone.
        if (state.BatchInterrupt != 0 && p + 1 < portions) {
            host.Protocol.Insert(0, Utf8ToAnsiText("Задание ") + host.JobName +
                                        Utf8ToAnsiText(" прервано!"));
            host.Interrupted = true;
            return;
        }
    }
    finish(host, corrected);
}
