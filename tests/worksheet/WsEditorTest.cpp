// The record-entry library against the test server: worksheets with includes
// and defaults, the worksheet choice, editing in the record editor window,
// the format controls, and saving and reading the record back.
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/BarForm.h"
#include "controls/FileDialog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/EntryGridLook.h"
#include "format/FormatBackends.h"
#include "pickers/ui/TBIForm.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/DropText.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextFit.h"
#include "tests/support/WindowManagerDisplay.h"
#include "viewer/ui/WebNavigatorForm.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/FileListForm.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/RecBufForm.h"
#include "worksheet/ui/VirtualKeyboards.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WSSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Ten entries of a worksheet line, each followed by a line break.
QString wsLine(const QString &tag, const QString &name, const QString &rep = "0",
               const QString &mode = "0", const QString &param = "", const QString &control = "",
               const QString &def = "") {
    return QStringList{tag, name, rep, "0", mode, param, control, "help " + name, def, ""}.join(
               "\n") +
           "\n";
}

// KVCAT gets a worksheet TESTWS with an included worksheet TESTINC, a worksheet
// choice by field 920 and a record check that refuses the text "ОТКАЗ".
void writeFixtures(SampleDataCopy &data) {
    const QString db = QStringLiteral("databases/KVCAT/");
    data.writeFile(
        db + "TESTWS.WS",
        "2\nОсновные\n@TESTINC\n5\n0\n" + wsLine("920", "Вид", "0", "!0") +
            wsLine("200", "Заглавие", "0", "0", "", "if v200='плохо' then '1Нельзя' fi") +
            wsLine("700", "Автор", "1") +
            wsLine("101", "Язык", "0", "0", "", "", "@Entry,Lang,rus") +
            wsLine("102", "Вид издания", "1", "0", "", "", "Книга%Брошюра"));
    data.writeFile(db + "TESTINC.WS", "1\nДобавочные\n2\n" +
                                          wsLine("900", "Тип", "0", "0", "", "", "@twolines") +
                                          wsLine("901", "Режим", "0", "7", "vo.mnu"));
    data.writeFile(db + "twolines.pft", "'первая'/'вторая'/\n");
    data.writeFile(db + "ws.opt", "920\n4\nTEST TESTWS\n*****\n");
    data.writeFile(db + "DBNFLC.pft",
                   "/* the record check\nif v200='ОТКАЗ' then '1Запись не принята' fi\n");
    data.writeFile(db + "BROKEN.WS", "1\nA\nx\n");
    // GUARDWS: plain, repeatable, local-file, radio, menu, structured and
    // linked-data lines on one page.
    data.writeFile(db + "m1", "A\nAlpha\nB\nBeta\n");
    data.writeFile(db + "GUARDWS.WS",
                   "1\nПоля\n9\n" + wsLine("200", "Заглавие") + wsLine("700", "Автор", "1") +
                       wsLine("701", "Файлы", "1", "12", "0") +
                       wsLine("901", "Режим", "0", "7", "vo.mnu") +
                       wsLine("902", "Меню", "0", "1", "m1") +
                       wsLine("600", "Структура", "0", "5", "SUB") + wsLine("-910", "Связанные") +
                       wsLine("911", "Связь", "0", "99") + wsLine("210", "Место"));
    // RADWS: an open radio line and one the worksheet protects.
    data.writeFile(db + "RADWS.WS", "1\nПоля\n3\n" + wsLine("200", "Заглавие") +
                                        wsLine("901", "Режим", "0", "7", "vo.mnu") +
                                        wsLine("902", "Защищён", "0", "!7", "vo.mnu"));
    // MASKWS: a mask line of four digits and a protected one near the top of
    // a page longer than the window.
    QString maskLines = wsLine("215", "Объём", "0", "9", "0000") +
                        wsLine("216", "Защищённый объём", "0", "!9", "0000");
    for (int i = 0; i < 40; ++i)
        maskLines += wsLine(QString::number(300 + i), QStringLiteral("Поле %1").arg(i));
    data.writeFile(db + "MASKWS.WS", "1\nПоля\n42\n" + maskLines);
    // KBFILE: a structured field whose subfield rows are a text and a file of
    // the server's list.
    data.writeFile(db + "KBFILE.WS",
                   "1\nПоля\n1\n" + wsLine("910", "Экземпляр", "0", "5", "KBFILE.wss"));
    data.writeFile(db + "KBFILE.wss", "2\na\nТекст\n\n0\n0\n\n\nhelp Текст\n\n\n"
                                      "g\nФайл\n\n0\n16\n0,10,,*.wss\n\nhelp Файл\n\n\n");
}

class WsEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFixtures(data_);
        server_ = std::make_unique<TestServerProcess>(data_.path());
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        waitForm_ = std::make_unique<TWaitForm>();
        WaitForm = waitForm_.get();
        TStringList answer;
        UseServerForFormats();
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
        resetWsStateForTest();
        library_ = std::make_unique<TWorksheetLibraryImpl>();
        ini_.WriteString("Entry", "Lang", "eng");
        // The display has tests of its own; here it would only add requests.
        ini_.WriteBool("WS", "DISPLAYABLE", false);
        ASSERT_EQ(library_->WsInit(ini_), 0);
        ASSERT_NE(WSForm, nullptr);
    }
    void TearDown() override {
        resetWsStateForTest();
        library_.reset();
        ClearPickersForTest();
        FileDialog::resetForTest();
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    // A record of KVCAT written on the server; its MFN.
    int storeRecord(std::initializer_list<std::pair<int, const char *>> fields) {
        TStringList record;
        InitNewRecord(record);
        for (const auto &[tag, text] : fields)
            AddField(record, tag, -1, text);
        TStringList answer;
        RequestWriteRecord("KVCAT", false, true, record, answer);
        return GetRecordMfn(record);
    }
    TStringList readRecord(int mfn) {
        TStringList record;
        RequestReadRecord("KVCAT", mfn, false, record);
        return record;
    }

    // Edits the record in the window, running the steps once it is shown.
    int edit(TStringList &record, std::function<void()> steps, const std::string &worksheet = "") {
        whenShown([steps] {
            steps();
            if (WSForm->isVisible())
                WSForm->done(kWsExit);
        });
        return library_->WsEditRecords("kvcat", worksheet, "", record, QString());
    }
    // Runs the steps once the window shows (the library's server requests run
    // the event loop before it does).
    static void whenShown(std::function<void()> steps) {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, steps] {
            if (!WSForm->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            QApplication::processEvents();
            steps();
        });
        timer->start();
    }

    // Runs the steps once the dialog is shown and ready; a dialog still open
    // after them, or after a minute, is closed.
    static void whenReady(std::function<QDialog *()> dialog, std::function<bool()> ready,
                          std::function<void()> steps) {
        auto *timer = new QTimer;
        timer->setInterval(10);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [=] {
            QDialog *shown = dialog();
            const bool now = shown && shown->isVisible() && ready();
            if (!now && ++*ticks < 6000)
                return;
            timer->stop();
            timer->deleteLater();
            if (now)
                steps();
            if (shown && shown->isVisible())
                shown->reject();
        });
        timer->start();
    }

    static TMyAdvStringGrid *grid() { return WSForm->CurrentGrid(); }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *target =
            WSForm->WSVarEdit->isVisible() ? static_cast<QWidget *>(WSForm->WSVarEdit) : grid();
        QTest::keyClick(target, static_cast<Qt::Key>(k), mods);
    }
    // Types the text over the editor's text, one key event a character.
    static void type(const QString &text) {
        WSForm->WSVarEdit->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(WSForm->WSVarEdit, &press);
        }
    }
    static int rowOf(const QString &name) {
        for (int r = 1; r < grid()->RowCount(); ++r)
            if (grid()->Cells(1, r) == name)
                return r;
        return -1;
    }
    static QPoint cellCenter(int row, int column) {
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }
    static void goTo(const QString &name) {
        const int row = rowOf(name);
        ASSERT_GT(row, 0) << name.toStdString();
        if (row != grid()->Row())
            WSForm->GoToRow(row);
    }
    static std::string field(const TStringList &record, int tag, int k = 1) {
        const int f = FindFieldOccurrence(record, tag, k);
        return f > 0 ? record[f + 3] : std::string("<none>");
    }

    SampleDataCopy data_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> waitForm_;
    std::unique_ptr<TWorksheetLibraryImpl> library_;
    TIniFile ini_;
};

} // namespace

TEST_F(WsEditorTest, NewRecordGetsEveryKindOfDefaultThroughTheIncludedPages) {
    TStringList record;
    InitNewRecord(record);
    QStringList tabs;
    const int result = edit(
        record,
        [&] {
            for (int i = 0; i < WSForm->WSTabSet->count(); ++i)
                tabs << WSForm->WSTabSet->tabText(i);
            // Nothing changed yet, so the button is disabled: its handler saves.
            WSForm->EntrySaveToolButtonClick();
        },
        "TESTWS");
    EXPECT_EQ(result, kWsSave);
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0], QStringLiteral("Основные"));
    EXPECT_EQ(tabs[1], QStringLiteral("Добавочные"));
    EXPECT_EQ(field(record, 101), "eng");      // the ini value, not the default
    EXPECT_EQ(field(record, 102, 1), "Книга"); // plain text: its "%" pieces
    EXPECT_EQ(field(record, 102, 2), "Брошюра");
    EXPECT_EQ(field(record, 900, 1), "первая"); // a format file: its output lines
    EXPECT_EQ(field(record, 900, 2), "вторая");
    EXPECT_EQ(CountFieldOccurrences(record, 900), 2);
}

