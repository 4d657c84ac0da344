// The batch windows: the deletion buffer's logic and its walk against the
// test server (mark, delete through the batch-job window, protocol), the
// batch-job window's job menu, and every window's texts at both font sizes.
#include "batch/ui/BatchWindows.h"
#include "batch/BatchServer.h"
#include "batch/BatchState.h"
#include "batch/DeletionBuffer.h"
#include "batch/ui/FormGlobMy.h"
#include "batch/ui/FormShowBuf.h"
#include "batch/ui/FormaskLink.h"
#include "common/MessageTable.h"
#include "controls/FormLog.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/PaneChoice.h"
#include "main/PaneDatabase.h"
#include "main/RecordMarks.h"
#include "main/ui/MaskForm.h"
#include "main/ui/StatusPanels.h"
#include "tests/main/GlobalCorrectionFixture.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/GridHint.h"
#include "tests/support/OtherButtonPress.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextFit.h"
#include "tests/support/TypedLetter.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <set>

namespace {

// The MFNs of a search that must not fail.
std::vector<int> windowHits(const std::string &database, const TSearchQuery &query, int count) {
    std::vector<int> mfns;
    std::string code;
    EXPECT_TRUE(SearchMfns(database, query, count, mfns, &code)) << query.Text() << ": " << code;
    return mfns;
}

// The sample message file, so that captions read as the user sees them.
void useSampleMessages() {
    QFile in(QStringLiteral(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TStringList lines;
    lines.SetText(Utf8ToAnsiText(in.readAll().toStdString()));
    MessageTable().SetLines(lines);
}

// Acts on the next modal window of type W once no request runs; a window of
// another kind left open that long is closed, so that a failure does not hang.
// The driver works while the returned timer lives.
template <class W> std::unique_ptr<QTimer> whenModal(std::function<void(W &)> action) {
    auto driver = std::make_unique<QTimer>();
    QTimer *timer = driver.get();
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, action, ticks] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *window = qobject_cast<W *>(modal);
        if (!window || IsRequestInProgressMy()) {
            if (modal && ++*ticks > 500)
                modal->close();
            return;
        }
        timer->stop();
        action(*window);
    });
    timer->start(10);
    return driver;
}

TEST(DeletionBufferTest, ColumnsRowFormatAndRows) {
    TStringList sheet;
    sheet.Add("2");
    for (const char *code : {"D", "I"}) {
        sheet.Add(code);
        sheet.Add(std::string("title ") + code);
        for (int i = 0; i < 7; ++i)
            sheet.Add("");
        sheet.Add(std::string("v691^") + code);
    }
    const auto columns = ReadDeletionColumns(sheet);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].Title, "title I");
    EXPECT_EQ(DeletionRowFormat(columns), "'&&&&&''&&&&&'v691^D'&&&&&'v691^I");
    TStringList lines;
    lines.AddObject("&&&&&&&&&&a\nb&&&&&x", 7);
    lines.AddObject("&&&&&@@@@@&&&&&d&&&&&", -8);
    lines.AddObject("no separator", 9);
    const auto rows = DeletionRows(lines, 2, true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Cells, (std::vector<std::string>{"", "a", "x"}));
    EXPECT_EQ(rows[1].Cells, (std::vector<std::string>{"", "b", ""}));
    EXPECT_TRUE(rows[2].Discipline);
    EXPECT_EQ(rows[2].Mfn, 8);
    EXPECT_EQ(DeletionRows(lines, 2, false).size(), 3u);
}

TEST(DeletionBufferTest, SortKeepsARowMarkedTwoLast) {
    const std::vector<TDeletionRow> rows{{{"", "b", "x"}, 3, false},
                                         {{"", "A", "y"}, 2, false},
                                         {{"", "a", "y"}, 1, false},
                                         {{"", "c", ""}, 4, false},
                                         {{"", "B", "a"}, 5, false}};
    const std::vector<std::string> marks{"0", "1", "", "2", "1"};
    // Latin case ignored; ties go to the other columns, then to the MFN.
    EXPECT_EQ(DeletionSortOrder(rows, marks, 1), (std::vector<std::size_t>{2, 1, 4, 0, 3}));
    EXPECT_EQ(DeletionSortOrder(rows, marks, 2), (std::vector<std::size_t>{4, 0, 2, 1, 3}));
    // A longer text sorts after its own beginning; padding keeps "ab" before "ab c".
    const std::vector<TDeletionRow> padded{{{"", "ab c"}, 1, false}, {{"", "ab"}, 2, false}};
    EXPECT_EQ(DeletionSortOrder(padded, {}, 1), (std::vector<std::size_t>{1, 0}));
}

TEST(DeletionBufferTest, FilterKeepsRowsEqualToEveryValue) {
    const std::vector<TDeletionRow> rows{
        {{"", "Д1", "ФИТ"}, 1, false}, {{"", "Д2", "ЭФ"}, 2, false}, {{"", "д1", "ЭФ"}, 3, false}};
    const auto mfnsOf = [](const std::vector<TDeletionRow> &kept) {
        std::vector<int> mfns;
        for (const auto &row : kept)
            mfns.push_back(row.Mfn);
        return mfns;
    };
    const std::string d1 = Utf8ToAnsiText("д1");
    const std::string ef = Utf8ToAnsiText("эф");
    EXPECT_EQ(mfnsOf(FilterDeletionRows(rows, {d1, ""})), (std::vector<int>{1, 3}));
    EXPECT_EQ(mfnsOf(FilterDeletionRows(rows, {d1, ef})), (std::vector<int>{3}));
    EXPECT_EQ(mfnsOf(FilterDeletionRows(rows, {"", ""})), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(AnsiToUtf8Text(DeletionFilterText({d1, "", ef})), "Значения фильтра:  д1, эф");

    // Only a line of input mode 1 (protected or not) offers its menu.
    TStringList sheet;
    sheet.Add("2");
    for (const char *mode : {"!1", "0"}) {
        for (const char *line : {"A", "title", "0", "", mode, "fak.mnu", "", "", "", "v1"})
            sheet.Add(line);
    }
    const auto columns = ReadDeletionColumns(sheet);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].Menu, "fak.mnu");
    EXPECT_EQ(columns[1].Menu, "");
}

