#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "pickers/ui/MultiTrmForm.h"
#include "pickers/ui/ValuePickers.h"
#include "server/Commands.h"
#include "tests/pickers/PickerFixture.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/TitleRowLook.h"
#include "tests/support/Wheel.h"
#include "worksheet/ui/PickerCalls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

namespace {

class MultiTerm : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        form_ = std::make_unique<TMultiTrmForm>();
        MultiTrmForm = form_.get();
        form_->resize(485, 700);
    }
    void TearDown() override {
        MultiTrmForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    void showTerms(const std::string &parameter, const std::string &format = {}) {
        form_->InputParam = parameter;
        form_->ResultFormat = format;
        form_->SelectedValues.Clear();
        form_->ChosenTerms.Clear();
        // Emptied here, so the wait below sees this showing's first page.
        form_->TRMStringGrid->SetCellText(1, 1, QString());
        form_->TRMStringGrid->SetCellText(2, 1, QString());
        form_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->TRMStringGrid->Cells(2, 1).isEmpty(); }));
    }
    int rowOf(const char *term) {
        for (int r = 1; r < form_->TRMStringGrid->RowCount(); ++r)
            if (form_->TRMStringGrid->Cells(2, r) == QString::fromUtf8(term))
                return r;
        return -1;
    }
    std::vector<std::string> values() {
        std::vector<std::string> got;
        for (int i = 0; i < form_->SelectedValues.Count(); ++i)
            got.push_back(form_->SelectedValues[i]);
        return got;
    }

    std::unique_ptr<TMultiTrmForm> form_;
};

TEST_F(MultiTerm, TicksUntickingAndTheJoinedResult) {
    showTerms("tez,T=");
    EXPECT_EQ(form_->TermDatabase(), "TEZ");
    EXPECT_EQ(form_->TRMStringGrid->Cells(2, 1), QStringLiteral("БАЗЫ ДАННЫХ"));
    EXPECT_EQ(form_->TRMStringGrid->Cells(1, 1), "1");
    form_->setResult(-1);
    form_->OKBitBtnClick(); // nothing ticked
    EXPECT_EQ(form_->result(), -1);

    for (const char *term : {"БАЗЫ ДАННЫХ", "ИНФОРМАТИКА", "ПРОГРАММИРОВАНИЕ"})
        form_->ToggleRow(rowOf(term));
    form_->ToggleRow(rowOf("ИНФОРМАТИКА"));
    EXPECT_EQ(values(), (std::vector<std::string>{"БАЗЫ ДАННЫХ", "ПРОГРАММИРОВАНИЕ"}));
    EXPECT_EQ(form_->SelectedValues.Objects(0), 0);
    EXPECT_EQ(form_->SelectedValues.Objects(1), 1);
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, rowOf("ИНФОРМАТИКА")), "0");
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, rowOf("БАЗЫ ДАННЫХ")), "1");
    EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(2)"));
    SaveScreenshot(form_.get(), "picker-terms.png");
    // The tick column is titled by a picture.
    EXPECT_TRUE(DrawnOnBackground(TitleCellImage(form_->TRMStringGrid, 0)));
    // A term too long for its column shows whole as the grid's hint; a
    // count that fits shows none.
    form_->TRMStringGrid->setColumnWidth(2, 20);
    EXPECT_EQ(HintOverCell(form_->TRMStringGrid, 1, 2), QStringLiteral("БАЗЫ ДАННЫХ"));
    EXPECT_EQ(HintOverCell(form_->TRMStringGrid, 1, 1), QString());

    // A double click on the tick column toggles twice (its first click
    // already toggles), leaving the tick as it was; on the term column it
    // toggles once; only the left button's does.
    const int row = rowOf("СУБД");
    ASSERT_GT(row, 0);
    DoubleClickCell(form_->TRMStringGrid, row, 0);
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, row), "0");
    EXPECT_EQ(form_->ChosenTerms.Count(), 2);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        DoubleClickCell(form_->TRMStringGrid, row, 2, button);
        EXPECT_EQ(form_->ChosenTerms.Count(), 2) << button;
    }
    DoubleClickCell(form_->TRMStringGrid, row, 2);
    EXPECT_EQ(form_->ChosenTerms.Count(), 3);

    // The ticked list removes two values and their ticks.
    form_->SelectForm->FormShow();
    form_->SelectForm->TRMSelectListBox->item(0)->setSelected(true);
    form_->SelectForm->TRMSelectListBox->item(2)->setSelected(true);
    form_->SelectForm->DeleteBitBtnClick();
    EXPECT_EQ(values(), std::vector<std::string>{"ПРОГРАММИРОВАНИЕ"});
    EXPECT_EQ(form_->SelectedValues.Objects(0), 0);
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, rowOf("СУБД")), "0");
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, rowOf("БАЗЫ ДАННЫХ")), "0");

    form_->ToggleRow(rowOf("ЭВМ"));
    form_->ResultFormat = "R; ";
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(values(), std::vector<std::string>{"ПРОГРАММИРОВАНИЕ; ЭВМ"});
}

