// The link pane in the main window against the test server program with the
// sample data: the refill's timer, the totals, the key field and the panel of
// further catalogue databases.
#include "MainWindowFixture.h"
#include "tests/support/Screenshots.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "main/Interrupt.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/HeldButton.h"
#include "tests/support/ScrollBarMenu.h"
#include "tests/support/TestRecords.h"
#include "tests/support/TextFit.h"
#include "tests/support/Wheel.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

const char *const kDisciplines[] = {"Математический анализ",
                                    "Линейная алгебра и аналитическая геометрия",
                                    "Основы программирования",
                                    "Экономическая теория",
                                    "Дискретная математика",
                                    "Объектно-ориентированное программирование",
                                    "Микроэкономика",
                                    "Теория вероятностей и математическая статистика",
                                    "Алгоритмы и структуры данных",
                                    "Макроэкономика",
                                    "Бухгалтерский учёт",
                                    "Базы данных",
                                    "Эконометрика",
                                    "Операционные системы",
                                    "Компьютерные сети",
                                    "Маркетинг"};

class LinkPaneWindow : public MainWindowTest {
protected:
    // The left term list holding the sample's disciplines, as its dictionary shows them.
    void showDisciplines() {
        QStringList terms;
        for (const char *discipline : kDisciplines)
            terms.append(QString::fromUtf8(discipline));
        showTerms(terms);
    }
    void chooseLink(const QString &database) {
        ComboBox(form_->ComboBoxLink)
            ->setCurrentIndex(form_->ComboBoxLink->findText(database, Qt::MatchStartsWith));
        form_->ComboBoxLinkChange();
    }
    static QComboBox *ComboBox(QComboBox *combo) { return combo; }
    // Selects a row and waits for the refill the selection schedules.
    void selectAndWait(int row) {
        form_->StrG1->FocusCell(2, row);
        ASSERT_TRUE(linkRefillEnded());
    }
    // A discipline with forty textbooks, selected in the left pane so that the
    // link pane holds more records than it shows.
    void showFortyTextbooksOfOneDiscipline() {
        addRecord("VUZ", {{920, "DISC"}, {3, "^0Т01^AТестовая дисциплина"}});
        for (int i = 1; i <= 40; ++i)
            addRecord("KVCAT", {{200, "^AУчебник " + std::to_string(i)},
                                {691, "^AТСТ^OД/О^VБ^C01.01^F1^DТестовая дисциплина^IТ01"}});
        showTerms({QStringLiteral("Тестовая дисциплина"), QStringLiteral("Математический анализ")});
        selectAndWait(2);
        selectAndWait(1);
    }
};

} // namespace

TEST_F(LinkPaneWindow, HoldingTheArrowKeyRefillsOnceForTheRowWhereItStops) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    form_->resize(1000, 640);
    showDisciplines();
    form_->StrG1->setFocus();
    selectAndWait(1);
    EXPECT_EQ(form_->LabelLinkTit->text(),
              QStringLiteral("Учебники по дисциплине: Математический анализ"));
    // AccessCorrLink and AccessCorrCat are on: the refill keeps the edit button.
    EXPECT_FALSE(form_->ToolButtonCorLink->isHidden());
    const int readsBefore = loggedRequests("C").size();

    // An auto-repeating key moves faster than the refill's delay.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(form_->StrG1, Qt::Key_Down);
        QTest::qWait(20);
    }
    EXPECT_EQ(form_->StrG1->Row(), 13);
    ASSERT_TRUE(linkRefillEnded());
    EXPECT_EQ(loggedRequests("C").size(), readsBefore + 1);
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("link-pane-textbooks.png"))));
    EXPECT_EQ(form_->LabelLinkTit->text(), QStringLiteral("Учебники по дисциплине: Эконометрика"));
    EXPECT_FALSE(form_->StrgLink->Cells(1, 1).isEmpty());
}

