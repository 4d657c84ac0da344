#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "controls/MyAdvStringGrid.h"
#include "pickers/PickerLists.h"
#include "pickers/ui/MultiMnuForm.h"
#include "pickers/ui/MultiTrmForm.h"
#include "pickers/ui/MultiTreForm.h"
#include "pickers/ui/UpMnuForm.h"
#include "pickers/ui/ValuePickers.h"
#include "tests/pickers/PickerFixture.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/TitleRowLook.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

TEST(PickerLists, UntickingLowersThePositionsAbove) {
    TStringList values;
    values.AddObject("X", 0);
    values.AddObject("Y", 1);
    values.AddObject("Z", 2);
    EXPECT_TRUE(RemoveValueAtPosition(values, 1));
    ASSERT_EQ(values.Count(), 2);
    EXPECT_EQ(values[1], "Z");
    EXPECT_EQ(values.Objects(0), 0);
    EXPECT_EQ(values.Objects(1), 1);
    EXPECT_FALSE(RemoveValueAtPosition(values, 5));
}

TEST(PickerLists, TreeParameterGivesFolderAndSeparator) {
    struct Case {
        const char *parameter, *pathCode, *name, *separator;
    } cases[] = {
        {"tree1", "10", "tree1", ""},
        {"tree1\\SYS", "0", "tree1", ""},
        {"tree1\\sys\\ -", "0", "tree1", " -"},
        {"tree1\\\\ - ", "10", "tree1", " - "},
    };
    for (const Case &c : cases) {
        const TTreeParameter tree = ParseMultiTreeParameter("VUZ", c.parameter);
        EXPECT_EQ(tree.PathCode, c.pathCode) << c.parameter;
        EXPECT_EQ(tree.Name, c.name) << c.parameter;
        EXPECT_EQ(tree.Separator, c.separator) << c.parameter;
    }
}

class MultiMenu : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        // Menus are read as the worksheet names them: "m1" is not "m1.mnu".
        putFile("10", "VUZ", "m1",
                {"A", "Альфа", "C", "Гамма", "B", "Бета", "*****", "D", "после конца"});
        putFile("10", "VUZ", "m1.mnu", {"X", "не тот"});
        form_ = std::make_unique<TMultiMnuForm>();
        MultiMnuForm = form_.get();
    }
    void TearDown() override {
        MultiMnuForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    // Shows the form without a modal loop and waits for its rows.
    void showMenu(const std::string &parameter, const std::string &format = {}, int rows = 3) {
        form_->InputMode = 1;
        form_->InputParam = parameter;
        form_->ResultFormat = format;
        form_->SelectedValues.Clear();
        form_->MNUStringGrid->SetRowCount(2);
        form_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->MNUStringGrid->RowCount() == rows + 1; }));
    }
    int rowOf(const char *code) {
        for (int r = 1; r < form_->MNUStringGrid->RowCount(); ++r)
            if (form_->MNUStringGrid->Cells(1, r) == QLatin1String(code))
                return r;
        return -1;
    }
    void tick(std::initializer_list<const char *> codes) {
        for (const char *code : codes)
            form_->ToggleRow(rowOf(code));
    }

    std::unique_ptr<TMultiMnuForm> form_;
};