TEST_F(WsEditorTest, EditingFieldsAndOccurrencesThenSavingAndReadingBack) {
    const int mfn =
        storeRecord({{920, "TEST"}, {200, "Старое"}, {700, "А1"}, {700, "А2"}, {555, "free"}});
    ASSERT_GT(mfn, 0);
    TStringList record = readRecord(mfn);
    QString helpText;
    int rowsPerEnter = 0;
    const int result = edit(record, [&] {
        // The worksheet chosen by field 920 is TESTWS; the free page lists 555.
        EXPECT_EQ(WSForm->WSTabSet->count(), 3);
        const int title = rowOf(QStringLiteral("Заглавие"));
        ASSERT_GT(title, 0);
        grid()->setCurrentCell(title, 3);
        ASSERT_TRUE(WSForm->WSVarEdit->isVisible());
        type(QStringLiteral("Новое"));
        // One Enter moves exactly one row and posts the value.
        key(Qt::Key_Return);
        rowsPerEnter = grid()->Row() - title;
        helpText = WSForm->StatusPanels[3]->text();
        // The second author: Ctrl+Down adds a third occurrence after it.
        grid()->setCurrentCell(title + 2, 3);
        EXPECT_EQ(grid()->Cells(2, title + 2), QStringLiteral("2"));
        key(Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(grid()->Row(), title + 3);
        EXPECT_EQ(grid()->Cells(2, title + 3), QStringLiteral("3"));
        type(QStringLiteral("А3"));
        key(Qt::Key_Up);
        // Emptying the first of three keeps an empty first occurrence.
        key(Qt::Key_Up);
        WSForm->WSVarEdit->clear();
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_Space);
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_Backspace);
        WSForm->EntrySaveToolButton->click();
    });
    EXPECT_EQ(result, kWsSave);
    EXPECT_EQ(rowsPerEnter, 1);
    EXPECT_EQ(helpText, QStringLiteral("help Автор"));
    EXPECT_EQ(field(record, 200), "Новое");
    EXPECT_EQ(field(record, 700, 1), "");
    EXPECT_EQ(field(record, 700, 2), "А2");
    EXPECT_EQ(field(record, 700, 3), "А3");
    EXPECT_EQ(field(record, 555), "free");

    TStringList answer;
    RequestWriteRecord("KVCAT", false, true, record, answer);
    const TStringList stored = readRecord(mfn);
    EXPECT_EQ(field(stored, 200), "Новое");
    EXPECT_EQ(field(stored, 700, 3), "А3");
}

// A value longer than a line edit holds by default (32,767 characters) is
// edited whole: a character typed at its end keeps everything before it.
TEST_F(WsEditorTest, AValueLongerThanALineEditsDefaultIsEditedWhole) {
    const std::string longTitle(40000, 'x');
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, -1, "TEST");
    AddField(record, 200, -1, longTitle);
    const int result = edit(record, [&] {
        const int title = rowOf(QStringLiteral("Заглавие"));
        ASSERT_GT(title, 0);
        grid()->setCurrentCell(title, 3);
        ASSERT_TRUE(WSForm->WSVarEdit->isVisible());
        WSForm->WSVarEdit->end(false);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("y"));
        QApplication::sendEvent(WSForm->WSVarEdit, &press);
        key(Qt::Key_Return);
        WSForm->EntrySaveToolButton->click();
    });
    EXPECT_EQ(result, kWsSave);
    EXPECT_EQ(field(record, 200), longTitle + "y");
}

TEST_F(WsEditorTest, RefusedChecksKeepTheEditsInTheWindow) {
    const int mfn = storeRecord({{920, "TEST"}, {200, "Хорошо"}});
    TStringList record = readRecord(mfn);
    const TStringList original = record;
    int rowAfterRefusal = 0, title = 0;
    QString cellAfterRefusal;
    std::string recordValueAfterRefusal;
    bool stillOpen = false;
    const int result = edit(record, [&] {
        title = rowOf(QStringLiteral("Заглавие"));
        grid()->setCurrentCell(title, 3);
        type(QStringLiteral("плохо"));
        msgbox::setNextAnswer(msgbox::Ok);
        msgbox::setNextAnswer(msgbox::Ok);
        key(Qt::Key_Down);
        rowAfterRefusal = grid()->Row();
        cellAfterRefusal = grid()->Cells(3, title);
        recordValueAfterRefusal = field(WsState().Record, 200);
        // Esc takes the record's value back; the record check then refuses
        // "ОТКАЗ" on saving and the window stays open.
        key(Qt::Key_Escape);
        EXPECT_EQ(WSForm->WSVarEdit->text(), QStringLiteral("Хорошо"));
        type(QStringLiteral("ОТКАЗ"));
        WSForm->EntrySaveToolButton->click();
        stillOpen = WSForm->isVisible();
        // Leaving: the question, No.
        msgbox::setNextAnswer(msgbox::No);
        WSForm->EntryExitToolButton->click();
    });
    EXPECT_EQ(rowAfterRefusal, title);
    EXPECT_EQ(cellAfterRefusal, QStringLiteral("плохо"));
    EXPECT_EQ(recordValueAfterRefusal, "Хорошо");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, kWsClosed);
    EXPECT_EQ(record, original);
    EXPECT_EQ(field(readRecord(mfn), 200), "Хорошо");
}

TEST_F(WsEditorTest, CancelReloadsTheCallersRecordAndResultsReachTheCaller) {
    const int mfn = storeRecord({{920, "TEST"}, {200, "Один"}});
    TStringList record = readRecord(mfn);
    int showings = 0;
    QString titleOnSecondShowing;
    whenShown([&] {
        ++showings;
        const int title = rowOf(QStringLiteral("Заглавие"));
        grid()->setCurrentCell(title, 3);
        type(QStringLiteral("Два"));
        whenShown([&] {
            ++showings;
            titleOnSecondShowing = grid()->Cells(3, rowOf(QStringLiteral("Заглавие")));
            EXPECT_FALSE(WSForm->EntrySaveToolButton->isEnabled());
            WSForm->EditMfn->setText(QStringLiteral("7"));
            QTest::keyClick(WSForm->EditMfn, Qt::Key_Return);
        });
        WSForm->EntryCancelToolButton->click();
    });
    EXPECT_EQ(library_->WsEditRecords("KVCAT", "", "", record, QString()), kWsGoToMfn);
    EXPECT_EQ(showings, 2);
    EXPECT_EQ(titleOnSecondShowing, QStringLiteral("Один"));
    EXPECT_EQ(ini_.ReadString("WS", "MfnRecord", ""), "7");
}

TEST_F(WsEditorTest, AWorksheetThatDoesNotParseIsReportedAndNotShown) {
    TStringList record;
    InitNewRecord(record);
    bool shown = false;
    QTimer::singleShot(0, [&] { shown = WSForm->isVisible(); });
    EXPECT_EQ(library_->WsEditRecords("KVCAT", "BROKEN", "", record, QString()), kWsClosed);
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_TRUE(msgbox::shown().back().text.contains(QStringLiteral("BROKEN")));
}