TEST(DeletionBufferTest, FilterSearchJoinsTermsByCodeAndThePaneQuery) {
    TStringList sheet;
    sheet.Add("3");
    for (const char *code : {"A", "B", "A"})
        for (const std::string &line :
             {std::string(code), std::string("title"), std::string("0"), std::string(),
              std::string("0"), std::string(), std::string(), std::string(code) + "=",
              std::string(), std::string()})
            sheet.Add(line);
    const std::string x = Utf8ToAnsiText("х\"1");
    const struct {
        std::vector<std::string> values;
        TSearchQuery pane;
        std::string query;
    } cases[] = {
        {{"1", "2", "3"}, {}, R"(("A=1"+"A=3")*("B=2"))"},
        {{"", x, ""}, SearchTerm("K=", "k"), R"(("K=k")*(("B=х1")))"},
        {{"", "", ""}, SearchTerm("K=", "k"), R"("K=k")"},
        {{"", "", ""}, {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FilterSearchQuery(sheet, c.values, c.pane).Text(), c.query) << c.query;
}

TEST(DeletionBufferTest, EmptyRowsGoWhileMoreThanOneRemains) {
    const TDeletionRow empty{{"", "", ""}, 1, false};
    const TDeletionRow filled{{"", "", "x"}, 2, false};
    const auto mfnsAfter = [](std::vector<TDeletionRow> rows) {
        DropEmptyDeletionRows(rows);
        std::vector<int> mfns;
        for (const auto &row : rows)
            mfns.push_back(row.Mfn);
        return mfns;
    };
    // The mark column does not count.
    const TDeletionRow markedOnly{{"1", "", ""}, 3, false};
    EXPECT_EQ(mfnsAfter({empty, filled, markedOnly}), std::vector<int>{2});
    // A table of empty rows keeps its last one.
    EXPECT_EQ(mfnsAfter({empty, markedOnly}), std::vector<int>{3});
    EXPECT_EQ(mfnsAfter({empty}), std::vector<int>{1});
    EXPECT_TRUE(mfnsAfter({}).empty());
}

TEST(DeletionBufferTest, TextsOfMarkedRows) {
    const std::vector<TDeletionColumn> columns{
        {"D", "", "", ""}, {"", "", "", ""}, {"I", "", "", ""}};
    const std::vector<TDeletionRow> rows{{{"", "Д1", "z", "-"}, 5, false},
                                         {{"", " ", "z", "И"}, 5, true},
                                         {{"", "Д3", "", "И3"}, 6, false}};
    TStringList per991;
    std::vector<int> mfns;
    DeletionTexts(rows, {1, 1, 0}, columns, false, "", per991, mfns);
    ASSERT_EQ(per991.Count(), 2);
    EXPECT_EQ(per991[0], "^DД1"); // "-" and a blank give no subfield, a column without code none
    EXPECT_EQ(per991[1], "^IИ");
    EXPECT_EQ(mfns, std::vector<int>{5});
    DeletionTexts(rows, {0, 0, 1}, columns, true, "^ZWP", per991, mfns);
    EXPECT_EQ(per991[0], "^DД3^IИ3^X1^ZWP");
    EXPECT_EQ(per991.Objects(0), 6);
}

TEST(DeletionBufferTest, ListSortsByTextWithItsMarks) {
    TFormShowBuf buffer;
    TStringList rows;
    rows.AddObject("b", 1);
    rows.AddObject("A", 2);
    rows.AddObject("c", 3);
    buffer.FillList(rows, QStringLiteral("Запись"));
    buffer.ToggleMark(1);
    buffer.SortListByText();
    QStringList shown;
    for (int row = 1; row < buffer.StringGrid1->RowCount(); ++row)
        shown << buffer.StringGrid1->Cells(0, row) + buffer.StringGrid1->Cells(1, row) +
                     QString::number(buffer.StringGrid1->Objects(0, row));
    EXPECT_EQ(shown, (QStringList{"1A2", "0b1", "1c3"}));
}

// A job description or a record's text that its cell cuts shows whole as the
// hint; a cell that fits shows none.
TEST(BatchGridHints, CutCellsShowTheirWholeText) {
    const QString text = QStringLiteral("Пересчитывает коэффициенты книгообеспеченности всех "
                                        "отмеченных записей каталога по текущему полугодию");
    TBooksState state;
    TBatchState batch;
    TFormGlobMy jobs(state, batch);
    jobs.TaskStringGrid->SetRowCount(1);
    jobs.TaskStringGrid->SetCellText(0, 0, QStringLiteral("Form693"));
    jobs.TaskStringGrid->SetCellText(1, 0, text);
    jobs.resize(400, 300);
    jobs.show();
    EXPECT_EQ(HintUnderMouse(jobs.TaskStringGrid, 1, 0), text);
    EXPECT_EQ(HintUnderMouse(jobs.TaskStringGrid, 0, 0), QString());
    jobs.hide();

    TFormShowBuf buffer;
    TStringList rows;
    rows.AddObject(text.toStdString(), 1);
    buffer.FillList(rows, QStringLiteral("Запись"));
    buffer.resize(400, 300);
    buffer.show();
    EXPECT_EQ(HintUnderMouse(buffer.StringGrid1, 1, 1), text);
    EXPECT_EQ(HintUnderMouse(buffer.StringGrid1, 0, 1), QString());
    buffer.StringGrid1->hide();
    buffer.StringGrid2->show();
    ExpectHintOnlyForTheClippedCell(buffer.StringGrid2);
}

// A letter typed in the job list or the buffer's grids looks no row up, and
// only the left button chooses a row there: the job run and the records the
// buffer's buttons take are the rows chosen.
TEST(BatchGridKeys, ATypedLetterOrAnotherButtonMovesNoRow) {
    TBooksState state;
    TBatchState batch;
    TFormGlobMy jobs(state, batch);
    TFormShowBuf buffer;
    const struct {
        const char *what;
        TMyAdvStringGrid *grid;
        int column;
    } cases[] = {
        {"jobs", jobs.TaskStringGrid, 1},
        {"buffer list", buffer.StringGrid1, 1},
        {"buffer table", buffer.StringGrid2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectATypedLetterMovesNoRow(c.grid, c.column);
        ExpectOtherButtonsMoveNoRow(c.grid, c.column);
    }
}

// The batch-job window, the link-task window and the deletion buffer name no
// default button: Enter in the job list, on a protocol choice or in the
// buffer's list clicks none of their buttons, so it starts no run and closes
// nothing.
TEST(BatchWindowKeys, EnterInAListOrOnAChoiceClicksNoButton) {
    TBooksState state;
    TBatchState batch;
    TFormGlobMy jobs(state, batch);
    jobs.TaskStringGrid->SetRowCount(1);
    jobs.TaskStringGrid->SetCellText(0, 0, QStringLiteral("Form693"));
    TFormaskLink link(state, batch);
    TFormShowBuf buffer;
    TStringList rows;
    rows.AddObject("1", 1);
    buffer.FillList(rows, QStringLiteral("Запись"));
    QStringList clicked;
    for (QDialog *window : std::initializer_list<QDialog *>{&jobs, &link, &buffer})
        for (QPushButton *button : window->findChildren<QPushButton *>())
            QObject::connect(button, &QPushButton::clicked, window,
                             [&clicked, button] { clicked << button->objectName(); });
    // A run shows its protocol modally: closed, a run fails the test and
    // does not wait.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
    } cases[] = {
        {"job list", &jobs, jobs.TaskStringGrid},
        {"job window's protocol choice", &jobs,
         jobs.findChild<QRadioButton *>(QStringLiteral("RadioGroup1Item0"))},
        {"link window's protocol choice", &link,
         link.findChild<QRadioButton *>(QStringLiteral("RadioGroup1Item0"))},
        {"buffer list", &buffer, buffer.StringGrid1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.focus, nullptr);
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
        ASSERT_TRUE(c.focus->isVisible());
        c.focus->setFocus();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(c.focus, key);
        EXPECT_TRUE(clicked.isEmpty()) << clicked.join(u' ').toStdString();
        EXPECT_TRUE(c.window->isVisible());
        clicked.clear();
        c.window->hide();
    }
}

// The record viewer as the window sees it: what it was asked to show with
// which marks, and a user who unticks the first of several records shown.
struct MarkingViewer : TRecordViewer {
    void ShowRecords(int, const std::string &) override {}
    void Raise() override {}
    void Close() override { ++closed; }
    void ShowText(const TStringList &) override {}
    void HideReaderBookAnalogButtons() override {}
    void ShowRecordsModal(const std::string &database, const TStringList &mfns,
                          TStringList *marks) override {
        shown.push_back(database + ":" + mfns.Join(","));
        withMarks.push_back(marks != nullptr);
        marksSeen.push_back(marks ? marks->Join(",") : std::string());
        if (marks && mfns.Count() > 2)
            if (const int at = marks->IndexOf(mfns[1]); at >= 0)
                marks->Delete(at);
    }
    std::vector<std::string> shown;
    std::vector<bool> withMarks;
    std::vector<std::string> marksSeen;
    int closed = 0;
};

// The list of chosen records shows them in the viewer, whose mark box takes
// a record out of the choice; a double click shows its row alone; Cancel and
// Escape close the viewer with the window.
TEST(DeletionBufferTest, ChosenRecordsInTheViewerWithTheirMarks) {
    MarkingViewer viewer;
    TFormShowBuf buffer;
    buffer.SetRecordViewer(&viewer);
    TStringList lines, chosen;
    for (const int mfn : {5, 6, 7})
        lines.AddObject("запись " + std::to_string(mfn), mfn);
    chosen.AddObject("5", 5);
    chosen.AddObject("6", 6);
    buffer.ShowChosenRecords(lines, chosen);
    buffer.BitBtnFull->click();
    // Only the left button's double click shows the row's record.
    buffer.show();
    const QModelIndex third = buffer.StringGrid1->model()->index(3, 1);
    for (const Qt::MouseButton button : kNotLeftButtons) {
        DoubleClickItem(buffer.StringGrid1, third, button);
        EXPECT_EQ(viewer.shown.size(), 1u) << button;
    }
    DoubleClickItem(buffer.StringGrid1, third, Qt::LeftButton);
    EXPECT_EQ(viewer.shown, (std::vector<std::string>{":2,5,6", ":1,7"}));
    EXPECT_EQ(viewer.withMarks, (std::vector<bool>{true, true}));
    // On a mark cell too; its two presses leave the mark as it was.
    for (const int row : {1, 3}) {
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        DoubleClickItem(buffer.StringGrid1, buffer.StringGrid1->model()->index(row, 0),
                        Qt::LeftButton);
    }
    EXPECT_EQ(viewer.shown, (std::vector<std::string>{":2,5,6", ":1,7", ":1,5", ":1,7"}));
    EXPECT_EQ(viewer.marksSeen.back(), "6") << "the viewer sees the marks as they stay";
    QStringList marks;
    for (int row = 1; row < buffer.StringGrid1->RowCount(); ++row)
        marks << buffer.StringGrid1->Cells(0, row);
    EXPECT_EQ(marks, (QStringList{"0", "1", "0"}));
    EXPECT_EQ(buffer.MarkedList.Text(), "6\r\n");
    // Nothing marked: the current row's record.
    buffer.BitBtnDelSel->click();
    buffer.StringGrid1->FocusCell(1, 2);
    buffer.BitBtnFull->click();
    EXPECT_EQ(viewer.shown.back(), ":1,6");
    buffer.BitBtnCancel->click();
    EXPECT_EQ(buffer.result(), 2);
    EXPECT_EQ(viewer.closed, 1);
    QTest::keyClick(&buffer, Qt::Key_Escape);
    EXPECT_EQ(viewer.closed, 2);
}

TEST(DeletionBufferTest, RememberedRecomputeAnswer) {
    EXPECT_EQ(RememberedRecompute(true, true), 1);
    EXPECT_EQ(RememberedRecompute(false, true), 2);
    EXPECT_EQ(RememberedRecompute(true, false), 0);
    EXPECT_EQ(RecomputedMessage({4}, {}), "Откорректирована запись 4");
    EXPECT_EQ(RecomputedMessage({4, 9}, {}), "Откорректированы записи 4 9");
    // A record the recomputation failed on is never called corrected.
    EXPECT_EQ(RecomputedMessage({}, {50}), "Не откорректирована запись 50");
    EXPECT_EQ(RecomputedMessage({4}, {50, 51}),
              "Откорректирована запись 4\nНе откорректированы записи 50 51");
}

// Drives the modal windows a deletion opens: runs the batch-job window's job
// once its requests are over, closes the protocol window; closes whatever is
// left after a while, so that a failure fails instead of hanging.
class ModalDriver : public QObject {
public:
    ModalDriver() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start();
    }
    bool ran = false;
    // Every protocol window shown, one after the other.
    QString protocol;

private:
    void step() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || IsRequestInProgressMy())
            return;
        if (++ticks_ > 1000) {
            modal->close();
            return;
        }
        if (auto *glob = qobject_cast<TFormGlobMy *>(modal)) {
            if (!ran && glob->BitBtnRUN->isEnabled()) {
                ran = true;
                QTimer::singleShot(0, glob->BitBtnRUN, [glob] { glob->BitBtnRUN->click(); });
            }
        } else if (auto *log = qobject_cast<TFormLog *>(modal)) {
            protocol += log->LogMemo->toPlainText() + u'\n';
            log->reject();
        }
    }
    QTimer timer_;
    int ticks_ = 0;
};