TEST_F(MultiTerm, PagingTypeAheadAndTheOpener) {
    RegisterValuePickers();
    WsState().CurrentDatabase = "TEZ";
    form_->resize(485, 260); // fewer rows than terms
    TPickerCall call;
    call.InputParam = ",T=";
    DriveModal(
        form_.get(), [&] { return !form_->TRMStringGrid->Cells(2, 1).isEmpty(); },
        [&] {
            const QString first = form_->TRMStringGrid->Cells(2, 1);
            form_->Scroll(kLineDown);
            EXPECT_NE(form_->TRMStringGrid->Cells(2, 1), first);
            form_->Scroll(kLineUp);
            EXPECT_EQ(form_->TRMStringGrid->Cells(2, 1), first);

            // Down moves within the page and empties the key without a
            // search; the wheel is Down in the grid; a press held on the
            // panel between the buttons pages down.
            TMyAdvStringGrid *grid = form_->TRMStringGrid;
            ASSERT_GE(grid->RowCount(), 4);
            // The rows fill the grid's height exactly.
            int rowsHeight = 0;
            for (int r = 0; r < grid->RowCount(); ++r)
                rowsHeight += grid->rowHeight(r);
            EXPECT_EQ(rowsHeight, grid->viewport()->height());
            grid->FocusCell(2, 1);
            {
                const QSignalBlocker quiet(form_->KeyEdit);
                form_->KeyEdit->setText(QStringLiteral("x"));
            }
            QTest::keyClick(grid, Qt::Key_Down);
            EXPECT_EQ(grid->Row(), 2);
            EXPECT_TRUE(form_->KeyEdit->text().isEmpty());
            QWheelEvent wheel(QPointF(5, 5), grid->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QCoreApplication::sendEvent(grid->viewport(), &wheel);
            EXPECT_EQ(grid->Row(), 3);
            EXPECT_EQ(grid->Cells(2, 1), first);
            QWidget *track = form_->PanelTRMScrollBar;
            const QString top = grid->Cells(2, 1);
            QTest::mousePress(track, Qt::LeftButton, {}, QPoint(8, track->height() * 3 / 4));
            EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(2, 1) != top; }, 2000));
            QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(8, track->height() * 3 / 4));

            // The search edit's hot keys: F7 swaps the case, F12 searches a
            // scanned key at once (the Enter after it finds nothing ticked).
            form_->KeyEdit->setFocus();
            form_->KeyEdit->setText(QStringLiteral("эвм"));
            QTest::keyClick(form_->KeyEdit, Qt::Key_F7);
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("ЭВМ"));
            form_->KeyEdit->clear();
            ScanNextBarcode(QStringLiteral("ЭВ"));
            QTest::keyClick(form_->KeyEdit, Qt::Key_F12);
            EXPECT_EQ(form_->TRMStringGrid->Cells(2, form_->TRMStringGrid->Row()),
                      QStringLiteral("ЭВМ"));
            QApplication::processEvents();
            EXPECT_TRUE(form_->isVisible());

            // A row past the dictionary's end cannot become current: a key
            // beyond the last term shows that term alone, and a press below
            // it changes nothing.
            form_->KeyEdit->setText(QStringLiteral("ЯЯЯЯЯ"));
            form_->KeyEditTimerTimer();
            EXPECT_TRUE(grid->Cells(2, 3).isEmpty());
            const int current = grid->Row();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(3, 2)).center());
            EXPECT_EQ(grid->Row(), current);

            // Typing "пр" makes ПРОГРАММИРОВАНИЕ current and completes it.
            form_->KeyEdit->setText(QStringLiteral("пр"));
            form_->KeyEdit->setCursorPosition(2);
            form_->KeyEditTimerTimer();
            EXPECT_EQ(form_->TRMStringGrid->Cells(2, form_->TRMStringGrid->Row()),
                      QStringLiteral("ПРОГРАММИРОВАНИЕ"));
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("ПРОГРАММИРОВАНИЕ"));
            EXPECT_EQ(form_->KeyEdit->selectedText(), QStringLiteral("ОГРАММИРОВАНИЕ"));
            QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(form_->KeyEdit, &back);
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("П"));

            // Insert in the key edit ticks the current row.
            QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
            QCoreApplication::sendEvent(form_->KeyEdit, &insert);
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::MultiTerm, call, nullptr), 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"ПРОГРАММИРОВАНИЕ"});

    // Cancel leaves the call's results empty.
    DriveModal(
        form_.get(), [&] { return !form_->TRMStringGrid->Cells(2, 1).isEmpty(); },
        [&] {
            form_->ToggleRow(1);
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::MultiTerm, call, nullptr), 0);
    EXPECT_TRUE(call.SelectedValues.empty());
}

