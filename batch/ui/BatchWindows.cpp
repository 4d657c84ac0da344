#include "BatchWindows.h"

#include "batch/BatchState.h"
#include "batch/ui/FormGlobMy.h"
#include "batch/ui/FormShowBuf.h"
#include "batch/ui/FormaskLink.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "main/BooksState.h"
#include "main/WorkstationSettings.h"

namespace {

// The marks of a pane as MFNs (the link pane's brief list has its own).
TIntList paneMarks(const TBooksState &state, int pane) {
    TIntList out;
    if (pane == kLinkPane)
        out.Assign(&state.Link.BriefMarkedMfns);
    if (out.Count() == 0)
        out.Assign(&state.Marks[static_cast<std::size_t>(pane)].MarkedMfns);
    return out;
}

} // namespace

TBatchWindowsImpl::TBatchWindowsImpl(TBooksState &state, TBatchState &batch, QWidget *parent)
    : state_(state), batch_(batch), parent_(parent) {}

TBatchWindowsImpl::~TBatchWindowsImpl() = default;

int TBatchWindowsImpl::ShowBatchJobs() {
    const int pane = state_.ActivePane;
    state_.CurrentPane = pane;
    batch_.ProtocolMode = 0;
    batch_.Per991.Clear();
    batch_.Protocol.clear();
    batch_.BatchMfns.Clear();
    const TIntList marks = paneMarks(state_, pane);
    for (int i = 0; i < marks.Count(); ++i)
        batch_.BatchMfns.Add(marks.Get(i));
    if (pane == kRightPane && batch_.BatchMfns.Count() == 0)
        for (const auto &line : state_.RightMarkedRecords)
            if (StrToIntOrZero(line.text) > 0)
                batch_.BatchMfns.Add(StrToIntOrZero(line.text));
    const std::string database = state_.CurrentPaneRecord().DbName;
    std::string query, filter;
    TStringList ignored;
    BatchRecordSet(state_, query, filter, ignored);
    bool whole = false;
    if (batch_.BatchMfns.Count() == 0 && query.empty()) {
        const auto &s = state_.Settings;
        if (s.On(Key("ShowMes"))) {
            if (msgbox::question(MessageCaption(138),
                                 QStringLiteral("Выполнить корректировку для всей БД ") +
                                     AnsiToWide(database) + "?") != msgbox::Yes)
                return 0;
        } else if (!s.On(Key("ShowMesYes"))) {
            return 0;
        }
        whole = true;
    }
    TFormGlobMy local(state_, batch_, parent_);
    TFormGlobMy *form = FormGlobMy ? FormGlobMy : &local;
    const std::string menu = state_.Settings.Text(Key("GlobMnuKO"));
    if (!form->LoadJobMenu(database, menu)) {
        msgbox::error(MessageCaption(140), MessageTable().Message(139) + " " +
                                               AnsiToWide(database) + " - " + AnsiToWide(menu));
        return 0;
    }
    form->EntryForms = forms_;
    form->LinkCorrection = recompute_;
    form->WholeDatabaseConfirmed = whole;
    const int result = form->exec();
    if (result == 1) {
        auto &paneMarks = state_.Marks[static_cast<std::size_t>(pane)];
        paneMarks.MarkedMfns.Clear();
        paneMarks.MarkCounts.Clear();
        paneMarks.MarkedTerms.Clear();
        paneMarks.MarkedTermQuery.clear();
        paneMarks.MarkedCount = 0;
        paneMarks.AllMarked = 0;
        if (pane == kLinkPane)
            state_.Link.BriefMarkedMfns.Clear();
    }
    return result;
}

int TBatchWindowsImpl::ShowLinkRecords() {
    batch_.MarkedMfnTexts.Clear();
    // The cataloguer's return hands its records over once.
    batch_.Handover = !state_.Handover.Mfns.IsEmpty();
    if (batch_.Handover) {
        batch_.MarkedMfnTexts = state_.Handover.Mfns;
        state_.Handover.Mfns.Clear();
    } else {
        const TIntList marks = paneMarks(state_, state_.ActivePane);
        for (int i = 0; i < marks.Count(); ++i)
            batch_.MarkedMfnTexts.Add(std::to_string(marks.Get(i)));
    }
    TFormaskLink local(state_, batch_, parent_);
    TFormaskLink *form = FormaskLink ? FormaskLink : &local;
    form->EntryForms = forms_;
    form->LinkCorrection = recompute_;
    const int result = form->exec();
    batch_.Handover = false;
    return result;
}

int TBatchWindowsImpl::ShowMarkedRecords(const TStringList &lines, TStringList &chosen,
                                         const std::string &paneQuery) {
    TFormShowBuf form(parent_);
    form.SetRecordViewer(viewer_);
    form.SetChosenSearch(state_, state_.Pane(kRightPane).DbName, paneQuery);
    form.ShowChosenRecords(lines, chosen);
    const int result = form.exec();
    if (result == 1)
        chosen = form.MarkedList;
    return result;
}

int TBatchWindowsImpl::ShowDataDeletion(const std::string &database, const std::string &columnList,
                                        const std::string &job, const std::vector<int> &mfns,
                                        const QString &caption,
                                        const std::string *workProgrammeTerm) {
    return ShowDeletionBuffer(state_, batch_, forms_, viewer_, parent_, database, columnList, job,
                              mfns, caption, workProgrammeTerm);
}

void TDataDeletionWindow::Show() {
    state_.CurrentPane = kLinkPane;
    const TIntList marks = paneMarks(state_, kLinkPane);
    std::vector<int> mfns;
    for (int i = 0; i < marks.Count(); ++i)
        mfns.push_back(marks.Get(i));
    const auto &s = state_.Settings;
    const bool workProgramme =
        s.On(Key("DelWPAble")) &&
        cp1251UpperCase(state_.Views.LeftPrefix) == cp1251UpperCase(s.Text(Key("PrefWPDel")));
    const std::string term = LeftTerm ? LeftTerm() : std::string();
    ShowDeletionBuffer(state_, batch_, forms_, viewer_, parent_, state_.Pane(kLinkPane).DbName,
                       s.Text(Key("TabForDelCat")), s.Text(Key("TaskForDelCat")), mfns, {},
                       workProgramme ? &term : nullptr);
}