class BatchWindowsTest : public GlobalCorrectionServerTest {};

TEST_F(BatchWindowsTest, DeletionBufferDeletesTheMarkedLink) {
    start();
    useSampleMessages();
    settings({"[PRIVATE]", "PrAskCalcKKO=2"});
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TBatchState batch;
    TFormShowBuf form;
    ASSERT_TRUE(form.LoadDeletionTable(state_, batch, "KVCAT", "!Del691", "VDEL691", {1}));
    ASSERT_EQ(fieldTexts("KVCAT", 1, 691).size(), 5u);
    if (const char *folder = std::getenv("KV_SCREENSHOT_DIR"))
        form.grab().save(QString::fromUtf8(folder) + "/FormShowBuf.png");
    ASSERT_EQ(form.StringGrid2->RowCount(), 6) << "a row per link of the record";
    // Sorted by the faculty, the marks travel with their rows.
    ASSERT_EQ(form.StringGrid2->Cells(3, 3), QStringLiteral("ЭФ"));
    form.ToggleTableMark(3);
    form.SortTableByColumn(3);
    EXPECT_EQ(form.StringGrid2->Cells(3, 3), QStringLiteral("ФИТ"));
    EXPECT_EQ(form.StringGrid2->Cells(3, 4), QStringLiteral("ЭФ"));
    EXPECT_EQ(form.StringGrid2->Cells(0, 4), QStringLiteral("1"));
    EXPECT_EQ(form.StringGrid2->Cells(0, 3), QStringLiteral("0"));
    // The filter keeps the rows of the faculty typed; no value reads the table again.
    const auto filterWith = [&form](const char *faculty) {
        const auto driver = whenModal<TMaskForm>([faculty](TMaskForm &mask) {
            mask.SetValues(mask.StrgMaskLink, {"", "", Utf8ToAnsiText(faculty)});
            mask.BitBtnSetClick();
        });
        form.BitBtnFiltrTabClick();
    };
    filterWith("эф");
    EXPECT_EQ(form.StringGrid2->RowCount(), 3);
    EXPECT_EQ(form.StringGrid2->Cells(0, 1), QStringLiteral("0"));
    EXPECT_TRUE(form.PanelComent->isVisibleTo(&form));
    EXPECT_EQ(form.PanelComent->text(), QStringLiteral("Значения фильтра:  эф"));
    filterWith("");
    EXPECT_EQ(form.StringGrid2->RowCount(), 6);
    EXPECT_EQ(form.StringGrid2->Cells(3, 3), QStringLiteral("ЭФ"));
    EXPECT_FALSE(form.PanelComent->isVisibleTo(&form));
    // Nothing marked: the window says so and sends nothing.
    form.BitBtnDelClick();
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().last().text, QStringLiteral("Не отмечены записи для удаления!"));
    form.ToggleTableMark(2);
    // The marked rows' record in the viewer, without a mark box.
    MarkingViewer viewer;
    form.SetRecordViewer(&viewer);
    form.BitBtnFull->click();
    EXPECT_EQ(viewer.shown, std::vector<std::string>{"KVCAT:1,1"});
    EXPECT_EQ(viewer.withMarks, std::vector<bool>{false});
    // A double click on a mark cell shows the row's record; its two presses
    // leave the mark, set or not, as it was.
    form.show();
    for (const int row : {2, 3}) {
        const QString before = form.StringGrid2->Cells(0, row);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        DoubleClickItem(form.StringGrid2, form.StringGrid2->model()->index(row, 0), Qt::LeftButton);
        EXPECT_EQ(form.StringGrid2->Cells(0, row), before) << row;
    }
    EXPECT_EQ(viewer.shown.size(), 3u);
    EXPECT_EQ(form.StringGrid2->Cells(0, 2), QStringLiteral("1"));
    msgbox::setNextAnswer(msgbox::No); // the archive question
    ModalDriver driver;
    form.BitBtnDelClick();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(form.result(), 2);
    EXPECT_EQ(fieldTexts("KVCAT", 1, 691).size(), 4u);
    EXPECT_TRUE(driver.protocol.contains(QStringLiteral("Удалена связь с дисциплиной")))
        << driver.protocol.toStdString();
    EXPECT_EQ(correctionRecords().size(), 1);
}

// A column whose input mode is written "!0" takes no value in the filters of
// the window: what is typed there vanishes, and only the other columns filter.
// The shared dialog keeps no column list afterwards for the main window's masks.
TEST_F(BatchWindowsTest, FiltersTakeNoValueInAProtectedColumn) {
    data_.writeFile(QStringLiteral("databases/KVCAT/!DelProt.wss"),
                    QStringLiteral("2\nA\nФакультет\n0\n\n!0\n\n\n\n\n(v691^A,' '/)\n"
                                   "C\nСпециальность\n0\n\n0\n\n\n\n\n(v691^C,' '/)\n"));
    data_.writeFile(QStringLiteral("databases/VUZ/MoveFiltr.wss"),
                    QStringLiteral("2\nA\nФакультет\n0\n\n!0\n\n\nVFAK=\n\n\n"
                                   "C\nСпециальность\n0\n\n0\n\n\nVSPEC=\n\n\n"));
    start();
    useSampleMessages();
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TMaskForm shared;
    MaskForm = &shared;
    // Types "ZZ" under the protected first column, then Tab and the value
    // under the other.
    const auto typeAndAccept = [](const char *speciality) {
        return whenModal<TMaskForm>([speciality](TMaskForm &mask) {
            EXPECT_EQ(mask.StrgMaskLink->Col(), 0);
            QTest::keyClicks(mask.VarEdit, QStringLiteral("ZZ"));
            EXPECT_EQ(mask.VarEdit->text(), QString());
            EXPECT_EQ(mask.StrgMaskLink->Cells(0, 1), QString());
            QTest::keyClick(mask.VarEdit, Qt::Key_Tab);
            EXPECT_EQ(mask.StrgMaskLink->Col(), 1);
            QTest::keyClicks(mask.VarEdit, QString::fromLatin1(speciality));
            EXPECT_EQ(mask.StrgMaskLink->Cells(1, 1), QString::fromLatin1(speciality));
            mask.BitBtnSet->click();
        });
    };

    TBatchState batch;
    TFormShowBuf table;
    ASSERT_TRUE(table.LoadDeletionTable(state_, batch, "KVCAT", "!DelProt", "VDEL691", {1}));
    ASSERT_EQ(table.StringGrid2->RowCount(), 6);
    {
        const auto driver = typeAndAccept("09.03.01");
        table.BitBtnFiltrTabClick();
    }
    EXPECT_EQ(table.StringGrid2->RowCount(), 3);
    EXPECT_EQ(table.PanelComent->text(), QStringLiteral("Значения фильтра:  09.03.01"));
    EXPECT_EQ(shared.MaskWorksheet, nullptr);
    // Only the protected column typed: no value, the whole table again.
    {
        const auto driver = typeAndAccept("");
        table.BitBtnFiltrTabClick();
    }
    EXPECT_EQ(table.StringGrid2->RowCount(), 6);
    EXPECT_FALSE(table.PanelComent->isVisibleTo(&table));

    // The search filter of the chosen records: the faculty gives no term.
    const std::vector<int> expected = windowHits("VUZ", TermQueryPart("VSPEC=", "09.03.01"), 100);
    ASSERT_FALSE(expected.empty());
    TFormShowBuf chosen;
    chosen.SetChosenSearch(state_, "VUZ", {});
    ASSERT_FALSE(chosen.BitBtnFiltr->isHidden());
    {
        const auto driver = typeAndAccept("09.03.01");
        chosen.BitBtnFiltrClick();
    }
    std::vector<int> found;
    for (int row = 1; row < chosen.StringGrid1->RowCount(); ++row)
        found.push_back(chosen.StringGrid1->Objects(0, row));
    EXPECT_EQ(found, expected);
    EXPECT_EQ(shared.MaskWorksheet, nullptr);
}

