// The record editor's input-mode tools against the test server: the tool
// button of a menu line, the memo loop that a refusing check cannot trap,
// F3 with local files and with an external program that replaces every
// occurrence, and the inline prompt that follows the typing.
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/BarForm.h"
#include "controls/FileDialog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "format/FormatBackends.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/Screenshots.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"
#include "worksheet/ui/WorksheetTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QString line(const QString &tag, const QString &name, const QString &rep, const QString &mode,
             const QString &param, const QString &control = "", const QString &multi = "") {
    return QStringList{tag, name, rep, "0", mode, param, control, "", "", multi}.join("\n") + "\n";
}

// Runs the action once the window shows and no request runs; a window that
// is still open long after is closed, so that a failure cannot hang the test.
void whenReady(std::function<QWidget *()> window, std::function<void()> action) {
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, window, action] {
        QWidget *w = window();
        if (w && w->isVisible() && !IsRequestInProgressMy()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action();
        } else if (clock->elapsed() > 60000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        }
    });
    timer->start();
}

class WsToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString db = QStringLiteral("databases/KVCAT/");
        data_.writeFile(db + "m1", "A\nAlpha\nB\nBeta\n");
        data_.writeFile(
            db + "TOOLWS.WS",
            "1\nИнструменты\n15\n" + line("200", "Заглавие", "0", "1", "m1") +
                line("300", "Аннотация", "0", "4", "", "if v300:'плохо' then '1Нельзя' fi", "R; ") +
                line("700", "Файлы", "1", "12", "0") + line("701", "Внешние", "1", "8", "prog") +
                line("210", "Защищено", "0", "!1", "m1") +
                line("220", "По формату", "1", "17", "'1,real.mnu'", "", "R; ") +
                line("310", "Примечания", "1", "4", "") +
                line("230", "Ссылка", "0", "13", "KVORN:поиск") +
                line("231", "Страница", "1", "13", "@navcyr") +
                line("240", "Таблица по формату", "1", "17", "'5,sub.wss'") +
                line("610", "Рубрики", "1", "1", "m1") +
                line("320", "Мемо по формату", "0", "17", "'4,'",
                     "if v320:'плохо' then '1Нельзя' fi") +
                line("201", "Меню с проверкой", "1", "1", "m1",
                     "if v201:'плохо' then '1Нельзя' fi") +
                line("600", "Структура с проверкой", "1", "5", "sub.wss",
                     "if v600:'плохо' then '1Нельзя' fi") +
                line("221", "Номер без параметра", "1", "17", "'1'"));
        data_.writeFile(db + "navcyr.pft", "'KVORN:страница'");
        server_ = std::make_unique<TestServerProcess>(data_.path());
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        msgbox::resetForTest();
        FileDialog::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        waitForm_ = std::make_unique<TWaitForm>();
        WaitForm = waitForm_.get();
        UseServerForFormats();
        TStringList answer;
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
        resetWsStateForTest();
        RegisterWorksheetTools();
        library_ = std::make_unique<TWorksheetLibraryImpl>();
        ASSERT_EQ(library_->WsInit(ini_), 0);
    }
    void TearDown() override {
        resetWsStateForTest();
        library_.reset();
        ClearPickersForTest();
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
        FileDialog::resetForTest();
    }

    void edit(TStringList &record, std::function<void()> steps) {
        whenReady([] { return WSForm; },
                  [steps] {
                      QApplication::processEvents();
                      steps();
                      if (WSForm->isVisible())
                          WSForm->done(kWsExit);
                  });
        library_->WsEditRecords("kvcat", "TOOLWS", "", record, QString());
    }
    static TMyAdvStringGrid *grid() { return WSForm->CurrentGrid(); }
    static bool goTo(const QString &name) {
        for (int r = 1; r < grid()->RowCount(); ++r)
            if (grid()->Cells(1, r) == name)
                return r == grid()->Row() || WSForm->GoToRow(r);
        return false;
    }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(WSForm->WSVarEdit, static_cast<Qt::Key>(k), mods);
    }
    static std::string field(int tag, int k = 1) {
        const TStringList &record = WsState().Record;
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

TEST_F(WsToolsTest, ToolButtonMemoLoopAndF3) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 300, -1, "a; b");
    AddField(record, 701, -1, "old1");
    AddField(record, 701, -1, "old2");
    bool done = false;
    QString menuValue, memoShown, menuButtons;
    std::string memoAfterCancel, files1, files2, external1, external2, external3;
    int checkBoxes = 0;
    // Whether the display was due for a refresh after each tool changed the record.
    bool displayAfterMemo = false, displayAfterFiles = false, displayAfterExternal = false;
    edit(record, [&] {
        // The menu line's tool button: the chosen code goes into the value edit.
        ASSERT_TRUE(goTo(QStringLiteral("Заглавие")));
        EXPECT_TRUE(WSForm->WSVarBitBtn0->isVisible());
        whenReady([] { return AdvEntryForm(); },
                  [] {
                      AdvEntryForm()->MNUStringGrid->FocusCell(0, 2);
                      AdvEntryForm()->OKBitBtn->click();
                  });
        key(Qt::Key_F2);
        menuValue = WSForm->WSVarEdit->text();

        // The memo opens the stored value split by the result format; a value
        // the check refuses shows the memo again, and Cancel gives the field back.
        ASSERT_TRUE(goTo(QStringLiteral("Аннотация")));
        whenReady([] { return AdvEntryForm(); },
                  [&] {
                      memoShown = AdvEntryForm()->AdvMemo->toPlainText();
                      AdvEntryForm()->AdvMemo->setPlainText(QStringLiteral("плохо"));
                      whenReady([] { return AdvEntryForm(); },
                                [] { AdvEntryForm()->CancelBitBtn->click(); });
                      AdvEntryForm()->OKBitBtn->click();
                  });
        WSForm->DisplayTimer->stop();
        WSForm->WSVarBitBtn0Click();
        displayAfterMemo = WSForm->DisplayTimer->isActive();
        checkBoxes = static_cast<int>(msgbox::shown().size());
        memoAfterCancel = field(300);

        // F3 on a file line: every chosen file's name becomes a new occurrence.
        ASSERT_TRUE(goTo(QStringLiteral("Файлы")));
        FileDialog::setNextFileNames(
            {QStringLiteral("/tmp/a/one.txt"), QStringLiteral("/tmp/b/two.txt")});
        WSForm->DisplayTimer->stop();
        key(Qt::Key_F3);
        displayAfterFiles = WSForm->DisplayTimer->isActive();
        files1 = field(700, 1);
        files2 = field(700, 2);

        // F3 on an external-program line whose answer starts with "!": every
        // occurrence is replaced by the answer's lines.
        RegisterPicker(TPickerKind::ExternalInput, [](TPickerCall &call, QWidget *) {
            EXPECT_EQ(call.CurrentValue, "old1\r\nold2\r\n");
            EXPECT_TRUE(call.AllowMultiple);
            call.CurrentValue = "!new1\r\nnew2";
            return 1;
        });
        ASSERT_TRUE(goTo(QStringLiteral("Внешние")));
        WSForm->DisplayTimer->stop();
        key(Qt::Key_F3);
        displayAfterExternal = WSForm->DisplayTimer->isActive();
        external1 = field(701, 1);
        external2 = field(701, 2);
        external3 = field(701, 3);
        done = true;
    });
    ASSERT_TRUE(done);
    EXPECT_EQ(menuValue, QStringLiteral("B"));
    EXPECT_EQ(memoShown, QStringLiteral("a\nb"));
    EXPECT_EQ(checkBoxes, 2); // one refusal: the check's text, then message 640
    EXPECT_EQ(memoAfterCancel, "a; b");
    EXPECT_EQ(files1, "one.txt");
    EXPECT_EQ(files2, "two.txt");
    EXPECT_EQ(external1, "new1");
    EXPECT_EQ(external2, "new2");
    EXPECT_EQ(external3, "<none>");
    EXPECT_TRUE(displayAfterMemo);
    EXPECT_TRUE(displayAfterFiles);
    EXPECT_TRUE(displayAfterExternal);
}

