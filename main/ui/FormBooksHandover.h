// The main window's side of the hand-overs to the cataloguer (the waiting
// window, the link-records command, the refresh after the return).
#pragma once

#include "main/Handover.h"

class TFormBooks;

class THandoverWindowHost : public THandoverHost {
public:
    explicit THandoverWindowHost(TFormBooks &form) : form_(form) {}

    std::string LoginUserName() const override;
    std::string LoginPassword() const override;
    void BeginWaiting() override;
    void EndWaiting() override;
    void RunLinkRecords() override;
    void RefreshAfterReturn() override;
    // The refresh after the record-linking window's OK: the same, and the
    // link pane is refilled even while it shows the provision table, whose
    // values the links made are out of date.
    void RefreshAfterLinking();

private:
    void refresh(bool keepProvisionTable);
    TFormBooks &form_;
};
