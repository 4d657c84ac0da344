// Closing the main window: the changed settings go back with "8", then the
// client unregisters with "B"; while a request runs the window stays open.
#include "MainWindowFixture.h"

#include "common/ClientConfig.h"
#include "server/Commands.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

using ShutdownTest = MainWindowTest;

// The lines of the "8" text after the start-up's "FIO=" line, with the sample's settings.
const QString kSettingsLines =
    "[PRIVATE] | ShowNoCurrentSem=0 | VidInKKO=1 | FOInKKO=1 | SemInKKO=1 | SpecInKKO=1 | "
    "NaprInKKO= | FakInKKO=1 | PrModeCalcKKO=1 | PrAskCalcKKO=0 | SaveFormReportHeight=585 | "
    "SavePanelSortWidth=200 | AddDbnListName= | AnalogElRes=1 | RecUpdifBatch=1 | "
    "FIO=LIBRARIAN | DBN=KVCAT | [WS] | Userable=1 | Deleteable=1 | Clearable=1 | "
    "KBVirtual1=1 | KBVirtual2=1 | DISPLAYABLE=1 | WSMNUABLE=1 | DISPLAYPanelHeight=200 | "
    "WsFormHEIGHT=620 | WsFormWidth=900";

} // namespace

TEST_F(ShutdownTest, SendsTheChangedSettingsThenUnregisters) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    ASSERT_TRUE(form_->Started());
    form_->close();
    EXPECT_FALSE(form_->isVisible());

    // Nothing resized: no pane sizes; the start-up's line first.
    EXPECT_EQ(loggedRequests("8"), QStringList{"8 FIO=LIBRARIAN | " + kSettingsLines});
    EXPECT_EQ(loggedRequests("B"), QStringList{"B LIBRARIAN"});
    const QStringList log = server_->logText().split(u'\n');
    qsizetype save = -1, unregister = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].section(u' ', 1).startsWith("8 "))
            save = i;
        if (log[i].section(u' ', 1).startsWith("B "))
            unregister = i;
    }
    EXPECT_LT(save, unregister);
    // The values sent are in the workstation ini too.
    EXPECT_EQ(WorkstationIni().ReadString("PRIVATE", "FIO", ""), "LIBRARIAN");
    EXPECT_EQ(WorkstationIni().ReadString("WS", "WsFormHEIGHT", ""), "620");
}

TEST_F(ShutdownTest, ResizedPanesAreSent) {
    data_.setIni("MAIN", "Scalable", "0");
    data_.setIni("PRIVATE", "SaveMainPanelHeight", "300");
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(form_->width() + 60, form_->height());
    QCoreApplication::processEvents();
    form_->close();
    const QStringList sent = loggedRequests("8");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("| SaveMainPanelWidth=")));
    EXPECT_FALSE(sent[0].contains(QStringLiteral("SaveMainPanelHeight=")));
}

TEST_F(ShutdownTest, ClosingIsRefusedWhileARequestRuns) {
    start();
    ASSERT_TRUE(form_->Started());
    // A request to a slow peer runs while the user closes the window.
    const TAnotherRequestRun waited = runWhileAnotherRequestWaits(50, [this] { form_->close(); });
    EXPECT_TRUE(form_->isVisible());
    // Neither "8" nor "B" went out; the lines wait in the list for the next attempt.
    EXPECT_EQ(waited.peerRequests, 1);
    EXPECT_EQ(form_->State().ChangedSettings[1], "[PRIVATE]");
}
