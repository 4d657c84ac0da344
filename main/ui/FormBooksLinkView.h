// The link pane's widgets as the link pane's logic sees them (the view of
// the refill and the progress display of long operations); made and owned by
// the main window.
#pragma once

#include "FormBooks.h"
#include "StatusPanels.h"
#include "WindowsColors.h"

#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "main/Interrupt.h"
#include "main/LinkRefill.h"
#include "main/ui/GridAdapter.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

class TLinkPaneWidgets : public TLinkPaneView, public TProgressDisplay {
public:
    explicit TLinkPaneWidgets(TFormBooks &form)
        : f_(form), brief_(form.StrgLink), table_(form.StrgTabLink) {}

    TGridAccess &BriefGrid() override { return brief_; }
    TGridAccess &TableGrid() override { return table_; }
    int FittingRows(bool table) const override;

    // A nested refill adds to busy_, and only the first one sets the wait cursor. Qt stacks
    // override cursors, and each one set needs exactly one restore. For example, Begin, Begin,
    // End, End sets the cursor once and restores it once.
    void BeginRefill(bool keepRefinement) override {
        if (busy_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        f_.PanelForTopLink->show();
        f_.PanelForTotal->hide();
        f_.PanelForTotalLeft->hide();
        f_.LabelPanelForTotal->clear();
        f_.HeaderKKO->hide();
        f_.PanelLinkKey->hide();
        // Unless the refinement is kept, the filter field is both hidden and emptied, so a new
        // refill starts with no filter text.
        if (!keepRefinement) {
            f_.EditFiltr->hide();
            f_.EditFiltr->clear();
        }
        f_.StatusBarLink->ShowDesignText(2);
        f_.LinkScrollBar->hide();
        f_.BriefRecScrollBar->show();
        f_.BriefRecScrollBar->raise();
        // The edit and delete buttons take their kept visibilities instead of being shown
        // outright. This is how a special table's HideRecordCommands is undone at the next refill.
        f_.ToolButtonCorLink->setVisible(corLinkVisible_);
        f_.ToolButtonDelLink->setVisible(delLinkVisible_);
        f_.ToolButtonSelLink->show();
        f_.ToolButtonNoSelLimk->show();
    }
    void EndRefill() override {
        // The focus goes to row 1 of the current column. Column 1 is used when the grid has no
        // current column, which Col() reports as below zero.
        f_.StrgLink->FocusCell(f_.StrgLink->Col() < 0 ? 1 : f_.StrgLink->Col(), 1);
        // The busy_ > 0 test keeps an EndRefill without a matching BeginRefill from restoring a
        // cursor this object never set. In that case the count stays at zero.
        if (busy_ > 0 && --busy_ == 0)
            QApplication::restoreOverrideCursor();
    }
    void SetTitle(const QString &title) override { f_.LabelLinkTit->setText(title); }
    QString Title() const override { return f_.LabelLinkTit->text(); }
    void ShowTotalsPanel(bool shown, const QString &caption, const QString &toolTip) override {
        f_.LabelPanelForTotal->setText(caption);
        f_.LabelPanelForTotal->setToolTip(toolTip);
        f_.PanelForTotal->setVisible(shown);
    }
    // The brief list is swapped for the table. Both step buttons are enabled until SetTablePaging
    // sets them, and they are raised so the table does not cover them.
    void ShowTableMode(bool special) override {
        f_.ToolButtonBuf->show();
        f_.StrgLink->hide();
        f_.StrgTabLink->show();
        f_.ToolButtonMaskLink->show();
        f_.LinkTabPrevButton->setEnabled(true);
        f_.LinkTabNextButton->setEnabled(true);
        f_.LinkTabPrevButton->raise();
        f_.LinkTabNextButton->raise();
        f_.BriefRecScrollBar->hide();
        f_.ToolButtonSelLink->setEnabled(true);
        setTableColour(special);
    }
    // A special table always takes the StrgColor2 colour. Any other table takes ColorActiv as its
    // base while the link pane is the active pane, and the window's own base colour otherwise.
    void ColourTable(bool special) override {
        if (special) {
            setTableColour(true);
            return;
        }
        const TBooksState &state = f_.State();
        QPalette colours = f_.StrgTabLink->palette();
        colours.setColor(QPalette::Base,
                         state.ActivePane == kLinkPane
                             ? WindowsColor(state.Settings.Int(Key("ColorActiv")), f_.palette())
                             : f_.palette().color(QPalette::Base));
        f_.StrgTabLink->setPalette(colours);
    }
    // The brief list is shown with its bar visible but disabled. SetBriefScrolling enables the bar
    // once the hit count is known, and both step buttons stay off while the brief list is up.
    void ShowBriefMode() override {
        f_.ToolButtonBuf->show();
        f_.StrgLink->show();
        f_.StrgTabLink->hide();
        f_.ToolButtonKum->setChecked(false);
        f_.ToolButton693->setChecked(false);
        f_.ToolButtonMaskLink->hide();
        f_.LinkTabPrevButton->setEnabled(false);
        f_.LinkTabNextButton->setEnabled(false);
        f_.BriefRecScrollBar->show();
        f_.BriefRecScrollBar->setEnabled(false);
    }
    // The brief list's bar is exchanged for the whole table's bar, which the selection then keeps
    // in step.
    void ShowWholeTable() override {
        f_.BriefRecScrollBar->hide();
        f_.LinkScrollBar->show();
        f_.LinkScrollBar->raise();
    }
    // The edit and deletion buttons' kept visibilities are left as the access
    // rights and the link database set them, so the next refill shows the
    // buttons as they say however often a special table hid them in between.
    void HideRecordCommands() override {
        for (QToolButton *b : {f_.ToolButtonCorLink, f_.ToolButtonMaskLink, f_.ToolButtonSelLink,
                               f_.ToolButtonNoSelLimk, f_.ToolButtonDelLink})
            b->hide();
    }
    void SetTablePaging(bool previous, bool next) override {
        f_.LinkTabPrevButton->setEnabled(previous);
        f_.LinkTabNextButton->setEnabled(next);
    }
    void SetBriefScrolling(bool enabled, int maximum, int pageStep) override {
        QScrollBar *bar = f_.BriefRecScrollBar;
        bar->setEnabled(enabled);
        if (enabled) {
            // The bar's signals are blocked so that setting the range and value does not reach the
            // scroll route and start a move of the list. The page step is at least 1, so a
            // pageStep of 0 or less gives 1.
            const QSignalBlocker quiet(bar);
            bar->setRange(0, maximum);
            bar->setPageStep(std::max(1, pageStep));
            bar->setValue(0);
        } else {
            // A disabled bar also hides the key panel.
            f_.PanelLinkKey->hide();
        }
    }
    void Resize() override { f_.PanelLinkResize(); }

    void ShowProgress() override {
        f_.PanelForTotal->show();
        // The bar is reset to 0 before it is shown, so the percent of an earlier run never appears
        // at the start.
        f_.ProgressBar1->setValue(0);
        f_.ProgressBar1->show();
        f_.ToolBarIntrupt->show();
    }
    void SetProgress(int percent) override { f_.ProgressBar1->setValue(percent); }
    void HideProgress() override {
        f_.ProgressBar1->hide();
        f_.ToolBarIntrupt->hide();
    }
    void HideTotals() override {
        HideProgress();
        f_.PanelForTotal->hide();
    }

    // Whether the rights show the link edit button, kept for the next refill;
    // the button's own flag, since the window itself may not be shown yet.
    void KeepCorLinkVisibility() { corLinkVisible_ = !f_.ToolButtonCorLink->isHidden(); }
    void KeepDelLinkVisibility() { delLinkVisible_ = !f_.ToolButtonDelLink->isHidden(); }

private:
    // Only a special table gets the StrgColor2 base. For any other table, the grid's palette is
    // set back as it was read.
    void setTableColour(bool special) {
        QPalette colours = f_.StrgTabLink->palette();
        if (special)
            colours.setColor(QPalette::Base,
                             WindowsColor(f_.State().Settings.Int(Key("StrgColor2")), colours));
        f_.StrgTabLink->setPalette(colours);
    }

    TFormBooks &f_;
    TGridAdapter brief_;
    TGridAdapter table_;
    int busy_ = 0;
    // These start true, so a refill before any Keep call shows both buttons.
    bool corLinkVisible_ = true;
    bool delLinkVisible_ = true;
};
