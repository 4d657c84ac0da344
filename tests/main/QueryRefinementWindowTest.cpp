// The refine button of the main window's search pane against the test server
// program: the catalogue's disciplines in the search pane, the refinement
// window answered from a timer, and what the link pane shows afterwards.
#include "MainWindowFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScrollBarMenu.h"
#include "tests/support/Wheel.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/ui/FormComplSch.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

const QString kAnalysis = QStringLiteral("МАТЕМАТИЧЕСКИЙ АНАЛИЗ");
const QString kAlgebra = QStringLiteral("ЛИНЕЙНАЯ АЛГЕБРА И АНАЛИТИЧЕСКАЯ ГЕОМЕТРИЯ");

class RefineWindow : public MainWindowTest {
protected:
    // The catalogue in the search pane showing its disciplines, with a faculty
    // search type to refine by and the students condition switched on.
    void startOnCatalogue() {
        data_.setIni("MAIN", "NameDbnStart", "KVCAT");
        data_.setIni("DISPLAY", "FiltrRdrInKO", "1");
        data_.setIni("SearchKO", "ItemNumbCat", "4");
        data_.setIni("SearchKO", "ItemNameBCat3", "Факультет");
        data_.setIni("SearchKO", "ItemPrefBCat3", "FAK=");
        data_.setIni("SearchKO", "ItemSecNameBCat2", "'Учебники по дисциплине'");
        start();
        ASSERT_TRUE(form_->Started());
        form_->resize(1000, 640);
        form_->ComboBoxSchType1->setCurrentIndex(2);
        form_->ComboBoxSchType1Change();
    }
    // Positions the search pane's dictionary at the term (row 1) and waits
    // for the link pane's refill.
    void select(const QString &term) {
        form_->FindKeyEdit->setText(term);
        ASSERT_TRUE(
            QTest::qWaitFor([this, term] { return form_->StrG1->Cells(2, 1) == term; }, 5000));
        form_->StrG1->FocusCell(2, 2);
        form_->StrG1->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
    }
    // The refine button; the window adds the term of its search type to a
    // filter row, counts and applies or cancels.
    void refineBy(int searchType, const QString &term, bool apply, bool count = true) {
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *window = qobject_cast<TFormComplSch *>(QApplication::activeModalWidget());
            if (!window)
                return;
            answer.stop();
            window->SearchTypeListBoxClick(searchType);
            for (int row = 1; row < window->StrGFiltr->RowCount(); ++row)
                if (window->StrGFiltr->Cells(1, row) == term) {
                    window->StrGFiltr->FocusCell(1, row);
                    window->StrGFiltrDblClick();
                }
            if (count)
                window->BitBtnRun->click();
            (apply ? window->BitBtnDo : window->BitBtnCansel)->click();
        });
        answer.start();
        form_->ToolButtonMaskDic->click();
        EXPECT_FALSE(answer.isActive()) << "the refinement window was not shown";
    }
    // The refine button; the action works in the window, which is then cancelled.
    void inWindow(const std::function<void(TFormComplSch &)> &action) {
        bool ran = false;
        onNextDialog([&](QWidget *dialog) {
            auto *window = qobject_cast<TFormComplSch *>(dialog);
            ASSERT_NE(window, nullptr);
            ran = true;
            action(*window);
            window->BitBtnCansel->click();
        });
        form_->ToolButtonMaskDic->click();
        EXPECT_TRUE(ran) << "the refinement window was not shown";
    }
    // Selects the row of the window's dictionary that holds the term.
    static bool focusTerm(TFormComplSch &window, const QString &term) {
        for (int row = 1; row < window.StrGFiltr->RowCount(); ++row)
            if (window.StrGFiltr->Cells(1, row) == term) {
                window.StrGFiltr->FocusCell(1, row);
                return true;
            }
        return false;
    }
    // The MFNs of the link pane's brief list.
    QList<int> linkMfns() const {
        QList<int> mfns;
        for (int row = 1; row < form_->StrgLink->RowCount(); ++row)
            if (!form_->StrgLink->Cells(1, row).isEmpty())
                mfns.append(form_->StrgLink->Objects(0, row));
        return mfns;
    }
};

} // namespace