TEST_F(MultiMenu, TicksJoinByEveryRuleAndTheOpenerCopiesThem) {
    {
        struct Case {
            std::string format;
            std::vector<std::string> expected;
        } cases[] = {
            {"", {"A", "C", "B"}},    {"R; ", {"A; C; B"}}, {"Dx|y", {"xAyxCyxBy"}},
            {"L^abc", {"^aA^bC^cB"}}, {"L^ab", {"^aA^bC"}},
        };
        for (const Case &c : cases) {
            showMenu("m1", c.format);
            EXPECT_EQ(form_->InputParam, "m1");
            tick({"A", "C", "B"});
            form_->OKBitBtnClick();
            EXPECT_EQ(form_->result(), QDialog::Accepted) << c.format;
            std::vector<std::string> got;
            for (int i = 0; i < form_->SelectedValues.Count(); ++i)
                got.push_back(form_->SelectedValues[i]);
            EXPECT_EQ(got, c.expected) << c.format;
            form_->hide();
            form_->MNUStringGrid->SetRowCount(2);
        }
    }
    {
        RegisterValuePickers();
        TPickerCall call;
        call.InputMode = 1;
        call.InputParam = "m1";
        call.ResultFormat = "R, ";
        DriveModal(
            form_.get(), [&] { return form_->MNUStringGrid->RowCount() == 4; },
            [&] {
                tick({"B", "A"});
                form_->OKBitBtn->click();
            });
        EXPECT_EQ(OpenPicker(TPickerKind::MultiMenu, call, nullptr), 1);
        EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"B, A"});

        call.InputParam = "m1";
        DriveModal(
            form_.get(), [&] { return form_->MNUStringGrid->RowCount() == 4; },
            [&] {
                tick({"C"});
                form_->CancelBitBtn->click();
            });
        EXPECT_EQ(OpenPicker(TPickerKind::MultiMenu, call, nullptr), 0);
        EXPECT_TRUE(call.SelectedValues.empty());
    }
}

