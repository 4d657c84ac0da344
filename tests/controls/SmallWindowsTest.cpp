#include "common/CodePages.h"
#include "common/KeyboardLayout.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/BarForm.h"
#include "controls/BarFormMy.h"
#include "controls/FileDialog.h"
#include "controls/Form2.h"
#include "controls/Form3.h"
#include "controls/Form4.h"
#include "controls/FormLog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/UnicodeForm.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/RestoreWindow.h"
#include "tests/support/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A message table whose lines 256 and 510 are the protocol window's captions.
class MessagesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TStringList lines;
        for (int i = 0; i < 600; ++i)
            lines.Append("msg" + std::to_string(i));
        lines.Put(256, "\xd1\xee\xf5\xf0\xe0\xed\xe8\xf2\xfc"); // "Сохранить" in cp1251
        lines.Put(510, "\xc2\xfb\xf5\xee\xe4");                 // "Выход"
        lines.Put(140, "\xce\xf8\xe8\xe1\xea\xe0");             // "Ошибка"
        MessageTable().SetLines(lines);
        msgbox::resetForTest();
        FileDialog::resetForTest();
    }
    void TearDown() override {
        resetMessageTableForTest();
        msgbox::resetForTest();
        FileDialog::resetForTest();
    }
};

using FormLogTest = MessagesFixture;

TEST_F(FormLogTest, SavesTheProtocolInCodePage1251) {
    TFormLog form;
    auto *memo = form.findChild<QPlainTextEdit *>("LogMemo");
    auto *save = form.findChild<QPushButton *>("BitBtnLog");
    ASSERT_TRUE(memo && save);
    EXPECT_EQ(save->text(), "Сохранить");
    EXPECT_EQ(form.findChild<QPushButton *>("CancelBitBtn")->text(), "Выход");
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(241, 255, 255));

    memo->appendPlainText("Запись 1: исправлено");
    memo->appendPlainText("MFN 2 \u2713 ok"); // a character code page 1251 lacks
    memo->appendPlainText("");
    EXPECT_EQ(form.Lines().size(), 3);

    QTemporaryDir dir;
    const QString path = dir.filePath("protocol.txt");
    FileDialog::setNextFileName(path);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(readAll(path), QByteArray("\xc7\xe0\xef\xe8\xf1\xfc 1: \xe8\xf1\xef\xf0\xe0\xe2\xeb"
                                        "\xe5\xed\xee\r\nMFN 2 ? ok\r\n\r\n"));
    ASSERT_EQ(FileDialog::shown().size(), 1);
    EXPECT_EQ(FileDialog::shown()[0].caption, "Сохранить в файл");
    EXPECT_EQ(FileDialog::shown()[0].dir, WorkFolder());
    // Every file is listed, also one without an extension such as the local
    // log "LogKO".
    for (const char *name : {"LogKO", "protocol.txt"})
        EXPECT_TRUE(QDir::match(FileDialog::shown()[0].filter, name)) << name;

    // Saving again over the file starts it anew; cancelling writes nothing.
    memo->clear();
    memo->appendPlainText("x");
    FileDialog::setNextFileName(path);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(readAll(path), QByteArray("x\r\n"));
    FileDialog::setNextFileName({});
    memo->appendPlainText("y");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(readAll(path), QByteArray("x\r\n"));

    // A file that cannot be written is reported, not passed over.
    FileDialog::setNextFileName(dir.filePath("no/such/folder/p.txt"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].caption, "Ошибка!");

    // An empty memo saves an empty file.
    memo->clear();
    EXPECT_TRUE(form.Lines().isEmpty());
}

TEST_F(FormLogTest, ButtonsFollowThePanelWidth) {
    TFormLog form;
    form.resize(700, 400);
    form.show();
    auto *panel = form.findChild<QWidget *>("Panel1");
    auto *close = form.findChild<QPushButton *>("CancelBitBtn");
    EXPECT_EQ(form.findChild<QPushButton *>("BitBtnLog")->pos(), QPoint(10, 8));
    EXPECT_EQ(close->geometry().right() + 1, panel->width() - 10);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    auto *memo = form.findChild<QPlainTextEdit *>("LogMemo");
    memo->appendPlainText("Подбор записей-аналогов");
    memo->appendPlainText("MFN 12: добавлена ссылка");
    form.grab().save(ScreenshotPath(QStringLiteral("ctl-FormLog.png")));
}

