// User modes: a button of the user-mode tool bar (and a menu item when the
// entry names a menu) per [USERMODE] entry; a click hands the chosen records
// of the active pane to the entry's plug-in function (main/UserPlugins.h).
#include "FormBooks.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "server/WaitForm.h"

#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>

// Reads the [USERMODE] entries from the workstation file and builds one tool button per entry, in
// entry order, so the button's tag is the entry's index in userModes_.
void TFormBooks::LoadUserModes() {
    userModes_ = ReadUserModes(WorkstationIni());
    // Shared objects carry no icon resources: every button shows the stock picture.
    const QIcon picture = style()->standardIcon(QStyle::SP_ComputerIcon);
    std::vector<QToolButton *> buttons;
    for (std::size_t i = 0; i < userModes_.size(); ++i) {
        const TUserModeEntry &entry = userModes_[i];
        const int tag = static_cast<int>(i);
        LoadUserModeLibrary(entry);
        auto *button = new QToolButton(UserModeToolBar);
        button->setObjectName(QStringLiteral("UserModeButton%1").arg(tag));
        button->setToolTip(AnsiToWide(entry.Name));
        button->setIcon(picture);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The tag is captured by value; UserModeButtonClick(tag) checks it against userModes_
        // before use.
        connect(button, &QToolButton::clicked, this, [this, tag] { UserModeButtonClick(tag); });
        UserModeToolBar->layout()->addWidget(button);
        buttons.push_back(button);
    }
    // With no entries, both the tool bar and its show/hide item are hidden, and placement and menu
    // items are skipped.
    if (userModes_.empty()) {
        UserModeToolItem->setVisible(false);
        UserModeToolBar->hide();
        return;
    }

    const TIniFile &desktop = ClientIni();
    // The saved position (default 11, 110) is used only when the tool bar floats.
    const int left = desktop.ReadInteger("DESKTOP", "UserModeLeft", 11);
    const int top = desktop.ReadInteger("DESKTOP", "UserModeTop", 110);
    if (desktop.ReadBool("DESKTOP", "UserModeFloating", false)) {
        // Reparenting with Qt::Tool makes the bar a separate tool window of this form. adjustSize
        // comes before move so the window fits its buttons.
        UserModeToolBar->setParent(this, Qt::Tool);
        UserModeToolBar->adjustSize();
        UserModeToolBar->move(left, top);
    }
    // The same saved switch sets both the bar's visibility and the menu item's check mark, so the
    // two start in step.
    const bool shown = desktop.ReadBool("DESKTOP", "UserMode", true);
    UserModeToolBar->setVisible(shown);
    UserModeToolItem->setChecked(shown);

    const QList<QAction *> groups = menuBar()->actions();
    // Each top-level menu named by at least one entry gets a single separator; the break stops a
    // second one when several entries share a menu.
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (const TUserModeEntry &entry : userModes_)
            if (entry.Group == g && groups[g]->menu()) {
                groups[g]->menu()->addSeparator();
                break;
            }
    for (std::size_t i = 0; i < userModes_.size(); ++i) {
        const int group = userModes_[i].Group;
        // An entry whose group is out of range, or names a menu-bar action without a menu, keeps
        // only its button.
        if (group < 0 || group >= groups.size() || !groups[group]->menu())
            continue;
        const int tag = static_cast<int>(i);
        // buttons[i] belongs to userModes_[i] because both were filled in the same loop. The item
        // copies the button's icon and takes the entry name from its tool tip.
        QAction *item = groups[group]->menu()->addAction(buttons[i]->icon(), buttons[i]->toolTip());
        item->setObjectName(QStringLiteral("UserModeItem%1").arg(tag));
        connect(item, &QAction::triggered, this, [this, tag] { UserModeButtonClick(tag); });
    }
}

void TFormBooks::UserModeButtonClick(int tag) {
    if (tag < 0 || tag >= static_cast<int>(userModes_.size()))
        return;
    ::UserModeButtonClick(state_, userModes_[static_cast<std::size_t>(tag)], ActivePaneView());
}

void TFormBooks::UserModeToolItemClick() {
    // While another window's request runs, the bar's visibility stays as it is. The check mark is
    // still reset from the bar, which undoes the click's own toggle.
    if (!(WaitForm && WaitForm->RequestRunning()))
        UserModeToolBar->setVisible(UserModeToolBar->isHidden());
    UserModeToolItem->setChecked(!UserModeToolBar->isHidden());
}
