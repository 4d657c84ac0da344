// The panes of the main window against the test server program: search types
// that show a dictionary or a table, paging, key search, title sorts, keys at
// the page edges, the active pane and the record-source kind.
#include "MainWindowFixture.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/GridHint.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScrollBarMenu.h"
#include "tests/support/TestRecords.h"
#include "tests/support/Wheel.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/UnicodeForm.h"
#include "main/GridFill.h"
#include "main/ui/GridAdapter.h"
#include "main/ui/MaskForm.h"
#include "main/ui/PaneGridDelegate.h"
#include "main/ui/WindowsColors.h"
#include "server/Commands.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// A table worksheet of the university database: two columns of a discipline record.
const QString kViewTab = QStringLiteral("2\nA\nДисциплина\n0\n\n0\n\n\n\nv3^A\nv3^A\n"
                                        "B\nЦикл\n0\n\n0\n\n\n\nv4\nv4\n");

class PanesTest : public MainWindowTest {
protected:
    // The contingent link table with one faculty column of the worksheet
    // line given (its search and extra condition prefixes), started on the
    // second of two disciplines.
    // The window started with a dictionary in the left pane, then checks each
    // pane scroll bar shown by turns: the left dictionary's, the left
    // table's (the pane switched to its table view), the right dictionary's.
    using TBarCheck = std::function<void(QScrollBar *, TMyAdvStringGrid *, bool terms)>;
    void checkEveryPaneScrollBar(const TBarCheck &check) {
        data_.setIni("MAIN", "DictionFast", "0");
        data_.writeFile(QStringLiteral("databases/VUZ/ViewTab.wss"), kViewTab);
        data_.setIni("SearchKO", "ItemTab1", "ViewTab");
        start();
        ASSERT_TRUE(form_->Started());
        TFormBooks &f = *form_;
        f.resize(1000, 480);
        ASSERT_TRUE(linkRefillEnded());
        check(f.DictionScrollBar, f.StrG1, true);
        f.ComboBoxSchType1->setCurrentIndex(1);
        f.ComboBoxSchType1Change();
        ASSERT_TRUE(linkRefillEnded());
        check(f.StrgTabScrollBar, f.StrgTab, false);
        f.ComboBoxSchType2->setCurrentIndex(1);
        f.ComboBoxSchType2Change();
        check(f.DictionScrollBar2, f.StrG2, true);
    }
    void startOnAFacultyColumn(const char *worksheet) {
        useContingentLinkTable(QStringLiteral("v68^A<>''"));
        data_.writeFile("databases/VUZ/Cont.wss", worksheet);
        start();
        ASSERT_TRUE(form_->Started());
        form_->resize(1000, 640);
        ASSERT_TRUE(linkRefillEnded());
        showTerms(
            {QStringLiteral("Математический анализ"), QStringLiteral("Дискретная математика")});
        form_->StrG1->FocusCell(2, 2);
        ASSERT_TRUE(linkRefillEnded());
        ASSERT_TRUE(form_->StrgTabLink->isVisible());
    }
    // The link mask command with the value typed and OK, or cancelled for an
    // empty value.
    void runLinkMask(const QString &value) {
        onNextDialog([value](QWidget *) {
            if (value.isEmpty())
                return MaskForm->reject();
            MaskForm->StrgMaskLink->SetCellText(0, 1, value);
            MaskForm->accept();
        });
        form_->ToolButtonMaskLink->click();
    }
};

QStringList columnTexts(const TMyAdvStringGrid *grid, int column) {
    QStringList texts;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (!grid->Cells(column, r).isEmpty())
            texts.append(grid->Cells(column, r));
    return texts;
}

TPaneGridDelegate *delegateOf(TMyAdvStringGrid *grid) {
    return qobject_cast<TPaneGridDelegate *>(grid->itemDelegate());
}

// What a row of a pane grid shows: a term list's term, a table's record and first cell.
QString rowShown(const TMyAdvStringGrid *grid, int row, bool terms) {
    if (terms)
        return grid->Cells(2, row);
    return QString::number(grid->Objects(0, row)) + u'|' + grid->Cells(1, row);
}

} // namespace

TEST_F(PanesTest, TheLeftDictionaryPagesAndFindsTheTypedKey) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    // The first search item names no table worksheet: the terms of its prefix.
    EXPECT_TRUE(f.StrG1->isVisible());
    EXPECT_FALSE(f.StrgTab->isVisible());
    EXPECT_EQ(f.StrG1->ColCount(), 4);
    EXPECT_EQ(f.StrG1->Cells(2, 0), QStringLiteral("Дисциплины"));
    // [Main] DictionFast: the buttons page, the scroll bar is hidden.
    EXPECT_FALSE(f.DictionScrollBar->isVisible());
    EXPECT_TRUE(f.DictionNextButton->isVisible());
    const QStringList first = columnTexts(f.StrG1, 2);
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(f.StrG1->Cells(1, 1), "1");

    f.DictionNextButton->click();
    EXPECT_EQ(f.StrG1->Cells(2, 1), first[1]);
    EXPECT_TRUE(f.TimerScroll->isActive());
    EXPECT_EQ(f.TimerScroll->interval(), 100);
    f.DictionPrevButton->click();
    EXPECT_EQ(f.StrG1->Cells(2, 1), first[0]);
    EXPECT_EQ(f.TimerScroll->interval(), 200);

    // The key is searched DictionSence milliseconds after the last key stroke.
    f.FindKeyEdit->setText(QStringLiteral("теория"));
    EXPECT_TRUE(f.FindKeyEditTimer->isActive());
    ASSERT_TRUE(QTest::qWaitFor(
        [&f] { return f.StrG1->Cells(2, 1).startsWith(QStringLiteral("ТЕОРИЯ")); }, 5000));
    EXPECT_EQ(f.State().ActivePane, kLeftPane);
}

TEST_F(PanesTest, AKeyTypedWhileARequestRunsIsSearchedAfterIt) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.FindKeyEditTimer->setInterval(20);
    const TAnotherRequestRun waited = runWhileAnotherRequestWaits(
        10, [&f] { f.FindKeyEdit->setText(QStringLiteral("ТЕОРИЯ")); });
    // The key's timer fired during the request and searched nothing.
    EXPECT_EQ(waited.peerRequests, 1);
    EXPECT_FALSE(f.StrG1->Cells(2, 1).startsWith(QStringLiteral("ТЕОРИЯ")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&f] { return f.StrG1->Cells(2, 1).startsWith(QStringLiteral("ТЕОРИЯ")); }, 5000));
}

