#include "pickers/Thesaurus.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "pickers/PickerLists.h"
#include "pickers/ui/AthrForm.h"
#include "pickers/ui/MultiMnuForm.h"
#include "pickers/ui/MultiTrmForm.h"
#include "pickers/ui/RubDialogs.h"
#include "pickers/ui/TezForm.h"
#include "pickers/ui/ValuePickers.h"
#include "server/Commands.h"
#include "tests/pickers/PickerFixture.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/TitleRowLook.h"
#include "worksheet/ui/PickerCalls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <tuple>

namespace {

TEST(Thesaurus, FragmentExpression) {
    TStringList words;
    words.Append("БАЗ");
    words.Append("ДАНН");
    EXPECT_EQ(TezFragmentExpression(words, true).Text(), "\"K=БАЗ@\"*\"K=ДАНН@\"");
    EXPECT_EQ(TezFragmentExpression(words, false).Text(), "\"K=БАЗ$\"*\"K=ДАНН$\"");
    EXPECT_EQ(TezFragmentExpression(TStringList(), false).Text(), "");
}

TEST(Thesaurus, FullViewItems) {
    using Items = std::vector<std::tuple<int, std::string, std::vector<int>, int>>;
    auto items = [](const TStringList &record, int mfn) {
        Items out;
        for (const TTezFullItem &item : TezFullItems(record, mfn))
            out.emplace_back(item.Kind, item.Text, item.Messages, item.Mfn);
        return out;
    };
    const int heading = TTezFullItem::Heading, term = TTezFullItem::Term;
    TStringList descriptor;
    InitNewRecord(descriptor);
    AddField(descriptor, 1, 0, "Базы данных");
    AddField(descriptor, 2, 0, "1");
    AddField(descriptor, 4, 0, "информатика");
    AddField(descriptor, 5, 0, "СУБД");
    AddField(descriptor, 5, 0, "");
    AddField(descriptor, 5, 0, "Хранилища данных");
    AddField(descriptor, 6, 0, "не для дескриптора");
    EXPECT_EQ(items(descriptor, 4), (Items{{heading, "", {208, 835}, 0},
                                           {term, "БАЗЫ ДАННЫХ", {}, 4},
                                           {heading, "", {837}, 0},
                                           {term, "ИНФОРМАТИКА", {}, 0},
                                           {heading, "", {838}, 0},
                                           {term, "СУБД", {}, 0},
                                           {term, "ХРАНИЛИЩА ДАННЫХ", {}, 0}}));
    // Without broader and narrower terms: the heading line and the term only.
    TStringList bare;
    InitNewRecord(bare);
    AddField(bare, 1, 0, "ЭКОНОМИКА");
    AddField(bare, 2, 0, "1");
    EXPECT_EQ(items(bare, 8), (Items{{heading, "", {208, 835}, 0}, {term, "ЭКОНОМИКА", {}, 8}}));
    // A non-descriptor's own term cannot be chosen; its entries can, and an
    // empty group has no heading.
    TStringList entry;
    InitNewRecord(entry);
    AddField(entry, 1, 0, "ЭВМ");
    AddField(entry, 6, 0, "ВЫЧИСЛИТЕЛЬНЫЕ МАШИНЫ");
    AddField(entry, 8, 0, "ТЕХНИКА");
    AddField(entry, 8, 0, "МАШИНЫ");
    EXPECT_EQ(items(entry, 6), (Items{{heading, "", {208, 836}, 0},
                                      {TTezFullItem::OwnTerm, "ЭВМ", {}, 6},
                                      {heading, "", {839}, 0},
                                      {term, "ВЫЧИСЛИТЕЛЬНЫЕ МАШИНЫ", {}, 0},
                                      {heading, "", {841}, 0},
                                      {term, "ТЕХНИКА", {}, 0},
                                      {term, "МАШИНЫ", {}, 0}}));
}

TEST(Thesaurus, FullViewFormatItems) {
    TStringList menu;
    for (const char *line : {"brief", "Термин", "full", "", "*****", "x"})
        menu.Append(line);
    TStringList items = FullViewFormatItems(menu, "TEZ");
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0], "brief - Термин");
    EXPECT_EQ(items[1], "full - ");
    EXPECT_EQ(FullViewFormatFile(items[0]), "brief.PFT");
    items = FullViewFormatItems(TStringList(), "TEZ");
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(FullViewFormatFile(items[0]), "TEZ.PFT");
}

