// The one-page worksheet dialog and the table input on their main paths, with
// the subfield editor and the worksheets of the test server's VUZ database.
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "controls/BarFormMy.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/RadioCellDelegate.h"
#include "entry/ui/TBIFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "entry/ui/WsFormMy.h"
#include "server/ServerFiles.h"
#include "tests/entry/ModalDriver.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/DropText.h"
#include "tests/support/EditorMenuPaste.h"
#include "tests/support/GridHint.h"
#include "tests/support/KeysToFocus.h"
#include "tests/support/RestoreWindow.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScrolledEditor.h"
#include "tests/support/TextFit.h"
#include "tests/support/TitleRowLook.h"
#include "tests/support/WindowManagerDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> occurrences(const TStringList &record, int tag) {
    std::vector<std::string> out;
    for (int k = 1; k <= CountFieldOccurrences(record, tag); ++k)
        out.push_back(GetFieldValue(record, FindFieldOccurrence(record, tag, k), ""));
    return out;
}

class RecordForms : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
        loadSampleMessages();
        InitNewRecord(record_);
    }
    void TearDown() override {
        resetMessageTableForTest();
        TestServerWaitFormTest::TearDown();
    }
    // A table input over field 7 of the record with one column, ^A, holding
    // the given occurrences.
    void oneColumnTableInput(TTBIFormMy &form, std::initializer_list<const char *> values) {
        putWorksheet("Two.wss", {{"A", "Код", "0"}});
        for (const char *value : values)
            AddField(record_, 7, -1, value);
        form.InputParam = "Two.wss";
        form.FieldTag = 7;
        form.RecordList = &record_;
        form.DatabaseName = "VUZ";
    }
    // "Rows.wss": six text lines, a to f, more than a small dialog shows.
    void putSixRowWorksheet() {
        putWorksheet("Rows.wss", {{"a", "Первый", "0"},
                                  {"b", "Второй", "0"},
                                  {"c", "Третий", "0"},
                                  {"d", "Четвёртый", "0"},
                                  {"e", "Пятый", "0"},
                                  {"f", "Шестой", "0"}});
    }
    // A subfield worksheet of the VUZ folder: per line code, name, mode and
    // default (none when left out).
    void putWorksheet(const std::string &name,
                      std::initializer_list<std::array<std::string, 4>> lines) {
        TStringList text, answer;
        text.Append(std::to_string(lines.size()));
        for (const auto &l : lines)
            for (const std::string &entry :
                 {l[0], l[1], std::string("0"), std::string("0"), l[2], std::string(),
                  std::string(), std::string(), l[3], std::string()})
                text.Append(Utf8ToAnsiText(entry));
        ASSERT_EQ(PutServerTextFile("10", "VUZ", name, text, answer), 1);
        ClearServerFileCache();
    }
    // The pane's worksheet list of the one-page dialog: the first page's
    // lines, ten entries each.
    static TStringList onePageWorksheet(std::initializer_list<const char *> entries) {
        TStringList ws;
        ws.AddObject(std::to_string(entries.size() / 10), 2);
        ws.Append("0");
        for (const char *entry : entries)
            ws.Append(Utf8ToAnsiText(entry));
        return ws;
    }
    // The one-page dialog over the fixture's record.
    void setUpOnePage(TWsFormMy &form, TStringList &ws, TStringList &pane) {
        form.WorksheetLines = &ws;
        form.RecordList = &record_;
        form.PaneRecordList = &pane;
        form.DatabaseName = "VUZ";
    }
    TStringList record_;
};

TEST_F(RecordForms, TheOnePageDialogAddsOccurrencesAndOpensTheSubfieldEditorOnTyping) {
    putWorksheet("Sub.wss", {{"A", "Часть", "0"}});
    TWSSFormMy subfields;
    WSSFormMy = &subfields;
    // A repeatable field 10 and a mode-5 field 20.
    TStringList ws = onePageWorksheet({"10", "Автор", "1", "0", "0", "",        "", "", "", "", //
                                       "20", "Части", "0", "0", "5", "Sub.wss", "", "", "", ""});
    AddField(record_, 10, -1, "a");
    AddField(record_, 10, -1, "b");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 4; },
        [&] {
            EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("Автор"));
            EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("2"));
            // The number cells are buttons: a press on one draws it pressed
            // and adds the next occurrence; letting go raises it again.
            const QRect first = grid->visualRect(grid->model()->index(1, 1));
            const QRect second = grid->visualRect(grid->model()->index(2, 1));
            const QPoint inside(4, 4);
            const auto face = [&](const QRect &cell) {
                return grid->viewport()->grab().toImage().pixel(cell.topLeft() + inside);
            };
            const auto plain = grid->viewport()->grab().toImage().pixel(
                grid->visualRect(grid->model()->index(1, 2)).topLeft() + inside);
            EXPECT_NE(face(first), plain) << "a number cell is no plain cell";
            // Only a left press adds a row.
            QTest::mousePress(grid->viewport(), Qt::RightButton, {}, second.center());
            QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, second.center());
            ASSERT_EQ(grid->RowCount(), 4) << "a right press adds no row";
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, second.center());
            ASSERT_EQ(grid->RowCount(), 5);
            EXPECT_NE(face(second), face(first));
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, second.center());
            EXPECT_EQ(face(second), face(first));
            EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("3"));
            form.InsertOccurrenceRow(2);
            EXPECT_EQ(grid->RowCount(), 5) << "the empty row after it is not doubled";
            grid->FocusCell(2, 3);
            QTest::keyClicks(form.WsVarEdit, "c");
            EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("c"));

            // Typing into the empty mode-5 row opens the subfield editor with the letter.
            grid->FocusCell(2, 4);
            ASSERT_TRUE(form.WSVarBitBtn1->isVisible());
            QString typed;
            actWhenReady(
                &subfields, [&] { return subfields.WSSVarEdit->isVisible(); },
                [&] {
                    typed = subfields.WSSVarEdit->text();
                    subfields.OKBitBtnClick();
                });
            QTest::keyClicks(form.WsVarEdit, "q");
            EXPECT_EQ(typed, QStringLiteral("q"));
            EXPECT_EQ(grid->Cells(2, 4), QStringLiteral("^Aq"));
            // Rows added since the dialog was filled leave the title row grey.
            const QRect title = grid->CellRect(2, 0);
            EXPECT_EQ(grid->viewport()->grab().toImage().pixelColor(title.right() - 3,
                                                                    title.center().y()),
                      kTitleRowGrey);
            EXPECT_TRUE(form.grab().save(ScreenshotPath(QStringLiteral("one-page-worksheet.png"))));
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 10), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(occurrences(record_, 20), std::vector<std::string>{"^Aq"});
    WSSFormMy = nullptr;
}

// Delete is an editing key, no typed character, although X11 gives it the
// text "\x7f": on a protected row it deletes and clicks no tool, and in an
// empty mode-5 row it opens no subfield editor. A printable character still
// counts as typed on both rows.
TEST_F(RecordForms, TheOnePageDialogLeavesDeleteToTheEditor) {
    putWorksheet("Sub.wss", {{"A", "Часть", "0"}});
    TWSSFormMy subfields;
    WSSFormMy = &subfields;
    // Field 10 is protected (its mode entry's object), field 20 is not; both
    // are structured (mode 5).
    TStringList ws =
        onePageWorksheet({"10", "Защищено", "0", "0", "5", "Sub.wss", "", "", "", "", //
                          "20", "Части",    "0", "0", "5", "Sub.wss", "", "", "", ""});
    ws.PutObject(2 + 4, 1);
    AddField(record_, 10, -1, "^Aabc");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    int toolClicks = 0, subfieldsOpened = 0;
    QObject::connect(form.WSVarBitBtn1, &QAbstractButton::clicked, [&] { ++toolClicks; });
    // The subfield editor a typed character opens is closed at once.
    QTimer guard;
    guard.setInterval(10);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (subfields.isVisible()) {
            ++subfieldsOpened;
            subfields.reject();
        }
    });
    const struct {
        int row;
        Qt::Key key;
        const char *text, *after;
        int clicks;
    } cases[] = {{1, Qt::Key_Delete, "\x7f", "Aabc", 0},
                 {1, Qt::Key_X, "x", "Aabc", 1},
                 {2, Qt::Key_Delete, "\x7f", "", 0},
                 {2, Qt::Key_Q, "q", "", 1}};
    actWhenReady(
        &form, [&] { return grid->RowCount() == 3; },
        [&] {
            guard.start();
            for (const auto &c : cases) {
                SCOPED_TRACE(std::to_string(c.row) + " " + c.after);
                toolClicks = subfieldsOpened = 0;
                grid->FocusCell(2, c.row);
                ASSERT_TRUE(form.WsVarEdit->isVisible());
                ASSERT_TRUE(form.WSVarBitBtn1->isVisible());
                form.WsVarEdit->setCursorPosition(0);
                QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier,
                                QString::fromLatin1(c.text));
                QApplication::sendEvent(form.WsVarEdit, &press);
                QApplication::processEvents();
                EXPECT_EQ(toolClicks, c.clicks);
                EXPECT_EQ(subfieldsOpened, c.clicks);
                EXPECT_EQ(form.WsVarEdit->text(), QString::fromUtf8(c.after));
            }
            guard.stop();
            form.reject();
        });
    form.exec();
    WSSFormMy = nullptr;
}

// The current row's name cell is drawn bold; on a further occurrence row,
// whose name is empty, it shows "<...>", and the cell's text stays empty.
TEST_F(RecordForms, TheOnePageDialogMarksTheNameCellOfTheCurrentRow) {
    TStringList ws = onePageWorksheet({"10", "Автор",    "1", "0", "0", "", "", "", "", "", //
                                       "20", "Заглавие", "0", "0", "0", "", "", "", "", ""});
    AddField(record_, 10, -1, "a");
    AddField(record_, 10, -1, "b");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    const auto ink = [grid](int row) { return NameCellInk(grid, 0, row); };
    actWhenReady(
        &form, [&] { return grid->RowCount() == 4 && form.WsVarEdit->isVisible(); },
        [&] {
            const int firstCurrent = ink(1), secondLeft = ink(2);
            QTest::keyClick(form.WsVarEdit, Qt::Key_Down);
            ASSERT_EQ(grid->Row(), 2);
            const int firstLeft = ink(1), secondCurrent = ink(2);
            EXPECT_EQ(secondLeft, 0);
            EXPECT_GT(secondCurrent, 0) << "the empty name is drawn as <...>";
            EXPECT_GT(firstCurrent, firstLeft) << "the current name is bold";
            EXPECT_TRUE(grid->Cells(0, 2).isEmpty());
            // The title row: white bold text on grey.
            const QImage shown = grid->viewport()->grab().toImage();
            const QRect title = grid->CellRect(0, 0);
            ExpectWhiteOnTitleGrey(shown, title);
            EXPECT_TRUE(
                form.grab().save(ScreenshotPath(QStringLiteral("one-page-worksheet-name.png"))));
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 10), (std::vector<std::string>{"a", "b"}));
}