// A term longer than the key edit's typing limit completes whole, its rest
// selected, so the next letter typed replaces the rest; what the user types
// from an empty key is still held to 28 characters.
TEST_F(MultiTerm, ALongTermCompletesWholeAndTypingGoesOn) {
    const QString term = QStringLiteral("ИНФОРМАЦИОННЫЕ СИСТЕМЫ И ТЕХНОЛОГИИ УПРАВЛЕНИЯ");
    TStringList record, answer;
    InitNewRecord(record);
    AddField(record, 1, -1, term.toStdString());
    AddField(record, 2, -1, "1");
    AddField(record, 14, -1, "0");
    ASSERT_EQ(RequestWriteRecord("TEZ", false, true, record, answer), 1);
    const int mfn = GetRecordMfn(record);

    showTerms("tez,T=");
    QLineEdit *key = form_->KeyEdit;
    const auto type = [key](const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(key, &press);
        }
    };
    struct Row {
        QString typed, next, after;
    };
    const Row rows[] = {
        {QStringLiteral("информац"), QStringLiteral("и"), QStringLiteral("ИНФОРМАЦи")},
        // One character short of the limit: the completion goes past it.
        {QStringLiteral("ИНФОРМАЦИОННЫЕ СИСТЕМЫ И ТЕ"), QStringLiteral("х"),
         QStringLiteral("ИНФОРМАЦИОННЫЕ СИСТЕМЫ И ТЕх")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        key->setFocus();
        key->clear();
        type(row.typed);
        form_->KeyEditTimerTimer();
        EXPECT_EQ(form_->TRMStringGrid->Cells(2, form_->TRMStringGrid->Row()), term);
        EXPECT_EQ(key->text().toStdString(), term.toStdString());
        EXPECT_EQ(key->selectedText().toStdString(), term.mid(row.typed.size()).toStdString());
        type(row.next);
        EXPECT_EQ(key->text().toStdString(), row.after.toStdString());
    }
    key->clear();
    type(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_EQ(key->text().toStdString(), "abcdefghijklmnopqrstuvwxyz01");
    form_->hide();

    // The sample thesaurus as it was for the other tests.
    ASSERT_EQ(RequestReadRecord("TEZ", mfn, false, record), 1);
    MarkRecordDeleted(record);
    RequestWriteRecord("TEZ", false, true, record, answer);
}

// Made smaller, the picker keeps its current term: still on the shorter page
// it is selected again, otherwise the page starts with it; Insert then ticks
// that term and no other.
TEST_F(MultiTerm, ASmallerPickerKeepsTheCurrentTerm) {
    showTerms("tez,T=");
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    int filled = 0;
    while (filled + 1 < grid->RowCount() && !grid->Cells(2, filled + 1).isEmpty())
        ++filled;
    ASSERT_GE(filled, 8) << "the tall picker shows most terms";
    for (const QString &term : {grid->Cells(2, 2), grid->Cells(2, filled)}) {
        SCOPED_TRACE(term.toStdString());
        form_->resize(485, 700);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->RowCount() > filled; }));
        const int current = [&] {
            for (int r = 1; r < grid->RowCount(); ++r)
                if (grid->Cells(2, r) == term)
                    return r;
            return -1;
        }();
        ASSERT_GT(current, 0);
        grid->FocusCell(2, current);
        form_->resize(485, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->RowCount() < filled; }));
        ASSERT_GE(grid->Row(), 1);
        EXPECT_EQ(grid->Cells(2, grid->Row()), term);
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(grid->Row(), {}));
        QTest::keyClick(grid, Qt::Key_Insert);
        ASSERT_EQ(form_->ChosenTerms.Count(), 1);
        EXPECT_EQ(QString::fromStdString(form_->ChosenTerms[0]), term);
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(form_->ChosenTerms.Count(), 0);
    }
}

