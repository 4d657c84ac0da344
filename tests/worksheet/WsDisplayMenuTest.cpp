// The record editor window against the test server: the formatted display
// (refresh after changes, RTF and HTML output, its links, the word of a
// double click), the context menu and the record field buffer.
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/KeyboardLayout.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/TntRichEditLink.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/EntryGridLook.h"
#include "format/FormatBackends.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestPeer.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/KeysToFocus.h"
#include "tests/support/RendererWatch.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextFit.h"
#include "tests/support/WebEngineTests.h"
#include "tests/support/WindowManagerDisplay.h"
#include "viewer/Barcode.h"
#include "viewer/NavigatorCache.h"
#include "viewer/NavigatorSettings.h"
#include "viewer/ui/DesktopOpen.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/ViewerBrowser.h"
#include "worksheet/EntryMenu.h"
#include "worksheet/RecordDisplay.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/RecBufForm.h"
#include "worksheet/ui/VirtualKeyboards.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"
#include "worksheet/ui/WorksheetTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <signal.h>

// The display holds a browser.
KV_WEB_ENGINE_TEST_BINARY()

namespace {

// The web engine's first page: long on a machine busy with several sanitizer
// builds (its render process starts then).
constexpr int kFirstPageWaitMs = 60000;

QString windowWsLine(const QString &tag, const QString &name, const QString &rep = "0",
                     const QString &mode = "0", const QString &param = "") {
    return QStringList{tag, name, rep, "0", mode, param, "", "help", "", ""}.join("\n") + "\n";
}

class WsWindowTest : public ::testing::Test {
protected:
    // One server for the suite: its start is most of a test's time.
    static void SetUpTestSuite() {
        data_ = new SampleDataCopy;
        const QString db = QStringLiteral("databases/KVCAT/");
        data_->writeFile(db + "DISPWS.WS", "1\nОсновные\n3\n" + windowWsLine("920", "Вид") +
                                               windowWsLine("200", "Заглавие") +
                                               windowWsLine("700", "Автор", "1"));
        // Picture lines, open and protected by the worksheet.
        data_->writeFile(db + "PICWS.WS",
                         "1\nПоля\n3\n" + windowWsLine("200", "Заглавие") +
                             windowWsLine("953", "Картинка", "0", "12", "3,BMP|*.bmp") +
                             windowWsLine("954", "Защищённая", "0", "!12", "3,BMP|*.bmp"));
        data_->writeFile(db + "PFT.MNU", "DRTF\nRTF\nDHTML\nHTML\n*****\n");
        data_->writeFile(db + "DRTF.pft", "'{\\rtf1\\ansi Заглавие: 'v200'\\par}'\n");
        data_->writeFile(db + "DHTML.pft", "'<html><body><b>'v200'</b></body></html>'\n");
        data_->writeFile(db + "DBAR.pft",
                         "'<html><body><img src=\"KVORN:!!'v200'!!\"></body></html>'\n");
        data_->writeFile(db + "DBRIEF.pft", "'{\\rtf1 Найдено: 'v200'\\par}'\n");
        data_->writeFile(db + "DLINK.pft",
                         R"('{\rtf1\ansi См. '&uf('+I"1,KVCAT,DBRIEF,T=ССЫЛКА"Ссылка')'\par}')");
        server_ = new TestServerProcess(data_->path());
    }
    static void TearDownTestSuite() {
        delete server_;
        delete data_;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        waitForm_ = std::make_unique<TWaitForm>();
        WaitForm = waitForm_.get();
        UseServerForFormats();
        TStringList answer;
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
        resetWsStateForTest();
        library_ = std::make_unique<TWorksheetLibraryImpl>();
        ASSERT_EQ(library_->WsInit(ini_), 0);
        ASSERT_NE(WSForm, nullptr);
        WSForm->OpenNavigator = [this](const std::string &address) {
            navigator_.push_back(address);
        };
        SetDesktopOpenerForTest([this](const QUrl &url) {
            desktop_.push_back(url.toString());
            return true;
        });
    }
    void TearDown() override {
        SetDesktopOpenerForTest({});
        resetWsStateForTest();
        library_.reset();
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    int storeRecord(std::initializer_list<std::pair<int, const char *>> fields) {
        TStringList record;
        InitNewRecord(record);
        for (const auto &[tag, text] : fields)
            AddField(record, tag, -1, text);
        TStringList answer;
        RequestWriteRecord("KVCAT", false, true, record, answer);
        return GetRecordMfn(record);
    }
    // Edits the record with the display format, running the steps once the
    // window shows; the window is closed afterwards.
    void edit(TStringList &record, const std::string &format, std::function<void()> steps,
              const std::string &worksheet = "DISPWS", const std::string &database = "KVCAT") {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, steps] {
            if (!WSForm->isVisible() || IsRequestInProgressMy())
                return;
            timer->stop();
            timer->deleteLater();
            steps();
            if (WSForm->isVisible())
                WSForm->done(kWsExit);
        });
        timer->start();
        library_->WsEditRecords(database, worksheet, format, record, QString());
    }
    static int requests() { return StrToIntOrZero(WaitForm->QueryNumber); }
    static TMyAdvStringGrid *grid() { return WSForm->CurrentGrid(); }
    static int rowOf(const QString &name) {
        for (int r = 1; r < grid()->RowCount(); ++r)
            if (grid()->Cells(1, r) == name)
                return r;
        return -1;
    }
    static void type(const QString &text) {
        WSForm->WSVarEdit->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(WSForm->WSVarEdit, &press);
        }
    }
    static bool richShows(const QString &text) {
        return QTest::qWaitFor(
            [&] { return WSForm->DisplayRichEdit->toPlainText().contains(text); }, 5000);
    }

    static SampleDataCopy *data_;
    static TestServerProcess *server_;
    std::unique_ptr<TWaitForm> waitForm_;
    std::unique_ptr<TWorksheetLibraryImpl> library_;
    TIniFile ini_;
    std::vector<std::string> navigator_;
    QStringList desktop_;
};

SampleDataCopy *WsWindowTest::data_ = nullptr;
TestServerProcess *WsWindowTest::server_ = nullptr;

} // namespace

TEST(WsDisplayLogic, AnswersFormatNamesAndWords) {
    const auto lines = [](std::initializer_list<const char *> texts) {
        TStringList list;
        for (const char *text : texts)
            list.Append(text);
        return list;
    };
    struct Case {
        TStringList answer;
        QString text;
        bool rtf;
    } cases[] = {
        {lines({"0", "{\\rtf1 x}", "y"}), "{\\rtf1 x}\r\ny", true},
        {lines({"0", " {\\rtf1 x}"}), " {\\rtf1 x}", false},
        {lines({"-3", "частично"}), "частично\r\n***Format error -3", false},
        {lines({}), "***Format error -9999", false},
        {lines({"abc", "x"}), "x\r\n***Format error -9999", false},
    };
    for (const Case &c : cases) {
        const TDisplayOutput out = DisplayOutputFromAnswer(c.answer);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.rtf, c.rtf) << c.text.toStdString();
    }
    EXPECT_EQ(DisplayFormatReference(DisplayFormatName("brief - Краткое", false)), "@brief");
    EXPECT_EQ(DisplayFormatReference(DisplayFormatName("Нет формата", true)), "@");

    std::bitset<256> alphabet;
    for (char c = 'A'; c <= 'Z'; ++c) {
        alphabet.set(static_cast<unsigned char>(c));
        alphabet.set(static_cast<unsigned char>(c - 'A' + 'a'));
    }
    TStringList record;
    InitNewRecord(record);
    AddField(record, 700, -1, "Петровский");
    AddField(record, 700, -1, "^aПетров^bИван");
    AddField(record, 200, -1, "Word count");
    TWordPlace place;
    ASSERT_TRUE(FindWordInRecord(record, "петров", alphabet, place));
    EXPECT_EQ(place.tag, 700);
    EXPECT_EQ(place.occurrence, 2);
    EXPECT_EQ(place.position, 3);
    ASSERT_TRUE(FindWordInRecord(record, "COUNT", alphabet, place));
    EXPECT_EQ(place.tag, 200);
    EXPECT_EQ(place.position, 6);
    EXPECT_FALSE(FindWordInRecord(record, "Петровск", alphabet, place));
    EXPECT_EQ(DisplayWordAt("один, Петров.", 8, alphabet), QStringLiteral("Петров"));
    EXPECT_EQ(DisplayWordAt("один, Петров.", 4, alphabet), QString());
}