// Two marked links of one record both go, and the protocol names each link
// deleted and nothing else.
TEST_F(BatchWindowsTest, TwoMarkedLinksOfOneRecordAreBothDeleted) {
    start();
    useSampleMessages();
    settings({"[PRIVATE]", "PrAskCalcKKO=2"});
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TBatchState batch;
    TFormShowBuf form;
    ASSERT_TRUE(form.LoadDeletionTable(state_, batch, "KVCAT", "!Del691", "VDEL691", {1}));
    ASSERT_EQ(form.StringGrid2->Cells(6, 2), QStringLiteral("09.03.04"));
    ASSERT_EQ(form.StringGrid2->Cells(6, 3), QStringLiteral("38.03.01"));
    form.ToggleTableMark(2);
    form.ToggleTableMark(3);
    msgbox::setNextAnswer(msgbox::No); // the archive question
    ModalDriver driver;
    form.BitBtnDelClick();
    ASSERT_TRUE(driver.ran);
    const std::vector<std::string> links = fieldTexts("KVCAT", 1, 691);
    EXPECT_EQ(links.size(), 3u);
    for (const std::string &link : links)
        EXPECT_TRUE(link.find("^C09.03.04") == std::string::npos &&
                    link.find("^C38.03.01") == std::string::npos)
            << link;
    EXPECT_EQ(driver.protocol.count(QStringLiteral("Удалена связь")), 2)
        << driver.protocol.toStdString();
    EXPECT_TRUE(driver.protocol.contains(
        QStringLiteral("Удалена связь с дисциплиной Д01: ФИТ Д/О 09.03.04 1")));
    EXPECT_TRUE(driver.protocol.contains(
        QStringLiteral("Удалена связь с дисциплиной Д01: ЭФ Д/О 38.03.01 1")));
}

// "Mark all" in the university database's discipline table marks the
// discipline rows only and deletes whole disciplines with their own job; in
// another table of the database it marks every row for the table's job.
TEST_F(BatchWindowsTest, MarkAllInTheDisciplineTableDeletesWholeDisciplines) {
    // One row per curriculum line of a discipline; Д01's rows stand for the discipline.
    const QString columns =
        QStringLiteral("3\nA\nФакультет\n0\n\n0\n\n\n\n\nif v3^0='Д01' then '@@@@@' fi,(v84^A/)\n"
                       "O\nФорма\n0\n\n0\n\n\n\n\n(v84^O/)\n"
                       "F\nСеместр\n0\n\n0\n\n\n\n\n(v84^F/)\n");
    data_.writeFile(QStringLiteral("databases/VUZ/!DELDISC.WSS"), columns);
    data_.writeFile(QStringLiteral("databases/VUZ/DISCROWS.WSS"), columns);
    // The whole-discipline job marks the records it ran over.
    data_.writeFile(QStringLiteral("databases/VUZ/DEL83.gbl"),
                    QStringLiteral("0\nADD\n9000\n\n'whole'\n\nPROT\n'Целиком: 'v3^0,' X='v991^X\n"
                                   "DEL\n991\n*\n\n"));
    start();
    useSampleMessages();
    state_.CurrentPane = kRightPane;
    state_.Pane(kRightPane).DbName = "VUZ";
    ASSERT_EQ(fieldTexts("VUZ", 3, 84).size(), 4u);
    ASSERT_EQ(fieldTexts("VUZ", 4, 84).size(), 4u);
    struct Case {
        const char *columnList;
        QString marks; // one mark per row after "Mark all"
        bool wholeDisciplines;
    };
    // The discipline table has a row per curriculum line, the other one per record.
    for (const Case &c : {Case{"!DelDisc", QStringLiteral("11110000"), true},
                          Case{"DiscRows", QStringLiteral("11"), false}}) {
        SCOPED_TRACE(c.columnList);
        TBatchState batch;
        TFormShowBuf form;
        ASSERT_TRUE(form.LoadDeletionTable(state_, batch, "VUZ", c.columnList, "vDEL83", {3, 4}));
        ASSERT_EQ(form.StringGrid2->RowCount(), c.marks.size() + 1);
        form.BitBtnAll->click();
        QString marks;
        for (int row = 1; row < form.StringGrid2->RowCount(); ++row)
            marks += form.StringGrid2->Cells(0, row);
        EXPECT_EQ(marks.toStdString(), c.marks.toStdString());
        EXPECT_EQ(form.WholeDisciplineMode, c.wholeDisciplines);
        if (c.wholeDisciplines) {
            // The discipline rows stand out; the columns fill the grid.
            EXPECT_NE(form.StringGrid2->item(1, 1)->background(),
                      form.StringGrid2->item(5, 1)->background());
            form.resize(800, 360);
            form.show();
            int widths = 0;
            for (int column = 0; column < form.StringGrid2->ColCount(); ++column)
                widths += form.StringGrid2->columnWidth(column);
            EXPECT_EQ(widths, form.StringGrid2->viewport()->width() - 1);
            form.grab().save(ScreenshotPath(QStringLiteral("FormShowBuf-disciplines.png")));
            form.hide();
        }
        form.BitBtnDelSel->click();
        EXPECT_FALSE(form.WholeDisciplineMode);
    }
    // The discipline table's Delete sends the whole-discipline job over Д01 alone.
    TBatchState batch;
    TFormShowBuf form;
    ASSERT_TRUE(form.LoadDeletionTable(state_, batch, "VUZ", "!DelDisc", "vDEL83", {3, 4}));
    form.BitBtnAll->click();
    ModalDriver driver;
    form.BitBtnDelClick();
    ASSERT_TRUE(driver.ran);
    EXPECT_EQ(batch.CurrentJobName, "DEL83.gbl");
    EXPECT_EQ(fieldTexts("VUZ", 3, 9000), std::vector<std::string>{"whole"});
    EXPECT_TRUE(fieldTexts("VUZ", 4, 9000).empty());
    EXPECT_EQ(fieldTexts("VUZ", 4, 84).size(), 4u);
    EXPECT_TRUE(driver.protocol.contains(QStringLiteral("Целиком: Д01 X=1111")))
        << driver.protocol.toStdString();
}

// The recomputation after a deletion shows what it did: a textbook whose last
// link went loses the coefficients of that link, one that had none left to
// lose is not called corrected.
TEST_F(BatchWindowsTest, RecomputationAfterADeletionSaysWhatItCorrected) {
    start();
    useSampleMessages();
    settings({"[PRIVATE]", "PrAskCalcKKO=1"});
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    // Textbook 50 keeps the values an earlier recomputation stored for its one link.
    TStringList record, answer;
    ASSERT_EQ(RequestReadRecord("KVCAT", 50, false, record), 1);
    AddField(record, 693, 0, "^D10^E20^F0.50^CO^B2025^G20250920");
    ASSERT_EQ(RequestWriteRecord("KVCAT", false, true, record, answer), 1);
    ASSERT_EQ(fieldTexts("KVCAT", 51, 691).size(), 1u);
    ASSERT_TRUE(fieldTexts("KVCAT", 51, 693).empty());
    TBatchState batch;
    TFormShowBuf form;
    ASSERT_TRUE(form.LoadDeletionTable(state_, batch, "KVCAT", "!Del691", "VDEL691", {50, 51}));
    ASSERT_EQ(form.StringGrid2->RowCount(), 3);
    form.ToggleTableMark(1);
    form.ToggleTableMark(2);
    msgbox::setNextAnswer(msgbox::No); // the archive question
    ModalDriver driver;
    form.BitBtnDelClick();
    ASSERT_TRUE(driver.ran);
    for (int mfn : {50, 51}) {
        EXPECT_TRUE(fieldTexts("KVCAT", mfn, 691).empty()) << mfn;
        EXPECT_TRUE(fieldTexts("KVCAT", mfn, 693).empty()) << mfn;
    }
    EXPECT_TRUE(driver.protocol.contains(
        QStringLiteral("MFN=50 - нет поля 691: значения поля 693 удалены")))
        << driver.protocol.toStdString();
    EXPECT_TRUE(driver.protocol.contains(QStringLiteral("MFN=51 - нет поля 691")));
    EXPECT_TRUE(driver.protocol.contains(QStringLiteral("Откорректировано записей 1")));
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().last().text,
              QStringLiteral("Откорректирована запись 50\nНе откорректирована запись 51"));
}

TEST_F(BatchWindowsTest, LinkPaneDeletionOffersTheWorkProgrammeOfTheSearchTerm) {
    start();
    useSampleMessages();
    settings({"[MAIN]", "DelWPAble=1", "PrefWPDel=wp="});
    state_.Views.LeftPrefix = "WP=";
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.Link.BriefMarkedMfns.Add(1);
    TBatchState batch;
    TDataDeletionWindow window(state_, batch, nullptr);
    window.LeftTerm = [] { return std::string("Д01"); };
    window.LinkBriefShown = [] { return true; };
    bool offered = false;
    const auto driver = whenModal<TFormShowBuf>([&offered](TFormShowBuf &buffer) {
        offered = buffer.BitBtnDelWP->isVisibleTo(&buffer);
        buffer.BitBtnCancel->click();
    });
    window.Show();
    EXPECT_TRUE(offered);
}