// A worksheet the server does not have is the empty worksheet: the editor
// opens on the free-fields page alone, and its fields can be edited there.
TEST_F(WsEditorTest, AMissingWorksheetOpensTheFreeFieldsPageAlone) {
    const int mfn = storeRecord({{200, "Без листа"}});
    TStringList record = readRecord(mfn);
    QStringList tabs;
    QString title;
    std::string stored;
    const int result = edit(
        record,
        [&] {
            for (int i = 0; i < WSForm->WSTabSet->count(); ++i)
                tabs << WSForm->WSTabSet->tabText(i);
            title = grid()->Cells(3, rowOf(QStringLiteral("200")));
            WSForm->grab().save(ScreenshotPath(QStringLiteral("ws-free-fields-only.png")));
            goTo(QStringLiteral("200"));
            type(QStringLiteral("Исправлено"));
            WSForm->PostCellToRecord();
            stored = field(WsState().Record, 200);
        },
        "NOSUCHWS");
    EXPECT_EQ(result, kWsClosed);
    EXPECT_EQ(tabs, QStringList{QStringLiteral("Свободные поля")});
    EXPECT_EQ(title, QStringLiteral("Без листа"));
    EXPECT_EQ(stored, "Исправлено");
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(WsEditorTest, RefusedBeforeWsInitAndWithoutDatabase) {
    resetWsStateForTest();
    TStringList record;
    EXPECT_EQ(WsEditRecords("KVCAT", "", "", record, QString()), -1);
    TIniFile ini;
    WsInit(ini);
    EXPECT_EQ(WsEditRecords("", "", "", record, QString()), -2);
    EXPECT_EQ(msgbox::shown().back().text, QStringLiteral("Не задана БД"));
}

TEST_F(WsEditorTest, TheEditorsTextsFitAtSmallAndLargeFonts) {
    // The window's headers and notes come from the message file.
    QTemporaryDir messages;
    writeMessageFile(messages.path());
    ASSERT_TRUE(MessageTable().LoadFromFile((messages.path() + "/KVORNMSG.TXT").toStdString()));
    const int mfn = storeRecord({{920, "TEST"},
                                 {200, "Заглавие записи"},
                                 {700, "Иванов И. И."},
                                 {700, "Петров П. П."},
                                 {555, "свободное поле"}});
    for (const int fontSize : {1, 4}) {
        const FontSizeScope font(fontSize);
        TStringList record = readRecord(mfn);
        // A hundred authors: the occurrence numbers' column shows "100" whole.
        for (int k = 3; k <= 100; ++k)
            AddField(record, 700, -1, "Автор " + std::to_string(k));
        edit(record, [] {
            grid()->setCurrentCell(rowOf(QStringLiteral("Автор")), 3);
            QApplication::processEvents();
            EXPECT_TEXTS_FIT(*WSForm);
            const int hundredth = rowOf(QStringLiteral("Автор")) + 99;
            ASSERT_EQ(grid()->Cells(2, hundredth), QStringLiteral("100"));
            EXPECT_TRUE(CutCells(grid(), {hundredth}).isEmpty())
                << CutCells(grid(), {hundredth}).join("\n").toStdString();
        });
    }
    resetMessageTableForTest();
}

namespace {
// Private values 1 to 9 as a list; the pick list answers "выбрано".
class FakePrivateValues : public TWsPrivateValues {
public:
    QString Value(int n) override { return values[n]; }
    bool Choose(QString &value) override {
        value = QStringLiteral("выбрано");
        return true;
    }
    QString values[10];
};
} // namespace

TEST_F(WsEditorTest, PrivateValueKeysAndTheRadioChoiceOfTheNextPage) {
    FakePrivateValues privateValues;
    privateValues.values[3] = QStringLiteral("личное");
    library_.reset();
    library_ = std::make_unique<TWorksheetLibraryImpl>(&privateValues);
    ASSERT_EQ(library_->WsInit(ini_), 0);
    const int mfn = storeRecord({{920, "TEST"}, {200, "Заглавие"}, {901, "x"}});
    TStringList record = readRecord(mfn);
    QString afterAlt3, afterCtrl0, afterCtrl5, radioValue;
    bool anyChecked = true, shown = false;
    int page = -1;
    const int result = edit(record, [&] {
        grid()->setCurrentCell(rowOf(QStringLiteral("Заглавие")), 3);
        key(Qt::Key_3, Qt::AltModifier);
        afterAlt3 = WSForm->WSVarEdit->text();
        key(Qt::Key_0, Qt::ControlModifier);
        afterCtrl0 = WSForm->WSVarEdit->text();
        // Ctrl with a digit other than 0 does nothing in the record editor.
        key(Qt::Key_5, Qt::ControlModifier);
        afterCtrl5 = WSForm->WSVarEdit->text();
        // Ctrl+PageDown posts and goes to the next page, whose radio line holds
        // a value that is none of its codes: no button shows checked, and the
        // value stays until a button is chosen.
        key(Qt::Key_PageDown, Qt::ControlModifier);
        page = WSForm->CurrentPage();
        grid()->setCurrentCell(rowOf(QStringLiteral("Режим")), 3);
        radioValue = grid()->Cells(3, grid()->Row());
        const auto buttons = WSForm->WSVarPanel->findChildren<QRadioButton *>();
        shown = WSForm->WSVarPanel->isVisible();
        anyChecked = std::any_of(buttons.begin(), buttons.end(),
                                 [](const QRadioButton *b) { return b->isChecked(); });
        WSForm->EntrySaveToolButton->click();
    });
    EXPECT_EQ(afterAlt3, QStringLiteral("личное"));
    EXPECT_EQ(afterCtrl0, QStringLiteral("выбрано"));
    EXPECT_EQ(afterCtrl5, QStringLiteral("выбрано"));
    EXPECT_TRUE(privateValues.values[5].isEmpty());
    EXPECT_EQ(page, 1);
    EXPECT_EQ(radioValue, QStringLiteral("x"));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(anyChecked);
    EXPECT_EQ(result, kWsSave);
    EXPECT_EQ(field(record, 200), "выбрано");
    EXPECT_EQ(field(record, 901), "x");
}

// A page key that cannot turn the page (there is none that way) goes on to
// the value edit as a text edit takes it: Ctrl+Home and Ctrl+End put the
// caret at the start and the end of the value (Shift selecting up to there),
// Ctrl+Left a word back; only Ctrl+Right on the last page is dropped.
TEST_F(WsEditorTest, APageKeyWithNoPageThatWayMovesTheCaretInstead) {
    const int mfn = storeRecord({{200, "Заглавие книги"}, {950, "свободное поле"}});
    TStringList record = readRecord(mfn);
    // The caret starts at 10 in both values: after "Заглавие к", before "поле".
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool lastPage;
        int caret;
        const char *selected;
    } cases[] = {
        {"Ctrl+Home on the first page", Qt::Key_Home, Qt::ControlModifier, false, 0, ""},
        {"Ctrl+Shift+Home on the first page", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier,
         false, 0, "Заглавие к"},
        {"Ctrl+Left on the first page", Qt::Key_Left, Qt::ControlModifier, false, 9, ""},
        {"Ctrl+End on the last page", Qt::Key_End, Qt::ControlModifier, true, 14, ""},
        {"Ctrl+Shift+End on the last page", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier,
         true, 14, "поле"},
        {"Ctrl+Right on the last page", Qt::Key_Right, Qt::ControlModifier, true, 10, ""},
    };
    edit(
        record,
        [&] {
            const int last = WSForm->WSTabSet->count() - 1;
            for (const auto &c : cases) {
                SCOPED_TRACE(c.what);
                const int page = c.lastPage ? last : 0;
                WSForm->GoToPage(page);
                ASSERT_EQ(WSForm->CurrentPage(), page);
                goTo(QString::fromUtf8(c.lastPage ? "950" : "Заглавие"));
                ASSERT_TRUE(WSForm->WSVarEdit->isVisible());
                WSForm->WSVarEdit->setCursorPosition(10);
                QTest::keyClick(WSForm->WSVarEdit, c.key, c.mods);
                EXPECT_EQ(WSForm->CurrentPage(), page);
                EXPECT_EQ(WSForm->WSVarEdit->cursorPosition(), c.caret);
                EXPECT_EQ(WSForm->WSVarEdit->selectedText(), QString::fromUtf8(c.selected));
            }
        },
        "GUARDWS");
}

TEST_F(WsEditorTest, MarksStayOnTheirRowsWhenAnOccurrenceIsInserted) {
    const int mfn = storeRecord({{200, "Т"}, {700, "A"}, {700, "B"}, {700, "C"}});
    TStringList record = readRecord(mfn);
    QString copied;
    std::string second, third, fourth;
    edit(
        record,
        [&] {
            // C marked, then Ctrl+Down on A inserts an empty second author.
            const int a = rowOf(QStringLiteral("Автор"));
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              cellCenter(a + 2, 0));
            WSForm->GoToRow(a);
            key(Qt::Key_Down, Qt::ControlModifier);
            EXPECT_EQ(grid()->Cells(0, a + 3), QStringLiteral("+"));
            WSForm->EntryCopyMarkedFieldsMenuItemClick();
            copied = RecBufForm()->RecBufStringGrid->Cells(2, 1);
            WSForm->EntryDeleteMarkedFieldsMenuItemClick();
            second = field(WsState().Record, 700, 2);
            third = field(WsState().Record, 700, 3);
        },
        "GUARDWS");
    EXPECT_EQ(copied, QStringLiteral("C"));
    // C is gone and B stays (the empty occurrence is cleaned away with it).
    EXPECT_EQ(second, "B");
    EXPECT_EQ(third, "<none>");
}

TEST_F(WsEditorTest, AReadOnlyRecordChangesByNoPath) {
    const int mfn = storeRecord({{200, "Т"}, {700, "A"}, {701, "f.txt"}, {901, "U"}, {902, ""}});
    struct Case {
        const char *what;
        bool dbAccess, deleted;
    } cases[] = {{"DBACCESS off", false, false}, {"deleted record", true, true}};
    for (const Case &c : cases) {
        ini_.WriteBool("Main", "DBACCESS", c.dbAccess);
        ASSERT_EQ(library_->WsInit(ini_), 0);
        TStringList record = readRecord(mfn);
        if (c.deleted)
            MarkRecordDeleted(record);
        TStringList before;
        bool saveEnabled = true, clearEnabled = true, deleteEnabled = true, promptShown = true,
             open = false;
        edit(
            record,
            [&] {
                before = WsState().Record;
                // Onto the radio line whose value is none of its codes.
                goTo(QStringLiteral("Режим"));
                saveEnabled = WSForm->EntrySaveToolButton->isEnabled();
                clearEnabled = WSForm->EntryClearToolButton->isEnabled();
                deleteEnabled = WSForm->EntryDeleteToolButton->isEnabled();
                // A double click on the name of a repeatable line, a new
                // occurrence, the inline prompt, clear, delete and save.
                FileDialog::setNextFileNames({QStringLiteral("/tmp/one.txt")});
                goTo(QStringLiteral("Файлы"));
                QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   cellCenter(grid()->Row(), 1));
                WSForm->InsertRepeatAfter(rowOf(QStringLiteral("Автор")));
                goTo(QStringLiteral("Меню"));
                WSForm->OpenAdvPanel();
                promptShown = WSForm->WSNewAdvPanel->isVisible();
                msgbox::setNextAnswer(msgbox::Yes);
                WSForm->EntryClearToolButton->click();
                if (!c.deleted) { // a deleted record's delete button restores it
                    msgbox::setNextAnswer(msgbox::Yes);
                    WSForm->EntryDeleteToolButton->click();
                }
                if (!c.deleted) // a deleted record is saved as it is
                    WSForm->EntrySaveToolButtonClick();
                open = WSForm->isVisible();
                EXPECT_EQ(WsState().Record, before) << c.what;
                EXPECT_FALSE(WsState().HasChanges()) << c.what;
            },
            "GUARDWS");
        msgbox::resetForTest();
        EXPECT_FALSE(saveEnabled) << c.what;
        // What cannot act is not offered; a deleted record's delete button restores it.
        EXPECT_FALSE(clearEnabled) << c.what;
        EXPECT_EQ(deleteEnabled, c.deleted) << c.what;
        EXPECT_FALSE(promptShown) << c.what;
        EXPECT_TRUE(open) << c.what;
    }
}

TEST_F(WsEditorTest, ADoubleClickOpensTheMultipleInputFromTheNameColumnOnly) {
    const int mfn = storeRecord({{200, "Т"}, {701, "f.txt"}});
    TStringList record = readRecord(mfn);
    std::string afterMarkColumn, afterNameColumn;
    std::vector<std::string> afterOtherButtons;
    edit(
        record,
        [&] {
            // The value column is covered by the cell editor; the mark column
            // of the current row is not the name column.
            goTo(QStringLiteral("Файлы"));
            const int files = grid()->Row();
            FileDialog::setNextFileNames({QStringLiteral("/tmp/one.txt")});
            QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               cellCenter(files, 0));
            afterMarkColumn = field(WsState().Record, 701, 2);
            goTo(QStringLiteral("Заглавие"));
            // Only the left button's double click opens it.
            for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
                QTest::mouseDClick(grid()->viewport(), button, Qt::NoModifier,
                                   cellCenter(files, 1));
                afterOtherButtons.push_back(field(WsState().Record, 701, 2));
            }
            QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               cellCenter(files, 1));
            afterNameColumn = field(WsState().Record, 701, 2);
        },
        "GUARDWS");
    EXPECT_EQ(afterMarkColumn, "<none>");
    EXPECT_EQ(afterOtherButtons, (std::vector<std::string>{"<none>", "<none>"}));
    EXPECT_EQ(afterNameColumn, "one.txt");
}

