/*
 * Runs the batch-job dialog: a job grid filled from a server menu and its help menu, a
 * protocol-mode choice, switches for the engine, a progress bar, and run, close and stop buttons.
 * LoadJobMenu prepares job menu mode, while PreparePreparedMode hides the grid for a job the
 * caller already placed in the batch state. showEvent resets the buttons and labels each time the
 * program shows the window. BitBtnRUNClick copies the chosen row, the protocol mode and the
 * switches into TBatchRunOptions and hands them to RunBatchJob through a host built over this
 * window's widgets. running_ blocks closing and a second run until RunBatchJob returns, and the
 * stop press reaches the shared BatchInterrupt flag through an application-wide event filter that
 * lives from showEvent to done.
 */
#include "FormGlobMy.h"

#include "batch/ui/BatchHosts.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextUtils.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/ui/GlobalCorrectionWidgets.h"
#include "server/ServerFiles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Stays null until the program's start sets it; FormShowBuf opens a local window of its own when
// it is null.
TFormGlobMy *FormGlobMy = nullptr;

// ShowProtocolWindow is bound by reference to the batch state's own flag, so LoadJobMenu resetting
// it here resets it for the run engine as well.
TFormGlobMy::TFormGlobMy(TBooksState &state, TBatchState &batch, QWidget *parent)
    : QDialog(parent), ShowProtocolWindow(batch.ShowProtocolWindow), state_(state), batch_(batch) {
    setObjectName("FormGlobMy");
    setWindowTitle(QStringLiteral("@927"));

    // Column 0 holds the job name and column 1 its description; the hidden columns 2 and 3 hold
    // the help menu's texts shown before and after the run.
    TaskStringGrid = new TListStringGrid(this);
    TaskStringGrid->setObjectName("TaskStringGrid");
    TaskStringGrid->SetColCount(4);
    TaskStringGrid->SetRowCount(0);
    TaskStringGrid->SetFixedRows(0);
    TaskStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TaskStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TaskStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TaskStringGrid->horizontalHeader()->hide();
    TaskStringGrid->verticalHeader()->hide();
    TaskStringGrid->setColumnWidth(0, 90);
    // Only the left button chooses the job the run takes.
    new TLeftButtonSelectsFilter(TaskStringGrid);
    TaskStringGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TaskStringGrid->setColumnHidden(2, true);
    TaskStringGrid->setColumnHidden(3, true);
    // A job name or description that its cell cuts shows whole as the hint.
    new TMouseMoveFilter(TaskStringGrid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(TaskStringGrid, x, y, this); });

    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioButtons = new QButtonGroup(this);
    auto *radioLayout = new QVBoxLayout(RadioGroup1);
    const QString items[] = {QStringLiteral("Протокол на экран"), QStringLiteral("Протокол в файл"),
                             QStringLiteral("Без протокола")};
    // Each button's id (0, 1 or 2) is the protocol mode that BitBtnRUNClick copies into
    // batch_.ProtocolMode.
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(items[i], RadioGroup1);
        button->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        RadioButtons->addButton(button, i);
        radioLayout->addWidget(button);
    }
    SetRadioIndex(0);

    PanelLogRight = new QWidget(this);
    PanelLogRight->setObjectName("PanelLogRight");
    CheckBoxAutoin = new QCheckBox(QStringLiteral("Автоввод"), PanelLogRight);
    CheckBoxAutoin->setObjectName("CheckBoxAutoin");
    CheckBoxUpdif = new QCheckBox(QStringLiteral("Актуализация"), PanelLogRight);
    CheckBoxUpdif->setObjectName("CheckBoxUpdif");
    CheckBoxLog = new QCheckBox(QStringLiteral("В протокол - из задания"), PanelLogRight);
    CheckBoxLog->setObjectName("CheckBoxLog");
    auto *checks = new QVBoxLayout(PanelLogRight);
    checks->addWidget(CheckBoxAutoin);
    checks->addWidget(CheckBoxUpdif);
    checks->addWidget(CheckBoxLog);
    checks->addStretch();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    BitBtnRUN = new QPushButton(QStringLiteral("@47"), this);
    BitBtnRUN->setObjectName("BitBtnRUN");
    BitBtn2 = new QPushButton(QStringLiteral("@92"), this);
    BitBtn2->setObjectName("BitBtn2");
    EndButton = new QPushButton(QStringLiteral("@136"), this);
    EndButton->setObjectName("EndButton");
    // No button is the default one: Enter in the job list or on a protocol
    // choice starts no run; a focused button still takes it.
    for (QPushButton *button : {BitBtnRUN, BitBtn2, EndButton})
        button->setAutoDefault(false);
    LabelDbn = new QLabel(QStringLiteral("БД:   "), this);
    LabelDbn->setObjectName("LabelDbn");
    LDbn = new QLabel(this);
    LDbn->setObjectName("LDbn");
    LabelUpdif = new QLabel(QStringLiteral("Без актуализации БД!"), this);
    LabelUpdif->setObjectName("LabelUpdif");
    LabelMfn = new QLabel(QStringLiteral("MFN: "), this);
    LabelMfn->setObjectName("LabelMfn");
    LabelMfn->hide();

    auto *middle = new QHBoxLayout;
    middle->addWidget(RadioGroup1, 1);
    middle->addWidget(PanelLogRight);
    auto *labels = new QVBoxLayout;
    auto *dbRow = new QHBoxLayout;
    dbRow->addWidget(LabelDbn);
    dbRow->addWidget(LDbn, 1);
    labels->addLayout(dbRow);
    labels->addWidget(LabelUpdif);
    labels->addWidget(LabelMfn);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BitBtnRUN);
    bottom->addSpacing(20);
    bottom->addLayout(labels, 1);
    bottom->addWidget(EndButton);
    bottom->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TaskStringGrid, 1);
    layout->addLayout(middle);
    layout->addWidget(ProgressBar1);
    layout->addLayout(bottom);

    // localizeForm returns the form's point size; the grid gets its own font size only when that
    // size differs from 8.
    const int points = localizeForm(this);
    if (points != 8)
        SetControlFontSize(TaskStringGrid, points);
    resize(560, 420);
    // PreparePreparedMode shrinks the window to 150 pixels high, and LoadJobMenu uses this height
    // to give a menu its full size again.
    startHeight_ = height();

    connect(BitBtnRUN, &QPushButton::clicked, this, &TFormGlobMy::BitBtnRUNClick);
    // Run and the protocol choice are enabled again before reject; done refuses any result other
    // than 1 while a run is going, so cancelling cannot close the window during a run.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        BitBtnRUN->setEnabled(true);
        RadioGroup1->setEnabled(true);
        reject();
    });
    connect(EndButton, &QPushButton::clicked, this, &TFormGlobMy::EndButtonClick);
    // Clicking a row makes the run button usable again after anything disabled it.
    connect(TaskStringGrid, &QTableWidget::cellClicked, this,
            [this] { BitBtnRUN->setEnabled(true); });
    // The switch writes straight into the shared state so that runs started here see it; done puts
    // back the value saved in showEvent, so the change does not outlast the window.
    connect(CheckBoxUpdif, &QCheckBox::toggled, this,
            [this](bool on) { state_.BatchActualization = on; });
}