// Where the browser's navigations go: a "KVORN:" link of types 0 to 2 runs as
// a link of the display with its rest decoded ("+" a blank, "&" a line break);
// "?" or a type above 3 opens the navigator, other addresses the desktop.
TEST(WsDisplayLogic, BrowserLinksDecodeTheirRest) {
    const struct {
        const char *address;
        TViewerNavigation::Kind kind;
        std::string routed;
    } cases[] = {
        {"KVORN:1,KVCAT,,A+B", TViewerNavigation::RichLink, "\"1,KVCAT,,A B\""},
        {"kvorn:0,my+file%20x.txt", TViewerNavigation::RichLink, "\"0,my file x.txt\""},
        {"KVORN:2,T%3DX&Y", TViewerNavigation::RichLink, "\"2,T=X\r\nY\""},
        {"KVORN:1,KVCAT,,%D0%90+%D0%91", TViewerNavigation::RichLink,
         "\"1,KVCAT,,\xD0\x90 \xD0\x91\""},
        {"KVORN:1,?a+b", TViewerNavigation::OpenNavigator, "KVORN:1,?a+b"},
        {"KVORN:5,a+b", TViewerNavigation::OpenNavigator, "KVORN:5,a+b"},
        {"https://example.org/a+b", TViewerNavigation::OpenDesktop, "https://example.org/a+b"},
    };
    for (const auto &c : cases) {
        const TViewerNavigation route = RouteDisplayNavigation(c.address, "KVCAT");
        EXPECT_EQ(route.kind, c.kind) << c.address;
        EXPECT_EQ(route.address, c.routed) << c.address;
    }
}

TEST_F(WsWindowTest, ABurstOfChangesRefreshesOnceAndRtfShowsFormatted) {
    const int mfn = storeRecord({{920, "PAZK"}, {200, "Начало"}, {700, "Автор"}});
    TStringList record;
    RequestReadRecord("KVCAT", mfn, false, record);
    bool shownFirst = false, shownAfterBurst = false;
    int refreshes = -1;
    QString formatItem;
    edit(record, "DRTF", [&] {
        formatItem = WSForm->FormatComboBox->currentText();
        shownFirst = richShows(QStringLiteral("Заглавие: Начало"));
        EXPECT_FALSE(WSForm->DisplayRichEdit->toPlainText().contains(u'{'));
        // Three postings within the display's delay: one formatting request.
        grid()->setCurrentCell(rowOf("Заглавие"), 3);
        QApplication::processEvents();
        const int before = requests();
        type(QStringLiteral("Один"));
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_Return);
        type(QStringLiteral("Два"));
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_Up);
        type(QStringLiteral("Три"));
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_Return);
        shownAfterBurst = richShows(QStringLiteral("Заглавие: Три"));
        // No refresh is due after the one that showed the last change.
        EXPECT_FALSE(WSForm->DisplayTimer->isActive());
        refreshes = requests() - before;
    });
    EXPECT_EQ(formatItem, QStringLiteral("DRTF - RTF"));
    EXPECT_TRUE(shownFirst);
    EXPECT_TRUE(shownAfterBurst);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(WsState().CurrentFormat, "DRTF");
}

TEST_F(WsWindowTest, AFormatTheMenuLacksIsInsertedFirstAndChosen) {
    const int mfn = storeRecord({{920, "PAZK"}, {200, "Начало"}});
    TStringList record;
    RequestReadRecord("KVCAT", mfn, false, record);
    const QString last = MessageTable().Message(305);
    for (const char *format : {"DBRIEF", "dbrief"}) {
        QStringList items;
        int index = -1;
        bool shown = false;
        edit(record, format, [&] {
            for (int i = 0; i < WSForm->FormatComboBox->count(); ++i)
                items << WSForm->FormatComboBox->itemText(i);
            index = WSForm->FormatComboBox->currentIndex();
            shown = richShows(QStringLiteral("Найдено: Начало"));
        });
        // Shown again with the same name: the item is not inserted twice.
        EXPECT_EQ(items, (QStringList{"DBRIEF", "DRTF - RTF", "DHTML - HTML", last}));
        EXPECT_EQ(index, 0);
        EXPECT_TRUE(shown);
        EXPECT_EQ(WsState().CurrentFormat, "DBRIEF");
    }
}

// The main window hands in no format name: a record of another database
// starts on that database's default format (the list's last item), not on a
// name chosen in the database before, which the new one may lack; within one
// database the user's choice stays from record to record.
TEST_F(WsWindowTest, AnotherDatabaseStartsOnItsDefaultFormatAndTheSameKeepsTheChoice) {
    TStringList book;
    InitNewRecord(book);
    AddField(book, 920, -1, "PAZK");
    AddField(book, 200, -1, "Книга");
    std::string chosen;
    edit(book, "", [&] {
        QTest::keyClick(WSForm->FormatComboBox, Qt::Key_Home);
        chosen = WsState().CurrentFormat;
    });
    EXPECT_EQ(chosen, "DRTF");

    TStringList reader;
    InitNewRecord(reader);
    AddField(reader, 920, -1, "RDR");
    AddField(reader, 10, -1, "Петров");
    AddField(reader, 11, -1, "Пётр");
    const QString last = MessageTable().Message(305);
    QStringList items;
    int index = -1;
    std::string format;
    QString shown;
    bool showsReader = false;
    edit(
        reader, "",
        [&] {
            for (int i = 0; i < WSForm->FormatComboBox->count(); ++i)
                items << WSForm->FormatComboBox->itemText(i);
            index = WSForm->FormatComboBox->currentIndex();
            format = WsState().CurrentFormat;
            // The reader's default format writes plain text: a page of the browser.
            auto text = std::make_shared<QString>();
            auto asking = std::make_shared<bool>(false);
            showsReader = QTest::qWaitFor(
                [&] {
                    if (WSForm->DisplayWebBrowser && !*asking) {
                        *asking = true;
                        WSForm->DisplayWebBrowser->page()->toPlainText(
                            [text, asking](const QString &t) {
                                *text = t;
                                *asking = false;
                            });
                    }
                    return text->contains(QStringLiteral("Петров Пётр"));
                },
                kFirstPageWaitMs);
            shown = *text;
            QTest::keyClick(WSForm->FormatComboBox, Qt::Key_Left);
        },
        "", "RDR");
    EXPECT_EQ(items, (QStringList{QStringLiteral("BRIEF - Краткое описание"),
                                  QStringLiteral("BRIEFKO1 - Читатель и билет"), last}));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(format, "*");
    EXPECT_TRUE(showsReader) << shown.toStdString();
    EXPECT_EQ(WsState().CurrentFormat, "BRIEFKO1");

    index = -1;
    edit(
        reader, "", [&] { index = WSForm->FormatComboBox->currentIndex(); }, "", "RDR");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(WsState().CurrentFormat, "BRIEFKO1");
}

// Left and Right on the closed format list take the format before or after
// the chosen one and refresh the display; at either end nothing moves.
TEST_F(WsWindowTest, LeftAndRightOnTheClosedFormatListTakeTheNeighbouringFormat) {
    const int mfn = storeRecord({{920, "PAZK"}, {200, "Шаги"}});
    TStringList record;
    RequestReadRecord("KVCAT", mfn, false, record);
    std::vector<std::string> formats;
    bool html = false, rtfAgain = false;
    edit(record, "DRTF", [&] {
        const auto step = [&](Qt::Key key) {
            QTest::keyClick(WSForm->FormatComboBox, key);
            formats.push_back(WsState().CurrentFormat);
        };
        step(Qt::Key_Left);
        step(Qt::Key_Right);
        html = QTest::qWaitFor([] { return WSForm->DisplayIsHtml; }, 10000);
        step(Qt::Key_Left);
        rtfAgain = QTest::qWaitFor([] { return !WSForm->DisplayIsHtml; }, 10000) &&
                   richShows(QStringLiteral("Заглавие: Шаги"));
        step(Qt::Key_End);
        step(Qt::Key_Right);
    });
    EXPECT_EQ(formats, (std::vector<std::string>{"DRTF", "DHTML", "DRTF", "*", "*"}));
    EXPECT_TRUE(html);
    EXPECT_TRUE(rtfAgain);
}