TEST_F(MultiMenu, TickingSortingAndAnEmptyMenu) {
    {
        showMenu("m1");
        // The tick column is titled by a picture.
        EXPECT_TRUE(DrawnOnBackground(TitleCellImage(form_->MNUStringGrid, 0)));
        form_->setResult(-1);
        form_->OKBitBtnClick();
        EXPECT_EQ(form_->result(), -1);
        tick({"A", "C", "A", "A"});
        // A double click on a tick toggles it twice, on a code or text once.
        DoubleClickCell(form_->MNUStringGrid, rowOf("B"), 0);
        EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("B")), "0");
        DoubleClickCell(form_->MNUStringGrid, rowOf("B"), 2);
        EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("B")), "1");
        DoubleClickCell(form_->MNUStringGrid, rowOf("B"), 1);
        EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("B")), "0");
        // Only the left button ticks: other buttons' clicks and double clicks
        // leave the row as it was.
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
            for (const int column : {0, 2}) {
                DoubleClickCell(form_->MNUStringGrid, rowOf("B"), column, button);
                EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("B")), "0") << button << column;
            }
        SaveScreenshot(form_.get(), "picker-menu.png");
        ASSERT_EQ(form_->SelectedValues.Count(), 2);
        EXPECT_EQ(form_->SelectedValues[0], "C");
        EXPECT_EQ(form_->SelectedValues[1], "A");
        // Insert in the grid toggles the current row.
        form_->MNUStringGrid->FocusCell(1, rowOf("B"));
        QTest::keyClick(form_->MNUStringGrid, Qt::Key_Insert);
        EXPECT_EQ(form_->SelectedValues.Count(), 3);
        EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("B")), "1");
        // The chosen-codes window unticks two selected codes at once.
        form_->SelectForm->FormShow();
        form_->SelectForm->MNUSelectListBox->item(0)->setSelected(true);
        form_->SelectForm->MNUSelectListBox->item(2)->setSelected(true);
        form_->SelectForm->DeleteBitBtnClick();
        ASSERT_EQ(form_->SelectedValues.Count(), 1);
        EXPECT_EQ(form_->SelectedValues[0], "A");
        EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("C")), "0");
        EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("B")), "0");
        EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(1)"));
        EXPECT_EQ(form_->SelectForm->MNUSelectListBox->count(), 1);
        // Hints only for what does not fit: a text in a narrow column, not a
        // code that shows whole in the list.
        QListWidget *chosen = form_->SelectForm->MNUSelectListBox;
        form_->SelectForm->show();
        EXPECT_EQ(HintAt(chosen, chosen->model()->index(0, 0)), QString());
        EXPECT_EQ(chosen->item(0)->toolTip(), QString());
        form_->SelectForm->hide();
        form_->MNUStringGrid->setColumnWidth(2, 10);
        EXPECT_EQ(HintOverCell(form_->MNUStringGrid, rowOf("C"), 2), QStringLiteral("Гамма"));
    }
    form_->hide();
    {
        showMenu("m1\\\\2");
        EXPECT_EQ(form_->KeyColumn(), 2);
        EXPECT_TRUE(form_->KeyEdit->isVisibleTo(form_.get()));
        // The key column's title is red.
        const auto titleRed = [this](int column) {
            return form_->MNUStringGrid->CellItem(column, 0)->foreground().color() ==
                   QColor(Qt::red);
        };
        EXPECT_TRUE(titleRed(2));
        EXPECT_FALSE(titleRed(1));
        SaveScreenshot(form_.get(), "picker-menu-key-column.png");
        // Rows in the order of the texts: Альфа, Бета, Гамма.
        EXPECT_EQ(form_->MNUStringGrid->Cells(1, 1), "A");
        EXPECT_EQ(form_->MNUStringGrid->Cells(1, 2), "B");
        EXPECT_EQ(form_->MNUStringGrid->Cells(1, 3), "C");
        form_->KeyEdit->setText(QStringLiteral("бе"));
        QTest::keyClick(form_->KeyEdit, Qt::Key_F7); // the search edit's hot key
        EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("БЕ"));
        EXPECT_EQ(form_->MNUStringGrid->Row(), 2);
        form_->KeyEdit->setText(QStringLiteral("Я"));
        EXPECT_EQ(form_->MNUStringGrid->Row(), 3);
        // The code column's header makes the codes the key.
        form_->ToggleRow(3);
        form_->SortByColumn(1);
        EXPECT_EQ(form_->KeyColumn(), 1);
        EXPECT_TRUE(titleRed(1));
        EXPECT_FALSE(titleRed(2));
        EXPECT_EQ(form_->MNUStringGrid->Cells(1, 3), "C");
        EXPECT_EQ(form_->MNUStringGrid->Cells(0, 3), "1");
        form_->KeyEdit->setText(QStringLiteral("b"));
        EXPECT_EQ(form_->MNUStringGrid->Row(), 2);
    }
    form_->hide();
    {
        // An empty menu after the sorted one (a code still ticked there)
        // leaves nothing of it to tick: one empty row, no search edit, OK
        // keeps the picker open.
        putFile("10", "VUZ", "short", {"A", "*****"});
        form_->InputMode = 1;
        form_->InputParam = "short";
        form_->SelectedValues.Clear();
        form_->show();
        ASSERT_TRUE(QTest::qWaitFor([] { return !msgbox::shown().isEmpty(); }));
        EXPECT_EQ(msgbox::shown().last().text, QStringLiteral("Пустой справочник"));
        TMyAdvStringGrid *grid = form_->MNUStringGrid;
        ASSERT_EQ(grid->RowCount(), 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(grid->Cells(c, 1), QString()) << c;
        EXPECT_EQ(form_->KeyColumn(), 0);
        EXPECT_FALSE(form_->KeyEdit->isVisibleTo(form_.get()));
        EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(0)"));
        form_->ToggleRow(1);
        grid->FocusCell(1, 1);
        QTest::keyClick(grid, Qt::Key_Insert);
        DoubleClickCell(grid, 1, 2);
        EXPECT_EQ(form_->SelectedValues.Count(), 0);
        EXPECT_EQ(grid->Cells(0, 1), QString());
        form_->setResult(-1);
        form_->OKBitBtnClick();
        EXPECT_EQ(form_->result(), -1);
        EXPECT_EQ(form_->SelectedValues.Count(), 0);
    }
}

// The current row is the one chosen with the left button or the moving keys:
// a letter typed in the grid without a search edit looks no row up, and
// other buttons' presses move nothing, so Insert ticks the chosen row.
TEST_F(MultiMenu, TheRowMovesOnlyOnALeftPressAndInsertTicksIt) {
    showMenu("m1");
    TMyAdvStringGrid *grid = form_->MNUStringGrid;
    ASSERT_FALSE(form_->KeyEdit->isVisibleTo(form_.get()));
    const QPoint last = grid->visualRect(grid->model()->index(3, 2)).center();
    struct Case {
        const char *what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a typed code", [&] { QTest::keyClicks(grid, QStringLiteral("B")); }},
        {"a right press", [&] { QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, last); }},
        {"a middle press",
         [&] { QTest::mouseClick(grid->viewport(), Qt::MiddleButton, {}, last); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid->FocusCell(1, 1);
        c.act();
        EXPECT_EQ(grid->Row(), 1);
    }
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(form_->SelectedValues.Text(), "A\r\n");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, last);
    EXPECT_EQ(grid->Row(), 3);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(form_->SelectedValues.Text(), "A\r\nB\r\n");
}

