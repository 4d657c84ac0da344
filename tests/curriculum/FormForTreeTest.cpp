// The curriculum window over the test server's curriculum: its pages, trees,
// counts, reference lists and a command that asks for parameters.
#include "CurriculumFixture.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/KeysToFocus.h"
#include "tests/support/OtherButtonPress.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextFit.h"

#include "batch/BatchState.h"
#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/FormLog.h"
#include "controls/WindowHelpers.h"
#include "curriculum/ui/CurriculumLauncher.h"
#include "curriculum/ui/FormEntryTab.h"
#include "curriculum/ui/FormForTree.h"
#include "curriculum/ui/FormListBoxMove.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "main/Subsystems.h"
#include "server/Commands.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The parameter dialogs answer with the values queued.
class FakeEntryForms : public TEntryForms {
public:
    void HideCalculationQuestion() override {}
    bool EditWorksheetParameter(const std::string &worksheet, const std::string &,
                                const QString &caption, std::string &value) override {
        worksheets.push_back(worksheet);
        captions.append(caption);
        proposals.push_back(value);
        if (answers.empty())
            return false;
        value = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    bool ChooseMenuValue(const std::string &, const QString &, std::string &) override {
        return false;
    }
    bool EditWorksheetParameterNext(const std::string &worksheet, const std::string &database,
                                    const QString &caption, std::string &value) override {
        nextWorksheets.push_back(worksheet);
        return EditWorksheetParameter(worksheet, database, caption, value);
    }
    // The one-page dialog: each queued page fills the record once; then Cancel.
    bool EditRecordOnePage(const std::string &worksheet, const QString &caption,
                           TStringList &record) override {
        worksheets.push_back(worksheet);
        captions.append(caption);
        if (pages.empty())
            return false;
        pages.front()(record);
        pages.erase(pages.begin());
        return true;
    }
    std::vector<std::function<void(TStringList &)>> pages;
    std::vector<std::string> answers;
    std::vector<std::string> worksheets;
    std::vector<std::string> proposals;      // what each dialog opened with
    std::vector<std::string> nextWorksheets; // asked with "Дальше"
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

    // The top item of the department tree with the code.
    QTreeWidgetItem *department(const std::string &code) {
        for (int i = 0; i < form_->TreeViewKaf->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = form_->TreeViewKaf->topLevelItem(i);
            if (form_->NodeOf(item) && form_->NodeOf(item)->Department == code)
                return item;
        }
        return nullptr;
    }
    // Ticks the eighth semester of the first faculty's tree and makes it the
    // current node, as a speciality transfer needs.
    QTreeWidgetItem *markTheFirstFacultysEighthSemester() {
        QTreeWidgetItem *fit = form_->PageTrees[0]->topLevelItem(0);
        fit->setExpanded(true);
        QTreeWidgetItem *eighth = fit->child(7);
        eighth->setCheckState(0, Qt::Checked);
        form_->PageTrees[0]->setCurrentItem(eighth);
        return eighth;
    }
    // A click of the button on the node's state box (its check box).
    static void clickStateBox(QTreeWidget *tree, QTreeWidgetItem *node, Qt::MouseButton button) {
        tree->scrollToItem(node);
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = tree->visualItemRect(node);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
        QTest::mouseClick(tree->viewport(), button, {}, box.center());
    }
    // The list's entry that begins with the text.
    static QListWidgetItem *entry(QListWidget *list, const QString &begin) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(begin))
                return list->item(i);
        return nullptr;
    }
    static void doubleClick(QListWidget *list, QListWidgetItem *item) {
        list->setCurrentItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    std::vector<std::string> field(int mfn, int tag) {
        TStringList record;
        RequestReadRecord("VUZ", mfn, false, record);
        std::vector<std::string> values;
        for (int k = 1, at; (at = FindFieldOccurrence(record, tag, k)) > 0; ++k)
            values.push_back(GetFieldValue(record, at, ""));
        return values;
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
    // The picture as a screen wide enough for the window's texts shows it.
    form_->resize(1400, 620);
    form_->Splitter1->setSizes({640, 760});
    form_->grab().save(ScreenshotPath(QStringLiteral("curriculum-window.png")));
}

// A list's search edit serves only a list that shows part of its entries: it
// follows the height the list has after each change of the window's size, and
// the height a parked list takes when its page brings it back.
TEST_F(FormForTreeTest, SearchEditsFollowTheHeightTheirListsShowNow) {
    form_->show();
    QApplication::processEvents();
    const QSize normal = form_->size();
    const auto allFit = [](QListWidget *list) {
        return list->count() <= list->viewport()->height() / list->sizeHintForRow(0);
    };
    const auto resizeTo = [this](int height) {
        form_->resize(form_->width(), height);
        QApplication::processEvents();
    };
    const auto showPage = [this](QWidget *page) {
        form_->PageControlLeft->setCurrentWidget(page);
        QApplication::processEvents();
    };
    struct Case {
        const char *what;
        std::function<void()> act;
        QListWidget *list;
        QLineEdit *edit;
        bool allEntriesFit;
    };
    const Case cases[] = {
        {"the window shrunk", [&] { resizeTo(200); }, form_->ListBoxSpec, form_->KeySpecEdit,
         false},
        {"the window grown back", [&] { resizeTo(normal.height()); }, form_->ListBoxSpec,
         form_->KeySpecEdit, true},
        {"the department page at the normal size", [&] { showPage(form_->TabSheetLeftKaf); },
         form_->ListBoxDisc, form_->KeyDiscEdit, true},
        {"the window shrunk on the department page", [&] { resizeTo(200); }, form_->ListBoxDisc,
         form_->KeyDiscEdit, false},
        {"the faculty page again, its lists parked at the normal size",
         [&] { showPage(form_->TabSheetLeftFak); }, form_->ListBoxSpec, form_->KeySpecEdit, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        ASSERT_TRUE(c.list->isVisible());
        ASSERT_GT(c.list->count(), 1);
        ASSERT_EQ(allFit(c.list), c.allEntriesFit) << c.list->count() << " entries in a viewport "
                                                   << c.list->viewport()->height() << " px high";
        EXPECT_EQ(c.edit->isEnabled(), !c.allEntriesFit);
    }
}

// A new department whose faculty record another workstation holds locked is
// not added, and the protocol says so.
TEST_F(FormForTreeTest, ANewDepartmentOnALockedFacultyRecordShowsItsProtocol) {
    form_->show();
    TWaitForm other;
    WaitForm = &other;
    logIn();
    TStringList locked;
    ASSERT_EQ(RequestReadRecord("VUZ", 1, true, locked), 1);
    WaitForm = window_.get();
    const std::vector<std::string> before = field(1, 5);
    forms_.answers = {"^AСП2^BСистемное^DФИТ^CД/О"};
    form_->ToolButtonNewKafClick();
    EXPECT_EQ(field(1, 5), before);
    EXPECT_EQ(heading_, "УПЛ: новая кафедра ");
    EXPECT_GE(protocol_.size(), 2);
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
    EXPECT_EQ(forms_.proposals.back(), "^A1/2/3/4/5/6/7/8/9/10/11/12")
        << "every semester is proposed";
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

// The server refuses the deletion: the box and the protocol give its code,
// the log entry says the deletion stopped, and the faculty stays.
TEST_F(FormForTreeTest, RefusedDeletionIsShownAndNotLoggedAsDone) {
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    ASSERT_GT(tree->topLevelItemCount(), 0);
    tree->setCurrentItem(tree->topLevelItem(0));
    // A database the server does not know refuses every request.
    state_.Settings.SetText(Key("NameVUZ"), "NOSUCH");
    form_->ToolButtonDelClick();
    const QString refusal = QStringLiteral("Запись факультета (FAK): отказ сервера (код -1001)");
    QStringList boxes;
    for (const auto &box : msgbox::shown())
        boxes << box.text;
    EXPECT_TRUE(boxes.contains(refusal)) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(protocol_.contains(refusal)) << protocol_.join(u'|').toStdString();
    EXPECT_EQ(logText_, QStringLiteral("УПЛ: удаление факультета ФИТ - прервано: ") + refusal);
    EXPECT_EQ(LoadFacultyNodes(ctx_, "Д/О").size(), 3u);
}

// Delete with no node selected refuses and clears the marks, so that marked
// semesters the tree no longer shows are never deleted in place of the
// faculty selected next.
TEST_F(FormForTreeTest, DeleteWithNothingSelectedClearsTheMarks) {
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    fit->setExpanded(true);
    fit->child(1)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(form_->Marks.Semesters.size(), 1u);
    tree->setCurrentItem(nullptr);
    form_->ToolButtonDelClick();
    EXPECT_EQ(msgbox::shown().back().text, "Не отмечено для удаления!");
    EXPECT_TRUE(form_->Marks.Semesters.empty());
    EXPECT_EQ(fit->child(1)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(form_->ToolButtonLookSel->isEnabled());

    tree->setCurrentItem(fit);
    msgbox::setNextAnswer(msgbox::No);
    form_->ToolButtonDelClick();
    EXPECT_TRUE(msgbox::shown().back().text.startsWith("Удалить данные факультета "))
        << msgbox::shown().back().text.toStdString();
}

// The deletion's questions and refusals come under the normal cursor; the
// wait cursor is for the requests only and is gone afterwards.
TEST_F(FormForTreeTest, TheDeletionAsksUnderTheNormalCursor) {
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    // The faculty's deletion reloads the tree: its nodes are found again each time.
    const auto node = [&](int depth) {
        QTreeWidgetItem *item = tree->topLevelItem(0);
        for (int level = 0; item && level < depth; ++level) {
            item->setExpanded(true);
            item = item->child(0);
        }
        return item;
    };
    QStringList waitedFor;
    msgbox::setBackend([&](const msgbox::Request &box) {
        if (QApplication::overrideCursor())
            waitedFor << box.text;
        return int(box.text.startsWith(QStringLiteral("Удалить данные семестра")) ? msgbox::Yes
                                                                                  : msgbox::No);
    });
    const auto noBackend = qScopeGuard([] { msgbox::setBackend({}); });
    for (int depth : {0, 2, 1}) {
        QTreeWidgetItem *item = node(depth);
        ASSERT_NE(item, nullptr) << depth;
        tree->setCurrentItem(item);
        form_->ToolButtonDelClick();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    QStringList boxes;
    for (const auto &box : msgbox::shown())
        boxes << box.text;
    ASSERT_EQ(boxes.size(), 3) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Удалить данные факультета ")));
    EXPECT_EQ(boxes[1], QStringLiteral("Не отмечены специальности для удаления!"));
    EXPECT_EQ(boxes[2], QStringLiteral("Удалить данные семестра: ФИТ-1?"));
    EXPECT_TRUE(waitedFor.isEmpty()) << waitedFor.join(u'|').toStdString();
    EXPECT_EQ(LoadSemesterNodes(ctx_, "Д/О", TFakRec{"ФИТ", "", ""}).size(), 7u);
}

// The job file of the specialities or of one discipline is missing: its box,
// then the protocol's first line in the protocol window, logged as stopped.
TEST_F(FormForTreeTest, AMissingJobShowsTheBoxAndTheFirstLine) {
    struct Case {
        const char *file;
        bool discipline; // the bachelors' first discipline selected, else the bachelors marked
        const char *line, *log;
    };
    const Case cases[] = {
        {"absent.gbl", false, "УПЛ: удаление данных со специальностью ФИТ-1-09.03.01",
         "УПЛ: данных со специальностью 09.03.01 - прервано: "},
        {"absentdisc.gbl", true, "УПЛ: удаление данных дисциплины Д03",
         "УПЛ: удаление данных дисциплины Д03 - прервано: "},
    };
    form_->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (c.discipline)
            state_.Settings.SetText(Key("TaskDelDisc"), c.file);
        else
            state_.Settings.SetText(Key("TaskDelSpec"), c.file);
        QTreeWidget *tree = form_->PageTrees[0];
        QTreeWidgetItem *fit = tree->topLevelItem(0);
        fit->setExpanded(true);
        QTreeWidgetItem *first = fit->child(0);
        first->setExpanded(true);
        QTreeWidgetItem *bachelors = nullptr;
        for (int i = 0; i < first->childCount(); ++i)
            if (first->child(i)->text(0) == "09.03.01 - Б")
                bachelors = first->child(i);
        ASSERT_NE(bachelors, nullptr);
        if (c.discipline) {
            bachelors->setExpanded(true);
            QTreeWidgetItem *programming = nullptr;
            for (int i = 0; i < bachelors->childCount(); ++i)
                if (bachelors->child(i)->text(0) == "Основы программирования (Д03)")
                    programming = bachelors->child(i);
            ASSERT_NE(programming, nullptr);
            tree->setCurrentItem(programming);
        } else {
            bachelors->setCheckState(0, Qt::Checked);
            tree->setCurrentItem(bachelors);
        }
        protocol_.clear();
        logText_.clear();
        const int before = queries();
        form_->ToolButtonDelClick();
        EXPECT_EQ(queries() - before, 1) << "the file only: nothing is sent";
        int boxes = 0;
        for (const auto &box : msgbox::shown())
            boxes += box.text.contains(c.file) ? 1 : 0;
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(heading_, "УПЛ: Удаление данных");
        EXPECT_EQ(protocol_, QStringList{c.line});
        EXPECT_TRUE(logText_.startsWith(c.log)) << logText_.toStdString();
        EXPECT_TRUE(logText_.contains(c.file)) << logText_.toStdString();
    }
}

// A record viewer that counts what it is asked.
struct CountingViewer : TRecordViewer {
    void ShowRecords(int, const std::string &) override { ++calls; }
    void Raise() override { ++calls; }
    void Close() override {}
    void ShowText(const TStringList &) override { ++calls; }
    void HideReaderBookAnalogButtons() override {}
    void ShowRecordsModal(const std::string &, const TStringList &, TStringList *) override {
        ++calls;
    }
    int calls = 0;
};

// While another window's request runs (the record viewer, which stays usable
// beside this window, reading records), the window's commands start nothing:
// no request, no box, no dialog, no viewer, and the trees and marks stay.
TEST_F(FormForTreeTest, CommandsDoNothingWhileARequestRuns) {
    CountingViewer viewer;
    form_->SetViewer(&viewer);
    form_->resize(1200, 800);
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    ASSERT_NE(fit, nullptr);
    const auto facultyPage = [&](QTreeWidgetItem *current) {
        form_->PageControlRight->setCurrentWidget(form_->TabSheet21);
        form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftFak);
        form_->ToolButtonNoSelFakClick();
        tree->setCurrentItem(current);
    };
    const auto departmentPage = [&] {
        form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
        form_->TreeViewKaf->setCurrentItem(department("ВМ"));
    };
    struct Case {
        const char *command;
        std::function<void()> prepare, run;
    };
    const Case cases[] = {
        {"new faculty", [&] { facultyPage(fit); }, [&] { form_->ToolButtonNewFakClick(); }},
        {"new semesters", [&] { facultyPage(fit); }, [&] { form_->ToolButtonNewSemClick(); }},
        {"new speciality",
         [&] {
             facultyPage(fit);
             markTheFirstFacultysEighthSemester();
         },
         [&] { form_->ToolButtonNewSpecClick(); }},
        {"new department", departmentPage, [&] { form_->ToolButtonNewKafClick(); }},
        {"delete", [&] { facultyPage(fit); }, [&] { form_->ToolButtonDelClick(); }},
        {"students entry", [&] { facultyPage(fit); }, [&] { form_->ToolButtonEntRdrClick(); }},
        {"node click", [&] { facultyPage(fit); }, [&] { form_->TreeView11Click(); }},
        {"pages rebuilt", [&] { facultyPage(fit); }, [&] { form_->TreeView11DblClick(); }},
        {"new discipline", departmentPage, [&] { form_->ToolButtonNewDiscClick(); }},
        {"faculty transfer",
         [&] {
             facultyPage(fit);
             QListWidgetItem *economics = entry(form_->ListBoxFak, "Экономический");
             form_->ListBoxFak->setCurrentItem(economics);
             economics->setSelected(true);
         },
         [&] { form_->BitBtnMoveFakClick(form_->BitBtnMoveFak); }},
        {"node opened",
         [&] {
             facultyPage(fit);
             fit->setExpanded(false);
         },
         [&] { fit->setExpanded(true); }},
        {"department tree double click", departmentPage,
         [&] {
             QTreeWidget *departments = form_->TreeViewKaf;
             DoubleClickAt(departments->viewport(),
                           departments->visualItemRect(department("ВМ")).center(), Qt::LeftButton);
         }},
        {"record view",
         [&] {
             facultyPage(fit);
             fit->setExpanded(true);
             tree->setCurrentItem(fit->child(0));
         },
         [&] { form_->ToolButtonLookClick(); }},
        {"department record view",
         [&] {
             form_->PageControlRight->setCurrentWidget(form_->TabSheet22);
             QTreeWidgetItem *higher = department("ВМ");
             higher->setExpanded(true);
             ASSERT_GT(higher->childCount(), 0);
             form_->TreeViewKaf->setCurrentItem(higher->child(0));
         },
         [&] { form_->BitBtnLookClick(); }},
        // Staging a department without a faculty asks for the faculty first.
        {"department staging",
         [&] {
             departmentPage();
             form_->TransferFaculty.clear();
         },
         [&] { doubleClick(form_->ListBoxKaf, entry(form_->ListBoxKaf, "Кафедра высшей")); }},
        {"numbers saved",
         [&] {
             TFormEntryTab *tab = form_->EntryTab();
             tab->PresentProtocol = [this](const QString &caption, const QStringList &,
                                           const QString &) { heading_ = caption; };
             TNumbersColumns columns;
             columns.Titles = {"Контингент", "Студентов"};
             tab->SetRows(columns, {TNumbersRow{1, {"ФИТ", "25"}}});
         },
         [&] { form_->EntryTab()->ButtonSaveClick(); }},
    };
    // What a command would change: the trees (items, openings, ticks), the
    // marks and the students shown.
    const auto window = [&] {
        QStringList lines;
        for (QTreeWidget *t : {tree, form_->TreeViewKaf})
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                lines << QStringLiteral("%1|%2|%3|%4")
                             .arg((*it)->text(0))
                             .arg((*it)->isExpanded())
                             .arg((*it)->checkState(0))
                             .arg(*it == t->currentItem());
        lines << QStringLiteral("marks %1 %2")
                     .arg(form_->Marks.Semesters.size())
                     .arg(form_->Marks.Specialities.size());
        lines << QStringLiteral("students %1 %2")
                     .arg(form_->Label3->isVisible())
                     .arg(form_->LabelNumbStud->text());
        return lines.join(u'\n').toStdString();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        c.prepare();
        form_->FormListBoxMove->Discard();
        msgbox::resetForTest();
        forms_.worksheets.clear();
        heading_.clear();
        viewer.calls = 0;
        const std::string before = window();
        ExpectCommandIgnoredWhileAnotherRequestWaits(form_.get(), c.run, server_.portText());
        EXPECT_TRUE(forms_.worksheets.empty()) << forms_.worksheets.front();
        EXPECT_TRUE(heading_.isEmpty()) << heading_.toStdString();
        EXPECT_EQ(viewer.calls, 0);
        EXPECT_FALSE(form_->FormListBoxMove->isVisible());
        EXPECT_EQ(window(), before);
    }
    form_->SetViewer(nullptr);
}

} // namespace

namespace {

TEST_F(FormForTreeTest, NewDisciplineThenItsLinkToAMarkedSemester) {
    std::vector<std::pair<std::string, std::vector<int>>> jobs;
    std::vector<QStringList> jobProtocols; // the protocol window as each job found it
    int jobResult = 1;
    // The link pane is current on the catalogue: the jobs still name the university database.
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.CurrentPane = kLinkPane;
    form_->SetBatchJobRunner([&] {
        const TBatchState &batch = BatchState();
        EXPECT_EQ(batch.JobDatabase, "VUZ");
        std::vector<int> mfns;
        for (int i = 0; i < batch.BatchMfns.Count(); ++i)
            mfns.push_back(batch.BatchMfns.Get(i));
        jobs.emplace_back(batch.CurrentJobName, mfns);
        jobProtocols.push_back(batch.Protocol);
        return jobResult;
    });
    form_->show();
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form_->ToolButtonNewDisc->isVisible());
    form_->TreeViewKaf->setCurrentItem(department("ПИ"));
    forms_.pages.push_back([](TStringList &record) {
        AddField(record, 3, 0, "^AКвантовые вычисления");
        AddField(record, 4, 0, "Б1.В,ФТД");
        AddField(record, 83, 0, "^AФИТ^OД/О^F3");
    });
    QTest::mouseClick(form_->ToolButtonNewDisc, Qt::LeftButton);
    EXPECT_EQ(forms_.worksheets, (std::vector<std::string>{"Disc83", "Disc83"}));
    EXPECT_EQ(forms_.captions.front(), "Новая дисциплина на кафедре ПИ");
    EXPECT_EQ(heading_, "УПЛ: новая дисциплина ");
    ASSERT_GE(protocol_.size(), 3);
    EXPECT_TRUE(protocol_[1].startsWith("УПЛ: ")) << protocol_[1].toStdString();
    EXPECT_TRUE(protocol_[1].contains(" MFN=")) << protocol_[1].toStdString();
    const int mfn = protocol_[1].section('=', 1).toInt();
    // The first record with contingent data goes to the contingent job.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], (std::pair<std::string, std::vector<int>>{"vAdd83.gbl", {mfn}}));
    EXPECT_NE(entry(form_->ListBoxDisc, "Квантовые вычисления (Д24)"), nullptr);

    // The discipline goes to a marked semester of the faculty tree.
    form_->PageControlRight->setCurrentWidget(form_->TabSheet22);
    ASSERT_EQ(form_->PageControlLeft->currentWidget(), form_->TabSheetLeftFak);
    QTreeWidgetItem *pi = department("ПИ");
    pi->setExpanded(true);
    QTreeWidgetItem *discipline = nullptr;
    for (int i = 0; i < pi->childCount(); ++i)
        if (form_->NodeOf(pi->child(i)) && form_->NodeOf(pi->child(i))->Kaf.Mfn == mfn)
            discipline = pi->child(i);
    ASSERT_NE(discipline, nullptr);
    discipline->setCheckState(0, Qt::Checked);
    form_->TreeViewKaf->setCurrentItem(discipline);
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    fit->setExpanded(true);
    QTreeWidgetItem *third = fit->child(2);
    ASSERT_EQ(third->text(0).trimmed(), "3");
    third->setCheckState(0, Qt::Checked);
    tree->setCurrentItem(third);
    QCoreApplication::processEvents();
    form_->grab().save(ScreenshotPath(QStringLiteral("curriculum-links.png")));
    heading_.clear();
    // With ShowMes off the question is not shown: ShowMesYes off says No.
    state_.Settings.SetOn(Key("ShowMes"), false);
    state_.Settings.SetOn(Key("ShowMesYes"), false);
    const auto asked = msgbox::shown().size();
    QTest::mouseClick(form_->BitBtnMoveDiscKaf, Qt::LeftButton);
    EXPECT_EQ(msgbox::shown().size(), asked);
    EXPECT_EQ(jobs.size(), 1u);
    state_.Settings.SetOn(Key("ShowMes"), true);
    for (int run = 0; run < 2; ++run) {
        msgbox::setNextAnswer(msgbox::Yes);
        QTest::mouseClick(form_->BitBtnMoveDiscKaf, Qt::LeftButton);
    }
    EXPECT_EQ(msgbox::shown().back().text,
              "Дисциплины для всех специальностей отмеченных семестров?");
    EXPECT_EQ(field(mfn, 84), std::vector<std::string>{"^AФИТ^OД/О^F3"}) << "added once";
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[2], (std::pair<std::string, std::vector<int>>{"LinkDisc.gbl", {mfn}}));
    // The corrected disciplines go into the protocol window the job shows
    // with its own lines: one window, not one before the job.
    ASSERT_EQ(jobProtocols.size(), 3u);
    ASSERT_EQ(jobProtocols[1].size(), 2);
    EXPECT_EQ(jobProtocols[1][0], "УПЛ: Перенос дисциплин для Д/О-ФИТ-3");
    EXPECT_TRUE(jobProtocols[1][1].startsWith("Откорректирована дисциплина "))
        << jobProtocols[1][1].toStdString();
    EXPECT_EQ(jobProtocols[2], QStringList{"УПЛ: Перенос дисциплин для Д/О-ФИТ-3"});
    EXPECT_TRUE(heading_.isEmpty()) << heading_.toStdString();
    EXPECT_TRUE(BatchState().Protocol.isEmpty()) << "emptied after the job";
    // A job not run (its window cancelled): the corrected discipline is
    // still shown by the curriculum window.
    third->setCheckState(0, Qt::Unchecked);
    QTreeWidgetItem *second = fit->child(1);
    ASSERT_EQ(second->text(0).trimmed(), "2");
    second->setCheckState(0, Qt::Checked);
    tree->setCurrentItem(second);
    jobResult = 2;
    msgbox::setNextAnswer(msgbox::Yes);
    QTest::mouseClick(form_->BitBtnMoveDiscKaf, Qt::LeftButton);
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(heading_, "УПЛ: Перенос дисциплин для Д/О-ФИТ-2");
    ASSERT_EQ(protocol_.size(), 2);
    EXPECT_EQ(protocol_[0], heading_);
    EXPECT_TRUE(protocol_[1].startsWith("Откорректирована дисциплина "));
    EXPECT_TRUE(BatchState().Protocol.isEmpty());
}

// The launcher opens the university database in the search pane for the
// editor, with the search pane current, and gives the pane its own back.
TEST_F(FormForTreeTest, LauncherWorksInTheSearchPaneOnTheUniversityDatabase) {
    TCurriculumLauncher launcher(state_, *form_);
    state_.CurrentPane = kLeftPane;
    ASSERT_EQ(OpenPaneDatabase(state_, "KVCAT"), 0);
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.CurrentPane = kLinkPane;
    int pane = -1;
    std::string database;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != form_.get() || IsRequestInProgressMy())
            return;
        watch.stop();
        pane = state_.CurrentPane;
        database = state_.CurrentPaneRecord().DbName;
        form_->reject();
    });
    watch.start(10);
    launcher.Show();
    EXPECT_EQ(pane, kLeftPane);
    EXPECT_EQ(database, "VUZ");
    EXPECT_EQ(state_.CurrentPane, kLeftPane);
    EXPECT_EQ(state_.Pane(kLeftPane).DbName, "KVCAT");
}