// F3 on a memo line: each line typed into the memo becomes an occurrence,
// empty lines inside kept; a final line break adds no empty one, and an
// empty memo adds nothing and leaves the record unchanged.
TEST_F(WsToolsTest, F3OnAMemoAddsEachOfItsLines) {
    const struct {
        QString typed;
        std::vector<std::string> stored;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        TStringList record;
        InitNewRecord(record);
        std::vector<std::string> stored;
        bool changedBefore = true, changedAfter = true;
        edit(record, [&] {
            ASSERT_TRUE(goTo(QStringLiteral("Примечания")));
            whenReady([] { return AdvEntryForm(); },
                      [&] {
                          QPlainTextEdit *memo = AdvEntryForm()->AdvMemo;
                          memo->setFocus();
                          const QStringList pieces = c.typed.split(QLatin1Char('\n'));
                          for (qsizetype i = 0; i < pieces.size(); ++i) {
                              if (i > 0)
                                  QTest::keyClick(memo, Qt::Key_Return);
                              QTest::keyClicks(memo, pieces[i]);
                          }
                          QTest::mouseClick(AdvEntryForm()->OKBitBtn, Qt::LeftButton);
                      });
            changedBefore = WsState().RecordChanged;
            key(Qt::Key_F3);
            changedAfter = WsState().RecordChanged;
            for (int k = 1; field(310, k) != "<none>"; ++k)
                stored.push_back(field(310, k));
        });
        EXPECT_EQ(stored, c.stored) << c.typed.toStdString();
        EXPECT_FALSE(changedBefore);
        EXPECT_EQ(changedAfter, !c.stored.empty()) << c.typed.toStdString();
    }
}