// The paging buttons are enabled only while there is more to show: the
// previous one not once a line back found nothing before the first term, the
// next one not while the last row is empty. Opening, resizing, the buttons,
// the keys, the wheel and the key search all set them.
TEST_F(MultiTerm, ThePagingButtonsAreEnabledWhileThereIsMoreToShow) {
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    const auto buttons = [this] {
        return std::string(form_->TRMPrevButton->isEnabled() ? "prev" : "-") + " " +
               (form_->TRMNextButton->isEnabled() ? "next" : "-");
    };
    // Tall enough for every term: the first page ends the dictionary.
    showTerms("tez,T=");
    ASSERT_TRUE(grid->Cells(2, grid->RowCount() - 1).isEmpty());
    EXPECT_EQ(buttons(), "- -");

    // Made smaller, the page is read again from its first term and its last
    // row shows a term.
    const int tall = grid->RowCount();
    form_->resize(485, 260);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->RowCount() < tall; }));
    ASSERT_GE(grid->RowCount(), 4);
    EXPECT_EQ(buttons(), "prev next");
    form_->TRMPrevButton->click(); // nothing before the first term
    EXPECT_EQ(buttons(), "- next");
    form_->TRMNextButton->click();
    EXPECT_EQ(buttons(), "prev next");

    // A key beyond the last term shows that term alone; a key search back
    // into the dictionary fills the page again.
    form_->KeyEdit->setText(QStringLiteral("ЯЯЯЯЯ"));
    form_->KeyEditTimerTimer();
    const QString lastTerm = grid->Cells(2, 1);
    ASSERT_TRUE(grid->Cells(2, 2).isEmpty());
    EXPECT_EQ(buttons(), "prev -");
    form_->KeyEdit->setText(QStringLiteral("Б"));
    form_->KeyEditTimerTimer();
    EXPECT_EQ(buttons(), "prev next");

    // The wheel turned down on the last row moves a line at a time; the
    // next button goes off once the last term is shown and a line more finds
    // nothing, the grid staying as it was.
    const int lastRow = grid->RowCount() - 1;
    grid->FocusCell(2, lastRow);
    for (int turns = 0; turns < 50 && form_->TRMNextButton->isEnabled(); ++turns)
        TurnWheel(grid->viewport(), 1);
    EXPECT_EQ(buttons(), "prev -");
    EXPECT_EQ(grid->Cells(2, lastRow), lastTerm);
    form_->hide();
}

// Only the left button makes a row current or ticks it: a right or middle
// press on another row leaves the current row, which Insert then ticks.
TEST_F(MultiTerm, OnlyTheLeftButtonMakesARowCurrent) {
    showTerms("tez,T=");
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    ASSERT_FALSE(grid->Cells(2, 3).isEmpty());
    grid->FocusCell(2, 1);
    const auto cell = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };
    for (const int column : {0, 1, 2})
        for (const Qt::MouseButton button : kNotLeftButtons) {
            SCOPED_TRACE(
                QStringLiteral("column %1, button %2").arg(column).arg(button).toStdString());
            QTest::mouseClick(grid->viewport(), button, {}, cell(3, column));
            EXPECT_EQ(grid->Row(), 1);
            EXPECT_EQ(form_->ChosenTerms.Count(), 0);
        }
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(form_->ChosenTerms.Count(), 1);
    EXPECT_EQ(QString::fromStdString(form_->ChosenTerms[0]), grid->Cells(2, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(3, 2));
    EXPECT_EQ(grid->Row(), 3);
}

