// The Service menu: the entries it offers, the log launcher's checks and the
// refresh that empties the file cache and reopens the panes.
#include "MainWindowFixture.h"

#include "common/ClientConfig.h"
#include "common/MessageBox.h"
#include "server/ServerFiles.h"

#include <QAction>
#include <QMenu>

namespace {

class ServiceMenu : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        msgbox::resetForTest();
    }
};

} // namespace

TEST_F(ServiceMenu, OffersOnlyTheCommandsWhoseWindowsExist) {
    start();
    QStringList offered;
    for (QAction *item : form_->MainMemuService->actions())
        if (item->isVisible() && !item->isSeparator())
            offered.append(item->objectName());
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("MenuServOut"), QStringLiteral("MenuServGlob"),
                           QStringLiteral("MenuServSetPriv"), QStringLiteral("MenuServReport"),
                           QStringLiteral("MenuServLog"), QStringLiteral("MenuServAnalog"),
                           QStringLiteral("MenuServElectro")}));
}

TEST_F(ServiceMenu, LogViewRefusesAMissingLogFile) {
    data_.setIni(QStringLiteral("Main"), QStringLiteral("LogFile"), QStringLiteral("NoSuchLog"));
    start();
    form_->MenuServLog->trigger();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown().first().text.endsWith(QStringLiteral("NoSuchLog")));
    EXPECT_EQ(msgbox::shown().first().icon, msgbox::Warning);
}

TEST_F(ServiceMenu, RefreshReadsServerFilesAgainAndReopensThePanes) {
    start();
    TStringList lines;
    const int before = loggedRequests("L").size();
    GetServerTextFile("10", "KVCAT", "fak.mnu", lines);
    GetServerTextFile("10", "KVCAT", "fak.mnu", lines);
    EXPECT_EQ(loggedRequests("L").size(), before + 1);
    const std::string left = form_->State().Pane(kLeftPane).DbName;
    const int opens = loggedRequests("L").size();
    form_->ControlBarMainDblClick();
    // The panes' databases are opened again: their files are read anew.
    EXPECT_GT(loggedRequests("L").size(), opens);
    EXPECT_EQ(form_->State().Pane(kLeftPane).DbName, left);
    const int afterRefresh = loggedRequests("L").size();
    GetServerTextFile("10", "KVCAT", "fak.mnu", lines);
    EXPECT_EQ(loggedRequests("L").size(), afterRefresh + 1);
}