// The mouse on the rows and on the value edit: the right button makes a row
// current and opens its editor's menu (the middle one does nothing), the
// wheel over the edit moves between the rows, and a value too long for the
// edit shows whole as its hint.
TEST_F(WsEditorTest, TheMouseOnTheRowsAndTheValueEdit) {
    const QString longTitle = QString(200, QLatin1Char('x'));
    const int mfn = storeRecord({{200, "x"}, {700, "A"}});
    TStringList record = readRecord(mfn);
    int titleRow = 0, rowAfterMiddle = 0;
    int authorRow = 0, rowAfterRight = 0, rowAfterWheelDown = 0, rowAfterWheelUp = 0;
    bool menuOpened = false;
    QString hint;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Заглавие"));
            titleRow = grid()->Row();
            authorRow = rowOf(QStringLiteral("Автор"));
            QTest::mouseClick(grid()->viewport(), Qt::MiddleButton, Qt::NoModifier,
                              cellCenter(authorRow, 1));
            rowAfterMiddle = grid()->Row();
            QTest::mouseClick(grid()->viewport(), Qt::RightButton, Qt::NoModifier,
                              cellCenter(authorRow, 1));
            rowAfterRight = grid()->Row();
            menuOpened = WSForm->EntryPopupMenu->isVisible();
            WSForm->EntryPopupMenu->close();
            const auto wheel = [](int delta) {
                QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(WSForm->WSVarEdit, &event);
            };
            wheel(-120);
            rowAfterWheelDown = grid()->Row();
            wheel(120);
            wheel(120);
            rowAfterWheelUp = grid()->Row();
            goTo(QStringLiteral("Заглавие"));
            WSForm->WSVarEdit->setText(longTitle);
            QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(WSForm->WSVarEdit, &move);
            hint = WSForm->WSVarEdit->toolTip();
        },
        "GUARDWS");
    EXPECT_EQ(rowAfterMiddle, titleRow);
    EXPECT_EQ(rowAfterRight, authorRow);
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(rowAfterWheelDown, authorRow + 1);
    EXPECT_EQ(rowAfterWheelUp, authorRow - 1);
    EXPECT_EQ(hint, longTitle);
}

// The wheel over the page tabs turns the page as a click on a tab does: the
// value typed is posted first (a refused one keeps the page), the page shown
// is the page the tab names, and what is typed next goes into the row the
// editor sits over on that page.
TEST_F(WsEditorTest, AWheelTurnOverThePageTabsTurnsThePageTheEditorTypesInto) {
    TStringList record;
    InitNewRecord(record);
    int pageAfterRefusal = -1, tabAfterRefusal = -1;
    int shownAfterDown = -1, tabAfterDown = -1, shownAfterUp = -1;
    bool editorOnPageTwo = false, editorOnPageOne = false;
    QString rowAfterDown, textAfterDown, textAfterUp;
    const int result = edit(
        record,
        [&] {
            const auto wheel = [](int delta) {
                const QPointF at = WSForm->WSTabSet->tabRect(0).center();
                QWheelEvent turn(at, WSForm->WSTabSet->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(WSForm->WSTabSet, &turn);
            };
            // The editor is shown over the current row of the page shown.
            const auto editorOnShownPage = [] {
                const auto *shown = WSForm->WSNotebook->currentWidget();
                if (shown != grid() || !WSForm->WSVarEdit->isVisible())
                    return false;
                const QRect cell = grid()->visualRect(grid()->model()->index(grid()->Row(), 3));
                const QRect onForm(grid()->viewport()->mapTo(WSForm, cell.topLeft()), cell.size());
                return WSForm->WSVarEdit->geometry().intersects(onForm);
            };
            goTo(QStringLiteral("Заглавие"));
            type(QStringLiteral("плохо"));
            msgbox::setNextAnswer(msgbox::Ok);
            msgbox::setNextAnswer(msgbox::Ok);
            wheel(-120);
            pageAfterRefusal = WSForm->WSNotebook->currentIndex();
            tabAfterRefusal = WSForm->WSTabSet->currentIndex();
            type(QStringLiteral("Текст"));
            wheel(-120);
            shownAfterDown = WSForm->WSNotebook->currentIndex();
            tabAfterDown = WSForm->WSTabSet->currentIndex();
            rowAfterDown = grid()->Cells(1, grid()->Row());
            textAfterDown = WSForm->WSVarEdit->text();
            editorOnPageTwo = editorOnShownPage();
            WSForm->grab().save(ScreenshotPath(QStringLiteral("ws-wheel-page2.png")));
            wheel(120);
            shownAfterUp = WSForm->WSNotebook->currentIndex();
            textAfterUp = WSForm->WSVarEdit->text();
            editorOnPageOne = editorOnShownPage();
            type(QStringLiteral("Текст набран"));
            WSForm->EntrySaveToolButton->click();
        },
        "TESTWS");
    EXPECT_EQ(pageAfterRefusal, 0);
    EXPECT_EQ(tabAfterRefusal, 0);
    EXPECT_EQ(shownAfterDown, 1);
    EXPECT_EQ(tabAfterDown, 1);
    EXPECT_EQ(rowAfterDown, QStringLiteral("Тип"));
    EXPECT_EQ(textAfterDown, QStringLiteral("первая"));
    EXPECT_TRUE(editorOnPageTwo);
    EXPECT_EQ(shownAfterUp, 0);
    EXPECT_EQ(textAfterUp, QStringLiteral("Текст"));
    EXPECT_TRUE(editorOnPageOne);
    EXPECT_EQ(result, kWsSave);
    EXPECT_EQ(field(record, 200), "Текст набран");
    EXPECT_EQ(field(record, 900, 1), "первая");
    EXPECT_EQ(field(record, 900, 2), "вторая");
}

// The page tabs' wheel on a real display with a window manager, where the
// tab bar takes the wheel as a desktop mouse sends it.
TEST(WsEditorUnderAWindowManager, AWheelTurnOverThePageTabsTurnsThePage) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("WsEditorTest.AWheelTurnOverThePageTabsTurnsThePageTheEditorTypesInto"));
}

// A switched-on keyboard floats over the editor while it is shown, goes
// with it when it closes and comes back with its next showing.
TEST_F(WsEditorTest, TheOnScreenKeyboardsGoWithTheEditor) {
    TStringList record;
    InitNewRecord(record);
    bool whileEditing = false, shownAgain = false;
    edit(
        record,
        [&] {
            WSForm->FlyUnicodeCheckBox->setChecked(true);
            whileEditing = CodeKeyboard && CodeKeyboard->isVisible();
        },
        "GUARDWS");
    ASSERT_NE(CodeKeyboard, nullptr);
    const bool afterClosing = CodeKeyboard->isVisible();
    edit(
        record,
        [&] {
            shownAgain = CodeKeyboard->isVisible();
            WSForm->FlyUnicodeCheckBox->setChecked(false);
        },
        "GUARDWS");
    EXPECT_TRUE(whileEditing);
    EXPECT_FALSE(afterClosing);
    EXPECT_TRUE(shownAgain);
}

// Alt+K and Alt+V switch the keyboards from the control that has the focus,
// a line edit included, and type nothing there, also as the Russian layout
// reports the keys ("Л", "М"); in the buffer window's cell editor they float
// the keyboards over that window.
TEST_F(WsEditorTest, AltKAndAltVSwitchTheKeyboardsFromAnyControlAndTypeNothing) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Текст");
    std::vector<bool> languageOn, codeOn;
    bool cellChanged = false;
    bool bufferLanguageOn = false, bufferLanguageOff = true;
    std::vector<QString> valueText;
    QString bufferText;
    QWidget *targetInBuffer = nullptr, *panelParentInBuffer = nullptr;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Заглавие"));
            WSForm->WSVarEdit->setFocus();
            const struct {
                Qt::Key k, v;
                QString kText, vText;
            } layouts[] = {
                {Qt::Key_K, Qt::Key_V, QStringLiteral("k"), QStringLiteral("v")},
                {Qt::Key(0x041B), Qt::Key(0x041C), QStringLiteral("л"), QStringLiteral("м")}};
            for (const auto &l : layouts) {
                QTest::sendKeyEvent(QTest::Click, WSForm->WSVarEdit, l.k, l.kText, Qt::AltModifier);
                QTest::sendKeyEvent(QTest::Click, WSForm->WSVarEdit, l.v, l.vText, Qt::AltModifier);
                languageOn.push_back(WSForm->KBVirtualCheckBox->isChecked());
                codeOn.push_back(WSForm->FlyUnicodeCheckBox->isChecked());
                valueText.push_back(WSForm->WSVarEdit->text());
                cellChanged |= WsState().CellChanged;
                WSForm->KBVirtualCheckBox->setChecked(false);
                WSForm->FlyUnicodeCheckBox->setChecked(false);
            }

            WSForm->EntryCopyRecBufMenuItemClick();
            WSForm->EntryShowRecBufMenuItemClick();
            TMyAdvStringGrid *buffer = RecBufForm()->RecBufStringGrid;
            QTest::mouseClick(buffer->viewport(), Qt::LeftButton, {},
                              buffer->CellRect(2, 1).center());
            auto *cellEditor =
                qobject_cast<QLineEdit *>(buffer->indexWidget(buffer->currentIndex()));
            ASSERT_NE(cellEditor, nullptr);
            QTest::keyClick(cellEditor, Qt::Key_K, Qt::AltModifier);
            bufferLanguageOn = WSForm->KBVirtualCheckBox->isChecked();
            targetInBuffer = KeyboardTarget();
            panelParentInBuffer = KBVirtualForm->KBPanel0->parentWidget();
            QTest::keyClick(cellEditor, Qt::Key_K, Qt::AltModifier);
            bufferLanguageOff = !WSForm->KBVirtualCheckBox->isChecked();
            bufferText = cellEditor->text();
            RecBufForm()->hide();
        },
        "GUARDWS");
    EXPECT_EQ(languageOn, (std::vector<bool>{true, true}));
    EXPECT_EQ(codeOn, (std::vector<bool>{true, true}));
    EXPECT_EQ(valueText, (std::vector<QString>{"Текст", "Текст"}));
    EXPECT_FALSE(cellChanged);
    EXPECT_TRUE(bufferLanguageOn);
    EXPECT_EQ(targetInBuffer, RecBufForm());
    EXPECT_EQ(panelParentInBuffer, RecBufForm());
    EXPECT_TRUE(bufferLanguageOff);
    EXPECT_EQ(bufferText, QStringLiteral("Текст"));
}

