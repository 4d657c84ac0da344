#include "BatchWindows.h"

#include "batch/BatchRun.h"
#include "batch/BatchState.h"
#include "batch/ui/FormGlobMy.h"
#include "batch/ui/FormShowBuf.h"
#include "batch/ui/FormaskLink.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/PaneChoice.h"
#include "main/PaneDatabase.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

namespace {

// The batch MFN list of the batch-job command: the marked rows of a record
// table or of the link pane's grid shown, the records of the transfer pane's
// marked terms; nothing while the pane's search or marked terms choose.
TIntList batchMarks(const TBooksState &state, const TPaneView &view) {
    TIntList out;
    const TPaneMarks &marks = state.Marks[static_cast<std::size_t>(view.Pane)];
    if (view.Pane == kLinkPane) {
        if (marks.AllMarked == 0)
            out.Assign(view.ListShown ? &state.Link.BriefMarkedMfns : &marks.MarkedMfns);
    } else if (!view.ListShown) {
        out.Assign(&marks.MarkedMfns);
    } else if (view.Pane == kRightPane) {
        for (const auto &line : state.RightMarkedRecords)
            if (StrToIntOrZero(line.text) > 0)
                out.Add(StrToIntOrZero(line.text));
    }
    return out;
}

} // namespace

TBatchWindowsImpl::TBatchWindowsImpl(TBooksState &state, TBatchState &batch, QWidget *parent)
    : state_(state), batch_(batch), parent_(parent) {}

TBatchWindowsImpl::~TBatchWindowsImpl() = default;

int TBatchWindowsImpl::ShowBatchJobs(const TPaneView &view) {
    const int pane = view.Pane;
    state_.CurrentPane = pane;
    batch_.ProtocolMode = 0;
    batch_.Per991.Clear();
    batch_.Protocol.clear();
    batch_.JobDatabase.clear();
    batch_.SelectedView = view;
    batch_.BatchMfns.Clear();
    const TIntList marks = batchMarks(state_, view);
    for (int i = 0; i < marks.Count(); ++i)
        if (batch_.BatchMfns.IndexOf(marks.Get(i)) < 0)
            batch_.BatchMfns.Add(marks.Get(i));
    const std::string database = state_.CurrentPaneRecord().DbName;
    // Nothing marked, no marked terms and not every record of the pane
    // marked: the job would go over the whole database, or over every record
    // of a table's search, which the question then names; it is asked first.
    // The link pane's own query chooses without a question.
    TSearchQuery paneQuery;
    TSequentialCondition paneFilter;
    TStringList wholeList;
    BatchRecordSet(state_, view, paneQuery, paneFilter, wholeList);
    const bool tableSearch = view.Pane != kLinkPane && !view.ListShown &&
                             state_.Marks[static_cast<std::size_t>(pane)].AllMarked == 0;
    bool whole = false;
    if (batch_.BatchMfns.Count() == 0 && (paneQuery.IsEmpty() || tableSearch)) {
        const auto &s = state_.Settings;
        if (s.On(Key("ShowMes"))) {
            QString text =
                QStringLiteral("Выполнить корректировку для всей БД ") + AnsiToWide(database) + "?";
            if (!paneQuery.IsEmpty())
                text += QStringLiteral("\nЗаписи таблицы по запросу: ") +
                        QString::fromStdString(paneQuery.Text());
            if (msgbox::question(MessageCaption(138), text) != msgbox::Yes)
                return 0;
        } else if (!s.On(Key("ShowMesYes"))) {
            return 0;
        }
        whole = paneQuery.IsEmpty();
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
    form->RecordViewer = viewer_;
    form->WholeDatabaseConfirmed = whole;
    const int result = form->exec();
    if (result == 1) {
        auto &paneMarks = state_.Marks[static_cast<std::size_t>(pane)];
        paneMarks.MarkedMfns.Clear();
        paneMarks.MarkCounts.Clear();
        paneMarks.MarkedTerms.Clear();
        paneMarks.MarkedTermQuery.Clear();
        paneMarks.MarkedCount = 0;
        paneMarks.AllMarked = 0;
        if (pane == kLinkPane)
            state_.Link.BriefMarkedMfns.Clear();
    }
    return result;
}

int TBatchWindowsImpl::ShowLinkRecords(const TStringList &records, bool handover,
                                       const TPaneView &view) {
    batch_.MarkedMfnTexts = records;
    batch_.Handover = handover;
    batch_.SelectedView = view;
    TFormaskLink local(state_, batch_, parent_);
    TFormaskLink *form = FormaskLink ? FormaskLink : &local;
    form->EntryForms = forms_;
    form->LinkCorrection = recompute_;
    form->ProgressBar1->hide();
    const int result = form->exec();
    batch_.Handover = false;
    batch_.MarkedMfnTexts.Clear();
    return result;
}

int TBatchWindowsImpl::ShowMarkedRecords(const TStringList &lines, TStringList &chosen,
                                         const TSearchQuery &paneQuery) {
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
                              mfns, caption, workProgrammeTerm, {}, ClearRightMarks);
}