// A click on the title row leaves the value cell current with its editor,
// into which typing goes on.
TEST_F(RecordForms, TheOnePageDialogsTitleClickKeepsTheValueCellAndItsEditor) {
    TStringList ws = onePageWorksheet({"10", "Автор",    "0", "0", "0", "", "", "", "", "", //
                                       "20", "Заглавие", "0", "0", "0", "", "", "", "", ""});
    AddField(record_, 10, -1, "a");
    AddField(record_, 20, -1, "b");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 3 && form.WsVarEdit->isVisible(); },
        [&] {
            QTest::keyClick(form.WsVarEdit, Qt::Key_Down);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 0).center());
            EXPECT_EQ(grid->Row(), 2);
            EXPECT_EQ(grid->Col(), 2);
            EXPECT_TRUE(form.WsVarEdit->isVisible());
            EXPECT_EQ(form.focusWidget(), form.WsVarEdit);
            QTest::keyClicks(form.focusWidget(), QStringLiteral("c"));
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 20), std::vector<std::string>{"bc"});
}

// Cells are selected with the left button only: a right or middle press or
// double click on another row's value cell leaves the current row and its
// editor where they are.
TEST_F(RecordForms, TheOnePageDialogsRowMovesOnlyOnALeftPress) {
    TStringList ws = onePageWorksheet({"10", "Автор",    "0", "0", "0", "", "", "", "", "", //
                                       "20", "Заглавие", "0", "0", "0", "", "", "", "", ""});
    AddField(record_, 10, -1, "a");
    AddField(record_, 20, -1, "b");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 3 && form.WsVarEdit->isVisible(); },
        [&] {
            ASSERT_EQ(grid->Row(), 1);
            const QRect editorAt = form.WsVarEdit->geometry();
            const QModelIndex value = grid->model()->index(2, 2);
            const QPoint at = grid->visualRect(value).center();
            for (const Qt::MouseButton button : kNotLeftButtons) {
                QTest::mouseClick(grid->viewport(), button, {}, at);
                DoubleClickItem(grid, value, button);
                EXPECT_EQ(grid->Row(), 1) << button;
                EXPECT_EQ(form.WsVarEdit->geometry(), editorAt) << button;
                EXPECT_TRUE(form.WsVarEdit->isVisible()) << button;
            }
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            EXPECT_EQ(grid->Row(), 2);
            EXPECT_NE(form.WsVarEdit->geometry(), editorAt);
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
}

// A page of more rows than the dialog shows scrolls below its title row, which
// stays; the value editor goes down with the current row and never covers it.
TEST_F(RecordForms, TheOnePageDialogScrolledDownKeepsItsTitleRow) {
    TStringList ws = onePageWorksheet({"10", "Автор", "1", "0", "0", "", "", "", "", ""});
    for (int i = 1; i <= 30; ++i)
        AddField(record_, 10, -1, "Автор " + std::to_string(i));
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 31 && form.WsVarEdit->isVisible(); },
        [&] {
            for (int i = 1; i < 30; ++i)
                QTest::keyClick(form.WsVarEdit, Qt::Key_Down);
            ASSERT_EQ(grid->Row(), 30);
            EXPECT_GT(grid->verticalScrollBar()->value(), 0);
            EXPECT_EQ(grid->CellRect(2, 0).top(), 0);
            EXPECT_TRUE(grid->ScrolledArea().contains(grid->CellRect(2, 30)));
            EXPECT_EQ(form.WsVarEdit->geometry(), grid->CellRect(2, 30));
            // Back up: the first rows come out below the titles, not under them.
            for (int i = 1; i < 30; ++i)
                QTest::keyClick(form.WsVarEdit, Qt::Key_Up);
            ASSERT_EQ(grid->Row(), 1);
            EXPECT_EQ(form.WsVarEdit->geometry(), grid->CellRect(2, 1));
            EXPECT_TRUE(grid->ScrolledArea().contains(form.WsVarEdit->geometry()));
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
            EXPECT_EQ(grid->CellRect(0, 0).top(), 0);
            EXPECT_TRUE(form.grab().save(
                ScreenshotPath(QStringLiteral("one-page-worksheet-scrolled.png"))));
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 10).size(), 30u);
}

// The subfield editor opened from the one-page dialog on each occurrence of a
// repeatable field in turn shows that occurrence, whatever the last opening
// left in its rows, and the default of row b does not replace what the
// occurrences hold: unchanged OKs keep both occurrences.
TEST_F(RecordForms, TheOnePageDialogOpensTheSubfieldEditorOnTheOccurrenceOfTheRow) {
    putWorksheet("Copy.wss", {{"a", "Номер", "0"}, {"b", "Место", "0", "'DEF'"}});
    TWSSFormMy subfields;
    WSSFormMy = &subfields;
    TStringList ws =
        onePageWorksheet({"910", "Экземпляры", "1", "0", "5", "Copy.wss", "", "", "", ""});
    AddField(record_, 910, -1, "^aFIRST^bB1");
    AddField(record_, 910, -1, "^aSECOND^bB2");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    QStringList shown;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 3; },
        [&] {
            for (int row : {1, 2}) {
                grid->FocusCell(2, row);
                actWhenReady(
                    &subfields, [&] { return subfields.WSSVarEdit->isVisible(); },
                    [&] {
                        shown << subfields.WSSStringGrid->Cells(1, 1) + u'|' +
                                     subfields.WSSStringGrid->Cells(1, 2);
                        subfields.OKBitBtnClick();
                    });
                form.WSVarBitBtn1Click();
            }
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(shown, (QStringList{"FIRST|B1", "SECOND|B2"}));
    EXPECT_EQ(occurrences(record_, 910), (std::vector<std::string>{"^aFIRST^bB1", "^aSECOND^bB2"}));
    WSSFormMy = nullptr;
}

// OK of the one-page dialog gives each row's value the place of the
// occurrence it showed: unchanged, a line that is not repeatable over two
// occurrences keeps both, and every field stays where it was. A change of
// letter case alone, typed into a row, marks the record changed and is
// stored; so is a value put into the text editor by a key (Alt+3, F6, Ctrl+V,
// which pastes the clipboard's first line only).
TEST_F(RecordForms, TheOnePageDialogStoresItsRowsInTheirPlaces) {
    TStringList ws = onePageWorksheet({"200", "Заглавие", "0", "0", "0", "", "", "", "", "", //
                                       "700", "Автор",    "0", "0", "0", "", "", "", "", ""});
    AddField(record_, 200, -1, "заглавие");
    AddField(record_, 700, -1, "Автор");
    AddField(record_, 200, -1, "второе");
    const TStringList before = record_;
    struct Case {
        const char *what;
        std::function<void(TWsFormMy &)> edit;
        std::string stored; // the first 200 after OK
        bool changed;
    };
    const Case cases[] = {
        {"unchanged", [](TWsFormMy &) {}, "заглавие", false},
        {"case retyped",
         [](TWsFormMy &form) {
             // The first letter selected and typed over: one edit, case alone.
             form.WsVarEdit->setSelection(0, 1);
             QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("З"));
             QApplication::sendEvent(form.WsVarEdit, &press);
         },
         "Заглавие", true},
        {"private value",
         [](TWsFormMy &form) { QTest::keyClick(form.WsVarEdit, Qt::Key_3, Qt::AltModifier); },
         "Частное", true},
        {"retyped in the other layout by F6",
         [](TWsFormMy &form) {
             form.WsVarEdit->deselect(); // the whole value, nothing selected
             QTest::keyClick(form.WsVarEdit, Qt::Key_F6);
         },
         AnsiToUtf8Text(SwitchTextLayout(Utf8ToAnsiText("заглавие"))), true},
        {"a clipboard of two lines pasted by Ctrl+V over the whole value: its first line",
         [](TWsFormMy &form) {
             QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
             form.WsVarEdit->selectAll();
             QTest::keyClick(form.WsVarEdit, Qt::Key_V, Qt::ControlModifier);
             QApplication::clipboard()->clear();
         },
         "one", true},
        {"the same by Shift+Insert",
         [](TWsFormMy &form) {
             QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
             form.WsVarEdit->selectAll();
             QTest::keyClick(form.WsVarEdit, Qt::Key_Insert, Qt::ShiftModifier);
             QApplication::clipboard()->clear();
         },
         "one", true},
        {"the same by every key the desktop binds to pasting (under X11 also F18, the Paste "
         "key; elsewhere F18 pastes nothing)",
         [](TWsFormMy &form) {
             QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
             std::vector<QKeyCombination> keys;
             for (const QKeySequence &binding : QKeySequence::keyBindings(QKeySequence::Paste))
                 keys.push_back(binding[0]);
             keys.emplace_back(Qt::Key_F18);
             for (const QKeyCombination &k : keys) {
                 form.WsVarEdit->selectAll();
                 QTest::keyClick(form.WsVarEdit, k.key(), k.keyboardModifiers());
             }
             QApplication::clipboard()->clear();
         },
         "one", true},
        {"the same by the editor's own menu",
         [](TWsFormMy &form) {
             QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
             form.WsVarEdit->selectAll();
             QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(4, 4),
                                    form.WsVarEdit->mapToGlobal(QPoint(4, 4)));
             QApplication::sendEvent(form.WsVarEdit, &open);
             auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
             ASSERT_TRUE(menu);
             QAction *paste = nullptr;
             for (QAction *action : menu->actions())
                 if (action->text().section(u'\t', 0, 0).remove(u'&') == QStringLiteral("Paste"))
                     paste = action;
             ASSERT_TRUE(paste);
             paste->trigger();
             menu->close();
             QApplication::clipboard()->clear();
         },
         "one", true},
        {"a drop of two lines on the emptied value: its first line",
         [](TWsFormMy &form) {
             form.WsVarEdit->selectAll();
             QTest::keyClick(form.WsVarEdit, Qt::Key_Delete);
             DropText(form.WsVarEdit, form.WsVarEdit->rect().center(),
                      QStringLiteral("one\r\ntwo"));
         },
         "one", true},
    };
    for (const Case &c : cases) {
        record_ = before;
        TStringList pane;
        TWsFormMy form;
        setUpOnePage(form, ws, pane);
        form.Environment.PrivateValue = [](int n) {
            return n == 3 ? Utf8ToAnsiText("Частное") : std::string();
        };
        bool changed = false;
        form.MarkChanged = [&changed] { changed = true; };
        actWhenReady(
            &form, [&] { return form.WsVarEdit->isVisible(); },
            [&] {
                c.edit(form);
                form.OKBitBtnClick();
            });
        ASSERT_EQ(form.exec(), QDialog::Accepted) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        TStringList expected = before;
        ReplaceFieldValue(expected, 1, c.stored);
        EXPECT_EQ(record_.Text(), expected.Text()) << c.what;
    }
}

// The one-page dialog's editor follows its value cell when the window is
// resized and when the grid scrolls sideways; a cell cut by its column shows
// its whole text as the grid's hint.
TEST_F(RecordForms, TheOnePageDialogsEditorFollowsItsCellAndCutCellsGetAHint) {
    TStringList ws = onePageWorksheet({"200", "Заглавие", "0", "0", "0", "", "", "", "", ""});
    AddField(record_, 200, -1, "Заглавие книги");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    const auto overItsCell = [&] {
        return form.WsVarEdit->isVisible() &&
               form.WsVarEdit->geometry() ==
                   grid->CellRect(2, 1).intersected(grid->viewport()->rect());
    };
    actWhenReady(
        &form, [&] { return form.WsVarEdit->isVisible(); },
        [&] {
            const int before = form.WsVarEdit->width();
            form.resize(form.width() + 160, form.height());
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.WsVarEdit->width() > before; }));
            EXPECT_TRUE(overItsCell()) << "after a resize";
            // A name column wider than the grid makes it scroll sideways.
            grid->setColumnWidth(0, grid->viewport()->width());
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return grid->horizontalScrollBar()->maximum() > 0; }));
            form.WsVarEdit->setCursorPosition(3);
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
            EXPECT_TRUE(overItsCell()) << "after a scroll sideways";
            // Only moved: the caret stays where the user left it.
            EXPECT_EQ(form.WsVarEdit->cursorPosition(), 3);
            grid->horizontalScrollBar()->setValue(0);
            grid->setColumnWidth(0, 240);
            ExpectHintOnlyForTheClippedCell(grid);
        });
    form.exec();
}

