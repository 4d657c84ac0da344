#include "pickers/Rubricator.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "pickers/ui/MultiRubForm.h"
#include "pickers/ui/ValuePickers.h"
#include "tests/pickers/PickerFixture.h"
#include "tests/support/DoubleClicks.h"
#include "worksheet/ValueToolLogic.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

TEST(Rubricator, FragmentExpressions) {
    EXPECT_EQ(RubFragmentExpression("история россии", true).Text(), "\"история@\"*\"россии@\"");
    EXPECT_EQ(RubFragmentExpression("история россии", false).Text(), "\"истори$\"*\"росси$\"");
    // A short stem gets no truncation; two blanks give an empty word.
    EXPECT_EQ(RubFragmentExpression("по", false).Text(), "\"по\"");
    EXPECT_EQ(RubFragmentExpression("a  b ", true).Text(), "\"a@\"*\"@\"*\"b@\"");
}

TEST(Rubricator, CodeFieldAcceptsOnlyRubricCodes) {
    struct Case {
        const char *text;
        char c;
        bool accepted;
    } cases[] = {
        {"", '0', true},          {"0", '1', true},     {"", 'a', false},
        {"01", '0', false},       {"01", '.', true},    {"01.0", '5', true},
        {"01.05.07", '1', false}, {"01.05", '.', true}, {"01.05.0", 'x', false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RubricCodeCharAccepted(c.text, c.c), c.accepted) << c.text << " " << c.c;
    EXPECT_EQ(RubricCodeLevel("01"), 1);
    EXPECT_EQ(RubricCodeLevel("01.05.07"), 3);
    EXPECT_EQ(RubricLevelExpression("").Text(), "\"G=\"");
}

class RubricatorPicker : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        WsState().Settings.Morphology = false;
        form_ = std::make_unique<TMultiRubForm>();
        MultiRubForm = form_.get();
        RegisterValuePickers();
    }
    void TearDown() override {
        MultiRubForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    QListWidgetItem *fragmentItem(int mfn) {
        for (int i = 0; i < form_->RubFragCheckListBox->count(); ++i)
            if (form_->RubFragCheckListBox->item(i)->data(Qt::UserRole + 1).toInt() == mfn)
                return form_->RubFragCheckListBox->item(i);
        return nullptr;
    }

    std::unique_ptr<TMultiRubForm> form_;
};