// The dictionaries' scroll bars wait for no request another window started:
// a drag of the thumb while one runs reads nothing, keeps the rows and puts
// the thumb back where the view is, and says nothing; afterwards it moves.
TEST_F(PanesTest, APaneBarDraggedWhileARequestRunsKeepsItsRows) {
    const auto drag = [](QScrollBar *bar, int to) {
        bar->setSliderDown(true);
        bar->setSliderPosition(to);
        bar->setSliderDown(false);
    };
    checkEveryPaneScrollBar([&](QScrollBar *bar, TMyAdvStringGrid *grid, bool terms) {
        SCOPED_TRACE(bar->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        ASSERT_TRUE(bar->isVisible());
        ASSERT_TRUE(bar->isEnabled());
        msgbox::resetForTest();
        const QStringList rows = columnTexts(grid, 2);
        const int thumb = bar->value();
        ASSERT_LT(thumb, bar->maximum());
        const TAnotherRequestRun waited =
            runWhileAnotherRequestWaits(10, [&] { drag(bar, bar->maximum()); });
        EXPECT_TRUE(waited.running);
        EXPECT_EQ(waited.peerRequests, 1);
        EXPECT_EQ(waited.modals, 0);
        EXPECT_TRUE(msgbox::shown().isEmpty());
        EXPECT_EQ(columnTexts(grid, 2), rows);
        EXPECT_EQ(bar->value(), thumb);
        EXPECT_EQ(bar->sliderPosition(), thumb);
        // With no request running the same drag moves a dictionary.
        drag(bar, bar->maximum());
        if (terms) {
            EXPECT_NE(columnTexts(grid, 2), rows);
            EXPECT_NE(bar->value(), thumb);
        }
        EXPECT_TRUE(msgbox::shown().isEmpty());
    });
}

TEST_F(PanesTest, TheRightTableShowsRecordsAndSortsByATitle) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    // The sample's first transfer item names the table worksheet DiscTab.
    ASSERT_TRUE(f.StrgTab2->isVisible());
    EXPECT_FALSE(f.StrG2->isVisible());
    // The table pages by its two buttons; its scroll bar stays hidden.
    EXPECT_TRUE(f.TabNextButton2->isVisible());
    EXPECT_FALSE(f.StrgTab2ScrollBar->isVisible());
    EXPECT_EQ(f.StrgTab2->ColCount(), 4);
    EXPECT_EQ(f.StrgTab2->Cells(2, 0), QStringLiteral("Дисциплина"));
    ASSERT_GT(f.StrgTab2->Objects(0, 1), 0);
    EXPECT_FALSE(f.StrgTab2->Cells(1, 1).isEmpty());
    // Rows of one department's disciplines: the department term repeats over records.
    const TDictionContext &view = f.State().Views.RightTable;
    ASSERT_GE(view.RecordPortion.Count(), 2);
    EXPECT_EQ(std::string(SortKeyOf(view.RecordPortion[0])),
              std::string(SortKeyOf(view.RecordPortion[1])));

    const QRect title = f.StrgTab2->CellRect(2, 0);
    QTest::mouseClick(f.StrgTab2->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(f.State().Views.RightSortColumn, 2);
    const QStringList sorted = columnTexts(f.StrgTab2, 2);
    QStringList expected = sorted;
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return WideToAnsi(a.toUpper()) < WideToAnsi(b.toUpper());
    });
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(delegateOf(f.StrgTab2)->Decide(2, 0, false).sortMarker,
              TCellPaint::SortMarker::RightEdge);
    EXPECT_EQ(delegateOf(f.StrgTab2)->Decide(1, 0, false).sortMarker, TCellPaint::SortMarker::None);
    EXPECT_FALSE(f.FindKeyEdit2->isEnabled());

    // The same title again: nothing is read or changed.
    f.State().Marks[kRightPane].MarkedMfns.Add(7);
    const int requestsSorted = loggedRequests("H").size() + loggedRequests("G").size();
    QTest::mouseClick(f.StrgTab2->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(loggedRequests("H").size() + loggedRequests("G").size(), requestsSorted);
    EXPECT_EQ(f.State().Marks[kRightPane].MarkedMfns.Count(), 1);
    EXPECT_EQ(columnTexts(f.StrgTab2, 2), sorted);
}

TEST_F(PanesTest, KeysAtThePageEdgesMoveTheViews) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    const QStringList first = columnTexts(f.StrG1, 2);
    ASSERT_GE(first.size(), 3);
    f.StrG1->setFocus();
    f.StrG1->FocusCell(2, 1);
    // Up on row 1 at the start: nothing before; Down in the middle moves the selection only.
    QTest::keyClick(f.StrG1, Qt::Key_Up);
    EXPECT_EQ(f.StrG1->Cells(2, 1), first[0]);
    EXPECT_EQ(f.StrG1->Row(), 1);
    QTest::keyClick(f.StrG1, Qt::Key_Down);
    EXPECT_EQ(f.StrG1->Cells(2, 1), first[0]);
    EXPECT_EQ(f.StrG1->Row(), 2);
    // Page Down: the last row's term becomes row 1.
    const QString last = f.StrG1->Cells(2, f.StrG1->RowCount() - 1);
    ASSERT_FALSE(last.isEmpty());
    QTest::keyClick(f.StrG1, Qt::Key_PageDown);
    EXPECT_EQ(f.StrG1->Cells(2, 1), last);
    QTest::keyClick(f.StrG1, Qt::Key_PageUp);
    EXPECT_EQ(f.StrG1->Cells(2, 1), first[0]);

    // In the right table, Down on the last row moves the view a line.
    f.StrgTab2->setFocus();
    const int lastRow = f.StrgTab2->RowCount() - 1;
    f.StrgTab2->FocusCell(1, lastRow);
    const int secondMfn = f.StrgTab2->Objects(0, 2);
    QTest::keyClick(f.StrgTab2, Qt::Key_Down);
    EXPECT_EQ(f.StrgTab2->Objects(0, 1), secondMfn);
    EXPECT_EQ(f.StrgTab2->Row(), lastRow);
}

// With the scroll bar paging, a term list made taller near the end of the
// terms it holds reads on for the new rows: every row shows a term and Down
// on the last row moves the list on.
TEST_F(PanesTest, ATallerTermListReadsTheTermsItsNewRowsShow) {
    data_.setIni("MAIN", "DictionFast", "0");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 300);
    ASSERT_TRUE(linkRefillEnded());
    const TDictionContext &view = f.State().Views.LeftTerms;
    const int rows = f.StrG1->RowCount() - 1;
    ASSERT_GE(rows, 1);
    f.StrG1->setFocus();
    f.StrG1->FocusCell(2, 1);
    // Page on until only the page shown is held.
    for (int i = 0; i < 50 && view.Portion.Count() - view.FirstShown > rows; ++i)
        QTest::keyClick(f.StrG1, Qt::Key_PageDown);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_EQ(view.Portion.Count() - view.FirstShown, rows);
    ASSERT_NE(view.Portion[view.Portion.Count() - 1], view.LastTerm);
    const QString first = f.StrG1->Cells(2, 1);

    f.resize(1000, 700);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_GT(f.StrG1->RowCount() - 1, rows);
    EXPECT_EQ(f.StrG1->Cells(2, 1), first);
    for (int r = 1; r < f.StrG1->RowCount(); ++r)
        EXPECT_FALSE(f.StrG1->Cells(2, r).isEmpty()) << "row " << r;
    const QString second = f.StrG1->Cells(2, 2);
    f.StrG1->FocusCell(2, f.StrG1->RowCount() - 1);
    ASSERT_TRUE(linkRefillEnded());
    QTest::keyClick(f.StrG1, Qt::Key_Down);
    EXPECT_EQ(f.StrG1->Cells(2, 1), second);
    EXPECT_FALSE(f.StrG1->Cells(2, f.StrG1->RowCount() - 1).isEmpty());
}