// The fragment search lists its terms in code page 1251's order: signs such
// as "№" before the Cyrillic letters, Latin letters folded, equal terms in
// the order found.
TEST(Thesaurus, FragmentTermsInTheCodePagesOrder) {
    std::vector<TTezTerm> hits;
    for (const char *term : {"ЯЗЫКИ", "№ 5", "АЛГОРИТМЫ", "abc", "ЯЗЫКИ", "ABD"}) {
        TTezTerm hit;
        hit.Term = term;
        hit.Mfn = static_cast<int>(hits.size()) + 1;
        hits.push_back(hit);
    }
    EXPECT_EQ(TezFragmentOrder(hits), (std::vector<int>{3, 5, 1, 2, 0, 4}));
}

class ThesaurusPicker : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        WsState().Settings.Morphology = false;
        form_ = std::make_unique<TTezForm>();
        TezForm = form_.get();
        RegisterValuePickers();
    }
    // A click on a tab of the notebook, as the user gives it.
    void clickTab(int index, Qt::MouseButton button = Qt::LeftButton) {
        QTabBar *tabs = form_->TezTabbedNotebook->tabBar();
        QTest::mouseClick(tabs, button, Qt::NoModifier, tabs->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        TezForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    int rowOf(const char *term) {
        for (int r = 1; r < form_->FragStringGrid->RowCount(); ++r)
            if (form_->FragStringGrid->Cells(2, r) == QString::fromUtf8(term))
                return r;
        return -1;
    }

    // A click of the button on the check box of the node's tree row.
    void clickNodeBox(QTreeWidgetItem *node, Qt::MouseButton button) {
        QTreeWidget *tree = form_->TezTreeView;
        tree->scrollToItem(node);
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = tree->visualItemRect(node);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
        QTest::mouseClick(tree->viewport(), button, {}, box.center());
    }

    std::unique_ptr<TTezForm> form_;
};

TEST_F(ThesaurusPicker, TheClimbStopsOnACycleOfBroaderTerms) {
    const TTezChain chain = ClimbThesaurus(3);
    EXPECT_EQ(chain.Terms, (std::vector<std::string>{"ЯЗЫКИ ПРОГРАММИРОВАНИЯ", "ПРОГРАММИРОВАНИЕ",
                                                     "ИНФОРМАТИКА"}));
    EXPECT_FALSE(chain.StoppedByCycle);
    // MFN 12 and 13 name each other as the broader term.
    const TTezChain cycle = ClimbThesaurus(12);
    EXPECT_EQ(cycle.Terms,
              (std::vector<std::string>{"ВЫЧИСЛИТЕЛЬНЫЕ МАШИНЫ", "ВЫЧИСЛИТЕЛЬНАЯ ТЕХНИКА"}));
    EXPECT_TRUE(cycle.StoppedByCycle);
}

TEST_F(ThesaurusPicker, FragmentAndTreeShareTheChosenTerms) {
    TPickerCall call;
    call.ResultFormat = "R; ";
    call.AllowMultiple = true;
    call.Caption = QStringLiteral("Выбор: Тема"); // the caption an editor gives its other tools
    DriveModal(
        form_.get(), [&] { return form_->TezTreeView->topLevelItemCount() == 2; },
        [&] {
            EXPECT_EQ(form_->windowTitle(), MessageTable().Message(834)) << "its own caption";
            // The top level: descriptors without a broader term, sorted.
            EXPECT_EQ(form_->TezTreeView->topLevelItem(0)->text(0), QStringLiteral("ИНФОРМАТИКА"));
            EXPECT_EQ(form_->TezTreeView->topLevelItem(1)->text(0), QStringLiteral("ЭКОНОМИКА"));
            form_->LocateTermInTree(3);
            QTreeWidgetItem *node = form_->TezTreeView->currentItem();
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->text(0), QStringLiteral("ЯЗЫКИ ПРОГРАММИРОВАНИЯ"));
            form_->ToggleNode(node);

            // The cycle's terms are not in the tree: the picker says where the climb stopped.
            form_->LocateTermInTree(12);
            EXPECT_EQ(msgbox::shown().last().text, QStringLiteral("ВЫЧИСЛИТЕЛЬНАЯ ТЕХНИКА"));

            // A click on the fragment page's tab without a term: the key edit
            // is emptied and the focus goes to the combo box.
            form_->KeyEdit->setText(QStringLiteral("ВЫЧ"));
            for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
                clickTab(0, other);
                EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("ВЫЧ")) << other;
            }
            clickTab(0);
            EXPECT_TRUE(form_->KeyEdit->text().isEmpty());
            EXPECT_TRUE(form_->FragComboBox->hasFocus());
            form_->FragComboBox->setEditText(QStringLiteral("данных"));
            form_->FragBitBtnClick();
            form_->FragBitBtnClick(); // the same text enters the history once
            EXPECT_EQ(form_->FragComboBox->count(), 1);
            ASSERT_EQ(form_->FragStringGrid->RowCount(), 3);
            const int banks = rowOf("БАНКИ ДАННЫХ");
            const int bases = rowOf("БАЗЫ ДАННЫХ");
            ASSERT_GT(banks, 0);
            ASSERT_GT(bases, 0);
            // A non-descriptor cannot be chosen and cannot be shown in the tree.
            EXPECT_EQ(form_->FragStringGrid->Cells(0, banks), "");
            // F7 in the key edit swaps the case; the key finds its row again.
            // A key the grid has no use for goes on to the key edit.
            form_->KeyEdit->setText(QStringLiteral("бан"));
            QTest::keyClick(form_->KeyEdit, Qt::Key_F7);
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("БАН"));
            EXPECT_EQ(form_->FragStringGrid->Row(), banks);
            form_->FragStringGrid->setFocus();
            QTest::keyClick(form_->FragStringGrid, Qt::Key_F7);
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("бан"));
            EXPECT_TRUE(form_->KeyEdit->hasFocus());
            EXPECT_EQ(form_->FragStringGrid->Objects(1, banks), 5);
            // Showing a term in the tree keeps the key typed.
            form_->FragStringGrid->FocusCell(2, bases);
            form_->KeyEdit->setText(QStringLiteral("БАЗ"));
            form_->TezTreeBitBtnClick();
            ASSERT_EQ(form_->TezTabbedNotebook->currentIndex(), 1);
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("БАЗ"));
            form_->TezTabbedNotebook->setCurrentIndex(0);
            form_->ToggleGridRow(banks);
            form_->FragStringGrid->FocusCell(2, banks);
            EXPECT_FALSE(form_->TezTreeBitBtn->isEnabled());
            form_->FragStringGrid->horizontalHeader()->setStretchLastSection(false);
            form_->FragStringGrid->setColumnWidth(2, 20);
            EXPECT_EQ(HintOverCell(form_->FragStringGrid, bases, 2), QStringLiteral("БАЗЫ ДАННЫХ"));
            form_->FragStringGrid->horizontalHeader()->setStretchLastSection(true);
            // A double click on the tick toggles it twice; on the term once.
            DoubleClickCell(form_->FragStringGrid, bases, 0);
            EXPECT_EQ(form_->FragStringGrid->Cells(0, bases), "0");
            DoubleClickCell(form_->FragStringGrid, bases, 2);
            EXPECT_EQ(form_->FragStringGrid->Cells(0, bases), "1");
            // Only the left button ticks.
            for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
                for (const int column : {0, 2}) {
                    DoubleClickCell(form_->FragStringGrid, bases, column, button);
                    EXPECT_EQ(form_->FragStringGrid->Cells(0, bases), "1") << button << column;
                }
            EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(2)"));
            // Shown in the tree, the term is ticked there too.
            form_->FragStringGrid->FocusCell(2, bases);
            form_->TezTreeBitBtnClick();
            ASSERT_NE(form_->NodeOfTerm(QStringLiteral("БАЗЫ ДАННЫХ")), nullptr);
            EXPECT_EQ(form_->NodeOfTerm(QStringLiteral("БАЗЫ ДАННЫХ"))->checkState(0), Qt::Checked);
            // Its box there unticks and ticks it by the left button only.
            QTreeWidgetItem *shown = form_->NodeOfTerm(QStringLiteral("БАЗЫ ДАННЫХ"));
            for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
                clickNodeBox(shown, button);
                EXPECT_EQ(shown->checkState(0), Qt::Checked) << button;
            }
            clickNodeBox(shown, Qt::LeftButton);
            EXPECT_EQ(shown->checkState(0), Qt::Unchecked);
            EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(1)"));
            clickNodeBox(shown, Qt::LeftButton);
            EXPECT_EQ(shown->checkState(0), Qt::Checked);
            SaveScreenshot(form_.get(), "picker-thesaurus.png");
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Thesaurus, call, nullptr), 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"ЯЗЫКИ ПРОГРАММИРОВАНИЯ; БАЗЫ ДАННЫХ"});

    // A single choice: a second tick is refused with message 147.
    call.AllowMultiple = false;
    call.ResultFormat = "L^a";
    DriveModal(
        form_.get(), [&] { return form_->SelectedBitBtn->text().endsWith("(0)"); },
        [&] {
            form_->OKBitBtnClick(); // nothing chosen: stays open
            EXPECT_TRUE(form_->isVisible());
            form_->ToggleNode(form_->NodeOfTerm(QStringLiteral("ИНФОРМАТИКА")));
            form_->ToggleNode(form_->NodeOfTerm(QStringLiteral("ЭКОНОМИКА")));
            EXPECT_EQ(msgbox::shown().last().text, MessageTable().Message(147));
            EXPECT_EQ(form_->SelectedValues.Count(), 1);
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Thesaurus, call, nullptr), 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"^aИНФОРМАТИКА"});
}