// While another window's request runs the display is not formatted anew: a
// format taken from the list puts the list back on the format in use, and a
// refresh after the request still shows that format. Taken again after the
// request, the format applies.
TEST_F(WsWindowTest, AFormatTakenWhileAnotherWindowsRequestRunsStaysUnused) {
    const int mfn = storeRecord({{920, "PAZK"}, {200, "Ожидание"}});
    TStringList record;
    RequestReadRecord("KVCAT", mfn, false, record);
    const auto display = [] {
        return QStringList{WSForm->FormatComboBox->currentText(),
                           QString::fromStdString(WsState().CurrentFormat),
                           WSForm->DisplayIsHtml ? QStringLiteral("html") : QStringLiteral("rtf"),
                           WSForm->DisplayRichEdit->toPlainText()}
            .join(u'\n')
            .toStdString();
    };
    bool shown = false, waited = false, open = false, refreshed = false, html = false;
    std::string before, after;
    std::vector<std::string> formats;
    edit(record, "DRTF", [&] {
        shown = richShows(QStringLiteral("Заглавие: Ожидание"));
        before = display();
        waited = RunWhileAnotherRequestWaitsInAModalWindow(
            [] { QTest::keyClick(WSForm->FormatComboBox, Qt::Key_Right); }, server_->portText());
        open = WSForm->isVisible();
        WSForm->StartDisplayTimer();
        refreshed = QTest::qWaitFor(
            [] { return !WSForm->DisplayTimer->isActive() && !IsRequestInProgressMy(); }, 10000);
        after = display();
        QTest::keyClick(WSForm->FormatComboBox, Qt::Key_Right);
        formats.push_back(WsState().CurrentFormat);
        html = QTest::qWaitFor([] { return WSForm->DisplayIsHtml; }, 10000);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(open);
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(after, before);
    EXPECT_EQ(formats, std::vector<std::string>{"DHTML"});
    EXPECT_TRUE(html);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().front().text.toStdString();
}

// The user reaches the closed lists' keys with the mouse: a list clicked open
// and closed again with Esc keeps the keyboard, so Down opens it once more and
// Right takes the next item, which hands the focus back to the worksheet.
// The keys go to whatever has the focus, as the user's would.
TEST_F(WsWindowTest, AListClickedAndClosedTakesItsKeys) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, -1, "PAZK");
    AddField(record, 200, -1, "Клавиши");
    struct Seen {
        QString name;
        bool focusedAfterEsc = false, opensByDown = false;
        int before = -1, after = -1;
        bool backOnWorksheet = false;
    };
    std::vector<Seen> seen;
    bool active = false;
    edit(record, "DRTF", [&] {
        WSForm->activateWindow();
        active = QTest::qWaitForWindowActive(WSForm, kActiveWaitMs);
        if (!active)
            return;
        // A closed popup hands the activation back to the window (the
        // offscreen platform may deliver the popup's own activation late).
        const auto closed = [](QComboBox *list) {
            if (!QTest::qWaitFor([list] { return !list->view()->isVisible(); }, 5000))
                return false;
            WSForm->activateWindow();
            return QTest::qWaitForWindowActive(WSForm, kActiveWaitMs);
        };
        for (QComboBox *list : {WSForm->WSComboBox, WSForm->FormatComboBox}) {
            Seen s;
            s.name = list->objectName();
            ASSERT_TRUE(list->isVisible()) << s.name.toStdString();
            ASSERT_GE(list->count(), 2) << s.name.toStdString();
            list->setCurrentIndex(0);
            s.before = list->currentIndex();
            QTest::mouseClick(list, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([list] { return list->view()->isVisible(); }, 5000));
            keyToFocus(Qt::Key_Escape);
            ASSERT_TRUE(closed(list));
            s.focusedAfterEsc = QApplication::focusWidget() == list;
            keyToFocus(Qt::Key_Down);
            s.opensByDown = QTest::qWaitFor([list] { return list->view()->isVisible(); }, 5000);
            if (s.opensByDown) {
                keyToFocus(Qt::Key_Escape);
                ASSERT_TRUE(closed(list));
            }
            keyToFocus(Qt::Key_Right);
            QTest::qWaitFor([] { return !IsRequestInProgressMy(); }, 10000);
            s.after = list->currentIndex();
            s.backOnWorksheet = QApplication::focusWidget() != list;
            seen.push_back(s);
        }
    });
    ASSERT_TRUE(active);
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.name.toStdString());
        EXPECT_TRUE(s.focusedAfterEsc);
        EXPECT_TRUE(s.opensByDown);
        EXPECT_EQ(s.after, s.before + 1);
        EXPECT_TRUE(s.backOnWorksheet);
    }
}

TEST_F(WsWindowTest, LinksOfTheDisplay) {
    storeRecord({{920, "PAZK"}, {200, "^AСсылочная"}});
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Новая");
    QString shownByLink;
    QStringList warnings;
    edit(record, "DRTF", [&] {
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"5,KVCAT,что-то\""));
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"?1,KVCAT\""));
        EXPECT_FALSE(WSForm->DisplayWebBrowserBeforeNavigate2(QStringLiteral("kvorn:1,?x")));
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"0,file:///bin/sh\""));
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"0,/bin/sh\""));
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"0,https://example.org/a\""));
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"2,KVCAT,T=X\""));
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"1,KVCAT,DBRIEF,T=НИЧЕГО\""));
        WSForm->DisplayRichEditClickLink(QStringLiteral("\"1,KVCAT,DBRIEF,T=ССЫЛОЧНАЯ\""));
        richShows(QStringLiteral("Найдено: "));
        shownByLink = WSForm->DisplayRichEdit->toPlainText();
    });
    EXPECT_EQ(navigator_,
              (std::vector<std::string>{"KVORN:5,KVCAT,что-то", "KVORN:?1,KVCAT", "kvorn:1,?x"}));
    EXPECT_EQ(desktop_, QStringList{"https://example.org/a"});
    for (const auto &box : msgbox::shown())
        warnings << box.text;
    ASSERT_EQ(warnings.size(), 4) << warnings.join(" | ").toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("File open error - ")));
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("File open error - ")));
    EXPECT_EQ(warnings[2], QStringLiteral("Данная ссылка в этом контексте НЕ РАБОТАЕТ!"));
    EXPECT_TRUE(shownByLink.startsWith(QStringLiteral("Найдено: "))) << shownByLink.toStdString();
    EXPECT_TRUE(shownByLink.contains(QStringLiteral("Ссылочная")));
}

// A link that the display format makes with "+I" is followed by the user's
// click on its text.
TEST_F(WsWindowTest, AClickOnALinkTheDisplayFormatMakesFollowsIt) {
    storeRecord({{920, "PAZK"}, {200, "^AСсылка"}});
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Новая");
    QString shownByLink;
    edit(record, "DLINK", [&] {
        TTntRichEditLink *display = WSForm->DisplayRichEdit;
        ASSERT_TRUE(richShows(QStringLiteral("См. "))) << display->toPlainText().toStdString();
        const int at = display->DocumentText().indexOf(u"Ссылка");
        ASSERT_NE(at, -1);
        QTextCursor cursor(display->document());
        cursor.setPosition(at + 3);
        QTest::mouseClick(display->viewport(), Qt::LeftButton, {},
                          display->cursorRect(cursor).center());
        richShows(QStringLiteral("Найдено: "));
        shownByLink = display->toPlainText();
    });
    EXPECT_TRUE(shownByLink.startsWith(u"Найдено: ")) << shownByLink.toStdString();
    EXPECT_TRUE(shownByLink.contains(u"Ссылка")) << shownByLink.toStdString();
}