// A box ticked on the editor's tool panel floats its keyboard over the editor,
// even while the buffer window, the last keyboard target, is open.
TEST_F(WsEditorTest, TickingAKeyboardBoxAttachesTheKeyboardToTheEditor) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, -1, "Текст");
    QWidget *targetWhileBufferShown = nullptr, *afterLanguage = nullptr, *afterCode = nullptr;
    QWidget *languageParent = nullptr, *codeParent = nullptr;
    edit(
        record,
        [&] {
            WSForm->EntryCopyRecBufMenuItemClick();
            WSForm->EntryShowRecBufMenuItemClick();
            targetWhileBufferShown = KeyboardTarget();
            WSForm->KBVirtualCheckBox->click();
            afterLanguage = KeyboardTarget();
            languageParent = KBVirtualForm->KBPanel0->parentWidget();
            RecBufForm()->hide();
            RecBufForm()->show();
            WSForm->FlyUnicodeCheckBox->click();
            afterCode = KeyboardTarget();
            codeParent = CodeKeyboard->parentWidget();
            WSForm->KBVirtualCheckBox->setChecked(false);
            WSForm->FlyUnicodeCheckBox->setChecked(false);
            RecBufForm()->hide();
        },
        "GUARDWS");
    EXPECT_EQ(targetWhileBufferShown, RecBufForm());
    EXPECT_EQ(afterLanguage, WSForm);
    EXPECT_EQ(languageParent, WSForm);
    EXPECT_EQ(afterCode, WSForm);
    EXPECT_EQ(codeParent, WSForm);
}

// The server file list opened from the subfield editor gives the keyboards
// back to the subfield editor when it closes: a key then types into the
// subfield editor's row, not into the record editor blocked behind it.
TEST_F(WsEditorTest, TheServerFileListGivesTheKeyboardsBackToTheSubfieldEditor) {
    RegisterSubfieldPickers();
    RegisterServerFileList();
    TStringList record;
    InitNewRecord(record);
    bool listShown = false;
    QWidget *afterList = nullptr, *afterSubfields = nullptr;
    QString typed, editorValue;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Экземпляр"));
            WSForm->KBVirtualCheckBox->setChecked(true);
            whenReady([] { return WSSForm; }, [] { return !IsRequestInProgressMy(); },
                      [&] {
                          whenReady([] { return FileListForm; },
                                    [] { return FileListForm->FileListBox->count() > 0; },
                                    [&] {
                                        listShown = true;
                                        FileListForm->CancelBitBtn->click();
                                    });
                          WSSForm->WSSStringGrid->setCurrentCell(2, 1);
                          WSSForm->WSSVarBitBtnClick();
                          afterList = KeyboardTarget();
                          WSSForm->WSSStringGrid->setCurrentCell(1, 1);
                          WSSForm->WSSVarEdit->setFocus();
                          KBVirtualForm->KB[15]->click();
                          typed = WSSForm->RowValue(1);
                          WSSForm->CancelBitBtn->click();
                      });
            WSForm->WSVarBitBtn1->click();
            afterSubfields = KeyboardTarget();
            editorValue = WSForm->WSVarEdit->text();
            WSForm->KBVirtualCheckBox->setChecked(false);
        },
        "KBFILE");
    delete FileListForm;
    FileListForm = nullptr;
    EXPECT_TRUE(listShown);
    EXPECT_EQ(afterList, WSSForm);
    EXPECT_EQ(typed, QStringLiteral("й"));
    EXPECT_EQ(afterSubfields, WSForm);
    EXPECT_EQ(editorValue, QString());
}

// Another worksheet from the list: an existing record keeps its fields (the
// value being typed included) under the new pages; a new record holding only
// defaults gets the new worksheet's defaults instead of what was typed.
TEST_F(WsEditorTest, AnotherWorksheetFromTheList) {
    const auto choose = [](const QString &item) {
        WSForm->WSComboBox->addItem(item);
        WSForm->WSComboBox->setCurrentIndex(WSForm->WSComboBox->count() - 1);
        WSForm->WSComboBoxChange();
    };
    const int mfn = storeRecord({{920, "TEST"}, {200, "Т"}});
    TStringList record = readRecord(mfn);
    std::string kept, typedNew, defaultNew;
    QString firstTab, shownTitle;
    edit(record, [&] {
        goTo(QStringLiteral("Заглавие"));
        type(QStringLiteral("Новое"));
        choose(QStringLiteral("GUARDWS - поля"));
        firstTab = WSForm->WSTabSet->tabText(0);
        shownTitle = grid()->Cells(3, rowOf(QStringLiteral("Заглавие")));
        kept = field(WsState().Record, 200);
    });
    TStringList fresh;
    InitNewRecord(fresh);
    edit(
        fresh,
        [&] {
            goTo(QStringLiteral("Заглавие"));
            type(QStringLiteral("набрано"));
            choose(QStringLiteral("TESTWS"));
            typedNew = field(WsState().Record, 200);
            defaultNew = field(WsState().Record, 102, 2);
        },
        "GUARDWS");
    EXPECT_EQ(firstTab, QStringLiteral("Поля"));
    EXPECT_EQ(shownTitle, QStringLiteral("Новое"));
    EXPECT_EQ(kept, "Новое");
    EXPECT_EQ(typedNew, "<none>");
    EXPECT_EQ(defaultNew, "Брошюра");
}

TEST_F(WsEditorTest, ALinkedDataLineIsNeverWrittenBack) {
    const int mfn = storeRecord({{200, "Т"}, {911, "связь"}});
    TStringList record = readRecord(mfn);
    QString shown;
    const int result = edit(
        record,
        [&] {
            goTo(QStringLiteral("Связанные"));
            type(QStringLiteral("x"));
            key(Qt::Key_Down);
            shown = grid()->Cells(3, rowOf(QStringLiteral("Связанные")));
            goTo(QStringLiteral("Связь"));
            type(QStringLiteral("y"));
            // Deleting a marked field rebuilds the pages and posts the current
            // row again, which here is the linked-data row.
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              cellCenter(rowOf(QStringLiteral("Заглавие")), 0));
            WSForm->EntryDeleteMarkedFieldsMenuItemClick();
            WSForm->EntrySaveToolButton->click();
        },
        "GUARDWS");
    EXPECT_EQ(result, kWsSave);
    EXPECT_EQ(shown, QStringLiteral("*** СВЯЗАННЫЕ ДАННЫЕ ***"));
    EXPECT_EQ(CountFieldOccurrences(record, -910), 0);
    EXPECT_EQ(field(record, 911), "связь");
    EXPECT_EQ(field(record, 200), "<none>");
}

TEST_F(WsEditorTest, GoingToAnMfnOrANewRecordAsksAboutUnsavedEdits) {
    ini_.WriteBool("WS", "Userable", true);
    ASSERT_EQ(library_->WsInit(ini_), 0);
    const int mfn = storeRecord({{200, "Было"}});
    struct Case {
        const char *what;
        std::function<void()> leave;
        int answer, result;
        const char *title; // in the caller's record afterwards
    } cases[] = {
        {"MFN, No",
         [] {
             WSForm->EditMfn->setText(QStringLiteral("3"));
             QTest::keyClick(WSForm->EditMfn, Qt::Key_Return);
         },
         msgbox::No, kWsGoToMfn, "Было"},
        {"new record, No", [] { WSForm->EntryUserToolButton->click(); }, msgbox::No, kWsUser,
         "Было"},
        // Yes saves as the save button does, and the command keeps its own
        // result: the caller writes the record, then goes on.
        {"MFN, Yes", [] { QTest::keyClick(WSForm->EditMfn, Qt::Key_Return); }, msgbox::Yes,
         kWsGoToMfn, "Стало"},
        {"new record, Yes", [] { WSForm->EntryUserToolButton->click(); }, msgbox::Yes, kWsUser,
         "Стало"},
    };
    for (const Case &c : cases) {
        TStringList record = readRecord(mfn);
        bool openAfterCancel = false;
        msgbox::resetForTest();
        const int result = edit(
            record,
            [&] {
                goTo(QStringLiteral("Заглавие"));
                type(QStringLiteral("Стало"));
                msgbox::setNextAnswer(msgbox::Cancel);
                c.leave();
                openAfterCancel = WSForm->isVisible();
                msgbox::setNextAnswer(c.answer);
                c.leave();
            },
            "GUARDWS");
        EXPECT_TRUE(openAfterCancel) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(library_->SavedBeforeCommand(), c.answer == msgbox::Yes) << c.what;
        ASSERT_EQ(msgbox::shown().size(), 2u) << c.what;
        EXPECT_EQ(field(record, 200), c.title) << c.what;
    }
}

TEST_F(WsEditorTest, TheCellEditorColoursSubfieldMarksOfItsOwnValueOnly) {
    RegisterPicker(TPickerKind::SubfieldEditor, [](TPickerCall &, QWidget *) { return 0; });
    const int mfn = storeRecord({{200, "Д09/ЕГО-21Ж"}, {600, "^aX^bY"}});
    TStringList record = readRecord(mfn);
    const auto limePixels = [] { return LimePixels(WSForm->WSVarEdit); };
    int structured = 0, plain = 0, linked = 0;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Структура"));
            structured = limePixels();
            goTo(QStringLiteral("Заглавие"));
            plain = limePixels();
            goTo(QStringLiteral("Связанные"));
            linked = limePixels();
        },
        "GUARDWS");
    EXPECT_GT(structured, 0);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(linked, 0);
}

