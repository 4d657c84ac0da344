#include "controls/HintHelpers.h"
#include "common/ClientConfig.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextEscapes.h"
#include "controls/ComboDropDownList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "tests/support/DoubleClicks.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The main window's link table: 10 columns, the objects of column 8 naming
// each row's database.
class GridHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid = new TMyAdvStringGrid(&form);
        grid->setObjectName("StrgTabLink");
        grid->SetColCount(10);
        grid->SetRowCount(4);
        for (int c = 0; c < 10; ++c)
            grid->setColumnWidth(c, 60);
        form.resize(400, 200);
        grid->resize(400, 200);
        form.show();
    }
    QPoint centre(int column, int row) { return grid->CellRect(column, row).center(); }
    QString hintAt(int column, int row) {
        const QPoint p = centre(column, row);
        ShowClippedTextHint(grid, p.x(), p.y(), &form);
        return grid->toolTip();
    }

    QWidget form;
    TMyAdvStringGrid *grid = nullptr;
};

TEST_F(GridHintTest, WholeTextOfClippedCellsOnly) {
    grid->SetCellText(0, 1, "ok");
    const QString longText = "Информационные технологии в управлении библиотекой";
    grid->SetCellText(1, 1, longText);
    EXPECT_EQ(hintAt(0, 1), "");
    EXPECT_EQ(hintAt(1, 1), longText);
    EXPECT_EQ(hintAt(0, 1), ""); // fits again: the hint is emptied

    // Below the last row no cell is under the mouse: the clipped cell's text
    // does not stay as the hint of the empty area.
    EXPECT_EQ(hintAt(1, 1), longText);
    const QRect last = grid->CellRect(1, grid->RowCount() - 1);
    const QPoint below(last.center().x(), last.bottom() + 20);
    ASSERT_LT(below.y(), grid->viewport()->height());
    ShowClippedTextHint(grid, below.x(), below.y(), &form);
    EXPECT_EQ(grid->toolTip(), "");

    // A narrow text in a cell that runs past the grid's right edge keeps its hint.
    grid->setColumnWidth(5, 200);
    grid->SetCellText(5, 2, "x");
    const QRect cell = grid->CellRect(5, 2);
    ASSERT_GT(cell.left() + 200, grid->viewport()->width());
    const QPoint p(cell.left() + 5, cell.center().y());
    ShowClippedTextHint(grid, p.x(), p.y(), &form);
    EXPECT_EQ(grid->toolTip(), "x");
}

TEST_F(GridHintTest, DatabaseNamesOfLinkRows) {
    const TLinkDbNames names{"KVCAT", {"IBIS", "ELIB"}};
    struct Case {
        int object;
        const char *hint;
    } cases[] = {
        {0, "База данных KVCAT"}, {1, "База данных IBIS"}, {2, "База данных ELIB"}, {3, ""}};
    for (const Case &c : cases) {
        grid->SetObject(8, 2, c.object);
        const QPoint p = centre(0, 2);
        ShowDbNameHint(grid, p.x(), p.y(), names);
        EXPECT_EQ(grid->toolTip(), QString(c.hint)) << c.object;
    }

    grid->SetCellText(5, 3, "RDR");
    QPoint p = centre(2, 3);
    ShowDbNameHintBrief(grid, p.x(), p.y());
    EXPECT_EQ(grid->toolTip(), "База данных RDR");
    grid->setToolTip("kept");
    p = centre(6, 3); // beyond column 5: nothing changes
    ShowDbNameHintBrief(grid, p.x(), p.y());
    EXPECT_EQ(grid->toolTip(), "kept");
}

TEST(ClippedTextHint, EditsListsAndTrees) {
    QWidget form;
    auto *edit = new QLineEdit(&form);
    edit->resize(80, 24);
    auto *list = new QListWidget(&form);
    list->resize(120, 100);
    list->addItems({"VUZ", "Электронный каталог учебной и научной литературы"});
    auto *tree = new QTreeWidget(&form);
    tree->resize(120, 100);
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Кафедра"}));
    form.show();

    edit->setText("short");
    ShowClippedTextHint(edit, 1, 1, &form);
    EXPECT_EQ(edit->toolTip(), "");
    edit->setText("a much longer filter text than fits");
    ShowClippedTextHint(edit, 1, 1, &form);
    EXPECT_EQ(edit->toolTip(), edit->text());

    const QPoint second = list->visualItemRect(list->item(1)).center();
    ShowClippedTextHint(list, second.x(), second.y(), &form);
    EXPECT_EQ(list->toolTip(), list->item(1)->text());
    const QPoint first = list->visualItemRect(list->item(0)).center();
    ShowClippedTextHint(list, first.x(), first.y(), &form);
    EXPECT_EQ(list->toolTip(), "");

    tree->setToolTip("kept");
    ShowClippedTextHint(tree, 5, 90, &form); // no node there: nothing is done
    EXPECT_EQ(tree->toolTip(), "kept");
}

