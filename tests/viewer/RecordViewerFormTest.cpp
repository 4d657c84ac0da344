// The record viewer's and the second viewer's windows against the test server
// program. With KV_SCREENSHOT_DIR set, the tests also save what the windows
// show there (docs/ holds the ones the README shows).
#include "common/MessageBox.h"
#include "controls/TntRichEditLink.h"
#include "controls/WindowHelpers.h"
#include "server/ServerFiles.h"
#include "tests/support/AnotherRequest.h"
#include "tests/viewer/PageScript.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/NavigatorCache.h"
#include "viewer/ui/DesktopOpen.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/FormLookRead.h"
#include "viewer/ui/FullTextForm.h"
#include "viewer/ui/NavigatorPage.h"
#include "viewer/ui/RecordViewerEntry.h"
#include "viewer/ui/ViewerBrowser.h"
#include "viewer/ui/WebNavigatorForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

QString documentText(QWebEngineView *browser) {
    return runPageScript(browser, QStringLiteral("document.body ? document.body.innerText : ''"))
        .toString();
}

// Saves what a window shows when screenshots are asked for.
void screenshot(QWidget *window, const char *name) {
    const QByteArray folder = qgetenv("KV_SCREENSHOT_DIR");
    QTest::qWait(300);
    const QPixmap shot = window->grab();
    EXPECT_FALSE(shot.isNull());
    if (!folder.isEmpty())
        shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
}

// The viewer's browser alone. A page written, then two more at once as the first
// is about to load, loads or has loaded: the last page ends up shown,
// counted as loaded and in the body font. A "KVORN:" link calls back when the
// user clicks it on the viewer's own page; not when a script clicks it, and
// not from a file the viewer was sent to.
TEST(ViewerBrowser, PagesWrittenWhileLoadingShowTheLastAndOnlyUserClicksCallBack) {
    TViewerBrowser browser;
    browser.resize(400, 300);
    browser.show();
    browser.bodyFont = QStringLiteral("Courier New");
    std::vector<QString> addresses;
    browser.onNavigation = [&](const QString &address) {
        addresses.push_back(address);
        return false;
    };
    for (const int gapMs : {0, 2, 5, 10, 20, 40}) {
        for (int i = 1; i <= 3; ++i) {
            browser.ShowPage(
                QStringLiteral("<html><body><a id=x href='KVORN:1,KVCAT,FULLW,A=%1'>page %1-%2</a>"
                               "</body></html>")
                    .arg(gapMs)
                    .arg(i));
            if (i == 1)
                QTest::qWait(gapMs);
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return browser.PagesLoaded() >= browser.PagesShown(); }, 10000))
            << gapMs;
        EXPECT_EQ(documentText(&browser).trimmed().toStdString(),
                  QStringLiteral("page %1-3").arg(gapMs).toStdString());
    }
    EXPECT_EQ(browser.PagesShown(), 18);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return runPageScript(&browser, QStringLiteral("document.body.style.fontFamily"))
                       .toString() == u"\"Courier New\"";
        },
        10000));
    runPageScript(&browser, QStringLiteral("document.getElementById('x').click()"));
    QTest::qWait(500);
    EXPECT_TRUE(addresses.empty());
    ASSERT_TRUE(clickElement(&browser, QStringLiteral("#x")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !addresses.empty(); }, 10000));
    EXPECT_EQ(addresses, std::vector<QString>{QStringLiteral("KVORN:1,KVCAT,FULLW,A=40")});

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><a id=y href='KVORN:1,KVCAT,FULLW,A=x'>file</a></body></html>");
    file.close();
    browser.ShowFile(file.fileName());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return browser.url() == QUrl::fromLocalFile(file.fileName()) &&
                   !browser.page()->isLoading();
        },
        10000));
    ASSERT_TRUE(runPageScript(&browser, QStringLiteral("!!document.getElementById('y')")).toBool());
    EXPECT_FALSE(browser.ShowsOwnPage());
    ASSERT_TRUE(clickElement(&browser, QStringLiteral("#y")));
    QTest::qWait(500);
    EXPECT_EQ(addresses.size(), 1u);
}

class ViewerForm : public ViewerServerTest {
protected:
    void TearDown() override {
        SetDesktopOpenerForTest({});
        delete WebNavigatorForm;
        WebNavigatorForm = nullptr;
        delete FormForEntryMemo;
        ViewerServerTest::TearDown();
    }