// A title is no row: a left click on any title cell (with a search column
// also the other data column's title, which re-sorts the rows) leaves the
// current row where it was, so Insert ticks that row, in the menu picker and
// in the dictionary picker alike.
TEST_F(MultiMenu, ATitleClickKeepsTheRowThatInsertTicks) {
    auto terms = std::make_unique<TMultiTrmForm>();
    MultiTrmForm = terms.get();
    terms->resize(485, 700);
    const auto showTerms = [&] {
        terms->InputParam = "tez,T=";
        terms->SelectedValues.Clear();
        terms->ChosenTerms.Clear();
        // Emptied here, so the wait below sees this showing's first page.
        terms->TRMStringGrid->SetCellText(1, 1, QString());
        terms->TRMStringGrid->SetCellText(2, 1, QString());
        terms->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !terms->TRMStringGrid->Cells(2, 1).isEmpty(); }));
        EXPECT_FALSE(terms->TRMStringGrid->Cells(2, 2).isEmpty());
        return terms->TRMStringGrid;
    };
    const auto ticked = [](const TStringList &list) {
        return list.Count() == 1 ? QString::fromStdString(list[0]) : QString();
    };
    struct Case {
        const char *what;
        std::function<TMyAdvStringGrid *()> show;
        int title;
        int keyColumn; // the column that names the row
        std::function<QString()> ticked;
        int searchColumn = -1; // the menu's search column after the click
    };
    const auto menu = [this](const std::string &parameter) {
        return [this, parameter] {
            showMenu(parameter);
            return form_->MNUStringGrid;
        };
    };
    const auto menuTicked = [&] { return ticked(form_->SelectedValues); };
    const auto termTicked = [&] { return ticked(terms->ChosenTerms); };
    const Case cases[] = {
        {"menu, the tick title", menu("m1"), 0, 1, menuTicked, 0},
        {"menu, the code title", menu("m1"), 1, 1, menuTicked, 0},
        {"menu, the text title", menu("m1"), 2, 1, menuTicked, 0},
        {"menu with a search column, the code title re-sorts", menu("m1\\\\2"), 1, 1,
         menuTicked, 1},
        {"menu with a search column, its own title", menu("m1\\\\2"), 2, 1, menuTicked, 2},
        {"dictionary, the tick title", showTerms, 0, 2, termTicked},
        {"dictionary, the count title", showTerms, 1, 2, termTicked},
        {"dictionary, the term title", showTerms, 2, 2, termTicked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMyAdvStringGrid *grid = c.show();
        grid->FocusCell(2, 2);
        const QString chosen = grid->Cells(c.keyColumn, 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(c.title, 0).center());
        EXPECT_GE(grid->Row(), 1);
        EXPECT_EQ(grid->Cells(c.keyColumn, grid->Row()), chosen);
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(c.ticked(), chosen);
        if (c.searchColumn >= 0)
            EXPECT_EQ(form_->KeyColumn(), c.searchColumn);
        form_->hide();
        terms->hide();
    }
    MultiTrmForm = nullptr;
}