// Only the left button makes a fragment row or a tree node current: a right
// or middle press on another, or a left click on a title of the grid, leaves
// the current one, on which Insert, the full view and showing in the tree act.
TEST_F(ThesaurusPicker, OnlyTheLeftButtonMakesARowOrNodeCurrent) {
    struct Case {
        const char *view;
        int page;
        std::function<QAbstractItemView *()> widget;
        std::function<void()> prepare; // makes the first row or node current
        std::function<QModelIndex()> other;
        std::function<QPoint()> title; // a title cell, where the view has one
    };
    TMyAdvStringGrid *grid = form_->FragStringGrid;
    QTreeWidget *tree = form_->TezTreeView;
    const Case cases[] = {
        {"fragment grid", 0, [grid] { return grid; }, [grid] { grid->FocusCell(2, 1); },
         [grid] { return grid->model()->index(2, 2); },
         [grid] { return grid->CellRect(2, 0).center(); }},
        {"tree", 1, [tree] { return tree; },
         [tree] { tree->setCurrentItem(tree->topLevelItem(0)); },
         [tree] { return tree->indexFromItem(tree->topLevelItem(1)); }, {}},
    };
    TPickerCall call;
    DriveModal(
        form_.get(), [&] { return tree->topLevelItemCount() == 2; },
        [&] {
            form_->FragComboBox->setEditText(QStringLiteral("данных"));
            form_->FragBitBtnClick();
            EXPECT_EQ(grid->RowCount(), 3);
            for (const Case &c : cases) {
                SCOPED_TRACE(c.view);
                form_->TezTabbedNotebook->setCurrentIndex(c.page);
                c.prepare();
                QAbstractItemView *view = c.widget();
                const QModelIndex current = view->currentIndex();
                const QModelIndex other = c.other();
                EXPECT_TRUE(current.isValid() && other.isValid() && other != current);
                const QPoint at = view->visualRect(other).center();
                for (const Qt::MouseButton button : kNotLeftButtons) {
                    QTest::mouseClick(view->viewport(), button, {}, at);
                    EXPECT_EQ(view->currentIndex(), current) << button;
                }
                if (c.title) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, c.title());
                    EXPECT_EQ(view->currentIndex(), current) << "title";
                }
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                EXPECT_EQ(view->currentIndex(), other);
            }
            form_->CancelBitBtn->click();
        });
    OpenPicker(TPickerKind::Thesaurus, call, nullptr);
}