// A right click on such a link, as Qt sends it through the window, follows it
// too, and then the display's own menu opens.
TEST_F(WsWindowTest, ARightClickOnALinkFollowsItAndOpensTheDisplayMenu) {
    storeRecord({{920, "PAZK"}, {200, "^AСсылка"}});
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Новая");
    QString shownByLink;
    bool menu = false;
    QPoint menuAt, pointer;
    edit(record, "DLINK", [&] {
        TTntRichEditLink *display = WSForm->DisplayRichEdit;
        ASSERT_TRUE(richShows(QStringLiteral("См. "))) << display->toPlainText().toStdString();
        const int at = display->DocumentText().indexOf(u"Ссылка");
        ASSERT_NE(at, -1);
        QTextCursor cursor(display->document());
        cursor.setPosition(at + 3);
        const QPoint point =
            display->viewport()->mapTo(WSForm, display->cursorRect(cursor).center());
        QTest::mouseClick(WSForm->windowHandle(), Qt::RightButton, {}, point);
        richShows(QStringLiteral("Найдено: "));
        shownByLink = display->toPlainText();
        menu = QTest::qWaitFor(
            [] { return QApplication::activePopupWidget() == WSForm->DisplayPopupMenu; }, 5000);
        // The menu opens at the pointer.
        menuAt = WSForm->DisplayPopupMenu->pos();
        pointer = WSForm->mapToGlobal(point);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    EXPECT_TRUE(shownByLink.startsWith(u"Найдено: ")) << shownByLink.toStdString();
    EXPECT_TRUE(menu);
    EXPECT_EQ(menuAt, pointer);
}

TEST_F(WsWindowTest, HtmlOutputAndServerFilesGoToTheBrowser) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "<script>document.title='x'</script>Жирный");
    int firstRead = -1, secondRead = -1;
    bool html = false, loaded = false;
    std::vector<bool> wordTaken;
    edit(record, "DHTML", [&] {
        loaded = QTest::qWaitFor(
            [] {
                return WSForm->DisplayWebBrowser && WSForm->DisplayWebBrowser->PagesLoaded() > 0;
            },
            kFirstPageWaitMs);
        html = WSForm->DisplayIsHtml &&
               WSForm->DisplayStack->currentWidget() == WSForm->DisplayWebBrowser;
        // Only the left button's double click takes the word it selects (the
        // window's hook sees it on the browser and on the page inside alike).
        QWidget *browser = WSForm->DisplayWebBrowser;
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
            DoubleClickAt(browser, browser->rect().center(), button);
            wordTaken.push_back(WSForm->HTMLTimer->isActive());
        }
        WSForm->HTMLTimer->stop();
        // A server file of the current database is read once into the work folder.
        int before = requests();
        WSForm->DisplayWebBrowserBeforeNavigate2(QStringLiteral("KVORN:3,10,,DRTF.pft"));
        firstRead = requests() - before;
        before = requests();
        WSForm->DisplayWebBrowserBeforeNavigate2(QStringLiteral("KVORN:3,10,,DRTF.pft"));
        secondRead = requests() - before;
    });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(html);
    EXPECT_EQ(wordTaken, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(firstRead, 1);
    EXPECT_EQ(secondRead, 0);
}

// A right click on the HTML display, as Qt sends it through the window, opens
// the editor's own display menu and no menu of the web engine's (whose Back
// would blank the display).
TEST_F(WsWindowTest, ARightClickOnTheHtmlDisplayOpensOnlyTheDisplayMenu) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Жирный");
    bool loaded = false, ownMenu = false, otherMenu = true;
    edit(record, "DHTML", [&] {
        loaded = QTest::qWaitFor(
            [] {
                return WSForm->DisplayWebBrowser && WSForm->DisplayWebBrowser->PagesLoaded() > 0;
            },
            kFirstPageWaitMs);
        TViewerBrowser *browser = WSForm->DisplayWebBrowser;
        if (!loaded || !browser->focusProxy())
            return;
        WSForm->activateWindow();
        if (!QTest::qWaitFor([] { return QApplication::activeWindow() == WSForm; }, 5000))
            return;
        const auto otherMenuShown = [] {
            for (QWidget *widget : QApplication::allWidgets())
                if (qobject_cast<QMenu *>(widget) && widget->isVisible() &&
                    widget != WSForm->DisplayPopupMenu)
                    return true;
            return false;
        };
        const QPoint at = browser->rect().center();
        QTest::mouseClick(WSForm->windowHandle(), Qt::RightButton, {}, browser->mapTo(WSForm, at));
        ownMenu = QTest::qWaitFor(
            [] { return QApplication::activePopupWidget() == WSForm->DisplayPopupMenu; }, 5000);
        otherMenu = QTest::qWaitFor(otherMenuShown, 3000);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        WSForm->DisplayPopupMenu->close();
    });
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(ownMenu);
    EXPECT_FALSE(otherMenu) << "the web engine's own menu opened too";
}

// A barcode in the display is drawn with the height and type of the workstation
// ini, as the navigator draws it: a code with letters needs a type that takes them.
TEST_F(WsWindowTest, TheDisplayDrawsBarcodesWithTheIniSettings) {
    // The pictures are kept in the work folder, which the program makes at start.
    ASSERT_TRUE(QDir().mkpath(WorkFolder()));
    TIniFile ini;
    ini.WriteString("MAIN", "BARCODETYPE", "6");
    ini.WriteString("MAIN", "BARCODEHEIGHT", "80");
    LoadNavigatorSettings(ini, TIniFile());
    const QString file = CacheFilePath(BarcodeCacheName("AB12"));
    QFile::remove(file);
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "AB12");
    bool loaded = false;
    edit(record, "DBAR", [&] {
        loaded = QTest::qWaitFor(
            [] {
                return WSForm->DisplayWebBrowser && WSForm->DisplayWebBrowser->PagesLoaded() > 0;
            },
            kFirstPageWaitMs);
    });
    LoadNavigatorSettings(TIniFile(), TIniFile());
    EXPECT_TRUE(loaded);
    const QImage picture(file);
    EXPECT_FALSE(picture.isNull()) << file.toStdString();
    EXPECT_EQ(picture.size(), DrawBarcode("AB12", 6, 80).size());
    QFile::remove(file);
}

TEST_F(WsWindowTest, AWordOfTheDisplayPutsTheCaretInItsCell) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Заглавие");
    AddField(record, 700, -1, "Иванов");
    AddField(record, 700, -1, "^aПетров^bИван");
    bool placed = false, partNotPlaced = true;
    int caret = -1;
    QString cell;
    edit(record, "DRTF", [&] {
        partNotPlaced = !WSForm->LocateWordInRecord(QStringLiteral("Ивано"));
        placed = WSForm->LocateWordInRecord(QStringLiteral("петров"));
        caret = WSForm->WSVarEdit->cursorPosition();
        cell = WSForm->WSVarEdit->text();
    });
    EXPECT_TRUE(placed);
    EXPECT_TRUE(partNotPlaced);
    EXPECT_EQ(cell, QStringLiteral("^aПетров^bИван"));
    EXPECT_EQ(caret, 2);
}

// A double click finds the word by the character under the mouse, whichever
// half of the letter it is on: the row of the word's field becomes current.
TEST_F(WsWindowTest, ADoubleClickAnywhereOnAWordsLettersFindsItsRow) {
    const int mfn = storeRecord({{920, "PAZK"}, {200, "Пушкинский сборник"}});
    TStringList record;
    RequestReadRecord("KVCAT", mfn, false, record);
    struct Case {
        const char *where;
        int letter;    // within the word
        bool leftEdge; // a pixel inside the letter's left edge, else its right edge
    };
    const QString word = QStringLiteral("Пушкинский");
    const int last = static_cast<int>(word.size()) - 1;
    const Case cases[] = {{"first letter, left half", 0, true},
                          {"middle letter, right half", 4, false},
                          {"last letter, left half", last, true},
                          {"last letter, right half", last, false}};
    edit(record, "DRTF", [&] {
        ASSERT_TRUE(richShows(word));
        TTntRichEditLink *display = WSForm->DisplayRichEdit;
        const int start = static_cast<int>(display->DocumentText().indexOf(word));
        ASSERT_GE(start, 0);
        const int titleRow = rowOf(QStringLiteral("Заглавие"));
        const int kindRow = rowOf(QStringLiteral("Вид"));
        ASSERT_GT(titleRow, 0);
        ASSERT_GT(kindRow, 0);
        const auto caretRect = [display](int position) {
            QTextCursor cursor(display->document());
            cursor.setPosition(position);
            return display->cursorRect(cursor);
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.where);
            grid()->setCurrentCell(kindRow, 3);
            QApplication::processEvents();
            ASSERT_EQ(grid()->Row(), kindRow);
            const QRect left = caretRect(start + c.letter);
            const QRect right = caretRect(start + c.letter + 1);
            ASSERT_GT(right.x() - left.x(), 2);
            const QPoint at(c.leftEdge ? left.x() + 1 : right.x() - 1, left.center().y());
            DoubleClickAt(display->viewport(), at, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(grid()->Row(), titleRow);
            EXPECT_EQ(WSForm->WSVarEdit->text(), QStringLiteral("Пушкинский сборник"));
        }
    });
}

