// The link pane's key field: a second after the last change the link list or
// table moves to the first record at or after the typed key
// (main/LinkKeySearch.h); F6 retypes the key in the other keyboard layout.
#include "FormBooks.h"

#include "common/KeyboardLayout.h"
#include "common/TextEscapes.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "main/LinkKeySearch.h"
#include "main/ui/GridAdapter.h"
#include "server/WaitForm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

void TFormBooks::FindKeyLinkChange() {
    if (FindKeyLinkTimer->interval() == 0)
        FindKeyLinkTimerTimer();
    FindKeyLinkTimer->stop();
    FindKeyLinkTimer->start();
}

void TFormBooks::FindKeyLinkTimerTimer() {
    FindKeyLinkTimer->stop();
    // A search waits for the running request; the change that comes meanwhile
    // starts the timer again.
    if (WaitForm && WaitForm->RequestRunning()) {
        FindKeyLinkTimer->start();
        return;
    }
    // A special table holds its whole result: the search reads pages of the
    // link query and would write them over its rows.
    if (StrgTabLink->isVisible() && state_.Link.SpecialTable)
        return;
    const int pane = state_.CurrentPane;
    state_.CurrentPane = kLinkPane;
    if (StrgTabLink->isVisible()) {
        TGridAdapter grid(StrgTabLink);
        const TLinkKeyFound found = FindKeyInLinkTable(state_, grid, FindKeyLink->text());
        StrgTabLink->FocusCell(std::max(1, StrgTabLink->Col()), found.Row);
        LinkTabPrevButton->setEnabled(found.Previous);
        LinkTabNextButton->setEnabled(found.Next);
    } else {
        TGridAdapter grid(StrgLink);
        const TLinkKeyFound found = FindKeyInLinkBrief(state_, grid, FindKeyLink->text());
        StrgLink->FocusCell(1, found.Row);
        setBriefBarPosition(found.HitPosition);
    }
    state_.CurrentPane = pane;
    if (PanelLinkKey->isVisible())
        FindKeyLink->setFocus();
}

bool TFormBooks::FindKeyLinkKeyDown(QKeyEvent *event) {
    if (event->key() != Qt::Key_F6)
        return false;
    const int caret = FindKeyLink->cursorPosition();
    if (FindKeyLink->hasSelectedText()) {
        const int start = FindKeyLink->selectionStart();
        const QString selected = FindKeyLink->selectedText();
        QString text = FindKeyLink->text();
        text.replace(start, selected.size(), SwitchWideTextLayout(selected));
        FindKeyLink->setText(text);
    } else {
        FindKeyLink->setText(SwitchWideTextLayout(FindKeyLink->text()));
    }
    FindKeyLink->setCursorPosition(caret);
    activateNextKeyboardLayout();
    return true;
}