// The chosen-terms list has no default button: Enter in the list removes no
// term. Only the left button makes an item current, the one "Удалить" removes.
TEST_F(ThesaurusPicker, TheChosenListRemovesOnlyTheItemChosenByTheLeftButton) {
    TPickerCall call;
    call.AllowMultiple = true;
    DriveModal(
        form_.get(), [&] { return form_->TezTreeView->topLevelItemCount() == 2; },
        [&] {
            form_->ToggleNode(form_->NodeOfTerm(QStringLiteral("ИНФОРМАТИКА")));
            form_->ToggleNode(form_->NodeOfTerm(QStringLiteral("ЭКОНОМИКА")));
            TTezSelForm *chosen = form_->TezSelForm;
            QListWidget *list = chosen->SelListBox;
            DriveModal(
                chosen, [&] { return list->count() == 2; },
                [&] {
                    list->setFocus();
                    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
                        QTest::keyClick(list, static_cast<Qt::Key>(key));
                    EXPECT_EQ(list->count(), 2);
                    EXPECT_EQ(form_->SelectedValues.Count(), 2);
                    EXPECT_TRUE(chosen->isVisible());
                    list->setCurrentRow(0);
                    const QPoint second = list->visualItemRect(list->item(1)).center();
                    for (const Qt::MouseButton button : kNotLeftButtons) {
                        QTest::mouseClick(list->viewport(), button, {}, second);
                        EXPECT_EQ(list->currentRow(), 0) << button;
                    }
                    chosen->DelBitBtn->click();
                    EXPECT_EQ(form_->SelectedValues.Count(), 1);
                    EXPECT_EQ(form_->SelectedValues.IndexOf("ЭКОНОМИКА"), 0);
                    chosen->OKBitBtn->click();
                });
            form_->SelectedBitBtnClick();
            form_->CancelBitBtn->click();
        });
    OpenPicker(TPickerKind::Thesaurus, call, nullptr);
}