// The main window's combo boxes with the shared replacement list.
class ComboListTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.resize(400, 600);
        combo = new QComboBox(&form);
        combo->setObjectName("ComboBoxDbName1");
        for (int i = 0; i < 30; ++i)
            combo->addItem(QString("База %1").arg(i));
        combo->setMaxVisibleItems(8);
        combo->setGeometry(10, 10, 150, 24);
        panel = new QWidget(&form);
        panel->setObjectName("VarPanel");
        panel->setGeometry(200, 100, 100, 100); // clear of the combo, hidden until the list shows
        panel->hide();
        list = new QListWidget(&form);
        list->setObjectName("VarListBox");
        timer = new QTimer(&form);
        replacement = new TComboDropDownList(list, panel, timer, &form);
        replacement->Attach(combo);
        form.show();
    }
    void dropDown() {
        QTest::mouseClick(combo, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return list->isVisible(); }));
    }

    QWidget form;
    QComboBox *combo = nullptr;
    QWidget *panel = nullptr;
    QListWidget *list = nullptr;
    QTimer *timer = nullptr;
    TComboDropDownList *replacement = nullptr;
};

TEST_F(ComboListTest, ListBelowTheComboEightItemsHighEnterChooses) {
    combo->setCurrentIndex(4);
    QComboBox *dropped = nullptr;
    replacement->OnDropDown = [&](QComboBox *c) { dropped = c; };
    ASSERT_NO_FATAL_FAILURE(dropDown());
    EXPECT_EQ(dropped, combo);
    EXPECT_FALSE(combo->view()->isVisible()); // the combo's own list never opens
    EXPECT_EQ(list->count(), 30);
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(list->x(), combo->x());
    EXPECT_EQ(list->width(), combo->width());
    EXPECT_EQ(list->y(), combo->geometry().bottom() + 1);
    const int itemHeight = list->visualItemRect(list->item(0)).height();
    EXPECT_GE(list->viewport()->height(), 8 * itemHeight);
    EXPECT_LT(list->viewport()->height(), 9 * itemHeight);

    QSignalSpy chosen(combo, &QComboBox::activated);
    list->setCurrentRow(7);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentIndex(), 7);
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(ComboListTest, AboveNearTheBottomEscapeKeepsTheChoice) {
    combo->move(10, 560);
    combo->setCurrentIndex(2);
    ASSERT_NO_FATAL_FAILURE(dropDown());
    EXPECT_EQ(list->geometry().bottom() + 1, combo->y());
    list->setCurrentRow(9);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentIndex(), 2);

    // A click in the list chooses the item under the mouse.
    ASSERT_NO_FATAL_FAILURE(dropDown());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(list->currentRow() + 1)).center());
    EXPECT_EQ(combo->currentIndex(), 3);
}

// Only a left press chooses in the list: a right or middle press, or such a
// double click, on another item leaves the current item as it was, and Enter
// gives the combo that item.
TEST_F(ComboListTest, OnlyALeftPressMovesTheListsCurrentItem) {
    combo->setCurrentIndex(2);
    ASSERT_NO_FATAL_FAILURE(dropDown());
    ASSERT_EQ(list->currentRow(), 2);
    const QPoint other = list->visualItemRect(list->item(5)).center();
    const struct {
        const char *name;
        Qt::MouseButton button;
        bool asDoubleClick;
    } cases[] = {
        {"right press", Qt::RightButton, false},
        {"middle press", Qt::MiddleButton, false},
        {"right double click", Qt::RightButton, true},
        {"middle double click", Qt::MiddleButton, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asDoubleClick)
            DoubleClickAt(list->viewport(), other, c.button);
        else
            QTest::mouseClick(list->viewport(), c.button, {}, other);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->currentRow(), 2);
    }
    QSignalSpy chosen(combo, &QComboBox::activated);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(chosen.count(), 1);
}

// Every click on the combo, through the window as a user's: a left click on
// the open list or a left double click keeps the list up (filled anew, never
// hidden for a moment) and the combo's own list shut; a double click of
// another button opens neither.
TEST_F(ComboListTest, ClicksOnTheComboNeverOpenItsOwnList) {
    struct HideCount : QObject {
        int hides = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            hides += event->type() == QEvent::Hide;
            return false;
        }
    } counter;
    list->installEventFilter(&counter);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    const struct {
        const char *name;
        Qt::MouseButton button;
        bool asDoubleClick;
        bool opens;
    } cases[] = {
        {"left double click", Qt::LeftButton, true, true},
        {"left click on the open list", Qt::LeftButton, false, true},
        {"right double click", Qt::RightButton, true, false},
        {"middle double click", Qt::MiddleButton, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool openedByFirstClick = false;
        TwoClicksThroughWindow(combo, c.button, c.asDoubleClick, [&] {
            openedByFirstClick =
                QTest::qWaitFor([this] { return list->isVisible(); }, c.opens ? 5000 : 100);
            counter.hides = 0;
        });
        EXPECT_EQ(openedByFirstClick, c.opens);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !timer->isActive(); }));
        QTest::qWait(20);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(list->isVisible(), c.opens);
        if (c.opens) {
            EXPECT_EQ(counter.hides, 0);
            EXPECT_TRUE(list->hasFocus());
        }
        combo->hidePopup();
        QTest::keyClick(list, Qt::Key_Escape);
    }
}