// With the scroll bar paging, a term list that showed every term and is made
// shorter hides some: its bar comes on and the key finds a hidden term. Made
// tall again, the list shows every term and the bar is off as at set-up.
TEST_F(PanesTest, AShorterTermListTurnsItsScrollBarOnAndTheKeyFindsHiddenTerms) {
    data_.setIni("MAIN", "DictionFast", "0");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.FindKeyEditTimer->setInterval(0);
    f.resize(1000, 700);
    ASSERT_TRUE(linkRefillEnded());
    // "Кафедры": four terms, all shown in the tall window.
    f.ComboBoxSchType1->setCurrentIndex(2);
    f.ComboBoxSchType1Change();
    ASSERT_TRUE(linkRefillEnded());
    const QStringList terms = columnTexts(f.StrG1, 2);
    ASSERT_EQ(terms.size(), 4);
    EXPECT_FALSE(f.DictionScrollBar->isEnabled());

    // Shorter, until the last term no longer shows.
    for (int h = 600; h > 150 && columnTexts(f.StrG1, 2).contains(terms[3]); h -= 20) {
        f.resize(1000, h);
        ASSERT_TRUE(linkRefillEnded());
    }
    ASSERT_FALSE(columnTexts(f.StrG1, 2).contains(terms[3]));
    ASSERT_EQ(f.StrG1->Cells(2, 1), terms[0]);
    EXPECT_TRUE(f.DictionScrollBar->isEnabled());
    f.FindKeyEdit->setText(terms[3]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StrG1->Cells(2, 1) == terms[3]; }, 5000));

    // Tall again from the first term: every term shows and the bar is off.
    f.FindKeyEdit->setText(terms[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StrG1->Cells(2, 1) == terms[0]; }, 5000));
    f.resize(1000, 700);
    ASSERT_TRUE(linkRefillEnded());
    EXPECT_EQ(columnTexts(f.StrG1, 2), terms);
    EXPECT_FALSE(f.DictionScrollBar->isEnabled());
}

// Keys the pane grids do not handle themselves move no row: Tab and Backtab
// take the focus along the window, a letter looks nothing up, and the link
// pane keeps what it shows.
TEST_F(PanesTest, TabAndLettersLeaveTheRowsOfThePaneGridsAlone) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    ASSERT_TRUE(linkRefillEnded());
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    TMyAdvStringGrid *link = f.StrgLink->isVisible() ? f.StrgLink : f.StrgTabLink;
    const struct {
        TMyAdvStringGrid *grid;
        int column;
    } grids[] = {{f.StrG1, 2}, {f.StrgTab2, 1}, {link, 1}};
    for (const auto &[grid, column] : grids) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        ASSERT_GE(columnTexts(grid, column).size(), 2);
        // A letter another row of the column begins with.
        const QString letter = grid->Cells(column, 2).left(1);
        ASSERT_FALSE(letter.isEmpty());
        const struct {
            const char *name;
            Qt::Key key;
            QString text;
            bool focusMoves;
        } keys[] = {{"Tab", Qt::Key_Tab, {}, true},
                    {"Backtab", Qt::Key_Backtab, {}, true},
                    {"letter", static_cast<Qt::Key>(letter.toUpper().at(0).unicode()), letter,
                     false}};
        for (const auto &k : keys) {
            SCOPED_TRACE(k.name);
            grid->setFocus();
            grid->FocusCell(column, 1);
            ASSERT_TRUE(linkRefillEnded());
            ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, 5000));
            const QStringList linkShown = columnTexts(link, 1);
            ASSERT_FALSE(linkShown.isEmpty());
            int cellChanges = 0;
            const auto counter = QObject::connect(grid, &QTableWidget::currentCellChanged,
                                                  [&cellChanges] { ++cellChanges; });
            QTest::sendKeyEvent(QTest::Click, grid, k.key, k.text, Qt::NoModifier);
            QObject::disconnect(counter);
            EXPECT_EQ(cellChanges, 0);
            EXPECT_EQ(grid->Row(), 1);
            EXPECT_EQ(grid->Col(), column);
            EXPECT_EQ(QApplication::focusWidget() != grid, k.focusMoves);
            EXPECT_FALSE(f.TimerScroll->isActive());
            EXPECT_EQ(columnTexts(link, 1), linkShown);
            EXPECT_TRUE(f.FindKeyEdit->text().isEmpty());
            EXPECT_TRUE(f.FindKeyEdit2->text().isEmpty());
        }
    }
}

namespace {

// The widgets of its window that Tab and then Shift+Tab hand the focus to, each
// from the start widget until the focus comes back to it or stays put.
QList<QWidget *> tabWalk(QWidget *start) {
    QList<QWidget *> visited;
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        start->setFocus();
        QWidget *last = start;
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(last, key);
            QWidget *now = start->window()->focusWidget();
            if (!now || now == start || now == last)
                break;
            visited.append(now);
            last = now;
        }
    }
    return visited;
}

} // namespace

// The paging buttons, the tool-bar buttons and the character map's "+" button
// take the keyboard focus neither by Tab, Shift+Tab nor a click, so Space never
// reaches them; a push button of the character map still takes it.
TEST_F(PanesTest, SpeedAndToolBarButtonsNeverTakeTheFocus) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    ASSERT_TRUE(linkRefillEnded());
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const QList<QWidget *> mainWalk = tabWalk(f.FindKeyEdit);
    EXPECT_GE(mainWalk.size(), 3);
    for (QWidget *w : mainWalk)
        EXPECT_FALSE(qobject_cast<QToolButton *>(w)) << w->objectName().toStdString();

    TUnicodeForm charMap(&f);
    charMap.BufEdit->setText(QStringLiteral("x"));
    charMap.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&charMap));
    const QList<QWidget *> mapWalk = tabWalk(charMap.BufEdit);

    const struct {
        QAbstractButton *button;
        const QList<QWidget *> &walk;
        bool takesFocus;
    } buttons[] = {
        {f.DictionNextButton, mainWalk, false},  {f.TabNextButton2, mainWalk, false},
        {f.ToolButtonLookLink, mainWalk, false}, {f.ToolButtonCorLink, mainWalk, false},
        {charMap.SpeedButton1, mapWalk, false},  {charMap.CancelBitBtn, mapWalk, true},
    };
    for (const auto &[button, walk, takesFocus] : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(button->focusPolicy() != Qt::NoFocus, takesFocus);
        EXPECT_EQ(walk.contains(button), takesFocus);
        // A press (released away from the button, so nothing is clicked)
        // focuses only a button that takes the focus; Space then goes to the
        // widget that kept it and never clicks a speed button.
        QWidget *window = button->window();
        QWidget *before = window->focusWidget();
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, -20));
        EXPECT_EQ(window->focusWidget() == button, takesFocus);
        if (takesFocus)
            continue;
        EXPECT_EQ(window->focusWidget(), before);
        if (window == &charMap)
            QTest::keyClick(charMap.focusWidget(), Qt::Key_Space);
        EXPECT_EQ(clicks.count(), 0);
    }
}

TEST_F(PanesTest, ACatalogueOnTheLeftLinksToItself) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    const int catalogue = f.ComboBoxDbName1->findText(QStringLiteral("KVCAT"), Qt::MatchStartsWith);
    ASSERT_GE(catalogue, 0);
    f.ComboBoxDbName1->setCurrentIndex(catalogue);
    f.ComboBoxDbName1Change();
    EXPECT_TRUE(f.ComboBoxLink->currentText().startsWith(QStringLiteral("KVCAT")));
    EXPECT_FALSE(f.ComboBoxLink->isEnabled());
    EXPECT_EQ(f.StrG1->Cells(2, 0), QStringLiteral("Заглавие"));
    EXPECT_FALSE(f.StrG1->Cells(2, 1).isEmpty());
    EXPECT_EQ(f.State().CurrentPane, kLeftPane);
}