// Only the left button moves the current row of a pane grid: a press of the
// right or the middle button, single or double, on another row makes the pane
// active and leaves the row, and with it the link pane, as they were.
TEST_F(LinkPaneWindow, OnlyTheLeftButtonSelectsAnotherRow) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    form_->resize(1000, 640);
    showDisciplines();
    TBooksState &state = form_->State();
    struct Press {
        const char *name;
        Qt::MouseButton button;
        bool twice;
        int row; // the current row after the press
        bool refill;
    };
    const Press presses[] = {{"left", Qt::LeftButton, false, 3, true},
                             {"left double", Qt::LeftButton, true, 3, true},
                             {"right", Qt::RightButton, false, 1, false},
                             {"right double", Qt::RightButton, true, 1, false},
                             {"middle", Qt::MiddleButton, false, 1, false},
                             {"middle double", Qt::MiddleButton, true, 1, false}};
    for (const Press &press : presses) {
        SCOPED_TRACE(press.name);
        form_->StrG1->FocusCell(2, 2);
        selectAndWait(1);
        ASSERT_FALSE(form_->StrgLink->Cells(1, 1).isEmpty());
        form_->ActivatePaneColours(kRightPane);
        const QPoint at = form_->StrG1->CellRect(2, 3).center();
        if (press.twice)
            DoubleClickAt(form_->StrG1->viewport(), at, press.button);
        else
            QTest::mouseClick(form_->StrG1->viewport(), press.button, {}, at);
        EXPECT_EQ(form_->StrG1->Row(), press.row);
        EXPECT_EQ(form_->TimerScroll->isActive(), press.refill);
        // A selection empties the link pane at once.
        EXPECT_EQ(form_->StrgLink->Cells(1, 1).isEmpty(), press.refill);
        EXPECT_EQ(state.ActivePane, kLeftPane);
        ASSERT_TRUE(linkRefillEnded());
    }

    // The link pane's and the right pane's grids keep their row the same way.
    for (TMyAdvStringGrid *grid : {form_->StrgLink, form_->StrgTab2}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        ASSERT_GE(grid->RowCount(), 3);
        grid->FocusCell(1, 1);
        for (const Qt::MouseButton button : kNotLeftButtons) {
            const QPoint at = grid->CellRect(1, 2).center();
            QTest::mouseClick(grid->viewport(), button, {}, at);
            DoubleClickAt(grid->viewport(), at, button);
            EXPECT_EQ(grid->Row(), 1);
        }
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 2).center());
        EXPECT_EQ(grid->Row(), 2);
    }
}

TEST_F(LinkPaneWindow, ContingentsOfADisciplineWithTheirTotals) {
    data_.setIni("MAIN", "NameLinkStart", "VUZ");
    data_.setIni("MAIN", "Scalable", "0");
    data_.setIni("PRIVATE", "DatFinOs", "20991231"); // autumn
    start();
    form_->resize(1000, 640);
    chooseLink(QStringLiteral("VUZ"));
    showDisciplines();
    selectAndWait(1);
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("link-pane.png"))));
    EXPECT_EQ(form_->LabelLinkTit->text(),
              QStringLiteral("Контингенты дисциплины: Математический анализ"));
    EXPECT_TRUE(form_->PanelForTotal->isVisible());
    EXPECT_FALSE(form_->ToolButtonCorLink->isHidden()); // AccessCorrVuz is on
    EXPECT_EQ(form_->LabelPanelForTotal->text(),
              QStringLiteral(
                  "Математический анализ:    ВСЕГО книг: 4   ВСЕГО студентов: 129 (ОС) / 0 (ВС)"));
}

TEST_F(LinkPaneWindow, InterruptButtonRaisesTheFlagThatTheNextOperationLowers) {
    start();
    form_->ToolButtonIntRupt->click();
    EXPECT_EQ(form_->State().CalculationInterrupt, 1);
    StartProgressDisplay(form_->State(), &form_->ProgressDisplay());
    EXPECT_EQ(form_->State().CalculationInterrupt, 0);
    EXPECT_TRUE(form_->ProgressBar1->isVisibleTo(form_.get()));
    EXPECT_TRUE(form_->ToolBarIntrupt->isVisibleTo(form_.get()));
    form_->ProgressDisplay().HideProgress();
    EXPECT_FALSE(form_->ProgressBar1->isVisibleTo(form_.get()));
}

