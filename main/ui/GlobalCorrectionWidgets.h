// The global-correction engine's view over a calling window's widgets: its
// progress bar and its two labels (any may be absent).
#pragma once

#include "main/GlobalCorrection.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;

class TGlobalCorrectionWidgets : public TGlobalCorrectionView {
public:
    TGlobalCorrectionWidgets(QWidget *form, QLabel *captionLabel, QLabel *databaseLabel,
                             QProgressBar *progressBar);

    void ProcessMessages() override;
    void ShowProgressBar() override;
    void SetProgress(int percent) override;
    void ShowLabels(const std::string &database) override;
    void HideLabels() override;
    void EnableForm() override;

private:
    QPointer<QWidget> form_;
    QPointer<QLabel> captionLabel_;
    QPointer<QLabel> databaseLabel_;
    QPointer<QProgressBar> progressBar_;
};