TEST_F(PanesTest, F6RetypesTheKeyAndTheFieldsPaneBecomesActive) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
    const FixedKeyboardLayout &fixed = *layout;
    setKeyboardLayout(std::move(layout));
    // Every key field keeps "&&" with the two characters after it as they are.
    for (QLineEdit *edit : {f.FindKeyEdit, f.FindKeyEdit2, f.FindKeyLink}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setText(QStringLiteral("&&ab cd"));
        QTest::keyClick(edit, Qt::Key_F6);
        EXPECT_EQ(edit->text(), QStringLiteral("&&ab св"));
    }
    f.FindKeyEdit2->setFocus();
    f.FindKeyEdit2->setText(QStringLiteral("ntjhbz"));
    QTest::keyClick(f.FindKeyEdit2, Qt::Key_F6);
    // The user goes on typing in the system's next layout: one switch a press.
    EXPECT_EQ(fixed.nextSwitches(), 4);
    setKeyboardLayout(nullptr);
    EXPECT_EQ(f.FindKeyEdit2->text(), QStringLiteral("теория"));
    EXPECT_EQ(f.State().ActivePane, kRightPane);
    const QColor active =
        WindowsColor(f.State().Settings.Int(Key("ColorActiv")), f.StrG2->palette());
    EXPECT_EQ(f.StrgTab2->palette().color(QPalette::Base), active);
    EXPECT_NE(f.StrG1->palette().color(QPalette::Base), active);

    // The grid that loses the focus tells where the records come from.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.StrG1->setFocus();
    f.FindKeyEdit->setFocus();
    EXPECT_EQ(f.State().Views.RecordSourceKind, 2);
    f.StrgTab2->setFocus();
    f.FindKeyEdit->setFocus();
    EXPECT_EQ(f.State().Views.RecordSourceKind, 3);
}

TEST_F(PanesTest, TheLinkTablePaintsMarksTwoAndThree) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TMyAdvStringGrid *grid = f.StrgTabLink;
    grid->SetColCount(3);
    grid->SetRowCount(4);
    const struct {
        const char *mark;
        int mfn;
        TCellPaint::Picture picture;
    } rows[] = {
        {"2", 0, TCellPaint::Picture::NotMarkable},
        {"3", 5, TCellPaint::Picture::Blank},
        {"1", 6, TCellPaint::Picture::Marked},
    };
    for (int r = 1; r <= 3; ++r) {
        grid->SetCellText(0, r, QString::fromLatin1(rows[r - 1].mark));
        grid->SetObject(0, r, rows[r - 1].mfn);
    }
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(delegateOf(grid)->Decide(0, r, false).picture, rows[r - 1].picture)
            << "row " << r;
    }
    EXPECT_EQ(delegateOf(grid)->Decide(0, 0, false).picture, TCellPaint::Picture::Title);
    // Painted offscreen without trouble.
    EXPECT_FALSE(grid->grab().isNull());
}

TEST_F(PanesTest, TheWindowWithBothPanesFilled) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1100, 700);
    // The picture shows the link pane refilled for the selected discipline.
    EXPECT_TRUE(QTest::qWaitFor(
        [&f] {
            return !f.StrgLink->Cells(1, 1).isEmpty() || !f.StrgTabLink->Cells(1, 1).isEmpty();
        },
        3000));
    // The grids fit their panels: the mark column as narrow as set, no column
    // beyond the grid's width.
    EXPECT_EQ(f.StrG1->columnWidth(0), 20);
    for (const TMyAdvStringGrid *grid : {f.StrG1, f.StrgTab2}) {
        int width = 0;
        for (int c = 0; c < grid->ColCount(); ++c)
            width += grid->columnWidth(c);
        EXPECT_LE(width, grid->viewport()->width()) << grid->objectName().toStdString();
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << grid->objectName().toStdString();
    }
    EXPECT_FALSE(f.StrG1->Cells(2, f.StrG1->RowCount() - 1).isEmpty());
    EXPECT_FALSE(f.StrgTab2->Cells(1, f.StrgTab2->RowCount() - 1).isEmpty());
    const QPixmap picture = f.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(ScreenshotPath(QStringLiteral("panes.png"))));
}

// A term list gives its menu text a column only when the item's menu has
// lines: with a menu file that is missing or empty the term takes the whole
// width, in either side pane and also after the pane is resized. The right
// pane still marks its menu column shown whenever its item names a menu.
TEST_F(PanesTest, TheTermColumnTakesTheMenusWidthWhenTheMenuHasNoLines) {
    data_.setIni("MAIN", "Scalable", "0");
    data_.writeFile(QStringLiteral("databases/VUZ/Empty.mnu"), QString());
    data_.setIni("SearchKO", "ItemMenu0", "Missing");
    data_.setIni("SearchKO", "ItemMenu2", "Empty.mnu");
    data_.setIni("SearchKO", "ItemNumbMv", "4");
    data_.setIni("SearchKO", "ItemMenuMv1", "Missing");
    data_.setIni("SearchKO", "ItemNameMv2", QStringLiteral("Дисциплины (пустое меню)"));
    data_.setIni("SearchKO", "ItemPrefMv2", "DISCN=");
    data_.setIni("SearchKO", "ItemMenuMv2", "Empty");
    data_.setIni("SearchKO", "ItemNameMv3", QStringLiteral("Коды дисциплин"));
    data_.setIni("SearchKO", "ItemPrefMv3", "IDD=");
    data_.setIni("SearchKO", "ItemMenuMv3", "Disc.mnu");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 600);
    ASSERT_TRUE(linkRefillEnded());

    struct Case {
        const char *name;
        bool left;
        int item;
        bool menuText;
    };
    const Case cases[] = {
        {"left, missing menu", true, 0, false},   {"left, empty menu", true, 2, false},
        {"left, menu with lines", true, 1, true}, {"right, missing menu", false, 1, false},
        {"right, empty menu", false, 2, false},   {"right, menu with lines", false, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox *combo = c.left ? f.ComboBoxSchType1 : f.ComboBoxSchType2;
        TMyAdvStringGrid *grid = c.left ? f.StrG1 : f.StrG2;
        combo->setCurrentIndex(c.item);
        c.left ? f.ComboBoxSchType1Change() : f.ComboBoxSchType2Change();
        ASSERT_TRUE(linkRefillEnded());
        ASSERT_TRUE(grid->isVisible());
        if (!c.left) {
            EXPECT_TRUE(f.State().Views.RightMenuShown);
        }
        for (const int width : {1000, 1200}) {
            f.resize(width, 600);
            QApplication::processEvents();
            const int rest = grid->viewport()->width() - 20 - 40 - 3;
            EXPECT_EQ(grid->columnWidth(2), c.menuText ? 80 : rest) << width;
            EXPECT_EQ(grid->columnWidth(3), c.menuText ? rest - 80 : 0) << width;
        }
        f.resize(1000, 600);
        QApplication::processEvents();
    }
}

