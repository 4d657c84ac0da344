// The barcode entry of the record-entry library: the main program's window,
// except that the edit is emptied whenever the window is shown. The library's
// server file list also borrows it as a name prompt, with a caption and a
// border for the occasion.
#pragma once

#include "controls/BarFormMy.h"

class TBarForm : public TBarFormMy {
    Q_OBJECT
public:
    explicit TBarForm(QWidget *parent = nullptr);

    // Makes this window a name prompt: a fixed dialog frame whose title bar
    // shows the caption around the scanner window's edit.
    void UseAsNamePrompt(const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TBarForm *BarForm;
