// The operative statistics: the page of the server's statistics format in its
// window, the parameters of a "#" setting, and a format the server lacks.
#include "common/MessageBox.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/ui/FormLookRead.h"
#include "viewer/ui/OperstatForm.h"
#include "viewer/ui/ViewerBrowser.h"
#include "tests/support/Screenshots.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class OperStat : public ViewerServerTest {
protected:
    void TearDown() override {
        delete OperstatForm;
        OperstatForm = nullptr;
        ViewerServerTest::TearDown();
    }
    TOperStatCommand command(const std::string &setting, const std::string &database) {
        TOperStatCommand c;
        c.Setting = [setting] { return setting; };
        c.CurrentDatabase = [database] { return database; };
        c.EditParameters = [this](const std::string &worksheet, const std::string &db,
                                  const QString &, std::string &value) {
            asked.push_back(worksheet + "|" + db);
            value = parameters;
            return answerOk;
        };
        return c;
    }
    static QString pageText() {
        QString text;
        bool done = false;
        OperstatForm->OperstatWebBrowser->page()->toPlainText([&](const QString &t) {
            text = t;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return text;
    }
    std::vector<std::string> asked;
    std::string parameters;
    bool answerOk = true;
};

} // namespace

TEST_F(OperStat, ThePageOfTheServersFormatShowsInItsWindow) {
    command("OperStat", "VUZ").Show();
    ASSERT_NE(OperstatForm, nullptr);
    EXPECT_TRUE(OperstatForm->isVisible());
    EXPECT_TRUE(OperstatForm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(OperstatForm->RefreshBitBtn->isVisible());
    EXPECT_FALSE(OperstatForm->PrintBitBtn->isVisible());
    EXPECT_TRUE(asked.empty());
    ASSERT_TRUE(QTest::qWaitFor([] { return OperstatForm->OperstatWebBrowser->PagesLoaded() > 0; },
                                20000));
    EXPECT_TRUE(pageText().contains(QStringLiteral("Дисциплин")));
    OperstatForm->grab().save(ScreenshotPath(QStringLiteral("operstat.png")));
    OperstatForm->ExitBitBtn->click();
    EXPECT_FALSE(OperstatForm->isVisible());
}

TEST_F(OperStat, ParametersOfAHashSettingAndAFormatTheServerLacks) {
    msgbox::resetForTest();
    // Cancelling the parameters sends nothing and shows no window.
    answerOk = false;
    command("#Stat", "VUZ").Show();
    EXPECT_EQ(asked, std::vector<std::string>{"#Stat.wss|VUZ"});
    EXPECT_EQ(OperstatForm, nullptr);
    // After OK the "#" stays in the format's name too; the server has no such
    // format: the error box names it, and the window still shows.
    answerOk = true;
    parameters = "^AДата^B2024";
    msgbox::setNextAnswer(msgbox::Ok);
    command("#Stat", "VUZ").Show();
    ASSERT_NE(OperstatForm, nullptr);
    EXPECT_TRUE(OperstatForm->isVisible());
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.endsWith(QStringLiteral(" #Stat в БД: VUZ")))
        << msgbox::shown()[0].text.toStdString();
    // Nothing at all for an empty setting.
    asked.clear();
    command("", "VUZ").Show();
    EXPECT_TRUE(asked.empty());

    const TStringList record = OperStatRecord("^AДата^B2024");
    EXPECT_EQ(record[FindFieldOccurrence(record, 991, 1) + 3], "^AДата^B2024");
    EXPECT_EQ(FindFieldOccurrence(OperStatRecord(""), 991, 1), -1);
}

// The statistics window and the second viewer have no Cancel button: Esc, on
// the window or on one of its controls, leaves them open; the close box
// still closes them.
TEST(ViewerWindowsWithoutCancel, EscapeLeavesThemOpen) {
    TOperstatForm statistics;
    TFormLookRead second;
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
    } cases[] = {
        {"statistics, window", &statistics, &statistics},
        {"statistics, exit button", &statistics, statistics.ExitBitBtn},
        {"second viewer, window", &second, &second},
        {"second viewer, panel", &second, second.Panel1},
    };
    for (const auto &c : cases) {
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window)) << c.name;
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_TRUE(c.window->isVisible()) << c.name;
        c.window->close();
        EXPECT_FALSE(c.window->isVisible()) << c.name;
    }
}
