#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "tests/support/OtherButtonPress.h"
#include "tests/viewer/NavigatorFixture.h"
#include "tests/viewer/PageScript.h"
#include "viewer/NavigatorSettings.h"
#include "viewer/ui/FullTextForm.h"
#include "viewer/ui/NavigatorEntry.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/ViewerBrowser.h"
#include "viewer/ui/WebNavigatorForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The browser needs its schemes before the application exists; as root (CI)
// its sandbox must be off, which only the tests do.
void kvTestBeforeApplication() {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    RegisterNavigatorSchemes();
}

namespace {

class NavigatorForm : public NavigatorServerTest {
protected:
    void SetUp() override {
        NavigatorServerTest::SetUp();
        if (HasFatalFailure())
            return;
        plugins_ = NavigatorSettings().pluginLibraries;
        form_ = std::make_unique<TWebNavigatorForm>();
    }
    void TearDown() override {
        if (WebNavigatorForm == form_.get())
            WebNavigatorForm = nullptr;
        form_.reset();
        NavigatorSettings().pluginLibraries = plugins_;
        NavigatorServerTest::TearDown();
    }

    // The script's value; a script that fails gives none.
    QVariant js(const QString &script) { return runPageScript(form_->WebBrowser1, script); }
    QString document() {
        return js(QStringLiteral(
                      "document.documentElement ? document.documentElement.outerHTML : ''"))
            .toString();
    }
    // Waits until the shown document holds the text.
    bool showsText(const QString &text) {
        return QTest::qWaitFor(
            [&] {
                return !form_->Busy() && form_->PagesLoaded() >= form_->PagesShown() &&
                       document().contains(text);
            },
            60000);
    }
    void open(const std::string &address, int mode = 2) {
        form_->NavigatorMode = mode;
        form_->StartUrl = address;
        form_->LastUrl.clear();
        form_->show();
    }

    std::unique_ptr<TWebNavigatorForm> form_;
    TStringList plugins_;
};

TEST_F(NavigatorForm, BackRestoresAPageAndItsTicksWithoutARequest) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")))
        << document().toStdString();
    // The logo and the barcode come from the work folder's cache files.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return js(QStringLiteral("document.images[0].naturalWidth")).toInt() == 16; },
        10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return js(QStringLiteral("document.images[1].naturalWidth")).toInt() > 20; }, 10000));
    EXPECT_EQ(form_->Stack().size(), 1u);

    js(QStringLiteral("document.querySelector('a[href*=\"webrec?\"]').click()"));
    ASSERT_TRUE(showsText(QStringLiteral("class=\"rec\""))) << document().toStdString();
    js(QStringLiteral("document.querySelector('input[value=\"2\"]').checked = true"));
    js(QStringLiteral("document.querySelector('a[href*=\"webfull,@1\"]').click()"));
    ASSERT_TRUE(showsText(QStringLiteral("<h3>Математический анализ</h3>")));
    ASSERT_EQ(form_->Stack().size(), 3u);
    EXPECT_EQ(form_->SelectedValues.IndexOf("2"), 0);

    const int requests = queries();
    const int shown = form_->PagesShown();
    form_->BackToolButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->PagesShown() > shown; }, 10000));
    ASSERT_TRUE(showsText(QStringLiteral("class=\"rec\"")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return js(QStringLiteral("document.querySelector('input[value=\"2\"]').checked"))
                .toBool();
        },
        10000));
    EXPECT_FALSE(
        js(QStringLiteral("document.querySelector('input[value=\"1\"]').checked")).toBool());
    EXPECT_EQ(queries(), requests);
    EXPECT_EQ(form_->StackPosition(), 1);
    EXPECT_TRUE(form_->ForwardToolButton->isEnabled());

    // A new page drops the forward entry; the history keeps every address once.
    js(QStringLiteral("document.querySelector('a[href*=\"webfull,@2\"]').click()"));
    ASSERT_TRUE(showsText(QStringLiteral("<h3>Сборник задач")));
    EXPECT_EQ(form_->Stack().size(), 3u);
    EXPECT_EQ(form_->History().size(), 4u);
    form_->HomeToolButton->click();
    ASSERT_TRUE(showsText(QStringLiteral("Словарь авторов")));
    EXPECT_EQ(form_->StackPosition(), 0);
}