TEST_F(BatchWindowsTest, LinkPaneDeletionTakesTheShownGridsMarksAndSaysHowMany) {
    start();
    useSampleMessages();
    state_.Pane(kLeftPane).DbName = "KVCAT";
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.Link.BriefMarkedMfns.Add(1);
    state_.Marks[kLinkPane].MarkedMfns.Add(2);
    state_.Marks[kLinkPane].MarkedMfns.Add(3);
    TBatchState batch;
    TDataDeletionWindow window(state_, batch, nullptr);
    bool brief = true;
    window.LinkBriefShown = [&brief] { return brief; };
    const auto formatsFirst = [this] {
        return server_->logText().count(QStringLiteral("G KVCAT | &uf('+1'), | 1 | 1"));
    };
    struct Seen {
        QString comment;
        std::set<int> mfns;
    };
    const auto open = [&window] {
        Seen seen;
        const auto driver = whenModal<TFormShowBuf>([&seen](TFormShowBuf &buffer) {
            if (buffer.LabelComent->isVisibleTo(&buffer))
                seen.comment = buffer.LabelComent->text();
            if (const char *folder = std::getenv("KV_WINDOW_PICTURES"))
                buffer.grab().save(QString::fromUtf8(folder) + "/FormShowBuf-link.png");
            for (int row = 1; row < buffer.StringGrid2->RowCount(); ++row)
                seen.mfns.insert(buffer.StringGrid2->Objects(0, row));
            buffer.BitBtnCancel->click();
        });
        window.Show();
        return seen;
    };
    // The brief list's marks, even with other marks in the table.
    Seen seen = open();
    EXPECT_EQ(seen.comment, QStringLiteral("В таблице записей 1!     "));
    EXPECT_EQ(seen.mfns, std::set<int>{1});
    EXPECT_EQ(formatsFirst(), 1);
    // The table's marks while the table is shown.
    brief = false;
    seen = open();
    EXPECT_EQ(seen.comment, QStringLiteral("В таблице записей 2!     "));
    EXPECT_EQ(seen.mfns, (std::set<int>{2, 3}));
    EXPECT_EQ(formatsFirst(), 2);
    // A missing column list is named; nothing opens.
    settings({"[MAIN]", "TabForDelCat=Nope"});
    msgbox::resetForTest();
    EXPECT_TRUE(open().mfns.empty());
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown().first().text, MessageTable().Message(139) + " NOPE.WSS");
    // A link pane on the university or readers database deletes nothing.
    settings({"[MAIN]"});
    for (const char *database : {"VUZ", "rdr"}) {
        state_.Pane(kLinkPane).DbName = database;
        msgbox::resetForTest();
        bool shown = false;
        const auto driver = whenModal<TFormShowBuf>([&shown](TFormShowBuf &buffer) {
            shown = true;
            buffer.BitBtnCancel->click();
        });
        window.Show();
        EXPECT_FALSE(shown) << database;
        EXPECT_TRUE(msgbox::shown().isEmpty()) << database;
    }
}

// The link pane's deletion works with the catalogue's transfer item lists,
// whatever the transfer pane holds, and shows the catalogue's deletion caption
// of the transfer pane's item; the transfer pane keeps its own lists.
TEST_F(BatchWindowsTest, LinkPaneDeletionTakesTheCataloguesCaptionAndLeavesTheTransferLists) {
    start();
    useSampleMessages();
    // The settings come from the server in code page 1251.
    const std::string universityCaption = "ItemCapDelMv1=" + Utf8ToAnsiText("Контингенты");
    const std::string catalogueCaption =
        "ItemCapDelMvCat1=" + Utf8ToAnsiText("Удаление связей с дисциплинами");
    settings({"[SearchKO]", "ItemNumbMv=2", universityCaption.c_str(), "ItemNumbMvCat=2",
              "ItemNameMvCat0=Books", "ItemNameMvCat1=Links", "ItemTabDelMvCat1=!Del691",
              catalogueCaption.c_str()});
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.Link.BriefMarkedMfns.Add(1);
    // The transfer pane holds the university database's lists.
    CopyTransferItemLists(state_.Settings, TDatabaseKind::University, state_.Views.Transfer);
    state_.Views.RightItemIndex = 1;
    const TTransferItemLists before = state_.Views.Transfer;
    TBatchState batch;
    TDataDeletionWindow window(state_, batch, nullptr);
    window.LinkBriefShown = [] { return true; };
    QString caption;
    const auto driver = whenModal<TFormShowBuf>([&caption](TFormShowBuf &buffer) {
        caption = buffer.windowTitle();
        buffer.BitBtnCancel->click();
    });
    window.Show();
    EXPECT_EQ(caption, QStringLiteral("Удаление связей с дисциплинами"));
    const TTransferItemLists &lists = state_.Views.Transfer;
    EXPECT_EQ(lists.Names.Text(), before.Names.Text());
    EXPECT_EQ(lists.DeleteTables.Text(), before.DeleteTables.Text());
    EXPECT_EQ(lists.DeleteCaptions.Text(), before.DeleteCaptions.Text());
}

// The batch-job command: the records of the grid shown, and the question
// about the whole database only when nothing at all chooses the records.
TEST_F(BatchWindowsTest, BatchJobCommandTakesTheShownGridsRecords) {
    start();
    useSampleMessages();
    settings({"[MAIN]", "GlobMnuKO=globk.mnu"});
    for (int pane : {kLeftPane, kLinkPane})
        state_.Pane(pane).DbName = "KVCAT";
    TBatchState batch;
    TBatchWindowsImpl windows(state_, batch, nullptr);
    const auto jobsOver = [&](const TPaneView &view) {
        std::vector<int> mfns;
        bool opened = false;
        const auto driver = whenModal<TFormGlobMy>([&](TFormGlobMy &form) {
            opened = true;
            for (int i = 0; i < batch.BatchMfns.Count(); ++i)
                mfns.push_back(batch.BatchMfns.Get(i));
            form.reject();
        });
        windows.ShowBatchJobs(view);
        return opened ? mfns : std::vector<int>{-1};
    };
    TPaneView link;
    link.Pane = kLinkPane;
    link.ListShown = true;
    state_.Link.BriefMarkedMfns.Add(3);
    state_.Marks[kLinkPane].MarkedMfns.Add(5);
    EXPECT_EQ(jobsOver(link), std::vector<int>{3});
    link.ListShown = false;
    EXPECT_EQ(jobsOver(link), std::vector<int>{5});
    EXPECT_EQ(batch.SelectedView.Pane, kLinkPane);
    // A table whose every record is marked chooses them by its search: no question.
    TPaneView table;
    table.ItemPrefix = "I=";
    state_.Marks[kLeftPane].AllMarked = 1;
    msgbox::resetForTest();
    EXPECT_TRUE(jobsOver(table).empty());
    EXPECT_TRUE(msgbox::shown().isEmpty());
    // Nothing marked in a table: the job would go over every record of the
    // table's search, which the question names; No opens nothing.
    state_.Marks[kLeftPane].AllMarked = 0;
    for (const int pane : {kLeftPane, kRightPane}) {
        SCOPED_TRACE(pane);
        table.Pane = pane;
        state_.Pane(pane).DbName = "KVCAT";
        msgbox::resetForTest();
        msgbox::setNextAnswer(msgbox::No);
        EXPECT_EQ(jobsOver(table), std::vector<int>{-1});
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_EQ(msgbox::shown().first().text,
                  QStringLiteral("Выполнить корректировку для всей БД KVCAT?\n"
                                 "Записи таблицы по запросу: \"I=$\""));
        msgbox::setNextAnswer(msgbox::Yes);
        EXPECT_TRUE(jobsOver(table).empty());
    }
    msgbox::resetForTest();
    // Nothing chooses (no marked term in the term list): the question first,
    // No opens nothing.
    TPaneView terms;
    terms.ListShown = true;
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(jobsOver(terms), std::vector<int>{-1});
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown().first().text,
              QStringLiteral("Выполнить корректировку для всей БД KVCAT?"));
}

// The link pane's own query chooses the records of a batch job: the window
// opens without the whole-database question, whatever the question's
// switches, and the job runs over the query's hits alone.
TEST_F(BatchWindowsTest, TheLinkPanesQueryChoosesTheRecordsWithoutAQuestion) {
    data_.writeFile("databases/KVCAT/stamp.mnu", "Stamp\nОтметка\n*****\n");
    data_.writeFile("databases/KVCAT/Stamp.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    useSampleMessages();
    TBatchState batch;
    TBatchWindowsImpl windows(state_, batch, nullptr);
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.Pane(kLinkPane).QueryFlag = 1;
    state_.Link.Query = TSearchQuery("\"I=Д02$\"");
    const std::vector<int> hits = windowHits("KVCAT", state_.Link.Query, 10);
    ASSERT_EQ(hits.size(), 2u);
    TPaneView link;
    link.Pane = kLinkPane;
    link.ListShown = true;
    for (const char *switches : {"ShowMes=1", "ShowMes=0"}) {
        SCOPED_TRACE(switches);
        settings({"[MAIN]", "GlobMnuKO=stamp.mnu", "MaxPortionGlob=10", switches, "ShowMesYes=0"});
        msgbox::resetForTest();
        ModalDriver driver;
        EXPECT_EQ(windows.ShowBatchJobs(link), 1);
        EXPECT_TRUE(driver.ran);
        EXPECT_TRUE(msgbox::shown().isEmpty());
    }
    for (const int mfn : hits)
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 9000), (std::vector<std::string>{"x", "x"})) << mfn;
    EXPECT_TRUE(fieldTexts("KVCAT", 1, 9000).empty());
}