// The values typed into a mask belong to the search they filtered: a new
// search type, link database or selection empties the mask rows it names, so
// that OK on the reopened mask applies no filter nobody typed for it.
TEST_F(PanesTest, ANewSearchEmptiesTheRowsOfItsMasks) {
    data_.writeFile("databases/VUZ/ViewTab.wss", "2\nA\nДисциплина\n0\n\n0\n\n\n\nv3^A\nv3^A\n"
                                                 "B\nЦикл\n0\n\n0\n\n\n\nv4\nv4\n");
    data_.setIni("SearchKO", "ItemTab0", "ViewTab");
    useContingentLinkTable(QStringLiteral("v68^A"));
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 640);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(f.StrgTab->isVisible());
    ASSERT_TRUE(f.StrgTab2->isVisible());
    ASSERT_TRUE(f.StrgTabLink->isVisible());

    // A mask command, its grid and the value typed into one of its columns.
    using MaskGrid = TMyAdvStringGrid *TMaskForm::*;
    struct Mask {
        QToolButton *button;
        MaskGrid grid;
        int column;
        QString value;
    };
    const Mask search{f.ToolButtonMask, &TMaskForm::StrgMask, 1, QStringLiteral("Б1.О")};
    const Mask transfer{f.ToolButtonMask2, &TMaskForm::StrgMask2, 0, QStringLiteral("Д01")};
    const Mask link{f.ToolButtonMaskLink, &TMaskForm::StrgMaskLink, 0, QStringLiteral("ФИТ")};
    // Runs a mask command: keeps row 1 as the dialog shows it, types the
    // value (when asked) and presses OK.
    QStringList shown;
    const auto runMask = [&](const Mask &m, bool type) {
        shown.clear();
        onNextDialog([&shown, &m, type](QWidget *) {
            TMyAdvStringGrid *g = MaskForm->*(m.grid);
            for (int c = 0; c < g->ColCount(); ++c)
                shown << g->Cells(c, 1);
            if (type)
                g->SetCellText(m.column, 1, m.value);
            MaskForm->accept();
        });
        m.button->click();
        EXPECT_FALSE(shown.isEmpty()) << m.button->objectName().toStdString();
    };
    const auto typed = [&shown] {
        return std::any_of(shown.begin(), shown.end(),
                           [](const QString &v) { return !v.isEmpty(); });
    };

    const struct {
        const char *event;
        std::function<void()> run;
        std::vector<const Mask *> emptied, kept;
    } cases[] = {
        {"left search type", [&f] { f.ComboBoxSchType1Change(); }, {&search, &link}, {&transfer}},
        {"right search type", [&f] { f.ComboBoxSchType2Change(); }, {&transfer}, {&search}},
        {"link database", [&f] { f.ComboBoxLinkChange(); }, {&link}, {&search, &transfer}},
        {"selection", [&f] { f.StrgTab->FocusCell(1, 2); }, {&link}, {&search, &transfer}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.event);
        // The search table's mask refills the link pane: the link mask comes last.
        for (const Mask *m : {&search, &transfer, &link}) {
            runMask(*m, true);
            ASSERT_TRUE(linkRefillEnded());
        }
        ASSERT_FALSE(f.State().Views.LeftFilter.IsEmpty());
        c.run();
        ASSERT_TRUE(linkRefillEnded());
        for (const Mask *m : c.emptied) {
            runMask(*m, false);
            EXPECT_FALSE(typed()) << m->button->objectName().toStdString();
        }
        for (const Mask *m : c.kept) {
            runMask(*m, false);
            EXPECT_TRUE(shown.contains(m->value)) << m->button->objectName().toStdString();
        }
        ASSERT_TRUE(linkRefillEnded());
    }
    // OK on the emptied search mask shows the whole search again.
    f.ComboBoxSchType1Change();
    runMask(search, false);
    EXPECT_TRUE(f.State().Views.LeftFilter.IsEmpty());
}

// A search mask reads its table from the first record again, whatever an
// earlier read of the table reached: after a mask that found one record or a
// title sort that read every record, the masked records page on to the last
// one, no title keeps a sort marker, and a title click sorts the masked rows.
TEST_F(PanesTest, AMaskedTablePagesToItsLastRecordAfterAnyEarlierRead) {
    data_.writeFile("databases/VUZ/ViewTab.wss", kViewTab);
    data_.setIni("SearchKO", "ItemTab0", "ViewTab");
    // A portion of one page: a read from the start ends short on any mask
    // that finds a page of records or fewer.
    data_.setIni("MAIN", "DictionPortion", "1");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 420);
    f.ComboBoxSchType1Change();
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(f.StrgTab->isVisible());
    const int rows = f.StrgTab->RowCount() - 1;
    TPaneGridDelegate *paint = delegateOf(f.StrgTab);

    // The records of the table paged to its end, the cycle of each.
    const auto pageToTheEnd = [this, &f] {
        std::map<int, QString> cycles;
        for (int click = 0; click < 100; ++click) {
            const int last = f.StrgTab->Objects(0, f.StrgTab->RowCount() - 1);
            for (int r = 1; r < f.StrgTab->RowCount(); ++r)
                if (f.StrgTab->Objects(0, r) > 0)
                    cycles[f.StrgTab->Objects(0, r)] = f.StrgTab->Cells(2, r);
            f.TabNextButtonClick();
            if (f.StrgTab->Objects(0, f.StrgTab->RowCount() - 1) == last)
                break;
        }
        EXPECT_TRUE(linkRefillEnded());
        return cycles;
    };
    const auto mask = [this, &f](int column, const QString &value) {
        onNextDialog([column, value](QWidget *) {
            MaskForm->SetValues(MaskForm->StrgMask, {});
            MaskForm->StrgMask->SetCellText(column, 1, value);
            MaskForm->accept();
        });
        f.ToolButtonMask->click();
        EXPECT_TRUE(linkRefillEnded());
    };
    const QString cycle = QStringLiteral("Б1.О");
    int expected = 0;
    for (const auto &[mfn, shown] : pageToTheEnd())
        expected += shown == cycle ? 1 : 0;
    // The masked records fill more than a portion.
    ASSERT_GT(expected, rows);

    const struct {
        const char *before;
        std::function<void()> run;
    } cases[] = {
        {"a mask that found one record",
         [&] { mask(0, QStringLiteral("Математический анализ")); }},
        {"a title sort",
         [&] {
             QTest::mouseClick(f.StrgTab->viewport(), Qt::LeftButton, {},
                               f.StrgTab->CellRect(2, 0).center());
             ASSERT_EQ(f.State().Views.LeftSortColumn, 2);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        f.ComboBoxSchType1Change();
        ASSERT_TRUE(linkRefillEnded());
        c.run();
        ASSERT_EQ(f.State().Views.LeftTable.EndOfList, 1);
        mask(1, cycle);
        EXPECT_EQ(paint->Decide(2, 0, false).sortMarker, TCellPaint::SortMarker::None);
        const std::map<int, QString> masked = pageToTheEnd();
        EXPECT_EQ(static_cast<int>(masked.size()), expected);
        for (const auto &[mfn, shown] : masked)
            EXPECT_EQ(shown, cycle) << mfn;
        QTest::mouseClick(f.StrgTab->viewport(), Qt::LeftButton, {},
                          f.StrgTab->CellRect(2, 0).center());
        EXPECT_EQ(paint->Decide(2, 0, false).sortMarker, TCellPaint::SortMarker::TitleShade);
    }
}

// A pane's edit button follows its database's kind only where the user has
// the pane's own right, and the curriculum button shows only with its right:
// neither a database chosen again, the personal settings applied (which choose
// the left database again when readers access changes) nor the link pane's
// refill brings back a button the rights hide.
TEST_F(PanesTest, ADatabaseChoiceKeepsTheEditButtonsTheRightsHide) {
    for (const char *right : {"AccessCorrLt", "AccessCorrRt", "AccessCorrLink", "AccessUpl"})
        data_.setIni("MAIN", right, "0");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    ASSERT_EQ(f.State().Pane(kLeftPane).DbName, "VUZ");
    // The curriculum window is there: only the right hides its button.
    struct : TServiceWindow {
        void Show() override {}
    } plan;
    TSubsystems subsystems = f.Subsystems();
    subsystems.CurriculumPlan = &plan;
    f.SetSubsystems(subsystems);
    const auto applySettings = [this, &f] {
        onNextDialog([&f](QWidget *dialog) {
            TWorkstationSettings &s = f.State().Settings;
            s.SetOn(Key("AccessRDR"), !s.On(Key("AccessRDR")));
            static_cast<QDialog *>(dialog)->reject();
        });
        f.ToolButtonSetPrive->click();
    };
    const struct {
        const char *how;
        QToolButton *button;
        std::function<void()> choose;
    } cases[] = {
        {"left database", f.ToolButtonCorLeft, [&f] { f.ComboBoxDbName1Change(); }},
        {"right database", f.ToolButtonCorRight, [&f] { f.ComboBoxDbName2Change(); }},
        {"link database", f.ToolButtonCorLink, [&f] { f.ComboBoxLinkChange(); }},
        {"left database", f.ToolButtonTree, [&f] { f.ComboBoxDbName1Change(); }},
        {"personal settings", f.ToolButtonTree, applySettings},
    };
    ASSERT_TRUE(linkRefillEnded());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString() + " after the " + c.how);
        EXPECT_FALSE(c.button->isVisibleTo(&f));
        c.choose();
        ASSERT_TRUE(linkRefillEnded());
        EXPECT_FALSE(c.button->isVisibleTo(&f));
    }
    EXPECT_FALSE(f.MenuServUPL->isEnabled());
    f.SetSubsystems({});
}