// The text editor of a mode-5 row colours the subfield marks of its field
// text lime; the same text on a plain row shows no colour.
TEST_F(RecordForms, TheOnePageDialogColoursTheMarksOfStructuredRowsOnly) {
    TWSSFormMy subfields;
    WSSFormMy = &subfields;
    TStringList ws = onePageWorksheet({"20", "Части", "0", "0", "5", "Sub.wss", "", "", "", "", //
                                       "30", "Текст", "0", "0", "0", "",        "", "", "", ""});
    AddField(record_, 20, -1, "^aX^bY");
    AddField(record_, 30, -1, "^aX^bY");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    // The editor's text is looked at unselected.
    const auto limePixels = [&form] {
        form.WsVarEdit->deselect();
        return LimePixels(form.WsVarEdit);
    };
    int structured = 0, plain = 0, typed = 0;
    actWhenReady(
        &form, [&] { return form.WsVarEdit->isVisible(); },
        [&] {
            structured = limePixels();
            EXPECT_TRUE(
                form.grab().save(ScreenshotPath(QStringLiteral("one-page-subfield-marks.png"))));
            grid->FocusCell(2, 2);
            plain = limePixels();
            grid->FocusCell(2, 1);
            form.WsVarEdit->end(false);
            QTest::keyClicks(form.WsVarEdit, "^cZ");
            typed = limePixels();
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_GT(structured, 0);
    EXPECT_EQ(plain, 0);
    EXPECT_GT(typed, structured) << "a typed mark is coloured too";
    WSSFormMy = nullptr;
}

// What is typed into the rows survives either sub-editor of a mode-5 row,
// which works on the record: the subfield editor ("...") and the table input
// (a double click on the row's number) open on the row as typed, and the other
// rows keep what was typed into them. Cancel of the dialog gives the record
// back as it was shown.
TEST_F(RecordForms, TheOnePageDialogKeepsATypedRowThroughEachSubEditor) {
    putWorksheet("83K.wss", {{"A", "Факультет", "0"}});
    TWSSFormMy subfields;
    WSSFormMy = &subfields;
    TTBIFormMy table;
    TBIFormMy = &table;
    TStringList ws =
        onePageWorksheet({"6",  "Дополнительный код", "0", "0", "0", "",        "", "", "", "", //
                          "83", "Контингент",         "1", "0", "5", "83K.wss", "", "", "", ""});
    AddField(record_, 83, -1, "^AФИТ");
    struct Case {
        const char *what;
        QString caption;
        std::function<void(TWsFormMy &, QString &, QString &)> open;
    };
    const Case cases[] = {
        {"subfield editor", QStringLiteral("Новая дисциплина"),
         [&](TWsFormMy &form, QString &opened, QString &caption) {
             actWhenReady(
                 &subfields, [&] { return subfields.WSSVarEdit->isVisible(); },
                 [&] {
                     caption = subfields.windowTitle();
                     opened = subfields.WSSVarEdit->text();
                     subfields.WSSVarEdit->setText(QStringLiteral("EF"));
                     subfields.OKBitBtnClick();
                 });
             form.WSVarBitBtn1Click();
         }},
        {"table input", MessageTable().Message(299) + QStringLiteral(":  \"Контингент\""),
         [&](TWsFormMy &form, QString &opened, QString &caption) {
             actWhenReady(
                 &table, [&] { return table.TBIVarEdit->isVisible(); },
                 [&] {
                     caption = table.windowTitle();
                     opened = table.TBIVarEdit->text();
                     table.TBIVarEdit->selectAll();
                     QTest::keyClicks(table.TBIVarEdit, QStringLiteral("EF"));
                     table.OKBitBtnClick();
                 });
             form.WSDefaultStringGridDblClick(2);
         }},
    };
    for (const Case &c : cases) {
        for (const bool ok : {true, false}) {
            const TStringList before = record_;
            TStringList pane;
            TWsFormMy form;
            setUpOnePage(form, ws, pane);
            TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
            QString codeAfter, contingentAfter, opened, caption;
            actWhenReady(
                &form, [&] { return grid->RowCount() == 3 && form.WsVarEdit->isVisible(); },
                [&] {
                    grid->FocusCell(2, 1);
                    QTest::keyClicks(form.WsVarEdit, QStringLiteral("X123"));
                    grid->FocusCell(2, 2);
                    form.WsVarEdit->selectAll();
                    QTest::keyClicks(form.WsVarEdit, QStringLiteral("^AZZ"));
                    c.open(form, opened, caption);
                    codeAfter = grid->Cells(2, 1);
                    contingentAfter = grid->Cells(2, 2);
                    form.grab().save(
                        ScreenshotPath(QStringLiteral("one-page-after-%1.png")
                                           .arg(QString::fromLatin1(c.what).replace(u' ', u'-'))));
                    if (ok)
                        form.OKBitBtnClick();
                    else
                        form.CancelBitBtn->click();
                });
            EXPECT_EQ(form.exec(), ok ? QDialog::Accepted : QDialog::Rejected) << c.what;
            EXPECT_EQ(opened, QStringLiteral("ZZ")) << c.what;
            EXPECT_EQ(caption, c.caption) << c.what;
            EXPECT_EQ(codeAfter, QStringLiteral("X123")) << c.what;
            EXPECT_EQ(contingentAfter, QStringLiteral("^AEF")) << c.what;
            if (ok) {
                EXPECT_EQ(occurrences(record_, 6), std::vector<std::string>{"X123"}) << c.what;
                EXPECT_EQ(occurrences(record_, 83), std::vector<std::string>{"^AEF"}) << c.what;
            } else {
                EXPECT_EQ(record_.Text(), before.Text()) << c.what << ", Cancel";
            }
            record_ = before;
        }
    }
    WSSFormMy = nullptr;
    TBIFormMy = nullptr;
}

// Only the left button's double click on a repeatable structured row opens
// the table input.
TEST_F(RecordForms, OnlyTheLeftDoubleClickOpensTheOnePageDialogsTableInput) {
    putWorksheet("83K.wss", {{"A", "Факультет", "0"}});
    TTBIFormMy table;
    TBIFormMy = &table;
    const auto forget = qScopeGuard([] { TBIFormMy = nullptr; });
    TStringList ws =
        onePageWorksheet({"83", "Контингент", "1", "0", "5", "83K.wss", "", "", "", ""});
    AddField(record_, 83, -1, "^AФИТ");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    // The table input, once open and filled, is counted and closed.
    int opened = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (table.isVisible() && table.TBIVarEdit->isVisible() && !IsRequestInProgressMy()) {
            ++opened;
            table.reject();
        }
    });
    closer.start();
    actWhenReady(
        &form, [&] { return grid->RowCount() == 2 && form.WsVarEdit->isVisible(); },
        [&] {
            const QModelIndex name = grid->model()->index(1, 0);
            for (const Qt::MouseButton button : kNotLeftButtons) {
                DoubleClickItem(grid, name, button);
                EXPECT_EQ(opened, 0) << button;
            }
            DoubleClickItem(grid, name, Qt::LeftButton);
            EXPECT_EQ(opened, 1);
        });
    form.exec();
}

TEST_F(RecordForms, TheTableInputSortsDeletesAndWritesBackOnlyOnOk) {
    putWorksheet("Tab.wss", {{"*", "Текст", "0"}, {"A", "Код", "0"}, {"B", "Примечание", "0"}});
    AddField(record_, 1, -1, "keep");
    // ^Z has no column: it stays with its row through sorting and deleting.
    AddField(record_, 7, -1, "txt1^A1^Bx^Zkeep1");
    AddField(record_, 7, -1, "txt2^A2^Zkeep2");
    AddField(record_, 7, -1, "txt3^A3^Zkeep3");
    TTBIFormMy form;
    form.InputParam = "Tab.wss";
    form.FieldTag = 7;
    form.RecordList = &record_;
    form.DatabaseName = "VUZ";
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    actWhenReady(
        &form, [&] { return grid->ColCount() == 4 && grid->RowCount() == 4; },
        [&] {
            EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("txt1"));
            EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("1"));
            EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("x"));
            form.SortByColumn(2);
            form.SortByColumn(2);
            EXPECT_EQ(form.SortColumn(), -2);
            EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("3"))
                << "the second click sorts descending";
            EXPECT_EQ(grid->CellItem(2, 0)->foreground().color(), QColor(Qt::red));
            form.SortByColumn(2);
            EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("1"));
            EXPECT_TRUE(form.grab().save(ScreenshotPath(QStringLiteral("entry-table-input.png"))));
            grid->FocusCell(1, 2);
            form.DelRowBitRtnClick();
            EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("2"));
            // F12 puts the barcode last entered into the cell.
            grid->FocusCell(3, 2);
            ASSERT_TRUE(form.TBIVarEdit->isVisible());
            QTest::keyClick(form.TBIVarEdit, Qt::Key_F12);
            EXPECT_EQ(grid->Cells(3, 2), QStringLiteral("4600001"));
            // F8 opens the editor's context menu.
            bool menuShown = false;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget *menu = QApplication::activePopupWidget()) {
                    menuShown = true;
                    menu->close();
                }
            });
            closer.start(10);
            QTest::keyClick(form.TBIVarEdit, Qt::Key_F8);
            EXPECT_TRUE(QTest::qWaitFor([&] { return menuShown; }, 2000));
            form.OKBitBtnClick();
        });
    TBarFormMy bar;
    bar.BarEdit->setText(QStringLiteral("4600001"));
    BarFormMy = &bar;
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    BarFormMy = nullptr;
    ASSERT_EQ(GetFieldCount(record_), 3);
    EXPECT_EQ(GetFieldValue(record_, 1, ""), "txt1^A1^Bx^Zkeep1");
    // The added subfield follows what the occurrence held.
    EXPECT_EQ(GetFieldValue(record_, 2, ""), "txt3^A3^Zkeep3^B4600001");
    EXPECT_EQ(GetFieldValue(record_, 3, ""), "keep");

    // A field without occurrences: one empty row; Ctrl+Down on it warns and
    // adds nothing; OK without changes leaves the record as it was.
    const TStringList before = record_;
    form.FieldTag = 8;
    msgbox::resetForTest();
    actWhenReady(
        &form, [&] { return grid->RowCount() == 2 && form.TBIVarEdit->isVisible(); },
        [&] {
            EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("1"));
            QTest::keyClick(form.TBIVarEdit, Qt::Key_Down, Qt::ControlModifier);
            EXPECT_EQ(grid->RowCount(), 2);
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, MessageTable().Message(318));
    EXPECT_EQ(record_.Text(), before.Text());
}