// Neither the curriculum window nor its staging window has a Cancel button:
// Esc, on the window or in one of its lists, leaves it open; the close box
// still closes it.
TEST_F(FormForTreeTest, EscapeLeavesTheWindowAndItsStagingOpen) {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    TFormListBoxMove *staging = form_->FormListBoxMove;
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
    } cases[] = {
        {"staging window", staging, staging},
        {"staged list", staging, staging->ListBoxDiscMove},
        {"curriculum window", form_.get(), form_.get()},
        {"faculty list", form_.get(), form_->ListBoxFak},
    };
    for (const auto &c : cases) {
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window)) << c.name;
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_TRUE(c.window->isVisible()) << c.name;
        c.window->close();
        EXPECT_FALSE(c.window->isVisible()) << c.name;
    }
}

// Only the left button chooses a staged entry: a right or middle press on
// another one leaves the entry that "Удалить" removes.
TEST(FormListBoxMove, ARightOrMiddlePressChoosesNoStagedEntry) {
    TFormListBoxMove staging;
    QListWidget *staged = staging.ListBoxDiscMove;
    staged->addItems({QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")});
    ExpectOtherButtonsMoveNoItem(staged, staged->model()->index(0, 0),
                                 staged->model()->index(2, 0));
}

// The window names no default button: Enter in a tree, a reference list or a
// search edit clicks none of its buttons, so it transfers nothing, asks
// nothing and leaves the window open, also with an entry chosen.
TEST_F(FormForTreeTest, EnterInATreeAListOrASearchEditClicksNothing) {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), kActiveWaitMs));
    QStringList clicked;
    for (QPushButton *button : form_->findChildren<QPushButton *>())
        QObject::connect(button, &QPushButton::clicked,
                         [&clicked, button] { clicked << button->objectName(); });
    const struct {
        const char *name;
        QWidget *page; // the left page that shows the control
        QWidget *control;
        QListWidget *list; // the list the control chooses in, if any
    } cases[] = {
        {"form-of-study tree", form_->TabSheetLeftFak, form_->PageTrees[0], nullptr},
        {"faculty list", form_->TabSheetLeftFak, form_->ListBoxFak, form_->ListBoxFak},
        {"faculty search edit", form_->TabSheetLeftFak, form_->KeyFakEdit, form_->ListBoxFak},
        {"speciality list", form_->TabSheetLeftFak, form_->ListBoxSpec, form_->ListBoxSpec},
        {"speciality search edit", form_->TabSheetLeftFak, form_->KeySpecEdit,
         form_->ListBoxSpec},
        {"department tree", form_->TabSheetLeftKaf, form_->TreeViewKaf, nullptr},
        {"discipline list", form_->TabSheetLeftKaf, form_->ListBoxDisc, form_->ListBoxDisc},
        {"discipline search edit", form_->TabSheetLeftKaf, form_->KeyDiscEdit,
         form_->ListBoxDisc},
        {"department list", form_->TabSheetLeftKaf, form_->ListBoxKaf, form_->ListBoxKaf},
        {"department search edit", form_->TabSheetLeftKaf, form_->KeyKafEdit, form_->ListBoxKaf},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form_->PageControlLeft->setCurrentWidget(c.page);
        ASSERT_TRUE(c.control->isVisible());
        c.control->setEnabled(true);
        c.control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&c] { return c.control->hasFocus(); }, kActiveWaitMs));
        // An entry or a node is chosen, so that a transfer would have one.
        if (auto *tree = qobject_cast<QTreeWidget *>(c.control)) {
            ASSERT_GT(tree->topLevelItemCount(), 0);
            tree->setCurrentItem(tree->topLevelItem(0));
        } else if (auto *edit = qobject_cast<QLineEdit *>(c.control)) {
            ASSERT_GT(c.list->count(), 1);
            edit->setText(c.list->item(c.list->count() - 1)->text().left(3));
            ASSERT_GE(c.list->currentRow(), 0);
        } else {
            ASSERT_GT(c.list->count(), 1);
            c.list->setCurrentRow(c.list->count() - 1);
        }
        const size_t boxes = msgbox::shown().size();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(c.control, key);
        EXPECT_TRUE(clicked.isEmpty()) << clicked.join(u' ').toStdString();
        EXPECT_EQ(msgbox::shown().size(), boxes);
        EXPECT_TRUE(form_->isVisible());
        EXPECT_FALSE(form_->FormListBoxMove->isVisible());
        clicked.clear();
    }
}