// A line whose format names its tool (input mode 17) opens that tool with the
// parameter the format gives: the tool button and F3. A format that answers a
// mode number without a "," opens nothing: each shows the warning of mode -1.
TEST_F(WsToolsTest, AToolAFormatNamesGetsTheParameterTheFormatGives) {
    std::vector<std::string> menus;
    int choices = 0;
    RegisterPicker(TPickerKind::MultiMenu, [&](TPickerCall &call, QWidget *) {
        menus.push_back(call.InputParam);
        call.SelectedValues = {"A"};
        return 1;
    });
    RegisterPicker(TPickerKind::ValueChoice, [&](TPickerCall &call, QWidget *) {
        ++choices;
        call.CurrentValue = "B";
        return 1;
    });
    TStringList record;
    InitNewRecord(record);
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("По формату")));
        ASSERT_TRUE(WSForm->WSVarBitBtn0->isVisible());
        WSForm->WSVarBitBtn0->click();
        key(Qt::Key_F3);
        ASSERT_TRUE(goTo(QStringLiteral("Номер без параметра")));
        WSForm->WSVarBitBtn0->click();
        key(Qt::Key_F3);
    });
    EXPECT_EQ(menus, (std::vector<std::string>{"real.mnu", "real.mnu"}));
    EXPECT_EQ(choices, 0);
    std::vector<std::string> warnings;
    for (const msgbox::Request &box : msgbox::shown())
        warnings.push_back(box.text.toStdString());
    EXPECT_EQ(warnings, std::vector<std::string>(2, "Недопустимый метод ввод - -1"));
}

// F3 on a line whose format names the table input opens the table over the
// sub-worksheet the format gives.
TEST_F(WsToolsTest, F3OnALineWhoseFormatNamesTheTableInputOpensIt) {
    std::vector<std::string> tables;
    RegisterPicker(TPickerKind::TableInput, [&](TPickerCall &call, QWidget *) {
        tables.push_back(call.InputParam);
        return 0;
    });
    TStringList record;
    InitNewRecord(record);
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Таблица по формату")));
        key(Qt::Key_F3);
    });
    EXPECT_EQ(tables, std::vector<std::string>{"sub.wss"});
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// The tool button on a line whose format names the memo runs the memo's own
// loop: a value the line's check refuses shows the memo again, and Cancel
// there gives the field back as it was.
TEST_F(WsToolsTest, AMemoAFormatNamesIsShownAgainUntilTheCheckAccepts) {
    int shown = 0;
    RegisterPicker(TPickerKind::ValueChoice, [&](TPickerCall &call, QWidget *) {
        ++shown;
        if (shown > 1)
            return 2;
        call.AdvMemo = "плохо";
        return 1;
    });
    TStringList record;
    InitNewRecord(record);
    AddField(record, 320, -1, "старое");
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Мемо по формату")));
        WSForm->WSVarBitBtn0->click();
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(field(320), "старое");
        EXPECT_EQ(WSForm->WSVarEdit->text(), QStringLiteral("старое"));
    });
    // One refusal: the check's text, then message 640.
    EXPECT_EQ(msgbox::shown().size(), 2);
}