    TFormForEntryMemo *open(const TViewerInput &in) {
        TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, in);
        viewer->resize(820, 560);
        return viewer;
    }
    QWidget *front(TFormForEntryMemo *viewer) {
        return static_cast<QStackedLayout *>(viewer->PanelClient->layout())->currentWidget();
    }
    // Waits until the browser has loaded every page written into it and shows the text.
    bool pageShows(TViewerBrowser *browser, const QString &text) {
        return QTest::qWaitFor(
            [&] {
                return browser->PagesLoaded() >= browser->PagesShown() &&
                       documentText(browser).contains(text);
            },
            30000);
    }
};

TEST_F(ViewerForm, PagesThroughHtmlRichTextAndDeletedRecords) {
    const int deleted = writeRecord("KVCAT", {{920, "PAZK"}, {200, "^AСписанный учебник"}}, true);
    TViewerInput in = input(1);
    in.Mfns = mfnList({1, deleted, 2, 3});
    TFormForEntryMemo *viewer = open(in);
    viewer->FormatComboBox->setCurrentIndex(0); // the full description as a page
    EXPECT_EQ(viewer->FormatComboBox->count(), 4);
    ASSERT_EQ(front(viewer), viewer->DisplayWebBrowser);
    ASSERT_TRUE(pageShows(viewer->DisplayWebBrowser, QStringLiteral("Математический анализ")))
        << documentText(viewer->DisplayWebBrowser).toStdString();
    EXPECT_TRUE(viewer->NextRecordBitBtn->isEnabled());
    EXPECT_FALSE(viewer->PreviousBitBtn->isEnabled());
    // The logo comes from the work folder's cache and loads in the page.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return runPageScript(viewer->DisplayWebBrowser,
                                 QStringLiteral("document.images[0].naturalWidth"))
                       .toInt() > 0;
        },
        10000));
    EXPECT_NE(viewer->windowTitle().indexOf(u"БД: KVCAT"), -1);
    screenshot(viewer, "viewer-html.png");

    viewer->NextRecordBitBtn->click();
    EXPECT_EQ(front(viewer), viewer->EntryMemo);
    EXPECT_EQ(viewer->EntryMemo->toPlainText(), QStringLiteral("Запись логически удалена"));
    EXPECT_TRUE(viewer->PreviousBitBtn->isEnabled());

    // Rich text: the RTF of the display takes effect.
    viewer->NextRecordBitBtn->click();
    viewer->FormatComboBox->setCurrentIndex(1);
    ASSERT_EQ(front(viewer), viewer->DisplayRichEdit);
    const QString text = viewer->DisplayRichEdit->toPlainText();
    EXPECT_TRUE(text.startsWith(u"Сборник задач по математическому анализу\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"\\rtf1"));
    QTextCursor cursor(viewer->DisplayRichEdit->document());
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    screenshot(viewer, "viewer-rtf.png");

    viewer->NextRecordBitBtn->click();
    EXPECT_FALSE(viewer->NextRecordBitBtn->isEnabled());
    EXPECT_NE(viewer->windowTitle().indexOf(u"MFN=3"), -1);

    viewer->CancelBitBtn->click();
    EXPECT_FALSE(viewer->isVisible());
}

// Enter has no command in the viewer: pressed on the format list or in the
// record's text, it leaves the shown record where it is.
TEST_F(ViewerForm, EnterOnTheFormatListOrTheTextKeepsTheRecord) {
    TViewerInput in = input(1);
    in.Mfns = mfnList({1, 2, 3});
    TFormForEntryMemo *viewer = open(in);
    viewer->FormatComboBox->setCurrentIndex(1); // rich text
    ASSERT_EQ(front(viewer), viewer->DisplayRichEdit);
    ASSERT_NE(viewer->windowTitle().indexOf(u"MFN=1"), -1) << viewer->windowTitle().toStdString();
    for (QWidget *widget :
         std::initializer_list<QWidget *>{viewer->FormatComboBox, viewer->DisplayRichEdit}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            widget->setFocus();
            QTest::keyClick(widget, key);
            EXPECT_NE(viewer->windowTitle().indexOf(u"MFN=1"), -1)
                << widget->objectName().toStdString() << " " << key << ": "
                << viewer->windowTitle().toStdString();
        }
    }
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->FormatComboBox->currentIndex(), 1);
    EXPECT_FALSE(viewer->PreviousBitBtn->isEnabled());
    // The buttons still page.
    viewer->NextRecordBitBtn->click();
    EXPECT_NE(viewer->windowTitle().indexOf(u"MFN=2"), -1) << viewer->windowTitle().toStdString();
}

