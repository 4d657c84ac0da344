// The service area of the main window: the link pane's table view, the
// operation-log viewer, similar documents and the service menu's commands.
#include "DblClickFilter.h"
#include "FormBooks.h"
#include "FormBooksHandover.h"
#include "FormBooksLinkView.h"
#include "FormLookLog.h"
#include "FormMaskLog.h"
#include "FormShowTab.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/DesktopHandler.h"
#include "controls/FormLog.h"
#include "controls/WindowHelpers.h"

#include "main/ChosenRecords.h"
#include "main/LinkFillers.h"
#include "main/PaneDatabase.h"
#include "main/SimilarDocs.h"
#include "main/TableView.h"
#include "provision/ui/FormAnalog.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// The program's help file, "kvornk.chm", in the start folder.
QString serviceHelpFileName() {
    return QString::fromStdString(StartFolder()) + QStringLiteral("kvornk.chm");
}

} // namespace

void TFormBooks::createServiceCommands() {
    FormShowTab = new TFormShowTab(state_, this);
    FormShowTab->setWindowFlag(Qt::Window);
    FormShowTab->Progress = &ProgressDisplay();
    FormShowTab->LinkPaneTexts = [this] {
        return TFormShowTab::TLinkPaneTexts{
            LabelLinkTit->text(),
            LabelLinkTitDop->isVisible() ? LabelLinkTitDop->text() : QString(),
            StrgLink->Cells(1, 0),
            state_.Link.DatabaseList.IsEmpty() ? QString() : LabelPanelForTotalDBN->text()};
    };
    connect(ToolButtonBuf, &QToolButton::clicked, this, &TFormBooks::ToolButtonBufClick);

    FormMaskLog = new TFormMaskLog(this);
    FormLookLog = new TFormLookLog(state_, this);
    connect(ToolButtonLog, &QToolButton::clicked, this, &TFormBooks::ToolButtonLogClick);
    connect(MenuServLog, &QAction::triggered, this, &TFormBooks::ToolButtonLogClick);
    connect(ToolButtonLinkLikeThis, &QToolButton::clicked, this,
            &TFormBooks::ToolButtonLinkLikeThisClick);
    connect(ToolButtonFindEDL, &QToolButton::clicked, this, &TFormBooks::ToolButtonFindEDLClick);

    // The commands of later subsystems open their windows once these are
    // handed over; until then their buttons and items are hidden.
    // These windows read from the server as they open, or hold the program
    // while they are open (a request waiting beneath a modal window could not
    // finish until it closed): while a request of another window runs none of
    // them opens.
    const auto open = [this](TServiceWindow *TSubsystems::*window) {
        if (IsRequestInProgressMy())
            return;
        if (TServiceWindow *w = subsystems_.*window)
            w->Show();
    };
    const std::vector<std::tuple<QToolButton *, QAction *, TServiceWindow * TSubsystems::*>>
        windows{{ToolButtonMnu, MenuServMnu, &TSubsystems::ReferenceLists},
                {ToolButtonTree, MenuServUPL, &TSubsystems::CurriculumPlan},
                {ToolButtonTab, ToolButtonInRdr, &TSubsystems::StudentNumbers},
                {ToolButtonConv, MenuServConv, &TSubsystems::Reformat},
                {ToolButtonXml, MenuServImp, &TSubsystems::Import},
                {ToolButton1, nullptr, &TSubsystems::Statistics}};
    for (const auto &[button, item, window] : windows) {
        const auto launch = [open, window = window] { open(window); };
        connect(button, &QToolButton::clicked, this, launch);
        if (item)
            connect(item, &QAction::triggered, this, launch);
    }
    connect(ToolButtonDelLink, &QToolButton::clicked, this, &TFormBooks::ToolButtonDelLinkClick);
    connect(ToolButtonGlobMy, &QToolButton::clicked, this, &TFormBooks::ToolButtonGlobMyClick);
    connect(N3, &QAction::triggered, this, &TFormBooks::ToolButtonGlobMyClick);
    connect(ToolButtonLink, &QToolButton::clicked, this, &TFormBooks::ToolButtonLinkClick);
    connect(MenuServLink, &QAction::triggered, this, &TFormBooks::ToolButtonLinkClick);
    // Help opens the help file with the desktop's viewer, when there is one.
    connect(N1, &QAction::triggered, this, &TFormBooks::N1Click);
    connect(HelpToolButton, &QToolButton::clicked, this, &TFormBooks::N1Click);
    parking_ = new QWidget(this);
    parking_->setObjectName("HiddenCommands");
    parking_->hide();
    serviceItems_ = MainMemuService->actions();
    showProvidedCommands();
    // A double click on the tool bar's free area refreshes the panes.
    ControlBarMain->installEventFilter(
        new TDblClickFilter(this, [this] { ControlBarMainDblClick(); }));
}

