/*
 * Drives a window's progress bar for a report: Start zeroes and shows it, SetPosition moves it,
 * and both process pending events so it repaints.
 */
#include "ReportProgressBar.h"

#include <QApplication>
#include <QProgressBar>

void TReportProgressBar::Start() {
    bar_->setValue(0);
    bar_->show();
    QApplication::processEvents();
}

void TReportProgressBar::SetPosition(int percent) {
    bar_->setValue(percent);
    QApplication::processEvents();
}

void TReportProgressBar::Finish() {
    bar_->hide();
}

void TReportProgressBar::BringToFront() {
    window_->raise();
    window_->activateWindow();
}
