// The record editor's inline prompt: the value-choice window's current page
// lent to a panel under the value edit, following the typing; closed by an
// accept, Esc, F3, a modal show of the window or the focus leaving it.
#include "worksheet/ui/WSForm.h"

#include "common/Codecs.h"
#include "controls/MyAdvStringGrid.h"
#include "worksheet/ui/SubfieldTools.h"

#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

void TWSForm::OpenAdvPanel() {
    // A read-only editor takes no value, so it gets no prompt either.
    if (editorReadOnly())
        return;
    const int line = currentLine();
    if (line < 0)
        return;
    const QRect edit = WSVarEdit->geometry();
    const int bottom = height() - (StatusBar->isVisible() ? StatusBar->height() : 0);
    const int top = edit.bottom() + 1;
    const int panelHeight = top + 200 < bottom ? 200 : std::max(bottom - top, 0);
    // The shared opening refuses while the prompt is closed in this cell or
    // docked, and while the value-choice window is open as a dialog (a timer
    // started by a letter typed just before F2 fires inside it), whose page
    // it would take away.
    const TWsState &s = WsState();
    OpenPromptPanel(this, WSNewAdvPanel, QRect(edit.left(), top, edit.width(), panelHeight),
                    s.Worksheet.InputMode(line), s.Worksheet.Entry(line, 5),
                    WSVarEdit->text().toStdString());
}

void TWSForm::CloseAdvPanel() {
    WSNewAdvPanel->hide();
    if (!AdvEntryFormMade())
        return;
    TAdvEntryForm *form = AdvEntryForm();
    if (form->InlineHost == this)
        form->TakePageBack();
    form->InlineDocked = false;
    form->InlineHost = nullptr;
    form->InlineClosed = true;
}

void TWSForm::AcceptAdvValue() {
    CloseAdvPanel();
    WSVarEdit->setText(QString::fromStdString(AdvEntryForm()->CurrentValue));
    cellEdited();
    WSVarEdit->setFocus();
}

void TWSForm::NewAdvTimerTimer() {
    NewAdvTimer->stop();
    OpenAdvPanel();
}

void TWSForm::AutoServiceTimerTimer() {
    AutoServiceTimer->stop();
    if (isVisible())
        OpenAdvPanel();
}

void TWSForm::WatchAdvPanelFocus() {
    if (!AdvPromptDockedIn(this))
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == WSVarEdit || WSNewAdvPanel->isAncestorOf(focus))
        return;
    // Only a focus that stays in this window closes the prompt.
    if (focus->window() != this)
        return;
    CloseAdvPanel();
}

void TWSForm::cellEntered() {
    AutoServiceTimer->stop();
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    if (AdvEntryFormMade())
        AdvEntryForm()->InlineClosed = false;
    const int line = currentLine();
    const TWsState &s = WsState();
    if (line < 0 || !WSVarEdit->isVisible() || !s.Settings.AutoService || !s.Settings.PrNewAdv)
        return;
    const int mode = s.Worksheet.InputMode(line);
    if ((mode == 1 || mode == 2 || mode == 15) && s.Worksheet.Entry(line, 9).empty() &&
        WSVarEdit->text().isEmpty())
        AutoServiceTimer->start();
}