// While another window's request runs the viewer reads nothing: a format
// chosen puts the list back on the format in use (the records could not be
// read in it now) and the record buttons leave the record. After the request
// the same format chosen again takes effect.
TEST_F(ViewerForm, CommandsDoNothingWhileAnotherWindowsRequestRuns) {
    TViewerInput in = input(1);
    in.Mfns = mfnList({1, 2, 3});
    TFormForEntryMemo *viewer = open(in);
    viewer->FormatComboBox->setCurrentIndex(1); // rich text
    viewer->NextRecordBitBtn->click();          // MFN 2: both buttons page
    ASSERT_EQ(front(viewer), viewer->DisplayRichEdit);
    const auto window = [&] {
        return QStringList{viewer->windowTitle(), viewer->FormatComboBox->currentText(),
                           QString::fromStdString(viewer->Engine().FormatName()),
                           front(viewer)->objectName(), viewer->DisplayRichEdit->toPlainText()}
            .join(u'\n')
            .toStdString();
    };
    struct Case {
        const char *command;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the optimised display",
         [&] { viewer->FormatComboBox->setCurrentIndex(viewer->FormatComboBox->count() - 1); }},
        {"another format", [&] { viewer->FormatComboBox->setCurrentIndex(0); }},
        {"next record", [&] { viewer->NextRecordBitBtn->click(); }},
        {"previous record", [&] { viewer->PreviousBitBtn->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const std::string before = window();
        ExpectCommandIgnoredWhileAnotherRequestWaits(viewer, c.run, server_.portText());
        EXPECT_EQ(window(), before);
    }
    viewer->FormatComboBox->setCurrentIndex(0);
    EXPECT_EQ(viewer->Engine().FormatName(), "FULLW");
    ASSERT_EQ(front(viewer), viewer->DisplayWebBrowser);
    EXPECT_TRUE(pageShows(viewer->DisplayWebBrowser, QStringLiteral("Сборник задач")))
        << documentText(viewer->DisplayWebBrowser).toStdString();
}

// The viewer's page has no menu: a right click on it, as Qt sends it through
// the window, opens none of the web engine's (Back, Reload, Save page), and the
// record stays shown.
TEST_F(ViewerForm, ARightClickOnThePageOpensNoMenu) {
    TViewerInput in = input(1);
    in.Mfns = mfnList({1});
    TFormForEntryMemo *viewer = open(in);
    viewer->FormatComboBox->setCurrentIndex(0);
    TViewerBrowser *browser = viewer->DisplayWebBrowser;
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Математический анализ")))
        << documentText(browser).toStdString();
    ASSERT_NE(browser->focusProxy(), nullptr);
    viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == viewer; }, 5000));
    const auto menuShown = [] {
        for (QWidget *widget : QApplication::allWidgets())
            if (qobject_cast<QMenu *>(widget) && widget->isVisible())
                return true;
        return false;
    };
    QTest::mouseClick(viewer->windowHandle(), Qt::RightButton, {},
                      browser->mapTo(viewer, browser->rect().center()));
    EXPECT_FALSE(QTest::qWaitFor(menuShown, 3000)) << "the web engine's own menu opened";
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_TRUE(pageShows(browser, QStringLiteral("Математический анализ")));
    // Nor does the mouse's back button take the page back to the empty one.
    browser->triggerPageAction(QWebEnginePage::Back);
    QTest::qWait(1500);
    EXPECT_TRUE(pageShows(browser, QStringLiteral("Математический анализ")))
        << documentText(browser).toStdString();
}