TEST_F(LinkPaneWindow, KeyFieldSearchesOnceASecondAfterTheLastChange) {
    start();
    EXPECT_FALSE(form_->FindKeyLinkTimer->isActive()); // never started by the window's creation
    form_->FindKeyLink->setText(QStringLiteral("М"));
    form_->FindKeyLink->setText(QStringLiteral("Ма"));
    form_->FindKeyLink->setText(QStringLiteral("Мат"));
    EXPECT_TRUE(form_->FindKeyLinkTimer->isActive());
    EXPECT_EQ(form_->FindKeyLinkTimer->interval(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->FindKeyLinkTimer->isActive(); }, 3000));
}

TEST_F(LinkPaneWindow, F6InTheKeyFieldSwitchesToTheNextLayout) {
    start();
    auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
    const FixedKeyboardLayout &fixed = *layout;
    setKeyboardLayout(std::move(layout));
    {
        const QSignalBlocker quiet(form_->FindKeyLink);
        form_->FindKeyLink->setText(QStringLiteral("vfn"));
    }
    QTest::keyClick(form_->FindKeyLink, Qt::Key_F6);
    const int switches = fixed.nextSwitches();
    setKeyboardLayout(nullptr);
    EXPECT_EQ(form_->FindKeyLink->text(), QStringLiteral("мат"));
    EXPECT_EQ(switches, 1);
}

TEST_F(LinkPaneWindow, TwoTickedDatabasesAreListedAndSearchedWithTheLinkDatabase) {
    data_.writeFile("databases/KV2/index.keys", "DISC= 691 D whole\n");
    data_.writeFile("databases/KV2/brief.pft", "v200^A");
    data_.writeFile("records/KV2.txt",
                    "MFN=1\n200#^AИз второго каталога\n691#^DМатематический анализ\n");
    data_.writeFile("databases/dbnam2.mnu",
                    "VUZ\nУчебный процесс университета\nRDR\nЧитатели (студенты)\n-KVCAT\n"
                    "Каталог учебной литературы\nKV2\nВторой каталог\n*****\n");
    start();
    showDisciplines();
    selectAndWait(1);
    form_->LoopSBdbnClick();
    ASSERT_TRUE(form_->VarPanel->isVisible());
    EXPECT_TEXTS_FIT(*form_->VarPanel);
    // The tick column's title shows its picture on the title's background.
    {
        TMyAdvStringGrid *grid = form_->MNUStringGrid;
        const QImage cell = grid->viewport()->grab().toImage().copy(grid->CellRect(0, 0));
        int drawn = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                drawn += cell.pixel(x, y) != cell.pixel(0, 0) ? 1 : 0;
        EXPECT_GT(drawn, 8);
        EXPECT_TRUE(
            form_->VarPanel->grab().save(ScreenshotPath(QStringLiteral("further-databases.png"))));
    }
    for (int r = 1; r < form_->MNUStringGrid->RowCount(); ++r) {
        const QString entry = form_->MNUStringGrid->Cells(1, r);
        if (entry.startsWith(QStringLiteral("KVCAT")) || entry.startsWith(QStringLiteral("KV2")))
            form_->MNUStringGridMouseDown(0, r);
    }
    form_->OKBitBtn->click();
    EXPECT_FALSE(form_->VarPanel->isVisible());
    EXPECT_EQ(form_->LabelPanelForTotalDBN->text(),
              QStringLiteral("Список по БД: KVCAT,KVCAT,KV2. "));
    EXPECT_FALSE(form_->ToolButton693->isVisible());
    bool foundSecond = false;
    for (int r = 1; r < form_->StrgLink->RowCount(); ++r)
        foundSecond |= form_->StrgLink->Cells(5, r) == QStringLiteral("KV2");
    EXPECT_TRUE(foundSecond);

    form_->LoopSBdbnClick();
    form_->BitBtnCancel->click();
    EXPECT_TRUE(form_->State().Link.DatabaseList.IsEmpty());
    EXPECT_FALSE(form_->PanelForTotalLeft->isVisible());
}