TEST(WsEntryMenu, EnablingBySituation) {
    TEntryMenuInput in;
    in.situation = kMenuRecordText;
    in.selection = in.text = in.clipboardText = true;
    in.repeatRule = in.hasOccurrence = true;
    in.editingAllowed = in.bufferNotEmpty = in.marksNotEmpty = true;
    TEntryMenuEnabled e = EntryMenuEnabling(in);
    EXPECT_TRUE(e.cut && e.del && e.mark && e.cutAll && e.deleteAll && e.upMenu && e.free &&
                e.insert && e.repeat && e.insertRecBuf && e.deleteMarked);
    EXPECT_FALSE(e.tool || e.multi);

    // AdvEntry: the rich edit keeps copying; insert only takes a picture.
    in.protectedLine = true;
    e = EntryMenuEnabling(in);
    EXPECT_FALSE(e.cut || e.del || e.mark || e.cutAll || e.deleteAll || e.upMenu || e.free ||
                 e.insert);
    EXPECT_TRUE(e.copy && e.copyAll);
    in.picture = true;
    EXPECT_TRUE(EntryMenuEnabling(in).insert);

    // A radio choice: help, repeat and the record commands only.
    in.situation = kMenuRecordRadio;
    e = EntryMenuEnabling(in);
    EXPECT_TRUE(e.help && e.repeat && e.copyRecBuf && e.showRecBuf && e.copyMarked);
    EXPECT_FALSE(e.copy || e.insert || e.free || e.upMenu);
    in.recordState = kRecordDeleted;
    EXPECT_FALSE(EntryMenuEnabling(in).repeat);

    // The subfield editor and the table input: no record commands.
    for (int situation : {kMenuSubfieldMask, kMenuSubfieldRadio, kMenuSubfieldText}) {
        in.situation = situation;
        e = EntryMenuEnabling(in);
        EXPECT_FALSE(e.copyRecBuf || e.showRecBuf || e.insertRecBuf || e.copyMarked ||
                     e.deleteMarked || e.unselectMarked || e.repeat)
            << situation;
    }
    in.situation = kMenuTableText;
    in.protectedLine = false;
    in.picture = false;
    e = EntryMenuEnabling(in);
    EXPECT_TRUE(e.insert);
    EXPECT_FALSE(e.copy || e.copyRecBuf);

    struct Case {
        const char *value, *opening, *closing;
        bool ok;
    } cases[] = {{"Жирный [[<b>]] и [[</b>]]", "[[<b>]]", "[[</b>]]", true},
                 {"[[<i>]]", "[[<i>]]", "", true},
                 {"без меток", "", "", false},
                 {"]] [[", "", "", false}};
    for (const Case &c : cases) {
        QString opening, closing;
        EXPECT_EQ(MarksOfMenuValue(QString::fromUtf8(c.value), opening, closing), c.ok) << c.value;
        EXPECT_EQ(opening, QString::fromUtf8(c.opening));
        EXPECT_EQ(closing, QString::fromUtf8(c.closing));
    }
}

TEST(WsEntryMenu, MarksFollowTheirRowsPastAnInsertedOccurrence) {
    TStringList marks;
    for (const char *key : {"700_1", "700_2", "700_3", "0701_2", "200_x", "-910_1"})
        marks.Append(key);
    // A new occurrence 2 of 700: the old second and third become 3 and 4.
    ShiftMarksAfterInsertion(marks, 700, 2);
    // "0701" is tag 701, and "200_x" counts as occurrence 1.
    ShiftMarksAfterInsertion(marks, 701, 1);
    ShiftMarksAfterInsertion(marks, 200, 2);
    QStringList keys;
    for (const auto &mark : marks)
        keys << QString::fromStdString(mark.text);
    EXPECT_EQ(keys, (QStringList{"700_1", "700_3", "700_4", "0701_3", "200_x", "-910_1"}));
    int tag = 0, occurrence = 0;
    ParseMarkKey("-910_7", tag, occurrence);
    EXPECT_EQ(tag, -910);
    EXPECT_EQ(occurrence, 7);
}

// A tool that rewrote a field's occurrences takes the field's marks with
// them; one that left them as they were keeps them.
TEST(WsEntryMenu, MarksOfAFieldAToolRewroteGo) {
    TStringList before;
    InitNewRecord(before);
    for (const char *author : {"A", "B", "C"})
        AddField(before, 700, -1, author);
    AddField(before, 200, -1, "T");
    const auto marked = [] {
        TStringList marks;
        for (const char *key : {"700_1", "700_3", "200_1"})
            marks.Append(key);
        return marks;
    };
    TStringList same = before, appended = before, removed, reordered;
    AddField(appended, 700, -1, "D");
    for (TStringList *record : {&removed, &reordered}) {
        InitNewRecord(*record);
        AddField(*record, 200, -1, "T");
    }
    for (const char *author : {"B", "C"})
        AddField(removed, 700, -1, author);
    for (const char *author : {"C", "B", "A"})
        AddField(reordered, 700, -1, author);
    const struct {
        const char *what;
        const TStringList *after;
        QStringList kept;
    } cases[] = {{"unchanged", &same, {"700_1", "700_3", "200_1"}},
                 {"appended", &appended, {"700_1", "700_3", "200_1"}},
                 {"one removed", &removed, {"200_1"}},
                 {"reordered", &reordered, {"200_1"}}};
    for (const auto &c : cases) {
        TStringList marks = marked();
        ForgetMarksOfRewrittenField(marks, 700, before, *c.after);
        QStringList keys;
        for (const auto &mark : marks)
            keys << QString::fromStdString(mark.text);
        EXPECT_EQ(keys, c.kept) << c.what;
    }
}

TEST(WsRecordBuffer, OrderLabelsInsertMarksAndCompare) {
    resetWsStateForTest();
    TStringList record;
    InitNewRecord(record);
    AddField(record, 700, -1, "Автор");
    AddField(record, 200, -1, "Первое");
    AddField(record, 200, -1, "Второе");
    AddField(record, 100, -1, "Сто");
    TRecBufForm buffer;
    buffer.LoadFromRecord(record);
    buffer.LoadFromRecord(record);
    TMyAdvStringGrid *grid = buffer.RecBufStringGrid;
    QStringList labels, texts;
    for (int r = 1; r < grid->RowCount(); ++r) {
        labels << grid->Cells(0, r);
        texts << grid->Cells(2, r);
    }
    EXPECT_EQ(labels, (QStringList{"100", "200/1", "200/2", "700"}));
    EXPECT_EQ(texts, (QStringList{"Сто", "Первое", "Второе", "Автор"}));

    // Inserting into the record it came from adds nothing; an edited text is
    // added once, at the end.
    TStringList target = record;
    buffer.InsertIntoRecord(target);
    EXPECT_EQ(target.Count(), record.Count());
    grid->SetCellText(2, 2, QStringLiteral("Изменённое"));
    buffer.InsertIntoRecord(target);
    buffer.InsertIntoRecord(target);
    ASSERT_EQ(GetFieldCount(target), 5);
    EXPECT_EQ(GetFieldValue(target, 5, ""), "Изменённое");
    EXPECT_EQ(GetFieldTag(target, 5), 200);

    // Compare: the edited row is what the record lacks, and the record's
    // first 200 is what the buffer lacks.
    WsState().Record = record;
    buffer.CompareBitBtnClick();
    QStringList marks;
    for (int r = 1; r < grid->RowCount(); ++r)
        marks << grid->Cells(1, r);
    EXPECT_EQ(marks, (QStringList{"", "+", "", ""}));
    ASSERT_EQ(WsState().MarkedFields.Count(), 1);
    EXPECT_EQ(WsState().MarkedFields[0], "200_1");
    EXPECT_TRUE(buffer.DelSelBitBtn->isEnabled());

    // Delete marked keeps the others; Esc brings back a cell's text.
    buffer.DelSelBitBtnClick();
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("200"));
    grid->setCurrentCell(3, 2);
    grid->SetCellText(2, 3, QStringLiteral("испорчено"));
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("Автор"));

    buffer.DelAllBitBtnClick();
    EXPECT_TRUE(buffer.IsEmpty());
    resetWsStateForTest();
}

TEST(WsRecordBuffer, TheWindowsTextsFitAtSmallAndLargeFonts) {
    QTemporaryDir messages;
    writeMessageFile(messages.path());
    ASSERT_TRUE(MessageTable().LoadFromFile((messages.path() + "/KVORNMSG.TXT").toStdString()));
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "^AЗаглавие");
    AddField(record, 700, -1, "^AИванов^BИ. И.");
    AddField(record, 700, -1, "^AПетров^BП. П.");
    for (const int fontSize : {1, 4}) {
        const FontSizeScope font(fontSize);
        TRecBufForm buffer;
        buffer.LoadFromRecord(record);
        EXPECT_TEXTS_FIT(buffer);
    }
    resetMessageTableForTest();
}