// The contingent replacement's picker of disciplines shows their records
// through "@227", as the deletion window does.
TEST_F(BatchWindowsTest, TheReplacementPickerShowsTheDisciplinesRecords) {
    start();
    useSampleMessages();
    settings({"[MAIN]", "GlobMnuKO=globk.mnu"});
    state_.CurrentPane = kLeftPane;
    state_.Pane(kLeftPane).DbName = "VUZ";
    // A contingent taught two disciplines.
    TStringList record, answer;
    InitNewRecord(record);
    AddField(record, 920, 0, "VUZ");
    AddField(record, 68, 0, "^AФИТ^OД/О^VБ^C09.03.04^F7^Z10");
    AddField(record, 69, 0, "^DД14^BПИ");
    AddField(record, 69, 0, "^DД22^BПИ");
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, answer), 1);
    state_.Marks[kLeftPane].MarkedMfns.Add(GetRecordMfn(record));
    const std::vector<int> d14 = windowHits("VUZ", SearchTerm("IDD=", "Д14"), 1);
    const std::vector<int> d22 = windowHits("VUZ", SearchTerm("IDD=", "Д22"), 1);
    ASSERT_EQ(d14.size() + d22.size(), 2u);

    struct Forms : TEntryForms {
        void HideCalculationQuestion() override {}
        bool EditWorksheetParameter(const std::string &, const std::string &, const QString &,
                                    std::string &value) override {
            value = "^AФИТ^OД/О^F8^C09.03.04^VБ";
            return true;
        }
        bool ChooseMenuValue(const std::string &, const QString &, std::string &) override {
            return false;
        }
    } forms;
    MarkingViewer viewer;
    TBatchState batch;
    TBatchWindowsImpl windows(state_, batch, nullptr);
    windows.SetEntryForms(&forms);
    windows.SetRecordViewer(&viewer);
    bool offered = false;
    const auto picker = whenModal<TFormShowBuf>([&](TFormShowBuf &buffer) {
        offered = buffer.BitBtnFull->isVisibleTo(&buffer);
        buffer.BitBtnFull->click();
        buffer.BitBtnCancel->click();
    });
    const auto jobs = whenModal<TFormGlobMy>([](TFormGlobMy &form) {
        QTimer::singleShot(0, &form, [&form] {
            for (int row = 0; row < form.TaskStringGrid->RowCount(); ++row)
                if (form.TaskStringGrid->Cells(0, row) == QStringLiteral("RepCont"))
                    form.TaskStringGrid->FocusCell(0, row);
            form.BitBtnRUN->click();
            form.reject();
        });
    });
    TPaneView left;
    windows.ShowBatchJobs(left);
    EXPECT_TRUE(offered);
    EXPECT_EQ(viewer.shown, (std::vector<std::string>{"VUZ:2," + std::to_string(d14.front()) + "," +
                                                      std::to_string(d22.front())}));
}

TEST_F(BatchWindowsTest, JobMenuWithItsHelpTexts) {
    start();
    useSampleMessages();
    TBatchState batch;
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TFormGlobMy form(state_, batch);
    EXPECT_FALSE(form.LoadJobMenu("KVCAT", "nothere.mnu"));
    ASSERT_TRUE(form.LoadJobMenu("KVCAT", "globk.mnu"));
    ASSERT_EQ(form.TaskStringGrid->RowCount(), 5);
    EXPECT_EQ(form.TaskStringGrid->Cells(0, 1), QStringLiteral("Form693"));
    EXPECT_TRUE(form.TaskStringGrid->Cells(2, 1).startsWith(QStringLiteral("Пересчитывает")));
    form.show();
    if (const char *folder = std::getenv("KV_SCREENSHOT_DIR"))
        form.grab().save(QString::fromUtf8(folder) + "/FormGlobMy.png");
    EXPECT_FALSE(form.EndButton->isVisible());
    // No run yet: no progress bar.
    EXPECT_FALSE(form.ProgressBar1->isVisible());
    // "БД:" names the database a run corrects.
    EXPECT_TRUE(form.LDbn->isVisible());
    EXPECT_EQ(form.LDbn->text(), QStringLiteral("KVCAT"));
    form.hide();
}

// A job menu that lists no job (only its end, or a single line) gives the
// grid one empty row, and "@47" then runs nothing: not the job an earlier run
// of the window left behind.
TEST_F(BatchWindowsTest, AJobMenuWithoutJobsRunsNothing) {
    data_.writeFile("databases/KVCAT/stamp.mnu", "Stamp\nОтметка\n*****\n");
    data_.writeFile("databases/KVCAT/Stamp.gbl", "0\nADD\n9000\n\n'x'\n\n");
    data_.writeFile("databases/KVCAT/endonly.mnu", "*****\n");
    data_.writeFile("databases/KVCAT/onecode.mnu", "Stamp\n");
    start();
    useSampleMessages();
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TBatchState batch;
    batch.BatchMfns.Add(1);
    TFormGlobMy form(state_, batch);
    ASSERT_TRUE(form.LoadJobMenu("KVCAT", "stamp.mnu"));
    {
        ModalDriver driver;
        form.BitBtnRUN->click();
    }
    ASSERT_EQ(fieldTexts("KVCAT", 1, 9000), std::vector<std::string>{"x"});
    ASSERT_EQ(correctionRecords().size(), 1);
    for (const char *menu : {"endonly.mnu", "onecode.mnu"}) {
        SCOPED_TRACE(menu);
        ASSERT_TRUE(form.LoadJobMenu("KVCAT", menu));
        EXPECT_EQ(form.TaskStringGrid->RowCount(), 1);
        for (int column = 0; column < 4; ++column)
            EXPECT_TRUE(form.TaskStringGrid->Cells(column, 0).isEmpty()) << column;
        msgbox::resetForTest();
        ModalDriver driver; // closes the protocol window of a run that should not be
        form.BitBtnRUN->click();
        EXPECT_EQ(correctionRecords().size(), 1);
        EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().first().text.toStdString();
        EXPECT_TRUE(form.BitBtnRUN->isEnabled());
    }
    EXPECT_EQ(fieldTexts("KVCAT", 1, 9000), std::vector<std::string>{"x"});
}

