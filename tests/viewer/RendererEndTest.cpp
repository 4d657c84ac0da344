// Renderer processes die in the field (memory, a driver, a killed process) and
// may fail to start. A web view whose renderer ended says so over its page
// area; every command of its window then shows its page with a new renderer,
// and the window closes and goes without a crash.
#include "tests/support/ChildTests.h"
#include "tests/support/RendererWatch.h"
#include "tests/support/Screenshots.h"
#include "tests/viewer/NavigatorFixture.h"
#include "tests/viewer/PageScript.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/NavigatorSettings.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/NavigatorEntry.h"
#include "viewer/ui/RecordViewerEntry.h"
#include "viewer/ui/ViewerBrowser.h"
#include "viewer/ui/WebNavigatorForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace {

// While a test ends renderers on purpose, their ends fail no test.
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

// Kills the view's renderer and waits until the view says so; the dead renderer's pid.
qint64 killAndWait(QWebEngineView *view) {
    const qint64 pid = view->page()->renderProcessPid();
    EXPECT_TRUE(killRenderer(view->page())) << "no renderer to kill";
    EXPECT_TRUE(endLineShown(view)) << "the view does not say that its renderer ended";
    return pid;
}

QString bodyHtml(QWebEngineView *view) {
    return runPageScript(view, QStringLiteral("document.body ? document.body.innerHTML : ''"))
        .toString();
}

// Whether the view shows a page holding the text, drawn by a live renderer
// other than the dead one.
bool shownByNewRenderer(
    QWebEngineView *view, qint64 dead, const QString &text,
    const std::function<bool()> &done = [] { return true; }) {
    return QTest::qWaitFor(
        [&] {
            const qint64 pid = view->page()->renderProcessPid();
            return done() && pid > 0 && pid != dead && !endLine(view)->isVisible() &&
                   bodyHtml(view).contains(text);
        },
        60000);
}

// The web engine's zygote processes of this process: Debian's Qt starts each
// renderer as a child of one, under the same command line.
std::vector<pid_t> zygotes() {
    std::vector<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The fields after the command's name in parentheses: state, then parent.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == getpid() &&
            command.readAll().contains("--type=zygote"))
            found.push_back(pid);
    }
    return found;
}

const char *const kFirstRecord = "Математический анализ";
const char *const kSecondRecord = "Сборник задач";

class RendererEndNavigator : public NavigatorServerTest {
protected:
    void SetUp() override {
        NavigatorServerTest::SetUp();
        startUrl_ = NavigatorSettings().initUrl;
    }
    void TearDown() override {
        delete WebNavigatorForm;
        WebNavigatorForm = nullptr;
        NavigatorSettings().initUrl = startUrl_;
        NavigatorServerTest::TearDown();
    }

    // The program's navigator showing the address.
    TWebNavigatorForm *open(const std::string &address) {
        TWebNavigatorForm *form = CreateWebNavigatorForm(nullptr);
        form->NavigatorMode = 2;
        form->StartUrl = address;
        form->LastUrl.clear();
        form->show();
        return form;
    }
    bool shows(TWebNavigatorForm *form, const char *text, qint64 dead = 0) {
        return shownByNewRenderer(form->WebBrowser1, dead, QString::fromUtf8(text), [form] {
            return !form->Busy() && form->PagesLoaded() >= form->PagesShown();
        });
    }

    std::string startUrl_;
};