// The chosen-codes window changes its selection with the left button only: a
// right or middle press or double click on another code keeps the codes the
// user selected, and Delete unticks those.
TEST_F(MultiMenu, TheChosenCodesSelectionMovesOnlyOnALeftPress) {
    showMenu("m1");
    tick({"A", "C", "B"});
    TMultiMNUSelectForm *chosen = form_->SelectForm;
    chosen->show();
    QListWidget *list = chosen->MNUSelectListBox;
    ASSERT_EQ(list->count(), 3);
    QWidget *viewport = list->viewport();
    const auto at = [&](int i) { return list->visualItemRect(list->item(i)).center(); };
    const auto selected = [&] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                texts << list->item(i)->text();
        return texts.join(QLatin1Char(' ')).toStdString();
    };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(0));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(2));
    ASSERT_EQ(selected(), "A B");
    for (const Qt::MouseButton button : kNotLeftButtons) {
        QTest::mouseClick(viewport, button, {}, at(1));
        EXPECT_EQ(selected(), "A B") << button;
        DoubleClickAt(viewport, at(1), button);
        EXPECT_EQ(selected(), "A B") << button;
    }
    chosen->DeleteBitBtn->click();
    EXPECT_EQ(form_->SelectedValues.Text(), "C\r\n");
    EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("A")), "0");
    EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("B")), "0");
    EXPECT_EQ(form_->MNUStringGrid->Cells(0, rowOf("C")), "1");
    chosen->hide();
    form_->hide();
}

// The text column sorts and searches in the alphabet's order (Ё right after Е,
// signs by their character codes) on load, after a header re-sort and in the
// search edit alike, as the single-choice window does.
TEST_F(MultiMenu, TextKeyColumnInTheAlphabetsOrder) {
    putFile("10", "VUZ", "abc",
            {"1", "Жук", "2", "Ёлка", "3", "Ель", "4", "№ 5", "5", "Азбука", "6", "«Юла»"});
    ASSERT_NO_FATAL_FAILURE(showMenu("abc\\\\2", {}, 6));
    const std::string alphabet = "«Юла», Азбука, Ель, Ёлка, Жук, № 5";
    const auto texts = [this] {
        QStringList out;
        for (int r = 1; r < form_->MNUStringGrid->RowCount(); ++r)
            out << form_->MNUStringGrid->Cells(2, r);
        return out.join(QStringLiteral(", ")).toStdString();
    };
    const struct {
        const char *typed, *row;
    } searches[] = {
        {"Ё", "Ёлка"}, {"ё", "Ёлка"},  {"ЕЛЬ", "Ель"}, {"Ея", "Ёлка"},
        {"Ж", "Жук"},  {"«", "«Юла»"}, {"№", "№ 5"},   {"Я", "№ 5"},
    };
    const auto searchAll = [&](const char *when) {
        for (const auto &s : searches) {
            form_->KeyEdit->setText(QString::fromUtf8(s.typed));
            EXPECT_EQ(form_->MNUStringGrid->Cells(2, form_->MNUStringGrid->Row()).toStdString(),
                      s.row)
                << when << ": " << s.typed;
        }
    };
    EXPECT_EQ(texts(), alphabet);
    searchAll("loaded");
    form_->SortByColumn(1);
    form_->SortByColumn(2);
    EXPECT_EQ(texts(), alphabet);
    searchAll("re-sorted");
    form_->hide();
}