void TDataDeletionWindow::Show() {
    const auto &s = state_.Settings;
    // The buffer works with the catalogue's transfer item lists, whatever
    // database the transfer pane holds; its caption is the catalogue's
    // deletion caption of the transfer pane's item. The lists are a copy of
    // the buffer's own: the transfer pane keeps searching with its lists.
    TTransferItemLists catalogue;
    CopyTransferItemLists(s, TDatabaseKind::Catalogue, catalogue);
    const int item = state_.Views.RightItemIndex;
    const QString caption = item >= 0 && item < catalogue.DeleteCaptions.Count()
                                ? AnsiToWide(catalogue.DeleteCaptions[item])
                                : QString();
    // The server's global variables of the session are emptied first.
    TStringList ignored;
    RequestFormatRecord(state_.CurrentPaneRecord().DbName, 1, "&uf('+1'),", ignored);
    const std::string database = state_.Pane(kLinkPane).DbName;
    if (sameName(database, s.Text(Key("NameVUZ"))) || sameName(database, s.Text(Key("NameRdr"))))
        return;
    // The marked rows of the link table when it is shown with marks, else
    // those of the brief list (none when the brief list is hidden).
    const bool briefShown = LinkBriefShown && LinkBriefShown();
    const TPaneMarks &marks = state_.Marks[kLinkPane];
    const TIntList *marked = nullptr;
    if (!briefShown && marks.MarkedMfns.Count() > 0)
        marked = &marks.MarkedMfns;
    else if (briefShown)
        marked = &state_.Link.BriefMarkedMfns;
    std::vector<int> mfns;
    for (int i = 0; marked && i < marked->Count(); ++i)
        mfns.push_back(marked->Get(i));
    state_.CurrentPane = kLinkPane;
    std::string worksheet = cp1251UpperCase(s.Text(Key("TabForDelCat")));
    if (worksheet.empty())
        return;
    if (worksheet.find(".WSS") == std::string::npos)
        worksheet += ".WSS";
    TStringList lines;
    GetServerTextFile("10", database, worksheet, lines);
    if (lines.IsEmpty()) {
        msgbox::warning(MessageCaption(138, false),
                        MessageTable().Message(139) + " " + AnsiToWide(worksheet));
        return;
    }
    const bool workProgramme =
        s.On(Key("DelWPAble")) &&
        cp1251UpperCase(state_.Views.LeftPrefix) == cp1251UpperCase(s.Text(Key("PrefWPDel")));
    const std::string term = LeftTerm ? LeftTerm() : std::string();
    const QString hint = QStringLiteral("В таблице записей ") +
                         QString::number(static_cast<int>(mfns.size())) + QStringLiteral("!     ");
    ShowDeletionBuffer(state_, batch_, forms_, viewer_, parent_, database, worksheet,
                       s.Text(Key("TaskForDelCat")), mfns, caption, workProgramme ? &term : nullptr,
                       hint, ClearRightMarks);
}
