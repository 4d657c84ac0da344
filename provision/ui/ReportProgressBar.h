// A report's progress on a window's progress bar: shown at the start, moved
// with the window's events processed at each step, hidden at the end.
#pragma once

#include "provision/ReportEngines.h"

class QProgressBar;
class QWidget;

class TReportProgressBar : public TReportProgress {
public:
    TReportProgressBar(QWidget *window, QProgressBar *bar) : window_(window), bar_(bar) {}
    void Start() override;
    void SetPosition(int percent) override;
    void Finish() override;
    void BringToFront() override;

private:
    QWidget *window_;
    QProgressBar *bar_;
};
