// The import window as the main window's import command opens it: only over
// the university or the readers database, with the record type and preview
// format of that database.
#pragma once

#include "main/Subsystems.h"

class TBooksState;
class TFormXML;

class TImportServiceWindow : public TServiceWindow {
public:
    TImportServiceWindow(TBooksState &state, TFormXML &form) : state_(state), form_(form) {}
    void Show() override;

private:
    TBooksState &state_;
    TFormXML &form_;
};
