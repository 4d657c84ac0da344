/*
 * Keeps the calculation interrupt flag in TBooksState and runs the progress display around it. A
 * TProgressScope lowers the flag and shows the display when it is made, and hides the display when
 * it is destroyed; each Step lets events run before reading the flag.
 */
#include "Interrupt.h"

#include "main/BooksState.h"

#include <QCoreApplication>
#include <algorithm>

void RaiseCalculationInterrupt(TBooksState &state) {
    state.CalculationInterrupt = 1;
}

void LowerCalculationInterrupt(TBooksState &state) {
    state.CalculationInterrupt = 0;
}

void StartProgressDisplay(TBooksState &state, TProgressDisplay *display) {
    LowerCalculationInterrupt(state);
    if (display)
        display->ShowProgress();
}

bool CalculationInterrupted(const TBooksState &state) {
    QCoreApplication::processEvents();
    return state.CalculationInterrupt == 1;
}

int ProgressPercent(long long done, long long total) {
    if (total < 1)
        return 0;
    // Adding total before dividing by 2·total rounds halves up: 2 done of 3 gives 403 / 6 = 67,
    // and 1 done of 3 gives 203 / 6 = 33.
    const long long percent = (done * 200 + total) / (total * 2);
    return static_cast<int>(std::clamp<long long>(percent, 0, 100));
}

TProgressScope::TProgressScope(TBooksState &state, TProgressDisplay *display)
    : state_(state), display_(display) {
    StartProgressDisplay(state_, display_);
}

TProgressScope::~TProgressScope() {
    if (display_)
        display_->HideProgress();
}

bool TProgressScope::Step(long long done, long long total) {
    const bool stop = CalculationInterrupted(state_);
    if (!stop && display_)
        display_->SetProgress(ProgressPercent(done, total));
    return stop;
}
