/*
 * Tests the localization helpers on real Qt widget trees. LocalizeControlMy walks a form and its
 * children and replaces any text that is exactly "@N" with line N of a message table. This covers
 * titles, tooltips, placeholders, item views, tabs, menus and tool bars. SetFormPopupMenu makes a
 * menu the form's pop-up, and that menu is then localized in place of the menu bar.
 * SetControlTreeFont sets a font family down a tree. Widgets are created with parents, so the
 * stack-allocated form deletes them.
 */
#include "controls/Localize.h"
#include "common/MessageTable.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Line i of the table reads "msg" followed by i, for i from 0 to 19. A replaced "@N" therefore
// reads back as "msgN", which makes each mapping easy to check.
TMessageTable sampleTable() {
    TStringList lines;
    for (int i = 0; i < 20; ++i)
        lines.Append("msg" + std::to_string(i));
    TMessageTable table;
    table.SetLines(lines);
    return table;
}

} // namespace

TEST(Localize, ReplacesTextsItemsAndTabsThroughTheTree) {
    const TMessageTable table = sampleTable();
    QDialog form;
    form.setWindowTitle("@1");
    auto *label = new QLabel("@2", &form);
    label->setToolTip("@3");
    auto *group = new QGroupBox("@4", &form);
    auto *combo = new QComboBox(group);
    // "@20" is one past the last line, and "@0" names the first line. Both stay unchanged in the
    // expectations below, so only markers 1 to 19 are replaced here.
    combo->addItems({"@5", "plain", "@20", "@0"});
    auto *list = new QListWidget(group);
    list->addItems({"@6", "keep"});
    auto *table2 = new QTableWidget(1, 1, group);
    table2->setHorizontalHeaderLabels({"@7"});
    table2->setItem(0, 0, new QTableWidgetItem("@8"));
    auto *tree = new QTreeWidget(group);
    auto *top = new QTreeWidgetItem(tree, {"@9"});
    auto *sub = new QTreeWidgetItem(top, {"@10"});
    auto *tabs = new QTabWidget(&form);
    // The page starts without a parent; addTab reparents it into the tab widget, so the localizer
    // reaches it through the tree and the form owns it.
    auto *page = new QWidget;
    auto *onPage = new QLineEdit("@11", page);
    onPage->setPlaceholderText("@12");
    tabs->addTab(page, "@13");
    // Plain text is handled line by line: "@14" becomes msg14, "free text" stays, and "@99" lies
    // outside the table, so it stays too.
    auto *memo = new QPlainTextEdit("@14\nfree text\n@99", &form);
    // A marker followed by other characters is left alone, so the whole text must be the marker.
    auto *noLoc = new QLabel("@12abc", &form);

    LocalizeControlMy(&form, table);

    EXPECT_EQ(form.windowTitle(), "msg1");
    EXPECT_EQ(label->text(), "msg2");
    EXPECT_EQ(label->toolTip(), "msg3");
    EXPECT_EQ(group->title(), "msg4");
    EXPECT_EQ(combo->itemText(0), "msg5");
    EXPECT_EQ(combo->itemText(1), "plain");
    EXPECT_EQ(combo->itemText(2), "@20");
    EXPECT_EQ(combo->itemText(3), "@0");
    EXPECT_EQ(list->item(0)->text(), "msg6");
    EXPECT_EQ(list->item(1)->text(), "keep");
    EXPECT_EQ(table2->horizontalHeaderItem(0)->text(), "msg7");
    EXPECT_EQ(table2->item(0, 0)->text(), "msg8");
    EXPECT_EQ(top->text(0), "msg9");
    EXPECT_EQ(sub->text(0), "msg10");
    EXPECT_EQ(onPage->text(), "msg11");
    EXPECT_EQ(onPage->placeholderText(), "msg12");
    EXPECT_EQ(tabs->tabText(0), "msg13");
    EXPECT_EQ(memo->toPlainText(), "msg14\nfree text\n@99");
    EXPECT_EQ(noLoc->text(), "@12abc");
}