// checkedId is -1 when no button is checked, and max turns that into mode 0.
int TFormGlobMy::RadioIndex() const {
    return std::max(0, RadioButtons->checkedId());
}

// An id outside 0..2 has no button, and the current choice then stays as it is.
void TFormGlobMy::SetRadioIndex(int index) {
    if (QAbstractButton *button = RadioButtons->button(index))
        button->setChecked(true);
}

// Returns false, leaving the grid untouched, when the server gives the menu no lines.
bool TFormGlobMy::LoadJobMenu(const std::string &database, const std::string &menuName) {
    TStringList menu;
    GetServerTextFile("10", database, menuName, menu);
    if (menu.IsEmpty())
        return false;
    TStringList help;
    // The help menu is the menu's name up to its first dot followed by "HELP.mnu", so "GBL.MNU"
    // gives "GBLHELP.mnu"; a name without a dot gets the suffix on the whole name.
    const std::string helpName = menuName.substr(0, menuName.find('.')) + "HELP.mnu";
    GetServerTextFile("10", database, helpName, help);
    // One empty row at least: a menu that lists no job leaves the grid a row
    // without a name, and a run from it runs nothing.
    TaskStringGrid->SetRowCount(0);
    TaskStringGrid->SetRowCount(1);
    int row = 0;
    // Menu lines come in pairs of name and description; an odd last line is ignored, and a name
    // line starting with "*****" ends the list.
    for (int i = 0; i + 1 < menu.Count(); i += 2, ++row) {
        if (menu[i].rfind("*****", 0) == 0)
            break;
        // The grid grows one row at a time, so it ends with as many rows as there are pairs, but
        // never fewer than one.
        if (row >= TaskStringGrid->RowCount())
            TaskStringGrid->SetRowCount(row + 1);
        TaskStringGrid->SetCellText(0, row, AnsiToWide(menu[i]));
        TaskStringGrid->SetCellText(1, row, AnsiToWide(menu[i + 1]));
        // The help menu: the line after the first line equal to the name is
        // the text before the run, after the second the text after it.
        int seen = 0;
        // The extra ++h steps over the text line that follows a match, so a text equal to the name
        // is never taken as the name. For help lines [A, before, A, after] and job A, column 2
        // gets "before" and column 3 gets "after"; a third match is not looked for.
        for (int h = 0; h + 1 < help.Count() && seen < 2; ++h)
            if (sameName(help[h], menu[i])) {
                TaskStringGrid->SetCellText(2 + seen, row, AnsiToWide(help[h + 1]));
                ++seen;
                ++h;
            }
    }
    // Everything below resets the window for a new menu: no progress bar, full height, the screen
    // protocol chosen, and the earlier protocol cleared.
    TaskStringGrid->FocusCell(0, 0);
    TaskStringGrid->show();
    // The bar comes with a run.
    ProgressBar1->hide();
    resize(width(), startHeight_);
    CheckBoxLog->show();
    SetRadioIndex(0);
    ShowProtocolWindow = true;
    batch_.Protocol.clear();
    BitBtnRUN->setEnabled(true);
    RadioGroup1->setEnabled(true);
    return true;
}