void TFormBooks::ToolButtonGlobMyClick() {
    // While a request of another window runs the job menu could not be read:
    // the command does nothing, and the search key field keeps its text.
    if (!subsystems_.Batch || IsRequestInProgressMy())
        return;
    const int pane = state_.ActivePane;
    state_.CurrentPane = pane;
    if (FormLog)
        FormLog->LogMemo->clear();
    const std::string database = state_.CurrentPaneRecord().DbName;
    const TSearchPanePlace place = searchPanePlace();
    const TPaneView view = ActivePaneView();
    emptyKeyEdit(FindKeyEdit);
    if (subsystems_.Batch->ShowBatchJobs(view) != 1)
        return;
    // The job changed records: the pane's database is read again, the
    // curriculum editor reads its lists and trees anew when next shown, and
    // the search pane returns to the term it was on.
    state_.CurrentPane = pane;
    if (!database.empty())
        OpenPaneDatabase(state_, database);
    if (subsystems_.Curriculum)
        subsystems_.Curriculum->ClearCurriculumLoaded();
    returnSearchPane(place);
    switch (pane) {
    case kLeftPane:
        BitBtnNoSelClick();
        break;
    case kRightPane:
        BitBtnNoSel2Click();
        break;
    default:
        BitBtnNoSelLinkClick();
        break;
    }
}

void TFormBooks::ToolButtonLinkClick() {
    // The linking window holds the program while it is open: while a request
    // of another window runs the command does nothing.
    if (IsRequestInProgressMy())
        return;
    linkRecords(nullptr);
}

void TFormBooks::LinkEditedRecords() {
    linkRecords(&state_.Viewer.EditedRecords);
}

void TFormBooks::linkRecords(const TStringList *edited) {
    if (!subsystems_.Batch)
        return;
    const int remembered = state_.ActivePane;
    state_.CurrentPane = remembered;
    if (FormLog)
        FormLog->LogMemo->clear();
    const TPaneView view = ActivePaneView();
    const TLinkRecords chosen = LinkRecordsChoice(state_, view, edited);
    if (chosen.Count == 0) {
        msgbox::warning(MessageCaption(140, false), MessageTable().Message(301));
        return;
    }
    if (subsystems_.Batch->ShowLinkRecords(chosen.Mfns, chosen.Handover, view) != 1)
        return;
    if (subsystems_.Curriculum)
        subsystems_.Curriculum->ClearCurriculumLoaded();
    // The links made show in the link pane, refilled for the search pane's row.
    state_.CurrentPane = remembered;
    handoverHost_->RefreshAfterLinking();
}

void TFormBooks::ToolButtonDelLinkClick() {
    // The deletion reads its worksheet from the server as it opens.
    if (IsRequestInProgressMy())
        return;
    if (subsystems_.DataDeletion)
        subsystems_.DataDeletion->Show();
    ActivatePaneColours(kLinkPane);
}

void TFormBooks::SetSubsystems(const TSubsystems &subsystems) {
    subsystems_ = subsystems;
    showProvidedCommands();
}

