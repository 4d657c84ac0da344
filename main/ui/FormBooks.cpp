// The main window's creation, showing and closing, the colours of the active
// pane and the sizes of the panes it keeps for the personal settings.
#include "FormBooks.h"
#include "FormBooksHandover.h"
#include "FormBooksLinkView.h"
#include "LabelForm.h"
#include "SearchItemTreeBox.h"
#include "WindowsColors.h"

#include "common/ClientConfig.h"
#include "common/InterfaceFont.h"
#include "controls/ComboDropDownList.h"
#include "controls/HintComboBox.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "main/Shutdown.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TFormBooks *FormBooks = nullptr;

TFormBooks::TFormBooks(TLabelForm *splash, QWidget *parent) : QMainWindow(parent), splash_(splash) {
    setObjectName("FormBooks");
    setWindowTitle(QStringLiteral("Книгообеспеченность"));
    createMenus();
    createServiceToolBar();
    createPanes();
    createTimers();
    // Panes area: the views behind the pane grids (FormBooksPaging.cpp).
    createPaneViews();
    createLinkPaneLogic();     // link pane
    createMarks();             // marks area
    createProvisionCommands(); // provision commands and personal settings
    // Viewer area: the navigator button and the panes' view commands (FormBooksViewer.cpp).
    createViewerCommands();
    // Service area: the table view, the log viewer, the service commands (FormBooksService.cpp).
    createServiceCommands();
    // Analogue window: its launcher (FormBooksAnalog.cpp).
    createAnalogCommands();
    // Hand-overs and user modes (FormBooksHandover.cpp).
    createHandoverControls();
    // Grouped search items: the tree beside ComboBoxSchType1 (FormBooksSearchTree.cpp).
    createSearchTree();
    // Hints of the pane grids and the filter text (FormBooksHints.cpp).
    createPaneHints();

    auto *central = new QWidget(this);
    central->setObjectName("PanelClient");
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ControlBarMain);
    layout->addWidget(SplitterMain, 1);
    setCentralWidget(central);

    // VarPanel holds the further catalogue databases; the drop-down list stands alone.
    dropDownList_ = std::make_unique<TComboDropDownList>(VarListBox, nullptr, ComboBoxTimer);
    for (QComboBox *combo :
         {static_cast<QComboBox *>(ComboBoxDbName1), static_cast<QComboBox *>(ComboBoxSchType1),
          static_cast<QComboBox *>(ComboBoxDbName2), static_cast<QComboBox *>(ComboBoxSchType2),
          static_cast<QComboBox *>(ComboBoxLink)})
        dropDownList_->Attach(combo);
    // A database chosen from the left list starts with its first search type.
    dropDownList_->OnDropDown = [this](QComboBox *combo) {
        if (combo == ComboBoxDbName1)
            state_.LeftSearchItemIndex = -1;
    };
    connect(ComboBoxDbName1, &QComboBox::activated, this, &TFormBooks::ComboBoxDbName1Change);
    connect(ComboBoxDbName2, &QComboBox::activated, this, &TFormBooks::ComboBoxDbName2Change);
    connect(ComboBoxLink, &QComboBox::activated, this, &TFormBooks::ComboBoxLinkChange);
    connectLinking();
    connectAddContingent();
    createRecordEditing();
    for (QWidget *panel : {MainPanel, PanelLeft, PanelLink})
        panel->installEventFilter(this);
    // Watched after the drop-down list, so that a choice waiting for a
    // request is stopped before the list opens.
    for (QComboBox *combo : choiceBoxes())
        combo->installEventFilter(this);

    FormCreate();
}

TFormBooks::~TFormBooks() {
    if (FormBooks == this)
        FormBooks = nullptr;
}

void TFormBooks::FormCreate() {
    // The state object was built with the window: fixed texts and lists,
    // initial values, empty marks and lists, three pane records.
    const int pointSize = InterfaceFont().pointSize;
    WorkstationIni().SetStrings({});
    if (splash_)
        splash_->raise();
    localizeForm(this);
    // The interface size goes to the grids, combo boxes, key edits and the
    // variant list alone; labels, buttons and panels keep the window's size.
    if (pointSize != 8)
        ApplyGridFontSize();
    // No character table has been read yet: the formatter starts with the
    // system's upper case.
    state_.UpperCaseTable = DefaultUpperCaseTable();
    InitFormatter(&WorkstationIni(), state_.UpperCaseTable);
    // Formats run on the client hand what only the server runs (the students
    // of a link key among them) to the server, and read format files from it.
    UseServerForFormats();
    resize(TPaneSizes::kMainPanelWidth + 180, 620);
    Timer1->start();
}

void TFormBooks::ApplyGridFontSize() {
    const int size = InterfaceFont().pointSize;
    for (TMyAdvStringGrid *grid : {StrG1, StrG2, StrgLink, StrgTab, StrgTab2, StrgTabLink}) {
        SetControlFontSize(grid, size);
        grid->verticalHeader()->setDefaultSectionSize(2 * size);
        grid->horizontalHeader()->setDefaultSectionSize(2 * size);
    }
    for (QWidget *control : std::initializer_list<QWidget *>{
             ComboBoxDbName1, ComboBoxSchType1, ComboBoxDbName2, ComboBoxSchType2, ComboBoxLink,
             FindKeyEdit2, FindKeyEdit, FindKeyLink, VarListBox})
        SetControlFontSize(control, size);
}