// The first click on an item chooses it and hides the list: the second click
// of a double click, which then lands on the widget that lay under the list,
// must not act there as a double click. A plain second click reaches it as a
// click, and a later double click on it is its own.
TEST_F(ComboListTest, DoubleClickOnAnItemReachesNothingUnderTheList) {
    struct Below : QWidget {
        using QWidget::QWidget;
        int presses = 0;
        int doubleClicks = 0;
        void mousePressEvent(QMouseEvent *) override { ++presses; }
        void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
    };
    auto *below = new Below(&form);
    below->setGeometry(0, 40, 190, 300); // where the list opens, under it
    below->show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    const struct {
        const char *name;
        bool asDoubleClick;
        int presses;
    } cases[] = {
        {"double click", true, 0},
        {"two clicks", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        combo->setCurrentIndex(0);
        below->presses = below->doubleClicks = 0;
        ASSERT_NO_FATAL_FAILURE(dropDown());
        QSignalSpy chosen(combo, &QComboBox::activated);
        const int underMouse = list->indexAt(list->viewport()->rect().center()).row();
        ASSERT_GT(underMouse, 0);
        TwoClicksThroughWindow(list->viewport(), Qt::LeftButton, c.asDoubleClick, [] {});
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(combo->currentIndex(), underMouse);
        EXPECT_EQ(chosen.count(), 1);
        EXPECT_EQ(below->doubleClicks, 0);
        EXPECT_EQ(below->presses, c.presses);
    }

    TwoClicksThroughWindow(below, Qt::LeftButton, true, [] {});
    EXPECT_EQ(below->doubleClicks, 1);
}

// A right click on the list's scroll bar opens the scroll bar's own menu over
// the list: the list stays up while the menu is up, the menu's command scrolls
// it, and it stays up after; a click elsewhere then hides it.
TEST_F(ComboListTest, ScrollBarMenuKeepsTheListUp) {
    auto *elsewhere = new QLineEdit(&form);
    elsewhere->setGeometry(200, 10, 150, 24); // clear of the list
    elsewhere->show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_NO_FATAL_FAILURE(dropDown());
    ASSERT_TRUE(list->hasFocus());
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->value(), 0);

    QWindow *window = form.windowHandle();
    const auto sendThroughWindow = [window](QWidget *widget, Qt::MouseButton button,
                                            QEvent::Type type, Qt::MouseButtons state) {
        const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), state, button, type, {},
                            QTest::lastMouseTimestamp);
    };
    bool menuShown = false;
    bool listUpWithMenu = false;
    // The menu runs its own loop inside the right press; this looks at it
    // and picks its "Bottom".
    QTimer::singleShot(0, &form, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] {
            return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr;
        }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        menuShown = true;
        QTest::qWait(20);
        listUpWithMenu = list->isVisible() && panel->isVisible();
        QAction *bottom = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QScrollBar::tr("Bottom"))
                bottom = action;
        if (!bottom) {
            menu->close();
            return;
        }
        menu->setActiveAction(bottom);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    sendThroughWindow(bar, Qt::RightButton, QEvent::MouseButtonPress, Qt::RightButton);
    sendThroughWindow(bar, Qt::RightButton, QEvent::MouseButtonRelease, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(listUpWithMenu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(bar->value(), bar->maximum());

    sendThroughWindow(elsewhere, Qt::LeftButton, QEvent::MouseButtonPress, Qt::LeftButton);
    sendThroughWindow(elsewhere, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(elsewhere->hasFocus());
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(panel->isVisible());
}

TEST(WindowHelpers, PasteTextAtTheCaretAndPictureAsEncodedFile) {
    QTemporaryDir dir;
    WorkstationIni().WriteString("Main", "Workdir", dir.path().toStdString());
    QTextEdit edit;
    edit.setPlainText("ab");
    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    edit.setTextCursor(c);
    QApplication::clipboard()->setText("XY");
    PasteClipboardToRichEdit(&edit);
    EXPECT_EQ(edit.toPlainText(), "aXYb");

    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    PasteClipboardToRichEdit(&edit);
    QFile file(dir.filePath("@KVORN_12_.BMP"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(edit.toPlainText().toStdString(),
              UrlEncodeText(std::string_view(bytes.constData(), bytes.size())));
    QApplication::clipboard()->clear();
    resetClientConfigurationForTest();
}

// Both paste helpers take the clipboard text as a one-line edit does: up to
// its first line break, whichever of CR and LF it is; a text that begins with
// one pastes nothing.
TEST(WindowHelpers, PastedTextStopsAtTheFirstLineBreak) {
    const struct {
        const char *clipboard;
        const char *pasted; // into "ab" at the caret after "a"
    } cases[] = {
        {"one\r\ntwo", "aoneb"}, {"one\ntwo\nthree", "aoneb"}, {"one\rtwo", "aoneb"},
        {"\r\ntwo", "ab"},       {"one two", "aone twob"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clipboard);
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        QTextEdit rich;
        rich.setPlainText("ab");
        QTextCursor caret = rich.textCursor();
        caret.setPosition(1);
        rich.setTextCursor(caret);
        PasteClipboardToRichEdit(&rich);
        EXPECT_EQ(rich.toPlainText(), QString::fromUtf8(c.pasted));

        QLineEdit line("ab");
        line.setCursorPosition(1);
        PasteClipboardToLineEdit(&line);
        EXPECT_EQ(line.text(), QString::fromUtf8(c.pasted));
    }
    QApplication::clipboard()->clear();
}

TEST(WindowHelpers, DeferredBrowserResetWarnsWhenBusy) {
    TStringList lines;
    for (int i = 0; i < 140; ++i)
        lines.Append("m");
    lines.Put(138, "\xc2\xed\xe8\xec\xe0\xed\xe8\xe5"); // "Внимание"
    MessageTable().SetLines(lines);
    msgbox::resetForTest();

    QTimer timer;
    TDeferredBrowserReset reset(&timer);
    QObject browser;
    browser.setObjectName("WebBrowser1");
    QStringList pages;
    bool busy = true;
    reset.Start({&browser, [&] { return busy; }, [&](const QString &url) { pages << url; }});
    EXPECT_TRUE(pages.isEmpty()); // not within the event that asked for it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.isEmpty(); }));
    EXPECT_EQ(pages, QStringList{"about:blank#"});
    EXPECT_FALSE(timer.isActive());
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, "WebBrowser1 - занят");
    EXPECT_EQ(msgbox::shown()[0].caption, "Внимание");
    EXPECT_EQ(msgbox::shown()[0].icon, msgbox::Warning);

    busy = false;
    reset.Start({&browser, [&] { return busy; }, [&](const QString &url) { pages << url; }});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.size() >= 2; }));
    EXPECT_EQ(pages.size(), 2);
    EXPECT_EQ(msgbox::shown().size(), 1);

    // A browser gone before the tick is left alone.
    auto gone = std::make_unique<QObject>();
    reset.Start({gone.get(), [] { return true; }, [&](const QString &url) { pages << url; }});
    gone.reset();
    QTest::qWait(50);
    EXPECT_EQ(pages.size(), 2);
    resetMessageTableForTest();
    msgbox::resetForTest();
}

