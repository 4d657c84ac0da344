// The Service menu's report command: the report window ("Формирование
// отчетов") and what it asks of the main window (the left pane's key cell,
// showing a pane whose database it opened, the left pane put back after a run).
#include "FormBooks.h"
#include "SetPrivateForm.h"
#include "StatusPanels.h"

#include "common/Codecs.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/PaneDatabase.h"
#include "provision/ui/FormReport.h"
#include "server/WaitForm.h"

#include <QLineEdit>
#include <QSplitter>
#include <array>

namespace {

// Adapts TFormBooks to the callbacks the report window makes into the main window.
class ReportMainWindow : public TReportMainWindow {
public:
    explicit ReportMainWindow(TFormBooks &form) : form_(form) {}

    // Returns column 2, row 1 of StrG1 when the left pane is active and StrG1 is shown; otherwise
    // it returns the same cell of StrgTab.
    std::string LeftPaneKeyCell() override {
        const TMyAdvStringGrid *grid =
            form_.State().ActivePane == kLeftPane && form_.StrG1->isVisible() ? form_.StrG1
                                                                              : form_.StrgTab;
        return wideToUtf8(grid->Cells(2, 1));
    }
    void PaneDatabaseOpened(int pane) override { form_.ShowReopenedPane(pane); }
    // Redisplays the left pane's database, then puts the saved key cell text back into the find
    // edit.
    void RestoreLeftPane(const std::string &keyCell) override {
        form_.ShowReopenedPane(kLeftPane);
        form_.FindKeyEdit->setText(utf8ToWide(keyCell));
    }
    QString PrivateValue(int n) override { return PrivateValueOfSettings(n); }
    void StorePrivateValue(int n, const QString &value) override {
        StorePrivateValueOfSettings(form_.State(), n, value);
    }

private:
    TFormBooks &form_;
};

} // namespace

TReportMainWindow *TFormBooks::ReportMainWindow() {
    // Created on first use and owned by the form through the shared pointer. Callers get a raw
    // pointer valid while the form lives.
    if (!reportMainWindow_)
        reportMainWindow_ = std::make_shared<::ReportMainWindow>(*this);
    return reportMainWindow_.get();
}

void TFormBooks::ShowReopenedPane(int pane) {
    // Any pane value other than the left or link pane is treated as the right pane.
    switch (pane) {
    case kLeftPane:
        showPaneDatabase(StatusBarLeft, state_.Pane(kLeftPane));
        fillSearchTypes(ComboBoxSchType1, kLeftPane);
        // The search-type handler runs only if fillSearchTypes left at least one item in the box.
        if (ComboBoxSchType1->count() > 0)
            ComboBoxSchType1Change();
        break;
    case kLinkPane:
        showPaneDatabase(StatusBarLink, state_.Pane(kLinkPane));
        break;
    default:
        showPaneDatabase(StatusBarRight, state_.Pane(kRightPane));
        break;
    }
}

void TFormBooks::MenuServReportClick() {
    // The report window holds the program while it is open.
    if (IsRequestInProgressMy())
        return;
    if (!FormReport)
        return;
    // An open report window is brought to the front instead of being run a second time.
    if (FormReport->isVisible()) {
        FormReport->raise();
        FormReport->activateWindow();
        return;
    }
    FormReport->SetMainWindow(ReportMainWindow());
    // Each pane's database name is kept, indexed by the pane constant, so it can be compared with
    // the pane after the window closes.
    std::array<std::string, 3> databases;
    for (int pane : {kLeftPane, kLinkPane, kRightPane})
        databases[pane] = state_.Pane(pane).DbName;
    const int current = state_.CurrentPane;
    FormReport->exec();
    // The window opens the databases of its reports in the panes: each pane
    // gets its own database back.
    for (int pane : {kLeftPane, kLinkPane, kRightPane}) {
        const std::string &database = databases[pane];
        // Panes that had no database are skipped. Names are compared upper-cased in cp1251, so a
        // pane left on the same database in other letter case is not reopened.
        if (database.empty() ||
            cp1251UpperCase(state_.Pane(pane).DbName) == cp1251UpperCase(database))
            continue;
        // CurrentPane is pointed at this pane before OpenPaneDatabase receives the state; the pane
        // saved at the start is restored after the loop.
        state_.CurrentPane = pane;
        OpenPaneDatabase(state_, database);
        ShowReopenedPane(pane);
    }
    state_.CurrentPane = current;
}

// Activating the main window keeps an open report window in front of it.
void TFormBooks::FormActivate() {
    if (FormReport && FormReport->isVisible()) {
        FormReport->raise();
        FormReport->activateWindow();
    }
}

void TFormBooks::ToolButtonReportClick() {
    if (IsRequestInProgressMy())
        return;
    if (FormReport && !FormReport->isVisible()) {
        // The saved height is applied only when it is positive, differs from the current height,
        // and the window is not yet shown.
        const int height = state_.Settings.Int(Key("SaveFormReportHeight"));
        if (height > 0 && FormReport->height() != height)
            FormReport->resize(FormReport->width(), height);
    }
    MenuServReportClick();
}