TEST_F(FormForTreeTest, StagingAndTransfersFromTheLists) {
    form_->show();
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    TFormListBoxMove *staging = form_->FormListBoxMove;
    QListWidget *disciplines = form_->ListBoxDisc;
    QListWidgetItem *discrete = entry(disciplines, "Дискретная математика");
    ASSERT_NE(discrete, nullptr);
    // Without a department nothing is staged.
    doubleClick(disciplines, discrete);
    EXPECT_EQ(msgbox::shown().back().text, "Не отмечена кафедра для новой дисциплины!");
    EXPECT_FALSE(staging->isVisible());
    form_->TreeViewKaf->setCurrentItem(department("ВМ"));
    doubleClick(disciplines, discrete);
    doubleClick(disciplines, discrete);
    doubleClick(disciplines, entry(disciplines, "Теория вероятностей"));
    ASSERT_TRUE(staging->isVisible());
    EXPECT_EQ(staging->windowTitle(), "Дисциплины для кафедры ВМ");
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 2) << "the same entry is staged once";
    {
        // "Удалить" removes the current entry alone, whatever else is selected.
        QListWidget *staged = staging->ListBoxDiscMove;
        const QString kept = staged->item(0)->text();
        staged->item(0)->setSelected(true);
        staged->setCurrentItem(staged->item(1), QItemSelectionModel::Select);
        QTest::mouseClick(staging->ToolButton1, Qt::LeftButton);
        ASSERT_EQ(staged->count(), 1);
        EXPECT_EQ(staged->item(0)->text(), kept);
        doubleClick(disciplines, entry(disciplines, "Теория вероятностей"));
        ASSERT_EQ(staged->count(), 2);
    }
    {
        // The editor with the staging window over it, its caption drawn as a title bar.
        QCoreApplication::processEvents();
        QPixmap shot = form_->grab();
        QPainter painter(&shot);
        const QPixmap window = staging->grab();
        const QRect title(shot.width() - window.width() - 20, 40, window.width(), 22);
        painter.fillRect(title, QColor(60, 90, 140));
        painter.setPen(Qt::white);
        painter.drawText(title.adjusted(6, 0, 0, 0), Qt::AlignVCenter, staging->windowTitle());
        painter.drawPixmap(title.left(), title.bottom() + 1, window);
        painter.setPen(Qt::darkGray);
        painter.drawRect(title.left(), title.top(), window.width() - 1,
                         title.height() + window.height());
        painter.end();
        shot.save(ScreenshotPath(QStringLiteral("curriculum-staging.png")));
    }
    forms_.pages.push_back([](TStringList &record) { AddField(record, 4, 0, "Б1"); });
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    EXPECT_FALSE(staging->isVisible());
    EXPECT_EQ(heading_, "УПЛ: Перенос дисциплин для кафедры ВМ");
    EXPECT_TRUE(logText_.isEmpty()) << "logged under message number 1";
    EXPECT_TRUE(protocol_.contains("Дисциплина Д05 для кафедры ВМ уже есть!"));
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 0);

    // One department by its button, to a faculty asked for.
    form_->ListBoxKaf->setCurrentItem(entry(form_->ListBoxKaf, "Кафедра программной"));
    ASSERT_NE(form_->ListBoxKaf->currentItem(), nullptr);
    forms_.answers = {"^DЭФ^CД/О"};
    QTest::mouseClick(form_->BitBtnMoveKaf, Qt::LeftButton);
    EXPECT_EQ(forms_.worksheets.back(), "MoveKaf.Wss");
    EXPECT_EQ(logText_, "УПЛ: перенос данных");
    EXPECT_EQ(field(2, 5), (std::vector<std::string>{"ЭК", "БУ", "ПИ"}));
    // Departments staged for the faculty asked for once.
    forms_.answers = {"^DЭФ^CД/О"};
    doubleClick(form_->ListBoxKaf, entry(form_->ListBoxKaf, "Кафедра высшей"));
    EXPECT_EQ(staging->windowTitle(), "Кафедры для факультета ЭФи формы обучения Д/О");
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(field(2, 5), (std::vector<std::string>{"ЭК", "БУ", "ПИ", "ВМ"}));

    // Faculties staged for the extramural page; an entry without "(" is skipped.
    form_->CurriculumTreesLoaded = true;
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftFak);
    form_->PageControl1->setCurrentIndex(1);
    doubleClick(form_->ListBoxFak, entry(form_->ListBoxFak, "Факультет информационных"));
    ASSERT_TRUE(staging->isVisible());
    EXPECT_EQ(staging->windowTitle(), "Факультеты для формы обучения З/О");
    staging->Stage("Без скобок", QByteArray());
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(heading_, "УПЛ: новый факультет ");
    EXPECT_EQ(form_->PageControl1->currentIndex(), 1);
    EXPECT_FALSE(form_->CurriculumTreesLoaded) << "the next show reads the trees again";
    QTreeWidget *extramural = form_->PageTrees[1];
    QStringList roots;
    for (int i = 0; i < extramural->topLevelItemCount(); ++i)
        roots.append(extramural->topLevelItem(i)->text(0));
    EXPECT_TRUE(roots.contains("Факультет информационных технологий (ФИТ)"))
        << roots.join(QChar(124)).toStdString();

    // Specialities need a marked semester, and go to every one marked.
    doubleClick(form_->ListBoxSpec, form_->ListBoxSpec->item(0));
    EXPECT_EQ(msgbox::shown().back().text, "Не отмечен семестр для новой специальности!");
    form_->PageControl1->setCurrentIndex(0);
    markTheFirstFacultysEighthSemester();
    doubleClick(form_->ListBoxSpec, entry(form_->ListBoxSpec, "Экономика"));
    ASSERT_TRUE(staging->isVisible());
    EXPECT_EQ(staging->windowTitle(), "Специальности для: ");
    EXPECT_EQ(staging->ListBoxInto->count(), 1);
    forms_.answers = {"^BБ"};
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(forms_.captions.back(), "Для ВСЕХ специальностей! ");
    EXPECT_EQ(forms_.nextWorksheets, std::vector<std::string>{"MoveSpec.Wss"});
    ASSERT_FALSE(protocol_.isEmpty());
    EXPECT_TRUE(protocol_[0].startsWith("УПЛ: перенос специальностей для ФИТ-"))
        << protocol_[0].toStdString();
    EXPECT_TRUE(protocol_.filter("Новая запись. MFN=").size() == 1)
        << protocol_.join('|').toStdString();

    // Leaving the page drops the staging.
    doubleClick(form_->ListBoxFak, form_->ListBoxFak->item(0));
    ASSERT_TRUE(staging->isVisible());
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    EXPECT_FALSE(staging->isVisible());
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 0);
}