// Minimized and restored while open, the table input keeps the value typed
// into it, and OK writes that value.
TEST_F(RecordForms, ARestoredTableInputKeepsTheValueTypedIntoIt) {
    TTBIFormMy form;
    oneColumnTableInput(form, {"^Aone"});
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 2 && form.TBIVarEdit->isVisible(); },
        [&] {
            QTest::keyClick(form.TBIVarEdit, Qt::Key_End);
            QTest::keyClicks(form.TBIVarEdit, QStringLiteral("2"));
            ASSERT_EQ(grid->Cells(1, 1), QStringLiteral("one2"));
            ASSERT_TRUE(MinimizeAndRestore(&form));
            EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("one2"));
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 7), std::vector<std::string>{"^Aone2"});
}

// After Delete row and Delete all the current cell has its editor again, with
// the cell's value and the focus, so that typing goes on at once.
TEST_F(RecordForms, TheTableInputsEditorComesBackAfterDeletingRows) {
    TTBIFormMy form;
    oneColumnTableInput(form, {"^Aone", "^Atwo", "^Athree"});
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    const auto editorOverCurrentCell = [&](const QString &value) {
        EXPECT_TRUE(form.TBIVarEdit->isVisible());
        EXPECT_EQ(form.TBIVarEdit->text(), value);
        EXPECT_EQ(form.focusWidget(), form.TBIVarEdit);
        EXPECT_EQ(grid->Cells(grid->Col(), grid->Row()), value);
    };
    actWhenReady(
        &form, [&] { return grid->RowCount() == 4 && form.TBIVarEdit->isVisible(); },
        [&] {
            grid->FocusCell(1, 2);
            form.DelRowBitRtn->click();
            ASSERT_EQ(grid->RowCount(), 3);
            EXPECT_EQ(grid->Row(), 2);
            editorOverCurrentCell(QStringLiteral("three"));
            QTest::keyClicks(form.TBIVarEdit, QStringLiteral("3"));
            EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("three3"));
            form.DelAllBitBtn->click();
            ASSERT_EQ(grid->RowCount(), 2);
            editorOverCurrentCell(QString());
            QTest::keyClicks(form.TBIVarEdit, QStringLiteral("new"));
            EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("new"));
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 7), std::vector<std::string>{"^Anew"});
}

// A click on a heading sorts in the grids' text order (case aside, Ё after
// Е) and the current cell goes with its row; a click on a number inserts a
// row; the data cell stays current with its editor throughout.
TEST_F(RecordForms, TheTableInputsHeadingAndNumberClicksKeepTheCurrentCell) {
    TTBIFormMy form;
    oneColumnTableInput(form, {"^AЖук", "^AЁж", "^AЕль", "^Aарбуз"});
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    const auto column = [grid] {
        QStringList texts;
        for (int r = 1; r < grid->RowCount(); ++r)
            texts << grid->Cells(1, r);
        return texts.join(',');
    };
    actWhenReady(
        &form, [&] { return grid->RowCount() == 5 && form.TBIVarEdit->isVisible(); },
        [&] {
            grid->FocusCell(1, 2);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
            EXPECT_EQ(column(), QStringLiteral("арбуз,Ель,Ёж,Жук"));
            EXPECT_EQ(grid->Row(), 3);
            EXPECT_EQ(grid->Col(), 1);
            EXPECT_EQ(form.TBIVarEdit->text(), QStringLiteral("Ёж"));
            EXPECT_EQ(form.focusWidget(), form.TBIVarEdit);
            form.DelRowBitRtn->click();
            EXPECT_EQ(column(), QStringLiteral("арбуз,Ель,Жук"));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0, 1).center());
            ASSERT_EQ(grid->RowCount(), 5) << "a row after row 1";
            EXPECT_EQ(grid->Row(), 2);
            EXPECT_EQ(grid->Col(), 1);
            EXPECT_TRUE(grid->Cells(1, 2).isEmpty());
            EXPECT_TRUE(form.TBIVarEdit->isVisible());
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 7), (std::vector<std::string>{"^Aарбуз", "^AЕль", "^AЖук"}));
}

// A data cell becomes current with the left button, or with the right one
// (which opens its editor's menu); a middle press or double click moves
// neither the current cell nor its editor.
TEST_F(RecordForms, TheTableInputsCellMovesOnlyOnALeftOrRightPress) {
    TTBIFormMy form;
    oneColumnTableInput(form, {"^Aone", "^Atwo", "^Athree"});
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 4 && form.TBIVarEdit->isVisible(); },
        [&] {
            ASSERT_EQ(grid->Row(), 1);
            struct Case {
                Qt::MouseButton button;
                bool doubleClick;
                int row, current;
                const char *editor;
            };
            const Case cases[] = {
                {Qt::MiddleButton, false, 3, 1, "one"},
                {Qt::MiddleButton, true, 2, 1, "one"},
                {Qt::RightButton, false, 3, 3, "three"},
                {Qt::MiddleButton, false, 1, 3, "three"},
                {Qt::LeftButton, false, 2, 2, "two"},
            };
            for (const Case &c : cases) {
                SCOPED_TRACE(::testing::Message() << c.button << " on row " << c.row);
                const QPoint at = grid->CellRect(1, c.row).center();
                if (c.doubleClick)
                    DoubleClickAt(grid->viewport(), at, c.button);
                else
                    QTest::mouseClick(grid->viewport(), c.button, {}, at);
                EXPECT_EQ(grid->Row(), c.current);
                EXPECT_TRUE(form.TBIVarEdit->isVisible());
                EXPECT_EQ(form.TBIVarEdit->text(), QString::fromUtf8(c.editor));
                EXPECT_TRUE(grid->CellRect(1, c.current).contains(form.TBIVarEdit->geometry().center()));
            }
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 7), (std::vector<std::string>{"^Aone", "^Atwo", "^Athree"}));
}

// An inserted row is empty until something is typed into it: rows inserted
// alone (a number click, Ctrl+Down) leave the record as it was at OK, the
// field where it stood; a value typed into one is stored in its place.
TEST_F(RecordForms, TheTableInputsInsertedRowsChangeTheRecordOnlyWhenFilled) {
    AddField(record_, 920, -1, "VUZ");
    TTBIFormMy form;
    oneColumnTableInput(form, {"^Ax", "^Ay"});
    const TStringList before = record_;
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    for (const QString &typed : {QString(), QStringLiteral("new")}) {
        actWhenReady(
            &form, [&] { return grid->RowCount() == 3 && form.TBIVarEdit->isVisible(); },
            [&] {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->CellRect(0, 1).center());
                ASSERT_EQ(grid->RowCount(), 4) << "a row after row 1";
                grid->FocusCell(1, 3);
                QTest::keyClick(form.TBIVarEdit, Qt::Key_Down, Qt::ControlModifier);
                ASSERT_EQ(grid->RowCount(), 5) << "a row after row 3";
                grid->FocusCell(1, 2);
                QTest::keyClicks(form.TBIVarEdit, typed);
                form.OKBitBtnClick();
            });
        ASSERT_EQ(form.exec(), QDialog::Accepted);
        if (typed.isEmpty())
            EXPECT_EQ(record_.Text(), before.Text()) << "the field moved or was rewritten";
        else
            EXPECT_EQ(occurrences(record_, 7), (std::vector<std::string>{"^Ax", "^Anew", "^Ay"}));
    }
}

// A protected column changes only through its tool: its editor's own context
// menu offers no paste, cut or delete, and a drop brings nothing; the open
// column next to it, entered after it, takes both.
TEST_F(RecordForms, AProtectedColumnTakesNoTextFromItsEditorsMenuOrADrop) {
    putWorksheet("Locked.wss", {{"A", "Защищённая", "!0"}, {"B", "Открытая", "0"}});
    AddField(record_, 7, -1, "^Aa");
    TTBIFormMy form;
    form.InputParam = "Locked.wss";
    form.FieldTag = 7;
    form.RecordList = &record_;
    form.DatabaseName = "VUZ";
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    QApplication::clipboard()->setText(QStringLiteral("ВСТАВКА"));
    QStringList offered[2];
    QString cells[2];
    actWhenReady(
        &form, [&] { return grid->ColCount() == 3 && form.TBIVarEdit->isVisible(); },
        [&] {
            for (int column = 1; column <= 2; ++column) {
                grid->FocusCell(column, 1);
                ASSERT_TRUE(form.TBIVarEdit->isVisible());
                offered[column - 1] = PasteFromMenuAndDrop(form.TBIVarEdit, "ТАЩИ");
                cells[column - 1] = grid->Cells(column, 1);
            }
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    QApplication::clipboard()->clear();
    EXPECT_TRUE(offered[0].isEmpty()) << offered[0].join(',').toStdString();
    EXPECT_EQ(cells[0], QStringLiteral("a"));
    // Pasting is not possible in the text editor: its menu offers no Paste.
    EXPECT_FALSE(offered[1].contains("Paste")) << offered[1].join(',').toStdString();
    EXPECT_EQ(cells[1], QStringLiteral("ТАЩИ"));
    EXPECT_EQ(occurrences(record_, 7), std::vector<std::string>{"^Aa^BТАЩИ"});
}

// The text editor's value holds no line break: with two lines on the
// clipboard its menu offers no Paste, and a drop of two lines brings the
// first one; OK stores one line.
TEST_F(RecordForms, TheTableInputsTextEditorTakesNoLineBreakFromItsMenuOrADrop) {
    const struct {
        const char *what;
        std::vector<const char *> before;
        QString dropped;
        std::vector<std::string> stored;
    } cases[] = {
        {"the menu over a value", {"^Aold"}, QString(), {"^Aold"}},
        {"a drop on an empty row", {}, QStringLiteral("X\r\nY"), {"^AX"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InitNewRecord(record_);
        TTBIFormMy form;
        putWorksheet("Two.wss", {{"A", "Код", "0"}});
        for (const char *value : c.before)
            AddField(record_, 7, -1, value);
        form.InputParam = "Two.wss";
        form.FieldTag = 7;
        form.RecordList = &record_;
        form.DatabaseName = "VUZ";
        QApplication::clipboard()->setText(QStringLiteral("X\r\nY"));
        QStringList offered;
        actWhenReady(
            &form, [&] { return form.TBIVarEdit->isVisible(); },
            [&] {
                form.TBIVarEdit->selectAll();
                offered = PasteFromMenuAndDrop(form.TBIVarEdit, c.dropped);
                form.OKBitBtnClick();
            });
        ASSERT_EQ(form.exec(), QDialog::Accepted);
        QApplication::clipboard()->clear();
        EXPECT_FALSE(offered.contains("Paste")) << offered.join(',').toStdString();
        EXPECT_EQ(occurrences(record_, 7), c.stored);
    }
}

// A left double click in the text editor over a cell takes the value of the
// row above, as a mouse gives it: the editor, not the grid, gets the click.
// The other buttons' double clicks change nothing.
TEST_F(RecordForms, ALeftDoubleClickInTheTableInputsEditorCopiesTheRowAbove) {
    putWorksheet("Two.wss", {{"A", "Код", "0"}});
    AddField(record_, 7, -1, "^Aone");
    AddField(record_, 7, -1, "^Atwo");
    TTBIFormMy form;
    form.InputParam = "Two.wss";
    form.FieldTag = 7;
    form.RecordList = &record_;
    form.DatabaseName = "VUZ";
    TMyAdvStringGrid *grid = form.TBIStringGrid;
    actWhenReady(
        &form, [&] { return grid->RowCount() == 3 && form.TBIVarEdit->isVisible(); },
        [&] {
            grid->FocusCell(1, 2);
            ASSERT_TRUE(form.TBIVarEdit->isVisible());
            for (const Qt::MouseButton button : kNotLeftButtons) {
                QTest::mouseDClick(form.TBIVarEdit, button, {}, form.TBIVarEdit->rect().center());
                EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("two")) << button;
            }
            QTest::mouseDClick(form.TBIVarEdit, Qt::LeftButton, {},
                               form.TBIVarEdit->rect().center());
            EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("one"));
            EXPECT_EQ(form.TBIVarEdit->text(), QStringLiteral("one"));
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 7), (std::vector<std::string>{"^Aone", "^Aone"}));
}

TEST_F(RecordForms, TheTableInputWithoutItsWorksheetWritesNothing) {
    AddField(record_, 7, -1, "^A1");
    AddField(record_, 7, -1, "^A2");
    const TStringList before = record_;
    TTBIFormMy form;
    form.InputParam = "absent.wss";
    form.FieldTag = 7;
    form.RecordList = &record_;
    form.DatabaseName = "VUZ";
    actWhenReady(
        &form, [] { return true; },
        [&] {
            form.DelRowBitRtnClick();
            form.OKBitBtnClick();
        });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(record_.Text(), before.Text());
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, MessageTable().Message(313) + " absent.wss");
}

// A radio-choice row or column is wide enough for its buttons' whole captions.
TEST_F(RecordForms, RadioChoiceCellsShowTheirWholeCaptions) {
    TStringList menu, text, answer;
    for (const char *line : {"U", "Групповой учёт", "C", "Экземпляры филиала", "6", "Списан"})
        menu.Append(Utf8ToAnsiText(line));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "status.mnu", menu, answer), 1);
    text.Append("2");
    for (const char *line : {"A", "Статус", "0", "0", "7", "status.mnu", "", "", "", "", //
                             "B", "Номер",  "0", "0", "0", "",           "", "", "", ""})
        text.Append(Utf8ToAnsiText(line));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "Radio.wss", text, answer), 1);
    ClearServerFileCache();
    AddField(record_, 7, -1, "^AU^B1001");
    AddField(record_, 7, -1, "^AC^B1002");

    TTBIFormMy table;
    table.InputParam = "Radio.wss";
    table.FieldTag = 7;
    table.RecordList = &record_;
    table.DatabaseName = "VUZ";
    actWhenReady(
        &table, [&] { return table.TBIVarPanel->isVisible(); },
        [&] {
            ExpectRadioCaptionsFit(table.TBIVarPanel, "table input", 3);
            const auto *cells =
                dynamic_cast<const TRadioCellDelegate *>(table.TBIStringGrid->itemDelegate());
            ASSERT_NE(cells, nullptr);
            EXPECT_EQ(cells->ShownText(table.TBIStringGrid->model()->index(2, 1)),
                      QStringLiteral("Экземпляры филиала"))
                << "the caption, not the code C";
            EXPECT_TRUE(
                table.grab().save(QStringLiteral(KV_BINARY_DIR "/table-input-radio-my.png")));
        });
    table.exec();

    TWSSFormMy subfields;
    subfields.WorksheetName = "Radio.wss";
    subfields.DatabaseName = "VUZ";
    subfields.RecordList = &record_;
    subfields.FieldTag = 7;
    subfields.Occurrence = 1;
    subfields.PrepareSubfields();
    actWhenReady(
        &subfields, [&] { return subfields.WSSVarPanel->isVisible(); },
        [&] {
            ExpectRadioCaptionsFit(subfields.WSSVarPanel, "subfield editor", 3);
            // Under the buttons or not, the radio row's cell reads as its item.
            const auto *cells =
                dynamic_cast<const TRadioCellDelegate *>(subfields.WSSStringGrid->itemDelegate());
            ASSERT_NE(cells, nullptr);
            const QAbstractItemModel *model = subfields.WSSStringGrid->model();
            EXPECT_EQ(cells->ShownText(model->index(1, 1)), QStringLiteral("Групповой учёт"))
                << "the caption, not the code U";
            EXPECT_EQ(cells->ShownText(model->index(2, 1)), QStringLiteral("1001"));
            EXPECT_TRUE(subfields.grab().save(
                QStringLiteral(KV_BINARY_DIR "/subfield-editor-radio-my.png")));
        });
    subfields.exec();
}