// "@47" clicked while another window's request waits for the server starts
// nothing: no job file is asked for (its refused read would say the file is
// missing), no box, no run, and the window stays ready; once the request has
// ended the same click runs the job.
TEST_F(BatchWindowsTest, RunStartsNothingWhileAnotherWindowsRequestRuns) {
    data_.writeFile("databases/KVCAT/stamp.mnu", "Stamp\nОтметка\n*****\n");
    data_.writeFile("databases/KVCAT/Stamp.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    useSampleMessages();
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TBatchState batch;
    batch.BatchMfns.Add(1);
    TFormGlobMy form(state_, batch);
    ASSERT_TRUE(form.LoadJobMenu("KVCAT", "stamp.mnu"));
    form.show();
    msgbox::resetForTest();
    bool enabled = false, stillRunning = false;
    const TAnotherRequestRun waited = RunWhileAnotherRequestWaits(
        600, 20,
        [&] {
            enabled = form.isEnabled() && form.BitBtnRUN->isEnabled();
            form.BitBtnRUN->click();
            stillRunning = WaitForm->RequestRunning();
        },
        server_->portText());
    EXPECT_EQ(waited.answer, 1);
    EXPECT_TRUE(waited.running && stillRunning);
    EXPECT_TRUE(enabled) << "the window takes the click";
    EXPECT_EQ(waited.peerRequests, 1);
    EXPECT_EQ(waited.modals, 0);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().first().text.toStdString();
    EXPECT_TRUE(correctionRecords().empty());
    EXPECT_TRUE(fieldTexts("KVCAT", 1, 9000).empty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.BitBtnRUN->isEnabled());
    EXPECT_TRUE(form.RadioGroup1->isEnabled());
    EXPECT_TRUE(form.BitBtn2->isVisible());
    EXPECT_FALSE(form.EndButton->isVisible());

    ModalDriver driver;
    form.BitBtnRUN->click();
    EXPECT_EQ(fieldTexts("KVCAT", 1, 9000), std::vector<std::string>{"x"});
}

// A command of the batch windows that would ask the server for something
// starts nothing while another window's request waits for it: no box, no
// window, no protocol, no log entry, and the window stays as it was. Once the
// request has ended the link task runs as usual.
TEST_F(BatchWindowsTest, CommandsStartNothingWhileAnotherWindowsRequestRuns) {
    start();
    useSampleMessages();
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TBatchState linkBatch;
    linkBatch.MarkedMfnTexts.Add("1");
    TFormaskLink link(state_, linkBatch);
    // The deletion table with its second row marked, and the list of chosen
    // records with its filter; both show records in the viewer.
    data_.writeFile(QStringLiteral("databases/VUZ/MoveFiltr.wss"),
                    QStringLiteral("1\nC\nСпециальность\n0\n\n0\n\n\nVSPEC=\n\n\n"));
    MarkingViewer viewer;
    TBatchState deletionBatch;
    TFormShowBuf table;
    ASSERT_TRUE(
        table.LoadDeletionTable(state_, deletionBatch, "KVCAT", "!Del691", "VDEL691", {1}));
    table.SetRecordViewer(&viewer);
    table.ShowWorkProgrammeDeletion("Д01");
    table.ToggleTableMark(2);
    TFormShowBuf chosen;
    chosen.SetChosenSearch(state_, "VUZ", {});
    ASSERT_FALSE(chosen.BitBtnFiltr->isHidden());
    const auto buffer = [&viewer](TFormShowBuf &form) {
        return [&viewer, &form] {
            QStringList lines{QString::number(form.isVisible()), QString::number(form.result()),
                              QString::number(form.StringGrid1->RowCount()),
                              QString::number(form.StringGrid2->RowCount()),
                              QString::number(form.PanelComent->isVisibleTo(&form)),
                              QString::number(viewer.shown.size())};
            for (int row = 1; row < form.StringGrid2->RowCount(); ++row)
                lines << form.StringGrid2->Cells(0, row);
            return lines.join(u',').toStdString();
        };
    };
    const auto linkWindow = [&link] {
        return QStringList{QString::number(link.isVisible()), QString::number(link.result()),
                           QString::number(link.BitBtnRUN->isEnabled()),
                           QString::number(link.BitBtn2->isVisible())}
            .join(u',')
            .toStdString();
    };
    struct Case {
        const char *command;
        QWidget *window;
        std::function<void()> run;
        std::function<std::string()> state;
    };
    const Case cases[] = {
        {"link task @47", &link, [&] { link.BitBtnRUN->click(); }, linkWindow},
        {"deletion table filter", &table, [&] { table.BitBtnFiltrTab->click(); }, buffer(table)},
        {"deletion table's records in the viewer", &table, [&] { table.BitBtnFull->click(); },
         buffer(table)},
        {"double click on a deletion row", &table,
         [&] {
             DoubleClickItem(table.StringGrid2, table.StringGrid2->model()->index(2, 0),
                             Qt::LeftButton);
         },
         buffer(table)},
        {"deletion of the marked links", &table, [&] { table.BitBtnDel->click(); },
         buffer(table)},
        {"deletion of the work programme", &table, [&] { table.BitBtnDelWP->click(); },
         buffer(table)},
        {"chosen records filter", &chosen, [&] { chosen.BitBtnFiltr->click(); }, buffer(chosen)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        c.window->show();
        msgbox::resetForTest();
        const std::string before = c.state();
        ExpectCommandIgnoredWhileAnotherRequestWaits(c.window, c.run, server_->portText());
        EXPECT_EQ(c.state(), before);
        EXPECT_TRUE(correctionRecords().empty()) << correctionRecords().join(u'\n').toStdString();
    }

    ModalDriver driver;
    link.BitBtnRUN->click();
    EXPECT_FALSE(link.isVisible());
    EXPECT_EQ(link.result(), 1);
}

// The recomputation run from the window shows the record it works on in the
// MFN label, and the line of an interruption names the job.
TEST_F(BatchWindowsTest, RecomputationShowsItsRecordAndNamesTheJobItStopped) {
    start();
    useSampleMessages();
    settings({"[MAIN]", "MaxPortionGlob=1", "[PRIVATE]", "DatFinOs=", "PrModeCalcKKO=0"});
    state_.CurrentPane = kLinkPane;
    state_.Pane(kLinkPane).DbName = "KVCAT";
    TBatchState batch;
    batch.BatchMfns.Add(1);
    batch.BatchMfns.Add(2);
    TFormGlobMy form(state_, batch);
    ASSERT_TRUE(form.LoadJobMenu("KVCAT", "globk.mnu"));
    ASSERT_EQ(form.TaskStringGrid->Cells(0, 1), QStringLiteral("Form693"));
    form.TaskStringGrid->FocusCell(0, 1);
    // The stop button is pressed once the label has shown a record.
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form.LabelMfn->isVisible() && !shown.contains(form.LabelMfn->text())) {
            shown << form.LabelMfn->text();
            form.layout()->activate();
            form.grab().save(ScreenshotPath(QStringLiteral("FormGlobMy-recompute.png")));
            if (form.EndButton->isVisible())
                form.EndButton->click();
        }
    });
    watch.start(0);
    ModalDriver driver;
    EXPECT_EQ(form.exec(), 1);
    watch.stop();
    ASSERT_TRUE(driver.ran);
    EXPECT_TRUE(shown.contains(QStringLiteral("MFN: 1"))) << shown.join(u',').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("MFN: 2"))) << shown.join(u',').toStdString();
    EXPECT_FALSE(form.LabelMfn->isVisible());
    EXPECT_TRUE(driver.protocol.contains(QStringLiteral("Задание Form693 прервано!")))
        << driver.protocol.toStdString();
}

// The transfer pane's chosen records in the marked-records window of the
// main window, with the program's batch windows.
class ChosenRecordsWindow : public MainWindowTest {
protected:
    void startWithDisciplines() {
        start();
        batch_ = std::make_unique<TBatchWindowsImpl>(form_->State(), batchState_, form_.get());
        // As the program hands it over.
        batch_->ClearRightMarks = [this] { form_->BitBtnNoSel2Click(); };
        TSubsystems subsystems;
        subsystems.Batch = batch_.get();
        form_->SetSubsystems(subsystems);
        // The transfer pane's dictionary of disciplines.
        form_->ComboBoxSchType2->setCurrentIndex(1);
        form_->ComboBoxSchType2Change();
        ASSERT_TRUE(form_->StrG2->isVisibleTo(form_->PanelRight));
        ASSERT_FALSE(form_->StrG2->Cells(2, 2).isEmpty());
    }
    // The rows of the window, then the action on it.
    void onBuffer(std::function<void(TFormShowBuf &)> action) {
        onNextDialog([action](QWidget *dialog) {
            auto *buffer = qobject_cast<TFormShowBuf *>(dialog);
            ASSERT_NE(buffer, nullptr);
            action(*buffer);
        });
    }
    TBatchState batchState_;
    std::unique_ptr<TBatchWindowsImpl> batch_;
};

TEST_F(ChosenRecordsWindow, UnmarkingATermsRecordsDropsItsMarkAndCancelKeepsTheChoice) {
    // The filter worksheet: one column of discipline names.
    data_.writeFile(QStringLiteral("databases/VUZ/MoveFiltr.wss"),
                    QStringLiteral("1\nA\nДисциплина\n0\n\n0\n\n\nDISCN=\n\n\n"));
    startWithDisciplines();
    TBooksState &state = form_->State();
    TFormBooks &f = *form_;
    // A double click on a term shows its records; Cancel keeps nothing of it.
    QString shownTerm;
    onBuffer([&](TFormShowBuf &buffer) {
        shownTerm = buffer.StringGrid1->Cells(1, 1);
        buffer.BitBtnCancel->click();
    });
    f.StrG2->FocusCell(2, 3);
    f.StrG2DblClick(3);
    // The university database has no brief format of the catalogue: the MFN stands in.
    const std::vector<int> third = windowHits(
        "VUZ", TermQueryPart(form_->State().Views.RightPrefix, WideToAnsi(f.StrG2->Cells(2, 3))),
        10);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(shownTerm, QString::number(third.front()));
    EXPECT_TRUE(state.RightMarkedRecords.IsEmpty());
    EXPECT_TRUE(state.Marks[kRightPane].MarkedTerms.IsEmpty());
    f.MarkGridMouseDown(f.StrG2, true, 0, 1);
    f.MarkGridMouseDown(f.StrG2, true, 0, 2);
    const std::string first = WideToAnsi(f.StrG2->Cells(2, 1));
    const std::string second = WideToAnsi(f.StrG2->Cells(2, 2));
    const std::string prefix = state.Views.RightPrefix;
    ASSERT_EQ(state.Marks[kRightPane].MarkedTerms.Count(), 2);
    const std::vector<int> firstRecords = windowHits("VUZ", TermQueryPart(prefix, first), 10);
    ASSERT_EQ(firstRecords.size(), 1u);

    // Cancel after unmarking leaves the chosen records as they were.
    const TStringList before = state.RightMarkedRecords;
    int rows = 0;
    onBuffer([&](TFormShowBuf &buffer) {
        rows = buffer.StringGrid1->RowCount() - 1;
        if (const char *folder = std::getenv("KV_SCREENSHOT_DIR"))
            buffer.grab().save(QString::fromUtf8(folder) + "/FormShowBuf-chosen.png");
        buffer.ToggleMark(1);
        buffer.BitBtnCancel->click();
    });
    f.ToolButtonLook2->click();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(state.RightMarkedRecords.Text(), before.Text());
    EXPECT_EQ(state.Marks[kRightPane].MarkedTerms.Count(), 2);

    // OK after unmarking the first term's record: only the second term stays marked.
    msgbox::resetForTest();
    onBuffer([&](TFormShowBuf &buffer) {
        for (int row = 1; row < buffer.StringGrid1->RowCount(); ++row)
            if (buffer.StringGrid1->Objects(0, row) == firstRecords.front())
                buffer.ToggleMark(row);
        buffer.BitBtnOk->click();
    });
    f.ToolButtonLook2->click();
    EXPECT_EQ(state.RightMarkedRecords.Count(), 1);
    EXPECT_EQ(state.Marks[kRightPane].MarkedTerms.Count(), 1);
    EXPECT_EQ(state.Marks[kRightPane].MarkedTermQuery.Text(), TermQueryPart(prefix, second).Text());
    EXPECT_EQ(f.StrG2->Cells(0, 1), QString());
    EXPECT_EQ(f.StrG2->Cells(0, 2), QStringLiteral("1"));
    ASSERT_FALSE(msgbox::shown().isEmpty());
    // The transfer pane's disciplines take new contingents.
    EXPECT_EQ(msgbox::shown().last().text.toStdString(),
              "Отмечено записей для: корректировки/корр.пакет./добавления контингента - 1!");
    EXPECT_EQ(msgbox::shown().last().caption, MessageCaption(138, false));

    // The filter searches the marked term's records for the value typed.
    const std::vector<int> secondRecords = windowHits("VUZ", TermQueryPart(prefix, second), 10);
    ASSERT_EQ(secondRecords.size(), 1u);
    QStringList filtered;
    onBuffer([&](TFormShowBuf &buffer) {
        if (!buffer.BitBtnFiltr->isVisibleTo(&buffer)) {
            buffer.BitBtnCancel->click();
            return;
        }
        const auto driver = whenModal<TMaskForm>([&second](TMaskForm &mask) {
            mask.SetValues(mask.StrgMaskLink, {second});
            mask.BitBtnSetClick();
        });
        buffer.BitBtnFiltrClick();
        for (int row = 1; row < buffer.StringGrid1->RowCount(); ++row)
            filtered << buffer.StringGrid1->Cells(0, row) + u' ' +
                            buffer.StringGrid1->Cells(1, row);
        buffer.BitBtnOk->click();
    });
    f.ToolButtonLook2->click();
    EXPECT_EQ(filtered, QStringList{"1 " + QString::number(secondRecords.front())});
    EXPECT_EQ(state.RightMarkedRecords.Count(), 1);
}