TEST(CodePages, CharactersOfEachPageAndKeyboardLanguages) {
    struct Case {
        int codePage;
        unsigned char byte;
        char16_t expected;
    } cases[] = {
        {1251, 192, u'А'},  {1251, 0xB8, u'ё'},  {1252, 0xE9, u'é'}, {1250, 0xA3, u'Ł'},
        {1257, 0xC0, u'Ą'}, {1253, 0xC1, u'Α'},  {1255, 0xE0, u'א'}, {1256, 0xC7, u'ا'},
        {1254, 0xDE, u'Ş'}, {1252, 0x81, 0x81},  // undefined: the byte's own value
        {1252, 'A', u'A'},  {77777, 0xC0, 0xC0}, // unknown code page
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodePageCharToWide(c.codePage, c.byte), QChar(c.expected))
            << c.codePage << " " << int(c.byte);

    EXPECT_EQ(AnsiCodePageOfLanguage(1049), 1251); // Russian
    EXPECT_EQ(AnsiCodePageOfLanguage(1058), 1251); // Ukrainian
    EXPECT_EQ(AnsiCodePageOfLanguage(1033), 1252); // English (US)
    EXPECT_EQ(AnsiCodePageOfLanguage(2057), 1252); // English (UK)
    EXPECT_EQ(AnsiCodePageOfLanguage(1045), 1250); // Polish
    EXPECT_EQ(AnsiCodePageOfLanguage(1062), 1257); // Latvian
    EXPECT_EQ(AnsiCodePageOfLanguage(1055), 1254); // Turkish
}

class UnicodeFormTest : public ::testing::Test {
protected:
    void TearDown() override { setKeyboardLayout(nullptr); }
};

TEST_F(UnicodeFormTest, GridFollowsTheChosenCodePageAndOkInsertsTheBuffer) {
    TUnicodeForm form;
    auto *grid = form.findChild<TMyAdvStringGrid *>("UnicodeStringGrid");
    auto *combo = form.findChild<QComboBox *>("LanguageComboBox");
    auto *buffer = form.findChild<QLineEdit *>("BufEdit");
    auto *ok = form.findChild<QPushButton *>("OKBitBtn");
    ASSERT_TRUE(grid && combo && buffer && ok);
    EXPECT_EQ(grid->ColCount(), 32);
    EXPECT_EQ(grid->RowCount(), 7);
    EXPECT_EQ(combo->count(), 7);

    QLineEdit target;
    target.setText("ab");
    target.setCursorPosition(1);
    form.Target = &target;
    form.open();
    EXPECT_EQ(grid->GetCellText(0, 5), "А"); // code 192 in code page 1251
    EXPECT_EQ(grid->GetCellText(0, 0), " ");
    EXPECT_EQ(grid->GetCellText(31, 2), QString(QChar(0x2302))); // code 127: its glyph, not DEL
    EXPECT_FALSE(ok->isEnabled());                  // nothing to insert yet

    combo->setCurrentIndex(combo->findText("Греческий"));
    form.LanguageComboBoxChange();
    EXPECT_EQ(form.CodePage(), 1253);
    EXPECT_EQ(grid->GetCellText(1, 5), "Α"); // code 193
    EXPECT_EQ(grid->GetCellText(31, 2), QString(QChar(0x2302)));

    // Double click on a cell, then the add button, fill the buffer.
    grid->FocusCell(1, 5);
    DoubleClickItem(grid, grid->model()->index(5, 1), Qt::LeftButton);
    grid->FocusCell(2, 5);
    QTest::mouseClick(form.findChild<QWidget *>("SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(buffer->text(), "ΑΒ");
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(target.text(), "aΑΒb");
    EXPECT_TRUE(form.Target.isNull()); // forgotten on closing

    // Next showing: an empty buffer; a rich edit as the target.
    QTextEdit rich;
    rich.setPlainText("x");
    rich.moveCursor(QTextCursor::End);
    form.Target = &rich;
    form.open();
    EXPECT_TRUE(buffer->text().isEmpty());
    buffer->setText("ž");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(rich.toPlainText(), "xž");

    form.show();
    form.grab().save(ScreenshotPath(QStringLiteral("ctl-UnicodeForm.png")));
    form.reject();
}

TEST_F(UnicodeFormTest, FollowingTheKeyboardLayout) {
    setKeyboardLayout(std::make_unique<FixedKeyboardLayout>(1055)); // Turkish: not in the list
    TUnicodeForm form;
    auto *combo = form.findChild<QComboBox *>("LanguageComboBox");
    auto *grid = form.findChild<TMyAdvStringGrid *>("UnicodeStringGrid");
    auto *follow = form.findChild<QCheckBox *>("KeyBoardCheckBox");
    form.open();
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_TRUE(follow->isChecked());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(combo->currentIndex(), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.CodePage() == 1254; }));
    EXPECT_EQ(grid->GetCellText(30, 5), "Ş"); // code 222
    EXPECT_EQ(form.windowTitle(), "CodePage=1254 LauOut=1055/1055");

    setKeyboardLayout(std::make_unique<FixedKeyboardLayout>(1062)); // Latvian
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.CodePage() == 1257; }));
    EXPECT_EQ(combo->currentText(), "Прибалтийские");

    // Off again: the list is back, with a selection.
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(form.findChild<QTimer *>("Timer1")->isActive());
    EXPECT_GE(combo->currentIndex(), 0);
    form.reject();
}