// Neither the one-page dialog nor the table input has a default button:
// Enter on the grid or on a radio choice, where no editor takes it, leaves the
// window open and stores nothing.
TEST_F(RecordForms, EnterOffTheEditorsClicksNoButton) {
    TStringList menu, text, answer;
    for (const char *line : {"U", "Групповой учёт", "C", "Экземпляры филиала"})
        menu.Append(Utf8ToAnsiText(line));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "status.mnu", menu, answer), 1);
    text.Append("1");
    for (const char *line : {"A", "Статус", "0", "0", "7", "status.mnu", "", "", "", ""})
        text.Append(Utf8ToAnsiText(line));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "Radio.wss", text, answer), 1);
    ClearServerFileCache();
    AddField(record_, 7, -1, "^AU");
    TStringList ws = onePageWorksheet({"901", "Статус", "0", "0", "7",
                                       "U\x1F\x1EГрупповой учёт\x1F\x1E"
                                       "C\x1F\x1EСписан",
                                       "", "", "", ""});
    TStringList pane;
    TWsFormMy page;
    setUpOnePage(page, ws, pane);
    TTBIFormMy table;
    table.InputParam = "Radio.wss";
    table.FieldTag = 7;
    table.RecordList = &record_;
    table.DatabaseName = "VUZ";
    const struct {
        const char *what;
        QDialog *window;
        TMyAdvStringGrid *grid;
        QWidget *radios;
    } cases[] = {
        {"one-page dialog", &page, page.WSDefaultStringGrid, page.WSVarPanel},
        {"table input", &table, table.TBIStringGrid, table.TBIVarPanel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int stayed = 0; // Enters the window stayed open after
        actWhenReady(
            c.window, [&c] { return c.radios->isVisible(); },
            [&] {
                QList<QWidget *> targets{c.grid};
                for (QRadioButton *b : c.radios->findChildren<QRadioButton *>())
                    targets.append(b);
                ASSERT_GT(targets.size(), 1);
                for (QWidget *target : targets) {
                    QTest::keyClick(target, Qt::Key_Return);
                    if (!c.window->isVisible())
                        return;
                    ++stayed;
                }
            });
        EXPECT_EQ(c.window->exec(), QDialog::Rejected);
        EXPECT_GT(stayed, 1);
    }
    EXPECT_EQ(occurrences(record_, 901), std::vector<std::string>{});
    EXPECT_EQ(occurrences(record_, 7), std::vector<std::string>{"^AU"});
}

// Both forms of the main program over one occurrence (field 7, the first of
// two), each case through the subfield editor and through row 1 of the table
// input, whose second row is deleted so that the table is written back.
TEST_F(RecordForms, BothFormsBuildTheOccurrenceAgainstWhatItHeld) {
    struct Case {
        const char *what;
        std::vector<std::string> codes; // "s" is a radio choice of status.mnu (U, C, 6)
        std::string original;
        std::vector<std::pair<int, QString>> edits; // row (column) and its new value
        std::vector<std::string> expected;          // the occurrences of field 7 after OK
    };
    const std::vector<Case> cases = {
        // The radio row, current at opening, shows no button checked for a
        // code its menu lacks or a code the stored occurrence lacks, and
        // writes nothing until a button is chosen.
        {"a radio code not in the menu stays", {"s", "a"}, "^sQ^aX", {}, {"^sQ^aX"}},
        {"a missing radio code stays missing", {"s", "a"}, "^aX", {}, {"^aX"}},
        {"a hidden subfield stays", {"A"}, "txt^A1^Zkeep", {{1, "2"}}, {"txt^A2^Zkeep"}},
        {"unchanged rows give the occurrence back",
         {"A", "*"},
         "txt^A1^Zkeep",
         {},
         {"txt^A1^Zkeep"}},
        {"the introduction comes first", {"A", "*"}, "^A1", {{2, "x"}}, {"x^A1"}},
        {"rows of one code keep their subfields", {"A", "A"}, "^AX^AY", {{2, "Z"}}, {"^AX^AZ"}},
        {"an occurrence no row shows stays", {"A", "B"}, "^QHIDDEN", {}, {"^QHIDDEN"}},
        {"emptying the shown row keeps what no row shows",
         {"a"},
         "^aX^zHIDDEN",
         {{1, ""}},
         {"^zHIDDEN"}},
        // A changed value stays in its place, not in the rows' order; repeated
        // codes keep their pairing.
        {"a change between repeated codes",
         {"a", "a", "b"},
         "^aX^bY^aZ",
         {{3, "Y2"}},
         {"^aX^bY2^aZ"}},
        {"a change beside 0x1E and 0x1F",
         {"a", "a", "b"},
         "^aX\x1E^bY^aZ\x1F",
         {{3, "Y2"}},
         {"^aX\x1E^bY2^aZ\x1F"}},
        {"a change beside a value over 32,767 characters",
         {"a", "a", "b"},
         "^a" + std::string(40000, 'x') + "^bY^aZ",
         {{3, "Y2"}},
         {"^a" + std::string(40000, 'x') + "^bY2^aZ"}},
        {"a change under a Cyrillic code",
         {"\xE4", "\xE4", "b"},
         "^дX^bY^дZ",
         {{3, "Y2"}},
         {"^дX^bY2^дZ"}},
        {"empty subfields and a bare mark stay in their places",
         {"a", "b", "c"},
         "^a^^bY^c",
         {{2, "Y2"}},
         {"^a^^bY2^c"}},
    };
    TStringList menu, answer;
    for (const char *line : {"U", "Групповой учёт", "C", "Экземпляры филиала", "6", "Списан"})
        menu.Append(Utf8ToAnsiText(line));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "status.mnu", menu, answer), 1);
    TWSSFormMy subfields;
    TTBIFormMy table;
    table.FieldTag = 7;
    table.DatabaseName = "VUZ";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const std::string worksheet = "Case" + std::to_string(i) + ".wss";
        TStringList text;
        text.Append(std::to_string(c.codes.size()));
        for (const std::string &code : c.codes) {
            const bool radio = code == "s";
            for (int e = 0; e < 10; ++e)
                text.Append(e == 0            ? code
                            : e == 1          ? "N" + code
                            : e == 4          ? (radio ? "7" : "0")
                            : e == 5 && radio ? "status.mnu"
                                              : "");
        }
        ASSERT_EQ(PutServerTextFile("10", "VUZ", worksheet, text, answer), 1);
        ClearServerFileCache();

        TStringList record;
        InitNewRecord(record);
        AddField(record, 7, -1, c.original);
        AddField(record, 1, -1, "other");
        subfields.WorksheetName = worksheet;
        subfields.DatabaseName = "VUZ";
        subfields.RecordList = &record;
        subfields.FieldTag = 7;
        subfields.Occurrence = 1;
        subfields.ClearValues();
        subfields.PrepareSubfields();
        subfields.show();
        if (c.codes.front() == "s" && c.original == "^aX")
            subfields.grab().save(ScreenshotPath(QStringLiteral("subfield-editor-radio-none.png")));
        for (const auto &[row, value] : c.edits) {
            subfields.WSSStringGrid->FocusCell(1, row);
            subfields.WSSVarEdit->setText(value);
        }
        subfields.OKBitBtnClick();
        EXPECT_EQ(occurrences(record, 7), c.expected) << "subfield editor: " << c.what;

        InitNewRecord(record);
        AddField(record, 7, -1, c.original);
        AddField(record, 7, -1, "^Ascratch");
        table.InputParam = worksheet;
        table.RecordList = &record;
        TMyAdvStringGrid *grid = table.TBIStringGrid;
        actWhenReady(
            &table,
            [&] {
                return grid->RowCount() == 3 &&
                       (table.TBIVarEdit->isVisible() || table.TBIVarPanel->isVisible());
            },
            [&] {
                for (const auto &[column, value] : c.edits) {
                    grid->FocusCell(column, 1);
                    table.TBIVarEdit->selectAll();
                    QTest::keyClick(table.TBIVarEdit, Qt::Key_Backspace);
                    QTest::keyClicks(table.TBIVarEdit, value);
                }
                grid->FocusCell(1, 2);
                table.DelRowBitRtnClick();
                table.OKBitBtnClick();
            });
        ASSERT_EQ(table.exec(), QDialog::Accepted) << c.what;
        EXPECT_EQ(occurrences(record, 7), c.expected) << "table input: " << c.what;
    }
}