// The window's stack and history are the only way back: a right click on the
// page opens no menu of the browser's own, and when the browser itself goes
// back, reloads or is sent to one of the window's documents, the page, the
// stack and the history stay as they are.
TEST_F(NavigatorForm, TheBrowsersOwnBackAndReloadLeaveTheStackAsItIs) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    js(QStringLiteral("document.querySelector('a[href*=\"webrec?\"]').click()"));
    ASSERT_TRUE(showsText(QStringLiteral("class=\"rec\""))) << document().toStdString();
    ASSERT_EQ(form_->Stack().size(), 2u);
    const auto addresses = [&] {
        std::vector<std::string> list;
        for (const auto &entry : form_->Stack())
            list.push_back(entry.address);
        for (const auto &entry : form_->History())
            list.push_back(entry.address + " " + wideToUtf8(entry.title));
        return list;
    };
    const std::vector<std::string> before = addresses();

    const auto menuShown = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu *>(widget) && widget->isVisible())
                return true;
        return false;
    };
    QWidget *surface = form_->WebBrowser1->focusProxy();
    ASSERT_NE(surface, nullptr);
    const QPoint at(40, 40);
    QTest::mouseMove(surface, at);
    QTest::mouseClick(surface, Qt::RightButton, {}, at);
    EXPECT_FALSE(QTest::qWaitFor(menuShown, 3000));

    const struct {
        const char *name;
        std::function<void()> go;
    } ways[] = {
        {"back", [&] { form_->WebBrowser1->triggerPageAction(QWebEnginePage::Back); }},
        {"reload", [&] { form_->WebBrowser1->triggerPageAction(QWebEnginePage::Reload); }},
        {"address", [&] { js(QStringLiteral("location.href = 'kvorn:~page/1'")); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const int shown = form_->PagesShown();
        way.go();
        QTest::qWait(1500);
        EXPECT_TRUE(showsText(QStringLiteral("class=\"rec\""))) << document().toStdString();
        EXPECT_EQ(form_->PagesShown(), shown);
        EXPECT_EQ(addresses(), before);
        EXPECT_EQ(form_->StackPosition(), 1);
    }
}

// The mouse's back button on the first page: the engine's own history would
// go back to the empty page the view started on; the page stays.
TEST_F(NavigatorForm, TheEnginesBackOnTheFirstPageKeepsThePage) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    form_->WebBrowser1->triggerPageAction(QWebEnginePage::Back);
    QTest::qWait(1500);
    EXPECT_TRUE(showsText(QStringLiteral("Каталог учебной литературы"))) << document().toStdString();
    EXPECT_NE(form_->WebBrowser1->url().toString(), QStringLiteral("about:blank"));
    EXPECT_EQ(form_->StackPosition(), 0);
}

// A form reaches the navigator, with its body, when the user submits it: a
// script's click on its button does not submit it.
TEST_F(NavigatorForm, FormsTheUserSubmitsReachTheNavigator) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    js(QStringLiteral("document.querySelector('input[name=S21STR]').value = 'анализ';"
                      "document.querySelector('input[type=submit]').click()"));
    QTest::qWait(500);
    EXPECT_EQ(form_->Stack().size(), 1u);
    ASSERT_TRUE(clickElement(form_->WebBrowser1, QStringLiteral("input[type=submit]")));
    ASSERT_TRUE(showsText(QStringLiteral("Показаны 1 - 5"))) << document().toStdString();
    EXPECT_EQ(form_->Engine().Values().expression.Text(), "\"K=АНАЛИЗ\"");
    EXPECT_TRUE(form_->Stack().back().post.find("name=\"S21STR\"") != std::string::npos);
}