TEST_F(RubricatorPicker, TreeFragmentAndSeeAlsoShareOneSelection) {
    TPickerCall call;
    call.RubricatorDatabase = "HELP";
    DriveModal(
        form_.get(), [&] { return form_->RubTreeView->topLevelItemCount() == 3; },
        [&] {
            // Only the first level is read, each node with its placeholder.
            QTreeWidgetItem *first = form_->RubTreeView->topLevelItem(0);
            EXPECT_EQ(first->text(0), QStringLiteral("01 Естественные науки"));
            ASSERT_EQ(first->childCount(), 1);
            EXPECT_EQ(first->child(0)->text(0), "@");

            // Jumping to 01.05.07 reads 01, then 01.05.
            form_->LocateRubric("01.05.07");
            QTreeWidgetItem *current = form_->RubTreeView->currentItem();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(TMultiRubForm::NodeCode(current), "01.05.07");
            // A missing level stops at the rubric found last, shown open so
            // that the sub-rubrics among which the code is missing show.
            const struct {
                const char *code, *stop;
            } stops[] = {{"02.09", "02"}, {"03.01.09", "03.01"}};
            for (const auto &c : stops) {
                form_->LocateRubric(c.code);
                QTreeWidgetItem *stop = form_->RubTreeView->currentItem();
                ASSERT_NE(stop, nullptr) << c.code;
                EXPECT_EQ(TMultiRubForm::NodeCode(stop), c.stop);
                EXPECT_TRUE(stop->isExpanded()) << c.code;
                ASSERT_GT(stop->childCount(), 0) << c.code;
                EXPECT_NE(TMultiRubForm::NodeMfn(stop->child(0)), 0) << "its sub-rubrics are read";
                EXPECT_FALSE(form_->RubTreeView->visualItemRect(stop->child(0)).isEmpty())
                    << c.code;
            }

            // Typed codes: a letter is refused, digits jump.
            form_->FindKeyEdit->clear();
            form_->FindKeyEdit->setFocus();
            QTest::keyClicks(form_->FindKeyEdit, "0a1.05");
            EXPECT_EQ(form_->FindKeyEdit->text(), "01.05");
            EXPECT_EQ(TMultiRubForm::NodeCode(form_->RubTreeView->currentItem()), "01.05");

            // 1: the tree; the code field then has the focus.
            form_->RubTreeView->setFocus();
            form_->ToggleNode(form_->NodeOfCode("01.05.07"));
            EXPECT_TRUE(form_->FindKeyEdit->hasFocus());
            // 2: a fragment search.
            form_->RunFragmentSearch(QStringLiteral("K=БАЗЫ"));
            ASSERT_EQ(form_->RubFragCheckListBox->count(), 1);
            EXPECT_EQ(form_->RubFragCheckListBox->item(0)->text(),
                      QStringLiteral("02.03.04 Базы данных"));
            form_->RubFragCheckListBox->item(0)->setCheckState(Qt::Checked);
            EXPECT_EQ(form_->NodeOfCode("02.03.04"), nullptr); // not read yet
            form_->RubFragCheckListBox->setCurrentRow(0);
            form_->FragTreeBitBtnClick();
            ASSERT_NE(form_->NodeOfCode("02.03.04"), nullptr);
            EXPECT_EQ(form_->NodeOfCode("02.03.04")->checkState(0), Qt::Checked);

            // 3: the see-also list of 01.05 (its reference finds 02.03).
            form_->RubSeeAlsoForm->Database = "HELP";
            form_->RubSeeAlsoForm->RubricMfn = TMultiRubForm::NodeMfn(form_->NodeOfCode("01.05"));
            form_->RubSeeAlsoForm->FormActivate();
            ASSERT_EQ(form_->RubSeeAlsoForm->RubSeeAlsoCheckListBox->count(), 1);
            // The same MFN in another database is another record.
            const QString label = form_->RubSeeAlsoForm->RubLabel->text();
            form_->RubSeeAlsoForm->Database = "VUZ";
            form_->RubSeeAlsoForm->FormActivate();
            EXPECT_NE(form_->RubSeeAlsoForm->RubLabel->text(), label);
            form_->RubSeeAlsoForm->Database = "HELP";
            form_->RubSeeAlsoForm->FormActivate();
            EXPECT_EQ(form_->RubSeeAlsoForm->RubLabel->text(), label);
            ASSERT_EQ(form_->RubSeeAlsoForm->RubSeeAlsoCheckListBox->count(), 1);
            form_->RubSeeAlsoForm->RubSeeAlsoCheckListBox->item(0)->setCheckState(Qt::Checked);
            EXPECT_EQ(form_->NodeOfCode("02.03")->checkState(0), Qt::Checked);
            EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(3)"));
            SaveScreenshot(form_.get(), "picker-rubricator.png");

            // Deleting in the selection dialog unticks the fragment item and the node.
            form_->RubSelectForm->SelectedRubListBox->setCurrentRow(1);
            form_->RubSelectForm->DeleteBitBtnClick();
            EXPECT_EQ(fragmentItem(9)->checkState(), Qt::Unchecked);
            EXPECT_EQ(form_->NodeOfCode("02.03.04")->checkState(0), Qt::Unchecked);
            form_->RubFragCheckListBox->item(0)->setCheckState(Qt::Checked);

            // Nothing found: message 154, an empty list.
            form_->RunFragmentSearch(QStringLiteral("K=НЕТТАКОГО"));
            EXPECT_EQ(form_->RubFragCheckListBox->count(), 0);
            EXPECT_EQ(msgbox::shown().last().text, MessageTable().Message(154));

            // The hot keys of the code field (F12: a scanned code jumps) and
            // of the key terms' edit (F7 swaps the case).
            form_->RubTabbedNotebook->setCurrentIndex(1);
            form_->FindKeyEdit->clear();
            ScanNextBarcode(QStringLiteral("02.03"));
            QTest::keyClick(form_->FindKeyEdit, Qt::Key_F12);
            EXPECT_EQ(TMultiRubForm::NodeCode(form_->RubTreeView->currentItem()), "02.03");
            QApplication::processEvents();
            form_->RubFragForm->KeyEdit->setText(QStringLiteral("базы"));
            QTest::keyClick(form_->RubFragForm->KeyEdit, Qt::Key_F7);
            EXPECT_EQ(form_->RubFragForm->KeyEdit->text(), QStringLiteral("БАЗЫ"));
            form_->RubRunBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Rubricator, call, nullptr), 1);
    EXPECT_EQ(call.SelectedValues,
              (std::vector<std::string>{"01.05.07 Математический анализ",
                                        "02.03 Информатика и вычислительная техника",
                                        "02.03.04 Базы данных"}));

    // Shown again: an empty selection, the tree as it was left, and the
    // picker's own caption whatever the caller calls its field.
    const QString ownCaption = form_->windowTitle();
    call.Caption = QStringLiteral("Поле");
    DriveModal(
        form_.get(), [&] { return form_->SelectedBitBtn->text().endsWith("(0)"); },
        [&] {
            EXPECT_EQ(form_->windowTitle(), ownCaption);
            EXPECT_NE(form_->NodeOfCode("01.05.07"), nullptr);
            EXPECT_EQ(form_->NodeOfCode("01.05.07")->checkState(0), Qt::Unchecked);
            form_->RubRunBitBtnClick(); // nothing chosen: stays open
            EXPECT_TRUE(form_->isVisible());
            form_->RubExitBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Rubricator, call, nullptr), 0);
    EXPECT_TRUE(call.SelectedValues.empty());
}