// A value the line's check refuses does not keep the line's tools shut: the
// tool button, the "..." button and F3 post the cell (the refusal's two boxes
// show once) and open the tool, whose value then replaces the refused one.
TEST_F(WsToolsTest, ARefusedValueStillOpensTheLinesTool) {
    int opened = 0;
    RegisterPicker(TPickerKind::ValueChoice, [&](TPickerCall &call, QWidget *) {
        ++opened;
        EXPECT_EQ(call.CurrentValue, "плохо");
        call.CurrentValue = "A";
        return 1;
    });
    RegisterPicker(TPickerKind::MultiMenu, [&](TPickerCall &call, QWidget *) {
        ++opened;
        call.SelectedValues = {"B"};
        return 1;
    });
    RegisterPicker(TPickerKind::SubfieldEditor, [&](TPickerCall &call, QWidget *) {
        ++opened;
        TStringList &record = WsState().Record;
        SetFieldValue(record, FindFieldOccurrence(record, call.FieldTag, call.Occurrence),
                      "^aновое");
        return 1;
    });
    RegisterPicker(TPickerKind::TableInput, [&](TPickerCall &call, QWidget *) {
        ++opened;
        TStringList &record = WsState().Record;
        SetFieldValue(record, FindFieldOccurrence(record, call.FieldTag, 1), "^aтаблица");
        return 1;
    });
    const struct {
        const char *row;
        std::function<void()> open;
        QString edit;
        std::vector<std::string> stored;
        int tag;
    } cases[] = {
        {"Меню с проверкой", [] { WSForm->WSVarBitBtn0->click(); }, "A", {"старое"}, 201},
        {"Структура с проверкой",
         [] { WSForm->WSVarBitBtn1->click(); },
         "^aновое",
         {"^aновое"},
         600},
        {"Меню с проверкой", [] { key(Qt::Key_F3); }, "B", {"старое", "B"}, 201},
        // The table input rewrites the field as the record holds it: the
        // refused text is given up, and refused only once.
        {"Структура с проверкой", [] { key(Qt::Key_F3); }, "^aтаблица", {"^aтаблица"}, 600},
    };
    for (const auto &c : cases) {
        msgbox::resetForTest();
        opened = 0;
        TStringList record;
        InitNewRecord(record);
        AddField(record, 201, -1, "старое");
        AddField(record, 600, -1, "старое");
        QString shown;
        std::vector<std::string> stored;
        edit(record, [&] {
            ASSERT_TRUE(goTo(QString::fromUtf8(c.row)));
            WSForm->WSVarEdit->selectAll();
            for (const QChar ch : QStringLiteral("плохо")) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(WSForm->WSVarEdit, &press);
            }
            c.open();
            shown = WSForm->WSVarEdit->text();
            for (int k = 1; field(c.tag, k) != "<none>"; ++k)
                stored.push_back(field(c.tag, k));
        });
        EXPECT_EQ(opened, 1) << c.row;
        EXPECT_EQ(msgbox::shown().size(), 2) << c.row;
        EXPECT_EQ(shown, c.edit) << c.row;
        EXPECT_EQ(stored, c.stored) << c.row;
    }
}

// A navigator line's start address reaches the navigator in UTF-8, whether
// the worksheet (code page 1251) gives it or a format does: the tool button
// and F3.
TEST_F(WsToolsTest, ANavigatorLinesCyrillicAddressArrivesWhole) {
    std::vector<std::string> starts;
    RegisterPicker(TPickerKind::Navigator, [&](TPickerCall &call, QWidget *) {
        starts.push_back(call.StartUrl);
        call.SelectedValues = {"x"};
        return 1;
    });
    TStringList record;
    InitNewRecord(record);
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Ссылка")));
        ASSERT_TRUE(WSForm->WSVarBitBtn0->isVisible());
        WSForm->WSVarBitBtn0->click();
        ASSERT_TRUE(goTo(QStringLiteral("Страница")));
        WSForm->WSVarBitBtn0->click();
        key(Qt::Key_F3);
    });
    EXPECT_EQ(starts,
              (std::vector<std::string>{"KVORN:поиск", "KVORN:страница", "KVORN:страница"}));
}