// Refresh, Back, and "Выход" with the main window's button to open it again:
// each asks the server for its page and shows it with a new renderer.
TEST_F(RendererEndNavigator, EveryCommandShowsItsPageWithANewRendererAfterADeath) {
    ExpectedRendererEnds expected;
    // Stacked with RELOAD=1, the first page is asked for again when Back returns to it.
    const std::string first = "KVORN:1,,KVCAT,webfull,@1?RELOAD=1";
    NavigatorSettings().initUrl = first;
    TWebNavigatorForm *form = open(first);
    ASSERT_TRUE(shows(form, kFirstRecord));
    form->NavigateWithPost("KVORN:1,,KVCAT,webfull,@2");
    ASSERT_TRUE(shows(form, kSecondRecord));

    {
        SCOPED_TRACE("Refresh");
        const qint64 dead = killAndWait(form->WebBrowser1);
        const int requests = queries();
        form->RefreshToolButton->click();
        EXPECT_TRUE(shows(form, kSecondRecord, dead));
        EXPECT_GT(queries(), requests);
    }
    {
        // At once after the kill, before the browser knows: the page's answer
        // is awaited until the renderer's end is known.
        SCOPED_TRACE("Back");
        const qint64 dead = form->WebBrowser1->page()->renderProcessPid();
        ASSERT_TRUE(killRenderer(form->WebBrowser1->page()));
        const int requests = queries();
        form->BackToolButton->click();
        EXPECT_TRUE(shows(form, kFirstRecord, dead));
        EXPECT_GT(queries(), requests);
        EXPECT_EQ(form->StackPosition(), 0);
    }
    SCOPED_TRACE("opened again");
    const qint64 dead = killAndWait(form->WebBrowser1);
    form->CancelBitBtn->click();
    ASSERT_FALSE(form->isVisible());
    const int requests = queries();
    bool shown = false;
    QTimer::singleShot(0, form, [&] {
        shown = shows(form, kFirstRecord, dead);
        // Dead again, the window closes and goes.
        killAndWait(form->WebBrowser1);
        form->CancelBitBtn->click();
    });
    OpenWebNavigator(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_GT(queries(), requests);
    EXPECT_EQ(form->Stack().size(), 1u);
    EXPECT_FALSE(form->ForwardToolButton->isEnabled());
}

// Shown again where it was (the caller keeps LastUrl), the window shows its
// page anew when that page has lost its renderer.
TEST_F(RendererEndNavigator, ShownAgainWhereItWasItShowsItsPageAnew) {
    ExpectedRendererEnds expected;
    TWebNavigatorForm *form = open("KVORN:1,,KVCAT,webfull,@2");
    ASSERT_TRUE(shows(form, kSecondRecord));
    const qint64 dead = killAndWait(form->WebBrowser1);
    form->CancelBitBtn->click();
    form->StartUrl = form->LastUrl;
    form->show();
    EXPECT_TRUE(shows(form, kSecondRecord, dead));
    EXPECT_EQ(form->Stack().size(), 1u);
}

// A window that goes while a command waits for its page's answer runs
// nothing more: the browser answers the waiting scripts as the page goes.
TEST_F(RendererEndNavigator, AWindowDeletedWhileACommandWaitsRunsNothingMore) {
    TWebNavigatorForm *form = open("KVORN:1,,KVCAT,webfull,@1");
    ASSERT_TRUE(shows(form, kFirstRecord));
    const int requests = queries();
    form->RefreshToolButtonClick();
    delete WebNavigatorForm;
    WebNavigatorForm = nullptr;
    QTest::qWait(1000);
    EXPECT_EQ(queries(), requests);
}

// A page whose script never ends holds its renderer, which then answers no
// script of the navigator: its commands go on after a few seconds.
TEST_F(RendererEndNavigator, AHungPageStillObeysTheCommands) {
    TWebNavigatorForm *form = open("KVORN:1,,KVCAT,webfull,@1");
    ASSERT_TRUE(shows(form, kFirstRecord));
    const qint64 hung = form->WebBrowser1->page()->renderProcessPid();
    form->WebBrowser1->page()->runJavaScript(
        QStringLiteral("setTimeout(function () { for (;;) {} }, 0)"));
    QTest::qWait(300);
    const int requests = queries();
    form->RefreshToolButton->click();
    EXPECT_TRUE(shows(form, kFirstRecord, hung));
    EXPECT_GT(queries(), requests);
}

// With its zygote gone, no renderer of the process can start again, so the
// test runs in a process of its own: the test binary itself, with only this
// test and a mark in its environment.
TEST_F(RendererEndNavigator, ARendererThatCannotStartIsSaidAndTheWindowGoes) {
    const QByteArray mark = "KV_RENDERER_CANNOT_START";
    if (!qEnvironmentVariableIsSet(mark.constData())) {
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(mark), QStringLiteral("1"));
        const QString failed = RunTestsInChild(
            QStringLiteral("%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                        QString::fromLatin1(test->name())),
            environment);
        EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
        return;
    }
    ExpectedRendererEnds expected;
    TWebNavigatorForm *form = open("KVORN:1,,KVCAT,webfull,@1");
    ASSERT_TRUE(shows(form, kFirstRecord));
    // The renderer, then the zygotes: the next page's renderer cannot start.
    killAndWait(form->WebBrowser1);
    int ends = 0;
    QObject::connect(form->WebBrowser1->page(), &QWebEnginePage::renderProcessTerminated, form,
                     [&ends] { ++ends; });
    const std::vector<pid_t> found = zygotes();
    ASSERT_FALSE(found.empty());
    for (const pid_t zygote : found)
        ::kill(zygote, SIGKILL);
    // Each Refresh asks for its page and says that its renderer did not start.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const int requests = queries();
        const int ended = ends;
        form->RefreshToolButton->click();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return queries() > requests && ends > ended && !form->Busy() &&
                       endLine(form->WebBrowser1)->isVisible();
            },
            30000))
            << "requests " << queries() - requests << ", renderer ends " << ends - ended
            << ", busy " << form->Busy();
        EXPECT_TRUE(endLine(form->WebBrowser1)->text().contains(QStringLiteral("не запустился")))
            << endLine(form->WebBrowser1)->text().toStdString();
    }
    form->grab().save(ScreenshotPath(QStringLiteral("navigator-renderer-not-started.png")));
    // Closed and gone while the ends are still expected.
    form->close();
    delete WebNavigatorForm;
    WebNavigatorForm = nullptr;
}

// The record viewer: its next record and its opening again show their pages
// with a new renderer.
class RendererEndViewer : public ViewerServerTest {
protected:
    void TearDown() override {
        delete FormForEntryMemo;
        ViewerServerTest::TearDown();
    }
};

TEST_F(RendererEndViewer, TheNextRecordAndTheViewerOpenedAgainShowWithANewRenderer) {
    ExpectedRendererEnds expected;
    TViewerInput in = input(1);
    in.Mfns = mfnList({1, 2});
    TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, in);
    viewer->FormatComboBox->setCurrentIndex(0); // the full description as a page
    TViewerBrowser *browser = viewer->DisplayWebBrowser;
    const auto loaded = [browser] { return browser->PagesLoaded() >= browser->PagesShown(); };
    ASSERT_TRUE(shownByNewRenderer(browser, 0, QString::fromUtf8(kFirstRecord), loaded));

    qint64 dead = killAndWait(browser);
    int requests = queries();
    viewer->NextRecordBitBtn->click();
    EXPECT_TRUE(shownByNewRenderer(browser, dead, QString::fromUtf8(kSecondRecord), loaded));
    EXPECT_GT(queries(), requests);

    dead = killAndWait(browser);
    viewer->CancelBitBtn->click();
    requests = queries();
    viewer = ShowRecordViewer(nullptr, in);
    viewer->FormatComboBox->setCurrentIndex(0);
    EXPECT_TRUE(shownByNewRenderer(browser, dead, QString::fromUtf8(kFirstRecord), loaded));
    EXPECT_GT(queries(), requests);
}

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

} // namespace