// A left double click anywhere in a data row of the further databases turns
// its tick over once, on the tick cell (whose first press ticks) as on the name.
TEST_F(LinkPaneWindow, ADoubleClickInAFurtherDatabaseRowTicksItOnce) {
    start();
    form_->resize(1000, 640);
    form_->LoopSBdbnClick();
    ASSERT_TRUE(form_->VarPanel->isVisible());
    TMyAdvStringGrid *grid = form_->MNUStringGrid;
    ASSERT_GE(grid->RowCount(), 2);
    for (const int column : {0, 1}) {
        SCOPED_TRACE(column);
        grid->SetCellText(0, 1, QStringLiteral("0"));
        DoubleClickItem(grid, grid->model()->index(1, column), Qt::LeftButton);
        EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("1"));
        DoubleClickItem(grid, grid->model()->index(1, column), Qt::LeftButton);
        EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("0"));
    }
    form_->BitBtnCancel->click();
}

// The title row of the further databases is never the current row: the panel
// opens on the first database, Up stops there, a typed letter looks no
// database up, and Insert turns the first database's tick over.
TEST_F(LinkPaneWindow, InsertTicksTheFirstDatabaseAfterOpeningAfterUpAndAfterALetter) {
    start();
    form_->resize(1000, 640);
    form_->LoopSBdbnClick();
    ASSERT_TRUE(form_->VarPanel->isVisible());
    TMyAdvStringGrid *grid = form_->MNUStringGrid;
    ASSERT_GE(grid->RowCount(), 3);
    EXPECT_EQ(grid->Row(), 1);
    // The letter the second database's name begins with.
    const QString letter = grid->Cells(1, 2).left(1);
    ASSERT_FALSE(letter.isEmpty());
    grid->FocusCell(1, 1);
    QTest::keyClicks(grid, letter);
    EXPECT_EQ(grid->Row(), 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("1"));
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->Row(), 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("0"));
    EXPECT_NE(grid->Cells(0, 2), QStringLiteral("1"));
    form_->BitBtnCancel->click();
}

TEST_F(LinkPaneWindow, AShortListPagesToEveryTextbookAndSortedShowsTheKeyField) {
    data_.setIni("MAIN", "Scalable", "0");
    data_.setIni("MAIN", "AccessSortOnce", "1");
    start();
    form_->resize(1000, 640);
    // A link pane of two rows for a discipline of four textbooks.
    const QList<int> sizes = form_->SplitterMain->sizes();
    form_->SplitterMain->setSizes({sizes[0] + sizes[1] - 160, 160});
    QTest::qWait(50);
    showDisciplines();
    selectAndWait(2);
    selectAndWait(1);
    TMyAdvStringGrid *brief = form_->StrgLink;
    ASSERT_EQ(form_->State().Link.HitCount, 4);
    ASSERT_LT(brief->RowCount() - 1, 4);
    // Sorted after the refill, so the key field is offered.
    EXPECT_EQ(form_->State().Views.LinkBriefSortColumn, 1);
    EXPECT_TRUE(form_->PanelLinkKey->isVisible());
    EXPECT_TRUE(form_->BriefRecScrollBar->isEnabled());

    QStringList titles;
    for (int r = 1; r < brief->RowCount(); ++r)
        titles.append(brief->Cells(1, r));
    brief->setFocus();
    for (int step = 0; step < 6; ++step) {
        brief->FocusCell(1, brief->RowCount() - 1);
        QTest::keyClick(brief, Qt::Key_Down);
        const QString last = brief->Cells(1, brief->RowCount() - 1);
        if (!titles.contains(last))
            titles.append(last);
    }
    EXPECT_EQ(titles.size(), 4) << titles.join(u'|').toStdString();
    QStringList sorted = titles;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(titles, sorted);
    EXPECT_EQ(form_->BriefRecScrollBar->value(), brief->Objects(1, brief->Row()));
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("link-pane-paged.png"))));

    // Up on row 1 goes back to the first textbook; like every move of the
    // list it empties the key field and shows the move button the link
    // pane's search item offers (a move of the search pane hid it).
    form_->State().Views.LinkToRight.Format = "move";
    form_->ToolButtonMove2->hide();
    {
        const QSignalBlocker quiet(form_->FindKeyLink);
        form_->FindKeyLink->setText(QStringLiteral("Л"));
    }
    brief->FocusCell(1, 1);
    QTest::keyClick(brief, Qt::Key_Up);
    EXPECT_TRUE(form_->ToolButtonMove2->isVisibleTo(form_.get()));
    EXPECT_TRUE(form_->FindKeyLink->text().isEmpty());
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(brief, Qt::Key_Up);
    EXPECT_EQ(brief->Cells(1, 1), titles.first());
    // So does the scroll bar.
    form_->ToolButtonMove2->hide();
    form_->BriefRecScrollBarScroll(kBriefLineDown, form_->BriefRecScrollBar->value());
    EXPECT_TRUE(form_->ToolButtonMove2->isVisibleTo(form_.get()));
    EXPECT_EQ(brief->Cells(1, 1), titles[1]);

    // The wheel over the bar moves the list a line a notch, as its arrows do.
    TurnWheel(form_->BriefRecScrollBar, -1);
    EXPECT_EQ(brief->Cells(1, 1), titles[0]);
    TurnWheel(form_->BriefRecScrollBar, 1);
    EXPECT_EQ(brief->Cells(1, 1), titles[1]);
    EXPECT_EQ(form_->BriefRecScrollBar->value(), 1);
}

