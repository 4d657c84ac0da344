// The main window's way into the curriculum editor: its Service command
// "Учебный план" (a TServiceWindow) and the curriculum windows' interface.
#pragma once

#include "main/Subsystems.h"

#include <functional>

class TBooksState;
class TFormForTree;

class TCurriculumLauncher : public TServiceWindow, public TCurriculumWindows {
public:
    TCurriculumLauncher(TBooksState &state, TFormForTree &form) : state_(state), form_(form) {}

    // Reads the reference menus still empty, works out the forms of study
    // (one tree page each) and shows the editor modally; an editor already on
    // screen is brought to the front.
    void Show() override;
    void CloseImportWindow() override {
        if (CloseImport)
            CloseImport();
    }
    void ClearCurriculumLoaded() override;

    // Closes the import window, when the program has one.
    std::function<void()> CloseImport;

private:
    TBooksState &state_;
    TFormForTree &form_;
};