// Opened modally over a modal window with its marks, the viewer can be used
// and its mark box changes those marks, a logically deleted record's by its
// MFN as the list holds it; closed, the box goes with it.
TEST_F(ViewerForm, ModalViewerMarksTheRecordsOfTheWindowThatOpenedIt) {
    const int markedDeleted = writeRecord("KVCAT", {{920, "PAZK"}, {200, "^AСписан"}}, true);
    const int deleted = writeRecord("KVCAT", {{920, "PAZK"}, {200, "^AСписан тоже"}}, true);
    QDialog opener;
    opener.setModal(true);
    opener.show();
    TStringList marks;
    marks.Append("1");
    marks.Append(std::to_string(markedDeleted));
    TViewerInput in = input(1);
    in.Mfns = mfnList({1, 2, markedDeleted, deleted});
    in.MarkedMfns = &marks;
    std::vector<bool> checked;
    bool nextWorked = false;
    // Acts once the viewer is the modal window and has shown its first record.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TFormForEntryMemo *viewer = FormForEntryMemo;
        if (!viewer || QApplication::activeModalWidget() != viewer || IsRequestInProgressMy() ||
            !viewer->windowTitle().contains(u"MFN=1"))
            return;
        driver.stop();
        EXPECT_TRUE(viewer->CheckBoxMark->isVisible());
        checked.push_back(viewer->CheckBoxMark->isChecked());
        QTest::mouseClick(viewer->CheckBoxMark, Qt::LeftButton);
        QTest::mouseClick(viewer->NextRecordBitBtn, Qt::LeftButton);
        nextWorked = viewer->windowTitle().contains(u"MFN=2");
        checked.push_back(viewer->CheckBoxMark->isChecked());
        QTest::mouseClick(viewer->CheckBoxMark, Qt::LeftButton);
        screenshot(viewer, "viewer-marks.png");
        // The deleted records: the marked one is unmarked, the other marked.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(viewer->NextRecordBitBtn, Qt::LeftButton);
            checked.push_back(viewer->CheckBoxMark->isChecked());
            QTest::mouseClick(viewer->CheckBoxMark, Qt::LeftButton);
        }
        viewer->CancelBitBtn->click();
    });
    driver.start(20);
    ShowRecordViewerModal(nullptr, in);
    EXPECT_EQ(checked, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(nextWorked);
    ASSERT_EQ(marks.Count(), 2);
    EXPECT_EQ(marks[0], "2");
    EXPECT_EQ(marks[1], std::to_string(deleted));
    EXPECT_FALSE(FormForEntryMemo->CheckBoxMark->isVisibleTo(FormForEntryMemo));
}

// Shown without waiting from a modal window (the curriculum editor, the
// import), the viewer takes the user's clicks while that window runs: the
// clicks go through the window system, which drops those a modal window blocks.
TEST_F(ViewerForm, ViewerShownFromAModalWindowTakesClicks) {
    QWidget mainWindow;
    mainWindow.show();
    QDialog editor(&mainWindow);
    TViewerInput in = input(1);
    in.Mfns = mfnList({1, 2});
    const auto clickAsTheUser = [](QWidget *button) {
        QWidget *window = button->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(window, button->rect().center()));
    };
    bool paged = false;
    bool closed = false;
    QTimer::singleShot(0, &editor, [&] {
        TFormForEntryMemo *viewer = ShowRecordViewer(&mainWindow, in);
        const auto shows = [viewer](const char16_t *mfn) {
            return QTest::qWaitFor(
                [&] { return !IsRequestInProgressMy() && viewer->windowTitle().contains(mfn); },
                30000);
        };
        if (shows(u"MFN=1")) {
            clickAsTheUser(viewer->NextRecordBitBtn);
            paged = shows(u"MFN=2");
            clickAsTheUser(viewer->CancelBitBtn);
            closed = QTest::qWaitFor([viewer] { return !viewer->isVisible(); }, 10000);
        }
        editor.reject();
    });
    editor.exec();
    EXPECT_TRUE(paged);
    EXPECT_TRUE(closed);
}