TEST(WsRecordBuffer, ShiftMarksRunToTheNearestMark) {
    TStringList record;
    InitNewRecord(record);
    for (int tag = 1; tag <= 9; ++tag)
        AddField(record, tag, -1, "x");
    TRecBufForm buffer;
    const auto marked = [&] {
        QList<int> rows;
        for (int r = 1; r < buffer.RecBufStringGrid->RowCount(); ++r)
            if (buffer.RecBufStringGrid->Cells(1, r) == QStringLiteral("+"))
                rows << r;
        return rows;
    };
    struct Case {
        int before;
        QList<int> after;
    } cases[] = {{2, {2, 3, 4, 5}}, {8, {5, 6, 7, 8}}, {0, {5}}};
    for (const Case &c : cases) {
        buffer.LoadFromRecord(record);
        if (c.before)
            buffer.MarkRow(c.before, false);
        buffer.MarkRow(5, true);
        EXPECT_EQ(marked(), c.after) << c.before;
    }
    buffer.MarkRow(5, false);
    EXPECT_EQ(marked(), QList<int>{});
    EXPECT_FALSE(buffer.DelSelBitBtn->isEnabled());
}

// A marked row's mark cell and the mark column's header show the mark picture
// on the button face; an unmarked row's cell shows nothing.
TEST(WsRecordBuffer, MarksAndTheirHeaderShowTheMarkPicture) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Заглавие");
    AddField(record, 700, -1, "Автор");
    TRecBufForm buffer;
    buffer.LoadFromRecord(record);
    buffer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&buffer));
    buffer.MarkRow(1, false);
    TMyAdvStringGrid *grid = buffer.RecBufStringGrid;
    const QImage shown = grid->viewport()->grab().toImage();
    const auto cell = [&](int row) { return shown.copy(grid->CellRect(1, row)); };
    QImage expected(cell(0).size(), shown.format());
    expected.fill(grid->palette().button().color());
    {
        QPainter painter(&expected);
        DrawMarkPicture(&painter, expected.rect());
    }
    const auto darkPixels = [](const QImage &image) {
        QList<QPoint> dark;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    dark << QPoint(x, y);
        return dark;
    };
    ASSERT_FALSE(darkPixels(expected).isEmpty());
    EXPECT_EQ(darkPixels(cell(0)), darkPixels(expected)) << "the header cell";
    EXPECT_EQ(darkPixels(cell(1)), darkPixels(expected)) << "a marked row";
    EXPECT_EQ(cell(1).pixelColor(1, 1), grid->palette().button().color());
    EXPECT_TRUE(darkPixels(cell(2)).isEmpty()) << "an unmarked row";
    buffer.grab().save(ScreenshotPath("record-buffer-marks.png"));
}

// The user edits the buffered texts in their cells: a click opens the cell's
// editor, Enter keeps what was typed and Esc brings back the cell's text; a
// field longer than a line edit's own limit passes its editor whole.
TEST(WsRecordBuffer, TheUserEditsTheTextsInTheirCells) {
    resetWsStateForTest();
    const std::string picture = "^Abmp^B" + std::string(40000, 'F');
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Заглавие");
    AddField(record, 700, -1, "Автор");
    AddField(record, 953, -1, picture);
    TRecBufForm buffer;
    buffer.LoadFromRecord(record);
    buffer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&buffer));
    TMyAdvStringGrid *grid = buffer.RecBufStringGrid;
    const auto click = [grid](int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, row).center());
    };
    const auto editor = [grid] {
        return qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
    };
    const auto typeInto = [](QWidget *target, const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    };

    click(1);
    QLineEdit *title = editor();
    ASSERT_NE(title, nullptr) << "a click on a text opens its editor";
    title->selectAll();
    typeInto(title, QStringLiteral("Новое"));
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Cells(2, 1) == QStringLiteral("Новое"); }));
    TStringList target = record;
    buffer.InsertIntoRecord(target);
    ASSERT_EQ(GetFieldCount(target), 4);
    EXPECT_EQ(GetFieldTag(target, 4), 200);
    EXPECT_EQ(GetFieldValue(target, 4, ""), "Новое");

    click(2);
    QLineEdit *author = editor();
    ASSERT_NE(author, nullptr);
    typeInto(author, QStringLiteral("испорчено"));
    QTest::keyClick(author, Qt::Key_Escape);
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("Автор"));

    // Entered and left again: the long field is inserted nowhere, as it is
    // already in the record unchanged.
    click(3);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text().size(), static_cast<int>(picture.size()));
    click(2);
    EXPECT_EQ(grid->Cells(2, 3).size(), static_cast<int>(picture.size()));
    target = record;
    buffer.InsertIntoRecord(target);
    EXPECT_EQ(GetFieldCount(target), 4);
    EXPECT_EQ(GetFieldValue(target, 4, ""), "Новое");
    buffer.grab().save(ScreenshotPath("record-buffer-editing.png"));
    resetWsStateForTest();
}

// Esc after Delete marked gives the cell back its own text: the rebuilt grid's
// current row carries another field's text than before, and Esc must not put
// the deleted field's text into it.
TEST(WsRecordBuffer, EscAfterDeleteMarkedKeepsTheRowsOwnText) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 100, -1, "a");
    AddField(record, 200, -1, "b");
    AddField(record, 300, -1, "c");
    TRecBufForm buffer;
    buffer.LoadFromRecord(record);
    buffer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&buffer));
    TMyAdvStringGrid *grid = buffer.RecBufStringGrid;
    // A click lands on whatever is under the mouse: the open editor of a cell
    // takes it, as for the user.
    const auto click = [grid](int column, int row) {
        const QPoint at = grid->CellRect(column, row).center();
        QWidget *target = grid->viewport()->childAt(at);
        if (!target)
            target = grid->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid->viewport(), at));
    };

    click(2, 2);
    click(1, 1);
    ASSERT_TRUE(buffer.DelSelBitBtn->isEnabled());
    QTest::mouseClick(buffer.DelSelBitBtn, Qt::LeftButton);
    ASSERT_EQ(grid->Cells(2, 1), QStringLiteral("b"));

    click(2, 1);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(grid->currentRow(), 1);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("b"));

    // Esc typed in the grid itself gives the same text back.
    grid->SetCellText(2, 1, QStringLiteral("x"));
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("b"));

    TStringList target;
    InitNewRecord(target);
    buffer.InsertIntoRecord(target);
    ASSERT_EQ(GetFieldCount(target), 2);
    EXPECT_EQ(GetFieldValue(target, 1, ""), "b");
    EXPECT_EQ(GetFieldValue(target, 2, ""), "c");
}

// Only the left button chooses a cell of the buffer: a right or middle press
// on the tag, the mark or the text of another row leaves the current cell as
// it was, and marks nothing.
TEST(WsRecordBuffer, OnlyTheLeftButtonChoosesACell) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 100, -1, "a");
    AddField(record, 200, -1, "b");
    TRecBufForm buffer;
    buffer.LoadFromRecord(record);
    buffer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&buffer));
    TMyAdvStringGrid *grid = buffer.RecBufStringGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 1).center());
    ASSERT_EQ(grid->currentRow(), 1);
    ASSERT_EQ(grid->currentColumn(), 2);
    for (const int column : {0, 1, 2}) {
        for (const Qt::MouseButton button : kNotLeftButtons) {
            SCOPED_TRACE(
                QStringLiteral("column %1, button %2").arg(column).arg(button).toStdString());
            QTest::mouseClick(grid->viewport(), button, {}, grid->CellRect(column, 2).center());
            EXPECT_EQ(grid->currentRow(), 1);
            EXPECT_EQ(grid->currentColumn(), 2);
            EXPECT_EQ(grid->Cells(1, 2), QString());
        }
    }
}