// The brief list's scroll bar by its own menu: "Scroll here" fills the list
// from the textbook at that place of the bar and the arrows go on from there;
// the key field's search moves the thumb to the row it finds without filling
// the list again.
TEST_F(LinkPaneWindow, TheBriefBarsOwnMenuScrollsTheListThere) {
    data_.setIni("MAIN", "Scalable", "0");
    data_.setIni("MAIN", "AccessSortOnce", "1");
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(1000, 640);
    showFortyTextbooksOfOneDiscipline();
    TMyAdvStringGrid *brief = form_->StrgLink;
    QScrollBar *bar = form_->BriefRecScrollBar;
    ASSERT_EQ(form_->State().Link.HitCount, 40);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->isEnabled());
    ASSERT_EQ(brief->Objects(1, 1), 0);

    ASSERT_TRUE(ChooseFromBarMenu(bar, bar->height() / 2, QStringLiteral("Scroll here")));
    const int there = brief->Objects(1, 1);
    EXPECT_GT(there, 0);
    EXPECT_EQ(bar->value(), there);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(brief->Objects(1, 1), there + 1);
    ASSERT_TRUE(ChooseFromBarMenu(bar, bar->height() / 4, QStringLiteral("Top")));
    EXPECT_EQ(brief->Objects(1, 1), 0);
    EXPECT_EQ(bar->value(), 0);

    const QString key = brief->Cells(1, 3);
    form_->FindKeyLink->setText(key);
    form_->FindKeyLinkTimerTimer();
    EXPECT_EQ(brief->Objects(1, 1), 0);
    EXPECT_EQ(brief->Row(), 3);
    EXPECT_EQ(bar->value(), brief->Objects(1, 3));
    EXPECT_EQ(form_->FindKeyLink->text(), key);
}

// Held down, the link table's next button keeps stepping one row at a time
// while its repeated clicks come, not once after the release.
TEST_F(LinkPaneWindow, HoldingTheTableNextButtonStepsWhileHeld) {
    data_.writeFile(QStringLiteral("databases/KVCAT/BookTab.wss"),
                    QStringLiteral("1\nA\nНазвание\n0\n\n0\n\n\n\nv200^A\nv200^A\n"));
    data_.setIni(QStringLiteral("SearchKO"), QStringLiteral("ItemSecTabCat0"),
                 QStringLiteral("BookTab"));
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("Scalable"), QStringLiteral("0"));
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(1100, 700);
    showFortyTextbooksOfOneDiscipline();
    TMyAdvStringGrid *table = form_->StrgTabLink;
    ASSERT_TRUE(table->isVisible());
    ASSERT_TRUE(form_->LinkTabNextButton->isEnabled());
    const int first = table->Objects(1, 1);
    EXPECT_TRUE(MovesWhileHeld(form_->LinkTabNextButton,
                               [&] { return table->Objects(1, 1) >= first + 2; }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->NextButtonTimer->isActive(); }));
}