class MultiTree : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        // Tree menus too are read as named: "tree1" is not "tree1.mnu".
        putFile("10", "VUZ", "tree1",
                {"Sciences", "\t01 - Mathematics", "\t02 - Physics", "Arts", "\t-nameless"});
        putFile("10", "VUZ", "tree1.mnu", {"Not this one"});
        form_ = std::make_unique<TMultiTreForm>();
        MultiTreForm = form_.get();
    }
    void TearDown() override {
        MultiTreForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    QTreeWidgetItem *node(const char *text) {
        const auto found = form_->TreeView->findItems(QString::fromUtf8(text),
                                                      Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::unique_ptr<TMultiTreForm> form_;
};

TEST_F(MultiTree, ValuesCutAtTheSeparatorInTickingOrderAndKeys) {
    {
        struct Case {
            std::string parameter, format;
            std::vector<const char *> ticks;
            std::vector<std::string> expected;
        } cases[] = {
            {"tree1\\\\ -", "", {"01 - Mathematics", "02 - Physics"}, {"01", "02"}},
            {"tree1\\\\ -", "", {"Sciences"}, {"Sciences"}},
            {"tree1\\\\-", "", {"Arts", "-nameless"}, {"Arts", ""}},
            {"tree1\\\\ -", "R, ", {"02 - Physics", "01 - Mathematics"}, {"02, 01"}},
            // Unticked and ticked again: last in the order.
            {"tree1\\\\ -",
             "R, ",
             {"02 - Physics", "01 - Mathematics", "02 - Physics", "02 - Physics"},
             {"01, 02"}},
        };
        for (const Case &c : cases) {
            form_->InputParam = c.parameter;
            form_->ResultFormat = c.format;
            form_->SelectedValues.Clear();
            form_->show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return form_->TreeView->topLevelItemCount() == 2; }));
            EXPECT_EQ(form_->TreeView->topLevelItem(0)->childCount(), 2);
            for (const char *text : c.ticks)
                form_->ToggleNode(node(text));
            form_->TreeView->expandAll();
            SaveScreenshot(form_.get(), "picker-tree.png");
            form_->OKBitBtnClick();
            EXPECT_EQ(form_->result(), QDialog::Accepted);
            std::vector<std::string> got;
            for (int i = 0; i < form_->SelectedValues.Count(); ++i)
                got.push_back(form_->SelectedValues[i]);
            EXPECT_EQ(got, c.expected) << c.format;
            form_->hide();
            form_->TreeView->clear();
        }
    }
    {
        RegisterValuePickers();
        TPickerCall call;
        call.InputParam = "tree1\\\\ -";
        DriveModal(
            form_.get(), [&] { return form_->TreeView->topLevelItemCount() == 2; },
            [&] {
                QTreeWidgetItem *leaf = node("01 - Mathematics");
                form_->TreeView->setCurrentItem(leaf);
                // Space on a leaf does nothing; Insert toggles.
                QTest::keyClick(form_->TreeView, Qt::Key_Space);
                EXPECT_FALSE(form_->IsTicked(leaf));
                QTest::keyClick(form_->TreeView, Qt::Key_Insert);
                EXPECT_TRUE(form_->IsTicked(leaf));
                QTest::keyClick(form_->TreeView, Qt::Key_Insert);
                form_->OKBitBtnClick(); // nothing ticked: stays open
                EXPECT_TRUE(form_->isVisible());
                QTest::keyClick(form_->TreeView, Qt::Key_Insert);
                form_->OKBitBtn->click();
            });
        EXPECT_EQ(OpenPicker(TPickerKind::MultiTree, call, nullptr), 1);
        EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"01"});
    }
    {
        // A line two levels deeper ends the reading with a message; the nodes
        // before it stay.
        putFile("10", "VUZ", "tree2", {"Sciences", "\t01 - Mathematics", "\t\t\tdeep", "Arts"});
        form_->InputParam = "tree2";
        form_->ResultFormat.clear();
        form_->SelectedValues.Clear();
        msgbox::resetForTest();
        form_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->TreeView->topLevelItemCount() == 1; }));
        EXPECT_EQ(form_->TreeView->topLevelItem(0)->childCount(), 1);
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_TRUE(msgbox::shown().last().text.contains(QStringLiteral("deep")))
            << msgbox::shown().last().text.toStdString();
        form_->hide();
    }
}