// A staged transfer that makes nothing still shows its protocol, the heading
// alone, and logs it: a faculty the form of study has already.
TEST_F(FormForTreeTest, AStagedTransferThatMadeNothingStillShowsItsHeading) {
    form_->show();
    TFormListBoxMove *staging = form_->FormListBoxMove;
    doubleClick(form_->ListBoxFak, entry(form_->ListBoxFak, "Факультет информационных"));
    ASSERT_TRUE(staging->isVisible());
    ASSERT_EQ(staging->windowTitle(), "Факультеты для формы обучения Д/О");
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_TRUE(msgbox::shown().back().text.startsWith("Факультет уже существует"));
    EXPECT_EQ(heading_, "УПЛ: новый факультет ");
    EXPECT_EQ(protocol_, QStringList{"УПЛ: новый факультет "});
    EXPECT_TRUE(logText_.isEmpty()) << "logged under message number 1";
}

// Staged specialities with no semester marked any more: the transfer ends at
// its refusal and keeps what was staged, which goes once a semester is marked.
TEST_F(FormForTreeTest, StagedSpecialitiesWaitForAMarkedSemester) {
    form_->show();
    TFormListBoxMove *staging = form_->FormListBoxMove;
    QTreeWidgetItem *eighth = markTheFirstFacultysEighthSemester();
    doubleClick(form_->ListBoxSpec, entry(form_->ListBoxSpec, "Экономика"));
    ASSERT_EQ(staging->StagingMode, "S");
    ASSERT_EQ(staging->ListBoxDiscMove->count(), 1);

    eighth->setCheckState(0, Qt::Unchecked);
    forms_.answers = {"^BБ"};
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().back().text, "Не отмечены семестры для переноса!");
    EXPECT_FALSE(staging->isVisible());
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 1) << "the staged entry stays";
    EXPECT_TRUE(heading_.isEmpty() && protocol_.isEmpty()) << "no protocol shown or logged";

    eighth->setCheckState(0, Qt::Checked);
    doubleClick(form_->ListBoxSpec, entry(form_->ListBoxSpec, "Экономика"));
    ASSERT_TRUE(staging->isVisible());
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 1);
    forms_.answers = {"^BБ"};
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(protocol_.filter("Новая запись. MFN=").size(), 1)
        << protocol_.join('|').toStdString();
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 0);
}