TEST_F(WsToolsTest, InlinePromptFollowsTheTypingAndClosesForTheCell) {
    TStringList record;
    InitNewRecord(record);
    bool done = false;
    bool openedAfterTyping = false, openedAgain = true, reopenedByAltF2 = false;
    std::string typedKept, accepted;
    QString rowAfterTypedEnter, rowAfterListEnter;
    int listRowAfterFirstDown = 0, listRowAfterSecondDown = 0;
    int listRowAfterPress = 0, listRowAfterPressAndDown = 0;
    std::vector<QString> searched;
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Заглавие")));
        TAdvEntryForm *form = AdvEntryForm();
        QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("B"));
        QApplication::sendEvent(WSForm->WSVarEdit, &b);
        openedAfterTyping = QTest::qWaitFor([&] { return WSForm->WSNewAdvPanel->isVisible(); });
        EXPECT_TRUE(form->InlineDocked);
        EXPECT_FALSE(form->isVisible());
        // Every change of the text reaches the prompt's search, also a key's:
        // F7 turns the case of the whole text, and back.
        key(Qt::Key_F7);
        searched.push_back(form->KeyEdit->text());
        key(Qt::Key_F7);
        searched.push_back(form->KeyEdit->text());
        // Esc closes it; further typing in the same cell does not reopen it.
        key(Qt::Key_Escape);
        EXPECT_FALSE(WSForm->WSNewAdvPanel->isVisible());
        QApplication::sendEvent(WSForm->WSVarEdit, &b);
        EXPECT_TRUE(QTest::qWaitFor([] { return !WSForm->NewAdvTimer->isActive(); }));
        openedAgain = WSForm->WSNewAdvPanel->isVisible();
        // Alt+F2 opens it again. Enter before any arrow closes it, keeps the
        // typed text and goes on to the next row.
        key(Qt::Key_F2, Qt::AltModifier);
        reopenedByAltF2 = WSForm->WSNewAdvPanel->isVisible();
        key(Qt::Key_Return);
        EXPECT_FALSE(form->InlineDocked);
        typedKept = field(200);
        rowAfterTypedEnter = grid()->Cells(1, grid()->Row());
        // Back in the cell: the first Down only makes the list active, the
        // second moves it; Enter then takes the list's code and goes on.
        ASSERT_TRUE(goTo(QStringLiteral("Заглавие")));
        key(Qt::Key_F2, Qt::AltModifier);
        EXPECT_TRUE(WSForm->WSNewAdvPanel->isVisible());
        key(Qt::Key_Down);
        listRowAfterFirstDown = form->MNUStringGrid->Row();
        key(Qt::Key_Down);
        listRowAfterSecondDown = form->MNUStringGrid->Row();
        WSForm->grab().save(ScreenshotPath(QStringLiteral("record-editor-prompt.png")));
        key(Qt::Key_Return);
        EXPECT_FALSE(form->InlineDocked);
        accepted = field(200);
        rowAfterListEnter = grid()->Cells(1, grid()->Row());
        // A press in the lent list makes it active at once: the next Down
        // from the value edit moves it.
        ASSERT_TRUE(goTo(QStringLiteral("Заглавие")));
        key(Qt::Key_F2, Qt::AltModifier);
        ASSERT_TRUE(WSForm->WSNewAdvPanel->isVisible());
        QTest::mouseClick(
            form->MNUStringGrid->viewport(), Qt::LeftButton, {},
            form->MNUStringGrid->visualRect(form->MNUStringGrid->model()->index(1, 0)).center());
        listRowAfterPress = form->MNUStringGrid->Row();
        WSForm->WSVarEdit->setFocus();
        key(Qt::Key_Down);
        listRowAfterPressAndDown = form->MNUStringGrid->Row();
        key(Qt::Key_Escape);
        done = true;
    });
    ASSERT_TRUE(done);
    EXPECT_TRUE(openedAfterTyping);
    EXPECT_EQ(searched, (std::vector<QString>{"b", "B"}));
    EXPECT_FALSE(openedAgain);
    EXPECT_TRUE(reopenedByAltF2);
    EXPECT_EQ(typedKept, "BB");
    EXPECT_EQ(rowAfterTypedEnter, QStringLiteral("Аннотация"));
    EXPECT_EQ(listRowAfterFirstDown, 1);
    EXPECT_EQ(listRowAfterSecondDown, 2);
    EXPECT_EQ(accepted, "B");
    EXPECT_EQ(rowAfterListEnter, QStringLiteral("Аннотация"));
    EXPECT_EQ(listRowAfterPress, 1);
    EXPECT_EQ(listRowAfterPressAndDown, 2);
}