// Only the left button's double click adds the cell's character; the
// others leave the buffer empty.
TEST_F(UnicodeFormTest, OnlyTheLeftDoubleClickAddsTheCharacter) {
    TUnicodeForm form;
    auto *grid = form.findChild<TMyAdvStringGrid *>("UnicodeStringGrid");
    auto *buffer = form.findChild<QLineEdit *>("BufEdit");
    ASSERT_TRUE(grid && buffer);
    form.show();
    const QModelIndex cell = grid->model()->index(5, 0); // "А"
    for (const Qt::MouseButton button : kNotLeftButtons) {
        DoubleClickItem(grid, cell, button);
        EXPECT_TRUE(buffer->text().isEmpty()) << button;
    }
    DoubleClickItem(grid, cell, Qt::LeftButton);
    EXPECT_EQ(buffer->text(), "А");
    form.reject();
}

// A right or middle press on the grid zooms the current cell and leaves it
// current, even when held and moved over other cells: "+" then adds the
// character chosen before, not the one pressed.
TEST_F(UnicodeFormTest, OnlyTheLeftPressMovesTheCurrentCell) {
    TUnicodeForm form;
    auto *grid = form.findChild<TMyAdvStringGrid *>("UnicodeStringGrid");
    auto *buffer = form.findChild<QLineEdit *>("BufEdit");
    auto *plus = form.findChild<QToolButton *>("SpeedButton1");
    auto *zoom = form.findChild<QWidget *>("ZoomPanel");
    auto *label = form.findChild<QLabel *>("ZoomLabel");
    ASSERT_TRUE(grid && buffer && plus && zoom && label);
    form.show();
    grid->FocusCell(1, 5);                                // "Б", code 193
    const QPoint pressed = grid->CellRect(0, 5).center(); // "А"
    const QPoint movedTo = grid->CellRect(2, 5).center(); // "В"
    for (const Qt::MouseButton button : kNotLeftButtons) {
        buffer->clear();
        QTest::mousePress(grid->viewport(), button, {}, pressed);
        EXPECT_TRUE(zoom->isVisible()) << button;
        EXPECT_TRUE(label->text().contains("Б")) << button;
        EXPECT_TRUE(label->text().contains("193")) << button;
        QTest::mouseMove(grid->viewport(), movedTo);
        QTest::mouseRelease(grid->viewport(), button, {}, movedTo);
        EXPECT_FALSE(zoom->isVisible()) << button;
        EXPECT_NE(grid->viewport()->cursor().shape(), Qt::BlankCursor) << button;
        EXPECT_EQ(grid->Col(), 1) << button;
        EXPECT_EQ(grid->Row(), 5) << button;
        plus->click();
        EXPECT_EQ(buffer->text(), "Б") << button;
    }
    form.reject();
}

