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

protected:
    void showEvent(QShowEvent *event) override;
};

extern TBarForm *BarForm;
