// Renderer processes die in the field (memory, a driver, a killed process).
// A web view whose renderer died says so over its page area, shows its next
// page with a new renderer, and its window closes and goes without a crash.
#include "tests/support/RendererWatch.h"
#include "tests/viewer/NavigatorFixture.h"
#include "tests/viewer/PageScript.h"
#include "viewer/ui/ViewerBrowser.h"
#include "viewer/ui/WebNavigatorForm.h"

#include <QLabel>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

namespace {

// While a test kills renderers on purpose, their ends fail no test.
struct ExpectedRendererEnds {
    ExpectedRendererEnds() { kvRendererEndExpected = true; }
    ~ExpectedRendererEnds() { kvRendererEndExpected = false; }
};

bool killRenderer(QWebEnginePage *page) {
    const qint64 pid = page->renderProcessPid();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

QLabel *endLine(QWidget *view) {
    return view->findChild<QLabel *>(QStringLiteral("RendererEndLine"));
}

bool endLineShown(QWidget *view) {
    return QTest::qWaitFor([&] { return endLine(view) && endLine(view)->isVisible(); }, 30000);
}

} // namespace

TEST(RendererEnd, TheViewerBrowserSaysSoAndShowsItsNextPage) {
    ExpectedRendererEnds expected;
    auto browser = std::make_unique<TViewerBrowser>();
    browser->resize(400, 300);
    browser->show();
    browser->ShowPage(QStringLiteral("<p>первая</p>"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return browser->PagesShown() == 1 && browser->PagesLoaded() == 1; }, 30000));
    ASSERT_TRUE(killRenderer(browser->page()));
    ASSERT_TRUE(endLineShown(browser.get()));
    EXPECT_TRUE(endLine(browser.get())->text().contains(QStringLiteral("завершился")));
    EXPECT_EQ(endLine(browser.get())->width(), browser->width());

    // A page written while the renderer is dead starts a new one.
    browser->ShowPage(QStringLiteral("<p>вторая</p>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->PagesLoaded() == 2; }, 30000));
    EXPECT_FALSE(endLine(browser.get())->isVisible());
    EXPECT_EQ(runPageScript(browser.get(), QStringLiteral("document.body.innerText")).toString(),
              QStringLiteral("вторая"));

    // Dead again, then destroyed.
    ASSERT_TRUE(killRenderer(browser->page()));
    ASSERT_TRUE(endLineShown(browser.get()));
    browser.reset();
}

class RendererEndNavigator : public NavigatorServerTest {};

TEST_F(RendererEndNavigator, TheNavigatorClosesAndGoesAfterItsRendererDied) {
    ExpectedRendererEnds expected;
    auto form = std::make_unique<TWebNavigatorForm>();
    form->NavigatorMode = 2;
    form->StartUrl = "KVORN:3,10,KVCAT,webstart.htm";
    form->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !form->Busy() && form->PagesShown() >= 1 && form->PagesLoaded() >= 1; },
        60000));
    ASSERT_TRUE(killRenderer(form->WebBrowser1->page()));
    ASSERT_TRUE(endLineShown(form->WebBrowser1));
    form->close();
    form.reset();
}