TEST_F(NavigatorForm, WebPagesGetNoCallbacks) {
    // A page that the navigator did not render: a local file outside the cache.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><a id=x href='KVORN:6,,KVCAT,f?200R21STR=x'>x</a>"
               "<form id=f action='KVORN:6,,KVCAT,f' method=post enctype='multipart/form-data'>"
               "<input name=200R21STR value=y></form></body></html>");
    file.close();
    open("KVORN:0,,KVORNFILE:" + file.fileName().toStdString());
    ASSERT_TRUE(showsText(QStringLiteral("id=\"x\""))) << document().toStdString();
    const int requests = queries();
    js(QStringLiteral("document.getElementById('x').click()"));
    js(QStringLiteral("document.getElementById('f').submit()"));
    js(QStringLiteral("location.href = 'KVORN:6,,KVCAT,f?200R21STR=z'"));
    QTest::qWait(1500);
    EXPECT_EQ(queries(), requests);
    EXPECT_TRUE(msgbox::shown().isEmpty());
    EXPECT_TRUE(form_->Stack().empty());
}

TEST_F(NavigatorForm, PickerHandsBackTheTickedValues) {
    open("KVORN:5,,KVCAT,weblist?LISTNAME=weblist.txt&PATH=10&CHECKNAME=LST", 0);
    ASSERT_TRUE(showsText(QStringLiteral("Электронные ресурсы")));
    js(QStringLiteral("document.querySelectorAll('input')[0].checked = true;"
                      "document.querySelectorAll('input')[2].checked = true"));
    form_->OKBitBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !msgbox::shown().isEmpty(); }, 10000));
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->SelectedValues.Count(), 2);

    form_->AllowMultiple = true;
    form_->ResultFormat = "R, ";
    form_->OKBitBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->isVisible(); }, 10000));
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    ASSERT_EQ(form_->SelectedValues.Count(), 1);
    EXPECT_EQ(form_->SelectedValues[0], "Учебная литература, Периодические издания");

    // Shown again with the same address, the window goes on where it was.
    form_->show();
    EXPECT_EQ(form_->Stack().size(), 1u);
    EXPECT_TRUE(form_->SelectedValues.IsEmpty());
}

// A page's selection boxes are the check boxes whose name holds the check name
// an address gives. A page before any check name keeps the ticks it writes and
// hands back none of its boxes; once it is given, the other boxes keep theirs.
TEST_F(NavigatorForm, OnlyBoxesNamedByTheCheckNameAreSelected) {
    NavigatorSettings().pluginLibraries.Append(cp1251UpperCase(KV_NAVIGATOR_PLUGIN));
    // The plug-in writes the page: a flag the page ticks and a box to choose by.
    const auto pluginPage = [](const std::string &marker, const std::string &extra) {
        return "KVORN:11?USERDLLNAME=" KV_NAVIGATOR_PLUGIN "&USERFUNCTIONNAME=Page&USERDATA="
               "%3Cinput%20type%3Dcheckbox%20name%3DFLAG%20value%3Df%20checked%3E"
               "%3Cinput%20type%3Dcheckbox%20name%3DxSELx%20value%3Db%3E" +
               marker + extra;
    };
    const auto ticked = [&](const char *name) {
        return js(QStringLiteral("document.querySelector('input[name=%1]').checked")
                      .arg(QLatin1String(name)))
            .toBool();
    };

    open(pluginPage("first", ""), 0);
    ASSERT_TRUE(showsText(QStringLiteral("first"))) << document().toStdString();
    EXPECT_TRUE(ticked("FLAG"));
    js(QStringLiteral("document.querySelector('input[name=xSELx]').checked = true"));
    form_->OKBitBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !msgbox::shown().isEmpty(); }, 10000));
    EXPECT_EQ(msgbox::shown().last().text, MessageTable().Message(1252));
    EXPECT_TRUE(form_->isVisible());
    form_->hide();

    open(pluginPage("second", "&CHECKNAME=SEL"), 0);
    ASSERT_TRUE(showsText(QStringLiteral("second"))) << document().toStdString();
    EXPECT_TRUE(ticked("FLAG"));
    EXPECT_FALSE(ticked("xSELx"));
    js(QStringLiteral("document.querySelector('input[name=xSELx]').checked = true"));
    form_->OKBitBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->isVisible(); }, 10000));
    ASSERT_EQ(form_->SelectedValues.Count(), 1);
    EXPECT_EQ(form_->SelectedValues[0], "b");
}