// The subfield editor over occurrence `occurrence` of the tag, prepared as
// its callers prepare it.
void prepareSubfields(TWSSFormMy &form, const char *worksheet, const char *database,
                      TStringList &record, int tag, int occurrence = 1) {
    form.WorksheetName = worksheet;
    form.DatabaseName = database;
    form.RecordList = &record;
    form.FieldTag = tag;
    form.Occurrence = occurrence;
    form.ClearValues();
    form.PrepareSubfields();
}
// The table input over the tag's occurrences.
void prepareTable(TTBIFormMy &form, const char *worksheet, const char *database,
                  TStringList &record, int tag) {
    form.InputParam = worksheet;
    form.DatabaseName = database;
    form.RecordList = &record;
    form.FieldTag = tag;
}
// The value of the current row of the subfield editor or cell of the table.
QString currentValue(const TWSSFormMy *subfields, const TTBIFormMy *table) {
    return subfields ? subfields->WSSStringGrid->Cells(1, subfields->WSSStringGrid->Row())
                     : table->TBIStringGrid->Cells(table->TBIStringGrid->Col(),
                                                   table->TBIStringGrid->Row());
}

// Digits typed into a mask row arrive, in the subfield editor (the
// contingent's "Семестр", mask "99") and the table input (the copies'
// "Количество", mask "9999"): the row is reached with the editor's own keys
// and the digits go where the focus is. With [Main] AdvEntry too, as a mask
// has no tool to fill it; only a mask its worksheet protects ("!") takes none.
TEST_F(RecordForms, DigitsTypedIntoAMaskRowArrive) {
    // A text line and a mask line the worksheet protects.
    TStringList lockedMask, answer;
    for (const char *entry : {"2", "A",     "Код", "0", "0",  "0",    "", "", "", "", "",
                              "1", "Число", "0",   "0", "!9", "9999", "", "", "", ""})
        lockedMask.Append(Utf8ToAnsiText(entry));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "LockedMask.wss", lockedMask, answer), 1);
    ClearServerFileCache();
    struct Case {
        const char *editor;
        bool table;
        const char *worksheet, *database;
        int tag;
        std::vector<const char *> fields;
        TKeyMoves moves;
        QString typed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"subfield-editor-my",
         false,
         "83K.wss",
         "VUZ",
         1,
         {"^AФИТ"},
         {{Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Down, Qt::NoModifier}},
         "35",
         {"^AФИТ^F35"}},
        {"table-input-my",
         true,
         "910.wss",
         "KVCAT",
         910,
         {"^AU^B1001", "^AC^B1002"},
         {{Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Down, Qt::NoModifier}},
         "7",
         {"^AU^B1001", "^AC^B1002^17"}},
        {"subfield-editor-my-protected-row",
         false,
         "LockedMask.wss",
         "VUZ",
         7,
         {"^Ax"},
         {{Qt::Key_Down, Qt::NoModifier}},
         "12",
         {"^Ax"}},
        {"table-input-my-protected-column",
         true,
         "LockedMask.wss",
         "VUZ",
         7,
         {"^Ax"},
         {{Qt::Key_Right, Qt::ControlModifier}},
         "12",
         {"^Ax"}},
    };
    for (const bool advEntry : {false, true}) {
        for (const Case &c : cases) {
            const QString name =
                QLatin1String(c.editor) + (advEntry ? QStringLiteral("-advEntry") : QString());
            TStringList record;
            InitNewRecord(record);
            for (const char *field : c.fields)
                AddField(record, c.tag, -1, field);
            TWSSFormMy subfields;
            TTBIFormMy table;
            subfields.Environment.AdvancedEntry = [advEntry] { return advEntry; };
            table.Environment.AdvancedEntry = [advEntry] { return advEntry; };
            QDialog *window = c.table ? static_cast<QDialog *>(&table) : &subfields;
            if (c.table)
                prepareTable(table, c.worksheet, c.database, record, c.tag);
            else
                prepareSubfields(subfields, c.worksheet, c.database, record, c.tag);
            actWhenReady(
                window, [&] { return QApplication::focusWidget() != nullptr; },
                [&] {
                    EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs))
                        << name.toStdString();
                    keysToFocus(c.moves);
                    typeToFocus(c.typed);
                    window->grab().save(
                        ScreenshotPath(QStringLiteral("mask-row-%1.png").arg(name)));
                    if (c.table)
                        table.OKBitBtnClick();
                    else
                        subfields.OKBitBtnClick();
                });
            EXPECT_EQ(window->exec(), QDialog::Accepted) << name.toStdString();
            EXPECT_EQ(occurrences(record, c.tag), c.expected) << name.toStdString();
        }
    }
}

// Esc on a changed radio row or mask row (cell) gives that row its value back
// and the editor stays open: what was typed in another row is kept and
// stored by OK.
TEST_F(RecordForms, EscRestoresOneRowAndKeepsTheOthers) {
    struct Case {
        const char *what;
        bool table, radio;
        const char *worksheet, *database;
        int tag;
        const char *original;
        TKeyMoves toTyped, toRestored;
        QString changed, restored;
        std::string expected;
    };
    const Case cases[] = {
        {"subfield editor, radio row",
         false,
         true,
         "83K.wss",
         "VUZ",
         1,
         "^AФИТ^F3^VБ",
         {{Qt::Key_Down, Qt::NoModifier}},
         {{Qt::Key_PageDown, Qt::NoModifier}},
         QStringLiteral("М"),
         QStringLiteral("Б"),
         "^AФИТ^F3^VБ^Oz"},
        {"subfield editor, mask row",
         false,
         false,
         "83K.wss",
         "VUZ",
         1,
         "^AФИТ^F3^VБ",
         {{Qt::Key_Down, Qt::NoModifier}},
         {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}},
         QStringLiteral("5"),
         QStringLiteral("3"),
         "^AФИТ^F3^VБ^Oz"},
        {"table input, mask cell",
         true,
         false,
         "910.wss",
         "KVCAT",
         910,
         "^AU^B1001^15",
         {{Qt::Key_Right, Qt::ControlModifier}},
         {{Qt::Key_Right, Qt::ControlModifier}},
         QStringLiteral("7"),
         QStringLiteral("5"),
         "^AU^B1001z^15"},
    };
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        AddField(record, c.tag, -1, c.original);
        TWSSFormMy subfields;
        TTBIFormMy table;
        QDialog *window = c.table ? static_cast<QDialog *>(&table) : &subfields;
        if (c.table)
            prepareTable(table, c.worksheet, c.database, record, c.tag);
        else
            prepareSubfields(subfields, c.worksheet, c.database, record, c.tag);
        const TWSSFormMy *rows = c.table ? nullptr : &subfields;
        const TTBIFormMy *cells = c.table ? &table : nullptr;
        QString changed, restored;
        bool openAfterEsc = false;
        actWhenReady(
            window, [&] { return QApplication::focusWidget() != nullptr; },
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.what;
                keysToFocus(c.toTyped);
                typeToFocus(QStringLiteral("z"));
                keysToFocus(c.toRestored);
                if (c.radio) {
                    auto *second = subfields.WSSVarPanel->findChild<QRadioButton *>(
                        QStringLiteral("RadioChoice1"));
                    ASSERT_NE(second, nullptr);
                    QTest::mouseClick(second, Qt::LeftButton);
                } else {
                    typeToFocus(c.changed);
                }
                changed = currentValue(rows, cells);
                keyToFocus(Qt::Key_Escape);
                openAfterEsc = window->isVisible();
                if (!openAfterEsc)
                    return;
                restored = currentValue(rows, cells);
                if (c.table)
                    table.OKBitBtnClick();
                else
                    subfields.OKBitBtnClick();
            });
        const int result = window->exec();
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_TRUE(openAfterEsc) << c.what;
        EXPECT_EQ(restored, c.restored) << c.what;
        EXPECT_EQ(result, QDialog::Accepted) << c.what;
        EXPECT_EQ(occurrences(record, c.tag), std::vector<std::string>{c.expected}) << c.what;
    }
}

// Both tests above on a real X display with a window manager, where the focus
// goes as on a user's desktop.
TEST(RecordFormsUnderAWindowManager, MaskRowsTakeDigitsAndEscRestoresOneRow) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("RecordForms.DigitsTypedIntoAMaskRowArrive:"
                       "RecordForms.EscRestoresOneRowAndKeepsTheOthers"));
}

// A new row or occurrence stores the status its checked button shows (the
// first, as the radio choice offers it); a stored code the menu lacks shows
// no button checked and stays as it is.
TEST_F(RecordForms, RadioRowsStoreTheStatusTheyShow) {
    struct Case {
        const char *what;
        bool table;
        const char *original;
        int occurrence;
        TKeyMoves toRadio, toNumber;
        QString typed;
        bool firstChecked;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a new row of the table input",
         true,
         "^AC^B1001",
         1,
         {{Qt::Key_Down, Qt::NoModifier}},
         {{Qt::Key_Right, Qt::ControlModifier}},
         "1035",
         true,
         {"^AC^B1001", "^AU^B1035"}},
        {"a new occurrence in the subfield editor",
         false,
         "^AC^B1001",
         2,
         {},
         {{Qt::Key_Down, Qt::NoModifier}},
         "1035",
         true,
         {"^AC^B1001", "^AU^B1035"}},
        {"an unknown code in the table input",
         true,
         "^AQ^B1001",
         1,
         {},
         {{Qt::Key_Right, Qt::ControlModifier}},
         "9",
         false,
         {"^AQ^B10019"}},
        {"an unknown code in the subfield editor",
         false,
         "^AQ^B1001",
         1,
         {},
         {{Qt::Key_Down, Qt::NoModifier}},
         "9",
         false,
         {"^AQ^B10019"}},
    };
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        AddField(record, 910, -1, c.original);
        TWSSFormMy subfields;
        TTBIFormMy table;
        QDialog *window = c.table ? static_cast<QDialog *>(&table) : &subfields;
        QWidget *panel = c.table ? table.TBIVarPanel : subfields.WSSVarPanel;
        if (c.table)
            prepareTable(table, "910.wss", "KVCAT", record, 910);
        else
            prepareSubfields(subfields, "910.wss", "KVCAT", record, 910, c.occurrence);
        bool firstChecked = !c.firstChecked, anyChecked = c.firstChecked;
        actWhenReady(
            window, [&] { return QApplication::focusWidget() != nullptr; },
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.what;
                keysToFocus(c.toRadio);
                const auto buttons = panel->findChildren<QRadioButton *>();
                auto *first = panel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"));
                firstChecked = first && first->isVisible() && first->isChecked();
                anyChecked = std::any_of(buttons.begin(), buttons.end(),
                                         [](QRadioButton *b) { return b->isChecked(); });
                keysToFocus(c.toNumber);
                typeToFocus(c.typed);
                if (c.table)
                    table.OKBitBtnClick();
                else
                    subfields.OKBitBtnClick();
            });
        EXPECT_EQ(window->exec(), QDialog::Accepted) << c.what;
        EXPECT_EQ(firstChecked, c.firstChecked) << c.what;
        EXPECT_EQ(anyChecked, c.firstChecked) << c.what;
        EXPECT_EQ(occurrences(record, 910), c.expected) << c.what;
    }
}