// A letter typed in the character table looks no cell up: "+" adds the
// character chosen, not the next one of its column that the letter begins.
TEST_F(UnicodeFormTest, ATypedLetterMovesNoCellAndPlusAddsTheChosenCharacter) {
    TUnicodeForm form;
    auto *grid = form.findChild<TMyAdvStringGrid *>("UnicodeStringGrid");
    auto *buffer = form.findChild<QLineEdit *>("BufEdit");
    auto *plus = form.findChild<QToolButton *>("SpeedButton1");
    ASSERT_TRUE(grid && buffer && plus);
    form.show();
    grid->setFocus();
    grid->FocusCell(1, 1);
    ASSERT_EQ(grid->Cells(1, 1), "A");
    ASSERT_EQ(grid->Cells(1, 2), "a");
    QTest::keyClicks(grid, QStringLiteral("a"));
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    plus->click();
    EXPECT_EQ(buffer->text(), "A");
    form.reject();
}

// Records the characters typed into a widget.
class TypedText : public QObject {
public:
    QString text;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress)
            text += static_cast<QKeyEvent *>(event)->text();
        return false;
    }
};

TEST_F(UnicodeFormTest, ZoomWhileTheMouseIsDownAndTypingIntoAGrid) {
    TUnicodeForm form;
    auto *grid = form.findChild<TMyAdvStringGrid *>("UnicodeStringGrid");
    auto *zoom = form.findChild<QWidget *>("ZoomPanel");
    auto *label = form.findChild<QLabel *>("ZoomLabel");
    form.show();
    const QPoint cell = grid->CellRect(0, 5).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_TRUE(label->text().contains("А"));
    EXPECT_TRUE(label->text().contains("192"));
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::BlankCursor);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->Row(), 5);

    QTableWidget target(2, 2);
    TypedText typed;
    target.installEventFilter(&typed);
    form.Target = &target;
    form.findChild<QLineEdit *>("BufEdit")->setText("Жы");
    QTest::mouseClick(form.findChild<QPushButton *>("OKBitBtn"), Qt::LeftButton);
    EXPECT_EQ(typed.text, "Жы");
}

TEST(BarcodeEntry, EnterAcceptsEscapeEmptiesAndCancels) {
    TBarFormMy my;
    auto *edit = my.findChild<QLineEdit *>("BarEdit");
    ASSERT_NE(edit, nullptr);
    my.open();
    QTest::keyClicks(edit, "4600000123457");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(my.result(), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "4600000123457");
    my.open(); // the main program's edition keeps the last code
    EXPECT_EQ(edit->text(), "4600000123457");
    QTest::keyClick(edit, Qt::Key_Return); // Enter alone gives it back
    EXPECT_EQ(my.result(), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "4600000123457");
    my.open(); // a new scan replaces the kept code
    QTest::keyClicks(edit, "4600000999993");
    EXPECT_EQ(edit->text(), "4600000999993");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(my.result(), QDialog::Rejected);
    EXPECT_TRUE(edit->text().isEmpty());

    TBarForm library;
    auto *libraryEdit = library.findChild<QLineEdit *>("BarEdit");
    libraryEdit->setText("old");
    library.open(); // the library's edition starts empty every time
    EXPECT_TRUE(libraryEdit->text().isEmpty());
    library.reject();
}