// Only the left button ticks a node's box, and only it makes a node or a list
// item current (the buttons, Insert and Space act on the current one): in the
// tree, the fragment list, the selection dialog's list and the see-also list.
TEST_F(RubricatorPicker, OnlyTheLeftButtonTicksOrMakesAnItemCurrent) {
    TPickerCall call;
    call.RubricatorDatabase = "HELP";
    DriveModal(
        form_.get(), [&] { return form_->RubTreeView->topLevelItemCount() == 3; },
        [&] {
            QTreeWidget *tree = form_->RubTreeView;
            QTreeWidgetItem *first = tree->topLevelItem(0);
            QTreeWidgetItem *node = tree->topLevelItem(1);
            const QRect row = tree->visualItemRect(node);
            QStyleOptionViewItem option;
            option.initFrom(tree);
            option.rect = row;
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QPoint box =
                tree->style()
                    ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree)
                    .center();
            const QPoint text(row.right() - 4, row.center().y());
            struct Case {
                const char *where;
                QPoint at;
                Qt::MouseButton button;
                bool ticks, current;
            };
            const Case cases[] = {
                {"box", box, Qt::RightButton, false, false},
                {"box", box, Qt::MiddleButton, false, false},
                {"text", text, Qt::RightButton, false, false},
                {"text", text, Qt::MiddleButton, false, false},
                {"box", box, Qt::LeftButton, true, true},
                {"text", text, Qt::LeftButton, false, true},
            };
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << c.where << " " << c.button);
                if (node->checkState(0) == Qt::Checked)
                    form_->ToggleNode(node);
                tree->setCurrentItem(first);
                QTest::mouseClick(tree->viewport(), c.button, {}, c.at);
                EXPECT_EQ(node->checkState(0), c.ticks ? Qt::Checked : Qt::Unchecked);
                EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith(c.ticks ? "(1)" : "(0)"));
                EXPECT_EQ(tree->currentItem(), c.current ? node : first);
            }
            if (node->checkState(0) != Qt::Checked)
                form_->ToggleNode(node);
            form_->ToggleNode(first);

            // Two lists: items 0 and 1 are there, item 0 current.
            const auto notLeftThenLeft = [](QListWidget *list) {
                ASSERT_GE(list->count(), 2);
                list->setCurrentRow(0);
                const QPoint at = list->visualItemRect(list->item(1)).center();
                for (const Qt::MouseButton button : kNotLeftButtons) {
                    QTest::mouseClick(list->viewport(), button, {}, at);
                    EXPECT_EQ(list->currentRow(), 0) << button;
                }
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                EXPECT_EQ(list->currentRow(), 1);
            };
            form_->RunFragmentSearch(QStringLiteral("K=НАУКИ"));
            form_->RubTabbedNotebook->setCurrentIndex(0);
            {
                SCOPED_TRACE("fragment list");
                notLeftThenLeft(form_->RubFragCheckListBox);
            }
            QListWidget *chosen = form_->RubSelectForm->SelectedRubListBox;
            DriveModal(
                form_->RubSelectForm, [&] { return chosen->count() == 2; },
                [&] {
                    SCOPED_TRACE("selection dialog");
                    notLeftThenLeft(chosen);
                    form_->RubSelectForm->DeleteBitBtn->click();
                    EXPECT_EQ(chosen->count(), 1);
                    if (chosen->count() > 0)
                        EXPECT_EQ(chosen->item(0)->text(), node->text(0));
                    form_->RubSelectForm->BitBtn1->click();
                });

            // The see-also dialog's list of 01.05: one item, none current.
            form_->LocateRubric("01.05");
            TRubSeeAlsoForm *seeAlso = form_->RubSeeAlsoForm;
            QListWidget *seeAlsoList = seeAlso->RubSeeAlsoCheckListBox;
            seeAlso->Database = "HELP";
            seeAlso->RubricMfn = TMultiRubForm::NodeMfn(form_->NodeOfCode("01.05"));
            seeAlso->show();
            seeAlso->FormActivate();
            QApplication::processEvents(); // the refill that showing asks for
            ASSERT_EQ(seeAlsoList->count(), 1);
            {
                SCOPED_TRACE("see-also list");
                seeAlsoList->setCurrentRow(-1);
                const QPoint at = seeAlsoList->visualItemRect(seeAlsoList->item(0)).center();
                for (const Qt::MouseButton button : kNotLeftButtons) {
                    QTest::mouseClick(seeAlsoList->viewport(), button, {}, at);
                    EXPECT_EQ(seeAlsoList->currentRow(), -1) << button;
                }
                QTest::mouseClick(seeAlsoList->viewport(), Qt::LeftButton, {}, at);
                EXPECT_EQ(seeAlsoList->currentRow(), 0);
                // OK is not the default button: Enter in the list closes nothing.
                seeAlsoList->setFocus();
                for (const int key : {Qt::Key_Return, Qt::Key_Enter})
                    QTest::keyClick(seeAlsoList, static_cast<Qt::Key>(key));
                EXPECT_TRUE(seeAlso->isVisible());
            }
            seeAlso->hide();
            form_->SelectedBitBtnClick();
            form_->RubExitBitBtn->click();
        });
    OpenPicker(TPickerKind::Rubricator, call, nullptr);
}