// A button whose window is missing waits in a hidden holder, so that the
// access rights, which show and hide it, never put it on screen; it goes back
// to its place in its tool bar (after the nearest button before it there) when
// its window comes.
void TFormBooks::parkButton(QToolButton *button, bool provided) {
    const bool parked = button->parentWidget() == parking_;
    if (provided == !parked)
        return;
    const bool shown = !button->isHidden();
    if (!provided) {
        QWidget *bar = button->parentWidget();
        auto *layout = static_cast<QBoxLayout *>(bar->layout());
        QList<QWidget *> &order = barOrders_[bar];
        if (order.isEmpty())
            for (int i = 0; i < layout->count(); ++i)
                order.append(layout->itemAt(i)->widget());
        buttonBars_[button] = bar;
        layout->removeWidget(button);
        button->setParent(parking_);
    } else {
        QWidget *bar = buttonBars_[button];
        auto *layout = static_cast<QBoxLayout *>(bar->layout());
        const QList<QWidget *> &order = barOrders_[bar];
        int at = 0;
        for (qsizetype i = order.indexOf(button) - 1; i >= 0; --i) {
            const int index = order[i] ? layout->indexOf(order[i]) : -1;
            if (index >= 0) {
                at = index + 1;
                break;
            }
        }
        button->setParent(bar);
        layout->insertWidget(at, button);
    }
    button->setVisible(shown);
}

void TFormBooks::showProvidedCommands() {
    if (!parking_)
        return;
    const TSubsystems &s = subsystems_;
    const bool help = QFileInfo::exists(serviceHelpFileName());
    const std::vector<std::tuple<QToolButton *, QAction *, bool>> commands{
        {ToolButtonMnu, MenuServMnu, s.ReferenceLists != nullptr},
        {ToolButtonTree, MenuServUPL, s.CurriculumPlan != nullptr},
        {ToolButtonTab, ToolButtonInRdr, s.StudentNumbers != nullptr},
        {ToolButtonGlobMy, N3, s.Batch != nullptr},
        {ToolButtonLink, MenuServLink, s.Batch != nullptr},
        {ToolButtonConv, MenuServConv, s.Reformat != nullptr},
        {ToolButtonXml, MenuServImp, s.Import != nullptr},
        {ToolButton1, nullptr, s.Statistics != nullptr},
        {ToolButtonDelLink, nullptr, s.DataDeletion != nullptr},
        {HelpToolButton, N1, help},
    };
    QList<QAction *> absent;
    for (const auto &[button, item, provided] : commands) {
        parkButton(button, provided);
        if (item && !provided)
            absent.append(item);
    }
    // The Service menu keeps its order with the items present.
    for (QAction *item : serviceItems_)
        MainMemuService->removeAction(item);
    for (QAction *item : serviceItems_)
        if (!absent.contains(item))
            MainMemuService->addAction(item);
    MainMenuHelp->removeAction(N1);
    if (help)
        MainMenuHelp->insertAction(N2, N1);
}

void TFormBooks::N1Click() {
    if (IsRequestInProgressMy())
        return;
    const QString help = serviceHelpFileName();
    if (!QFileInfo::exists(help))
        return;
    // A desktop with no program for the file says so only on its log.
    const auto failed = [help](const QString &reason) {
        msgbox::error(
            MessageCaption(140, false),
            WithDesktopFailureReason(QStringLiteral("Не удалось открыть файл ") + help, reason));
    };
    OpenWithDesktopHandler(QUrl::fromLocalFile(help), failed);
}