// A picker whose caller keeps the address it was left on goes on there when
// shown again with the same start address; after the main window's refresh it
// starts afresh at that address.
TEST_F(NavigatorForm, AfterTheRefreshAPickerStartsAtItsStartAddress) {
    WebNavigatorForm = form_.get();
    const std::string start = "KVORN:3,10,KVCAT,webstart.htm";
    open(start, 0);
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    js(QStringLiteral("document.querySelector('a[href*=\"webrec?\"]').click()"));
    ASSERT_TRUE(showsText(QStringLiteral("class=\"rec\"")));
    form_->hide();
    form_->StartUrl = start;
    form_->show();
    EXPECT_EQ(form_->Stack().size(), 2u) << "the page it was left on";
    form_->hide();

    EmptyNavigatorStartAddress();
    const int shown = form_->PagesShown();
    form_->StartUrl = start;
    form_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->PagesShown() > shown; }, 10000));
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    EXPECT_EQ(form_->Stack().size(), 1u);
}

// A command that shows no page leaves the page where it is; the next page
// opens at its top, not at the offset of the page before.
TEST_F(NavigatorForm, APageAfterACommandThatShowsNothingOpensAtItsTop) {
    form_->resize(520, 260);
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    js(QStringLiteral("document.body.style.minHeight = '3000px'; window.scrollTo(0, 400)"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return js(QStringLiteral("window.scrollY")).toInt() == 400; }, 5000));
    // Back at the first entry: the command shows nothing.
    form_->NavigateWithPost("KVORN:9,,KVCAT,x?ACTION=2");
    QTest::qWait(300);
    EXPECT_EQ(js(QStringLiteral("window.scrollY")).toInt(), 400);

    const int shown = form_->PagesShown();
    form_->NavigateWithPost("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=40");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->PagesShown() > shown; }, 10000));
    ASSERT_TRUE(showsText(QStringLiteral("class=\"terms\"")));
    ASSERT_GT(js(QStringLiteral("document.documentElement.scrollHeight")).toInt(), 700);
    QTest::qWait(300);
    EXPECT_EQ(js(QStringLiteral("window.scrollY")).toInt(), 0);
    EXPECT_EQ(form_->Stack().size(), 2u);
}

// A page requested again when it is re-shown (RELOAD=1) opens at the offset
// it was left at, not at that of the page just left.
TEST_F(NavigatorForm, APageRequestedAgainFromTheStackOpensWhereItWasLeft) {
    form_->resize(520, 260);
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    const auto scrollY = [&] { return js(QStringLiteral("window.scrollY")).toInt(); };
    const auto scrollTo = [&](int y) {
        js(QStringLiteral("window.scrollTo(0, %1)").arg(y));
        ASSERT_TRUE(QTest::qWaitFor([&] { return scrollY() == y; }, 5000));
    };
    const auto shows = [&](const std::function<void()> &go) {
        const int shown = form_->PagesShown();
        go();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->PagesShown() > shown; }, 10000));
        ASSERT_TRUE(showsText(QStringLiteral("class=\"terms\"")));
    };
    shows([&] { form_->NavigateWithPost("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=40&RELOAD=1"); });
    ASSERT_GT(js(QStringLiteral("document.documentElement.scrollHeight")).toInt(), 700);
    scrollTo(120);
    shows([&] { form_->NavigateWithPost("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=41"); });
    scrollTo(400);
    ASSERT_EQ(form_->Stack().size(), 3u);
    ASSERT_EQ(form_->Stack()[1].reload, 1);

    const int requests = queries();
    shows([&] { form_->BackToolButton->click(); });
    EXPECT_GT(queries(), requests);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollY() == 120; }, 5000)) << scrollY();
    EXPECT_EQ(form_->Stack()[2].scroll, 400);

    // Left from the first page (at its top), Forward brings it back where it was.
    scrollTo(200);
    form_->HomeToolButton->click();
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    shows([&] { form_->ForwardToolButton->click(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollY() == 200; }, 5000)) << scrollY();
    EXPECT_EQ(form_->StackPosition(), 1);
}

