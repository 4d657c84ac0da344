// The reformat window as the main window's command opens it: over the
// university or the readers database, with the correspondence worksheet of
// that database loaded, the values of the last run as its defaults and the
// one-page worksheet dialog's grid lent to the window; shown again after a
// run or a warning until it is left with "Отказ".
#pragma once

#include "common/StringList.h"
#include "main/Subsystems.h"

#include <functional>

class TBooksState;
class TFormTabConvert;
class TWsFormMy;

class TReformatServiceWindow : public TServiceWindow {
public:
    // refreshPanes reads the main window's panes again after a run.
    TReformatServiceWindow(TBooksState &state, TFormTabConvert &form, TWsFormMy &worksheetDialog,
                           std::function<void()> refreshPanes)
        : state_(state), form_(form), dialog_(worksheetDialog),
          refreshPanes_(std::move(refreshPanes)) {}
    void Show() override;

private:
    TBooksState &state_;
    TFormTabConvert &form_;
    TWsFormMy &dialog_;
    std::function<void()> refreshPanes_;
    TStringList worksheet_;
    TStringList scratch_;
};