// Only the left button makes a node the selected one, which Insert ticks: a
// right or middle press or double click on a node's text moves nothing. A
// press of any button on a node's tick box still toggles it.
TEST_F(MultiTree, OnlyTheLeftButtonSelectsTheNodeInsertTicks) {
    form_->InputParam = "tree1";
    form_->SelectedValues.Clear();
    form_->show();
    QTreeWidget *tree = form_->TreeView;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 2; }));
    QTreeWidgetItem *sciences = node("Sciences"), *arts = node("Arts");
    ASSERT_EQ(tree->currentItem(), sciences);
    const auto boxOf = [&](QTreeWidgetItem *item) {
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = tree->visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return tree->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree)
            .center();
    };
    QWidget *viewport = tree->viewport();
    const QPoint artsText = tree->visualItemRect(arts).center();
    for (const Qt::MouseButton button : kNotLeftButtons) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        QTest::mouseClick(viewport, button, {}, artsText);
        EXPECT_EQ(tree->currentItem(), sciences);
        DoubleClickAt(viewport, artsText, button);
        EXPECT_EQ(tree->currentItem(), sciences);
        DoubleClickAt(viewport, tree->visualItemRect(sciences).center(), button);
        EXPECT_FALSE(sciences->isExpanded());
    }
    // A press of any button on a node's tick box toggles the node and selects
    // nothing; a double click is two presses, so it ends as it began.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        QTest::mouseClick(viewport, button, {}, boxOf(arts));
        EXPECT_TRUE(form_->IsTicked(arts));
        QTest::mouseClick(viewport, button, {}, boxOf(arts));
        EXPECT_FALSE(form_->IsTicked(arts));
        QTest::mouseClick(viewport, button, {}, boxOf(sciences));
        EXPECT_TRUE(form_->IsTicked(sciences)) << "the double click's first press";
        QTest::mouseDClick(viewport, button, {}, boxOf(sciences));
        EXPECT_FALSE(form_->IsTicked(sciences)) << "its second press";
        QTest::mouseRelease(viewport, button, {}, boxOf(sciences));
        EXPECT_FALSE(form_->IsTicked(sciences));
        EXPECT_FALSE(sciences->isExpanded());
        EXPECT_EQ(form_->SelectedValues.Text(), "");
        EXPECT_EQ(tree->currentItem(), sciences);
    }
    QTest::keyClick(tree, Qt::Key_Insert);
    EXPECT_EQ(form_->SelectedValues.Text(), "Sciences\r\n");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, artsText);
    EXPECT_EQ(tree->currentItem(), arts);
    QTest::keyClick(tree, Qt::Key_Insert);
    EXPECT_EQ(form_->SelectedValues.Text(), "Sciences\r\nArts\r\n");
    form_->hide();
}

class UpMenu : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        form_ = std::make_unique<TUpMnuForm>();
        UpMnuForm = form_.get();
        RegisterValuePickers();
        // The value-choice window is another window's: a fake answers for it.
        RegisterPicker(TPickerKind::ValueChoice, [this](TPickerCall &call, QWidget *) {
            opened_.push_back(call.InputParam);
            if (answers_.empty())
                return 2;
            call.CurrentValue = answers_.front();
            answers_.erase(answers_.begin());
            return call.CurrentValue.empty() ? 2 : 1;
        });
    }
    void TearDown() override {
        UpMnuForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }

    std::unique_ptr<TUpMnuForm> form_;
    std::vector<std::string> opened_, answers_;
};