// "Stay on top" ticked or unticked on the shown buffer keeps its marks and
// the buttons that act on them; only a new opening clears the marks.
TEST(WsRecordBuffer, StayOnTopKeepsTheMarks) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 100, -1, "a");
    AddField(record, 200, -1, "b");
    AddField(record, 300, -1, "c");
    TRecBufForm buffer;
    buffer.LoadFromRecord(record);
    buffer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&buffer));
    TMyAdvStringGrid *grid = buffer.RecBufStringGrid;
    buffer.MarkRow(2, false);
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop);
        QTest::mouseClick(buffer.StayOnTopCheckBox, Qt::LeftButton);
        ASSERT_EQ(buffer.StayOnTopCheckBox->isChecked(), onTop);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&buffer));
        EXPECT_EQ(bool(buffer.windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("+"));
        EXPECT_EQ(grid->Cells(1, 1), QString());
        EXPECT_TRUE(buffer.DelSelBitBtn->isEnabled());
        EXPECT_TRUE(buffer.DelExceptSelBitBtn->isEnabled());
    }
    buffer.hide();
    buffer.show();
    EXPECT_EQ(grid->Cells(1, 2), QString());
    EXPECT_FALSE(buffer.DelSelBitBtn->isEnabled());
}

TEST_F(WsWindowTest, MenuCommandsOnMarkedFieldsTheBufferAndTheClipboard) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Заглавие");
    AddField(record, 700, -1, "Первый");
    AddField(record, 700, -1, "Второй");
    AddField(record, 900, -1, "");
    QString pasted, pastedWithCtrl, markAfterPaste;
    bool insertOffWhenEmpty = false, showOffWhenEmpty = false;
    int fieldsAfterDelete = -1, fieldsAfterNo = -1, fieldsAfterYes = -1;
    QWidget *targetWhileShown = nullptr, *targetAfterClose = nullptr;
    edit(record, "DRTF", [&] {
        RecBufForm()->DelAllBitBtnClick();
        WSForm->EntryPopupMenuPopup(WSForm->WSVarEdit);
        insertOffWhenEmpty = !WSForm->EntryInsertRecBufMenuItem->isEnabled();
        showOffWhenEmpty = !WSForm->EntryShowRecBufMenuItem->isEnabled();
        WSForm->EntryCopyRecBufMenuItemClick();
        // The shown buffer takes the on-screen keyboards; closed, it gives them back.
        WSForm->EntryShowRecBufMenuItemClick();
        targetWhileShown = KeyboardTarget();
        RecBufForm()->ExitBitBtn->click();
        targetAfterClose = KeyboardTarget();

        // Ctrl+V takes the clipboard's first line.
        grid()->setCurrentCell(rowOf("Заглавие"), 3);
        QApplication::processEvents();
        WSForm->WSVarEdit->clear();
        QApplication::clipboard()->setText(QStringLiteral("первая строка\nвторая"));
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_V, Qt::ControlModifier);
        pasted = WSForm->WSVarEdit->text();
        // With Ctrl held too, Shift+Insert in a text cell pastes; it marks no row.
        WSForm->WSVarEdit->clear();
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        pastedWithCtrl = WSForm->WSVarEdit->text();
        markAfterPaste = grid()->Cells(0, rowOf("Заглавие"));

        // Both occurrences of 700 marked and deleted; the empty 900 goes too.
        const QString authorLine = grid()->Cells(4, rowOf("Автор"));
        for (int r = 1; r < grid()->RowCount(); ++r)
            if (grid()->Cells(4, r) == authorLine)
                QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  grid()->visualRect(grid()->model()->index(r, 0)).center());
        WSForm->EntryPopupMenuPopup(WSForm->WSVarEdit);
        EXPECT_TRUE(WSForm->EntryDeleteMarkedFieldsMenuItem->isEnabled());
        WSForm->EntryDeleteMarkedFieldsMenuItemClick();
        fieldsAfterDelete = GetFieldCount(WsState().Record);

        // Inserting the buffer asks first; No changes nothing.
        WSForm->EntryPopupMenuPopup(WSForm->WSVarEdit);
        EXPECT_TRUE(WSForm->EntryInsertRecBufMenuItem->isEnabled());
        msgbox::setNextAnswer(msgbox::No);
        WSForm->EntryInsertRecBufMenuItemClick();
        fieldsAfterNo = GetFieldCount(WsState().Record);
        msgbox::setNextAnswer(msgbox::Yes);
        WSForm->EntryInsertRecBufMenuItemClick();
        fieldsAfterYes = GetFieldCount(WsState().Record);
    });
    EXPECT_TRUE(insertOffWhenEmpty);
    EXPECT_TRUE(showOffWhenEmpty);
    EXPECT_EQ(targetWhileShown, RecBufForm());
    EXPECT_EQ(targetAfterClose, WSForm);
    EXPECT_EQ(pasted, QStringLiteral("первая строка"));
    EXPECT_EQ(pastedWithCtrl, QStringLiteral("первая строка"));
    EXPECT_TRUE(markAfterPaste.isEmpty());
    EXPECT_EQ(fieldsAfterDelete, 1);
    EXPECT_EQ(fieldsAfterNo, 1);
    // The two 700 fields come back; the buffer's old title and empty 900 too.
    EXPECT_EQ(fieldsAfterYes, 5);
}

// A picture on the clipboard goes into a picture line through the menu's
// insert, protected or not; the post keeps it in the record.
TEST_F(WsWindowTest, AMenuInsertedPictureReachesTheRecordOnAProtectedPictureLine) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const struct {
        const char *row;
        int tag;
        bool advEntry;
    } cases[] = {{"Картинка", 953, false}, {"Картинка", 953, true}, {"Защищённая", 954, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.advEntry ? " with AdvEntry" : ""));
        WsState().Settings.AdvEntry = c.advEntry;
        TStringList record;
        InitNewRecord(record);
        AddField(record, 200, -1, "Заглавие");
        bool enabled = false;
        QString cell;
        std::string stored;
        edit(
            record, "DRTF",
            [&] {
                WSForm->GoToRow(rowOf(QString::fromUtf8(c.row)));
                QApplication::processEvents();
                QApplication::clipboard()->setImage(picture);
                WSForm->EntryPopupMenuPopup(WSForm->WSVarEdit);
                enabled = WSForm->EntryInsertMenuItem->isEnabled();
                if (enabled)
                    WSForm->EntryInsertMenuItem->trigger();
                cell = WSForm->WSVarEdit->text();
                WSForm->PostCellToRecord();
                const int f = FindFieldOccurrence(WsState().Record, c.tag, 1);
                if (f > 0)
                    stored = WsState().Record[f + 3];
            },
            "PICWS");
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(cell.startsWith(QStringLiteral("BM"))) << cell.left(12).toStdString();
        EXPECT_EQ(stored, cell.toStdString());
    }
    QApplication::clipboard()->clear();
}

// "Выделить..." asks the value-choice window for a line of the marks menu
// and wraps the selection in the marks of its code.
TEST_F(WsWindowTest, TheMarkCommandWrapsTheSelectionInTheChosenMarks) {
    RegisterWorksheetTools();
    WorkstationIni().WriteString("MAIN", "KvornMrkMnu", "KvornMrk.mnu\\SYS");
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Первая книга");
    QString marked;
    bool offered = false;
    edit(record, "DRTF", [&] {
        grid()->setCurrentCell(rowOf("Заглавие"), 3);
        QApplication::processEvents();
        WSForm->WSVarEdit->setSelection(7, 5);
        // The menu's first line: bold marks.
        auto *chooser = new QTimer;
        chooser->setInterval(10);
        QObject::connect(chooser, &QTimer::timeout, [chooser] {
            if (!AdvEntryFormMade() || !AdvEntryForm()->isVisible() || IsRequestInProgressMy())
                return;
            chooser->stop();
            chooser->deleteLater();
            AdvEntryForm()->MNUStringGrid->FocusCell(0, 1);
            AdvEntryForm()->OKBitBtn->click();
        });
        chooser->start();
        WSForm->EntryPopupMenuPopup(WSForm->WSVarEdit);
        offered = WSForm->EntryMrkMenuItem->isVisible() && WSForm->EntryMrkMenuItem->isEnabled();
        WSForm->EntryMrkMenuItem->trigger();
        marked = WSForm->WSVarEdit->text();
    });
    WorkstationIni().DeleteKey("MAIN", "KvornMrkMnu");
    ClearPickersForTest();
    EXPECT_TRUE(offered);
    EXPECT_EQ(marked, QStringLiteral("Первая [[<b>]]книга[[</b>]]"));
}