// The page grids' own drawing: the title row white bold on grey beside fixed
// columns of their own colour, a marked row's mark as a picture, the name of
// the current row in bold with "<...>" for an occurrence after the first, and
// the occurrence numbers as buttons that look pressed while clicked.
TEST_F(WsEditorTest, ThePageGridsDrawMarksTitlesTheCurrentNameAndNumberButtons) {
    const int mfn = storeRecord({{200, "Т"}, {700, "A"}, {700, "B"}});
    TStringList record = readRecord(mfn);
    // The dark pixels of a cell as the grid draws it, without the editor.
    const auto cellImage = [](int column, int row) {
        return grid()->viewport()->grab().toImage().copy(grid()->CellRect(column, row));
    };
    const auto ink = [](const QImage &image) {
        int dark = 0;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const auto darkMask = [](const QImage &image) {
        std::vector<bool> mask;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.push_back(qGray(image.pixel(x, y)) < 128);
        return mask;
    };
    int emptyNameCurrent = 0, emptyNameLeft = -1, titleWhite = 0;
    QColor titleBackground, nameBackground;
    bool markIsThePicture = false, numberLooksPressed = false, inserted = false,
         draggedOffAddsNothing = false;
    edit(
        record,
        [&] {
            const int author = rowOf(QStringLiteral("Автор"));
            ASSERT_GT(author, 0);
            ASSERT_TRUE(WSForm->GoToRow(author + 1));
            emptyNameCurrent = ink(cellImage(1, author + 1));
            WSForm->GoToRow(author);
            emptyNameLeft = ink(cellImage(1, author + 1));

            const QImage title = cellImage(1, 0), numberTitle = cellImage(2, 0);
            titleBackground = title.pixelColor(title.width() - 3, title.height() / 2);
            for (int y = 0; y < numberTitle.height(); ++y)
                for (int x = 0; x < numberTitle.width(); ++x)
                    titleWhite += qGray(numberTitle.pixel(x, y)) > 248;
            const QImage name = cellImage(1, 1);
            nameBackground = name.pixelColor(name.width() - 3, name.height() / 2);

            // A click on the mark column marks the row: the cell shows the picture.
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(1, 0));
            EXPECT_EQ(grid()->Cells(0, 1), QStringLiteral("+"));
            const QImage mark = cellImage(0, 1);
            QImage expected(mark.size(), QImage::Format_RGB32);
            expected.fill(grid()->palette().button().color());
            {
                QPainter painter(&expected);
                DrawMarkPicture(&painter, expected.rect());
            }
            markIsThePicture = ink(mark) > 0 && darkMask(mark) == darkMask(expected);
            WSForm->grab().save(ScreenshotPath(QStringLiteral("ws-page-grid-look.png")));

            // A press dragged off the number before its occurrence is added
            // adds none.
            const int rowsBefore = grid()->RowCount();
            QMouseEvent offPress(QEvent::MouseButtonPress, QPointF(cellCenter(author, 2)),
                                 grid()->viewport()->mapToGlobal(QPointF(cellCenter(author, 2))),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid()->viewport(), &offPress);
            ASSERT_TRUE(WSForm->RepeatButTimer->isActive());
            QMouseEvent off(QEvent::MouseMove, QPointF(cellCenter(author, 1)),
                            grid()->viewport()->mapToGlobal(QPointF(cellCenter(author, 1))),
                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid()->viewport(), &off);
            EXPECT_TRUE(QTest::qWaitFor([] { return !WSForm->RepeatButTimer->isActive(); }));
            draggedOffAddsNothing = grid()->RowCount() == rowsBefore;

            // The number of the first author, pressed: drawn pressed until the
            // next occurrence is inserted after it.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(cellCenter(author, 2)),
                              grid()->viewport()->mapToGlobal(QPointF(cellCenter(author, 2))),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid()->viewport(), &press);
            ASSERT_TRUE(WSForm->RepeatButTimer->isActive());
            const QImage pressed = cellImage(2, author);
            WSForm->grab().save(ScreenshotPath(QStringLiteral("ws-page-number-pressed.png")));
            EXPECT_TRUE(QTest::qWaitFor([] { return !WSForm->RepeatButTimer->isActive(); }));
            inserted = grid()->Cells(2, author + 1) == QStringLiteral("2") &&
                       grid()->Cells(3, author + 1).isEmpty();
            numberLooksPressed = pressed != cellImage(2, author);
        },
        "GUARDWS");
    EXPECT_GT(emptyNameCurrent, 0) << "the current row's empty name shows <...>";
    EXPECT_EQ(emptyNameLeft, 0) << "another row's empty name shows nothing";
    EXPECT_EQ(titleBackground, kTitleRowGrey);
    EXPECT_GT(titleWhite, 0) << "the titles are white";
    EXPECT_NE(nameBackground, kTitleRowGrey) << "the fixed columns keep their colour";
    EXPECT_TRUE(markIsThePicture);
    EXPECT_TRUE(numberLooksPressed);
    EXPECT_TRUE(inserted);
    EXPECT_TRUE(draggedOffAddsNothing);
}

// The cell editor stays over its value cell while the grid's columns are
// sized, as it does while the grid scrolls: the value cell moves right and
// narrows when the name column is widened.
TEST_F(WsEditorTest, TheCellEditorFollowsItsValueCellWhenAColumnIsSized) {
    TStringList record;
    InitNewRecord(record);
    QRect cellBefore, cellAfter, editAfter;
    bool followed = false;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Заглавие"));
            const int row = grid()->Row();
            const auto shownOnForm = [row] {
                const QRect shown = grid()->CellRect(3, row).intersected(grid()->ScrolledArea());
                return QRect(grid()->viewport()->mapTo(WSForm, shown.topLeft()), shown.size());
            };
            cellBefore = shownOnForm();
            grid()->setColumnWidth(1, grid()->columnWidth(1) + 60);
            followed = QTest::qWaitFor(
                [&] {
                    return WSForm->WSVarEdit->isVisible() &&
                           WSForm->WSVarEdit->geometry() == shownOnForm();
                },
                3000);
            cellAfter = shownOnForm();
            editAfter = WSForm->WSVarEdit->geometry();
        },
        "GUARDWS");
    ASSERT_NE(cellAfter.left(), cellBefore.left());
    EXPECT_TRUE(followed) << "the edit stands at " << editAfter.x() << "," << editAfter.y()
                          << ", the cell at " << cellAfter.x() << "," << cellAfter.y();
}

// A mask entry left incomplete in a cell then scrolled out of sight is still
// checked: the save is refused with "Invalid data. Press Escape", the cell
// comes back into view with its editor and the focus, and Esc there gives
// its value back, so that nothing of it reaches the record.
TEST_F(WsEditorTest, AnIncompleteMaskScrolledOutOfSightIsStillChecked) {
    TStringList record;
    InitNewRecord(record);
    bool hiddenWhileScrolled = false, openAfterSave = false, backWithFocus = false;
    std::string stored;
    msgbox::resetForTest();
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Объём"));
            const int row = grid()->Row();
            QTest::keyClicks(WSForm->WSVarMask, QStringLiteral("3"));
            QScrollBar *bar = grid()->verticalScrollBar();
            bar->setValue(bar->maximum());
            hiddenWhileScrolled =
                grid()->CellRect(3, row).intersected(grid()->ScrolledArea()).isEmpty() &&
                !WSForm->WSVarMask->isVisible();
            WSForm->EntrySaveToolButton->click();
            openAfterSave = WSForm->isVisible();
            backWithFocus =
                !grid()->CellRect(3, row).intersected(grid()->ScrolledArea()).isEmpty() &&
                WSForm->WSVarMask->isVisible() && QApplication::focusWidget() == WSForm->WSVarMask;
            QTest::keyClick(WSForm->WSVarMask, Qt::Key_Escape);
            stored = field(WsState().Record, 215);
        },
        "MASKWS");
    EXPECT_TRUE(hiddenWhileScrolled);
    EXPECT_TRUE(openAfterSave);
    EXPECT_TRUE(backWithFocus);
    ASSERT_EQ(msgbox::shown().size(), 1u);
    EXPECT_EQ(msgbox::shown().front().text, QStringLiteral("Invalid data. Press Escape"));
    EXPECT_EQ(stored, "<none>");
}

