// The record viewer's curriculum buttons: which of them a database offers,
// the student query of every record shown, and the lists the buttons put into
// the second viewer.
#include "viewer/ui/FormForEntryMemo.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/RtfStream.h"
#include "viewer/StudentQuery.h"
#include "viewer/ui/FormLookRead.h"

#include <QPushButton>

namespace {

// The main window's half-year and branch as they are now.
void readHalfYearAndBranch(const TViewerProvisionState *state, TCurriculumContext &context) {
    // Leaves the half-year and branch codes unset when there is no provision state.
    if (!state)
        return;
    context.HalfYearCode = state->HalfYearCode();
    context.BranchCode = state->BranchCode();
}

} // namespace

// Picks the curriculum buttons by comparing the pane's database with database names from the
// settings. The log and complement databases keep the buttons' previous visibility.
void TFormForEntryMemo::setActionButtons() {
    const TWorkstationSettings &s = ViewerSettings(input_.Settings);
    const std::string &database = input_.Database;
    // Similar records shown on the link pane hide the textbook and discipline buttons of the
    // reader database.
    const bool similarOnLink = input_.SimilarRecords && input_.LinkPane;
    if (database == s.Text(Key("NameRdr"))) {
        BitBtnReader->hide();
        BitBtnBook->setVisible(!similarOnLink);
        BitBtnDisc->setVisible(!similarOnLink);
    } else if (database == s.Text(Key("NameVUZ"))) {
        BitBtnDisc->hide();
        const QString prefix = AnsiToWide(input_.SearchPrefix);
        bool shown = false;
        // For the second named database, the buttons need a search prefix of "DISCN=" (in any
        // case) or "!", a positive view mode and no similar-records display.
        if (prefix.compare(u"DISCN=", Qt::CaseInsensitive) == 0 || prefix == u"!")
            shown = !input_.SimilarRecords && input_.ViewMode > 0;
        BitBtnReader->setVisible(shown);
        BitBtnBook->setVisible(shown);
    } else if (database == s.Text(Key("NameDbnLog")) || database == s.Text(Key("NameCmpl"))) {
        // The log and the complement database keep the buttons as they are.
    } else {
        BitBtnReader->setVisible(!input_.SimilarRecords);
        BitBtnBook->hide();
        BitBtnDisc->hide();
    }
}

// Builds the curriculum context from the engine and input_, then takes the portion entries at the
// shown index.
void TFormForEntryMemo::computeStudentQuery(int mfn) {
    TCurriculumContext context;
    context.Database = engine_.CurrentDatabase();
    context.ProvisionView = input_.ProvisionView;
    readHalfYearAndBranch(input_.Provision, context);
    context.Settings = input_.Settings;
    // Link records are read one at a time: the portion holds only the shown one.
    const int index = engine_.ViewMode() == 3 ? 0 : engine_.Index();
    const TStringList &portion = engine_.Portion();
    const TStringList &portion691 = engine_.Portion691();
    // An index past either portion's end gives 0 rather than reading out of range.
    const int portionMfn = index < portion.Count() ? portion.Objects(index) : 0;
    const int mfn691 = index < portion691.Count() ? portion691.Objects(index) : 0;
    // In view mode 3, a caller MFN of zero or less is replaced by the current record's MFN.
    if (mfn <= 0 && engine_.ViewMode() == 3)
        mfn = engine_.Current().mfn;
    studentQuery_ = ComputeStudentQuery(context, portionMfn, mfn691, mfn);
}

void TFormForEntryMemo::showList(const TViewerList &list) {
    TFormLookRead *look = secondViewer();
    look->setWindowTitle(list.Caption);
    // A list is shown either as rich text or, with the engine's render context, as HTML.
    if (list.Rich)
        look->ShowRichText(list.Text);
    else
        look->ShowHtml(list.Text, engine_.RenderContext());
    look->Place(MainWindow, height());
}

// Deleted (negative) and zero MFNs show no list.
void TFormForEntryMemo::BitBtnBookClick() {
    if (IsRequestInProgressMy())
        return;
    const TViewerRecord record = engine_.Current();
    if (record.mfn > 0)
        showList(TextbooksUsedList(engine_.Settings(), engine_.CurrentDatabase(), record.mfn));
}

void TFormForEntryMemo::BitBtnDiscClick() {
    if (IsRequestInProgressMy())
        return;
    const TViewerRecord record = engine_.Current();
    if (record.mfn > 0)
        showList(DisciplinesList(engine_.Settings(), record.mfn));
}

void TFormForEntryMemo::BitBtnReaderClick() {
    if (IsRequestInProgressMy())
        return;
    const TViewerRecord record = engine_.Current();
    if (record.mfn <= 0)
        return;
    TCurriculumContext context;
    context.Database = engine_.CurrentDatabase();
    context.ProvisionView = input_.ProvisionView;
    readHalfYearAndBranch(input_.Provision, context);
    // The provision's queries, link and search-type texts are copied only when the provision
    // reports CoefficientDown.
    if (input_.Provision && input_.Provision->CoefficientDown()) {
        context.CoefficientDown = true;
        context.ProvisionQueries = input_.Provision->ProvisionQueries();
        context.LinkItemText = input_.Provision->LinkItemText();
        context.LinkKey = input_.Provision->LinkKey();
        context.SearchTypeText = input_.Provision->SearchTypeText();
    }
    context.Settings = input_.Settings;
    const TViewerList list = StudentsList(context, record.mfn, studentQuery_);
    const QString caption = MessageTable().Message(138);
    // An error is reported with an exclamation mark added to the caption; any other non-empty
    // message is shown as a warning. Unless the list sets Stop, it is shown after either message.
    if (list.Error)
        msgbox::error(caption + u'!', list.Message);
    else if (!list.Message.isEmpty())
        msgbox::warning(caption, list.Message);
    if (!list.Stop)
        showList(list);
}