// The ticked list changes its selection with the left button only: a right
// or middle press or double click on another value keeps the values the user
// selected, and Delete unticks those.
TEST_F(MultiTerm, TheTickedListSelectionMovesOnlyOnALeftPress) {
    showTerms("tez,T=");
    for (const char *term : {"БАЗЫ ДАННЫХ", "ИНФОРМАТИКА", "ПРОГРАММИРОВАНИЕ"})
        form_->ToggleRow(rowOf(term));
    TMultiTRMSelectForm *ticked = form_->SelectForm;
    ticked->show();
    QListWidget *list = ticked->TRMSelectListBox;
    ASSERT_EQ(list->count(), 3);
    QWidget *viewport = list->viewport();
    const auto at = [&](int i) { return list->visualItemRect(list->item(i)).center(); };
    const auto selected = [&] {
        std::vector<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                rows.push_back(i);
        return rows;
    };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(0));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(2));
    ASSERT_EQ(selected(), (std::vector<int>{0, 2}));
    for (const Qt::MouseButton button : kNotLeftButtons) {
        QTest::mouseClick(viewport, button, {}, at(1));
        EXPECT_EQ(selected(), (std::vector<int>{0, 2})) << button;
        DoubleClickAt(viewport, at(1), button);
        EXPECT_EQ(selected(), (std::vector<int>{0, 2})) << button;
    }
    ticked->DeleteBitBtn->click();
    EXPECT_EQ(values(), std::vector<std::string>{"ИНФОРМАТИКА"});
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, rowOf("ИНФОРМАТИКА")), "1");
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, rowOf("БАЗЫ ДАННЫХ")), "0");
    EXPECT_EQ(form_->TRMStringGrid->Cells(0, rowOf("ПРОГРАММИРОВАНИЕ")), "0");
    ticked->hide();
    form_->hide();
}

// The count column is six times the library font size wide at every size;
// at a size other than 8 the grid's default column width is twice the size,
// which leaves the tick and count columns as they are.
TEST_F(MultiTerm, TheCountColumnIsSixTimesTheFontSize) {
    const int tickWidth = form_->TRMStringGrid->columnWidth(0); // at size 8
    for (const int size : {8, 10, 12}) {
        SCOPED_TRACE(size);
        WsState().Settings.FontSize = size;
        form_ = std::make_unique<TMultiTrmForm>();
        MultiTrmForm = form_.get();
        form_->resize(485, 380);
        showTerms("tez,T=");
        EXPECT_EQ(form_->TRMStringGrid->columnWidth(1), 6 * size);
        EXPECT_EQ(form_->TRMStringGrid->columnWidth(0), tickWidth);
        if (size != 8) {
            EXPECT_EQ(form_->TRMStringGrid->horizontalHeader()->defaultSectionSize(), 2 * size);
        }
        form_->hide();
    }
}

TEST_F(MultiTerm, ParameterFromTheIniAndAFormattedValue) {
    TIniFile ini;
    ini.WriteString("MAIN", "TERMDB", "tez");
    WsState().Ini = &ini;
    showTerms("@MAIN/TERMDB/TERMS,T=,v4");
    EXPECT_EQ(form_->TermDatabase(), "TEZ");
    EXPECT_EQ(form_->TermFormat(), "v4");
    // The server formats the term's record: its broader term.
    form_->ToggleRow(rowOf("ПРОГРАММИРОВАНИЕ"));
    ASSERT_EQ(form_->SelectedValues.Count(), 1);
    EXPECT_EQ(form_->SelectedValues[0], "ИНФОРМАТИКА");
    EXPECT_EQ(form_->ChosenTerms[0], "ПРОГРАММИРОВАНИЕ");

    // The key there but empty: the library's current database, not the default.
    ini.WriteString("MAIN", "TERMDB", "");
    WsState().CurrentDatabase = "TEZ";
    form_->hide();
    showTerms("@MAIN/TERMDB/VUZ,T=");
    EXPECT_EQ(form_->TermDatabase(), "TEZ");
    WsState().Ini = nullptr;
}

// The prefix is 8-bit text of the worksheet, or "@" and a format file whose
// output gives it; either way the dictionary is read from it (the rows show
// the terms without the prefix: "БАЗЫ" under "K=БАЗ").
TEST_F(MultiTerm, PrefixInTheWorksheetsCodePageOrMadeByAFormat) {
    putFile("10", "VUZ", "tpref.pft", {"'K=БАЗ'"});
    UseServerForFormats();
    for (const std::string &parameter : {Utf8ToAnsiText("tez,K=БАЗ"), std::string("tez,@tpref")}) {
        form_->hide();
        showTerms(parameter);
        EXPECT_EQ(form_->TRMStringGrid->Cells(2, 1), QStringLiteral("Ы")) << parameter;
    }
    Formatter().server = nullptr;
    Formatter().files = nullptr;
}

} // namespace

// The picker is made once and shown again and again: a showing after one that
// ended maximized starts from the normal window state.
TEST_F(MultiTerm, EachShowingStartsInTheNormalWindowState) {
    showTerms("tez,T=");
    form_->setWindowState(Qt::WindowMaximized);
    form_->hide();
    showTerms("tez,T=");
    EXPECT_FALSE(form_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        << form_->windowState();
}
