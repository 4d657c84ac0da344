// Hand-overs of the chosen records to the separate programs: the cataloguer
// ("Ввод/Корректировка", with its return), the table/print program ("Печать
// выходных форм") and the global-correction program ("Глобальная
// корректировка БД"). The logic is in main/Handover.h and main/HandoverBatch.h.
#include "FormBooksHandover.h"
#include "FormBooks.h"

#include "common/Codecs.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/HandoverBatch.h"
#include "main/PaneDatabase.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

// The number of marked rows of a table: each marked MFN with the rows that show it.
int markedRows(const TPaneMarks &marks) {
    int rows = 0;
    for (int i = 0; i < marks.MarkCounts.Count(); ++i)
        rows += marks.MarkCounts.Get(i);
    return rows;
}

} // namespace

// Builds the waiting label and its timer, adds the checkable user-mode action to the help menu,
// and connects the hand-over buttons and menu items. The host and the cataloguer hand-over are
// created last, so every widget they touch already exists.
void TFormBooks::createHandoverControls() {
    PanelForOut = new QLabel(
        QStringLiteral("Для продолжения работы нажмите кнопку ВОЗВРАТ в АРМе Vidivizevidid!"),
        this);
    PanelForOut->setObjectName("PanelForOut");
    PanelForOut->setAlignment(Qt::AlignCenter);
    PanelForOut->setAutoFillBackground(true);
    QPalette colours = PanelForOut->palette();
    // The label is white bold text on purple, so it stands out over the disabled window behind it.
    colours.setColor(QPalette::Window, QColor(0x80, 0x00, 0x80));
    colours.setColor(QPalette::WindowText, Qt::white);
    PanelForOut->setPalette(colours);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(11);
    PanelForOut->setFont(font);
    PanelForOut->setMinimumSize(473, 25);
    PanelForOut->adjustSize();
    // The label starts hidden. Only TimerPanelForOutTimer shows it, and EndWaiting hides it again.
    PanelForOut->setEnabled(false);
    PanelForOut->hide();
    TimerPanelForOut = new QTimer(this);
    TimerPanelForOut->setObjectName("TimerPanelForOut");
    // BeginWaiting starts this timer and EndWaiting stops it. A hand-over that returns within one
    // second therefore never shows the label.
    TimerPanelForOut->setInterval(1000);
    connect(TimerPanelForOut, &QTimer::timeout, this, &TFormBooks::TimerPanelForOutTimer);

    UserModeToolItem = MainMenuHelp->addAction(QStringLiteral("Пользователь"));
    UserModeToolItem->setObjectName("UserModeToolItem");
    UserModeToolItem->setCheckable(true);
    connect(UserModeToolItem, &QAction::triggered, this, &TFormBooks::UserModeToolItemClick);

    connect(ToolButtonCorr, &QToolButton::clicked, this, &TFormBooks::ToolButtonCorrClick);
    connect(ToolButtonOut, &QToolButton::clicked, this, &TFormBooks::ToolButtonOutClick);
    connect(MenuServOut, &QAction::triggered, this, &TFormBooks::MenuServOutClick);
    connect(ToolButtonGlob, &QToolButton::clicked, this, &TFormBooks::ToolButtonGlobClick);
    // The service menu's global-correction item runs the same handler as the tool button.
    connect(MenuServGlob, &QAction::triggered, this, &TFormBooks::ToolButtonGlobClick);

    // The host is made before the hand-over because the hand-over is given a reference to it.
    handoverHost_ = std::make_unique<THandoverWindowHost>(*this);
    handover_ = std::make_unique<TCataloguerHandover>(state_, *handoverHost_);
}

// Describes the active pane for MarkedRecords. In a side pane the list counts as shown while the
// record table is hidden. The current term is read from column 2 of the current row, and only when
// that row is past the title row 0. In the link pane the list counts as shown while its table is
// hidden, and the link query is passed on.
TPaneView TFormBooks::ActivePaneView() const {
    TPaneView view;
    view.Pane = state_.ActivePane;
    const auto fill = [&view](const TMyAdvStringGrid *terms, const TMyAdvStringGrid *table) {
        view.ListShown = table->isHidden();
        if (view.ListShown && terms->Row() > 0)
            view.CurrentTerm = wideToUtf8(terms->Cells(2, terms->Row()));
    };
    switch (view.Pane) {
    case kLeftPane:
        fill(StrG1, StrgTab);
        view.ItemPrefix = state_.Views.LeftPrefix;
        break;
    case kRightPane:
        fill(StrG2, StrgTab2);
        view.ItemPrefix = state_.Views.RightPrefix;
        break;
    default:
        view.ListShown = StrgTabLink->isHidden();
        view.LinkQuery = state_.Link.Query;
        break;
    }
    return view;
}

void TFormBooks::ToolButtonCorrClick() {
    // Not even the database of a provision table's row is opened.
    if (IsRequestInProgressMy())
        return;
    const TPaneView view = ActivePaneView();
    // A provision table over several databases hands over the records of its
    // current row's database, which the link pane opens first.
    if (view.Pane == kLinkPane && !view.ListShown && !ToolButtonKum->isHidden() &&
        ToolButtonKum->isChecked()) {
        // Column 8 of the current row holds a 1-based index into TableDatabases. std::max keeps
        // the title row 0 from being read. For example, n = 2 selects databases[1], and an n of 0
        // or past the end opens nothing.
        const int n = StrgTabLink->Objects(8, std::max(1, StrgTabLink->Row()));
        const TStringList &databases = state_.Provision.TableDatabases;
        // The current pane is set to the link pane first, so that CurrentPaneRecord returns the
        // link pane's record to compare against.
        state_.CurrentPane = kLinkPane;
        const std::string current = state_.CurrentPaneRecord().DbName;
        // The names are compared in cp1251 upper case, so a database that differs only in letter
        // case is not opened again.
        if (n > 0 && n <= databases.Count() &&
            cp1251UpperCase(databases[n - 1]) != cp1251UpperCase(current))
            OpenPaneDatabase(state_, databases[n - 1]);
    }
    handover_->Run(MarkedRecords(state_, view));
}

