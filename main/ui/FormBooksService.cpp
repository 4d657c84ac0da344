// The service area of the main window: the link pane's table view, the
// operation-log viewer, similar documents and the service menu's commands.
#include "FormBooks.h"
#include "FormBooksLinkView.h"
#include "FormLookLog.h"
#include "FormMaskLog.h"
#include "FormShowTab.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"

#include "main/LinkFillers.h"
#include "main/PaneDatabase.h"
#include "main/SimilarDocs.h"
#include "main/TableView.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>

void TFormBooks::createServiceCommands() {
    FormShowTab = new TFormShowTab(state_, this);
    FormShowTab->setWindowFlag(Qt::Window);
    FormShowTab->Progress = &ProgressDisplay();
    connect(ToolButtonBuf, &QToolButton::clicked, this, &TFormBooks::ToolButtonBufClick);

    FormMaskLog = new TFormMaskLog(this);
    FormLookLog = new TFormLookLog(state_, this);
    connect(ToolButtonLog, &QToolButton::clicked, this, &TFormBooks::ToolButtonLogClick);
    connect(MenuServLog, &QAction::triggered, this, &TFormBooks::ToolButtonLogClick);
    connect(ToolButtonLinkLikeThis, &QToolButton::clicked, this,
            &TFormBooks::ToolButtonLinkLikeThisClick);
}

void TFormBooks::ToolButtonLinkLikeThisClick() {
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

void TFormBooks::ToolButtonLogClick() {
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
    TFormShowTab &view = *FormShowTab;
    state_.CurrentPane = kLinkPane;
    view.PanelTopShowTab->hide();
    view.LinkTitle = LabelLinkTit->text();
    view.LinkTitleDop = LabelLinkTitDop->isVisible() ? LabelLinkTitDop->text() : QString();
    view.BriefHeader = StrgLink->Cells(1, 0);
    view.DatabasesLabel =
        state_.Link.DatabaseList.IsEmpty() ? QString() : LabelPanelForTotalDBN->text();
    TGridAdapter linkTable(StrgTabLink);
    const bool provisionDown = ToolButtonKum->isVisible() && ToolButtonKum->isChecked();
    switch (ChooseTableViewSource(state_, provisionDown, ToolButton693->isChecked())) {
    case TTableViewSource::DisplayTable:
        view.ShowGridTable(&linkTable, {}, {});
        view.RadioGroup1->setEnabled(false);
        break;
    case TTableViewSource::ProvisionTable:
        view.RadioGroup1->setEnabled(true);
        view.ShowGridTable(&linkTable, {}, view.LinkTitle);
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
        view.ShowGridTable(&linkTable, state_.Views.LinkRowFormat, view.LinkTitle);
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
