// The record editor over the sample catalogue as a librarian opens it: the
// worksheet the sample's worksheet choice gives a textbook, its pages and
// their tabs (also on a real display with a window manager, where one is at
// hand), and the subfield editor and the table input of the discipline field
// 691 showing the record's subfields. With KV_SCREENSHOT_DIR set, the windows
// are saved there.
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/TntRichEditLink.h"
#include "format/FormatBackends.h"
#include "pickers/ui/TBIForm.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowManagerDisplay.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WSSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void saveScreenshot(QWidget *window, const char *name) {
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
        window->grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + u'/' + QLatin1String(name));
}

class SampleWorksheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeMessageFile(messages_.path());
        MessageTable().LoadFromFile((messages_.path() + "/KVORNMSG.TXT").toStdString());
        server_ = std::make_unique<TestServerProcess>(data_.path());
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
        ini_.WriteInteger("WS", "WSFormHeight", 560);
        ini_.WriteInteger("WS", "WSFormWidth", 820);
        ini_.WriteInteger("WS", "DISPLAYPANELHEIGHT", 180);
        ASSERT_EQ(library_->WsInit(ini_), 0);
        ClearPickersForTest();
        RegisterSubfieldPickers();
    }
    void TearDown() override {
        ClearPickersForTest();
        {
            const std::unique_ptr<TWSSForm> subfieldEditor(WSSForm);
            const std::unique_ptr<TTBIForm> tableInput(TBIForm);
        }
        resetWsStateForTest();
        library_.reset();
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
        resetMessageTableForTest();
    }

    // Runs the steps once the window is shown and no request runs; a dialog
    // still open afterwards is closed.
    void whenShown(std::function<QWidget *()> window, std::function<void()> steps) {
        auto *timer = new QTimer(&drivers_);
        timer->setInterval(10);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [=] {
            QWidget *w = window();
            const bool ready = w && w->isVisible() && !IsRequestInProgressMy();
            if (!ready && ++*ticks < 1000)
                return;
            timer->stop();
            timer->deleteLater();
            if (ready) {
                QApplication::processEvents();
                steps();
            }
            if (auto *dialog = qobject_cast<QDialog *>(window()); dialog && dialog->isVisible())
                dialog->reject();
        });
        timer->start();
    }
    // The row of the current page whose name column reads the name; -1 when none.
    static int rowOf(TMyAdvStringGrid *grid, int column, const QString &name) {
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->Cells(column, r) == name)
                return r;
        return -1;
    }

    QTemporaryDir messages_;
    SampleDataCopy data_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> waitForm_;
    std::unique_ptr<TWorksheetLibraryImpl> library_;
    TIniFile ini_;
    QObject drivers_;
};

} // namespace

TEST_F(SampleWorksheetsTest, ATextbookOpensWithItsDisciplinesAndCopies) {
    TStringList record;
    ASSERT_EQ(RequestReadRecord("KVCAT", 1, false, record), 1);
    QString worksheet;
    bool displayed = false;
    int displayGrowth = 0, pagesGrowth = 0, expectedDisplayGrowth = 0;
    QStringList tabs, subfieldRows, tableTitles;
    QString firstTableRow, tableCaption;
    whenShown([] { return WSForm; },
              [&] {
                  worksheet = WSForm->WSComboBox->currentText();
                  for (int i = 0; i < WSForm->WSTabSet->count(); ++i)
                      tabs << WSForm->WSTabSet->tabText(i);
                  displayed = QTest::qWaitFor(
                      [] {
                          return WSForm->DisplayRichEdit->toPlainText().contains(
                              QStringLiteral("Математический анализ"));
                      },
                      5000);
                  saveScreenshot(WSForm, "worksheet-display.png");
                  // A taller window keeps the proportion of the pages and the display.
                  const int pages = WSForm->EntryPageControl->height();
                  const int display = WSForm->DisplayPanel->height();
                  WSForm->resize(WSForm->width(), WSForm->height() + 300);
                  QApplication::processEvents();
                  displayGrowth = WSForm->DisplayPanel->height() - display;
                  pagesGrowth = WSForm->EntryPageControl->height() - pages;
                  expectedDisplayGrowth = 300 * display / (pages + display);

                  // The link page: the first occurrence of 691 in the subfield editor.
                  WSForm->WSTabSet->setCurrentIndex(1);
                  QApplication::processEvents();
                  TMyAdvStringGrid *grid = WSForm->CurrentGrid();
                  const int row = rowOf(grid, 1, QStringLiteral("Дисциплина и контингент"));
                  ASSERT_GT(row, 0);
                  WSForm->GoToRow(row);
                  whenShown([] { return WSSForm; },
                            [&] {
                                TMyAdvStringGrid *rows = WSSForm->WSSStringGrid;
                                for (int r = 1; r < rows->RowCount(); ++r)
                                    subfieldRows << rows->Cells(0, r) + u'=' + WSSForm->RowValue(r);
                                saveScreenshot(WSSForm, "subfield-editor.png");
                            });
                  WSForm->WSVarBitBtn1->click();

                  // F3: every occurrence a row, every subfield a column.
                  whenShown([] { return TBIForm; },
                            [&] {
                                TMyAdvStringGrid *table = TBIForm->TBIStringGrid;
                                for (int c = 1; c < table->ColCount(); ++c)
                                    tableTitles << table->Cells(c, 0);
                                for (int c = 1; c < table->ColCount(); ++c)
                                    firstTableRow += table->Cells(c, 1) + u'|';
                                tableCaption = TBIForm->windowTitle();
                                saveScreenshot(TBIForm, "table-input.png");
                            });
                  QTest::keyClick(WSForm->WSVarEdit, Qt::Key_F3);
                  WSForm->done(kWsExit);
              });
    // The rich-text display format, as the record viewer shows a textbook.
    library_->WsEditRecords("KVCAT", "", "RTFW", record, QString());

    EXPECT_TRUE(displayed);
    EXPECT_NEAR(displayGrowth, expectedDisplayGrowth, 3);
    EXPECT_NEAR(pagesGrowth + displayGrowth, 300, 3);
    EXPECT_TRUE(worksheet.startsWith(QStringLiteral("PAZK - "))) << worksheet.toStdString();
    EXPECT_EQ(tabs, (QStringList{"Описание", "Связи", MessageTable().Message(310)}));
    EXPECT_EQ(subfieldRows, (QStringList{"Факультет=ФИТ", "Форма обучения=Д/О", "Вид обучения=Б",
                                         "Специальность=09.03.01", "Направление=", "Семестр=1",
                                         "Дисциплина=Математический анализ", "Код дисциплины=Д01",
                                         "Цикл=Б1.О", "Вид литературы=основная", "Филиал="}));
    ASSERT_EQ(tableTitles.size(), 11);
    EXPECT_EQ(tableTitles.first(), QStringLiteral("Факультет"));
    EXPECT_TRUE(firstTableRow.startsWith(QStringLiteral("ФИТ|Д/О|Б|09.03.01|")))
        << firstTableRow.toStdString();
    // F3's multiple input: two blanks after the colon.
    EXPECT_EQ(tableCaption, MessageTable().Message(299) + ":  \"Дисциплина и контингент\"");
}