// Minimized and restored while open, the windows that start empty keep what
// was typed into them; opened again by the program, they start empty.
TEST(SmallWindowsRestored, KeepTheTextTypedIntoThem) {
    TBarForm barcode;
    TUnicodeForm characters;
    const struct {
        QDialog *window;
        const char *edit;
    } cases[] = {{&barcode, "BarEdit"}, {&characters, "BufEdit"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        auto *edit = c.window->findChild<QLineEdit *>(c.edit);
        ASSERT_NE(edit, nullptr);
        c.window->open();
        edit->setText(QStringLiteral("typed"));
        ASSERT_TRUE(MinimizeAndRestore(c.window));
        EXPECT_EQ(edit->text(), QStringLiteral("typed"));
        c.window->reject();
        c.window->open();
        EXPECT_TRUE(edit->text().isEmpty());
        c.window->reject();
    }
}

TEST(LiteratureKind, ChosenItemAfterOkAndButtonPlaces) {
    TForm4 form;
    EXPECT_EQ(form.windowTitle(), "Формировать таблицу для: ");
    const auto items = form.findChild<QWidget *>("RadioGroup1")->findChildren<QRadioButton *>();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3]->text(), "Основной без учета дополнительной");
    form.resize(400, 240);
    form.open();
    QTest::mouseClick(items[2], Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ItemIndex(), 2);

    form.open();
    auto *panel = form.findChild<QWidget *>("Panel1");
    auto *no = form.findChild<QPushButton *>("ButtonNO");
    EXPECT_EQ(form.findChild<QPushButton *>("ButtonOK")->x(), 10);
    EXPECT_EQ(no->geometry().right() + 1, panel->width() - 10);
    form.grab().save(ScreenshotPath(QStringLiteral("ctl-Form4.png")));
    QTest::mouseClick(no, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(MemoWindow, ExitCloses) {
    TForm3 form;
    form.show();
    form.findChild<QPlainTextEdit *>("Memo1")->setPlainText("text");
    QTest::mouseClick(form.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// Windows without a Cancel button: Esc, on the window or on the control that
// has the focus, leaves them open; the close box still closes them.
TEST(WindowsWithoutCancel, EscapeLeavesThemOpen) {
    TForm3 form3;
    TForm2 question;
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
    } cases[] = {
        {"memo window, memo", &form3, form3.Memo1},
        {"memo window, exit button", &form3, form3.Button1},
        {"recompute question, Yes", &question, question.BitBtnCalcYes},
        {"recompute question, remember box", &question, question.CheckBoxCountKKO},
    };
    for (const auto &c : cases) {
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window)) << c.name;
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_TRUE(c.window->isVisible()) << c.name;
        c.window->close();
        EXPECT_FALSE(c.window->isVisible()) << c.name;
    }
}

// The literature-kind choice and the recompute question have no default
// button: Enter on a literature item or on the remember box answers nothing
// and leaves the window open; Enter on a focused button still clicks it.
TEST(SmallWindowsKeys, EnterOffTheButtonsClicksNothing) {
    TForm4 kinds;
    TForm2 question;
    const auto items = kinds.findChild<QWidget *>("RadioGroup1")->findChildren<QRadioButton *>();
    ASSERT_EQ(items.size(), 4);
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
        bool staysOpen;
        int result;
    } cases[] = {
        {"literature item", &kinds, items[1], true, 0},
        {"literature, Cancel focused", &kinds, kinds.ButtonNO, false, QDialog::Rejected},
        {"literature item again", &kinds, items[2], true, 0},
        {"literature, OK focused", &kinds, kinds.ButtonOK, false, QDialog::Accepted},
        {"remember box", &question, question.CheckBoxCountKKO, true, 0},
        {"recompute, No focused", &question, question.BitBtnCalcNo, false, TForm2::kNo},
        {"recompute, Yes focused", &question, question.BitBtnCalcYes, false, TForm2::kYes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.window->isVisible()) {
            c.window->show();
            c.window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(c.window, 30000));
        }
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&c] { return c.focus->hasFocus(); }, 30000));
        QTest::keyClick(c.focus, Qt::Key_Return);
        EXPECT_EQ(c.window->isVisible(), c.staysOpen);
        if (!c.staysOpen) {
            EXPECT_EQ(c.window->result(), c.result);
        }
    }
}

} // namespace