TEST_F(ViewerForm, AnaloguesShowBesideTheRecordAndLinksOpenTheAuthorsBooks) {
    writeRecord("KVCAT", {{920, "PAZK"},
                          {700, "^AКозлов^BП. Р."},
                          {200, "^AЗадачник по анализу^Eучебное пособие"},
                          {903, "ТЕСТ/АН-2"}});
    const int book = writeRecord("KVCAT", {{920, "PAZK"},
                                           {700, "^AФомин^BВ. П."},
                                           {200, "^AАнализ для инженеров"},
                                           {699, "^U1^WТЕСТ/АН-2"}});
    // Its links route by the viewer's settings.
    settings_.SetOn(Key("LINKINNEWWINDOW"), false);
    TViewerInput in = input(1);
    in.Mfns = mfnList({book, 1});
    TFormForEntryMemo *viewer = open(in);
    viewer->FormatComboBox->setCurrentIndex(0);

    ASSERT_NE(FormLookRead, nullptr);
    EXPECT_TRUE(FormLookRead->isVisible());
    EXPECT_FALSE(FormLookRead->LinkInNewWindow);
    EXPECT_EQ(FormLookRead->windowTitle(), QStringLiteral("Используются учебники"));
    EXPECT_EQ(FormLookRead->width(), 600);
    ASSERT_TRUE(pageShows(FormLookRead->DisplayWebBrowser, QStringLiteral("1. Козлов П. Р.")))
        << documentText(FormLookRead->DisplayWebBrowser).toStdString();
    screenshot(FormLookRead, "second-viewer.png");

    // The page's link to the author's books shows them in the viewer, by its format.
    ASSERT_TRUE(pageShows(viewer->DisplayWebBrowser, QStringLiteral("Все книги автора")));
    ASSERT_TRUE(clickElement(viewer->DisplayWebBrowser, QStringLiteral("a")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->Engine().Input().Mfns[1] == "1"; }, 10000));
    EXPECT_GE(viewer->Engine().Total(), 2);
    EXPECT_EQ(viewer->Engine().FormatName(), "FULLW");
    ASSERT_TRUE(pageShows(viewer->DisplayWebBrowser, QStringLiteral("Шифр: Д01/ФОМ-1")));
    // The second viewer follows: the author's first book lists its own analogue.
    EXPECT_TRUE(pageShows(FormLookRead->DisplayWebBrowser, QStringLiteral("1. Белов А. Г.")))
        << documentText(FormLookRead->DisplayWebBrowser).toStdString();
    EXPECT_TRUE(viewer->NextRecordBitBtn->isEnabled());
}

// A link to records of another database brings that database's own actions.
TEST_F(ViewerForm, ALinkToAnotherDatabaseShowsThatDatabasesActions) {
    TViewerInput in = input(1);
    in.Mfns = mfnList({1});
    TFormForEntryMemo *viewer = open(in);
    EXPECT_FALSE(viewer->BitBtnReader->isHidden());
    EXPECT_TRUE(viewer->BitBtnBook->isHidden());
    EXPECT_TRUE(viewer->BitBtnDisc->isHidden());

    viewer->DisplayRichEditClickLink(QStringLiteral("\"1,RDR,,A=ПОПОВА\""));
    ASSERT_EQ(viewer->Engine().CurrentDatabase(), "RDR");
    ASSERT_GT(viewer->Engine().Current().mfn, 0);
    EXPECT_TRUE(viewer->BitBtnReader->isHidden());
    EXPECT_FALSE(viewer->BitBtnBook->isHidden());
    EXPECT_FALSE(viewer->BitBtnDisc->isHidden());
}

// A link that a rich-text format makes with "+I" stays a link in the display:
// the user's click on its text follows it, here to a reader's record.
TEST_F(ViewerForm, AClickOnALinkOfARichTextRecordFollowsIt) {
    TStringList format, answer;
    format.Append(R"('{\rtf1\ansi see '&uf('+I"1,RDR,,A=',v10,'"Reference')' end\par}')");
    ASSERT_EQ(PutServerTextFile("10", "KVCAT", "LINKRTF.pft", format, answer), 1);
    const int book = writeRecord("KVCAT", {{920, "PAZK"}, {10, "ПОПОВА"}});
    TViewerInput in = input(1);
    in.DisplayFormats.Insert(0, Utf8ToAnsiText("LINKRTF - Ссылки"));
    in.Mfns = mfnList({book});
    TFormForEntryMemo *viewer = open(in);
    viewer->FormatComboBox->setCurrentIndex(0);
    ASSERT_EQ(front(viewer), viewer->DisplayRichEdit);
    TTntRichEditLink *display = viewer->DisplayRichEdit;
    const int at = display->DocumentText().indexOf(u"Reference");
    ASSERT_NE(at, -1) << display->toPlainText().toStdString();
    QTextCursor cursor(display->document());
    cursor.setPosition(at + 3);
    const QPoint point = display->cursorRect(cursor).center();
    QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(viewer->Engine().CurrentDatabase(), "RDR");
    EXPECT_GT(viewer->Engine().Current().mfn, 0);
    EXPECT_FALSE(viewer->BitBtnBook->isHidden());
}