TEST_F(PanesTest, ADatabaseChosenFromTheDropDownStartsWithItsFirstSearchType) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    ASSERT_GE(f.ComboBoxSchType1->count(), 3);
    f.ComboBoxSchType1->setCurrentIndex(2);
    emit f.ComboBoxSchType1->activated(2);
    ASSERT_EQ(f.State().LeftSearchItemIndex, 2);

    // Opened by another path, the database keeps the search type chosen last.
    f.ComboBoxDbName1Change();
    EXPECT_EQ(f.ComboBoxSchType1->currentIndex(), 2);

    // Chosen from its drop-down list, however the list is opened, it starts
    // with the first. The combo's own list never opens.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const auto listShown = [&f] { return f.VarListBox->isVisible(); };
    const std::pair<const char *, std::function<void()>> opens[] = {
        {"mouse", [&f] { QTest::mouseClick(f.ComboBoxDbName1, Qt::LeftButton); }},
        {"double click",
         [&f, &listShown] {
             TwoClicksThroughWindow(f.ComboBoxDbName1, Qt::LeftButton, true,
                                    [&listShown] { QTest::qWaitFor(listShown); });
             // The list is filled anew after the second click.
             QTest::qWaitFor([&f] { return !f.ComboBoxTimer->isActive(); });
         }},
        {"F4", [&f] { QTest::keyClick(f.ComboBoxDbName1, Qt::Key_F4); }},
        {"Alt+Down", [&f] { QTest::keyClick(f.ComboBoxDbName1, Qt::Key_Down, Qt::AltModifier); }},
        {"Space", [&f] { QTest::keyClick(f.ComboBoxDbName1, Qt::Key_Space); }},
    };
    for (const auto &[name, open] : opens) {
        SCOPED_TRACE(name);
        f.ComboBoxSchType1->setCurrentIndex(2);
        emit f.ComboBoxSchType1->activated(2);
        ASSERT_TRUE(linkRefillEnded());
        ASSERT_EQ(f.State().LeftSearchItemIndex, 2);
        open();
        ASSERT_TRUE(QTest::qWaitFor(listShown, 2000));
        EXPECT_FALSE(f.ComboBoxDbName1->view()->isVisible());
        QTest::keyClick(f.VarListBox, Qt::Key_Return);
        EXPECT_FALSE(f.VarListBox->isVisible());
        EXPECT_EQ(f.ComboBoxSchType1->currentIndex(), 0);
        EXPECT_EQ(f.State().LeftSearchItemIndex, 0);
        ASSERT_TRUE(linkRefillEnded());
    }
}

// A left table whose worksheet the server cannot give shows no table and
// says so under the plain error caption, naming the worksheet file.
TEST_F(PanesTest, ALeftTableWithoutItsWorksheetIsAWarningNamingTheFile) {
    data_.setIni("SearchKO", "ItemTab0", "NoSuchTab");
    start();
    const auto shown = msgbox::shown();
    const auto box = std::find_if(shown.begin(), shown.end(), [](const msgbox::Request &r) {
        return r.text.contains(QStringLiteral("NOSUCHTAB"));
    });
    ASSERT_NE(box, shown.end());
    EXPECT_EQ(box->caption, MessageTable().Message(140));
    EXPECT_EQ(box->icon, msgbox::Warning);
    EXPECT_EQ(box->text, MessageTable().Message(313) + QStringLiteral(" NOSUCHTAB.WSS"));
}

// With the university database on the left and a catalogue as the link
// database the analogue commands are offered on the tool bar and in the menu.
TEST_F(PanesTest, TheAnalogueMenuItemsFollowTheirButtons) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    ASSERT_TRUE(linkRefillEnded());
    const auto offered = [&f] {
        EXPECT_EQ(f.MenuServAnalog->isEnabled(), f.ToolButtonAnal->isVisibleTo(&f));
        EXPECT_EQ(f.MenuServElectro->isEnabled(), f.ToolButtonElectro->isVisibleTo(&f));
        return f.ToolButtonAnal->isVisibleTo(&f) && f.ToolButtonElectro->isVisibleTo(&f);
    };
    // The start-up hides both until a catalogue is chosen.
    EXPECT_FALSE(offered());
    const auto choose = [&f](QComboBox *combo, const QString &database,
                             void (TFormBooks::*change)()) {
        combo->setCurrentIndex(combo->findText(database, Qt::MatchStartsWith));
        (f.*change)();
    };
    choose(f.ComboBoxLink, QStringLiteral("VUZ"), &TFormBooks::ComboBoxLinkChange);
    ASSERT_TRUE(linkRefillEnded());
    choose(f.ComboBoxLink, QStringLiteral("KVCAT"), &TFormBooks::ComboBoxLinkChange);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_EQ(f.State().Pane(kLeftPane).DbName, "VUZ");
    ASSERT_EQ(f.State().Pane(kLinkPane).DbName, "KVCAT");
    EXPECT_TRUE(offered());
    choose(f.ComboBoxDbName1, QStringLiteral("KVCAT"), &TFormBooks::ComboBoxDbName1Change);
    ASSERT_TRUE(linkRefillEnded());
    EXPECT_TRUE(offered());
}