#include "controls/WidgetMessageBox.h"

#include <QMessageBox>

// A record text with markup is shown as it is written in a message box.
TEST(WidgetMessageBox, ShowsMarkupAsPlainText) {
    msgbox::installWidgetBackend();
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                shown = box->text();
                format = box->textFormat();
                box->accept();
            }
    });
    const QString text =
        QStringLiteral("Дисциплина <b>X</b> <img src=\"file:///etc/passwd\"> уже есть!");
    msgbox::warning(QStringLiteral("Ошибка!"), text);
    msgbox::setBackend(nullptr);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
}

// Esc and a close request answer a box only where it has a button that means
// "leave": Cancel, or OK when OK is all it has. A question without Cancel
// (Yes/No, Abort/Retry/Ignore) waits for one of its own buttons, since its No
// or Abort may end the program or discard data.
TEST(WidgetMessageBox, EscapeAndCloseAnswerOnlyCancelOrLoneOk) {
    enum Action { Escape, CloseRequest };
    struct Case {
        const char *name;
        int buttons;
        Action action;
        bool staysUp; // the action leaves the box waiting
        int pressed;  // the button then pressed, if it stays up
        int answer;
    };
    using namespace msgbox;
    const Case cases[] = {
        {"Yes/No, Esc", Yes | No, Escape, true, Yes, Yes},
        {"Yes/No, close", Yes | No, CloseRequest, true, Yes, Yes},
        {"Abort/Retry/Ignore, Esc", Abort | Retry | Ignore, Escape, true, Retry, Retry},
        {"Abort/Retry/Ignore, close", Abort | Retry | Ignore, CloseRequest, true, Retry, Retry},
        {"Yes/No/Cancel, Esc", Yes | No | Cancel, Escape, false, 0, Cancel},
        {"Yes/No/Cancel, close", Yes | No | Cancel, CloseRequest, false, 0, Cancel},
        {"OK/Cancel, Esc", Ok | Cancel, Escape, false, 0, Cancel},
        {"OK, Esc", Ok, Escape, false, 0, Ok},
        {"OK, close", Ok, CloseRequest, false, 0, Ok},
    };
    const std::pair<int, QMessageBox::StandardButton> qtButtons[] = {{Yes, QMessageBox::Yes},
                                                                     {Retry, QMessageBox::Retry}};
    installWidgetBackend();
    for (const Case &c : cases) {
        bool upAfterAction = false, closeButtonShown = true;
        QTimer::singleShot(0, [&] {
            QMessageBox *box = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                    box = b;
            if (!box)
                return;
            const Qt::WindowFlags flags = box->windowFlags();
            closeButtonShown = !flags.testFlag(Qt::CustomizeWindowHint) ||
                               flags.testFlag(Qt::WindowCloseButtonHint);
            if (c.action == Escape) {
                // As a user presses it: to the focused button, which passes it on.
                QWidget *target = box->focusWidget() ? box->focusWidget() : box;
                QTest::keyClick(target, Qt::Key_Escape);
            } else {
                QCloseEvent close;
                QApplication::sendEvent(box, &close);
            }
            QApplication::processEvents();
            upAfterAction = box->isVisible();
            if (!upAfterAction)
                return;
            QAbstractButton *button = nullptr;
            for (const auto &[ours, qt] : qtButtons)
                if (ours == c.pressed)
                    button = box->button(qt);
            if (button)
                button->click();
            else
                box->done(0); // never leave a box waiting in a test
        });
        const int answer = show({QStringLiteral("Внимание!"), QStringLiteral("Вопрос?"), Question,
                                 c.buttons, c.buttons & -c.buttons});
        EXPECT_EQ(upAfterAction, c.staysUp) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        if (c.staysUp)
            EXPECT_FALSE(closeButtonShown) << c.name;
    }
    setBackend(nullptr);
}
