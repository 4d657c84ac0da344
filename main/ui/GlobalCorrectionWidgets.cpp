/*
 * Connects the correction engine's view calls to widgets of the calling window: the engine drives
 * the progress bar, the two labels and re-enabling the form through these methods while it runs.
 * Each member is a QPointer, so a widget destroyed during the run reads as null and the call on it
 * is skipped, the same as for a widget never given.
 */
#include "GlobalCorrectionWidgets.h"

#include "common/Codecs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

TGlobalCorrectionWidgets::TGlobalCorrectionWidgets(QWidget *form, QLabel *captionLabel,
                                                   QLabel *databaseLabel, QProgressBar *progressBar)
    : form_(form), captionLabel_(captionLabel), databaseLabel_(databaseLabel),
      progressBar_(progressBar) {}

// Lets the window repaint and take input between steps of a long correction.
void TGlobalCorrectionWidgets::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TGlobalCorrectionWidgets::ShowProgressBar() {
    if (progressBar_)
        progressBar_->setVisible(true);
}

void TGlobalCorrectionWidgets::SetProgress(int percent) {
    if (progressBar_)
        progressBar_->setValue(percent);
}

void TGlobalCorrectionWidgets::ShowLabels(const std::string &database) {
    if (captionLabel_)
        captionLabel_->setVisible(true);
    if (databaseLabel_) {
        databaseLabel_->setVisible(true);
        databaseLabel_->setText(AnsiToWide(database));
    }
}

void TGlobalCorrectionWidgets::HideLabels() {
    if (captionLabel_)
        captionLabel_->setVisible(false);
    if (databaseLabel_)
        databaseLabel_->setVisible(false);
}

void TGlobalCorrectionWidgets::EnableForm() {
    if (form_)
        form_->setEnabled(true);
}
