// The record viewer's edit panel: the add-contingent command of the main
// window shows a discipline record with it. Adding contingents (the table
// input over field 84) and changing the department (the value choice over
// the departments' menu) change the right pane's record list and queue their
// global-correction jobs; Apply writes the record, runs the jobs over it in
// the batch-job window and answers 6, so that the command goes on with its
// next record.
#include "viewer/ui/FormForEntryMemo.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/TBIFormMy.h"
#include "main/AddContingent.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>

namespace {

// The modal result that tells the add-contingent command to go on.
constexpr int kApplied = 6;

} // namespace

void TFormForEntryMemo::createEditPanel() {
    PanelForAdd = new QWidget(PanelBottom);
    PanelForAdd->setObjectName(QStringLiteral("PanelForAdd"));
    BitBtnCont = new QPushButton(QStringLiteral("Добавить контингент"), PanelForAdd);
    BitBtnCont->setObjectName(QStringLiteral("BitBtnCont"));
    BitBtnKaf = new QPushButton(QStringLiteral("Изменить кафедру"), PanelForAdd);
    BitBtnKaf->setObjectName(QStringLiteral("BitBtnKaf"));
    BitBtnDo = new QPushButton(QStringLiteral("Применить"), PanelForAdd);
    BitBtnDo->setObjectName(QStringLiteral("BitBtnDo"));
    BitBtnExit = new QPushButton(QStringLiteral("Отменить"), PanelForAdd);
    BitBtnExit->setObjectName(QStringLiteral("BitBtnExit"));
    // Enter takes none of them either, as in the viewer's bottom row.
    for (QPushButton *button : {BitBtnCont, BitBtnKaf, BitBtnDo, BitBtnExit})
        button->setAutoDefault(false);
    // Add-contingent at the left, change-department after it; Cancel at the
    // right edge with Apply before it.
    auto *row = new QHBoxLayout(PanelForAdd);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    row->addWidget(BitBtnCont);
    row->addWidget(BitBtnKaf);
    row->addStretch(1);
    row->addWidget(BitBtnDo);
    row->addWidget(BitBtnExit);
    bottomStack_->addWidget(PanelForAdd);
    connect(BitBtnCont, &QPushButton::clicked, this, &TFormForEntryMemo::BitBtnContClick);
    connect(BitBtnKaf, &QPushButton::clicked, this, &TFormForEntryMemo::BitBtnKafClick);
    connect(BitBtnDo, &QPushButton::clicked, this, &TFormForEntryMemo::BitBtnDoClick);
    connect(BitBtnExit, &QPushButton::clicked, this, &TFormForEntryMemo::BitBtnExitClick);
}

void TFormForEntryMemo::ShowEditPanel(bool shown) {
    bottomStack_->setCurrentWidget(shown ? PanelForAdd : bottomRow_);
    if (shown)
        PanelForAddResize();
}

bool TFormForEntryMemo::EditPanelShown() const {
    return bottomStack_->currentWidget() == PanelForAdd;
}

void TFormForEntryMemo::PanelForAddResize() {
    PanelForAdd->layout()->activate();
}

void TFormForEntryMemo::showEditedRecord(const std::string &format) {
    const std::string text = EditedRecordDisplay(*input_.EditRecord, input_.Database, format);
    if (text.empty())
        return;
    engine_.ShowText(text);
    ShowViewerRecord();
}

void TFormForEntryMemo::BitBtnContClick() {
    if (IsRequestInProgressMy() || !input_.EditRecord || !TBIFormMy)
        return;
    const TWorkstationSettings &settings = engine_.Settings();
    TBIFormMy->setWindowTitle(MessageTable().Message(299));
    TBIFormMy->InputParam = settings.Text(Key("WsAddNewCont"));
    TBIFormMy->InputMode = 5;
    TBIFormMy->FieldTag = 84;
    TBIFormMy->RecordList = input_.EditRecord;
    TBIFormMy->DatabaseName = input_.Database;
    const int result = ShowFormModal(TBIFormMy, this);
    TBIFormMy->RecordList = nullptr;
    if (result != QDialog::Accepted) {
        if (input_.JobHost)
            input_.JobHost->ClearCurrentJob();
        return;
    }
    if (input_.KeptContingents)
        *input_.KeptContingents = ContingentOccurrences(*input_.EditRecord);
    showEditedRecord(ContingentDisplayFormat(settings));
    queue_.Queue(settings.Text(Key("TaskAddNewCont")));
}

void TFormForEntryMemo::BitBtnKafClick() {
    if (IsRequestInProgressMy() || !input_.EditRecord || !AdvEntryFormMy)
        return;
    AdvEntryFormMy->setWindowTitle(MessageTable().Message(299));
    AdvEntryFormMy->InputMode = 1;
    AdvEntryFormMy->ModeParameter = "KAFCH.MNU";
    AdvEntryFormMy->Value.clear();
    if (ShowFormModal(AdvEntryFormMy, this) != QDialog::Accepted || AdvEntryFormMy->Value.empty())
        return;
    const TDepartmentChange change =
        ChangeDepartment(*input_.EditRecord, input_.Database, AdvEntryFormMy->Value);
    if (!change.Refusal.isEmpty()) {
        msgbox::warning(MessageTable().Message(138), change.Refusal);
        return;
    }
    queue_.DepartmentChange = change.Text;
    queue_.Queue(kDepartmentJob);
    showEditedRecord(kDepartmentDisplay);
}

void TFormForEntryMemo::BitBtnDoClick() {
    if (IsRequestInProgressMy() || !input_.EditRecord)
        return;
    QString error;
    if (!WriteEditedRecord(engine_.Settings(), input_.Database, *input_.EditRecord, error)) {
        msgbox::error(MessageTable().Message(138), error);
        return;
    }
    const int mfn = GetRecordMfn(*input_.EditRecord);
    if (input_.JobHost)
        RunQueuedJobs(queue_, *input_.JobHost, mfn);
    queue_.Clear();
    done(kApplied);
}

void TFormForEntryMemo::BitBtnExitClick() {
    close();
}

void TFormForEntryMemo::leaveEditPanel(int result) {
    // Cancel (its button, Escape or the window's close) gives back the marks
    // the viewer was opened with.
    if (result != kApplied && input_.MarkedMfns)
        *input_.MarkedMfns = savedMarks_;
}