TEST(WindowHelpers, ModalShowingRemembersTheCaller) {
    QWidget caller;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, &QDialog::accept);
    EXPECT_EQ(ShowFormModal(&dialog, &caller), QDialog::Accepted);
    EXPECT_EQ(CallingForm.data(), &caller);
    EXPECT_FALSE(IsRequestInProgressMy()); // no request window, no request
}

TEST(WindowHelpers, LinkPaneLayouts) {
    QWidget pane;
    pane.resize(600, 40);
    auto *findKey = new QLineEdit(&pane);
    findKey->setGeometry(40, 3, 100, 22);
    auto *total = new QLabel(&pane);
    total->setGeometry(0, 2, 10, 20);
    auto *toolBar = new QWidget(&pane);
    toolBar->setGeometry(500, 0, 100, 30);
    LayoutPanelLinkBottom(total, findKey, toolBar);
    EXPECT_EQ(total->x(), 141);
    EXPECT_EQ(total->geometry().right(), 498);

    auto *label = new QLabel("Ключ", &pane);
    label->resize(30, 16);
    LayoutPanelLinkKey(label, findKey);
    EXPECT_EQ(label->pos(), QPoint(2, 4));
    EXPECT_EQ(findKey->pos(), QPoint(37, 3));

    QWidget bar;
    bar.resize(501, 20);
    QList<QWidget *> panels;
    for (int w : {50, 60, 70, 0, 0, 80}) {
        panels << new QWidget(&bar);
        panels.back()->resize(w, 20);
    }
    LayoutStatusBarLink(&bar, panels);
    EXPECT_EQ(panels[3]->width(), 120); // (501 - 260) / 2, rounded toward zero
    EXPECT_EQ(panels[4]->width(), 120);
}

} // namespace
