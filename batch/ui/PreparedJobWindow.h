// The batch-job window as the record viewer's Apply runs its queued jobs:
// one job at a time over the applied record, shown modally as a prepared job
// with its protocol on screen.
#pragma once

#include "main/Subsystems.h"

class TEntryForms;
class TFormGlobMy;
struct TBatchState;

class TPreparedJobWindow : public TPreparedJobs {
public:
    TPreparedJobWindow(TFormGlobMy &form, TBatchState &batch, TEntryForms *entryForms)
        : form_(form), batch_(batch), entryForms_(entryForms) {}
    void ClearCurrentJob() override;
    int RunPreparedJob(const std::string &job, int mfn, const std::string &text991) override;

private:
    TFormGlobMy &form_;
    TBatchState &batch_;
    TEntryForms *entryForms_;
};