TEST_F(RefineWindow, AnAppliedRefinementNarrowsTheLinkPaneUntilAnotherTermIsSelected) {
    startOnCatalogue();
    select(kAnalysis);
    refineBy(3, QStringLiteral("ЭФ"), true);

    // The textbooks of the discipline that serve the faculty: three of its four.
    TBooksState &state = form_->State();
    EXPECT_EQ(state.Link.Query.Text(), "\"DISC=МАТЕМАТИЧЕСКИЙ АНАЛИЗ\" * (\"FAK=ЭФ\")");
    EXPECT_EQ(linkMfns(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(form_->LabelLinkTit->text(), QStringLiteral("Учебники по дисциплине"));
    EXPECT_TRUE(form_->EditFiltr->isVisible());
    EXPECT_EQ(form_->EditFiltr->text(),
              QStringLiteral(" Уточнено - Дисциплина МАТЕМАТИЧЕСКИЙ АНАЛИЗ И Факультет ЭФ"));
    // The condition on the students, for readers (the default access), in the
    // 8-bit text of a format.
    EXPECT_EQ(state.MarksArea.LinkFilterExpression.Text(), Utf8ToAnsiText("v90^A: 'ЭФ'"));
    EXPECT_FALSE(state.Link.KeepRefinement);
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("link-pane-refined.png"))));

    // Another term: its whole list, no note, no condition.
    select(kAlgebra);
    EXPECT_EQ(state.Link.Query.Text(), "\"DISC=ЛИНЕЙНАЯ АЛГЕБРА И АНАЛИТИЧЕСКАЯ ГЕОМЕТРИЯ\"");
    EXPECT_FALSE(linkMfns().isEmpty());
    EXPECT_FALSE(form_->EditFiltr->isVisible());
    EXPECT_EQ(state.MarksArea.LinkFilterExpression.Text(), "");
    // And back: the refined term shows all its textbooks again.
    select(kAnalysis);
    EXPECT_EQ(linkMfns().size(), 4);
}

TEST_F(RefineWindow, OnlyAnAppliedCountSaysTheListChanged) {
    startOnCatalogue();
    select(kAnalysis);
    const auto changed = [] {
        int n = 0;
        for (const auto &box : msgbox::shown())
            n += box.text == QStringLiteral("Изменилось количество записей в окне списка!");
        return n;
    };
    refineBy(3, QStringLiteral("ЭФ"), true, false);
    EXPECT_FALSE(form_->State().Link.KeepRefinement);
    EXPECT_FALSE(form_->EditFiltr->isVisible());
    EXPECT_EQ(changed(), 0);
    refineBy(3, QStringLiteral("ЭФ"), true);
    EXPECT_EQ(changed(), 1);

    // Applies that hand nothing over say nothing, although the window keeps
    // the answer of the count above: one without a count in its opening, and
    // one whose count found nothing.
    TBooksState &state = form_->State();
    struct Apply {
        const char *name;
        QString term;
        bool count;
    };
    const Apply applies[] = {
        {"no count in this opening", kAlgebra, false},
        {"a count that found nothing", QStringLiteral("БАЗЫ ДАННЫХ"), true},
    };
    for (const Apply &a : applies) {
        SCOPED_TRACE(a.name);
        select(a.term);
        const std::string hits = state.MarksArea.SearchHits.Join("|");
        const std::string query = state.Link.Query.Text();
        refineBy(3, QStringLiteral("ЭФ"), true, a.count);
        EXPECT_EQ(changed(), 1);
        EXPECT_EQ(state.MarksArea.SearchHits.Join("|"), hits);
        EXPECT_EQ(state.Link.Query.Text(), query);
        EXPECT_FALSE(form_->EditFiltr->isVisible());
    }

    // A count that found records, then in the same opening one that found
    // nothing: the answer held is the empty one, and nothing is handed over.
    const std::string hits = state.MarksArea.SearchHits.Join("|");
    const std::string query = state.Link.Query.Text();
    bool ran = false;
    onNextDialog([&](QWidget *dialog) {
        auto *window = qobject_cast<TFormComplSch *>(dialog);
        ASSERT_NE(window, nullptr);
        ran = true;
        window->SearchTypeListBoxClick(3);
        ASSERT_TRUE(focusTerm(*window, QStringLiteral("ФИТ")));
        window->StrGFiltrDblClick();
        window->BitBtnRun->click();
        ASSERT_FALSE(window->RefinedQuery.IsEmpty());
        window->ComboBoxSave->setCurrentIndex(0);
        window->ComboBoxSaveChange(0);
        ASSERT_TRUE(focusTerm(*window, QStringLiteral("ЭФ")));
        window->StrGFiltrDblClick();
        window->BitBtnRun->click();
        EXPECT_EQ(window->LabelNumbQuery1->text(), QStringLiteral("0"));
        window->BitBtnDo->click();
    });
    form_->ToolButtonMaskDic->click();
    EXPECT_TRUE(ran) << "the refinement window was not shown";
    EXPECT_EQ(changed(), 1);
    EXPECT_EQ(state.MarksArea.SearchHits.Join("|"), hits);
    EXPECT_EQ(state.Link.Query.Text(), query);
    EXPECT_FALSE(form_->EditFiltr->isVisible());
}