// A click on another form-of-study tab leaves the focus in the faculty list,
// yet drops what was staged for the form before: the faculty staged next goes
// to the form whose page shows, as the caption says.
// Only the left button's double click acts: it stages a list entry, loads
// the department tree again (on a node or on its free area) and, on a
// form-of-study tree's free area, rebuilds the trees.
TEST_F(FormForTreeTest, OnlyTheLeftDoubleClickActs) {
    form_->resize(1200, 800);
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidget *departments = form_->TreeViewKaf;
    QListWidget *disciplines = form_->ListBoxDisc;
    struct Case {
        const char *place;
        std::function<void()> prepare;
        QAbstractItemView *view;
        std::function<QPoint()> at;
        std::function<QString()> state;
    };
    const Case cases[] = {
        {"reference list",
         [&] {
             form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
             departments->setCurrentItem(department("ВМ"));
         },
         disciplines,
         [&] {
             return disciplines->visualItemRect(entry(disciplines, "Дискретная математика"))
                 .center();
         },
         [&] { return QString::number(form_->FormListBoxMove->ListBoxDiscMove->count()); }},
        {"department tree", [&] { departments->setCurrentItem(department("ВМ")); }, departments,
         [&] { return departments->visualItemRect(department("ВМ")).center(); },
         [&] {
             return departments->currentItem() ? departments->currentItem()->text(0)
                                               : QStringLiteral("none");
         }},
        {"free area of the department tree",
         [&] {
             form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
             departments->topLevelItem(0)->setExpanded(true);
         },
         departments,
         [&] {
             const QPoint below(5, departments->viewport()->height() - 5);
             EXPECT_EQ(departments->itemAt(below), nullptr);
             return below;
         },
         [&] {
             const QTreeWidgetItem *top = departments->topLevelItem(0);
             return top ? QString::number(top->isExpanded()) : QStringLiteral("none");
         }},
        {"free area of a form-of-study tree",
         [&] {
             form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftFak);
             tree->topLevelItem(0)->setExpanded(true);
         },
         tree,
         [&] {
             const QPoint below(5, tree->viewport()->height() - 5);
             EXPECT_EQ(tree->itemAt(below), nullptr);
             return below;
         },
         [&] {
             const QTreeWidgetItem *top = tree->topLevelItem(0);
             return top ? QString::number(top->isExpanded()) : QStringLiteral("none");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        c.prepare();
        ASSERT_TRUE(c.view->isVisible());
        const QString before = c.state();
        for (const Qt::MouseButton button : kNotLeftButtons) {
            DoubleClickAt(c.view->viewport(), c.at(), button);
            EXPECT_EQ(c.state(), before) << button;
        }
        DoubleClickAt(c.view->viewport(), c.at(), Qt::LeftButton);
        EXPECT_NE(c.state(), before);
    }
}

TEST_F(FormForTreeTest, FormOfStudyTabDropsTheStagedFaculties) {
    form_->show();
    QApplication::setActiveWindow(form_.get());
    TFormListBoxMove *staging = form_->FormListBoxMove;
    doubleClick(form_->ListBoxFak, entry(form_->ListBoxFak, "Экономический"));
    ASSERT_TRUE(staging->isVisible());
    form_->ListBoxFak->setFocus();
    QTabBar *tabs = form_->PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(form_->PageControl1->currentIndex(), 1);
    EXPECT_FALSE(staging->isVisible());
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 0);

    doubleClick(form_->ListBoxFak, entry(form_->ListBoxFak, "Факультет информационных"));
    EXPECT_EQ(staging->windowTitle(), "Факультеты для формы обучения З/О");
    ASSERT_EQ(staging->ListBoxDiscMove->count(), 1);
    QTest::mouseClick(staging->ToolButton2, Qt::LeftButton);
    QTreeWidget *extramural = form_->PageTrees[1];
    QStringList roots;
    for (int i = 0; i < extramural->topLevelItemCount(); ++i)
        roots.append(extramural->topLevelItem(i)->text(0));
    EXPECT_TRUE(roots.contains("Факультет информационных технологий (ФИТ)"))
        << roots.join(QChar(124)).toStdString();
}

// Staging disciplines or specialities starts from an empty protocol window;
// faculties and departments leave it as it is.
TEST_F(FormForTreeTest, StagingDisciplinesOrSpecialitiesEmptiesTheProtocolWindow) {
    TFormLog log;
    FormLog = &log;
    const auto forget = qScopeGuard([] { FormLog = nullptr; });
    const auto earlier = [&] { log.LogMemo->setPlainText(QStringLiteral("прежний протокол")); };
    form_->show();
    earlier();
    doubleClick(form_->ListBoxFak, form_->ListBoxFak->item(0));
    EXPECT_EQ(log.Lines(), QStringList{"прежний протокол"});
    markTheFirstFacultysEighthSemester();
    doubleClick(form_->ListBoxSpec, entry(form_->ListBoxSpec, "Экономика"));
    ASSERT_EQ(form_->FormListBoxMove->StagingMode, "S");
    EXPECT_TRUE(log.Lines().isEmpty());
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    form_->TreeViewKaf->setCurrentItem(department("ВМ"));
    earlier();
    doubleClick(form_->ListBoxDisc, entry(form_->ListBoxDisc, "Дискретная математика"));
    ASSERT_EQ(form_->FormListBoxMove->StagingMode, "D");
    EXPECT_TRUE(log.Lines().isEmpty());
}

// A department sent to a faculty of a form the window has no page for, by
// the list's button or staged: the form gets its page with the faculty on it,
// and the next show reads the trees again.
TEST_F(FormForTreeTest, DepartmentTransfersShowTheFacultyOnItsFormsPage) {
    form_->show();
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    struct Case {
        const char *form;
        bool staged;
    };
    for (const Case &c : {Case{"В/О", false}, Case{"О/З", true}}) {
        SCOPED_TRACE(c.form);
        ASSERT_LT(form_->FormsOfStudy.IndexOf(c.form), 0);
        QListWidgetItem *higher = entry(form_->ListBoxKaf, "Кафедра высшей");
        ASSERT_NE(higher, nullptr);
        forms_.answers = {std::string("^DЭФ^C") + c.form};
        if (c.staged) {
            doubleClick(form_->ListBoxKaf, higher);
            QTest::mouseClick(form_->FormListBoxMove->ToolButton2, Qt::LeftButton);
        } else {
            form_->ListBoxKaf->setCurrentItem(higher);
            QTest::mouseClick(form_->BitBtnMoveKaf, Qt::LeftButton);
        }
        const int page = form_->FormsOfStudy.IndexOf(c.form);
        ASSERT_GE(page, 0) << "the form gets a page";
        EXPECT_EQ(form_->PageControl1->tabText(page), c.form);
        EXPECT_EQ(form_->PageControl1->currentIndex(), page);
        QTreeWidget *tree = form_->PageTrees[page];
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_TRUE(tree->topLevelItem(0)->text(0).endsWith("(ЭФ)"))
            << tree->topLevelItem(0)->text(0).toStdString();
        EXPECT_FALSE(form_->CurriculumTreesLoaded) << "the next show reads the trees again";
        form_->CurriculumTreesLoaded = true;
    }
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftFak);
    QCoreApplication::processEvents();
    form_->grab().save(ScreenshotPath(QStringLiteral("curriculum-department-page.png")));
}

// The faculty code typed for a department's transfer is kept as typed, as the
// new-department command keeps it; only the form of study is upper-cased.
TEST_F(FormForTreeTest, ADepartmentsTransferKeepsTheFacultyCodeAsTyped) {
    form_->show();
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    QListWidget *list = form_->ListBoxKaf;
    ASSERT_GT(list->count(), 0);
    list->setCurrentRow(0);
    list->currentItem()->setSelected(true);
    msgbox::setNextAnswer(msgbox::Yes);
    msgbox::setNextAnswer(msgbox::Yes);
    forms_.answers = {"^Dзф^Cд/о"};
    QTest::mouseClick(form_->BitBtnMoveKaf, Qt::LeftButton);
    EXPECT_TRUE(protocol_.join(u'|').contains("для факультета зф"))
        << protocol_.join(u'|').toStdString();
}