// A record link shows its records in the format it names, or else in the one
// the user chose; a search link starts from the optimised display and takes a
// named format from the next portion on.
TEST_F(ViewerForm, RecordLinksKeepTheChosenFormatUnlessTheyNameOne) {
    struct Case {
        const char16_t *link;
        int chosen;
        int entry; // the entry the list shows after the link
        bool richText;
    };
    const Case cases[] = {
        {u"\"1,KVCAT,A=Фомин\"", 0, 0, false},        // no format: FULLW kept
        {u"\"1,KVCAT,,A=Фомин\"", 1, 1, true},        // an empty format: RTFW kept
        {u"\"1,KVCAT,NOSUCH,A=Фомин\"", 0, 0, false}, // no such entry
        {u"\"1,KVCAT,rtfw,A=Фомин\"", 0, 1, true},    // the named format
        {u"'2,KVCAT,RTFW,A=Фомин'", 0, 1, false},     // listed, read from the next portion
    };
    TViewerInput in = input(1);
    in.Mfns = mfnList({2});
    TFormForEntryMemo *viewer = open(in);
    for (const Case &c : cases) {
        const QString link = QString::fromUtf16(c.link);
        SCOPED_TRACE(link.toStdString());
        viewer->FormatComboBox->setCurrentIndex(c.chosen);
        ASSERT_EQ(viewer->Engine().FormatEntry(), c.chosen);
        viewer->DisplayRichEditClickLink(link);
        ASSERT_EQ(viewer->Engine().Current().mfn, 1);
        EXPECT_EQ(viewer->FormatComboBox->currentIndex(), c.entry);
        EXPECT_EQ(viewer->Engine().FormatName(), c.entry == 0 ? "FULLW" : "RTFW");
        const std::string text = viewer->Engine().Current().text;
        EXPECT_EQ(text.starts_with('{'), c.richText) << text;
        if (c.entry == 0) {
            EXPECT_NE(text.find("Все книги автора"), std::string::npos) << text;
        }
    }
}