TEST_F(RefineWindow, CancelLeavesTheLinkPaneAsItWas) {
    // The university's disciplines in the search pane, their textbooks in the link pane.
    start();
    ASSERT_TRUE(form_->Started());
    select(kAnalysis);
    const QList<int> before = linkMfns();
    ASSERT_EQ(before.size(), 4);
    const QString link = form_->ComboBoxLink->currentText();

    refineBy(2, QStringLiteral("ВМ"), false);
    TBooksState &state = form_->State();
    EXPECT_EQ(linkMfns(), before);
    EXPECT_EQ(state.Link.Query.Text(), "\"DISC=Математический анализ\"");
    EXPECT_EQ(form_->ComboBoxLink->currentText(), link);
    EXPECT_FALSE(form_->EditFiltr->isVisible());
    EXPECT_EQ(state.MarksArea.LinkFilterExpression.Text(), "");
    EXPECT_FALSE(state.Link.KeepRefinement);
}

TEST_F(RefineWindow, TheLinkPaneTurnsToTheSearchPanesDatabase) {
    start();
    ASSERT_TRUE(form_->Started());
    ASSERT_TRUE(form_->ComboBoxLink->currentText().startsWith(QStringLiteral("KVCAT")));
    select(kAnalysis);
    // Refined by its department, the discipline's own record of the university.
    refineBy(2, QStringLiteral("ВМ"), true);
    EXPECT_TRUE(form_->ComboBoxLink->currentText().startsWith(QStringLiteral("VUZ")));
    EXPECT_EQ(form_->State().Link.Query.Text(),
              "\"DISCN=МАТЕМАТИЧЕСКИЙ АНАЛИЗ\" * (\"DISCKH=ВМ\")");
    EXPECT_EQ(linkMfns(), (QList<int>{3}));
    // No link-filter search type: no condition on the students.
    EXPECT_EQ(form_->State().MarksArea.LinkFilterExpression.Text(), "");
}

// The wheel over the dictionary's scroll bar moves the terms a line a notch,
// as the bar's arrows do.
TEST_F(RefineWindow, TheWheelOverTheDictionaryScrollBarMovesTheTerms) {
    startOnCatalogue();
    select(kAnalysis);
    inWindow([](TFormComplSch &window) {
        window.resize(820, 260);
        // The titles: the longest dictionary of the sample.
        window.SearchTypeListBoxClick(0);
        QScrollBar *bar = window.DictionScrollBar;
        ASSERT_TRUE(bar->isEnabled());
        const QString first = window.StrGFiltr->Cells(1, 1);
        const QString second = window.StrGFiltr->Cells(1, 2);
        ASSERT_NE(first, second);
        TurnWheel(bar, 1);
        EXPECT_EQ(window.StrGFiltr->Cells(1, 1), second);
        TurnWheel(bar, -1);
        EXPECT_EQ(window.StrGFiltr->Cells(1, 1), first);

        // Made taller, the window reads the dictionary again from its first
        // term: every new row shows a term.
        for (int notch = 0; notch < 7; ++notch)
            TurnWheel(bar, 1);
        const QString top = window.StrGFiltr->Cells(1, 1);
        const int rows = window.StrGFiltr->RowCount();
        window.resize(820, 900);
        QCoreApplication::processEvents();
        ASSERT_GT(window.StrGFiltr->RowCount(), rows);
        EXPECT_EQ(window.StrGFiltr->Cells(1, 1), top);
        for (int row = 1; row < window.StrGFiltr->RowCount(); ++row)
            EXPECT_FALSE(window.StrGFiltr->Cells(1, row).isEmpty()) << row;
    });
}

// The dictionary's scroll bar's own menu moves the terms with the thumb.
TEST_F(RefineWindow, TheDictionaryScrollBarsMenuMovesTheTerms) {
    startOnCatalogue();
    select(kAnalysis);
    inWindow([](TFormComplSch &window) {
        window.resize(820, 260);
        window.SearchTypeListBoxClick(0);
        ExpectBarMenuMovesTheList(window.DictionScrollBar,
                                  [&window] { return window.StrGFiltr->Cells(1, 1); });
    });
}

// After a count the refinement is closed: a double click adds no term and the
// count stays shown.
TEST_F(RefineWindow, ADoubleClickAfterACountKeepsTheCountShown) {
    startOnCatalogue();
    select(kAnalysis);
    inWindow([](TFormComplSch &window) {
        window.SearchTypeListBoxClick(3);
        ASSERT_TRUE(focusTerm(window, QStringLiteral("ЭФ")));
        window.StrGFiltrDblClick();
        window.BitBtnRun->click();
        ASSERT_TRUE(window.LabelNumbQuery1->isVisible());
        const QString count = window.LabelNumbQuery1->text();
        ASSERT_NE(count, QStringLiteral("0"));
        const QString query = window.MemoQuery->toPlainText();

        ASSERT_TRUE(focusTerm(window, QStringLiteral("ЭФ")));
        window.StrGFiltrDblClick();
        EXPECT_TRUE(window.LabelNumbQuery->isVisible());
        EXPECT_TRUE(window.LabelNumbQuery1->isVisible());
        EXPECT_EQ(window.LabelNumbQuery1->text(), count);
        EXPECT_EQ(window.MemoQuery->toPlainText(), query);
    });
}
