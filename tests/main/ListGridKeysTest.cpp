// Read-only list grids of the smaller main-program windows and typed letters.

#include "controls/MyAdvStringGrid.h"
#include "main/BooksState.h"
#include "main/WorkstationSettings.h"
#include "main/ui/FormComplSch.h"
#include "main/ui/FormLookLog.h"
#include "main/ui/FormMaskLog.h"
#include "main/ui/FormShowTab.h"
#include "main/ui/MaskForm.h"
#include "main/ui/MnuPrivateForm.h"
#include "main/ui/SetPrivateForm.h"
#include "tests/support/KeysToFocus.h"
#include "tests/support/OtherButtonPress.h"
#include "tests/support/TypedLetter.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

// A letter typed in a list grid looks no row up: the row that OK, a double
// click, Delete or the paging then take is the one chosen with the mouse or
// the moving keys.
TEST(ListGridKeys, ATypedLetterMovesNoRow) {
    TBooksState state;
    TMnuPrivateForm names(nullptr);
    TFormShowTab table(state);
    TFormLookLog log(state);
    TFormComplSch refine;
    const struct {
        const char *what;
        TMyAdvStringGrid *grid;
        int column;
    } cases[] = {
        {"unnamed values", names.MnuUnnamedStringGrid, 1},
        {"table view", table.StringGrid1, 1},
        {"log files", log.StringGrid1, 0},
        {"log table", log.StrgTabLink, 1},
        {"refinement dictionary", refine.StrGFiltr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.grid, nullptr);
        ExpectATypedLetterMovesNoRow(c.grid, c.column);
    }
}