// The one-page dialog's radio row as the other editors show it: an empty row
// (a new field) takes the code of the first button it shows checked; a code
// the menu lacks shows no button checked and stays.
TEST_F(RecordForms, TheOnePageDialogsRadioRowStoresWhatItShows) {
    TStringList ws = onePageWorksheet({"901", "Статус", "0", "0", "7",
                                       "U\x1F\x1EГрупповой учёт\x1F\x1E"
                                       "C\x1F\x1EСписан",
                                       "", "", "", ""});
    struct Case {
        const char *stored; // nullptr: no field 901
        bool firstChecked;
        std::vector<std::string> expected;
    };
    for (const Case &c : {Case{nullptr, true, {"U"}}, Case{"Q", false, {"Q"}}}) {
        InitNewRecord(record_);
        if (c.stored)
            AddField(record_, 901, -1, c.stored);
        TStringList pane;
        TWsFormMy form;
        setUpOnePage(form, ws, pane);
        bool firstChecked = !c.firstChecked, anyChecked = c.firstChecked;
        actWhenReady(
            &form, [&] { return form.WSVarPanel->isVisible(); },
            [&] {
                const auto buttons = form.WSVarPanel->findChildren<QRadioButton *>();
                firstChecked =
                    buttons.size() > 0 &&
                    form.WSVarPanel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"))
                        ->isChecked();
                anyChecked = std::any_of(buttons.begin(), buttons.end(),
                                         [](const QRadioButton *b) { return b->isChecked(); });
                form.OKBitBtnClick();
            });
        EXPECT_EQ(form.exec(), QDialog::Accepted);
        EXPECT_EQ(firstChecked, c.firstChecked) << (c.stored ? c.stored : "no field");
        EXPECT_EQ(anyChecked, c.firstChecked) << (c.stored ? c.stored : "no field");
        EXPECT_EQ(occurrences(record_, 901), c.expected);
    }
}

// The table input checks the cell it leaves as the subfield editor does: an
// incomplete mask entry ("0000", four digits required) keeps the cell with
// "Invalid data. Press Escape" whether Down, Ctrl+Right, a click or OK would
// leave it; Esc then gives the cell its value back and OK closes. A stored
// value the mask does not accept, merely passed through, stays as it is.
TEST_F(RecordForms, TheTableInputRefusesAnIncompleteMaskEntryWithAMessage) {
    TStringList text, answer;
    text.Append("2");
    for (const char *line : {"A", "Год",        "0", "0", "9", "0000", "", "", "", "", //
                             "B", "Примечание", "0", "0", "0", "",     "", "", "", ""})
        text.Append(Utf8ToAnsiText(line));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "Year.wss", text, answer), 1);
    ClearServerFileCache();
    AddField(record_, 7, -1, "^A12^Bx");
    const TStringList before = record_;
    TTBIFormMy table;
    prepareTable(table, "Year.wss", "VUZ", record_, 7);
    TMyAdvStringGrid *grid = table.TBIStringGrid;
    std::vector<std::pair<int, int>> cellsAfter;
    bool openAfterOk = false, openAfterEsc = false;
    QString typed, restored;
    msgbox::resetForTest();
    actWhenReady(
        &table, [&] { return table.TBIVarMask->isVisible(); },
        [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&table, kActiveWaitMs));
            const auto where = [&] { cellsAfter.emplace_back(grid->Col(), grid->Row()); };
            keyToFocus(Qt::Key_Right, Qt::ControlModifier);
            where();
            keyToFocus(Qt::Key_Left, Qt::ControlModifier);
            typeToFocus(QStringLiteral("3"));
            typed = grid->Cells(1, 1);
            keyToFocus(Qt::Key_Down);
            where();
            keyToFocus(Qt::Key_Right, Qt::ControlModifier);
            where();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, 2)).center());
            where();
            table.OKBitBtn->click();
            openAfterOk = table.isVisible();
            keyToFocus(Qt::Key_Escape);
            openAfterEsc = table.isVisible();
            restored = grid->Cells(1, 1);
            table.OKBitBtn->click();
        });
    EXPECT_EQ(table.exec(), QDialog::Accepted);
    EXPECT_EQ(cellsAfter, (std::vector<std::pair<int, int>>{{2, 1}, {1, 1}, {1, 1}, {1, 1}}));
    EXPECT_EQ(typed, QStringLiteral("32"));
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(restored, QStringLiteral("12"));
    ASSERT_EQ(msgbox::shown().size(), 4);
    for (const msgbox::Request &box : msgbox::shown())
        EXPECT_EQ(box.text, QStringLiteral("Invalid data. Press Escape"));
    EXPECT_EQ(record_.Text(), before.Text());
}

// The one-page dialog's mask row takes Esc as the shared mask edit does: the
// value held on entry comes back, whole ("12345" under "9999"), and the
// dialog stays open with the row typed before. A mask change and a radio
// click mark the record changed, as typed text does.
TEST_F(RecordForms, TheOnePageDialogsMaskRowTakesEscAndEveryChangeMarksTheRecord) {
    TStringList ws = onePageWorksheet({"200",
                                       "Заглавие",
                                       "0",
                                       "0",
                                       "0",
                                       "",
                                       "",
                                       "",
                                       "",
                                       "", //
                                       "215",
                                       "Объём",
                                       "0",
                                       "0",
                                       "9",
                                       "9999",
                                       "",
                                       "",
                                       "",
                                       "", //
                                       "901",
                                       "Статус",
                                       "0",
                                       "0",
                                       "7",
                                       "U\x1F\x1EГрупповой учёт\x1F\x1E"
                                       "C\x1F\x1EСписан",
                                       "",
                                       "",
                                       "",
                                       ""});
    AddField(record_, 215, -1, "12345");
    AddField(record_, 901, -1, "U");
    TStringList pane;
    TWsFormMy form;
    setUpOnePage(form, ws, pane);
    bool changed = false, maskMarked = false, radioMarked = false, openAfterEsc = false;
    form.MarkChanged = [&changed] { changed = true; };
    QString restored;
    TMyAdvStringGrid *grid = form.WSDefaultStringGrid;
    actWhenReady(
        &form, [&] { return form.WsVarEdit->isVisible(); },
        [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form, kActiveWaitMs));
            typeToFocus(QStringLiteral("Title"));
            keyToFocus(Qt::Key_Down);
            changed = false;
            typeToFocus(QStringLiteral("7"));
            maskMarked = changed;
            keyToFocus(Qt::Key_Escape);
            openAfterEsc = form.isVisible();
            if (!openAfterEsc)
                return;
            restored = grid->Cells(2, 2);
            keyToFocus(Qt::Key_Down);
            changed = false;
            auto *second =
                form.WSVarPanel->findChild<QRadioButton *>(QStringLiteral("RadioChoice1"));
            ASSERT_NE(second, nullptr);
            QTest::mouseClick(second, Qt::LeftButton);
            radioMarked = changed;
            form.OKBitBtnClick();
        });
    const int result = form.exec();
    EXPECT_TRUE(maskMarked) << "a mask change marks the record";
    EXPECT_TRUE(openAfterEsc) << "Esc in a changed mask row keeps the dialog";
    EXPECT_EQ(restored, QStringLiteral("12345"));
    EXPECT_TRUE(radioMarked) << "a radio click marks the record";
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(occurrences(record_, 200), std::vector<std::string>{"Title"});
    EXPECT_EQ(occurrences(record_, 215), std::vector<std::string>{"12345"});
    EXPECT_EQ(occurrences(record_, 901), std::vector<std::string>{"C"});
}

// The subfield editor's grid as the one-page dialog's: the title row white
// bold on grey, the current row's name bold.
TEST_F(RecordForms, TheSubfieldEditorDrawsItsTitleRowAndTheCurrentName) {
    putWorksheet("Rows.wss", {{"a", "Первый", "0"}, {"b", "Второй", "0"}});
    TStringList record;
    InitNewRecord(record);
    AddField(record, 1, -1, "^aA1^bB1");
    TWSSFormMy form;
    prepareSubfields(form, "Rows.wss", "VUZ", record, 1);
    TMyAdvStringGrid *grid = form.WSSStringGrid;
    const auto ink = [grid](int row) { return NameCellInk(grid, 0, row); };
    actWhenReady(
        &form, [&] { return form.WSSVarEdit->isVisible(); },
        [&] {
            const int firstCurrent = ink(1), secondLeft = ink(2);
            QTest::keyClick(form.WSSVarEdit, Qt::Key_Down);
            ASSERT_EQ(grid->Row(), 2);
            const int firstLeft = ink(1), secondCurrent = ink(2);
            EXPECT_GT(firstCurrent, firstLeft) << "the current name is bold";
            EXPECT_GT(secondCurrent, secondLeft) << "the current name is bold";
            const QImage shown = grid->viewport()->grab().toImage();
            const QRect title = grid->CellRect(1, 0);
            ExpectWhiteOnTitleGrey(shown, title);
            form.grab().save(ScreenshotPath(QStringLiteral("subfield-editor-my-title.png")));
            form.OKBitBtnClick();
        });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
}

// The subfield editor keeps its current cell whole: scrolled until that cell
// is cut off at the bottom, the row above becomes current; made smaller over
// it, the dialog grows by a row height.
TEST_F(RecordForms, TheSubfieldEditorKeepsItsCurrentCellWhole) {
    putSixRowWorksheet();
    TStringList record;
    InitNewRecord(record);
    AddField(record, 1, -1, "^aA1^bB1^cC1^dD1^eE1^fF1");
    TWSSFormMy form;
    prepareSubfields(form, "Rows.wss", "VUZ", record, 1);
    TMyAdvStringGrid *grid = form.WSSStringGrid;
    const auto shownWhole = [grid](int row) {
        const QRect cell = grid->CellRect(1, row);
        return grid->ScrolledArea().contains(cell);
    };
    actWhenReady(
        &form, [&] { return form.WSSVarEdit->isVisible(); },
        [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form, kActiveWaitMs));
            const int rowHeight = grid->verticalHeader()->defaultSectionSize();
            // The titles, three rows and half of a fourth.
            ASSERT_TRUE(SizeGridViewport(&form, grid, Qt::Vertical,
                                         grid->rowHeight(0) + 3 * rowHeight + rowHeight / 2));
            for (int i = 0; i < 5; ++i)
                keyToFocus(Qt::Key_Down);
            ASSERT_EQ(grid->Row(), 6);
            ASSERT_TRUE(shownWhole(6));
            QScrollBar *bar = grid->verticalScrollBar();
            for (int value = bar->value() - 1; value >= 0 && grid->Row() == 6; --value)
                bar->setValue(value);
            EXPECT_EQ(grid->Row(), 5);
            EXPECT_TRUE(shownWhole(5));
            ExpectEditorShownAndFocused(grid, "scrolled up");

            // Made smaller so that the current cell loses its last pixels:
            // the dialog grows back by a row.
            ASSERT_TRUE(shownWhole(grid->Row()));
            const QRect cell = grid->CellRect(1, grid->Row());
            const int asked = form.height() - (grid->viewport()->height() - cell.bottom()) - 2;
            form.resize(form.width(), asked);
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.height() == asked + rowHeight; }))
                << "asked " << asked << ", the dialog is " << form.height() << " high";
            EXPECT_TRUE(shownWhole(grid->Row()));
            form.grab().save(ScreenshotPath(QStringLiteral("subfield-editor-my-grown.png")));
        });
    form.exec();
}