// The rows of a paged link table fill its grid: the pixels a whole row does
// not take go one at a time to the rows from row 0, all but the last one.
TEST_F(LinkPaneWindow, ThePagedTablesRowsTakeThePixelsLeftUnderThem) {
    data_.writeFile(QStringLiteral("databases/KVCAT/BookTab.wss"),
                    QStringLiteral("2\nA\nНазвание\n0\n\n0\n\n\n\nv200^A\nv200^A\n"
                                   "B\nКод\n0\n\n0\n\n\n\nv691^I\nv691^I\n"));
    data_.setIni(QStringLiteral("SearchKO"), QStringLiteral("ItemSecTabCat0"),
                 QStringLiteral("BookTab"));
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("Scalable"), QStringLiteral("0"));
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(1100, 700);
    showFortyTextbooksOfOneDiscipline();
    TMyAdvStringGrid *table = form_->StrgTabLink;
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(table->ColCount(), 2);
    const int row = table->verticalHeader()->defaultSectionSize();
    const int rows = std::max(3, table->viewport()->height() / row - 2);
    // The window grows or shrinks until the grid's client height is the one asked.
    const auto reach = [&](int height) {
        for (int i = 0; i < 20 && table->viewport()->height() != height; ++i) {
            const int before = table->viewport()->height();
            form_->resize(form_->width(), form_->height() + height - before);
            (void)QTest::qWaitFor([&] { return table->viewport()->height() != before; }, 2000);
        }
        return table->viewport()->height() == height;
    };
    for (const int spare : {0, 5}) {
        SCOPED_TRACE(spare);
        ASSERT_TRUE(reach(rows * row + spare));
        // Spare pixels s make rows 0 to s - 2 one pixel taller.
        std::vector<int> expected(static_cast<std::size_t>(rows), row);
        for (int r = 0; r < spare - 1; ++r)
            ++expected[static_cast<std::size_t>(r)];
        const auto heights = [table] {
            std::vector<int> h;
            for (int r = 0; r < table->RowCount(); ++r)
                h.push_back(table->rowHeight(r));
            return h;
        };
        (void)QTest::qWaitFor([&] { return heights() == expected; }, 2000);
        EXPECT_EQ(heights(), expected);
    }
}

// A link table built whole has a colour of its own. An ordinary table that a
// change of the link database shows after it takes the active pane's colour
// while the link pane is active, else the window colour: both when the item's
// search format finds the catalogue's records and when the table shows the
// left database's own records (no search format).
class LinkTableColourTest : public LinkPaneWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkTableColourTest, AnOrdinaryTableAfterAWholeBuiltOneTakesThePaneColour) {
    const bool selfLink = GetParam();
    useContingentLinkTable({});
    data_.setIni("DISPLAY", "WssDisplayPFT", "CONT.WSS");
    data_.writeFile("databases/KVCAT/Cat.wss", "1\nA\nЗаглавие\n0\n\n0\n\n\n\n\nv200^A\n");
    data_.setIni("SearchKO", "ItemSecTabCat0", "Cat");
    if (selfLink)
        data_.setIni("SearchKO", "ItemSecSchCat0", {});
    start();
    form_->resize(1000, 640);
    showDisciplines();
    selectAndWait(1);
    TMyAdvStringGrid *table = form_->StrgTabLink;
    const auto colour = [table] { return table->palette().color(QPalette::Base).name(); };
    const QString special = QStringLiteral("#e0e0e0");
    const QString active = QStringLiteral("#ffffe1");
    const QString window = form_->palette().color(QPalette::Base).name();
    ASSERT_NE(window, active);
    ASSERT_TRUE(form_->State().Link.SpecialTable);
    ASSERT_EQ(colour(), special);

    chooseLink(QStringLiteral("KVCAT"));
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(table->isVisible());
    EXPECT_FALSE(form_->State().Link.SpecialTable);
    EXPECT_EQ(form_->State().ActivePane, kLinkPane);
    EXPECT_EQ(colour(), active);

    chooseLink(QStringLiteral("VUZ"));
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_EQ(colour(), special);
    // Another pane made active before the refill that the change scheduled.
    chooseLink(QStringLiteral("KVCAT"));
    form_->ActivatePaneColours(kLeftPane);
    ASSERT_TRUE(linkRefillEnded());
    EXPECT_FALSE(form_->State().Link.SpecialTable);
    EXPECT_EQ(colour(), window);
}

INSTANTIATE_TEST_SUITE_P(LinkPaneWindow, LinkTableColourTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "SelfLink" : "Search";
                         });