// A visit to the right department page puts the faculty page in front on the
// left, so "Справочники" holds the faculty and speciality lists again when
// the user comes back to it, from either left page; the department page on
// the left brings the discipline and department lists.
TEST_F(FormForTreeTest, ReferenceListsFollowTheLeftPageAfterTheRightDepartmentPage) {
    form_->show();
    QTabBar *right = form_->PageControlRight->tabBar();
    QTabBar *left = form_->PageControlLeft->tabBar();
    const auto click = [](QTabBar *bar, int tab) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QCoreApplication::processEvents();
    };
    const auto facultyLists = [this] {
        return form_->ListBoxFak->isVisible() && form_->ListBoxSpec->isVisible() &&
               !form_->ListBoxDisc->isVisible() && !form_->ListBoxKaf->isVisible();
    };
    for (const int startPage : {0, 1}) {
        SCOPED_TRACE(startPage == 0 ? "from the faculty page" : "from the department page");
        click(left, startPage);
        ASSERT_EQ(left->currentIndex(), startPage);
        EXPECT_EQ(form_->ListBoxDisc->isVisible(), startPage == 1);
        click(right, 1);
        ASSERT_EQ(form_->PageControlRight->currentWidget(), form_->TabSheet22);
        EXPECT_EQ(form_->PageControlLeft->currentWidget(), form_->TabSheetLeftFak);
        EXPECT_TRUE(form_->TreeViewKaf->isVisible());
        click(right, 0);
        ASSERT_EQ(form_->PageControlRight->currentWidget(), form_->TabSheet21);
        EXPECT_TRUE(facultyLists());
        EXPECT_TRUE(form_->ToolButtonNewFak->isVisible());
    }
    form_->grab().save(
        ScreenshotPath(QStringLiteral("curriculum-lists-after-department-page.png")));
    click(left, 1);
    EXPECT_TRUE(form_->ListBoxDisc->isVisible() && form_->ListBoxKaf->isVisible());
    EXPECT_FALSE(form_->ListBoxFak->isVisible());
}