TEST_F(PanesTest, TextsThePanesCannotShowWholeShowAsHints) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1100, 700);
    const QString term = f.StrG1->Cells(2, 1);
    ASSERT_FALSE(term.isEmpty());

    // A term cut by its column shows whole as the hint; one that fits shows none.
    const int width = f.StrG1->columnWidth(2);
    f.StrG1->setColumnWidth(2, 12);
    EXPECT_EQ(HintUnderMouse(f.StrG1, 2, 1), term);
    f.StrG1->setColumnWidth(2, width);
    EXPECT_TRUE(HintUnderMouse(f.StrG1, 2, 1).isEmpty());

    // The filter text too.
    const QString filter = QStringLiteral("Фильтр: ") + QString(60, u'ж');
    f.EditFiltr->setText(filter);
    f.EditFiltr->show();
    f.EditFiltr->setFixedWidth(80);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 5), f.EditFiltr->mapToGlobal(QPointF(10, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.EditFiltr, &move);
    EXPECT_EQ(f.EditFiltr->toolTip(), filter);

    // A brief link list from several databases names the database of the row.
    f.StrgLink->show();
    f.StrgLink->SetCellText(5, 1, QStringLiteral("KVCAT2"));
    f.State().Link.DatabaseList.Append("KVCAT");
    f.State().Link.DatabaseList.Append("KVCAT2");
    EXPECT_EQ(HintUnderMouse(f.StrgLink, 1, 1), QStringLiteral("База данных KVCAT2"));
}

// The link table shows its worksheet's column titles over every page it
// draws, and its mask names the same columns above the values it takes.
TEST_F(PanesTest, TheLinkTableAndItsMaskShowTheColumnTitles) {
    useTwoColumnLinkTable();
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 640);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(f.StrgTabLink->isVisible());
    EXPECT_EQ(TitleRow(f.StrgTabLink, 1), kTwoLinkColumnTitles);
    // Another discipline refills the table.
    showTerms({QStringLiteral("Математический анализ"), QStringLiteral("Дискретная математика")});
    f.StrG1->FocusCell(2, 2);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(f.LabelLinkTit->text().endsWith(QStringLiteral("Дискретная математика")));
    ASSERT_FALSE(f.StrgTabLink->Cells(1, 1).isEmpty());
    EXPECT_EQ(TitleRow(f.StrgTabLink, 1), kTwoLinkColumnTitles);
    EXPECT_TRUE(f.grab().save(ScreenshotPath(QStringLiteral("link-table-titles.png"))));

    // The mask takes the titles from the worksheet, whatever the table shows.
    f.StrgTabLink->SetCellText(2, 0, {});
    QStringList maskTitles;
    onNextDialog([&maskTitles](QWidget *dialog) {
        maskTitles = TitleRow(MaskForm->StrgMaskLink, 0);
        EXPECT_TRUE(dialog->grab().save(ScreenshotPath(QStringLiteral("link-mask-titles.png"))));
        MaskForm->reject();
    });
    f.ToolButtonMaskLink->click();
    EXPECT_EQ(maskTitles, kTwoLinkColumnTitles);
    EXPECT_EQ(TitleRow(f.StrgTabLink, 1), kTwoLinkColumnTitles);
}

// The link mask reads its query from the first hit again, however far the
// link table had read before it.
TEST_F(PanesTest, TheLinkMaskReadsTheMaskedQueryFromItsFirstHit) {
    useContingentLinkTable(QStringLiteral("v68^A<>''"));
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 640);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(f.StrgTabLink->isVisible());
    const TEntryContext &pane = f.State().Pane(kLinkPane);
    const int rows = pane.TableRows.Count();
    const int first = f.StrgTabLink->Objects(0, 1);
    ASSERT_GT(rows, 0);
    ASSERT_GT(pane.TablePosition, 0);
    // Every contingent has a faculty: OK without a value keeps every row.
    onNextDialog([](QWidget *) { MaskForm->accept(); });
    f.ToolButtonMaskLink->click();
    EXPECT_EQ(pane.TableRows.Count(), rows);
    EXPECT_EQ(f.StrgTabLink->Objects(0, 1), first);
}

// The link mask reads the masked query in the query's own order: a title sort
// of the link table before it leaves no sort marker over the masked rows.
TEST_F(PanesTest, TheLinkMaskDropsTheLinkTablesSort) {
    useTwoColumnLinkTable();
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    // Fewer rows than contingents: the sorted table pages and keeps its marker.
    f.resize(1000, 420);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(f.StrgTabLink->isVisible());
    QTest::mouseClick(f.StrgTabLink->viewport(), Qt::LeftButton, {},
                      f.StrgTabLink->CellRect(2, 0).center());
    ASSERT_EQ(f.State().Views.LinkSortColumn, 2);
    TPaneGridDelegate *paint = delegateOf(f.StrgTabLink);
    ASSERT_EQ(paint->Decide(2, 0, false).sortMarker, TCellPaint::SortMarker::RightEdge);
    // Every contingent has a faculty: OK without a value reads every row again.
    onNextDialog([](QWidget *) { MaskForm->accept(); });
    f.ToolButtonMaskLink->click();
    EXPECT_EQ(f.State().Views.LinkSortColumn, 0);
    EXPECT_EQ(f.State().Pane(kLinkPane).TableSort, 0);
    EXPECT_EQ(paint->Decide(2, 0, false).sortMarker, TCellPaint::SortMarker::None);
}

// The link mask narrows the query the link pane was last filled with: after
// a refill whose query begins with the one an earlier mask narrowed, a new
// mask keeps every term of the new query.
TEST_F(PanesTest, TheLinkMaskNarrowsTheQueryOfTheLastFill) {
    useContingentLinkTable(QStringLiteral("v68^A<>''"));
    // The second discipline's contingents are searched by two codes, the
    // first of them the first discipline's.
    data_.setIni("SearchKO", "ItemSecSch0", "'VDISC=',v3^0/,if p(v7) then 'VDISC=',v7 fi");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    addRecord("VUZ", {{920, "DISC"}, {3, "^0Д01^AМаска первая"}});
    addRecord("VUZ", {{920, "DISC"}, {3, "^0Д01^AМаска вторая"}, {7, "Д02"}});
    const TLinkPaneState &link = f.State().Link;
    const auto selectAndMask = [&](int row) {
        // A row already current is left first, so that the selection is a change.
        if (f.StrG1->Row() == row)
            f.StrG1->FocusCell(2, row % 2 + 1);
        f.StrG1->FocusCell(2, row);
        EXPECT_TRUE(linkRefillEnded());
        const std::string filled = link.Query.Text();
        onNextDialog([](QWidget *) { MaskForm->accept(); });
        f.ToolButtonMaskLink->click();
        EXPECT_EQ(link.Query.Text(), filled);
        return filled;
    };
    showTerms({QStringLiteral("Маска первая"), QStringLiteral("Маска вторая")});
    const std::string first = selectAndMask(1);
    const std::string second = selectAndMask(2);
    EXPECT_EQ(second.rfind(first, 0), 0u) << second;
    EXPECT_GT(second.size(), first.size());
}

// A link mask whose value goes into the query hides the totals, and a mask
// cancelled over the masked hits keeps them hidden; once another discipline
// refilled the pane no mask is in force, so a cancelled mask shows that
// discipline's totals.
TEST_F(PanesTest, ACancelledLinkMaskShowsTheTotalsUnlessTheMaskedQueryIsShown) {
    // The faculty column with a search prefix: its value narrows the link query.
    ASSERT_NO_FATAL_FAILURE(
        startOnAFacultyColumn("1\nA\nКонтингент\n0\n\n0\n\n\nVFAK=\nv68^A<>''\nv68\n"));
    TFormBooks &f = *form_;
    runLinkMask(QStringLiteral("ФИТ"));
    ASSERT_NE(f.State().Link.Query.Text().find("VFAK="), std::string::npos);
    EXPECT_FALSE(f.PanelForTotal->isVisible());
    runLinkMask({});
    EXPECT_FALSE(f.PanelForTotal->isVisible());

    f.StrG1->FocusCell(2, 1);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_EQ(f.State().Link.Query.Text().find("VFAK="), std::string::npos);
    ASSERT_TRUE(f.PanelForTotal->isVisible());
    const QString totals = f.LabelPanelForTotal->text();
    EXPECT_TRUE(totals.startsWith(QStringLiteral("Математический анализ:")))
        << totals.toStdString();
    runLinkMask({});
    EXPECT_TRUE(f.PanelForTotal->isVisible());
    EXPECT_EQ(f.LabelPanelForTotal->text(), totals);
}

