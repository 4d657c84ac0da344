// The curriculum window over the test server's curriculum: its pages, trees,
// counts, reference lists and a command that asks for parameters.
#include "CurriculumFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "curriculum/ui/FormForTree.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The parameter dialogs answer with the values queued.
class FakeEntryForms : public TEntryForms {
public:
    void HideCalculationQuestion() override {}
    bool EditWorksheetParameter(const std::string &worksheet, const std::string &,
                                const QString &caption, std::string &value) override {
        worksheets.push_back(worksheet);
        captions.append(caption);
        if (answers.empty())
            return false;
        value = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    bool ChooseMenuValue(const std::string &, const QString &, std::string &) override {
        return false;
    }
    std::vector<std::string> answers;
    std::vector<std::string> worksheets;
    QStringList captions;
};

class FormForTreeTest : public CurriculumTest {
protected:
    void SetUp() override {
        CurriculumTest::SetUp();
        if (HasFatalFailure())
            return;
        form_ = std::make_unique<TFormForTree>(state_);
        form_->Menus = menus_;
        form_->FormsOfStudy = BuildFormsOfStudy("VUZ", Utf8ToAnsiText("Д/О"), menus_.FormOfStudy);
        form_->SetupTreePages(0);
        form_->SetEntryForms(&forms_);
        form_->SetProtocolPresenter(
            [this](const QString &caption, const QStringList &lines, const QString &logText) {
                heading_ = caption;
                protocol_ = lines;
                logText_ = logText;
            });
    }
    void TearDown() override {
        form_.reset();
        CurriculumTest::TearDown();
    }

    TBooksState state_;
    FakeEntryForms forms_;
    std::unique_ptr<TFormForTree> form_;
    QString heading_;
    QString logText_;
    QStringList protocol_;
};

TEST_F(FormForTreeTest, PagesTreesCountsAndLists) {
    form_->show();
    ASSERT_TRUE(form_->CurriculumTreesLoaded);
    EXPECT_EQ(form_->FormPageCount, 3);
    EXPECT_EQ(form_->PageControl1->tabText(0), "Очная форма обучения");
    EXPECT_FALSE(form_->PageControl1->isTabVisible(3));

    QTreeWidget *tree = form_->PageTrees[0];
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    EXPECT_EQ(fit->text(0), "Факультет информационных технологий (ФИТ)");
    fit->setExpanded(true);
    ASSERT_EQ(fit->childCount(), 8);
    QTreeWidgetItem *first = fit->child(0);
    first->setExpanded(true);
    ASSERT_EQ(first->childCount(), 3);
    // Collapsing drops the children; opening reads them again, marks kept.
    first->child(1)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(form_->Marks.Specialities.size(), 1u);
    first->setExpanded(false);
    EXPECT_EQ(first->childCount(), 1);
    first->setExpanded(true);
    ASSERT_EQ(first->childCount(), 3);
    EXPECT_EQ(first->child(1)->checkState(0), Qt::Checked);
    // Marking a semester unmarks the speciality.
    fit->child(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(first->child(1)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(form_->Marks.Specialities.empty());
    EXPECT_EQ(form_->Marks.Semesters.size(), 1u);

    tree->setCurrentItem(first);
    form_->TreeView11Click();
    EXPECT_TRUE(form_->Label3->isVisible());
    EXPECT_EQ(form_->Label3->text(), "Контингент:  ФИТ-Д/О-1");
    EXPECT_EQ(form_->LabelNumbStud->text(), "10");

    // The faculty list, its search edit and the department tree.
    EXPECT_EQ(form_->ListBoxFak->count(), 2);
    EXPECT_FALSE(form_->KeyFakEdit->isEnabled()) << "every entry fits";
    EXPECT_GT(form_->TreeViewKaf->topLevelItemCount(), 0);
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    EXPECT_TRUE(form_->ListBoxDisc->isVisible());
    EXPECT_FALSE(form_->ListBoxFak->isVisible());
    const QString typed = AnsiToWide(Utf8ToAnsiText("Мат"));
    form_->KeyDiscEdit->setText(typed);
    ASSERT_NE(form_->ListBoxDisc->currentItem(), nullptr);
    EXPECT_TRUE(form_->ListBoxDisc->currentItem()->text().startsWith("Математический анализ"));
    form_->KeyDiscEdit->setText("ЯЯЯ");
    EXPECT_EQ(form_->ListBoxDisc->currentRow(), form_->ListBoxDisc->count() - 1);
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftFak);
    tree->setCurrentItem(first->child(1));
    form_->TreeView11Click();
    EXPECT_EQ(form_->Label3->text(), "Контингент:  ФИТ-09.03.01 (Информатика и вычислительная "
                                     "техника) -Б-Д/О-1");
    form_->resize(1000, 620);
    form_->grab().save(KV_BINARY_DIR "/curriculum-window.png");
}

TEST_F(FormForTreeTest, NewFacultyAndSemestersFromTheirDialogs) {
    form_->show();
    forms_.answers = {"^AХФ^BХимический факультет"};
    form_->ToolButtonNewFakClick();
    EXPECT_EQ(forms_.worksheets, std::vector<std::string>{"NewFak.wss"});
    EXPECT_EQ(heading_, "УПЛ: новый факультет ");
    ASSERT_EQ(protocol_.size(), 3);
    EXPECT_EQ(protocol_[0], heading_);
    QTreeWidget *tree = form_->PageTrees[0];
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    QTreeWidgetItem *chemistry = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "Химический факультет (ХФ)")
            chemistry = tree->topLevelItem(i);
    ASSERT_NE(chemistry, nullptr);
    EXPECT_EQ(form_->ListBoxFak->count(), 3);

    // New semesters need a faculty node.
    tree->setCurrentItem(nullptr);
    form_->ToolButtonNewSemClick();
    EXPECT_EQ(msgbox::shown().back().text, "Не отмечен факультет для нового сесестра!");
    tree->setCurrentItem(chemistry);
    forms_.answers = {"^A1/2"};
    form_->ToolButtonNewSemClick();
    EXPECT_TRUE(msgbox::shown().back().text.startsWith("Созданы новые записи. MFN: "));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "Химический факультет (ХФ)")
            chemistry = tree->topLevelItem(i);
    chemistry->setExpanded(true);
    ASSERT_EQ(chemistry->childCount(), 2);
    EXPECT_EQ(chemistry->child(1)->text(0), "2");

    // Deleting the new semester 2 through the tool button.
    tree->setCurrentItem(chemistry->child(1));
    form_->ToolButtonDelClick();
    EXPECT_EQ(heading_, "УПЛ: Удаление данных");
    EXPECT_EQ(logText_, "УПЛ: удаление данных семестра ХФ-2");
    EXPECT_EQ(msgbox::shown().back().text, "Удалить данные семестра: ХФ-2?");
    EXPECT_EQ(LoadSemesterNodes(ctx_, "Д/О", TFakRec{"ХФ", "", ""}).size(), 1u);
}

} // namespace