// Without the readers database the students-entry button belongs to a
// speciality: the faculty page hides it, at the first show as on every change
// of page, and a speciality's click shows it.
TEST_F(FormForTreeTest, StudentsEntryButtonWaitsForASpecialityOnTheFacultyPage) {
    state_.Settings.SetOn(Key("AccessRDR"), false);
    state_.Settings.SetOn(Key("AccessCorr"), true);
    form_->show();
    QToolButton *entry = form_->ToolButtonEntRdr;
    EXPECT_FALSE(entry->isVisible()) << "the first show lays out the faculty page";
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    fit->setExpanded(true);
    QTreeWidgetItem *first = fit->child(0);
    first->setExpanded(true);
    const auto clickSpeciality = [&] {
        tree->setCurrentItem(first->child(1));
        form_->TreeView11Click();
        ASSERT_TRUE(entry->isVisible());
        EXPECT_TRUE(entry->isEnabled());
    };
    clickSpeciality();
    QTabBar *right = form_->PageControlRight->tabBar();
    QTest::mouseClick(right, Qt::LeftButton, {}, right->tabRect(1).center());
    ASSERT_EQ(form_->PageControlRight->currentWidget(), form_->TabSheet22);
    EXPECT_FALSE(entry->isVisible()) << "the faculty page laid out again";
    QTest::mouseClick(right, Qt::LeftButton, {}, right->tabRect(0).center());
    clickSpeciality();
    QTabBar *left = form_->PageControlLeft->tabBar();
    QTest::mouseClick(left, Qt::LeftButton, {}, left->tabRect(1).center());
    EXPECT_FALSE(entry->isVisible());
    QTest::mouseClick(left, Qt::LeftButton, {}, left->tabRect(0).center());
    EXPECT_FALSE(entry->isVisible());
    // The faculty page's own commands follow the right to change records.
    state_.Settings.SetOn(Key("AccessCorr"), false);
    QTest::mouseClick(left, Qt::LeftButton, {}, left->tabRect(1).center());
    QTest::mouseClick(left, Qt::LeftButton, {}, left->tabRect(0).center());
    for (QToolButton *button :
         {form_->ToolButtonNewFak, form_->ToolButtonNewSem, form_->ToolButtonNewSpec})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

// Only the left button selects a node of a form-of-study tree (or of the
// department tree): a press of the
// right or the middle button, single or double, on another node leaves the
// selected node, the contingent shown under the trees and the students-entry
// button as the last left click set them. The same holds for the entry of a
// reference list that its transfer button takes.
TEST_F(FormForTreeTest, OnlyTheLeftButtonSelectsANodeAndItsCount) {
    state_.Settings.SetOn(Key("AccessRDR"), false);
    state_.Settings.SetOn(Key("AccessCorr"), true);
    form_->resize(1200, 800);
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    ASSERT_NE(fit, nullptr);
    fit->setExpanded(true);
    QTreeWidgetItem *first = fit->child(0);
    ASSERT_NE(first, nullptr);
    const auto click = [&](QTreeWidgetItem *item, Qt::MouseButton button, bool twice) {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        if (twice)
            DoubleClickAt(tree->viewport(), at, button);
        else
            QTest::mouseClick(tree->viewport(), button, {}, at);
    };
    // The selected node, the contingent, its number and whether the
    // students-entry button is enabled.
    const auto shown = [&] {
        return std::vector<std::string>{
            tree->currentItem() ? tree->currentItem()->text(0).toStdString() : "none",
            form_->Label3->isVisible() ? form_->Label3->text().toStdString() : "hidden",
            form_->LabelNumbStud->text().toStdString(),
            form_->ToolButtonEntRdr->isEnabled() ? "enabled" : "disabled"};
    };
    click(first, Qt::LeftButton, false);
    const std::vector<std::string> semester = shown();
    EXPECT_EQ(semester, (std::vector<std::string>{"1", "Контингент:  ФИТ-Д/О-1", "69", "enabled"}));
    struct Press {
        const char *name;
        Qt::MouseButton button;
        bool twice;
    };
    const Press presses[] = {{"right", Qt::RightButton, false},
                             {"right double", Qt::RightButton, true},
                             {"middle", Qt::MiddleButton, false},
                             {"middle double", Qt::MiddleButton, true}};
    for (const Press &press : presses) {
        SCOPED_TRACE(press.name);
        click(fit, press.button, press.twice);
        EXPECT_EQ(shown(), semester);
        EXPECT_TRUE(fit->isExpanded());
    }
    // The faculty, clicked with the left button, is selected and counted, and
    // its students are not entered from there.
    click(fit, Qt::LeftButton, false);
    const std::vector<std::string> faculty = shown();
    EXPECT_EQ(faculty[0], fit->text(0).toStdString());
    EXPECT_EQ(faculty[1], "Контингент:  ФИТ-Д/О");
    EXPECT_EQ(faculty[3], "disabled");

    // The department tree, whose current node the discipline commands act
    // on, follows the left button alone as well.
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    QTreeWidget *departments = form_->TreeViewKaf;
    departments->setCurrentItem(department("ВМ"));
    for (const Press &press : presses) {
        SCOPED_TRACE(press.name);
        const QPoint at = departments->visualItemRect(department("ПИ")).center();
        if (press.twice)
            DoubleClickAt(departments->viewport(), at, press.button);
        else
            QTest::mouseClick(departments->viewport(), press.button, {}, at);
        EXPECT_EQ(departments->currentItem(), department("ВМ"));
    }

    const struct {
        const char *name;
        QWidget *page; // the left page whose reference lists show
        QListWidget *list;
    } lists[] = {
        {"faculties", form_->TabSheetLeftFak, form_->ListBoxFak},
        {"specialities", form_->TabSheetLeftFak, form_->ListBoxSpec},
        {"disciplines", form_->TabSheetLeftKaf, form_->ListBoxDisc},
        {"departments", form_->TabSheetLeftKaf, form_->ListBoxKaf},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        form_->PageControlLeft->setCurrentWidget(l.page);
        ASSERT_TRUE(l.list->isVisible());
        ASSERT_GE(l.list->count(), 2);
        ExpectOtherButtonsMoveNoItem(l.list, l.list->model()->index(0, 0),
                                     l.list->model()->index(1, 0));
        EXPECT_TRUE(l.list->item(0)->isSelected());
    }
}

// A left click on a node's expand arrow opens or closes the node and then
// counts the selected node, as a click on a node's text does: the contingent,
// the faculty a department from the list goes to and the viewer button follow
// the node the user sees selected. Another button on the arrow opens nothing
// and counts nothing.
TEST_F(FormForTreeTest, ALeftClickOnAnExpandArrowCountsTheSelectedNode) {
    form_->resize(1200, 800);
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidget *departments = form_->TreeViewKaf;
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    const QList<QTreeWidgetItem *> ef =
        tree->findItems("Экономический факультет (ЭФ)", Qt::MatchExactly);
    QTreeWidgetItem *pi = department("ПИ");
    QTreeWidgetItem *vm = department("ВМ");
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(ef.size(), 1);
    ASSERT_NE(pi, nullptr);
    ASSERT_NE(vm, nullptr);
    fit->setExpanded(true);
    pi->setExpanded(true);
    ASSERT_GT(fit->childCount(), 1);
    ASSERT_GT(pi->childCount(), 1);
    const auto current = [](QTreeWidget *view) {
        return view->currentItem() ? view->currentItem()->text(0).toStdString() : "none";
    };
    const auto facultyPage = [&] {
        return current(tree) + " | " + form_->Label3->text().toStdString() + " | " +
               form_->TransferFaculty;
    };
    const auto departmentPage = [&] {
        return current(departments) + " | " +
               (form_->ToolButtonLook->isEnabled() ? "look" : "no look");
    };
    struct Row {
        const char *name;
        QWidget *page;
        QTreeWidget *view;
        QTreeWidgetItem *clicked; // clicked on its text first
        QTreeWidgetItem *arrow;   // then on its expand arrow
        std::function<std::string()> shown;
        std::string after;
    };
    const Row rows[] = {
        {"opening another faculty", form_->TabSheetLeftFak, tree, fit, ef[0], facultyPage,
         "Экономический факультет (ЭФ) | Контингент:  ЭФ-Д/О | ЭФ"},
        {"closing the faculty of the selected semester", form_->TabSheetLeftFak, tree,
         fit->child(0), fit, facultyPage,
         "Факультет информационных технологий (ФИТ) | Контингент:  ФИТ-Д/О | ФИТ"},
        {"opening another department", form_->TabSheetLeftKaf, departments, pi->child(0), vm,
         departmentPage, vm->text(0).toStdString() + " | no look"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        form_->PageControlLeft->setCurrentWidget(row.page);
        row.view->scrollToItem(row.clicked);
        QTest::mouseClick(row.view->viewport(), Qt::LeftButton, {},
                          row.view->visualItemRect(row.clicked).center());
        ASSERT_EQ(row.view->currentItem(), row.clicked);
        const std::string before = row.shown();
        const bool expanded = row.arrow->isExpanded();
        row.view->scrollToItem(row.arrow);
        const QRect text = row.view->visualItemRect(row.arrow);
        const QPoint arrow(text.left() - row.view->indentation() / 2, text.center().y());
        for (const Qt::MouseButton button : kNotLeftButtons) {
            QTest::mouseClick(row.view->viewport(), button, {}, arrow);
            EXPECT_EQ(row.arrow->isExpanded(), expanded) << button;
            EXPECT_EQ(row.shown(), before) << button;
        }
        QTest::mouseClick(row.view->viewport(), Qt::LeftButton, {}, arrow);
        EXPECT_NE(row.arrow->isExpanded(), expanded);
        EXPECT_EQ(row.shown(), row.after);
    }
}

// A left press on a node's state box marks the node and makes it the selected
// one, as a click on its text does: its count is shown, and the commands that
// read the selected node (the marks view, the speciality staging, the
// department tree's viewer button) act on the node just marked. Another
// button on the box marks nothing and leaves the selection where it was.
TEST_F(FormForTreeTest, ALeftPressOnAStateBoxMarksAndSelectsItsNode) {
    state_.Settings.SetOn(Key("AccessRDR"), false);
    state_.Settings.SetOn(Key("AccessCorr"), true);
    form_->resize(1200, 800);
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    ASSERT_NE(fit, nullptr);
    fit->setExpanded(true);
    QTreeWidgetItem *second = fit->child(1);
    ASSERT_NE(second, nullptr);
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    QTreeWidget *departments = form_->TreeViewKaf;
    QTreeWidgetItem *pi = department("ПИ");
    ASSERT_NE(pi, nullptr);
    pi->setExpanded(true);
    ASSERT_GT(pi->childCount(), 0);
    struct Box {
        const char *name;
        QWidget *page;
        QTreeWidget *tree;
        QTreeWidgetItem *before; // selected by a click on its text first
        QTreeWidgetItem *box;
        std::function<std::string()> shown; // what the click on the node shows
        std::string shownAfter;
        std::function<std::size_t()> marks;
    };
    const Box boxes[] = {
        {"department's discipline", form_->TabSheetLeftKaf, departments, pi, pi->child(0),
         [&] { return std::string(form_->ToolButtonLook->isEnabled() ? "look" : "no look"); },
         "look", [&] { return form_->Marks.Disciplines.size(); }},
        {"semester", form_->TabSheetLeftFak, tree, fit, second,
         [&] { return form_->Label3->text().toStdString(); }, "Контингент:  ФИТ-Д/О-2",
         [&] { return form_->Marks.Semesters.size(); }},
    };
    for (const Box &row : boxes) {
        SCOPED_TRACE(row.name);
        form_->PageControlLeft->setCurrentWidget(row.page);
        row.tree->scrollToItem(row.before);
        QTest::mouseClick(row.tree->viewport(), Qt::LeftButton, {},
                          row.tree->visualItemRect(row.before).center());
        ASSERT_EQ(row.tree->currentItem(), row.before);
        const std::string before = row.shown();
        for (const Qt::MouseButton button : kNotLeftButtons) {
            clickStateBox(row.tree, row.box, button);
            EXPECT_EQ(row.box->checkState(0), Qt::Unchecked);
            EXPECT_EQ(row.marks(), 0u);
            EXPECT_EQ(row.tree->currentItem(), row.before);
            EXPECT_EQ(row.shown(), before);
        }
        clickStateBox(row.tree, row.box, Qt::LeftButton);
        EXPECT_EQ(row.box->checkState(0), Qt::Checked);
        EXPECT_EQ(row.marks(), 1u);
        EXPECT_EQ(row.tree->currentItem(), row.box);
        EXPECT_EQ(row.shown(), row.shownAfter);
    }

    // The marks view lists the semester just marked, and a speciality is
    // staged for it.
    TFormListBoxMove *staging = form_->FormListBoxMove;
    QTest::mouseClick(form_->ToolButtonLookSel, Qt::LeftButton);
    ASSERT_TRUE(staging->isVisible());
    ASSERT_EQ(staging->ListBoxInto->count(), 1);
    EXPECT_TRUE(staging->ListBoxInto->item(0)->text().contains(u"ФИТ"))
        << staging->ListBoxInto->item(0)->text().toStdString();
    const qsizetype boxesShown = msgbox::shown().size();
    doubleClick(form_->ListBoxSpec, entry(form_->ListBoxSpec, "Экономика"));
    EXPECT_EQ(msgbox::shown().size(), boxesShown);
    EXPECT_EQ(staging->StagingMode, "S");
    EXPECT_EQ(staging->ListBoxDiscMove->count(), 1);
    EXPECT_EQ(staging->ListBoxInto->count(), 1);
}

// The personal settings may switch the readers database on or off while the
// window lives: the next click counts from the source the settings name now,
// as a fresh window would.
TEST_F(FormForTreeTest, CountsFollowTheSettingsOfEachClick) {
    form_->show();
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    fit->setExpanded(true);
    QTreeWidgetItem *first = fit->child(0);
    first->setExpanded(true);
    QTreeWidgetItem *bachelors = first->child(1);
    struct Step {
        QTreeWidgetItem *node;
        bool accessRdr;
        bool accessRdrTotal;
        std::string number;
    };
    const Step steps[] = {
        {bachelors, true, true, "5"},   // the readers
        {bachelors, false, true, "35"}, // the contingents' 68^Z added up
        {bachelors, true, true, "5"},   // and back
        {first, true, true, "10"},
        {first, true, false, "-"}, // semesters are not counted without the totals
        {bachelors, true, false, "5"},
    };
    for (const Step &step : steps) {
        state_.Settings.SetOn(Key("AccessRDR"), step.accessRdr);
        state_.Settings.SetOn(Key("AccessRdrTotal"), step.accessRdrTotal);
        tree->setCurrentItem(step.node);
        form_->TreeView11Click();
        EXPECT_EQ(form_->LabelNumbStud->text().toStdString(), step.number)
            << step.node->text(0).toStdString() << " AccessRDR " << step.accessRdr
            << " AccessRdrTotal " << step.accessRdrTotal;
    }
}

TEST_F(FormForTreeTest, ListOrdersAndMarksView) {
    form_->show();
    QListWidget *faculties = form_->ListBoxFak;
    EXPECT_EQ(faculties->item(0)->text(), "Факультет информационных технологий (ФИТ)");
    // Only the left button's click on the heading switches the order and
    // empties the list's search field.
    QLabel *heading = form_->findChild<QLabel *>("PanelHeadFak");
    form_->KeyFakEdit->setText("Фак");
    for (const Qt::MouseButton button : kNotLeftButtons) {
        QTest::mouseClick(heading, button);
        EXPECT_EQ(faculties->item(0)->text(), "Факультет информационных технологий (ФИТ)");
        EXPECT_EQ(form_->KeyFakEdit->text(), "Фак");
    }
    QTest::mouseClick(heading, Qt::LeftButton);
    EXPECT_EQ(faculties->item(0)->text(), "ФИТ (Факультет информационных технологий)");
    EXPECT_TRUE(form_->KeyFakEdit->text().isEmpty());
    // Directions in place of specialities, and back; the same state refills nothing.
    const QString speciality = form_->ListBoxSpec->item(0)->text();
    QTest::mouseClick(form_->SpeedButtonSpec, Qt::LeftButton);
    EXPECT_FALSE(form_->SpecialityMode);
    EXPECT_EQ(form_->PanelHeadSpec->text(), "Направление");
    EXPECT_NE(form_->ListBoxSpec->item(0)->text(), speciality);
    QTest::mouseClick(form_->SpeedButtonSpec, Qt::LeftButton);
    EXPECT_EQ(form_->ListBoxSpec->item(0)->text(), speciality);
    // A show that reads the trees again fills the lists as the first one did:
    // names first, and specialities with the switch down under the ini's heading.
    QTest::mouseClick(form_->SpeedButtonSpec, Qt::LeftButton);
    ASSERT_FALSE(form_->SpecialityMode);
    form_->hide();
    form_->CurriculumTreesLoaded = false;
    form_->show();
    EXPECT_TRUE(form_->SpecialityMode);
    EXPECT_TRUE(form_->SpeedButtonSpec->isChecked());
    EXPECT_EQ(form_->PanelHeadSpec->text(), "Специальность/Профиль");
    EXPECT_EQ(form_->ListBoxSpec->item(0)->text(), speciality);
    EXPECT_EQ(faculties->item(0)->text(), "Факультет информационных технологий (ФИТ)");

    // F6 retypes the search text in the other layout and switches the system
    // to its next layout.
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    form_->KeyDiscEdit->setEnabled(true);
    form_->KeyDiscEdit->setText("vfn");
    auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
    const FixedKeyboardLayout &fixed = *layout;
    setKeyboardLayout(std::move(layout));
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QApplication::sendEvent(form_->KeyDiscEdit, &f6);
    const int switches = fixed.nextSwitches();
    setKeyboardLayout(nullptr);
    EXPECT_EQ(form_->KeyDiscEdit->text(), "мат");
    EXPECT_EQ(switches, 1);

    // The marks of the selected node's level shown read-only in the staging window.
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftFak);
    QTest::mouseClick(form_->ToolButtonLookSel, Qt::LeftButton);
    EXPECT_FALSE(form_->ToolButtonLookSel->isEnabled()) << "nothing marked";
    QTreeWidget *tree = form_->PageTrees[0];
    QTreeWidgetItem *fit = tree->topLevelItem(0);
    fit->setExpanded(true);
    fit->child(0)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(form_->ToolButtonLookSel, Qt::LeftButton);
    TFormListBoxMove *staging = form_->FormListBoxMove;
    ASSERT_TRUE(staging->isVisible());
    EXPECT_EQ(staging->windowTitle(), "Отмеченно для переноса: ");
    EXPECT_FALSE(staging->ToolBar->isEnabled());
    EXPECT_EQ(staging->ListBoxInto->count(), 0) << "a faculty is selected";
    tree->setCurrentItem(fit->child(1));
    QTest::mouseClick(form_->ToolButtonLookSel, Qt::LeftButton);
    ASSERT_EQ(staging->ListBoxInto->count(), 1);
    EXPECT_TRUE(staging->ListBoxInto->item(0)->text().contains(u"ФИТ"))
        << staging->ListBoxInto->item(0)->text().toStdString();
}

// The speciality/direction switch and the tool-bar buttons are for the mouse:
// a press leaves the keyboard focus where it was, so Space goes to that
// control and never switches the mode; the transfer button beside the switch
// is a push button and takes the focus.
TEST_F(FormForTreeTest, SpeedAndToolBarButtonsTakeNoFocus) {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), kActiveWaitMs));
    QListWidget *list = form_->ListBoxSpec;
    const struct {
        QAbstractButton *button;
        bool takesFocus;
    } buttons[] = {
        {form_->SpeedButtonSpec, false},
        {form_->ToolButtonLookSel, false},
        {form_->BitBtnMoveSpec, true},
    };
    for (const auto &[button, takesFocus] : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        list->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }, kActiveWaitMs));
        EXPECT_EQ(button->focusPolicy() != Qt::NoFocus, takesFocus);
        // Pressed and released away from it, so that nothing is clicked.
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, -20));
        EXPECT_EQ(form_->focusWidget() == button, takesFocus);
        if (takesFocus)
            continue;
        EXPECT_EQ(form_->focusWidget(), list);
        QTest::keyClick(form_->focusWidget(), Qt::Key_Space);
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_TRUE(form_->SpecialityMode);
    }
}

