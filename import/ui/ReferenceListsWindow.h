// The reference-list editor as the main window's Service command
// "Формирование справочников" opens it.
#pragma once

#include "main/Subsystems.h"

class TFormGenMnu;

class TReferenceListsWindow : public TServiceWindow {
public:
    explicit TReferenceListsWindow(TFormGenMnu &form) : form_(form) {}
    // Reads the in-memory lists still empty and shows the editor modally.
    void Show() override;

private:
    TFormGenMnu &form_;
};