// A press on the page tabs closes the prompt as a press on the grid does:
// on the tab of the page shown, on another one that turns the page, and on
// another one whose page stays because the check refuses the value.
TEST_F(WsToolsTest, APressOnThePageTabsClosesThePrompt) {
    const struct {
        const char *line, *text;
        int tab, page;
    } cases[] = {
        {"Заглавие", "", 0, 0}, {"Заглавие", "", 1, 1}, {"Меню с проверкой", "плохо", 1, 0}};
    TStringList record;
    InitNewRecord(record);
    bool done = false;
    edit(record, [&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.line) + " tab " + std::to_string(c.tab));
            WSForm->GoToPage(0);
            ASSERT_TRUE(goTo(QString::fromUtf8(c.line)));
            key(Qt::Key_F2, Qt::AltModifier);
            ASSERT_TRUE(WSForm->WSNewAdvPanel->isVisible());
            WSForm->WSVarEdit->setText(QString::fromUtf8(c.text));
            WSForm->WSVarEdit->textEdited(WSForm->WSVarEdit->text());
            msgbox::setNextAnswer(msgbox::Ok);
            msgbox::setNextAnswer(msgbox::Ok);
            QTest::mouseClick(WSForm->WSTabSet, Qt::LeftButton, {},
                              WSForm->WSTabSet->tabRect(c.tab).center());
            EXPECT_FALSE(WSForm->WSNewAdvPanel->isVisible());
            EXPECT_FALSE(AdvEntryForm()->InlineDocked);
            EXPECT_EQ(WSForm->CurrentPage(), c.page);
            msgbox::resetForTest();
            if (WSForm->CurrentPage() == 0)
                key(Qt::Key_Escape);
        }
        done = true;
    });
    ASSERT_TRUE(done);
}

// The prompt hangs under the value edit as the edit stood when it opened: a
// scroll of the grid that moves the edit or any resize of the window (also
// one that leaves the edit where it was) closes it for the cell, and the
// focus and the text stay in the edit.
TEST_F(WsToolsTest, AScrollOfTheGridOrAWiderWindowClosesThePrompt) {
    const struct {
        const char *what;
        void (*change)();
        bool editChanges; // the edit moved or sized by the change
    } cases[] = {
        {"a step of the scroll bar",
         [] {
             QScrollBar *bar = grid()->verticalScrollBar();
             bar->triggerAction(bar->value() < bar->maximum()
                                    ? QAbstractSlider::SliderSingleStepAdd
                                    : QAbstractSlider::SliderSingleStepSub);
         },
         true},
        {"a wider window", [] { WSForm->resize(WSForm->width() + 200, WSForm->height()); }, true},
        {"a lower window, the edit left where it was",
         [] {
             // Lower by what the grid shows below the edit's row.
             QWidget *view = grid()->viewport();
             const int below = view->mapTo(WSForm, QPoint(0, view->height())).y() -
                               WSForm->WSVarEdit->geometry().bottom() - 1;
             ASSERT_GT(below, 0);
             WSForm->resize(WSForm->width(), WSForm->height() - below);
         },
         false},
    };
    TStringList record;
    InitNewRecord(record);
    bool done = false;
    edit(record, [&] {
        // A window too low for all its lines, so that the grid scrolls.
        WSForm->resize(WSForm->width(), 360);
        QApplication::processEvents();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(goTo(QStringLiteral("Рубрики")));
            ASSERT_GT(grid()->verticalScrollBar()->maximum(), 0);
            key(Qt::Key_F2, Qt::AltModifier);
            ASSERT_TRUE(WSForm->WSNewAdvPanel->isVisible());
            key(Qt::Key_B);
            ASSERT_TRUE(WSForm->WSNewAdvPanel->isVisible());
            const QRect before = WSForm->WSVarEdit->geometry();
            c.change();
            QApplication::processEvents();
            // The edit still shows.
            ASSERT_TRUE(WSForm->WSVarEdit->isVisible());
            ASSERT_EQ(WSForm->WSVarEdit->geometry() != before, c.editChanges);
            EXPECT_FALSE(WSForm->WSNewAdvPanel->isVisible());
            EXPECT_FALSE(AdvEntryForm()->InlineDocked);
            EXPECT_EQ(QApplication::focusWidget(), WSForm->WSVarEdit);
            EXPECT_EQ(WSForm->WSVarEdit->text(), QStringLiteral("b"));
            // Closed for the cell: typing on does not bring it back.
            key(Qt::Key_C);
            EXPECT_TRUE(QTest::qWaitFor([] { return !WSForm->NewAdvTimer->isActive(); }));
            EXPECT_FALSE(WSForm->WSNewAdvPanel->isVisible());
            WSForm->WSVarEdit->clear();
            WSForm->WSVarEdit->textEdited(QString());
        }
        done = true;
    });
    ASSERT_TRUE(done);
}

