// The interrupt flag of long calculations and the progress display around it.
//
// Long operations of the main window (the provision calculation, the reading
// of every row of the link table, the table views) run on the main thread and
// let window events run between their steps; the interrupt button of the
// totals panel raises TBooksState::CalculationInterrupt, and the loop reads it
// after each step and leaves at once, keeping what it has done. The flag is
// separate from the batch jobs' flag, which it never touches.
#pragma once

class TBooksState;

// What a long operation shows while it runs: the totals panel with its
// progress bar and interrupt button. The main window implements it; logic run
// without a window passes none.
class TProgressDisplay {
public:
    virtual ~TProgressDisplay() = default;
    // Shows the panel, the bar at position 0 and the interrupt button.
    virtual void ShowProgress() = 0;
    // The bar's position, 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // Takes the bar and the interrupt button down.
    virtual void HideProgress() = 0;
    // Takes the whole panel down, once a table view's table is built.
    virtual void HideTotals() { HideProgress(); }
};

// The interrupt button: raises the flag and does nothing else.
void RaiseCalculationInterrupt(TBooksState &state);

// Starts an operation's progress display (when there is one) and lowers the
// flag, so that a click made before the operation began never stops it.
void StartProgressDisplay(TBooksState &state, TProgressDisplay *display);
// Lowers the flag for an operation that shows no display of its own.
void LowerCalculationInterrupt(TBooksState &state);

// Lets pending window events run (a click on the interrupt button among them)
// and tells whether the flag is raised. The flag stays raised until the next
// operation lowers it.
bool CalculationInterrupted(const TBooksState &state);

// done × 100 / total, rounded, within 0 to 100 (0 for a total below 1).
int ProgressPercent(long long done, long long total);

// The display of one operation: started when made, taken down when the
// operation ends, whether it ran to its end or was stopped.
class TProgressScope {
public:
    TProgressScope(TBooksState &state, TProgressDisplay *display);
    ~TProgressScope();
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

    // Lets events run, then sets the bar to done of total; true when the
    // user asked to stop.
    bool Step(long long done, long long total);

private:
    TBooksState &state_;
    TProgressDisplay *display_;
};