// Each level of the tree is in the alphabet's order, Ё right after Е (not
// before А, as by character code), and the key edit finds a node of the level
// in that order.
TEST_F(ThesaurusPicker, TheTreesLevelsAreInTheAlphabetsOrder) {
    std::vector<int> written;
    for (const char *term : {"ЁМКОСТИ РЫНКА", "ЕСТЕСТВЕННАЯ МОНОПОЛИЯ"}) {
        TStringList record, answer;
        InitNewRecord(record);
        AddField(record, 1, -1, term);
        AddField(record, 2, -1, "1");
        AddField(record, 4, -1, "ЭКОНОМИКА");
        AddField(record, 14, -1, "1");
        ASSERT_EQ(RequestWriteRecord("TEZ", false, true, record, answer), 1);
        written.push_back(GetRecordMfn(record));
    }
    QStringList children;
    QString typedTo;
    TPickerCall call;
    DriveModal(
        form_.get(), [&] { return form_->TezTreeView->topLevelItemCount() == 2; },
        [&] {
            form_->TezTabbedNotebook->setCurrentIndex(1);
            QTreeWidgetItem *economy = form_->NodeOfTerm(QStringLiteral("ЭКОНОМИКА"));
            if (economy) {
                economy->setExpanded(true);
                for (int i = 0; i < economy->childCount(); ++i)
                    children << economy->child(i)->text(0);
                form_->TezTreeView->setCurrentItem(economy->child(0));
                form_->KeyEdit->setText(QStringLiteral("Ё"));
                if (QTreeWidgetItem *current = form_->TezTreeView->currentItem())
                    typedTo = current->text(0);
            }
            form_->CancelBitBtn->click();
        });
    OpenPicker(TPickerKind::Thesaurus, call, nullptr);
    // The sample thesaurus as it was for the other tests.
    for (const int mfn : written) {
        TStringList record, answer;
        ASSERT_EQ(RequestReadRecord("TEZ", mfn, false, record), 1);
        MarkRecordDeleted(record);
        RequestWriteRecord("TEZ", false, true, record, answer);
    }
    EXPECT_EQ(children.join(u'|').toStdString(),
              "ЕСТЕСТВЕННАЯ МОНОПОЛИЯ|ЁМКОСТИ РЫНКА|МАКРОЭКОНОМИКА|МИКРОЭКОНОМИКА");
    EXPECT_EQ(typedTo.toStdString(), "ЁМКОСТИ РЫНКА");
}