// One discipline under two departments: marked under the first, it shows ticked
// under the second (its text is marked); unticking it there removes no other
// department's mark and adds none, and the node stays unticked.
TEST_F(FormForTreeTest, ADisciplineOfTwoDepartmentsUntickedUnderTheSecond) {
    TStringList shared;
    InitNewRecord(shared);
    AddField(shared, 920, 0, "DISC");
    AddField(shared, 3, 0, "^0Д91^AОбщая дисциплина");
    AddField(shared, 5, 0, "ПИ");
    AddField(shared, 5, 1, "ВМ");
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, shared, answer), 1);
    const int mfn = GetRecordMfn(shared);
    form_->show();
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    const auto disciplineOf = [&](const std::string &code) -> QTreeWidgetItem * {
        QTreeWidgetItem *top = department(code);
        if (!top)
            return nullptr;
        top->setExpanded(true);
        for (int i = 0; i < top->childCount(); ++i)
            if (form_->NodeOf(top->child(i)) && form_->NodeOf(top->child(i))->Kaf.Mfn == mfn)
                return top->child(i);
        return nullptr;
    };
    QTreeWidgetItem *first = disciplineOf("ПИ");
    ASSERT_NE(first, nullptr);
    first->setCheckState(0, Qt::Checked);
    QTreeWidgetItem *second = disciplineOf("ВМ");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->checkState(0), Qt::Checked);

    second->setCheckState(0, Qt::Unchecked);
    const TCurriculumMarks &marks = form_->Marks;
    ASSERT_EQ(marks.Disciplines.size(), 1u);
    EXPECT_EQ(marks.Disciplines[0].Department, "ПИ");
    EXPECT_EQ(marks.DisciplineLabels.Count(), 1);
    EXPECT_EQ(form_->NodeOf(second)->StateImage, kStateUnmarked);
    EXPECT_FALSE(form_->NoSelBitBtn->isHidden());

    // Unticked under the first department, the discipline is marked nowhere.
    first->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(marks.Disciplines.empty());
    EXPECT_TRUE(form_->NoSelBitBtn->isHidden());
}

// The lists stand with numbers by their value; typing a code finds it in that
// order.
TEST_F(FormForTreeTest, TypedCodesFindTheirEntryInAListOfNumbers) {
    form_->show();
    form_->PageControlLeft->setCurrentWidget(form_->TabSheetLeftKaf);
    TStringList menu;
    for (int code = 12; code >= 1; --code) {
        menu.Append(std::to_string(code));
        menu.Append(Utf8ToAnsiText("Кафедра ") + std::to_string(code));
    }
    form_->Menus.Department = menu;
    form_->FillReferenceListBox(form_->BitBtnMoveKaf, true, false);
    QListWidget *list = form_->ListBoxKaf;
    ASSERT_EQ(list->count(), 12);
    ASSERT_EQ(list->item(1)->text(), "2 (Кафедра 2)");
    ASSERT_EQ(list->item(9)->text(), "10 (Кафедра 10)");
    // The short entries drop the list's horizontal scroll bar, and the taller
    // list they all fit in disables the search edit: that settles first, and
    // the edit is opened for the search all the same.
    QApplication::processEvents();
    QLineEdit *edit = form_->KeyKafEdit;
    edit->setEnabled(true);
    edit->setFocus();
    const struct {
        const char *typed;
        const char *selected;
    } cases[] = {{"1", "1 (Кафедра 1)"},    {"10", "10 (Кафедра 10)"}, {"11", "11 (Кафедра 11)"},
                 {"12", "12 (Кафедра 12)"}, {"2", "2 (Кафедра 2)"},    {"13", "12 (Кафедра 12)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(), QString::fromUtf8(c.selected));
    }
}

// A search edit is emptied, without a search, when the focus leaves it for
// another control of the window or a mouse button is released on its list. A
// click into the edit (to move the caret), a popup over the window and
// another window activated keep the text.
TEST_F(FormForTreeTest, SearchEditEmptiedOnLeavingItOrAReleaseOnItsList) {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), kActiveWaitMs));
    QListWidget *list = form_->ListBoxFak;
    QLineEdit *edit = form_->KeyFakEdit;
    edit->setEnabled(true);
    const QString typed = QStringLiteral("Эк");
    const int found = list->row(entry(list, "Экономический"));
    ASSERT_GT(found, 0) << "a search for an empty text would select the first entry";
    const auto focusOn = [](QWidget *w) {
        w->setFocus();
        return QTest::qWaitFor([w] { return w->hasFocus(); }, kActiveWaitMs);
    };
    struct Case {
        const char *what;
        QWidget *focus; // where the focus is while the text is typed
        std::function<void()> act;
        bool kept;
    };
    const Case cases[] = {
        {"a click into the edit", edit,
         [&] { QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center()); }, true},
        {"a popup over the window", edit,
         [&] {
             QMenu menu(form_.get());
             menu.addAction(QStringLiteral("Копировать"));
             menu.popup(edit->mapToGlobal(edit->rect().center()));
             EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu, kActiveWaitMs));
             menu.close();
         },
         true},
        {"another window activated, then this one again", edit,
         [&] {
             QWidget other;
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other, kActiveWaitMs));
             EXPECT_EQ(edit->text(), typed) << "while the other window is active";
             form_->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get(), kActiveWaitMs));
         },
         true},
        {"Tab to the next control", edit,
         [&] {
             QTest::keyClick(edit, Qt::Key_Tab);
             EXPECT_FALSE(edit->hasFocus());
         },
         false},
        {"a release on the list", list,
         [&] {
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(found)).center());
         },
         false},
        {"a right button's release on the list", list,
         [&] {
             QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                               list->visualItemRect(list->item(found)).center());
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(focusOn(c.focus));
        edit->setText(typed);
        ASSERT_EQ(list->currentRow(), found);
        c.act();
        EXPECT_EQ(edit->text(), c.kept ? typed : QString());
        EXPECT_EQ(list->currentRow(), found) << "no search ran";
    }
}

TEST_F(FormForTreeTest, TextsFitOrScrollAndTheExitKeepsItsPlace) {
    // A narrow window grows for its texts, within the screen.
    form_->resize(600, 620);
    form_->show();
    EXPECT_GT(form_->width(), 600);
    EXPECT_LE(form_->frameGeometry().width(), form_->screen()->availableGeometry().width());
    // Long faculty names are scrolled to, not cut.
    EXPECT_TEXTS_FIT(*form_);

    // With the form tabs cut off, their arrows bring the last one into view.
    form_->Splitter1->setSizes({260, form_->Splitter1->width() - 260});
    QTabBar *tabs = form_->PageControl1->tabBar();
    ASSERT_EQ(tabs->tabText(2), QStringLiteral("Все формы обучения"));
    auto *next = tabs->findChild<QToolButton *>(QStringLiteral("ScrollRightButton"));
    ASSERT_NE(next, nullptr);
    ASSERT_FALSE(tabs->rect().contains(tabs->tabRect(2)));
    for (int click = 0; click < 3 && !tabs->rect().contains(tabs->tabRect(2)); ++click)
        QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(2)));

    // The exit stays as it was when a node's students show beside it.
    const QRect exit = form_->BitBtnExit->geometry();
    EXPECT_EQ(exit.width(), form_->BitBtnExit->sizeHint().width());
    QTreeWidget *tree = form_->PageTrees[0];
    tree->setCurrentItem(tree->topLevelItem(0));
    form_->TreeView11Click();
    ASSERT_TRUE(form_->Label3->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(form_->BitBtnExit->geometry(), exit);
}

} // namespace