// This is a single-shot use: the timer is stopped, then the label is centred across the width with
// its bottom edge at half the height. For example, an 800×600 window and a 473×25 label give x =
// 163 and y = 275.
void TFormBooks::TimerPanelForOutTimer() {
    TimerPanelForOut->stop();
    PanelForOut->raise();
    PanelForOut->move((width() - PanelForOut->width()) / 2, height() / 2 - PanelForOut->height());
    PanelForOut->show();
}

void TFormBooks::ToolButtonOutClick() {
    const TPaneView view = ActivePaneView();
    QString caption;
    // Only the link pane passes a caption: its title, followed by the filter text when the filter
    // edit is visible within this window.
    if (view.Pane == kLinkPane) {
        caption = LabelLinkTit->text();
        if (EditFiltr->isVisibleTo(this))
            caption += QLatin1Char(' ') + EditFiltr->text();
    }
    RunPrintHandover(
        state_, MarkedRecords(state_, view), WideToAnsi(caption),
        CurrentConnection(handoverHost_->LoginUserName(), handoverHost_->LoginPassword()));
}

void TFormBooks::ToolButtonGlobClick() {
    // The program may change curriculum records: the curriculum editor reads
    // its lists and trees again when next shown.
    if (RunGlobalCorrectionHandover(
            state_, MarkedRecords(state_, ActivePaneView()),
            CurrentConnection(handoverHost_->LoginUserName(), handoverHost_->LoginPassword())) &&
        subsystems_.Curriculum)
        subsystems_.Curriculum->ClearCurriculumLoaded();
}

// The name is read from the connect form's user edit while that form exists. Otherwise the name
// stored in the state is used.
std::string THandoverWindowHost::LoginUserName() const {
    return ConnectForm ? WideToAnsi(ConnectForm->UserEdit->text()) : form_.State().LoginName;
}

std::string THandoverWindowHost::LoginPassword() const {
    // Without the connect form, the password is an empty string.
    return ConnectForm ? WideToAnsi(ConnectForm->PasswordEdit->text()) : std::string();
}

void THandoverWindowHost::BeginWaiting() {
    form_.TimerPanelForOut->start();
    // The whole window is disabled, so nothing can be clicked while the other program runs.
    form_.setEnabled(false);
}

// Undoes BeginWaiting: stops a pending label display, re-enables the window, restores it if
// minimized, brings it to the front and hides the label.
void THandoverWindowHost::EndWaiting() {
    form_.TimerPanelForOut->stop();
    form_.setEnabled(true);
    if (form_.isMinimized())
        form_.showNormal();
    form_.activateWindow();
    form_.PanelForOut->hide();
}

// The link-records command is the handler of its tool button.
void THandoverWindowHost::RunLinkRecords() {
    form_.ToolButtonLink->click();
}

void THandoverWindowHost::RefreshAfterReturn() {
    // After the cataloguer returns, a shown provision table is kept as it is.
    refresh(true);
}

void THandoverWindowHost::RefreshAfterLinking() {
    refresh(false);
}

// Shows each pane's mark count. While a pane's record table is hidden, the pane's MarkedCount is
// used. While it is shown, markedRows sums the per-MFN row counts. For the link pane the brief
// list uses the count of BriefMarkedMfns. The link pane is then refilled unless the provision
// table is shown and keepProvisionTable asks to keep it.
void THandoverWindowHost::refresh(bool keepProvisionTable) {
    TFormBooks &f = form_;
    const TBooksState &state = f.State();
    const bool leftTerms = f.StrgTab->isHidden();
    f.ShowMarkCount(kLeftPane, leftTerms ? state.Marks[kLeftPane].MarkedCount
                                         : markedRows(state.Marks[kLeftPane]));
    const bool rightTerms = f.StrgTab2->isHidden();
    f.ShowMarkCount(kRightPane, rightTerms ? state.Marks[kRightPane].MarkedCount
                                           : markedRows(state.Marks[kRightPane]));
    const bool brief = f.StrgTabLink->isHidden();
    f.ShowMarkCount(kLinkPane,
                    brief ? state.Link.BriefMarkedMfns.Count() : markedRows(state.Marks[kLinkPane]),
                    true);
    const bool cumulative = !f.ToolButtonKum->isHidden() && f.ToolButtonKum->isChecked();
    // With the provision table shown and kept, the function returns here, leaving the link pane
    // and its key panel untouched.
    if (cumulative && keepProvisionTable)
        return;
    // The link pane is cleared and refilled for the left pane's selection.
    TMyAdvStringGrid *left = !f.StrG1->isHidden()     ? f.StrG1
                             : !f.StrgTab->isHidden() ? f.StrgTab
                                                      : nullptr;
    // When neither left grid is visible, the link pane is not refilled, but its key panel is still
    // hidden.
    if (left)
        f.StrG1SelectCell(left, left->currentColumn(), left->currentRow());
    f.PanelLinkKey->hide();
}