// A letter and F2 that arrive back to back: the prompt's timer, started by
// the letter, fires while the value-choice window is open as a dialog. The
// dialog keeps its menu page, no prompt opens under the value edit, and none
// is open after Cancel.
TEST_F(WsToolsTest, NoPromptOpensWhileTheValueChoiceWindowIsADialog) {
    TStringList record;
    InitNewRecord(record);
    bool done = false, shown = false, timerFired = false, promptInDialog = true;
    bool pageInDialog = false;
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Заглавие")));
        whenReady([] { return AdvEntryForm(); },
                  [&] {
                      shown = true;
                      TAdvEntryForm *form = AdvEntryForm();
                      timerFired = QTest::qWaitFor([] { return !WSForm->NewAdvTimer->isActive(); });
                      QApplication::processEvents();
                      promptInDialog = WSForm->WSNewAdvPanel->isVisible() || form->InlineDocked;
                      pageInDialog = form->isAncestorOf(form->MNUStringGrid) &&
                                     form->MNUStringGrid->isVisible();
                      form->CancelBitBtn->click();
                  });
        key(Qt::Key_B);
        ASSERT_TRUE(WSForm->NewAdvTimer->isActive());
        key(Qt::Key_F2);
        EXPECT_FALSE(WSForm->WSNewAdvPanel->isVisible());
        EXPECT_FALSE(AdvEntryForm()->InlineDocked);
        done = true;
    });
    ASSERT_TRUE(done);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(promptInDialog);
    EXPECT_TRUE(pageInDialog);
}

// Ctrl+Enter with the prompt open inserts the next occurrence as it does
// without the prompt, whether the list was left alone (the typed text stays)
// or a code was chosen in it.
TEST_F(WsToolsTest, CtrlEnterWithThePromptOpenInsertsAnOccurrence) {
    TStringList record;
    InitNewRecord(record);
    bool done = false;
    std::string typed, chosen, third;
    QString numberAfterTyped, numberAfterChosen;
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Рубрики")));
        QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("B"));
        QApplication::sendEvent(WSForm->WSVarEdit, &b);
        ASSERT_TRUE(QTest::qWaitFor([] { return WSForm->WSNewAdvPanel->isVisible(); }));
        key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(AdvEntryForm()->InlineDocked);
        typed = field(610, 1);
        numberAfterTyped = grid()->Cells(2, grid()->Row());

        // On the new occurrence: the list made active on its first code,
        // then Ctrl+Enter.
        key(Qt::Key_F2, Qt::AltModifier);
        ASSERT_TRUE(WSForm->WSNewAdvPanel->isVisible());
        key(Qt::Key_Down);
        key(Qt::Key_Return, Qt::ControlModifier);
        chosen = field(610, 2);
        third = field(610, 3);
        numberAfterChosen = grid()->Cells(2, grid()->Row());
        done = true;
    });
    ASSERT_TRUE(done);
    EXPECT_EQ(typed, "B");
    EXPECT_EQ(numberAfterTyped, QStringLiteral("2"));
    EXPECT_EQ(chosen, "A");
    EXPECT_EQ(third, "");
    EXPECT_EQ(numberAfterChosen, QStringLiteral("3"));
}