// A page the user opens into a frame of the page is not stacked; the same
// link aimed at the page itself is.
TEST_F(NavigatorForm, APageOpenedIntoAFrameIsNotStacked) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    const auto clickLink = [&](const QString &target) {
        js(QStringLiteral("var f = document.createElement('iframe'); f.name = 'fr';"
                          "document.body.insertBefore(f, document.body.firstChild);"
                          "var a = document.createElement('a'); a.id = 'go'; a.target = '%1';"
                          "a.href = 'KVORN:1,,KVCAT,webfull,@1'; a.textContent = 'GO';"
                          "a.style.fontSize = '40px';"
                          "document.body.insertBefore(a, document.body.firstChild); 1")
               .arg(target));
        const int shown = form_->PagesShown();
        ASSERT_TRUE(clickElement(form_->WebBrowser1, QStringLiteral("#go")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->PagesShown() > shown; }, 20000));
        ASSERT_TRUE(showsText(QStringLiteral("<h3>")));
    };
    clickLink(QStringLiteral("fr"));
    EXPECT_EQ(form_->Stack().size(), 1u);
    EXPECT_EQ(form_->History().size(), 1u);
    clickLink(QStringLiteral("_self"));
    EXPECT_EQ(form_->Stack().size(), 2u);
}

// A web page the user opens into a frame of the page loads there: the page
// around it stays and nothing is stacked. What that page then asks of the
// navigator is refused.
TEST_F(NavigatorForm, AWebPageOpenedIntoAFrameLoadsThere) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    const QString framed = QStringLiteral(
        "data:text/html,<p>in the frame</p><script>"
        "parent.postMessage(document.querySelector('p').textContent, '*');"
        "setTimeout(function () { location.href = 'KVORN:1,,KVCAT,webfull,@1'; }, 100);"
        "</script>");
    js(QStringLiteral("window.addEventListener('message', function (e) { window.got = e.data; });"
                      "var f = document.createElement('iframe'); f.name = 'fr';"
                      "document.body.insertBefore(f, document.body.firstChild);"
                      "var a = document.createElement('a'); a.id = 'go'; a.target = 'fr';"
                      "a.href = %1; a.textContent = 'GO'; a.style.fontSize = '40px';"
                      "document.body.insertBefore(a, document.body.firstChild); 1")
           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{framed})
                                      .toJson(QJsonDocument::Compact)
                                      .chopped(1)
                                      .mid(1))));
    const int requests = queries();
    ASSERT_TRUE(clickElement(form_->WebBrowser1, QStringLiteral("#go")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return js(QStringLiteral("window.got")).toString() == u"in the frame"; }, 10000))
        << document().toStdString();
    QTest::qWait(1000);
    EXPECT_TRUE(document().contains(QStringLiteral("id=\"go\"")));
    EXPECT_EQ(form_->WebBrowser1->url().scheme(), kKvornScheme);
    EXPECT_EQ(queries(), requests);
    EXPECT_EQ(form_->Stack().size(), 1u);
    EXPECT_EQ(form_->StartUrl, "KVORN:3,10,KVCAT,webstart.htm");
}

