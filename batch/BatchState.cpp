/*
 * Holds the program's single batch state, built on first use and shared by every caller.
 */
#include "BatchState.h"

TBatchState &BatchState() {
    static TBatchState state;
    return state;
}
