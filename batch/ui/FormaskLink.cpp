/*
 * Asks which protocol the link formation should produce (on screen, to a file or none) and then
 * runs RunLinkTask synchronously through a host bound to this window's progress bar and MFN
 * labels. While a run is going, running_ stops the window from closing and stops any done result
 * other than 1. An application-wide event filter turns a left press on the stop button into
 * BatchInterrupt. A program-driven show resets the controls and installs that filter, and done
 * removes it. A run that returns 1 closes the window with result 1.
 */
#include "FormaskLink.h"

#include "batch/BatchState.h"
#include "batch/LinkTasks.h"
#include "batch/ui/BatchHosts.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/ui/GlobalCorrectionWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The shared instance of the window; it stays null until someone assigns it.
TFormaskLink *FormaskLink = nullptr;

TFormaskLink::TFormaskLink(TBooksState &state, TBatchState &batch, QWidget *parent)
    : QDialog(parent), state_(state), batch_(batch) {
    setObjectName("FormaskLink");
    setWindowTitle(QStringLiteral("Формирование связей (корректировка/новые записи)"));
    RadioGroup1 = new QGroupBox(QStringLiteral("Результаты корректировки"), this);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioButtons = new QButtonGroup(this);
    auto *radios = new QVBoxLayout(RadioGroup1);
    const QString items[] = {QStringLiteral("Протокол на экран"), QStringLiteral("Протокол в файл"),
                             QStringLiteral("Без протокола")};
    // The button ids 0, 1 and 2 follow the order of items, and BitBtnRUNClick passes the checked
    // id to RunLinkTask as the protocol choice.
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(items[i], RadioGroup1);
        button->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        RadioButtons->addButton(button, i);
        radios->addWidget(button);
    }
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->hide();
    BitBtnRUN = new QPushButton(QStringLiteral("@47"), this);
    BitBtnRUN->setObjectName("BitBtnRUN");
    BitBtn2 = new QPushButton(QStringLiteral("@92"), this);
    BitBtn2->setObjectName("BitBtn2");
    EndButton = new QPushButton(QStringLiteral("@136"), this);
    EndButton->setObjectName("EndButton");
    // No button is the default one: Enter on a protocol choice starts no
    // run; a focused button still takes it.
    for (QPushButton *button : {BitBtnRUN, BitBtn2, EndButton})
        button->setAutoDefault(false);
    LabelMfn = new QLabel(QStringLiteral("MFN: "), this);
    LabelMfn->setObjectName("LabelMfn");
    LabelMfnVal = new QLabel(this);
    LabelMfnVal->setObjectName("LabelMfnVal");
    LabelMfnVal->setMinimumWidth(30);

    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(RadioGroup1);
    centre->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BitBtnRUN);
    bottom->addStretch();
    bottom->addWidget(LabelMfn);
    bottom->addWidget(LabelMfnVal);
    bottom->addStretch();
    bottom->addWidget(EndButton);
    bottom->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(centre, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);
    layout->addLayout(bottom);
    // The radio group's font is set only when localizeForm returns a size other than 8.
    const int points = localizeForm(this);
    if (points != 8)
        SetControlFontSize(RadioGroup1, points);
    resize(440, 220);

    connect(BitBtnRUN, &QPushButton::clicked, this, &TFormaskLink::BitBtnRUNClick);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    connect(EndButton, &QPushButton::clicked, this, &TFormaskLink::EndButtonClick);
}

// Only a show started by the program resets the controls: the first protocol is checked, Run is
// enabled, the stop button and the MFN labels are hidden, and the filter is installed.
void TFormaskLink::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    if (QAbstractButton *first = RadioButtons->button(0))
        first->setChecked(true);
    BitBtnRUN->show();
    BitBtnRUN->setEnabled(true);
    EndButton->hide();
    BitBtn2->show();
    LabelMfn->hide();
    LabelMfnVal->hide();
    qApp->installEventFilter(this);
}

// A close request that arrives during a run is ignored, so the window cannot close under the task.
void TFormaskLink::closeEvent(QCloseEvent *event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// During a run, only result 1 passes. Every close removes the application-wide filter, whichever
// path led to it.
void TFormaskLink::done(int result) {
    if (running_ && result != 1)
        return;
    qApp->removeEventFilter(this);
    QDialog::done(result);
}

// The filter is on the application, so the press is caught as soon as the event loop delivers it.
// Returning true keeps the press from reaching the button itself.
bool TFormaskLink::eventFilter(QObject *watched, QEvent *event) {
    // The press on the stop button raises the flag while the run holds the event loop.
    if (watched == EndButton && event->type() == QEvent::MouseButtonPress &&
        EndButton->isVisible() &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        state_.BatchInterrupt = 1;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormaskLink::EndButtonClick() { state_.BatchInterrupt = 1; }

void TFormaskLink::BitBtnRUNClick() {
    // Another window's request holds the server: every request of the task
    // would be refused, so the click starts nothing and the window stays ready.
    if (running_ || IsRequestInProgressMy())
        return;
    // Until the task returns, Run is disabled and the stop button replaces BitBtn2.
    running_ = true;
    BitBtnRUN->setEnabled(false);
    EndButton->show();
    BitBtn2->hide();
    TGlobalCorrectionWidgets view(this, nullptr, nullptr, ProgressBar1);
    TLinkWindowHost host(this, &view, EntryForms, LinkCorrection, state_, ProgressBar1, LabelMfn,
                         LabelMfnVal);
    // checkedId is -1 when no button is checked, and max clamps that to 0, the screen protocol.
    const int result = RunLinkTask(state_, batch_, host, std::max(0, RadioButtons->checkedId()));
    // The controls go back to their ready state before running_ is cleared, so any result,
    // including an interrupted run, leaves the window usable.
    ProgressBar1->hide();
    ProgressBar2->hide();
    LabelMfn->hide();
    LabelMfnVal->hide();
    BitBtnRUN->setEnabled(true);
    EndButton->hide();
    BitBtn2->show();
    running_ = false;
    // Result 1 closes the window; any other result keeps it open for another run.
    if (result == 1)
        done(1);
}