namespace {

struct NoBatchWindows : TBatchWindows {
    int ShowBatchJobs(const TPaneView &) override { return 0; }
    int ShowLinkRecords(const TStringList &, bool, const TPaneView &) override { return 0; }
};

} // namespace

// The right pane's delete and add buttons follow the transfer item of the
// database chosen there: a database without transfer items hides them and
// leaves the pane no search prefix of the database before.
TEST_F(PanesTest, ARightDatabaseWithoutTransferItemsHidesTheItemsButtons) {
    data_.setIni("Main", "AccessCorr", "1");
    data_.setIni("SearchKO", "ItemTabDelMv1", "!Del691");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    NoBatchWindows batch;
    TSubsystems subsystems;
    subsystems.Batch = &batch;
    f.SetSubsystems(subsystems);
    const auto chooseRight = [&f](const QString &database) {
        const int index = f.ComboBoxDbName2->findText(database, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << database.toStdString();
        f.ComboBoxDbName2->setCurrentIndex(index);
        f.ComboBoxDbName2Change();
    };
    TBooksState &state = f.State();
    chooseRight(QStringLiteral("VUZ"));
    const int item = state.Views.Transfer.Prefixes.IndexOf("DISCN=");
    ASSERT_GE(item, 0);
    f.ComboBoxSchType2->setCurrentIndex(item);
    f.ComboBoxSchType2Change();
    ASSERT_FALSE(f.ToolButtonDel->isHidden());
    ASSERT_FALSE(f.ToolButtonAdd->isHidden());
    state.Marks[kRightPane].AllMarked = 1;

    chooseRight(QStringLiteral("KVCAT"));
    EXPECT_EQ(f.ComboBoxSchType2->count(), 0);
    EXPECT_TRUE(f.ToolButtonDel->isHidden());
    EXPECT_TRUE(f.ToolButtonAdd->isHidden());
    EXPECT_EQ(state.Views.RightPrefix, "");
    EXPECT_EQ(state.Marks[kRightPane].AllMarked, 0);
}

// A sideways scroll of a pane's table makes its pane the active one, as a
// scroll up or down does, and leaves the current row where it was.
TEST_F(PanesTest, ASidewaysScrollOfATableMakesItsPaneActive) {
    data_.writeFile(QStringLiteral("databases/VUZ/ViewTab.wss"), kViewTab);
    data_.setIni("SearchKO", "ItemTab0", "ViewTab");
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 640);
    ASSERT_TRUE(linkRefillEnded());
    const std::pair<TMyAdvStringGrid *, int> tables[] = {{f.StrgTab, kLeftPane},
                                                         {f.StrgTab2, kRightPane}};
    for (const auto &[table, pane] : tables) {
        SCOPED_TRACE(table->objectName().toStdString());
        ASSERT_TRUE(table->isVisible());
        // A column wider than the grid: the table scrolls sideways.
        table->setColumnWidth(table->ColCount() - 1, 3000);
        QScrollBar *sideways = table->horizontalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([sideways] { return sideways->maximum() > 0; }));
        f.ActivatePaneColours(kLinkPane);
        ASSERT_EQ(f.State().ActivePane, kLinkPane);
        const int row = table->Row();
        sideways->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_GT(sideways->value(), 0);
        EXPECT_EQ(f.State().ActivePane, pane);
        EXPECT_EQ(table->Row(), row);
    }
}

// The wheel over a pane's scroll bar moves its view a line a notch, as the
// bar's arrows do: the thumb never moves without the rows.
TEST_F(PanesTest, TheWheelOverAPaneScrollBarMovesItsViewALineANotch) {
    checkEveryPaneScrollBar([](QScrollBar *bar, TMyAdvStringGrid *grid, bool terms) {
        SCOPED_TRACE(bar->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        ASSERT_TRUE(bar->isVisible());
        ASSERT_TRUE(bar->isEnabled());
        const QString first = rowShown(grid, 1, terms);
        const QString second = rowShown(grid, 2, terms);
        ASSERT_NE(first, second);
        TurnWheel(bar, 1);
        EXPECT_EQ(rowShown(grid, 1, terms), second);
        TurnWheel(bar, -1);
        EXPECT_EQ(rowShown(grid, 1, terms), first);
    });
}

// The bar's own menu: "Scroll here" moves the view to that place of the bar,
// "Top" and "Bottom" leave the view and put the thumb back where the view is,
// so the thumb and the rows always agree.
TEST_F(PanesTest, APaneScrollBarsOwnMenuKeepsTheThumbWithTheRows) {
    checkEveryPaneScrollBar([](QScrollBar *bar, TMyAdvStringGrid *grid, bool terms) {
        SCOPED_TRACE(bar->objectName().toStdString());
        ASSERT_TRUE(bar->isVisible());
        ASSERT_TRUE(bar->isEnabled());
        const std::string first = rowShown(grid, 1, terms).toStdString();
        const int top = bar->value();
        ASSERT_TRUE(ChooseFromBarMenu(bar, bar->height() / 2, QStringLiteral("Scroll here")));
        const std::string moved = rowShown(grid, 1, terms).toStdString();
        const int there = bar->value();
        EXPECT_NE(there, top);
        EXPECT_NE(moved, first);
        for (const QString &entry : {QStringLiteral("Top"), QStringLiteral("Bottom")}) {
            SCOPED_TRACE(entry.toStdString());
            ASSERT_TRUE(ChooseFromBarMenu(bar, bar->height() / 4, entry));
            EXPECT_EQ(bar->value(), there);
            EXPECT_EQ(rowShown(grid, 1, terms).toStdString(), moved);
        }
        // Back by the bar's own steps: the view follows.
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_NE(rowShown(grid, 1, terms).toStdString(), moved);
    });
}

// With AccessRDR off, a value typed under a link-mask column with an extra
// condition prefix narrows the contingents the totals count: a faculty no
// contingent has leaves no student.
TEST_F(PanesTest, ALinkMasksExtraConditionNarrowsTheTotals) {
    data_.setIni("MAIN", "AccessRDR", "0");
    // The faculty column: no search prefix, the extra condition prefix VFAK=.
    ASSERT_NO_FATAL_FAILURE(
        startOnAFacultyColumn("1\nA\nКонтингент\n0\n\n0\n\nVFAK=\n\nv68^A<>''\nv68\n"));
    TFormBooks &f = *form_;
    const QString before = f.LabelPanelForTotal->text();
    runLinkMask(QStringLiteral("НЕТТАКОГО"));
    ASSERT_EQ(f.State().Link.FilterTerms.Count(), 1);
    EXPECT_TRUE(f.PanelForTotal->isVisible());
    EXPECT_NE(f.LabelPanelForTotal->text(), before);
    // The next mask command starts without them: cancelled, the totals are whole again.
    runLinkMask({});
    EXPECT_EQ(f.State().Link.FilterTerms.Count(), 0);
    EXPECT_EQ(f.LabelPanelForTotal->text(), before);
}
