// The batch-job window as the record viewer's Apply runs a queued job: the
// department job over one discipline record against the test server, with
// the change text in the record's field 991 for the run.
#include "batch/ui/PreparedJobWindow.h"
#include "batch/BatchState.h"
#include "batch/ui/FormGlobMy.h"
#include "controls/FormLog.h"
#include "controls/WindowHelpers.h"
#include "tests/main/GlobalCorrectionFixture.h"
#include "tests/support/TestRecords.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs the batch-job window's job once its requests are over and keeps the
// protocol window's text; closes whatever is left after a while, so that a
// failure fails instead of hanging.
class PreparedRunDriver : public QObject {
public:
    PreparedRunDriver() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start();
    }
    bool ran = false;
    QString caption;
    QString protocol;

private:
    void step() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || IsRequestInProgressMy())
            return;
        if (++ticks_ > 1000) {
            modal->close();
            return;
        }
        if (auto *glob = qobject_cast<TFormGlobMy *>(modal)) {
            if (!ran && glob->BitBtnRUN->isEnabled()) {
                ran = true;
                caption = glob->windowTitle();
                QTimer::singleShot(0, glob->BitBtnRUN, [glob] { glob->BitBtnRUN->click(); });
            }
        } else if (auto *log = qobject_cast<TFormLog *>(modal)) {
            protocol = log->LogMemo->toPlainText();
            log->reject();
        }
    }
    QTimer timer_;
    int ticks_ = 0;
};

class PreparedJobWindowTest : public GlobalCorrectionServerTest {};

} // namespace

TEST_F(PreparedJobWindowTest, TheDepartmentJobRunsOverTheRecordWithItsChange) {
    start();
    state_.CurrentPane = kRightPane;
    state_.Pane(kRightPane).DbName = "VUZ";
    const int mfn = addRecord("VUZ", {{920, "DISC"}, {3, "^AФизика^0F-7"}, {5, "ПИ"}});
    const int other = addRecord("VUZ", {{920, "DISC"}, {3, "^AХимия^0C-2"}, {5, "ПИ"}});
    TBatchState batch;
    batch.CurrentJobName = "earlier.gbl";
    TFormGlobMy form(state_, batch);
    const QString caption = form.windowTitle();
    TPreparedJobWindow window(form, batch, nullptr);
    window.ClearCurrentJob();
    EXPECT_TRUE(batch.CurrentJobName.empty());

    PreparedRunDriver driver;
    EXPECT_EQ(window.RunPreparedJob("RepMark1.gbl", mfn, "^AПИ^BВМ^CH^XI^YF-7"), 1);
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(driver.caption, caption + QStringLiteral(" RepMark1.gbl"));
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_TRUE(driver.protocol.startsWith(driver.caption)) << driver.protocol.toStdString();
    EXPECT_EQ(fieldTexts("VUZ", mfn, 5), std::vector<std::string>{"ВМ"});
    EXPECT_TRUE(fieldTexts("VUZ", mfn, 991).empty());
    EXPECT_EQ(fieldTexts("VUZ", other, 5), std::vector<std::string>{"ПИ"})
        << "the job runs over the one record only";
}