TEST_F(ChosenRecordsWindow, DataDeletionShowsTheLinkedDataOfTheChosenRecords) {
    data_.setIni("SearchKO", "ItemTabDelMv1", "!DelDisc");
    data_.setIni("SearchKO", "ItemCapDelMv1", "Удаление данных дисциплин");
    data_.setIni("SearchKO", "ItemGlobDelMv1", "DEL83");
    data_.setIni("MAIN", "DelWPAble", "1");
    data_.setIni("MAIN", "PrefWPDel", "discn=");
    data_.writeFile(QStringLiteral("databases/VUZ/!DELDISC.WSS"),
                    QStringLiteral("2\nA\nДисциплина\n0\n\n0\n\n\n\n\nv3^A\n"
                                   "D\nКафедра\n0\n\n0\n\n\n\n\nv5\n"));
    startWithDisciplines();
    TFormBooks &f = *form_;
    ASSERT_TRUE(f.ToolButtonDel->isVisibleTo(&f));
    f.MarkGridMouseDown(f.StrG2, true, 0, 1);
    const QString discipline = f.StrG2->Cells(2, 1);
    const int formatsBefore = static_cast<int>(loggedRequests("G").size());
    QStringList shown;
    onBuffer([&](TFormShowBuf &buffer) {
        shown << buffer.windowTitle() << QString::number(buffer.StringGrid2->RowCount())
              << buffer.StringGrid2->Cells(1, 0) << buffer.StringGrid2->Cells(1, 1).toUpper();
        // The transfer items are work programmes' here: they can go alone.
        EXPECT_TRUE(buffer.BitBtnDelWP->isVisibleTo(&buffer));
        buffer.BitBtnDelWPClick();
        EXPECT_EQ(msgbox::shown().last().text, QStringLiteral("Не отмечены записи для удаления!"));
        buffer.BitBtnCancel->click();
    });
    f.ToolButtonDel->click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Удаление данных дисциплин"), QStringLiteral("2"),
                                  QStringLiteral("Дисциплина"), discipline.toUpper()}));
    // Record 1 is formatted first, so that the session's global variables are empty.
    const QStringList formats = loggedRequests("G");
    ASSERT_GT(formats.size(), formatsBefore);
    EXPECT_EQ(formats[formatsBefore], QStringLiteral("G VUZ | &uf('+1'), | 1 | 1"));
}

// After a deletion has run, the transfer pane shows no mark: its mark cells,
// its status bar and its marks all agree.
TEST_F(ChosenRecordsWindow, ADeletionClearsTheTransferPanesMarksOnScreen) {
    data_.setIni("SearchKO", "ItemTabDelMv1", "!DelDisc");
    data_.setIni("SearchKO", "ItemGlobDelMv1", "DEL83");
    data_.writeFile(QStringLiteral("databases/VUZ/!DELDISC.WSS"),
                    QStringLiteral("2\nA\nДисциплина\n0\n\n0\n\n\n\n\nv3^A\n"
                                   "D\nКафедра\n0\n\n0\n\n\n\n\nv5\n"));
    startWithDisciplines();
    TFormBooks &f = *form_;
    TBooksState &state = f.State();
    f.MarkGridMouseDown(f.StrG2, true, 0, 1);
    ASSERT_EQ(f.StrG2->Cells(0, 1), QStringLiteral("1"));
    ASSERT_NE(f.StatusBarRight->PanelText(2), f.StatusBarRight->DesignText(2));
    bool ran = false;
    onBuffer([&](TFormShowBuf &buffer) {
        buffer.ToggleTableMark(1);
        ModalDriver driver;
        buffer.BitBtnDelClick();
        ran = driver.ran;
        if (buffer.isVisible())
            buffer.BitBtnCancel->click();
    });
    f.ToolButtonDel->click();
    ASSERT_TRUE(ran);
    for (int row = 1; row < f.StrG2->RowCount(); ++row)
        EXPECT_NE(f.StrG2->Cells(0, row), QStringLiteral("1")) << row;
    EXPECT_EQ(f.StatusBarRight->PanelText(2), f.StatusBarRight->DesignText(2));
    EXPECT_TRUE(state.Marks[kRightPane].MarkedTerms.IsEmpty());
    EXPECT_TRUE(state.RightMarkedRecords.IsEmpty());
}

// The link pane's deletion borrows the catalogue's item lists only for its
// buffer: afterwards the transfer pane's "Дисциплины" still searches its own
// dictionary with its own prefix.
TEST_F(ChosenRecordsWindow, LinkPaneDeletionLeavesTheTransferPanesSearchAsItWas) {
    startWithDisciplines();
    TFormBooks &f = *form_;
    TBooksState &state = f.State();
    TDataDeletionWindow deletion(state, batchState_, &f);
    // One record marked in the link pane's brief list.
    deletion.LinkBriefShown = [] { return true; };
    state.Link.BriefMarkedMfns.Add(1);
    TSubsystems subsystems = f.Subsystems();
    subsystems.DataDeletion = &deletion;
    f.SetSubsystems(subsystems);
    const auto listsText = [&state] {
        const TTransferItemLists &l = state.Views.Transfer;
        return l.Prefixes.Text() + "|" + l.Names.Text() + "|" + l.Tables.Text() + "|" +
               l.DeleteTables.Text() + "|" + l.DeleteCaptions.Text();
    };
    const std::string before = listsText();
    ASSERT_EQ(state.Views.Transfer.Prefixes.Count(), 2);
    bool bufferShown = false;
    onBuffer([&](TFormShowBuf &buffer) {
        bufferShown = true;
        buffer.BitBtnCancel->click();
    });
    f.ToolButtonDelLink->click();
    EXPECT_TRUE(bufferShown);
    EXPECT_EQ(listsText(), before);
    // "Дисциплины кафедр" first, then "Дисциплины": its prefix and its dictionary.
    f.ComboBoxSchType2->setCurrentIndex(0);
    f.ComboBoxSchType2Change();
    ASSERT_EQ(state.Views.RightPrefix, "DISCKH=");
    f.ComboBoxSchType2->setCurrentIndex(1);
    f.ComboBoxSchType2Change();
    EXPECT_EQ(state.Views.RightPrefix, "DISCN=");
    EXPECT_TRUE(state.Views.RightTableWorksheet.empty());
    EXPECT_TRUE(f.StrG2->isVisibleTo(f.PanelRight));
}

TEST(BatchWindowsTextTest, TextsFitAtBothFontSizes) {
    useSampleMessages();
    TBooksState state;
    TBatchState batch;
    for (int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        TFormGlobMy glob(state, batch);
        EXPECT_TEXTS_FIT(glob);
        TFormaskLink link(state, batch);
        EXPECT_TEXTS_FIT(link);
        if (const char *folder = std::getenv("KV_SCREENSHOT_DIR"); folder && fontSize == 1)
            link.grab().save(QString::fromUtf8(folder) + "/FormaskLink.png");
        TFormShowBuf buffer;
        TStringList rows;
        rows.AddObject("Математический анализ - Д01 - ВМ", 3);
        buffer.FillList(rows, QStringLiteral("Дисциплина - Кафедра"));
        EXPECT_TEXTS_FIT(buffer);
    }
    resetMessageTableForTest();
}

} // namespace