// Shown again with no start address and none kept, the window goes on where
// it was, as with any address it was left on.
TEST_F(NavigatorForm, ShownAgainWithNoAddressItGoesOnWhereItWas) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    form_->NavigateWithPost("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=10");
    ASSERT_TRUE(showsText(QStringLiteral("class=\"terms\"")));
    form_->hide();
    form_->StartUrl.clear();
    form_->LastUrl.clear();
    form_->show();
    EXPECT_EQ(form_->Stack().size(), 2u);
    EXPECT_EQ(form_->History().size(), 2u);
    EXPECT_TRUE(form_->BackToolButton->isEnabled());
    EXPECT_TRUE(showsText(QStringLiteral("class=\"terms\"")));
}

// The status bar's icon tells the navigator's own addresses from others: the
// link under the mouse, or without one the page shown. A line of the history
// list has its title as its hint only when the list cuts the title.
TEST_F(NavigatorForm, StatusIconAndHistoryHintsSayWhatIsCut) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    const int size = form_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, form_.get());
    const auto icon = [&](QStyle::StandardPixmap kind) {
        return form_->style()->standardIcon(kind).pixmap(size).toImage();
    };
    ASSERT_NE(icon(QStyle::SP_FileIcon), icon(QStyle::SP_DriveNetIcon));
    const auto statusIcon = [&] { return form_->StatusBarIcon->pixmap().toImage(); };
    EXPECT_EQ(statusIcon(), icon(QStyle::SP_FileIcon));
    QWebEnginePage *page = form_->WebBrowser1->page();
    emit page->linkHovered(QStringLiteral("https://library.example/"));
    EXPECT_EQ(form_->StatusBar1->text(), u"https://library.example/");
    EXPECT_EQ(statusIcon(), icon(QStyle::SP_DriveNetIcon));
    emit page->linkHovered(QStringLiteral("kvorn:4,,KVCAT,webdict"));
    EXPECT_EQ(statusIcon(), icon(QStyle::SP_FileIcon));
    emit page->linkHovered(QStringLiteral("https://library.example/"));
    emit page->linkHovered({});
    EXPECT_EQ(statusIcon(), icon(QStyle::SP_FileIcon));

    form_->NavigateWithPost("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=10");
    ASSERT_TRUE(showsText(QStringLiteral("class=\"terms\"")));
    form_->HistoryToolButton->click();
    ASSERT_TRUE(form_->HistoryPanel->isVisible());
    form_->Splitter1->setSizes({150, 700});
    QListWidget *list = form_->HistoryListBox;
    ASSERT_EQ(list->count(), 2);
    QWidget *viewport = list->viewport();
    const auto hintOver = [&](int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        return list->toolTip();
    };
    EXPECT_EQ(hintOver(0), u"Каталог учебной литературы");
    EXPECT_EQ(hintOver(1), QString()) << list->item(1)->text().toStdString();
    EXPECT_TRUE(list->item(0)->toolTip().isEmpty());
}

// A left double click on the tool bar deletes the work folder's cache files;
// a right or middle one deletes nothing.
TEST_F(NavigatorForm, OnlyALeftDoubleClickOnTheToolBarCleansTheCache) {
    const QString cached = work_.filePath(QStringLiteral("@KVORN_10_KVCAT_logo.gif"));
    QFile file(cached);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QToolBar *bar = form_->ToolBar1;
    const QPoint at(bar->width() - 2, bar->height() / 2);
    const auto doubleClick = [&](Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, bar->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    };
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        doubleClick(button);
        EXPECT_TRUE(QFile::exists(cached)) << button;
    }
    doubleClick(Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(cached));
}