// Enter in the fragment list clicks no button: the picker stays open with its
// ticks, and OK is pressed only by the user.
TEST_F(RubricatorPicker, EnterInTheFragmentListLeavesThePickerOpen) {
    TPickerCall call;
    call.RubricatorDatabase = "HELP";
    DriveModal(
        form_.get(), [&] { return form_->RubTreeView->topLevelItemCount() == 3; },
        [&] {
            form_->ToggleNode(form_->RubTreeView->topLevelItem(1));
            form_->RunFragmentSearch(QStringLiteral("K=НАУКИ"));
            form_->RubTabbedNotebook->setCurrentIndex(0);
            QListWidget *list = form_->RubFragCheckListBox;
            EXPECT_EQ(list->count(), 2);
            list->setFocus();
            // No button of the picker is the default one to take the Enter
            // (one that opens a dialog would hold the test up).
            for (QPushButton *button : form_->findChildren<QPushButton *>())
                if (button->window() == form_.get() && button->isDefault() &&
                    button != form_->RubRunBitBtn) {
                    ADD_FAILURE() << button->objectName().toStdString() << " is the default";
                    form_->reject();
                    return;
                }
            for (const int key : {Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(list, static_cast<Qt::Key>(key));
            EXPECT_TRUE(form_->isVisible());
            EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(1)"));
            form_->RubRunBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Rubricator, call, nullptr), 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"02 Техника и технологии"});
}

// Keys the tree has no use of its own for go to the code field, which takes
// the focus; the tree handles them too. Its own keys stay with it.
TEST_F(RubricatorPicker, TheTreesOtherKeysGoToTheCodeField) {
    TPickerCall call;
    call.RubricatorDatabase = "HELP";
    DriveModal(
        form_.get(), [&] { return form_->RubTreeView->topLevelItemCount() == 3; },
        [&] {
            QLineEdit *code = form_->FindKeyEdit;
            QTreeWidget *tree = form_->RubTreeView;
            code->clear();
            code->setFocus();
            QTest::keyClicks(code, "01.05");
            QTreeWidgetItem *node = tree->currentItem();
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(TMultiRubForm::NodeCode(node), "01.05");
            // Backspace takes the code's last character.
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Backspace);
            EXPECT_EQ(code->text(), "01.0");
            EXPECT_TRUE(code->hasFocus());
            // Home puts the caret at the start and Delete takes the first character.
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Home);
            EXPECT_TRUE(code->hasFocus());
            EXPECT_EQ(code->cursorPosition(), 0);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Delete);
            EXPECT_EQ(code->text(), "1.0");
            // Right moves the caret, and the tree opens its current node.
            tree->setCurrentItem(node);
            node->setExpanded(false);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Right);
            EXPECT_TRUE(code->hasFocus());
            EXPECT_EQ(code->cursorPosition(), 1);
            EXPECT_TRUE(node->isExpanded());
            // Down is the tree's own.
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Down);
            EXPECT_TRUE(tree->hasFocus());
            EXPECT_EQ(code->text(), "1.0");
            form_->reject();
        });
    OpenPicker(TPickerKind::Rubricator, call, nullptr);
}

} // namespace