// Every opening, the first after the start included, shows the worksheet's
// page tabs with the free-fields tab last, uncovered and one click away from
// the links page (691), and its rows in the library's configured font size.
TEST_F(SampleWorksheetsTest, EveryOpeningShowsThePageTabsAndTheConfiguredSize) {
    // As the program does it: the library made once with the configured size,
    // then initialised again before each edit.
    resetWsStateForTest();
    ini_.WriteInteger("Main", "FontSize", 2); // 10 points
    ASSERT_EQ(library_->WsInit(ini_), 0);
    TStringList record;
    ASSERT_EQ(RequestReadRecord("KVCAT", 1, false, record), 1);
    const QString platform = QGuiApplication::platformName();
    for (int opening = 1; opening <= 2; ++opening) {
        QStringList tabs, uncovered;
        int tabHeight = 0, rowHeight = 0, points = 0, pageAfterClick = -1, linksRow = -1;
        whenShown(
            [] { return WSForm; },
            [&] {
                QTabBar *bar = WSForm->WSTabSet;
                // Let the window manager place and size the window.
                QTest::qWait(200);
                tabHeight = bar->isVisible() ? bar->height() : 0;
                for (int i = 0; i < bar->count(); ++i) {
                    tabs << bar->tabText(i);
                    const QPoint centre = bar->mapTo(WSForm, bar->tabRect(i).center());
                    if (WSForm->rect().contains(centre) && WSForm->childAt(centre) == bar)
                        uncovered << bar->tabText(i);
                }
                rowHeight = WSForm->CurrentGrid()->verticalHeader()->defaultSectionSize();
                points = WSForm->CurrentGrid()->font().pointSize();
                if (opening == 1) {
                    WSForm->grab().save(ScreenshotPath("record-editor-tabs-" + platform + ".png"));
                    if (platform == QLatin1String("xcb"))
                        WSForm->screen()->grabWindow(0).save(
                            ScreenshotPath("record-editor-tabs-screen.png"));
                }
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
                QApplication::processEvents();
                pageAfterClick = WSForm->CurrentPage();
                linksRow =
                    rowOf(WSForm->CurrentGrid(), 1, QStringLiteral("Дисциплина и контингент"));
                WSForm->done(kWsExit);
            });
        ASSERT_EQ(library_->WsInit(ini_), 0);
        library_->WsEditRecords("KVCAT", "", "", record, QString());
        const std::string expected =
            QStringList{"Описание", "Связи", MessageTable().Message(310)}.join(u'|').toStdString();
        EXPECT_EQ(tabs.join(u'|').toStdString(), expected) << "opening " << opening;
        EXPECT_EQ(uncovered.join(u'|').toStdString(), expected) << "opening " << opening;
        EXPECT_GE(tabHeight, QFontMetrics(WSForm->WSTabSet->font()).height())
            << "opening " << opening;
        EXPECT_EQ(pageAfterClick, 1) << "opening " << opening;
        EXPECT_GT(linksRow, 0) << "opening " << opening;
        EXPECT_EQ(rowHeight, 23) << "opening " << opening;
        EXPECT_EQ(points, 10) << "opening " << opening;
    }
}

// The tests above on a real X display with a window manager, where a tab bar
// filled while its window was hidden once kept no height, and a display
// browser made while the editor showed once built the editor's window anew,
// modal no more: the offscreen run starts Xvfb and openbox and runs those
// tests there, when both are installed.
TEST(SampleWorksheetsUnderAWindowManager, EveryOpeningShowsThePageTabs) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("SampleWorksheetsTest.EveryOpeningShowsThePageTabsAndTheConfiguredSize:"
                       "WsWindowTest.TheEditorKeepsItsModalWindowWhenItsDisplayFirstShowsAPage"));
}
