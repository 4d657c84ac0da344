// The scroll codes a paging window gives the six moves a scroll bar's actions
// ask for (its arrows, page clicks, keys and its own menu's "Top" and
// "Bottom"), and the code of one action.
#pragma once

#include <QAbstractSlider>

struct TScrollCodes {
    int LineUp, LineDown, PageUp, PageDown, Top, Bottom;
};

// The code of a scroll bar action (QAbstractSlider::SliderAction); -1 for a
// move of the thumb, which dragging ends with its release.
inline int ScrollActionCode(int action, const TScrollCodes &codes) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return codes.LineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return codes.LineDown;
    case QAbstractSlider::SliderPageStepSub:
        return codes.PageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return codes.PageDown;
    case QAbstractSlider::SliderToMinimum:
        return codes.Top;
    case QAbstractSlider::SliderToMaximum:
        return codes.Bottom;
    default:
        return -1;
    }
}