TEST_F(ViewerForm, LinksGoToTheDesktopOnlyForWebAndDocuments) {
    std::vector<QUrl> opened;
    SetDesktopOpenerForTest([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    settings_.SetOn(Key("LINKINNEWWINDOW"), false);
    TViewerInput in = input(1);
    in.Mfns = mfnList({1});
    TFormForEntryMemo *viewer = open(in);
    EXPECT_FALSE(viewer->NextRecordBitBtn->isEnabled());
    EXPECT_FALSE(viewer->PreviousBitBtn->isEnabled());

    EXPECT_FALSE(
        viewer->DisplayWebBrowserBeforeNavigate2(QStringLiteral("https://library.example/")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://library.example/")));
    QFile script(work_.filePath(QStringLiteral("@KVORN_10_KVCAT_run.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    viewer->DisplayWebBrowserBeforeNavigate2(QStringLiteral("KVORNFILE:") + script.fileName());
    EXPECT_EQ(opened.size(), 1u);
    settings_.SetOn(Key("LINKINNEWWINDOW"), true);
    viewer->DisplayWebBrowserBeforeNavigate2(QStringLiteral("KVORNFILE:") + script.fileName());
    EXPECT_EQ(opened.size(), 1u) << "a script is never opened";
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.startsWith(u"File open error - "));

    // The second viewer: with links in a new window an address goes to the
    // desktop; without, it loads inside; command 3 shows a cached server file.
    TFormLookRead *look = CreateFormLookRead(viewer);
    look->LinkInNewWindow = true;
    EXPECT_FALSE(look->DisplayWebBrowserBeforeNavigate2(QStringLiteral("http://library.example/")));
    EXPECT_EQ(opened.size(), 2u);
    look->LinkInNewWindow = false;
    EXPECT_TRUE(look->DisplayWebBrowserBeforeNavigate2(QStringLiteral("http://library.example/")));
    EXPECT_FALSE(
        look->DisplayWebBrowserBeforeNavigate2(QStringLiteral("KVORN:3,10,KVCAT,logo.gif")));
    const QString cached = CacheFilePath(ServerFileCacheName("10", "KVCAT", "logo.gif"));
    EXPECT_TRUE(QFile::exists(cached));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return look->DisplayWebBrowser->url() == NavigatorFileUrl(cached); }, 30000));
    EXPECT_EQ(opened.size(), 2u);
}

// A "KVORN:" address with "?" or a command above 3 opens the navigator on the
// viewer's database. The same link followed again goes on where the navigator
// was left; another link starts afresh.
TEST_F(ViewerForm, CommandsAboveThreeOpenTheNavigator) {
    TViewerInput in = input(1);
    in.Mfns = mfnList({1});
    TFormForEntryMemo *viewer = open(in);
    const std::string list = "KVORN:5,,KVCAT,weblist?LISTNAME=weblist.txt&PATH=10";
    // The navigator is modal: a timer runs the step whenever the navigator
    // rests on a shown page, and closes it once the step says it is done.
    const auto follow = [&](const std::string &link,
                            const std::function<bool(TWebNavigatorForm *)> &step) {
        bool done = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            TWebNavigatorForm *navigator = WebNavigatorForm;
            if (!navigator || !navigator->isVisible() || navigator->Busy() ||
                navigator->Stack().empty() || navigator->PagesLoaded() < navigator->PagesShown())
                return;
            if (!step(navigator))
                return;
            driver.stop();
            done = true;
            navigator->reject();
        });
        driver.start(50);
        viewer->DisplayWebBrowserBeforeNavigate2(QString::fromStdString(link));
        return done;
    };
    const std::string record = "KVORN:1,,KVCAT,webrec,@1";
    EXPECT_TRUE(follow(list, [&](TWebNavigatorForm *navigator) {
        EXPECT_EQ(navigator->CurrentDb, "KVCAT");
        if (navigator->Stack().size() == 1) {
            EXPECT_EQ(navigator->StartUrl, list);
            navigator->NavigateWithPost(record);
            return false;
        }
        return navigator->Stack().size() == 2;
    }));
    EXPECT_TRUE(follow(list, [&](TWebNavigatorForm *navigator) {
        EXPECT_EQ(navigator->Stack().size(), 2u);
        EXPECT_EQ(navigator->StackPosition(), 1);
        EXPECT_EQ(navigator->Stack().back().address, record);
        return true;
    }));
    EXPECT_TRUE(follow(list + "&S21CNR=2", [&](TWebNavigatorForm *navigator) {
        EXPECT_EQ(navigator->Stack().size(), 1u);
        EXPECT_EQ(navigator->Stack().front().address, list + "&S21CNR=2");
        return true;
    }));
}

// Screenshots of the web navigator and the text viewer with the sample data.
TEST_F(ViewerForm, NavigatorAndTextViewerScreenshots) {
    TWebNavigatorForm *navigator = CreateWebNavigatorForm(nullptr);
    navigator->NavigatorMode = 2;
    navigator->StartUrl = "KVORN:3,10,KVCAT,webstart.htm";
    navigator->LastUrl.clear();
    navigator->resize(900, 560);
    navigator->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return navigator->PagesLoaded() >= 1 &&
                   documentText(navigator->WebBrowser1).contains(u"Словарь авторов");
        },
        30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return runPageScript(navigator->WebBrowser1,
                                 QStringLiteral("document.images[1].naturalWidth"))
                       .toInt() > 0;
        },
        10000));
    screenshot(navigator, "navigator.png");
    navigator->close();

    TFullTextForm text;
    text.resize(640, 360);
    TStringList answer;
    ASSERT_EQ(RequestSearch("KVCAT", SearchTerm("DISC=", "МАТЕМАТИЧЕСКИЙ АНАЛИЗ"), 0, 1,
                            "@briefkonew", answer),
              1);
    QStringList lines;
    for (int i = 2; i < answer.Count(); ++i)
        lines.append(utf8ToWide(DecodeLineBreaks(answer[i])));
    ASSERT_FALSE(lines.isEmpty());
    text.RichEdit1->setPlainText(lines.join(u'\n'));
    text.show();
    screenshot(&text, "text-viewer.png");
}

} // namespace