// Only the left button chooses: a right or middle press on another row leaves
// the row (and the editor over it) that OK, Apply or the editor then take.
TEST(ListGridKeys, ARightOrMiddlePressMovesNoRow) {
    TBooksState state;
    TMnuPrivateForm names(nullptr);
    TSetPrivateForm settings(state);
    TFormLookLog log(state);
    TFormShowTab table(state);
    TFormComplSch refine;
    const struct {
        const char *what;
        TMyAdvStringGrid *grid;
        int column;
    } cases[] = {
        {"unnamed values", names.MnuUnnamedStringGrid, 1},
        {"personal settings", settings.WSSStringGrid, 1},
        {"unnamed settings", settings.SetUnnamedStringGrid, 1},
        {"log files", log.StringGrid1, 0},
        {"log table", log.StrgTabLink, 1},
        {"table view", table.StringGrid1, 1},
        {"refinement dictionary", refine.StrGFiltr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.grid, nullptr);
        ExpectOtherButtonsMoveNoRow(c.grid, c.column);
    }
    // The refinement's filter rows, as expressions and in words.
    for (QListWidget *rows : {refine.ListBoxFiltr, refine.ListBoxFiltrText}) {
        SCOPED_TRACE(rows->objectName().toStdString());
        rows->clear();
        rows->addItems({QStringLiteral("alpha"), QStringLiteral("bravo")});
        ExpectOtherButtonsMoveNoItem(rows, rows->model()->index(0, 0), rows->model()->index(1, 0));
    }
    // The refinement's list of search types, whose current row Enter takes.
    refine.show();
    QListWidget *types = refine.SearchTypeListBox;
    types->clear();
    types->addItems({QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")});
    types->resize(200, 120);
    SCOPED_TRACE("search types");
    ExpectOtherButtonsMoveNoItem(types, types->model()->index(0, 0), types->model()->index(2, 0));
}

// A title is no row: a left click on a title leaves the row that OK, Delete
// or the record buttons then take.
TEST(ListGridKeys, ATitleClickMovesNoRow) {
    TBooksState state;
    TMnuPrivateForm names(nullptr);
    TFormLookLog log(state);
    const struct {
        const char *what;
        TMyAdvStringGrid *grid;
        int column;
    } cases[] = {
        {"unnamed values", names.MnuUnnamedStringGrid, 1},
        {"log files", log.StringGrid1, 0},
        {"log table", log.StrgTabLink, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMyAdvStringGrid *grid = c.grid;
        for (QWidget *w = grid; w; w = w->parentWidget())
            w->show();
        if (grid->ColCount() <= c.column)
            grid->SetColCount(c.column + 1);
        if (grid->RowCount() < 3)
            grid->SetRowCount(3);
        grid->FocusCell(c.column, 2);
        ASSERT_EQ(grid->Row(), 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->CellRect(c.column, 0).center());
        EXPECT_EQ(grid->Row(), 2);
    }
}

// The filter masks' one value row: a right or middle press on another column
// leaves the current cell, and the value editor over it, in the column chosen,
// so what is typed next goes into that column.
TEST(ListGridKeys, ARightOrMiddlePressMovesNoMaskColumn) {
    const QStringList titles{QStringLiteral("alpha"), QStringLiteral("bravo"),
                             QStringLiteral("charlie")};
    const auto expectEditorStays = [](TMyAdvStringGrid *grid, QLineEdit *editor) {
        ExpectOtherButtonsMoveNoItem(grid, grid->model()->index(1, 0), grid->model()->index(1, 2));
        EXPECT_EQ(editor->parentWidget(), grid->viewport());
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->geometry().topLeft(), grid->CellRect(0, 1).topLeft());
        // A left press on that column still moves them there.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 1).center());
        EXPECT_EQ(grid->Col(), 2);
        EXPECT_EQ(editor->geometry().topLeft(), grid->CellRect(2, 1).topLeft());
    };
    const struct {
        const char *what;
        TMyAdvStringGrid *TMaskForm::*grid;
    } grids[] = {
        {"search mask", &TMaskForm::StrgMask},
        {"transfer mask", &TMaskForm::StrgMask2},
        {"link mask", &TMaskForm::StrgMaskLink},
        {"books mask", &TMaskForm::StrgBooks},
    };
    for (const auto &c : grids) {
        SCOPED_TRACE(c.what);
        TMaskForm mask;
        mask.PrepareGrid(mask.*(c.grid), titles);
        expectEditorStays(mask.*(c.grid), mask.VarEdit);
    }
    SCOPED_TRACE("log mask");
    TFormMaskLog logMask;
    logMask.SetTitles(titles);
    expectEditorStays(logMask.StrgMask, logMask.VarEdit);
}

// The personal settings and the private values' pick list have no default
// button: Enter in a grid (also the second Enter after one that ended the
// typing of a value) or on the page tabs applies or chooses nothing and leaves
// the window open. Enter on a focused button still clicks it.
TEST(ListGridKeys, EnterInTheSettingsWindowsClicksNoButton) {
    TBooksState state;
    // No worksheet to read: the first page stays empty.
    state.Settings.SetText(Key("SetPrivateWSS"), "");
    TSetPrivateForm settings(state);
    TMnuPrivateForm names(settings.SetUnnamedStringGrid);
    // Apply counted rather than sent: no server stands behind these windows.
    QObject::disconnect(settings.ApplyBitBtn, &QPushButton::clicked, &settings, nullptr);
    QSignalSpy applied(settings.ApplyBitBtn, &QPushButton::clicked);
    QSignalSpy chosen(names.OKBitBtn, &QPushButton::clicked);
    const struct {
        const char *what;
        QDialog *window;
        QWidget *focus;
        QString typed;
        int enters;
        bool staysOpen;
    } cases[] = {
        {"private values grid", &settings, settings.SetUnnamedStringGrid, {}, 1, true},
        {"private value typed, Enter twice", &settings, settings.SetUnnamedStringGrid,
         QStringLiteral("a"), 2, true},
        {"page tabs", &settings, settings.PageControl1->tabBar(), {}, 1, true},
        {"settings, Cancel focused", &settings, settings.CancelBitBtn, {}, 1, false},
        {"pick list grid", &names, names.MnuUnnamedStringGrid, {}, 1, true},
        {"pick list, OK focused", &names, names.OKBitBtn, {}, 1, false},
    };
    settings.PageControl1->setCurrentIndex(1);
    // Each window is shown once; the case that closes it comes last.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.window->isVisible()) {
            c.window->show();
            c.window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(c.window, kActiveWaitMs));
        }
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&c] { return c.focus->hasFocus(); }, kActiveWaitMs));
        if (settings.SetUnnamedStringGrid == c.focus)
            settings.SetUnnamedStringGrid->FocusCell(2, 1);
        if (!c.typed.isEmpty())
            typeToFocus(c.typed);
        for (int i = 0; i < c.enters; ++i)
            keyToFocus(Qt::Key_Return);
        EXPECT_EQ(c.window->isVisible(), c.staysOpen);
    }
    EXPECT_EQ(settings.SetUnnamedStringGrid->Cells(2, 1), QStringLiteral("a"));
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(names.result(), 1);
}