// The history opens an entry chosen with the keys as it opens a clicked one;
// a click opens it once.
TEST_F(NavigatorForm, TheHistoryOpensAnEntryChosenWithTheKeys) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    form_->NavigateWithPost("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=10");
    ASSERT_TRUE(showsText(QStringLiteral("class=\"terms\"")));
    form_->HistoryToolButton->click();
    QListWidget *list = form_->HistoryListBox;
    ASSERT_EQ(list->count(), 2);
    const int current = list->currentRow();
    ASSERT_GE(current, 0);
    const int other = 1 - current;

    int shown = form_->PagesShown();
    QTest::keyClick(list, other > current ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->PagesShown() > shown; }, 10000));
    EXPECT_TRUE(showsText(other == 0 ? QStringLiteral("Каталог учебной литературы")
                                     : QStringLiteral("class=\"terms\"")));
    EXPECT_EQ(list->currentRow(), other);

    shown = form_->PagesShown();
    const QRect row = list->visualItemRect(list->item(current));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->PagesShown() > shown; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(form_->PagesShown(), shown + 1);
    EXPECT_EQ(list->currentRow(), current);
}

// Only the left button chooses a history entry: a right or middle press on
// another entry leaves the one that Delete takes.
TEST_F(NavigatorForm, ARightOrMiddlePressChoosesNoHistoryEntry) {
    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    form_->NavigateWithPost("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=10");
    ASSERT_TRUE(showsText(QStringLiteral("class=\"terms\"")));
    form_->HistoryToolButton->click();
    QListWidget *list = form_->HistoryListBox;
    ASSERT_EQ(list->count(), 2);
    const QModelIndex current = list->currentIndex();
    ASSERT_TRUE(current.isValid());
    ExpectOtherButtonsMoveNoItem(list, current, list->model()->index(1 - current.row(), 0));
}

// Enter has no command in the navigator: pressed on the history list or on
// the page, it neither hands back the picker's selection nor closes the window.
TEST_F(NavigatorForm, EnterOnTheHistoryOrThePageHandsBackNothing) {
    msgbox::resetForTest();
    open("KVORN:5,,KVCAT,weblist?LISTNAME=weblist.txt&PATH=10&CHECKNAME=LST", 0);
    ASSERT_TRUE(showsText(QStringLiteral("Электронные ресурсы")));
    js(QStringLiteral("document.querySelectorAll('input')[0].checked = true"));
    form_->HistoryToolButton->click();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form_.get(); }, 5000));
    QWidget *page = form_->WebBrowser1->focusProxy();
    ASSERT_NE(page, nullptr);
    for (QWidget *widget : std::initializer_list<QWidget *>{form_->HistoryListBox, page}) {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::qWait(500);
        EXPECT_TRUE(form_->isVisible()) << widget->metaObject()->className();
        EXPECT_TRUE(msgbox::shown().isEmpty()) << widget->metaObject()->className();
        if (!form_->isVisible())
            form_->show();
    }
    // OK still hands back the ticked value.
    form_->OKBitBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->isVisible(); }, 10000));
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(form_->SelectedValues.Count(), 1);
    msgbox::resetForTest();
}