TEST(Localize, TheFormsOwnPopupMenuWinsOverItsMenuBar) {
    const TMessageTable table = sampleTable();
    {
        // A context menu parented to the form is not the form's pop-up menu:
        // the menu bar is localized, the context menu is the form's own job.
        QMainWindow window;
        QMenu *file = window.menuBar()->addMenu("@1");
        QAction *open = file->addAction("@2");
        // The menu is parented to the window but never registered as its pop-up, so both the menu
        // bar and this menu keep their usual roles.
        auto *context = new QMenu(&window);
        QAction *copy = context->addAction("@3");
        LocalizeControlMy(&window, table);
        EXPECT_EQ(file->title(), "msg1");
        EXPECT_EQ(open->text(), "msg2");
        EXPECT_EQ(copy->text(), "@3");
        EXPECT_EQ(FormPopupMenu(&window), nullptr);
    }
    {
        // The form's own pop-up menu is localized instead of the menu bar, and
        // opens where the form is right-clicked.
        QMainWindow window;
        QMenu *file = window.menuBar()->addMenu("@1");
        QAction *open = file->addAction("@2");
        // The menu is created without a parent; the check after SetFormPopupMenu shows it is
        // reparented to the window, which then owns and deletes it.
        auto *popup = new QMenu;
        QAction *copy = popup->addAction("@3");
        QMenu *more = popup->addMenu("@4");
        QAction *deep = more->addAction("@5");
        SetFormPopupMenu(&window, popup);
        EXPECT_EQ(FormPopupMenu(&window), popup);
        EXPECT_EQ(popup->parent(), &window);
        LocalizeControlMy(&window, table);
        EXPECT_EQ(copy->text(), "msg3");
        EXPECT_EQ(more->title(), "msg4");
        EXPECT_EQ(deep->text(), "msg5");
        EXPECT_EQ(file->title(), "@1");
        EXPECT_EQ(open->text(), "@2");
        window.show();
        // The signal is emitted by hand on the shown window, and the check that follows proves the
        // pop-up is connected to the window's context-menu request.
        emit window.customContextMenuRequested(QPoint(5, 5));
        EXPECT_TRUE(popup->isVisible());
        popup->hide();
    }
    {
        QMainWindow window;
        // A menu bar menu whose parent is the window is not a pop-up menu.
        auto *file = new QMenu("@1", &window);
        window.menuBar()->addMenu(file);
        QAction *open = file->addAction("@2");
        // Tool bar titles are localized, and so are the text and tooltip of each tool bar action.
        QToolBar *bar = window.addToolBar("@6");
        QAction *tool = bar->addAction("@7");
        tool->setToolTip("@8");
        LocalizeControlMy(&window, table);
        EXPECT_EQ(file->title(), "msg1");
        EXPECT_EQ(open->text(), "msg2");
        EXPECT_EQ(bar->windowTitle(), "msg6");
        EXPECT_EQ(tool->text(), "msg7");
        EXPECT_EQ(tool->toolTip(), "msg8");
    }
}

TEST(Localize, TreeFontSparesWingdingsButtons) {
    QDialog form;
    auto *panel = new QFrame(&form);
    auto *label = new QLabel("x", panel);
    auto *button = new QPushButton("ok", panel);
    auto *symbols = new QPushButton("J", panel);
    // The button's own symbol font must survive the tree-wide font change below.
    symbols->setFont(QFont("Wingdings", 10));
    auto *edit = new QLineEdit(&form);

    SetControlTreeFont(&form, "DejaVu Serif", 204);

    EXPECT_EQ(panel->font().family(), "DejaVu Serif");
    EXPECT_EQ(label->font().family(), "DejaVu Serif");
    EXPECT_EQ(button->font().family(), "DejaVu Serif");
    EXPECT_EQ(edit->font().family(), "DejaVu Serif");
    EXPECT_EQ(symbols->font().family(), "Wingdings");

    // Only the point size changes here; the family set by SetControlTreeFont is kept.
    SetControlFontSize(edit, 12);
    EXPECT_EQ(edit->font().pointSize(), 12);
    EXPECT_EQ(edit->font().family(), "DejaVu Serif");
}