// A wheel step over the grid of the subfield editor and the table input:
// the current cell's editor covers no title and no row number. Scrolled
// down, the first row goes wholly under the titles: its editor is hidden, and
// what is typed then reaches no cell. Scrolled sideways, the copies' table
// puts the first column half under the row numbers: its status radio shows
// in the other half. Scrolled back, the editor is over its cell with the
// focus.
TEST_F(RecordForms, AScrolledGridsEditorStaysOverItsShownCell) {
    putSixRowWorksheet();
    struct Case {
        const char *what;
        bool table;
        Qt::Orientation axis;
        const char *worksheet, *database;
        int tag;
        std::vector<const char *> fields;
    };
    const Case cases[] = {
        {"subfield editor scrolled down",
         false,
         Qt::Vertical,
         "Rows.wss",
         "VUZ",
         1,
         {"^aA1^bB1^cC1^dD1^eE1^fF1"}},
        {"table input scrolled down",
         true,
         Qt::Vertical,
         "Rows.wss",
         "VUZ",
         1,
         {"^aA1", "^aA2", "^aA3", "^aA4", "^aA5"}},
        {"table input scrolled sideways",
         true,
         Qt::Horizontal,
         "910.wss",
         "KVCAT",
         910,
         {"^AU^B1001", "^AC^B1002"}},
    };
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        for (const char *field : c.fields)
            AddField(record, c.tag, -1, field);
        TWSSFormMy subfields;
        TTBIFormMy table;
        QDialog *window = c.table ? static_cast<QDialog *>(&table) : &subfields;
        TMyAdvStringGrid *grid = c.table ? table.TBIStringGrid : subfields.WSSStringGrid;
        if (c.table)
            prepareTable(table, c.worksheet, c.database, record, c.tag);
        else
            prepareSubfields(subfields, c.worksheet, c.database, record, c.tag);
        actWhenReady(
            window, [&] { return QApplication::focusWidget() != nullptr; },
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.what;
                const bool down = c.axis == Qt::Vertical;
                const int extent = down ? GridExtent(grid, c.axis, 2) + grid->rowHeight(1) / 2
                                        : GridExtent(grid, c.axis, 1) + grid->columnWidth(0) / 2;
                ASSERT_TRUE(SizeGridViewport(window, grid, c.axis, extent)) << c.what;
                QScrollBar *bar = down ? grid->verticalScrollBar() : grid->horizontalScrollBar();
                const QString before = grid->Cells(grid->Col(), grid->Row());
                WheelSteps(grid->viewport(), c.axis);
                ASSERT_GT(bar->value(), 0) << c.what;
                ExpectEditorOverShownCell(grid, c.what);
                window->grab().save(
                    ScreenshotPath(QStringLiteral("scrolled-editor-my-%1.png")
                                       .arg(QString::fromUtf8(c.what).replace(u' ', u'-'))));
                if (down) {
                    typeToFocus(QStringLiteral("xyz"));
                    EXPECT_EQ(grid->Cells(grid->Col(), grid->Row()), before) << c.what;
                } else {
                    ExpectEditorShownAndFocused(grid, c.what);
                }
                WheelSteps(grid->viewport(), c.axis, -1);
                ASSERT_EQ(bar->value(), 0) << c.what;
                ExpectEditorShownAndFocused(grid, std::string(c.what) + ", scrolled back");
            });
        window->exec();
    }
}

// A mask entry left incomplete in a cell the grid then scrolls under its
// titles is still checked: OK is refused with "Invalid data. Press Escape",
// the cell comes back into view with its editor and the focus, and Esc there
// gives its value back.
TEST_F(RecordForms, AnIncompleteMaskScrolledOutOfViewIsStillChecked) {
    TStringList text, answer;
    text.Append("6");
    const char *rows[][2] = {{"A", "9"}, {"B", "0"}, {"C", "0"},
                             {"D", "0"}, {"E", "0"}, {"F", "0"}};
    for (const auto &row : rows)
        for (const char *entry :
             {row[0], "Поле", "0", "0", row[1], row[1][0] == '9' ? "0000" : "", "", "", "", ""})
            text.Append(Utf8ToAnsiText(entry));
    ASSERT_EQ(PutServerTextFile("10", "VUZ", "Year6.wss", text, answer), 1);
    ClearServerFileCache();
    struct Case {
        const char *what;
        bool table;
        std::vector<const char *> fields;
    };
    const Case cases[] = {
        {"subfield editor", false, {"^Bx^Cy^Dz^Ew^Fv"}},
        {"table input", true, {"^Bx", "^A1202", "^A1203", "^A1204", "^A1205"}},
    };
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        for (const char *field : c.fields)
            AddField(record, 7, -1, field);
        const TStringList before = record;
        TWSSFormMy subfields;
        TTBIFormMy table;
        QDialog *window = c.table ? static_cast<QDialog *>(&table) : &subfields;
        TMyAdvStringGrid *grid = c.table ? table.TBIStringGrid : subfields.WSSStringGrid;
        QPushButton *ok = c.table ? table.OKBitBtn : subfields.OKBitBtn;
        if (c.table)
            prepareTable(table, "Year6.wss", "VUZ", record, 7);
        else
            prepareSubfields(subfields, "Year6.wss", "VUZ", record, 7);
        bool openAfterOk = false;
        QString restored;
        msgbox::resetForTest();
        actWhenReady(
            window, [&] { return QApplication::focusWidget() != nullptr; },
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.what;
                typeToFocus(QStringLiteral("3"));
                ASSERT_TRUE(
                    SizeGridViewport(window, grid, Qt::Vertical,
                                     GridExtent(grid, Qt::Vertical, 2) + grid->rowHeight(1) / 2))
                    << c.what;
                WheelSteps(grid->viewport(), Qt::Vertical);
                ASSERT_TRUE(grid->CellRect(1, 1).intersected(grid->ScrolledArea()).isEmpty())
                    << c.what;
                ok->click();
                openAfterOk = window->isVisible();
                ExpectEditorShownAndFocused(grid, std::string(c.what) + ", refused");
                keyToFocus(Qt::Key_Escape);
                restored = grid->Cells(1, 1);
                ok->click();
            });
        EXPECT_EQ(window->exec(), QDialog::Accepted) << c.what;
        EXPECT_TRUE(openAfterOk) << c.what;
        EXPECT_EQ(restored, QString()) << c.what;
        ASSERT_EQ(msgbox::shown().size(), 1) << c.what;
        EXPECT_EQ(msgbox::shown().front().text, QStringLiteral("Invalid data. Press Escape"));
        EXPECT_EQ(record.Text(), before.Text()) << c.what;
    }
}

// A new occurrence or a row added below the last shows its radio row's first
// code checked; OK at once stores nothing of it. A button clicked makes the
// code the user's, stored as any value typed is.
TEST_F(RecordForms, OkAtOnceOverANewRadioRowStoresNothing) {
    struct Case {
        const char *what;
        bool table, click;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"subfield editor, a new occurrence", false, false, {"^AU^BX"}},
        {"table input, a row added below", true, false, {"^AU^BX"}},
        {"subfield editor, the first code clicked", false, true, {"^AU^BX", "^AU"}},
        {"table input, the first code clicked", true, true, {"^AU^BX", "^AU"}},
    };
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        AddField(record, 910, -1, "^AU^BX");
        TWSSFormMy subfields;
        TTBIFormMy table;
        QDialog *window = c.table ? static_cast<QDialog *>(&table) : &subfields;
        TMyAdvStringGrid *grid = c.table ? table.TBIStringGrid : subfields.WSSStringGrid;
        if (c.table)
            prepareTable(table, "910.wss", "KVCAT", record, 910);
        else
            prepareSubfields(subfields, "910.wss", "KVCAT", record, 910, 2);
        QString shownCode;
        actWhenReady(
            window, [&] { return QApplication::focusWidget() != nullptr; },
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.what;
                if (c.table)
                    keyToFocus(Qt::Key_Down);
                shownCode = grid->Cells(grid->Col(), grid->Row());
                if (c.click) {
                    QWidget *panel = c.table ? table.TBIVarPanel : subfields.WSSVarPanel;
                    auto *first = panel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"));
                    ASSERT_NE(first, nullptr);
                    QTest::mouseClick(first, Qt::LeftButton);
                }
                if (c.table)
                    table.OKBitBtnClick();
                else
                    subfields.OKBitBtnClick();
            });
        EXPECT_EQ(window->exec(), QDialog::Accepted) << c.what;
        EXPECT_EQ(shownCode, QStringLiteral("U")) << c.what;
        EXPECT_EQ(occurrences(record, 910), c.expected) << c.what;
    }
}

// A stored value longer than its mask ("12345" under "9999", which shows
// "1234"), typed over and given back with Esc, is stored whole.
TEST_F(RecordForms, EscOverAValueLongerThanItsMaskKeepsIt) {
    struct Case {
        const char *what;
        bool table;
        TKeyMoves moves;
    };
    const Case cases[] = {
        {"subfield editor",
         false,
         {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}}},
        {"table input",
         true,
         {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}}},
    };
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        AddField(record, 910, -1, "^AU^B1001^112345");
        TWSSFormMy subfields;
        TTBIFormMy table;
        QDialog *window = c.table ? static_cast<QDialog *>(&table) : &subfields;
        if (c.table)
            prepareTable(table, "910.wss", "KVCAT", record, 910);
        else
            prepareSubfields(subfields, "910.wss", "KVCAT", record, 910);
        bool openAfterEsc = false;
        actWhenReady(
            window, [&] { return QApplication::focusWidget() != nullptr; },
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.what;
                keysToFocus(c.moves);
                typeToFocus(QStringLiteral("7"));
                keyToFocus(Qt::Key_Escape);
                openAfterEsc = window->isVisible();
                if (c.table)
                    table.OKBitBtnClick();
                else
                    subfields.OKBitBtnClick();
            });
        window->exec();
        EXPECT_TRUE(openAfterEsc) << c.what;
        EXPECT_EQ(occurrences(record, 910), std::vector<std::string>{"^AU^B1001^112345"}) << c.what;
    }
}

// The tests above on a real X display with a window manager.
TEST(RecordFormsUnderAWindowManager, ScrolledEditorsNewRadioRowsAndEsc) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("RecordForms.TheOnePageDialogsMaskRowTakesEscAndEveryChangeMarksTheRecord:"
                       "RecordForms.AScrolledGridsEditorStaysOverItsShownCell:"
                       "RecordForms.AnIncompleteMaskScrolledOutOfViewIsStillChecked:"
                       "RecordForms.OkAtOnceOverANewRadioRowStoresNothing:"
                       "RecordForms.EscOverAValueLongerThanItsMaskKeepsIt"));
}

} // namespace
