/*
 * A non-modal tool window with two list panels under a small tool bar: the target list (Panel5,
 * ListBoxInto) above the staged list (Panel6, ListBoxDiscMove). Stage appends entries and their
 * codes to the staged list, and Discard empties it. SetStagingLayout and SetMarksView switch
 * between the staging layout and the read-only marks view. StagingMode is the state they share:
 * SetMarksView clears it, and showEvent enables the transfer button only when StagingMode is
 * non-empty and AccessCorr is set. The editor supplies the callbacks: ToolButton2 runs Transfer,
 * and each program-made show calls CurrentForm.
 */
#include "curriculum/ui/FormListBoxMove.h"

#include "controls/EscapeClosesNothing.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

namespace {

// Builds a panel with a centred heading label over a multi-selection list and hands both back
// through the reference parameters. The heading's object name is the panel's name plus "Head", and
// the list gets stretch 1 so it takes the panel's spare height.
QWidget *listPanel(QWidget *parent, const char *name, const QString &title, QLabel *&head,
                   QListWidget *&list, const char *listName) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    head = new QLabel(title, panel);
    head->setObjectName(QString(name) + "Head");
    head->setAlignment(Qt::AlignCenter);
    head->setFrameShape(QFrame::Panel);
    layout->addWidget(head);
    list = new QListWidget(panel);
    list->setObjectName(listName);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(list, 1);
    return panel;
}

} // namespace

TFormListBoxMove::TFormListBoxMove(QWidget *parent) : QDialog(parent) {
    setObjectName("FormListBoxMove");
    setWindowTitle("Дисциплины для кафедры");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Non-modal, so the window behind stays usable while the staged list is filled.
    setModal(false);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    ToolBar = new QWidget(this);
    ToolBar->setObjectName("ToolBar1");
    auto *bar = new QHBoxLayout(ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    ToolButton1 = new QToolButton(ToolBar);
    ToolButton1->setObjectName("ToolButton1");
    ToolButton1->setToolTip("Удалить");
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ToolButton1->setAutoRaise(true);
    ToolButton2 = new QToolButton(ToolBar);
    ToolButton2->setObjectName("ToolButton2");
    ToolButton2->setToolTip("Перенести новые данные");
    ToolButton2->setText("Перенести");
    ToolButton2->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    ToolButton2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButton2->setAutoRaise(true);
    // Tool-bar buttons are for the mouse: Tab passes them by.
    for (QToolButton *button : {ToolButton1, ToolButton2}) {
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
    }
    bar->addStretch(1);
    main->addWidget(ToolBar);
    Panel5 = listPanel(this, "Panel5", "Отмечены", Panel5Head, ListBoxInto, "ListBoxInto");
    Panel6 =
        listPanel(this, "Panel6", "Переносятся", Panel6Head, ListBoxDiscMove, "ListBoxDiscMove");
    // Only the left button chooses the entry "Удалить" removes.
    new TLeftButtonSelectsFilter(ListBoxDiscMove);
    main->addWidget(Panel5);
    // Only the staged panel stretches; the target panel keeps its own height.
    main->addWidget(Panel6, 1);
    connect(ToolButton1, &QToolButton::clicked, this, &TFormListBoxMove::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TFormListBoxMove::ToolButton2Click);
    // The window has no Cancel button: Esc closes nothing (it would drop
    // nothing either: the staged list stays). The close box closes it.
    KeepOpenOnEscape(this);
    localizeForm(this);
    resize(380, 420);
}

// Scans the staged list one entry at a time: staging "Physics" while "PHYSICS" is there returns
// false and adds nothing. The code rides on the new item under Qt::UserRole.
bool TFormListBoxMove::Stage(const QString &text, const QByteArray &code) {
    for (int i = 0; i < ListBoxDiscMove->count(); ++i)
        if (ListBoxDiscMove->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return false;
    auto *item = new QListWidgetItem(text, ListBoxDiscMove);
    item->setData(Qt::UserRole, code);
    return true;
}

void TFormListBoxMove::SetStagingLayout(bool withTargets) {
    ToolBar->setEnabled(true);
    ToolButton1->setEnabled(true);
    // Transfer is usable only with AccessCorr.
    ToolButton2->setEnabled(AccessCorr);
    Panel6->setEnabled(true);
    Panel6->show();
    // The marked semesters stand above the specialities that go to them.
    Panel5->setVisible(withTargets);
    if (withTargets) {
        Panel5->setFixedHeight(120);
    } else {
        // setFixedHeight sets both height limits, so both are reset here to let the panel grow
        // again.
        Panel5->setMinimumHeight(0);
        Panel5->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void TFormListBoxMove::SetMarksView() {
    // With the mode cleared, the next program-made show leaves the transfer button disabled.
    StagingMode.clear();
    ToolBar->setEnabled(false);
    Panel6->hide();
    Panel5->setMinimumHeight(0);
    Panel5->setMaximumHeight(QWIDGETSIZE_MAX);
    Panel5->show();
}

void TFormListBoxMove::Discard() {
    // Entries are dropped before the window closes, so the next staging starts empty.
    ListBoxDiscMove->clear();
    close();
}

void TFormListBoxMove::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // When ShownByProgram returns false, nothing is recorded and the transfer button stays as it
    // was.
    if (!ShownByProgram(event))
        return;
    if (CurrentForm)
        RecordedForm = CurrentForm();
    // For example, AccessCorr set but StagingMode emptied by SetMarksView leaves the button
    // disabled.
    ToolButton2->setEnabled(AccessCorr && !StagingMode.empty());
}

void TFormListBoxMove::ToolButton1Click() {
    // One entry a press: the current one, when it is selected.
    QListWidgetItem *item = ListBoxDiscMove->currentItem();
    // Deleting a QListWidgetItem takes it out of its list; a current item the user has deselected
    // stays.
    if (item && item->isSelected())
        delete item;
}

void TFormListBoxMove::ToolButton2Click() {
    // With no Transfer set, the click does nothing.
    if (Transfer)
        Transfer();
}