// The title row of the fragment grid heads the tick column and the status
// column with two different pictures on the cells' own background; a term's
// status is a picture too, none for status 0.
TEST_F(ThesaurusPicker, TheFragmentGridHeadsItsFirstColumnsWithPictures) {
    TMyAdvStringGrid *grid = form_->FragStringGrid;
    form_->TezTabbedNotebook->setCurrentIndex(0);
    form_->FragComboBox->setEditText(QStringLiteral("данных"));
    form_->FragBitBtnClick();
    ASSERT_EQ(grid->RowCount(), 3);
    grid->resize(300, 120);
    SaveScreenshot(grid, "picker-thesaurus-fragments.png");
    const QImage tick = TitleCellImage(grid, 0), status = TitleCellImage(grid, 1);
    ASSERT_FALSE(tick.isNull());
    ASSERT_FALSE(status.isNull());
    EXPECT_TRUE(DrawnOnBackground(tick)) << "the tick column's title shows its picture";
    EXPECT_TRUE(DrawnOnBackground(status)) << "the status column's title shows its picture";
    const QRect picture(2, 2, 14, 14);
    EXPECT_TRUE(tick.copy(picture) != status.copy(picture)) << "two different pictures";
    EXPECT_EQ(grid->Cells(0, 0), QString()) << "the pictures are drawn, not written";

    grid->clearSelection();
    const auto statusCell = [grid](int row) {
        return grid->viewport()->grab().toImage().copy(
            grid->visualRect(grid->model()->index(row, 1)));
    };
    // БАЗЫ ДАННЫХ has a broader and narrower terms (3), БАНКИ ДАННЫХ is a
    // non-descriptor by field 7 (5).
    EXPECT_EQ(grid->Objects(1, 1) + grid->Objects(1, 2), 8);
    EXPECT_NE(grid->Objects(1, 1), grid->Objects(1, 2));
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(grid->Cells(1, row), QString()) << row;
        EXPECT_TRUE(DrawnOnBackground(statusCell(row))) << row;
    }
    EXPECT_TRUE(statusCell(1) != statusCell(2)) << "each status has its picture";
    grid->SetObject(1, 1, 0);
    EXPECT_FALSE(DrawnOnBackground(statusCell(1))) << "status 0 shows none";
}

// The user sizes the fragment grid's columns by the title row's borders.
TEST_F(ThesaurusPicker, TheFragmentGridsColumnsAreSizedByTheTitleRow) {
    TMyAdvStringGrid *grid = form_->FragStringGrid;
    grid->resize(300, 120);
    const int width = grid->columnWidth(1);
    const QRect title = grid->CellRect(1, 0);
    const QPoint from(title.right() + 1, title.center().y()), to(from.x() + 30, from.y());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, grid->viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(grid->columnWidth(1), width + 30);
}

// The alphabet counts digits as letters: a number of the fragment text is a
// word searched with the others, and a fragment of a number alone is searched.
TEST_F(ThesaurusPicker, ANumberInTheFragmentIsSearched) {
    TPickerCall call;
    QStringList searched;
    int notFound = 0;
    DriveModal(
        form_.get(), [&] { return form_->TezTreeView->topLevelItemCount() == 2; },
        [&] {
            form_->TezTabbedNotebook->setCurrentIndex(0);
            for (const QString &text :
                 {QStringLiteral("1812"), QStringLiteral("Война 1812 года")}) {
                const qsizetype logged = SharedTestServer().logText().size();
                const int shown = static_cast<int>(msgbox::shown().size());
                form_->FragComboBox->setEditText(text);
                QTest::keyClick(form_->FragComboBox, Qt::Key_Return);
                for (const QString &line : SharedTestServer().logText().mid(logged).split(u'\n'))
                    if (line.contains(QStringLiteral("K=")))
                        searched << line.section(QStringLiteral(" client="), 0, 0);
                notFound += msgbox::shown().size() > shown &&
                            msgbox::shown().last().text == MessageTable().Message(154);
            }
            form_->CancelBitBtn->click();
        });
    OpenPicker(TPickerKind::Thesaurus, call, nullptr);
    ASSERT_EQ(searched.size(), 2) << searched.join(u'\n').toStdString();
    EXPECT_TRUE(searched[0].contains(QStringLiteral("\"K=1812$\""))) << searched[0].toStdString();
    EXPECT_TRUE(searched[1].contains(QStringLiteral("\"K=1812$\""))) << searched[1].toStdString();
    EXPECT_TRUE(searched[1].contains(QStringLiteral("\"K=Войн"))) << searched[1].toStdString();
    EXPECT_EQ(notFound, 2);
}

} // namespace