// With [Main] AdvEntry a mask line, which has no tool, still takes typed
// digits (Backspace stays refused); a mask line the worksheet protects takes
// none.
TEST_F(WsEditorTest, WithAdvEntryAMaskLineStillTakesTypedDigits) {
    ini_.WriteBool("Main", "AdvEntry", true);
    ASSERT_EQ(library_->WsInit(ini_), 0);
    const struct {
        const char *row;
        int tag;
        std::string stored;
    } cases[] = {{"Объём", 215, "1234"}, {"Защищённый объём", 216, "<none>"}};
    for (const auto &c : cases) {
        TStringList record;
        InitNewRecord(record);
        std::string stored;
        bool maskShown = false;
        edit(
            record,
            [&] {
                goTo(QString::fromUtf8(c.row));
                maskShown = WSForm->WSVarMask->isVisible();
                QTest::keyClicks(WSForm->WSVarMask, QStringLiteral("1234"));
                QTest::keyClick(WSForm->WSVarMask, Qt::Key_Backspace);
                WSForm->PostCellToRecord();
                stored = field(WsState().Record, c.tag);
            },
            "MASKWS");
        EXPECT_TRUE(maskShown) << c.row;
        EXPECT_EQ(stored, c.stored) << c.row;
    }
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// Each edit starts the web navigator afresh on the edited record's database:
// the page a line's tool left it on in an earlier edit is forgotten, so the
// tool opens its start address anew, and the navigator's commands run on the
// record's database, also in a navigator first made during the edit.
TEST_F(WsEditorTest, EachEditStartsTheNavigatorAfreshOnTheRecordsDatabase) {
    delete WebNavigatorForm;
    TStringList record;
    InitNewRecord(record);
    std::string madeOn;
    edit(
        record, [&] { madeOn = CreateWebNavigatorForm(nullptr)->DefaultDb; }, "TESTWS");
    const std::unique_ptr<TWebNavigatorForm> navigator(WebNavigatorForm);
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(madeOn, "KVCAT");

    // Left by a tool of another edit on its page, in another database.
    navigator->StartUrl = navigator->LastUrl = "KVORN:страница";
    navigator->CurrentDb = navigator->DefaultDb = "RDR";
    std::string lastUrl = "?", currentDb, defaultDb;
    edit(
        record,
        [&] {
            lastUrl = navigator->LastUrl;
            currentDb = navigator->CurrentDb;
            defaultDb = navigator->DefaultDb;
        },
        "TESTWS");
    EXPECT_EQ(lastUrl, "");
    EXPECT_EQ(currentDb, "KVCAT");
    EXPECT_EQ(defaultDb, "KVCAT");
}

// Ctrl+Shift+V inserts the record buffer only where the line takes typing: a
// "!" line, and every line with [Main] AdvEntry, drop it as they drop the
// other writing keys. The context menu still offers its insert-buffer command
// there, as it offers it whenever the record may be edited.
TEST_F(WsEditorTest, CtrlShiftVInsertsTheBufferOnlyOnALineThatTakesTyping) {
    const struct {
        bool advEntry;
        const char *row;
        bool inserts;
    } cases[] = {{false, "Заглавие", true}, {false, "Вид", false}, {true, "Заглавие", false}};
    for (const auto &c : cases) {
        const std::string label = std::string(c.row) + (c.advEntry ? " with AdvEntry" : "");
        ini_.WriteBool("Main", "AdvEntry", c.advEntry);
        ASSERT_EQ(library_->WsInit(ini_), 0);
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, -1, "X");
        AddField(record, 200, -1, "T");
        TStringList buffered;
        InitNewRecord(buffered);
        AddField(buffered, 700, -1, "Из буфера");
        TStringList before, after;
        qsizetype boxes = -1;
        bool offered = false;
        edit(
            record,
            [&] {
                RecBufForm()->LoadFromRecord(buffered);
                goTo(QString::fromUtf8(c.row));
                before = WsState().Record;
                msgbox::resetForTest();
                msgbox::setNextAnswer(msgbox::Yes);
                QTest::keyClick(WSForm->WSVarEdit, Qt::Key_V,
                                Qt::ControlModifier | Qt::ShiftModifier);
                boxes = msgbox::shown().size();
                after = WsState().Record;
                WSForm->EntryPopupMenuPopup(WSForm->WSVarEdit);
                offered = WSForm->EntryInsertRecBufMenuItem->isEnabled();
            },
            "TESTWS");
        msgbox::resetForTest();
        // Inserting asks first and reports after.
        EXPECT_EQ(boxes, c.inserts ? 2 : 0) << label;
        EXPECT_EQ(field(after, 700), c.inserts ? "Из буфера" : "<none>") << label;
        EXPECT_EQ(GetFieldCount(after), GetFieldCount(before) + (c.inserts ? 1 : 0)) << label;
        EXPECT_TRUE(offered) << label;
    }
}

// A protected line takes values only through its tool: text dropped on its
// value edit, or on a mask edit its worksheet protects, never reaches the
// record, nor does text that got into the edit by any other way than the
// tool; the tool's value still does. A mask line that only [Main] AdvEntry
// protects takes typed digits but no drop; an open line takes the drop.
TEST_F(WsEditorTest, AProtectedLineTakesNoDroppedTextOnlyItsToolsValue) {
    RegisterPicker(TPickerKind::ValueChoice, [](TPickerCall &call, QWidget *) {
        call.CurrentValue = "B";
        return 1;
    });
    const struct {
        bool advEntry;
        const char *worksheet, *row;
        int tag;
        std::string stored;
    } cases[] = {
        {false, "TESTWS", "Заглавие", 200, "T1234"},
        {false, "TESTWS", "Вид", 920, "X"},
        {true, "TESTWS", "Заглавие", 200, "T"},
        {true, "MASKWS", "Объём", 215, "<none>"},
        {false, "MASKWS", "Объём", 215, "1234"},
        {false, "MASKWS", "Защищённый объём", 216, "<none>"},
        {true, "GUARDWS", "Меню", 902, "<none>"},
    };
    for (const auto &c : cases) {
        const std::string label =
            std::string(c.worksheet) + " " + c.row + (c.advEntry ? " with AdvEntry" : "");
        ini_.WriteBool("Main", "AdvEntry", c.advEntry);
        ASSERT_EQ(library_->WsInit(ini_), 0);
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, -1, "X");
        AddField(record, 200, -1, "T");
        std::string stored, afterInsert, toolValue;
        edit(
            record,
            [&] {
                goTo(QString::fromUtf8(c.row));
                QLineEdit *e =
                    WSForm->WSVarEdit->isVisible() ? WSForm->WSVarEdit : WSForm->WSVarMask;
                // After the text; on a mask edit into its first slot.
                const QPoint at(e == WSForm->WSVarMask ? 1 : e->width() - 2, e->height() / 2);
                DropText(e, at, QStringLiteral("1234"));
                WSForm->PostCellToRecord();
                stored = field(WsState().Record, c.tag);
                if (c.tag != 902)
                    return;
                // Text the edit took by itself is given back on the post;
                // the line's tool still gives its value.
                WSForm->WSVarEdit->insert(QStringLiteral("ВНЕ"));
                WSForm->PostCellToRecord();
                afterInsert =
                    field(WsState().Record, 902) + "|" + WSForm->WSVarEdit->text().toStdString();
                WSForm->WSVarBitBtn0Click();
                WSForm->PostCellToRecord();
                toolValue = field(WsState().Record, 902);
            },
            c.worksheet);
        EXPECT_EQ(stored, c.stored) << label;
        if (c.tag == 902) {
            EXPECT_EQ(afterInsert, "<none>|");
            EXPECT_EQ(toolValue, "B");
        }
    }
}

// An open line's value edit takes the first line of text of two lines
// dropped on it: the record gets no line break.
TEST_F(WsEditorTest, AnOpenLineTakesTheFirstLineOfADrop) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, -1, "X");
    AddField(record, 200, -1, "T");
    std::string stored;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Заглавие"));
            QLineEdit *e = WSForm->WSVarEdit;
            ASSERT_TRUE(e->isVisible());
            DropText(e, QPoint(e->width() - 2, e->height() / 2), QStringLiteral("1234\r\n5678"));
            WSForm->PostCellToRecord();
            stored = field(WsState().Record, 200);
        },
        "TESTWS");
    EXPECT_EQ(stored, "T1234");
}

// Every key the desktop binds to pasting (Ctrl+V and Shift+Insert here;
// under X11 also Ctrl+Shift+Insert and F18, the Paste key) pastes the
// clipboard's first line into an open line, as the menu's insert command
// does: none reaches the line edit, which would paste both lines. F18 pastes
// only where the desktop binds it: the key is taken by the binding, not by a
// list of keys.
TEST_F(WsEditorTest, EveryPasteKeyTakesTheClipboardsFirstLine) {
    std::vector<std::pair<QString, QKeyCombination>> keys;
    for (const QKeySequence &binding : QKeySequence::keyBindings(QKeySequence::Paste))
        keys.emplace_back(binding.toString(), binding[0]);
    keys.emplace_back(QStringLiteral("F18"), QKeyCombination(Qt::Key_F18));
    for (const auto &[name, combination] : keys) {
        const bool binds = QKeyEvent(QEvent::KeyPress, combination.key(),
                                     combination.keyboardModifiers())
                               .matches(QKeySequence::Paste);
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, -1, "X");
        AddField(record, 200, -1, "T");
        std::string stored;
        edit(
            record,
            [&] {
                goTo(QStringLiteral("Заглавие"));
                QLineEdit *e = WSForm->WSVarEdit;
                ASSERT_TRUE(e->isVisible());
                e->setFocus();
                e->end(false);
                QApplication::clipboard()->setText(QStringLiteral("1234\n5678"));
                QTest::keyClick(e, combination.key(), combination.keyboardModifiers());
                WSForm->PostCellToRecord();
                stored = field(WsState().Record, 200);
            },
            "TESTWS");
        EXPECT_EQ(stored, binds ? "T1234" : "T") << name.toStdString();
    }
}