// A character typed on a protected line (marked "!" in the worksheet, or
// every line with AdvEntry on) is not typed: the line's tool opens instead.
TEST_F(WsToolsTest, ACharacterOnAProtectedLineOpensItsToolInstead) {
    const struct {
        bool advEntry;
        const char *line;
    } cases[] = {{false, "Защищено"}, {true, "Заглавие"}};
    for (const auto &c : cases) {
        ini_.WriteBool("Main", "AdvEntry", c.advEntry);
        ASSERT_EQ(library_->WsInit(ini_), 0);
        int toolOpened = 0;
        RegisterPicker(TPickerKind::ValueChoice, [&toolOpened](TPickerCall &, QWidget *) {
            ++toolOpened;
            return 2;
        });
        TStringList record;
        InitNewRecord(record);
        AddField(record, 200, -1, "Текст");
        AddField(record, 210, -1, "Текст");
        QString afterTyping, afterBackspace;
        edit(record, [&] {
            ASSERT_TRUE(goTo(QString::fromUtf8(c.line)));
            QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(WSForm->WSVarEdit, &x);
            afterTyping = WSForm->WSVarEdit->text();
            key(Qt::Key_Backspace);
            afterBackspace = WSForm->WSVarEdit->text();
        });
        EXPECT_EQ(toolOpened, 1) << c.line;
        EXPECT_EQ(afterTyping, QStringLiteral("Текст")) << c.line;
        EXPECT_EQ(afterBackspace, QStringLiteral("Текст")) << c.line;
    }
}

// A character typed into the empty value edit of a structured line opens the
// subfield editor, which types it into its first row. Delete, to which X11
// gives the text "\x7f", is an editing key and opens nothing.
TEST_F(WsToolsTest, OnlyAPrintableCharacterInAnEmptyStructuredLineOpensTheSubfieldEditor) {
    int opened = 0, pendingKey = 0;
    RegisterPicker(TPickerKind::SubfieldEditor, [&](TPickerCall &call, QWidget *) {
        ++opened;
        pendingKey = call.PendingKey;
        return 2;
    });
    TStringList record;
    InitNewRecord(record);
    const struct {
        Qt::Key key;
        const char *text;
        int opened, pendingKey;
    } cases[] = {{Qt::Key_Delete, "\x7f", 0, 0}, {Qt::Key_Q, "q", 1, 'q'}};
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Структура с проверкой")));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.pendingKey);
            opened = pendingKey = 0;
            ASSERT_TRUE(WSForm->WSVarEdit->text().isEmpty());
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
            QApplication::sendEvent(WSForm->WSVarEdit, &press);
            EXPECT_EQ(opened, c.opened);
            EXPECT_EQ(pendingKey, c.pendingKey);
        }
    });
}

TEST_F(WsToolsTest, BarcodeAndMenuOfMenusKeysInsertAtTheCaret) {
    TStringList record;
    InitNewRecord(record);
    std::string afterBarcode, afterUpMenu;
    int rowAfterBarcode = -1, firstRow = -1;
    edit(record, [&] {
        ASSERT_TRUE(goTo(QStringLiteral("Заглавие")));
        firstRow = grid()->Row();
        // F12: the barcode dialog's text goes in at the caret and the next row
        // becomes current.
        whenReady([] { return qobject_cast<TBarForm *>(QApplication::activeModalWidget()); },
                  [] {
                      auto *bar = qobject_cast<TBarForm *>(QApplication::activeModalWidget());
                      bar->BarEdit->setText(QStringLiteral("978500"));
                      bar->accept();
                  });
        key(Qt::Key_F12);
        rowAfterBarcode = grid()->Row();
        afterBarcode = field(200);
        // F4: the value chosen through the menu of menus goes in at the caret.
        ASSERT_TRUE(goTo(QStringLiteral("Аннотация")));
        RegisterPicker(TPickerKind::UpMenu, [](TPickerCall &call, QWidget *) {
            call.CurrentValue = "Д/О";
            return 1;
        });
        key(Qt::Key_F4);
        WSForm->PostCellToRecord();
        afterUpMenu = field(300);
    });
    EXPECT_EQ(afterBarcode, "978500");
    EXPECT_EQ(rowAfterBarcode, firstRow + 1);
    EXPECT_EQ(afterUpMenu, "Д/О");
}