// A page from elsewhere that takes its time: the browser shows the hourglass
// from the moment it is sent there until the page has come (or turned out to
// be a download), or the user has stopped it or closed the window; then the
// cursor is the page's again.
TEST_F(NavigatorForm, TheBrowserShowsTheHourglassWhileAPageLoads) {
    // A local web server that answers only when told to.
    std::vector<std::pair<QTcpSocket *, QByteArray>> requests;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            requests.emplace_back(socket, QByteArray());
            QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
                for (auto &request : requests)
                    if (request.first == socket)
                        request.second += socket->readAll();
            });
        }
    });
    const auto asked = [&](const QByteArray &path) -> QTcpSocket * {
        for (const auto &request : requests)
            if (request.second.startsWith("GET /" + path + " "))
                return request.first;
        return nullptr;
    };
    const std::string site = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/";
    const auto hourglass = [&] {
        // The page area is the view's child: it shows the view's cursor.
        return form_->WebBrowser1->cursor().shape() == Qt::WaitCursor &&
               form_->WebBrowser1->focusProxy()->cursor().shape() == Qt::WaitCursor;
    };

    open("KVORN:3,10,KVCAT,webstart.htm");
    ASSERT_TRUE(showsText(QStringLiteral("Каталог учебной литературы")));
    EXPECT_FALSE(hourglass());
    const struct {
        const char *path;
        bool byCommand; // sent there by a "KVORN:0" address, or directly
        std::function<void(QTcpSocket *)> end;
    } cases[] = {
        {"late", true,
         [&](QTcpSocket *socket) {
             socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>came late</p>");
             socket->disconnectFromHost();
             EXPECT_TRUE(showsText(QStringLiteral("came late"))) << document().toStdString();
         }},
        {"download", false,
         [&](QTcpSocket *socket) {
             socket->write("HTTP/1.0 200 OK\r\n"
                           "Content-Type: application/octet-stream\r\n"
                           "Content-Disposition: attachment; filename=x.bin\r\n\r\nabc");
             socket->disconnectFromHost();
         }},
        {"stopped", false, [&](QTcpSocket *) { form_->StopToolButton->click(); }},
        {"closed", false,
         [&](QTcpSocket *) {
             form_->CancelBitBtn->click();
             EXPECT_FALSE(form_->isVisible());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const std::string address = site + c.path;
        form_->NavigateWithPost(c.byCommand ? "KVORN:0,," + address : address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked(c.path) != nullptr; }, 30000));
        EXPECT_TRUE(hourglass());
        QTest::qWait(300);
        EXPECT_TRUE(hourglass()) << "while the page does not come";
        c.end(asked(c.path));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !hourglass(); }, 30000));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// A web view makes its drawing surface at its first load. Made while a modal
// window shows, the system builds that window anew, no longer modal: the
// windows behind it take clicks, and a second click on the main window's
// navigator button runs the navigator's dialog inside itself. The program's
// web views have their surface before their windows first show.
TEST(WebViews, HaveTheirDrawingSurfaceBeforeTheirWindowShows) {
    TWebNavigatorForm navigator;
    EXPECT_NE(navigator.WebBrowser1->focusProxy(), nullptr);
    TViewerBrowser viewer;
    EXPECT_NE(viewer.focusProxy(), nullptr);
}

TEST(FullText, FindGoesForwardWithCase) {
    msgbox::resetForTest();
    TFullTextForm form;
    form.RichEdit1->setPlainText(QStringLiteral("Первая строка\nвторая Строка\nтретья строка"));
    form.show();
    form.FindButton->click();
    form.FindEdit->setText(QStringLiteral("строка"));
    const struct {
        int start;
        int found; // -1: message 160
    } steps[] = {{0, 7}, {-1, 35}, {-1, -1}};
    for (const auto &step : steps) {
        if (step.start >= 0) {
            QTextCursor cursor = form.RichEdit1->textCursor();
            cursor.setPosition(step.start);
            form.RichEdit1->setTextCursor(cursor);
        }
        const auto before = msgbox::shown().size();
        form.FindNextButton->click();
        if (step.found < 0) {
            EXPECT_EQ(msgbox::shown().size(), before + 1);
        } else {
            EXPECT_EQ(form.RichEdit1->textCursor().selectionStart(), step.found);
            EXPECT_EQ(form.RichEdit1->textCursor().selectedText(), u"строка");
        }
    }
    // Text only before the cursor, or differing in case, is not found.
    form.FindEdit->setText(QStringLiteral("Первая"));
    form.FindNextButton->click();
    form.FindEdit->setText(QStringLiteral("ТРЕТЬЯ"));
    form.FindNextButton->click();
    EXPECT_EQ(msgbox::shown().size(), 3);
    msgbox::resetForTest();
}

} // namespace

// Qt WebEngine 6.4 as Debian builds it deletes some of its own objects through
// a base type of another size; AddressSanitizer would stop every browser test
// on that report from inside the library.
extern "C" const char *__asan_default_options() {
    return "new_delete_type_mismatch=0";
}

// Qt WebEngine and fontconfig keep objects for the life of the process that
// they never free; only their own allocations are suppressed.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