void TFormBooks::ControlBarMainDblClick() {
    if (IsRequestInProgressMy())
        return;
    // Records may have changed: the curriculum editor reads its lists and
    // trees again when next shown.
    if (subsystems_.Curriculum)
        subsystems_.Curriculum->ClearCurriculumLoaded();
    // The analogue window's list of base records gets back half the width of its record.
    if (FormAnalog)
        FormAnalog->ResetPanelWidths();
    ClearServerFileCache();
    if (subsystems_.Navigator)
        subsystems_.Navigator->EmptyStartAddress();
    const int current = state_.CurrentPane;
    const TSearchPanePlace left = searchPanePlace();
    const bool rightTable = StrgTab2->isVisibleTo(PanelRight);
    TMyAdvStringGrid *right = rightTable ? StrgTab2 : StrG2;
    const QString rightFirst = right->Cells(rightTable ? 1 : 2, 1);
    const int rightRow = right->Row();
    emptyKeyEdit(FindKeyEdit);
    for (int pane : {kLeftPane, kLinkPane, kRightPane}) {
        state_.CurrentPane = pane;
        const std::string database = state_.Pane(pane).DbName;
        if (!database.empty())
            OpenPaneDatabase(state_, database);
    }
    // Both panes come back to the terms they showed: the transfer pane
    // through its key field, the search pane by its key and row.
    ComboBoxSchType2Change();
    FindKeyEdit2->setText(rightFirst);
    ComboBoxSchType1Change();
    returnSearchPane(left);
    right = StrgTab2->isVisibleTo(PanelRight) ? StrgTab2 : StrG2;
    if (rightRow > 0 && rightRow < right->RowCount())
        right->FocusCell(std::max(1, right->Col()), rightRow);
    state_.Link.BriefMarkedMfns.Clear();
    state_.Marks[kLinkPane].MarkedMfns.Clear();
    state_.Marks[kLinkPane].MarkCounts.Clear();
    state_.Marks[kLinkPane].AllMarked = 0;
    // The mark counts of the status bars: terms for a dictionary, records for
    // a table; the link pane always shows its number, 0 included.
    const bool leftTerms = StrG1->isVisibleTo(PanelLeft);
    ShowMarkCount(kLeftPane, leftTerms ? state_.Marks[kLeftPane].MarkedCount
                                       : state_.Marks[kLeftPane].MarkedMfns.Count());
    ShowMarkCount(kRightPane, right == StrG2 ? state_.Marks[kRightPane].MarkedCount
                                             : state_.Marks[kRightPane].MarkedMfns.Count());
    ShowMarkCount(kLinkPane, 0, true);
    state_.CurrentPane = current;
    emptyKeyEdit(FindKeyEdit);
}

void TFormBooks::ToolButtonLinkLikeThisClick() {
    // The search reads its format and worksheet from the server.
    if (IsRequestInProgressMy())
        return;
    const int row = std::max(1, StrG1->Row());
    PanelForTopLink->hide();
    TGridAdapter linkTable(StrgTabLink);
    const TSimilarDocuments found =
        FindSimilarDocuments(state_, linkTable, wideToUtf8(StrG1->Cells(2, row)));
    if (!found.Ran) {
        PanelForTopLink->show();
        return;
    }
    TLinkPaneView &view = LinkPaneView();
    view.ShowTableMode(true);
    view.ShowWholeTable();
    OpenPaneDatabase(state_, found.TargetDatabase);
    state_.Link.Database = found.TargetDatabase;
    view.HideRecordCommands();
    StrgTabLink->FocusCell(1, 1);
    PanelLinkResize();
}

// Looks up the search pane's current title in the transfer pane's dictionary:
// the first term from the title on becomes the transfer pane's key, which
// positions its dictionary there.
void TFormBooks::ToolButtonFindEDLClick() {
    // A refused look-up would empty the transfer pane's key field.
    if (IsRequestInProgressMy())
        return;
    if (!StrG1->isVisibleTo(PanelLeft) || !StrG2->isVisibleTo(PanelRight))
        return;
    const int row = StrG1->Row();
    if (row < 1)
        return;
    const std::string &database = state_.Pane(kRightPane).DbName;
    const QString prefix = AnsiToWide(state_.Views.RightPrefix);
    const TDictionaryTerm key =
        TDictionaryTerm::Of(wideToUtf8(prefix), wideToUtf8(StrG1->Cells(2, row)));
    const int portion = std::max(1, state_.Settings.Int(Key("DictionPortion"))) * 5;
    TStringList answer;
    QString found;
    const int result = RequestTerms(database, key, portion, answer);
    if (result == 1 && StrToIntOrZero(answer[0]) < 0)
        msgbox::warning(MessageTable().Message(140),
                        QStringLiteral("Ошибка при обращении к БД ") + AnsiToWide(database) +
                            QStringLiteral(" (") + AnsiToWide(answer[0]) + QLatin1Char(')'));
    else if (result == 1 && answer.Count() > 1)
        found = QString::fromUtf8(answer[1]).mid(prefix.size());
    FindKeyEdit2->setText(found);
}