// Text of two lines reaches a record as its first line by every road into
// the editors whose value goes into it: the record editor's value edit, the
// barcode dialog of F12 and a record buffer's text cell (inserted into a
// record); the roads are the paste keys, the edit's menu Paste and a drop.
TEST_F(WsEditorTest, PastedOrDroppedTextReachesTheRecordAsItsFirstLine) {
    const QString twoLines = QStringLiteral("1234\r\n5678");
    const struct {
        const char *what;
        std::function<void(QLineEdit *)> put;
    } roads[] = {
        {"Ctrl+V", [](QLineEdit *e) { QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert",
         [](QLineEdit *e) { QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the menu",
         [](QLineEdit *e) {
             // The record editor's own menu or the edit's standard one.
             const QPoint at = e->rect().center();
             QContextMenuEvent request(QContextMenuEvent::Mouse, at, e->mapToGlobal(at));
             QApplication::sendEvent(e, &request);
             auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
             ASSERT_NE(menu, nullptr);
             bool pasted = false;
             for (QAction *action : menu->actions())
                 if (action == WSForm->EntryInsertMenuItem ||
                     action->text().section(u'\t', 0, 0).remove(u'&') == QStringLiteral("Paste")) {
                     action->trigger();
                     pasted = true;
                 }
             menu->close();
             EXPECT_TRUE(pasted);
         }},
        {"a drop",
         [&twoLines](QLineEdit *e) {
             DropText(e, QPoint(e->width() - 2, e->height() / 2), twoLines);
         }},
    };
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, -1, "X");
    AddField(record, 200, -1, "T");
    QApplication::clipboard()->setText(twoLines);
    std::vector<std::pair<std::string, std::string>> stored;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Заглавие"));
            QLineEdit *e = WSForm->WSVarEdit;
            ASSERT_TRUE(e->isVisible());
            for (const auto &road : roads) {
                const std::string what = road.what;
                // The record editor's value edit.
                e->setText(QStringLiteral("T"));
                e->end(false);
                road.put(e);
                WSForm->PostCellToRecord();
                stored.emplace_back("value edit, " + what, field(WsState().Record, 200));

                // The barcode dialog: its text goes in at the caret.
                e->setText(QStringLiteral("T"));
                e->end(false);
                whenReady(
                    [] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()); },
                    [] { return qobject_cast<TBarForm *>(QApplication::activeModalWidget()); },
                    [&road] {
                        auto *bar = qobject_cast<TBarForm *>(QApplication::activeModalWidget());
                        bar->BarEdit->clear();
                        road.put(bar->BarEdit);
                        QTest::keyClick(bar->BarEdit, Qt::Key_Return);
                    });
                QTest::keyClick(e, Qt::Key_F12);
                goTo(QStringLiteral("Заглавие"));
                WSForm->PostCellToRecord();
                stored.emplace_back("barcode dialog, " + what, field(WsState().Record, 200));

                // A buffer's text cell, its field inserted into an empty record.
                TStringList buffered;
                InitNewRecord(buffered);
                AddField(buffered, 200, -1, "T");
                TRecBufForm buffer;
                buffer.LoadFromRecord(buffered);
                buffer.show();
                TMyAdvStringGrid *cells = buffer.RecBufStringGrid;
                QTest::mouseClick(cells->viewport(), Qt::LeftButton, {},
                                  cells->CellRect(2, 1).center());
                auto *cell = qobject_cast<QLineEdit *>(cells->indexWidget(cells->currentIndex()));
                ASSERT_NE(cell, nullptr) << what;
                cell->end(false);
                road.put(cell);
                QTest::keyClick(cell, Qt::Key_Return);
                TStringList target;
                InitNewRecord(target);
                buffer.InsertIntoRecord(target);
                stored.emplace_back("buffer cell, " + what, field(target, 200));
            }
        },
        "TESTWS");
    QApplication::clipboard()->clear();
    ASSERT_EQ(stored.size(), std::size(roads) * 3);
    for (const auto &[what, value] : stored)
        EXPECT_EQ(value, "T1234") << what;
}

// Where the platform has a selection, a middle click on the record editor's
// value edit or on a buffer's text cell pastes the selection's first line.
TEST_F(WsEditorTest, AMiddleClickPastesTheSelectionsFirstLine) {
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "the platform has no selection";
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, -1, "X");
    AddField(record, 200, -1, "T");
    std::string inRecord, inserted;
    edit(
        record,
        [&] {
            goTo(QStringLiteral("Заглавие"));
            QLineEdit *e = WSForm->WSVarEdit;
            ASSERT_TRUE(e->isVisible());
            e->end(false);
            QApplication::clipboard()->setText(QStringLiteral("1234\r\n5678"),
                                               QClipboard::Selection);
            QTest::mouseClick(e, Qt::MiddleButton, {}, QPoint(e->width() - 2, e->height() / 2));
            WSForm->PostCellToRecord();
            inRecord = field(WsState().Record, 200);

            TStringList buffered;
            InitNewRecord(buffered);
            AddField(buffered, 200, -1, "T");
            TRecBufForm buffer;
            buffer.LoadFromRecord(buffered);
            buffer.show();
            TMyAdvStringGrid *cells = buffer.RecBufStringGrid;
            QTest::mouseClick(cells->viewport(), Qt::LeftButton, {},
                              cells->CellRect(2, 1).center());
            auto *cell = qobject_cast<QLineEdit *>(cells->indexWidget(cells->currentIndex()));
            ASSERT_NE(cell, nullptr);
            // The editor opens with its text selected, which makes it the selection.
            cell->end(false);
            QApplication::clipboard()->setText(QStringLiteral("1234\r\n5678"),
                                               QClipboard::Selection);
            QTest::mouseClick(cell, Qt::MiddleButton, {},
                              QPoint(cell->width() - 2, cell->height() / 2));
            QTest::keyClick(cell, Qt::Key_Return);
            TStringList target;
            InitNewRecord(target);
            buffer.InsertIntoRecord(target);
            inserted = field(target, 200);
        },
        "TESTWS");
    QApplication::clipboard()->clear(QClipboard::Selection);
    EXPECT_EQ(inRecord, "T1234");
    EXPECT_EQ(inserted, "T1234");
}

// The page grid moves its current row by nothing of its own without posting
// the value typed first: Tab, letters typed on the grid and a drag with the
// button held do not move it, and a move by the grid's own arrow keys posts
// (a refused value keeps the row). Whatever the way, Save stores what the
// cell shows.
TEST_F(WsEditorTest, TheGridsOwnMovesNeverLeaveATypedValueBehind) {
    const auto scrollAway = [] {
        // The wheel over the grid scrolls the typed cell out of view: the
        // editor hides and the grid has the focus.
        QScrollBar *bar = grid()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    };
    // Each way and how many rows it moves.
    struct Case {
        const char *what;
        std::function<void()> move;
        int rows;
    } cases[] = {
        {"Tab twice from the value edit",
         [] {
             QTest::keyClick(WSForm->WSVarEdit, Qt::Key_Tab);
             if (QWidget *f = QApplication::focusWidget())
                 QTest::keyClick(f, Qt::Key_Tab);
         },
         0},
        {"Tab on the grid",
         [] {
             grid()->setFocus();
             QTest::keyClick(grid(), Qt::Key_Tab);
         },
         0},
        {"Tab after the wheel",
         [&] {
             scrollAway();
             QTest::keyClick(grid(), Qt::Key_Tab);
         },
         0},
        {"a letter after the wheel",
         [&] {
             scrollAway();
             QTest::keyClick(grid(), Qt::Key_Z);
         },
         0},
        {"a drag with the button held onto another row",
         [] {
             const QPoint to = cellCenter(grid()->Row() + 3, 3);
             QMouseEvent drag(QEvent::MouseMove, to, grid()->viewport()->mapToGlobal(to),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(grid()->viewport(), &drag);
         },
         0},
        {"Alt+Down on the grid",
         [] {
             grid()->setFocus();
             QTest::keyClick(grid(), Qt::Key_Down, Qt::AltModifier);
         },
         1},
    };
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        AddField(record, 320, -1, "Zeta");
        int typedRow = -1, rowAfter = -1;
        const int result = edit(
            record,
            [&] {
                goTo(QStringLiteral("Поле 0"));
                typedRow = grid()->Row();
                type(QStringLiteral("Потеря"));
                c.move();
                QApplication::processEvents();
                rowAfter = grid()->Row();
                WSForm->EntrySaveToolButton->click();
            },
            "MASKWS");
        EXPECT_EQ(result, kWsSave) << c.what;
        EXPECT_EQ(field(record, 300), "Потеря") << c.what;
        EXPECT_EQ(field(record, 320), "Zeta") << c.what;
        EXPECT_EQ(rowAfter, typedRow + c.rows) << c.what;
    }

    // A value the line's check refuses keeps the grid on its row.
    const int mfn = storeRecord({{920, "TEST"}, {200, "Хорошо"}});
    TStringList record = readRecord(mfn);
    int title = -1, rowAfter = -1;
    QString cell;
    std::string stored;
    edit(record, [&] {
        title = rowOf(QStringLiteral("Заглавие"));
        goTo(QStringLiteral("Заглавие"));
        type(QStringLiteral("плохо"));
        msgbox::setNextAnswer(msgbox::Ok);
        msgbox::setNextAnswer(msgbox::Ok);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Down, Qt::AltModifier);
        rowAfter = grid()->Row();
        cell = grid()->Cells(3, title);
        stored = field(WsState().Record, 200);
    });
    EXPECT_EQ(rowAfter, title);
    EXPECT_EQ(cell, QStringLiteral("плохо"));
    EXPECT_EQ(stored, "Хорошо");
    ASSERT_GE(msgbox::shown().size(), 2u);
    EXPECT_EQ(msgbox::shown()[1].text, MessageTable().Message(640));
}

// A radio button chooses its code by Space, as by a click, on every radio
// line: the protected line's rule for typed characters belongs to the value
// edit, which a radio line does not show.
TEST_F(WsEditorTest, SpaceChoosesARadioButtonOnAProtectedLineToo) {
    const struct {
        bool advEntry;
        const char *line;
        int tag;
    } cases[] = {{false, "Режим", 901}, {true, "Режим", 901}, {false, "Защищён", 902}};
    for (const auto &c : cases) {
        ini_.WriteBool("Main", "AdvEntry", c.advEntry);
        ASSERT_EQ(library_->WsInit(ini_), 0);
        TStringList record;
        InitNewRecord(record);
        AddField(record, 200, -1, "x");
        AddField(record, 901, -1, "Б");
        AddField(record, 902, -1, "Б");
        std::string first, second;
        edit(
            record,
            [&] {
                WSForm->GoToRow(rowOf(QString::fromUtf8(c.line)));
                auto buttons = WSForm->WSVarPanel->findChildren<QRadioButton *>();
                ASSERT_GE(buttons.size(), 3);
                std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) {
                    return a->property("Tag").toInt() < b->property("Tag").toInt();
                });
                buttons[2]->setFocus();
                QTest::keyClick(buttons[2], Qt::Key_Space);
                WSForm->PostCellToRecord();
                first = field(WsState().Record, c.tag);
                buttons[1]->setFocus();
                QTest::keyClick(buttons[1], Qt::Key_Space);
                WSForm->PostCellToRecord();
                second = field(WsState().Record, c.tag);
            },
            "RADWS");
        EXPECT_NE(first, "Б") << c.line << " AdvEntry " << c.advEntry;
        EXPECT_NE(second, first) << c.line << " AdvEntry " << c.advEntry;
    }
    ini_.WriteBool("Main", "AdvEntry", false);
}
