/*
 * Runs one queued job modally in the batch-job form over a single record: the job is prepared for
 * that MFN, its field 991 text is attached when given, and the form's caption carries the job name
 * only while the dialog is open.
 */
#include "batch/ui/PreparedJobWindow.h"

#include "batch/BatchRun.h"
#include "batch/BatchState.h"
#include "batch/ui/FormGlobMy.h"
#include "common/Codecs.h"

void TPreparedJobWindow::ClearCurrentJob() {
    batch_.CurrentJobName.clear();
}

int TPreparedJobWindow::RunPreparedJob(const std::string &job, int mfn,
                                       const std::string &text991) {
    PrepareBatchJob(batch_, {}, job, {mfn}, true);
    if (!text991.empty())
        batch_.Per991.AddObject(text991, mfn);
    // The title is restored after exec, so each later job's name is appended to the plain title
    // and not to the previous job's caption.
    const QString saved = form_.windowTitle();
    const QString caption = saved + u' ' + AnsiToWide(job);
    batch_.Protocol.append(caption);
    form_.setWindowTitle(caption);
    form_.PreparePreparedMode();
    form_.EntryForms = entryForms_;
    form_.WholeDatabaseConfirmed = false;
    const int result = form_.exec();
    form_.setWindowTitle(saved);
    return result;
}