// With the grid hidden, BitBtnRUNClick keeps batch_.CurrentJobName as the caller set it instead of
// reading a row.
void TFormGlobMy::PreparePreparedMode() {
    ProgressBar1->hide();
    TaskStringGrid->hide();
    SetRadioIndex(0);
    resize(width(), 150);
}

// The reset below runs only when ShownByProgram(event) holds for this show event.
void TFormGlobMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // The stop button only appears for the length of a run, and the cancel button stands in its
    // place.
    EndButton->hide();
    BitBtn2->show();
    BitBtnRUN->setEnabled(true);
    ProgressBar1->setValue(0);
    LabelUpdif->hide();
    // The database a run corrects: the current pane's (a run names it again).
    LDbn->setText(AnsiToWide(state_.CurrentPaneRecord().DbName));
    LabelDbn->show();
    LDbn->show();
    // The filter is installed on the whole application so that the stop button's press is seen;
    // done removes it again.
    qApp->installEventFilter(this);
    // Saved so that done can undo the Actualization switch's changes to the shared flag.
    savedActualization_ = state_.BatchActualization;
    CheckBoxAutoin->setChecked(false);
    // The Autoin, Actualization and job-protocol switches are offered only when the PrDefAutoin
    // setting is on.
    PanelLogRight->setVisible(state_.Settings.On(Key("PrDefAutoin")));
    CheckBoxUpdif->setChecked(state_.BatchActualization);
}

void TFormGlobMy::closeEvent(QCloseEvent *event) {
    // A running job is never left behind: the window stays until it ends.
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormGlobMy::done(int result) {
    if (running_ && result != 1)
        return;
    qApp->removeEventFilter(this);
    state_.BatchActualization = savedActualization_;
    QDialog::done(result);
}

// The press is consumed, so no clicked signal follows it; EndButtonClick raises the same flag when
// the button is triggered in another way, such as from the keyboard.
bool TFormGlobMy::eventFilter(QObject *watched, QEvent *event) {
    // The stop button is pressed while the run holds the event loop: the
    // press raises the interrupt flag before anything else sees it.
    if (watched == EndButton && event->type() == QEvent::MouseButtonPress &&
        EndButton->isVisible() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        state_.BatchInterrupt = 1;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormGlobMy::EndButtonClick() {
    state_.BatchInterrupt = 1;
}

void TFormGlobMy::BitBtnRUNClick() {
    // Another window's request holds the server: the job file could not be
    // read now, so the click starts nothing and the window stays ready.
    if (running_ || IsRequestInProgressMy())
        return;
    // running_ is set first, so a second click that arrives while the run processes events returns
    // at the check above.
    running_ = true;
    BitBtnRUN->setEnabled(false);
    RadioGroup1->setEnabled(false);
    EndButton->show();
    BitBtn2->hide();
    batch_.ProtocolMode = RadioIndex();
    TBatchRunOptions options;
    // The job menu shown: the current row names the job, and no row names
    // none, never the job an earlier run left.
    const int row = TaskStringGrid->Row();
    // isVisibleTo tells job menu mode, where the grid shows, from prepared mode, where the job the
    // caller prepared is kept.
    if (TaskStringGrid->isVisibleTo(this)) {
        batch_.CurrentJobName.clear();
        if (row >= 0) {
            batch_.CurrentJobName = WideToAnsi(TaskStringGrid->Cells(0, row));
            options.TextBefore = TaskStringGrid->Cells(2, row);
            options.TextAfter = TaskStringGrid->Cells(3, row);
        }
    }
    options.JobName = batch_.CurrentJobName;
    options.ProtocolMode = batch_.ProtocolMode;
    options.Autoin = CheckBoxAutoin->isChecked();
    options.JobProtocolOnly = CheckBoxLog->isChecked();
    options.WholeDatabaseConfirmed = WholeDatabaseConfirmed;
    // The view and host exist only for this run and wrap this window's labels, progress bar and
    // the dialogs the caller supplied.
    TGlobalCorrectionWidgets view(this, LabelDbn, LDbn, ProgressBar1);
    TBatchWindowHost host(this, &view, EntryForms, LinkCorrection, state_, ProgressBar1);
    host.SetRunWindow(LabelMfn, TrimRightBlanks(batch_.CurrentJobName));
    host.SetRecordViewer(RecordViewer);
    // Whatever the result, the controls are restored below; only a result of 1 closes the window,
    // and any other result leaves it open for another run.
    const int result = RunBatchJob(state_, batch_, host, options);
    ProgressBar1->setValue(0);
    BitBtnRUN->setEnabled(true);
    RadioGroup1->setEnabled(true);
    EndButton->hide();
    BitBtn2->show();
    running_ = false;
    // running_ is already false here, so done accepts the result and restores the saved
    // Actualization flag.
    if (result == 1)
        done(1);
}