void TFormBooks::ToolButtonLogClick() {
    // The log viewer reads the log as it opens and holds the program while
    // it is open.
    if (IsRequestInProgressMy())
        return;
    if (state_.Settings.Text(Key("NameDbnLog")).empty()) {
        const std::string name = state_.Settings.Text(Key("LogFile"));
        if (name.empty()) {
            msgbox::warning(MessageCaption(140, false),
                            QStringLiteral("Не задано имя файла для протокола."));
            return;
        }
        const QString path = WorkFolder() + LocalPathFromSetting(AnsiToWide(name));
        if (!QFileInfo::exists(path)) {
            msgbox::warning(MessageCaption(140, false), MessageTable().Message(139) + u' ' + path);
            return;
        }
    }
    FormLookLog->SetRecordViewer(subsystems_.Viewer);
    FormLookLog->Execute();
}

void TFormBooks::ToolButtonBufClick() {
    // The whole link table is read from the server for the view.
    if (IsRequestInProgressMy())
        return;
    TFormShowTab &view = *FormShowTab;
    state_.CurrentPane = kLinkPane;
    view.PanelTopShowTab->hide();
    const QString title = LabelLinkTit->text();
    TGridAdapter linkTable(StrgTabLink);
    const bool provisionDown = ToolButtonKum->isVisible() && ToolButtonKum->isChecked();
    switch (ChooseTableViewSource(state_, provisionDown, ToolButton693->isChecked())) {
    case TTableViewSource::DisplayTable:
        view.ShowGridTable(&linkTable, {}, {});
        view.RadioGroup1->setEnabled(false);
        break;
    case TTableViewSource::ProvisionTable:
        view.RadioGroup1->setEnabled(true);
        view.ShowGridTable(&linkTable, {}, title);
        PanelForTotal->hide();
        break;
    case TTableViewSource::Table691:
        view.RadioGroup1->setEnabled(true);
        view.EditTitle->clear();
        view.Label3->hide();
        view.PanelTopShowTab->show();
        view.RadioGroup1Item1->setChecked(true);
        view.ShowWssTable(TableView691Caption(), state_.Settings.Text(Key("WssFor691")));
        break;
    case TTableViewSource::BriefList:
        view.RadioGroup1->setEnabled(true);
        view.EditTitle->clear();
        view.Label3->hide();
        view.PanelTopShowTab->show();
        view.RadioGroup1Item0->setChecked(true);
        view.RadioGroup1Click();
        break;
    case TTableViewSource::WholeTable: {
        view.RadioGroup1->setEnabled(true);
        view.EditTitle->clear();
        view.Label3->hide();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::string format = state_.Link.KeyPrefix + state_.Views.LinkRowFormat;
        if (!state_.Link.TableEnd)
            FillLinkTableAll(state_, linkTable, nullptr, state_.Link.Query, &ProgressDisplay(),
                             format);
        view.ShowGridTable(&linkTable, state_.Views.LinkRowFormat, title);
        PanelForTotal->hide();
        ProgressDisplay().HideProgress();
        QApplication::restoreOverrideCursor();
        break;
    }
    }
    view.show();
    view.raise();
    view.activateWindow();
    ActivatePaneColours(kLinkPane);
}