TEST_F(UpMenu, DigitsChooseAMenuAndASingleMenuOpensAtOnce) {
    {
        // The sample up-menu of the system folder holds four menus.
        form_->LoadUpMenu();
        ASSERT_EQ(form_->UpMnuStringGrid->RowCount(), 4);
        form_->show();
        // A title that does not fit shows whole as the grid's hint.
        form_->UpMnuStringGrid->horizontalHeader()->setStretchLastSection(false);
        form_->UpMnuStringGrid->setColumnWidth(1, 10);
        EXPECT_EQ(HintOverCell(form_->UpMnuStringGrid, 0, 1), form_->UpMnuStringGrid->Cells(1, 0));
        EXPECT_FALSE(form_->UpMnuStringGrid->toolTip().isEmpty());
        form_->UpMnuStringGrid->horizontalHeader()->setStretchLastSection(true);
        SaveScreenshot(form_.get(), "picker-up-menu.png");
        form_->hide();
        answers_ = {"", "05"};
        TPickerCall call;
        DriveModal(
            form_.get(), [] { return true; },
            [&] {
                QTest::keyClick(form_->UpMnuStringGrid, Qt::Key_7); // no seventh menu
                QTest::keyClick(form_->UpMnuStringGrid, Qt::Key_0);
                EXPECT_TRUE(opened_.empty());
                QTest::keyClick(form_->UpMnuStringGrid, Qt::Key_2); // cancelled there
                EXPECT_TRUE(form_->isVisible());
                QTest::keyClick(form_->UpMnuStringGrid, Qt::Key_2);
            });
        EXPECT_EQ(OpenPicker(TPickerKind::UpMenu, call, nullptr), 1);
        EXPECT_EQ(opened_, (std::vector<std::string>{"month.mnu\\SYS", "month.mnu\\SYS"}));
        EXPECT_EQ(call.CurrentValue, "05");

        // The left double click on a menu chooses it as OK does; the right
        // one opens nothing.
        opened_.clear();
        answers_ = {"01"};
        DriveModal(
            form_.get(), [] { return true; },
            [&] {
                DoubleClickCell(form_->UpMnuStringGrid, 2, 1, Qt::RightButton);
                EXPECT_TRUE(opened_.empty());
                DoubleClickCell(form_->UpMnuStringGrid, 2, 1);
            });
        EXPECT_EQ(OpenPicker(TPickerKind::UpMenu, call, nullptr), 1);
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0], form_->UpMenuLines[4]);
        EXPECT_EQ(call.CurrentValue, "01");
    }
    {
        form_->UpMenuLines.Clear();
        opened_.clear();
        form_->UpMenuLines.Append("yesno.mnu\\SYS");
        form_->UpMenuLines.Append("Да / нет");
        form_->UpMenuLines.Append("odd line");
        form_->FillGrid();
        ASSERT_EQ(form_->UpMnuStringGrid->RowCount(), 1);
        answers_ = {"1"};
        TPickerCall call;
        EXPECT_EQ(OpenPicker(TPickerKind::UpMenu, call, nullptr), 1);
        EXPECT_EQ(opened_, std::vector<std::string>{"yesno.mnu\\SYS"});
        EXPECT_EQ(call.CurrentValue, "1");
    }
}

// Only the left button moves the row that Enter (OK) opens; a typed letter
// looks no menu up.
TEST_F(UpMenu, OnlyALeftPressMovesTheRowThatEnterOpens) {
    form_->LoadUpMenu();
    ASSERT_EQ(form_->UpMnuStringGrid->RowCount(), 4);
    answers_ = {"05"};
    TPickerCall call;
    DriveModal(
        form_.get(), [] { return true; },
        [&] {
            TMyAdvStringGrid *grid = form_->UpMnuStringGrid;
            grid->setCurrentIndex(grid->model()->index(0, 1));
            const QPoint third = grid->visualRect(grid->model()->index(2, 1)).center();
            for (const Qt::MouseButton button : kNotLeftButtons) {
                QTest::mouseClick(grid->viewport(), button, {}, third);
                EXPECT_EQ(grid->currentRow(), 0) << button;
            }
            grid->setFocus();
            // The third title's first letter (Cyrillic) as the keyboard gives it.
            QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                             grid->Cells(1, 2).left(1));
            QApplication::sendEvent(grid, &letter);
            EXPECT_EQ(grid->currentRow(), 0) << "a typed letter";
            QTest::keyClick(grid, Qt::Key_Return);
        });
    EXPECT_EQ(OpenPicker(TPickerKind::UpMenu, call, nullptr), 1);
    EXPECT_EQ(opened_, std::vector<std::string>{form_->UpMenuLines[0]});
}

// Every initialisation of the library reads the menu of menus its settings
// name again, at the menu's next use.
TEST_F(UpMenu, EachInitialisationReadsTheMenuAgain) {
    TIniFile ini;
    ini.WriteBool("MAIN", "SPELLING", false);
    std::vector<int> rows;
    for (const char *name : {"upmnu.mnu", "yesno.mnu"}) {
        ini.WriteString("Main", "UPMNU", name);
        ASSERT_EQ(WsInit(ini), 0);
        DriveModal(
            form_.get(), [] { return true; },
            [&] {
                rows.push_back(form_->UpMnuStringGrid->RowCount());
                form_->reject();
            });
        TPickerCall call;
        EXPECT_EQ(OpenPicker(TPickerKind::UpMenu, call, nullptr), 0) << name;
    }
    // The sample menu of menus has four menus; yesno.mnu read as one, two pairs.
    EXPECT_EQ(rows, (std::vector<int>{4, 2}));
}

} // namespace