void TFormBooks::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFormBooks::FormShow() {
    state_.LogSizeWarningAnswered = false;
    state_.SearchItemsGrouped = false;
    for (TStringList &list : state_.CurriculumLists)
        list.Clear();
    if (WaitForm) {
        WaitForm->ShowWaitingSeconds = ClientIni().ReadInteger("MAIN", "SHOW_WAITING_IN_SECOND", 3);
        WaitForm->SetClientTimeLive(ClientIni().ReadInteger("MAIN", "CLIENT_TIME_LIVE", 15));
    }
    if (subsystems_.EntryForms)
        subsystems_.EntryForms->HideCalculationQuestion();
    if (subsystems_.Curriculum)
        subsystems_.Curriculum->CloseImportWindow();
}

void TFormBooks::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// The close query sends the settings back and unregisters; the window then
// stays open only while a request runs (the two requests were not sent then,
// and their lines are sent again by the next attempt).
void TFormBooks::closeEvent(QCloseEvent *event) {
    AppendShutdownSettings(state_);
    SendShutdownRequests(state_);
    if (WaitForm && WaitForm->RequestRunning()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFormBooks::ActivatePaneColours(int pane) {
    const QColor active = WindowsColor(state_.Settings.Int(Key("ColorActiv")), palette());
    const QColor window = palette().color(QPalette::Base);
    // A computed provision table keeps its own colour; a special table keeps
    // the colour of its kind whichever pane is active, so that the commands
    // of the other panes leave it marked as a display table.
    const bool provision = ToolButtonKum->isVisible() && ToolButtonKum->isChecked();
    const QColor special = WindowsColor(state_.Settings.Int(Key("StrgColor2")), palette());
    const std::array<std::pair<TMyAdvStringGrid *, int>, 6> grids{{{StrG1, kLeftPane},
                                                                   {StrgTab, kLeftPane},
                                                                   {StrgLink, kLinkPane},
                                                                   {StrgTabLink, kLinkPane},
                                                                   {StrG2, kRightPane},
                                                                   {StrgTab2, kRightPane}}};
    for (const auto &[grid, gridPane] : grids) {
        if (gridPane == kLinkPane && provision)
            continue;
        QPalette colours = grid->palette();
        const bool specialTable = grid == StrgTabLink && state_.Link.SpecialTable;
        colours.setColor(QPalette::Base, specialTable       ? special
                                         : gridPane == pane ? active
                                                            : window);
        grid->setPalette(colours);
    }
    state_.ActivePane = pane;
}

std::array<QComboBox *, 6> TFormBooks::choiceBoxes() const {
    return {ComboBoxDbName1, ComboBoxSchType1, ComboBoxSchTree1,
            ComboBoxDbName2, ComboBoxSchType2, ComboBoxLink};
}

namespace {

// The mouse, wheel and key input by which a combo box is opened or changes
// its item (Tab only moves the focus on).
bool choosingInput(const QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    default:
        return false;
    }
}

} // namespace

bool TFormBooks::eventFilter(QObject *watched, QEvent *event) {
    // A database or search type is not chosen while a request of another
    // window runs: the choice opens the pane's database and reads it anew.
    if (choosingInput(event) && IsRequestInProgressMy()) {
        for (QComboBox *combo : choiceBoxes())
            if (watched == combo)
                return true;
    }
    if (watched == FindKeyLink && event->type() == QEvent::KeyPress && // link pane
        FindKeyLinkKeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == MNUStringGrid && event->type() == QEvent::KeyPress &&
        MNUStringGridKeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    // The further databases tick by the left button only, as a press or a double click.
    if (watched == MNUStringGrid->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return true;
    // A table that holds its whole result moves by its own bar: the wheel
    // turns the bar, so that the bar and its arrows go on from the row the
    // wheel reached.
    if (event->type() == QEvent::Wheel && watched == StrgTabLink->viewport() &&
        LinkScrollBar->isVisible()) {
        if (LinkScrollBar->isEnabled())
            QApplication::sendEvent(LinkScrollBar, event);
        return true;
    }
    // The grid's own horizontal bar, shown or hidden once the grid has laid out
    // the columns of a refit, changes the rows' room after the refit: the
    // chosen row is brought into view again when the grid has settled.
    if (event->type() == QEvent::Resize && watched == StrgTabLink->viewport())
        QMetaObject::invokeMethod(
            this, [this] { keepChosenLinkRowInView(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::Resize && keepSizes_) {
        if (watched == MainPanel)
            MainPanelResize();
        else if (watched == PanelLeft)
            PanelLeftResize();
        else if (watched == PanelLink)
            PanelLinkResize();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormBooks::MainPanelResize() {
    state_.Settings.SetInt(Key("SaveMainPanelHeight"), MainPanel->height());
}

void TFormBooks::PanelLeftResize() {
    state_.Settings.SetInt(Key("SavePanelWidth"), PanelLeft->width());
}

void TFormBooks::N2Click() {
    // The About window holds the program while it is open.
    if (!splash_ || IsRequestInProgressMy())
        return;
    splash_->AboutMode = 1;
    splash_->exec();
    splash_->AboutMode = 0;
}