// F6 retypes and then switches the system to its next keyboard layout, in
// which the user goes on typing; F7 only turns the case.
TEST(WsDialogHelpers, F6SwitchesToTheNextLayoutAndF7KeepsIt) {
    struct Case {
        const char *what;
        std::function<void(QLineEdit &)> press;
        QString text;
        int switches;
    };
    const auto hotkey = [](int key) {
        return [key](QLineEdit &edit) {
            int pressed = key;
            HandleEditHotkey(&edit, pressed, Qt::NoModifier);
        };
    };
    const Case cases[] = {
        {"search edit, F6", hotkey(Qt::Key_F6), QStringLiteral("мат"), 1},
        {"search edit, F7", hotkey(Qt::Key_F7), QStringLiteral("VFN"), 0},
        {"editor, F6", [](QLineEdit &edit) { RetypeEditText(&edit, true); }, QStringLiteral("мат"),
         1},
        {"editor, F7", [](QLineEdit &edit) { RetypeEditText(&edit, false); }, QStringLiteral("VFN"),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
        const FixedKeyboardLayout &fixed = *layout;
        setKeyboardLayout(std::move(layout));
        QLineEdit edit;
        edit.setText(QStringLiteral("vfn"));
        c.press(edit);
        const int switches = fixed.nextSwitches();
        setKeyboardLayout(nullptr);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(switches, c.switches);
    }
}

TEST(WsDialogHelpers, HotkeysAndProgramsWithoutAShell) {
    QLineEdit edit;
    edit.setText(QStringLiteral("Abc деф"));
    edit.setSelection(0, 3);
    int key = Qt::Key_F7;
    HandleEditHotkey(&edit, key, Qt::NoModifier);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(edit.text(), QStringLiteral("aBC деф"));
    edit.deselect();
    edit.setCursorPosition(2);
    key = Qt::Key_F7;
    HandleEditHotkey(&edit, key, Qt::NoModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("Abc ДЕФ"));
    EXPECT_EQ(edit.cursorPosition(), 2);
    // Paging keys pass unless the edit is a picker's search edit.
    key = Qt::Key_PageDown;
    HandleEditHotkey(&edit, key, Qt::NoModifier);
    EXPECT_EQ(key, Qt::Key_PageDown);

    // Words are split as a shell would, but nothing a shell does happens.
    const QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("made"));
    EXPECT_GT(RunExternalProgram(QStringLiteral("true"), 1, 1), 0);
    EXPECT_EQ(RunExternalProgram(QStringLiteral("true; touch ") + marker, 1, 1), -1);
    EXPECT_GT(RunExternalProgram(QStringLiteral("echo 'a b' > ") + marker, 1, 1), 0);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(RunExternalProgram(QStringLiteral("no-such-program-here"), 1, 0), -1);
}

TEST_F(WsWindowTest, MisspeltWordsOfTheDisplayAreMarkedGreen) {
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/ru_RU.dic")))
        GTEST_SKIP() << "the Russian dictionary (hunspell-ru) is not installed";
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Новая книгга");
    bool richMarked = false, htmlMarked = false;
    edit(record, "DRTF", [&] {
        richShows(QStringLiteral("книгга"));
        const QTextDocument *document = WSForm->DisplayRichEdit->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().text() == QStringLiteral("книгга"))
                    richMarked =
                        it.fragment().charFormat().foreground().color() == QColor(0, 128, 0);
    });
    edit(record, "DHTML", [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return WSForm->DisplayWebBrowser && WSForm->DisplayWebBrowser->PagesLoaded() > 0;
            },
            kFirstPageWaitMs));
        QString html;
        bool done = false;
        WSForm->DisplayWebBrowser->page()->toHtml([&](const QString &text) {
            html = text;
            done = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        htmlMarked = html.contains(QStringLiteral("<font color=\"#008000\">книгга</font>"));
        EXPECT_FALSE(html.contains(QStringLiteral("<font color=\"#008000\">Новая")));
    });
    EXPECT_TRUE(richMarked);
    EXPECT_TRUE(htmlMarked);
    EXPECT_FALSE(WsState().CustomDict.empty());
}

// The display's browser is made before the editor first shows. A web view
// made while the modal editor shows has the editor's window built anew,
// modal no more: the window manager then lets a click on the main window
// cover the editor that still holds the input.
TEST_F(WsWindowTest, TheEditorKeepsItsModalWindowWhenItsDisplayFirstShowsAPage) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Книга");
    edit(record, "DHTML", [] {
        const QWindow *shown = WSForm->windowHandle();
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return WSForm->DisplayWebBrowser && WSForm->DisplayWebBrowser->PagesLoaded() > 0;
            },
            kFirstPageWaitMs));
        EXPECT_EQ(WSForm->windowHandle(), shown) << "the editor's window was built anew";
        EXPECT_EQ(WSForm->windowHandle()->modality(), Qt::ApplicationModal);
    });
}

namespace {

// Whether the screen shows an area of a widget as the widget draws it now.
bool screenShowsAsDrawn(QWidget *widget, const QRect &area) {
    const QPoint at = widget->mapToGlobal(area.topLeft());
    const QImage screen = widget->screen()
                              ->grabWindow(0, at.x(), at.y(), area.width(), area.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage drawn = widget->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    return !drawn.isNull() && screen == drawn;
}

} // namespace

// The display's renderer dies and "→" shows the window again on the next
// record: the display shows it with a new renderer, and the grid and the
// record's MFN on the screen are the next record's, as the window draws them
// now (on a real display, where the screen can keep an earlier picture).
TEST_F(WsWindowTest, AfterTheDisplaysRendererDiedTheNextRecordIsShownWhole) {
    const int first = storeRecord({{920, "PAZK"}, {200, "Первая книга"}});
    const int second = storeRecord({{920, "PAZK"}, {200, "Вторая книга"}});
    kvRendererEndExpected = true;
    qint64 dead = 0;
    TStringList record;
    RequestReadRecord("KVCAT", first, false, record);
    edit(record, "DHTML", [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return WSForm->DisplayWebBrowser && WSForm->DisplayWebBrowser->PagesLoaded() > 0;
            },
            kFirstPageWaitMs));
        dead = WSForm->DisplayWebBrowser->page()->renderProcessPid();
        ASSERT_GT(dead, 0);
        ::kill(static_cast<pid_t>(dead), SIGKILL);
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const auto *line = WSForm->DisplayWebBrowser->findChild<QLabel *>(
                    QStringLiteral("RendererEndLine"));
                return line && line->isVisible();
            },
            30000));
        WSForm->EntryExitNextToolButtonClick();
    });
    RequestReadRecord("KVCAT", second, false, record);
    const bool onScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    QString title, mfn;
    bool titleOnScreen = false, mfnOnScreen = false;
    edit(record, "DHTML", [&] {
        TViewerBrowser *browser = WSForm->DisplayWebBrowser;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const qint64 pid = browser->page()->renderProcessPid();
                return pid > 0 && pid != dead && browser->PagesLoaded() >= browser->PagesShown() &&
                       browser->PagesLoaded() > 0;
            },
            60000));
        // The window manager and the new renderer settle; nothing else moves.
        QTest::qWait(500);
        const int row = rowOf(QStringLiteral("Заглавие"));
        title = grid()->Cells(3, row);
        mfn = WSForm->StatusPanels[1]->text();
        if (onScreen) {
            titleOnScreen = screenShowsAsDrawn(grid()->viewport(),
                                               grid()->visualRect(grid()->model()->index(row, 3)));
            mfnOnScreen =
                screenShowsAsDrawn(WSForm->StatusPanels[1], WSForm->StatusPanels[1]->rect());
            WSForm->screen()->grabWindow(0).save(
                ScreenshotPath("record-editor-renderer-ended.png"));
        }
    });
    kvRendererEndExpected = false;
    EXPECT_EQ(title, QStringLiteral("Вторая книга"));
    EXPECT_TRUE(mfn.endsWith(QStringLiteral(" ") + QString::number(second))) << mfn.toStdString();
    if (onScreen) {
        EXPECT_TRUE(titleOnScreen) << "the screen shows another record's title";
        EXPECT_TRUE(mfnOnScreen) << "the screen shows another record's MFN";
    }
}

// The test above on a real X display with a window manager, where a window
// shown again after its renderer died kept the earlier picture of its
// widgets: the offscreen run starts Xvfb and openbox and runs it there.
TEST(WsWindowUnderAWindowManager, AfterTheDisplaysRendererDiedTheNextRecordIsShownWhole) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("WsWindowTest.AfterTheDisplaysRendererDiedTheNextRecordIsShownWhole"));
}
