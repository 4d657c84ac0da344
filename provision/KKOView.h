// What the provision calculation shows while it runs, as interfaces that the
// windows implement: a progress bar (the main window's ProgressBar1 beside its
// stop button, or the report window's), and the link pane around the result
// table. The calculation runs without either (the batch recomputation).
#pragma once

#include <QString>
#include <QStringList>

class TKKOTable;

class TKKOProgress {
public:
    virtual ~TKKOProgress() = default;
    // Shows the bar at 0, two pixels from the left edge of the totals panel,
    // as wide as the panel less 4, less the stop button's tool bar as well
    // when that is shown beside it.
    virtual void PlaceProgress(bool besideStopButton) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual bool ProgressVisible() const = 0;
    virtual void HideProgress() = 0;
};

class TKKOView {
public:
    virtual ~TKKOView() = default;
    // Lets the window handle its events (the stop button among them) between
    // two steps of the calculation.
    virtual void ProcessMessages() = 0;
    // The batch-job window's MFN label: shown with a caption, or hidden.
    virtual void ShowMfnLabel(const QString &caption) = 0;
    virtual void HideMfnLabel() = 0;
    // The link pane's totals panel, with or without its stop button's tool bar.
    virtual void ShowTotalsPanel(bool stopButton) = 0;
    virtual void HideStopButton() = 0;
    // A section (from 0) of the provision header above the result table.
    virtual void SetHeaderSection(int section, const QString &caption) = 0;
    // The half-year label right of the link pane's title.
    virtual void SetHalfYearLabel(const QString &caption) = 0;
    // The filter row of the filter-mask dialog's link grid, one entry per column.
    virtual void SetMaskRow(const QStringList &values) = 0;
    // The table's rows changed (after each record and at the end).
    virtual void TableChanged(const TKKOTable &table) = 0;
    // The left label of the totals panel (the further databases), shown as
    // wide as its text.
    virtual void ShowDatabasesLabel(const QString &caption) = 0;
    // The link pane shows the result table instead of its brief list, every
    // row within reach of its scroll bar.
    virtual void ShowResultTable(const TKKOTable &table) = 0;
    // The summary caption of the totals panel.
    virtual void SetTotalsCaption(const QString &caption) = 0;
};