// The lists of the values chosen so far and the rubricator's see-also list
// have no Cancel button: Esc, in the list or on a button, leaves them open;
// OK closes them. Enter in a list clicks no button, except in the chosen
// rubrics, whose OK is the default button; Enter on a focused OK clicks it.
class ChosenLists : public PickerTest {};

TEST_F(ChosenLists, EscapeLeavesThemOpenAndEnterClicksOnlyADefaultOrFocusedButton) {
    TTezForm thesaurus;
    TAthrForm authority;
    TMultiMnuForm menu;
    TMultiTrmForm terms;
    TRubSelectForm rubrics;
    TRubSeeAlsoForm seeAlso(&rubrics);
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
        Qt::Key key;
        bool staysOpen;
        QPushButton *ok;
    } cases[] = {
        {"chosen terms, list", thesaurus.TezSelForm, thesaurus.TezSelForm->SelListBox,
         Qt::Key_Escape, true, thesaurus.TezSelForm->OKBitBtn},
        {"chosen terms, window", thesaurus.TezSelForm, thesaurus.TezSelForm, Qt::Key_Escape, true,
         thesaurus.TezSelForm->OKBitBtn},
        {"chosen headings, list", authority.AthrSelForm, authority.AthrSelForm->SelListBox,
         Qt::Key_Escape, true, authority.AthrSelForm->OKBitBtn},
        {"chosen headings, OK", authority.AthrSelForm, authority.AthrSelForm->OKBitBtn,
         Qt::Key_Escape, true, authority.AthrSelForm->OKBitBtn},
        {"ticked codes, list", menu.SelectForm, menu.SelectForm->MNUSelectListBox, Qt::Key_Escape,
         true, menu.SelectForm->OKBitBtn},
        {"ticked codes, Delete", menu.SelectForm, menu.SelectForm->DeleteBitBtn, Qt::Key_Escape,
         true, menu.SelectForm->OKBitBtn},
        {"ticked codes, list, Enter", menu.SelectForm, menu.SelectForm->MNUSelectListBox,
         Qt::Key_Return, true, menu.SelectForm->OKBitBtn},
        {"ticked codes, OK, Enter", menu.SelectForm, menu.SelectForm->OKBitBtn, Qt::Key_Return,
         false, menu.SelectForm->OKBitBtn},
        {"ticked dictionary terms, list", terms.SelectForm, terms.SelectForm->TRMSelectListBox,
         Qt::Key_Escape, true, terms.SelectForm->OKBitBtn},
        {"ticked dictionary terms, window", terms.SelectForm, terms.SelectForm, Qt::Key_Escape,
         true, terms.SelectForm->OKBitBtn},
        {"ticked dictionary terms, list, Enter", terms.SelectForm,
         terms.SelectForm->TRMSelectListBox, Qt::Key_Return, true, terms.SelectForm->OKBitBtn},
        {"ticked dictionary terms, OK, Enter", terms.SelectForm, terms.SelectForm->OKBitBtn,
         Qt::Key_Return, false, terms.SelectForm->OKBitBtn},
        {"chosen rubrics, list", &rubrics, rubrics.SelectedRubListBox, Qt::Key_Escape, true,
         rubrics.BitBtn1},
        {"chosen rubrics, Delete", &rubrics, rubrics.DeleteBitBtn, Qt::Key_Escape, true,
         rubrics.BitBtn1},
        {"chosen rubrics, list, Enter", &rubrics, rubrics.SelectedRubListBox, Qt::Key_Return, false,
         rubrics.BitBtn1},
        {"see-also rubrics, list", &seeAlso, seeAlso.RubSeeAlsoCheckListBox, Qt::Key_Escape, true,
         seeAlso.OKBitBtn},
        {"see-also rubrics, OK", &seeAlso, seeAlso.OKBitBtn, Qt::Key_Escape, true,
         seeAlso.OKBitBtn},
    };
    for (const auto &c : cases) {
        c.window->show();
        c.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window, 10000)) << c.name;
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key);
        EXPECT_EQ(c.window->isVisible(), c.staysOpen) << c.name;
        c.ok->click();
        EXPECT_FALSE(c.window->isVisible()) << c.name;
    }
}
