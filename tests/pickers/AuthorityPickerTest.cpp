#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "pickers/ui/AthrForm.h"
#include "pickers/ui/AthrFullForm.h"
#include "pickers/ui/ValuePickers.h"
#include "server/Commands.h"
#include "tests/pickers/PickerFixture.h"
#include "tests/support/TitleRowLook.h"
#include "tests/support/Wheel.h"
#include "worksheet/ui/PickerCalls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Every "A=" term of the sample authority file in dictionary order, each
// shown by the display format from its first posting.
const QStringList kDictionary = {
    "Bakhvalov, N. S.",
    "Fomin, V. P.",
    "Knuth, Donald E.",
    "Pushkin, Aleksandr",
    "Бахвалов, Николай Сергеевич",
    "Белкин, Иван Петрович",
    "Жидков, Николай Петрович",
    "Кнут, Дональд Эрвин",
    "Остроградский, Михаил Васильевич",
    "Пушкин, А. С.",
    "Пушкин, Александр Сергеевич",
    "Сергеев, Игорь Викторович",
    "Фомин, Владимир Петрович",
    "Эйлер, Леонард",
};

class AuthorityPicker : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        WsState().Settings.Morphology = false;
        form_ = std::make_unique<TAthrForm>();
        // Few rows, so that the dictionary page scrolls over the sample file.
        form_->resize(560, 340);
        AthrForm = form_.get();
        RegisterValuePickers();
        call_.InputParam = "ATHRA,A=,0,@athr";
    }
    void TearDown() override {
        AthrForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    TMyAdvStringGrid *dict() const { return form_->TRMStringGrid; }
    TMyAdvStringGrid *frag() const { return form_->FragStringGrid; }
    int rowOf(TMyAdvStringGrid *grid, const char *text) const {
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->Cells(2, r) == QString::fromUtf8(text))
                return r;
        return -1;
    }
    bool dictionaryShown() const { return !dict()->Cells(2, 1).isEmpty(); }

    std::unique_ptr<TAthrForm> form_;
    TPickerCall call_;
};

TEST_F(AuthorityPicker, DictionaryPageScrollsAndChoosesHeadings) {
    call_.ResultFormat = "L^a";
    call_.AllowMultiple = true;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            const int last = dict()->RowCount() - 1;
            ASSERT_GE(last, 3);
            // The rows fill the grid's height exactly.
            int rowsHeight = 0;
            for (int r = 0; r <= last; ++r)
                rowsHeight += dict()->rowHeight(r);
            EXPECT_EQ(rowsHeight, dict()->viewport()->height());
            ASSERT_LT(last, kDictionary.size());
            EXPECT_TRUE(form_->windowTitle().contains(MessageTable().Message(806)));
            // The tick and status columns are titled by two pictures, no text.
            const QImage tick = TitleCellImage(dict(), 0), status = TitleCellImage(dict(), 1);
            EXPECT_TRUE(DrawnOnBackground(tick));
            EXPECT_TRUE(DrawnOnBackground(status));
            EXPECT_TRUE(tick.copy(2, 2, 14, 14) != status.copy(2, 2, 14, 14));
            EXPECT_EQ(dict()->Cells(0, 0), QString());
            // Scrolling down row by row walks the whole dictionary, each
            // step bringing the next heading into the last row.
            QStringList seen;
            for (int r = 1; r <= last; ++r)
                seen << dict()->Cells(2, r);
            for (int steps = 0; form_->NextTRMBitBtn->isEnabled() && steps < 20; ++steps) {
                const QString first = dict()->Cells(2, 1);
                form_->NextTRMBitBtnClick();
                if (dict()->Cells(2, 1) != first)
                    seen << dict()->Cells(2, last);
            }
            EXPECT_EQ(seen, kDictionary);
            // Page Down on the last row at the end: no step can be made, so
            // the key edit keeps its text; Page Up makes its steps and empties it.
            form_->ClearKeyEditQuietly();
            {
                const QSignalBlocker quiet(form_->KeyEdit);
                form_->KeyEdit->setText(QStringLiteral("x"));
            }
            dict()->FocusCell(2, last);
            QTest::keyClick(dict(), Qt::Key_PageDown);
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("x"));
            // A key the grid has no use for goes on to the key edit.
            dict()->setFocus();
            QTest::keyClick(dict(), Qt::Key_F7);
            EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("X"));
            EXPECT_TRUE(form_->KeyEdit->hasFocus());
            form_->KeyEditTimer->stop(); // no search for it here
            dict()->FocusCell(2, 1);
            QTest::keyClick(dict(), Qt::Key_PageUp);
            EXPECT_TRUE(form_->KeyEdit->text().isEmpty());
            for (int i = 0; i < last - 1; ++i)
                form_->NextTRMBitBtnClick(); // back to the end
            // Scrolling up returns the first rows in reverse order.
            const int pushed = form_->PrevRowTexts.Count();
            EXPECT_GT(pushed, 0);
            for (int i = pushed - 1; i >= 0; --i) {
                form_->PrevTRMBitBtnClick();
                EXPECT_EQ(dict()->Cells(2, 1), kDictionary[i]);
            }
            EXPECT_FALSE(form_->PrevTRMBitBtn->isEnabled());

            // Statuses: a see reference, a main heading with references, a
            // heading met first as a see-also field (no status).
            EXPECT_EQ(dict()->Cells(1, 1), "1");
            // A scanned key (F12) is looked up at once; the Enter after it
            // finds nothing chosen.
            ScanNextBarcode(QStringLiteral("Бах"));
            QTest::keyClick(form_->KeyEdit, Qt::Key_F12);
            EXPECT_EQ(dict()->Cells(2, 1), kDictionary[4]);
            QApplication::processEvents();
            EXPECT_TRUE(form_->isVisible());
            EXPECT_EQ(dict()->Cells(1, 1), "3");
            EXPECT_EQ(dict()->Cells(1, 3), "");

            form_->ToggleRow(dict(), 3); // Жидков, from the see-also field of another record
            // A heading too long for its column shows whole as the hint.
            dict()->horizontalHeader()->setStretchLastSection(false);
            dict()->setColumnWidth(2, 20);
            EXPECT_EQ(HintOverCell(dict(), 1, 2), kDictionary[4]);
            dict()->horizontalHeader()->setStretchLastSection(true);
            // A double click on a tick toggles it twice, on a heading once.
            DoubleClickCell(dict(), 1, 0);
            EXPECT_EQ(dict()->Cells(0, 1), "0");
            DoubleClickCell(dict(), 1, 2);
            form_->ToggleRow(dict(), 3); // unchosen
            form_->ToggleRow(dict(), 3); // chosen again: now the last
            EXPECT_EQ(dict()->Cells(0, 1), "1");
            EXPECT_EQ(dict()->Objects(0, 3), 1);
            // Only the left button chooses.
            for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
                for (const int column : {0, 2}) {
                    DoubleClickCell(dict(), 1, column, button);
                    EXPECT_EQ(dict()->Cells(0, 1), "1") << button << column;
                }
            EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(2)"));
            SaveScreenshot(form_.get(), "picker-authority.png");
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 1);
    EXPECT_EQ(call_.SelectedValues,
              std::vector<std::string>{"^aБахвалов, Николай Сергеевич^aЖидков, Николай Петрович"});
}

// Without a format part the dictionary rows show the terms without their
// prefix; that text is then each row's key, so that the page scrolls through
// the whole dictionary and back, and a chosen heading's value. The fragment
// page and the full view show a heading as its term does (the field in upper
// case), so that a heading chosen anywhere has that text and value and is
// marked on the dictionary page.
TEST_F(AuthorityPicker, WithoutFormatsARowsTermIsItsKeyAndValue) {
    call_.InputParam = "ATHRA,A=,0,";
    QStringList expected;
    for (const QString &heading : kDictionary)
        expected << heading.toUpper();
    const QString see = QStringLiteral("ПУШКИН, А. С.");
    TAthrFullForm *view = form_->AthrFullForm;
    const auto rowsOf = [](TMyAdvStringGrid *grid, int count) {
        QStringList texts;
        for (int r = 1; r <= count && r < grid->RowCount(); ++r)
            texts << grid->Cells(2, r);
        return texts;
    };
    const auto toDictionary = [&](const QString &key) {
        form_->AthrTabbedNotebook->setCurrentIndex(1);
        form_->PutKey(key);
        form_->KeyEditTimerTimer();
    };
    // Each place shows the record of "Пушкин, Александр Сергеевич" with its
    // see reference "Pushkin, Aleksandr", then chooses the see reference
    // "Пушкин, А. С.".
    struct Case {
        const char *name;
        std::function<QStringList()> showAndChoose;
        QStringList rows;
    };
    const Case cases[] = {
        {"dictionary page",
         [&] {
             toDictionary(QStringLiteral("Пушкин"));
             form_->ToggleRow(dict(), rowOf(dict(), "ПУШКИН, А. С."));
             return rowsOf(dict(), 2);
         },
         {see, "ПУШКИН, АЛЕКСАНДР СЕРГЕЕВИЧ"}},
        {"fragment page",
         [&] {
             form_->AthrTabbedNotebook->setCurrentIndex(0);
             form_->FragComboBox->setEditText(QStringLiteral("пушкин"));
             form_->FragBitBtnClick();
             form_->ToggleRow(frag(), rowOf(frag(), "ПУШКИН, А. С."));
             return rowsOf(frag(), 3);
         },
         {"PUSHKIN, ALEKSANDR", see, "ПУШКИН, АЛЕКСАНДР СЕРГЕЕВИЧ"}},
        {"full view",
         [&] {
             toDictionary(QStringLiteral("Пушкин, А."));
             dict()->FocusCell(2, 1);
             QStringList items;
             DriveModal(
                 view, [&] { return view->FullCheckListBox->count() > 0; },
                 [&] {
                     for (int i = 0; i < view->FullCheckListBox->count(); ++i)
                         if (!view->IsHeadingLine(i))
                             items << view->ItemText(i);
                     // Opened from the see reference's row, which is selected.
                     const int row = view->FullCheckListBox->currentRow();
                     EXPECT_EQ(view->ItemText(row).toStdString(), see.toStdString());
                     view->FullCheckListBox->item(row)->setCheckState(Qt::Checked);
                     // The linked heading's own record is found by its text.
                     view->FullCheckListBox->setCurrentRow(view->FullCheckListBox->count() - 1);
                     view->RelBitBtn->click();
                     EXPECT_EQ(view->RecordMfn, 5);
                     view->FullCheckListBox->setCurrentRow(1);
                     view->DicBitBtn->click();
                 });
             form_->CompleteBitBtnClick();
             EXPECT_EQ(view->result(), 1);
             // The dictionary button puts the heading's key into the key edit.
             EXPECT_EQ(form_->KeyEdit->text().toStdString(), "БЕЛКИН, ИВАН ПЕТРОВИЧ");
             return items;
         },
         {"ПУШКИН, АЛЕКСАНДР СЕРГЕЕВИЧ", "PUSHKIN, ALEKSANDR", see, "БЕЛКИН, ИВАН ПЕТРОВИЧ"}},
    };
    QStringList seen;
    QString chosen;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            for (const Case &c : cases) {
                SCOPED_TRACE(c.name);
                form_->SelectedTexts.Clear();
                form_->SelectedValues.Clear();
                EXPECT_EQ(c.showAndChoose().join(u'|').toStdString(),
                          c.rows.join(u'|').toStdString());
                EXPECT_EQ(form_->SelectedTexts.Count() ? form_->SelectedTexts[0] : "",
                          see.toStdString());
                EXPECT_EQ(form_->SelectedValues.Count() ? form_->SelectedValues[0] : "",
                          see.toStdString());
                toDictionary(QStringLiteral("Пушкин"));
                const int row = rowOf(dict(), "ПУШКИН, А. С.");
                ASSERT_GT(row, 0);
                EXPECT_EQ(dict()->Cells(0, row).toStdString(), "1");
            }
            form_->SelectedTexts.Clear();
            form_->SelectedValues.Clear();
            form_->ClearKeyEditQuietly();
            form_->KeyEditTimerTimer();

            const int last = dict()->RowCount() - 1;
            for (int r = 1; r <= last; ++r)
                seen << dict()->Cells(2, r);
            for (int steps = 0; form_->NextTRMBitBtn->isEnabled() && steps < 20; ++steps) {
                const QString first = dict()->Cells(2, 1);
                form_->NextTRMBitBtnClick();
                if (dict()->Cells(2, 1) != first)
                    seen << dict()->Cells(2, last);
            }
            // Scrolling up returns the first rows in reverse order.
            for (int i = form_->PrevRowTexts.Count() - 1; i >= 0; --i) {
                form_->PrevTRMBitBtnClick();
                EXPECT_EQ(dict()->Cells(2, 1).toStdString(), expected.value(i).toStdString());
            }
            chosen = dict()->Cells(2, 2);
            form_->ToggleRow(dict(), 2);
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 1);
    EXPECT_EQ(seen.join(u'|').toStdString(), expected.join(u'|').toStdString());
    EXPECT_EQ(chosen, expected[1]);
    EXPECT_EQ(call_.SelectedValues, std::vector<std::string>{chosen.toStdString()});
}

// Only the left button makes a row of either grid current: a right or a
// middle press, and a left click on a title, leave the current row, on which
// Insert, the full view and Enter act.
TEST_F(AuthorityPicker, OnlyTheLeftButtonMakesARowCurrent) {
    struct Case {
        const char *name;
        int page; // the grid's page: 0 fragment, 1 dictionary
    };
    const Case cases[] = {{"fragment grid", 0}, {"dictionary grid", 1}};
    bool checked = false;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            // The window is closed whatever the checks find.
            [&] {
                form_->FragComboBox->setEditText(QStringLiteral("пушкин"));
                form_->FragBitBtnClick();
                for (const Case &c : cases) {
                    SCOPED_TRACE(c.name);
                    form_->AthrTabbedNotebook->setCurrentIndex(c.page);
                    TMyAdvStringGrid *grid = c.page == 0 ? frag() : dict();
                    ASSERT_GE(grid->RowCount(), 4);
                    ASSERT_FALSE(grid->Cells(2, 3).isEmpty());
                    const QPoint third = grid->visualRect(grid->model()->index(3, 2)).center();
                    grid->FocusCell(2, 1);
                    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
                        QTest::mouseClick(grid->viewport(), button, {}, third);
                        EXPECT_EQ(grid->Row(), 1) << button;
                    }
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      grid->CellRect(2, 0).center());
                    EXPECT_EQ(grid->Row(), 1) << "title";
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third);
                    EXPECT_EQ(grid->Row(), 3);
                }
                checked = true;
            }();
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 2);
    EXPECT_TRUE(checked);
}

// The wheel over the dictionary is Up or Down in it: it moves the current
// row, and on the first row turned up it takes the dictionary back a heading.
// A sideways turn (a tilt wheel, a touchpad's swipe) moves nothing.
TEST_F(AuthorityPicker, TheWheelMovesTheCurrentHeadingOnlyWhenTurnedUpOrDown) {
    struct Case {
        const char *name;
        QPoint angle;
        int rowBefore, rowAfter, topAfter;
    };
    const Case cases[] = {
        {"down", {0, -120}, 1, 2, 1},
        {"up", {0, 120}, 2, 1, 1},
        {"up on the first row", {0, 120}, 1, 1, 0},
        {"sideways on the first row", {-120, 0}, 1, 1, 1},
        {"sideways the other way", {120, 0}, 2, 2, 1},
    };
    bool checked = false;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            // The window is closed whatever the checks find.
            [&] {
                ASSERT_GE(dict()->RowCount(), 4);
                for (const Case &c : cases) {
                    SCOPED_TRACE(c.name);
                    // Each case starts from the page one heading down the
                    // dictionary, so that there is a heading to go back to.
                    if (dict()->Cells(2, 1) == kDictionary[0])
                        form_->NextTRMBitBtnClick();
                    ASSERT_EQ(dict()->Cells(2, 1), kDictionary[1]);
                    ASSERT_TRUE(form_->PrevTRMBitBtn->isEnabled());
                    dict()->FocusCell(2, c.rowBefore);
                    TurnWheelBy(dict()->viewport(), c.angle);
                    EXPECT_EQ(dict()->Row(), c.rowAfter);
                    EXPECT_EQ(dict()->Cells(2, 1), kDictionary[c.topAfter]);
                }
                checked = true;
            }();
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 2);
    EXPECT_TRUE(checked);
}

// Made smaller, the dictionary page keeps the current heading current: when
// the shorter page from the first heading no longer reaches it, the page
// starts with it.
TEST_F(AuthorityPicker, AShrunkDictionaryPageKeepsTheCurrentHeading) {
    const QString heading = kDictionary[11];
    int rowsTall = 0, rowsShort = 0;
    QString currentAfter;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            const int step = dict()->verticalHeader()->defaultSectionSize();
            form_->resize(form_->width(), form_->height() + (15 - dict()->RowCount()) * step);
            if (QTest::qWaitFor([&] { return dict()->Cells(2, 12) == heading; })) {
                rowsTall = dict()->RowCount();
                QTest::mouseClick(dict()->viewport(), Qt::LeftButton, {},
                                  dict()->visualRect(dict()->model()->index(12, 2)).center());
                form_->resize(form_->width(), form_->height() - (rowsTall - 4) * step);
                EXPECT_TRUE(QTest::qWaitFor([&] { return dict()->RowCount() < 12; }));
                rowsShort = dict()->RowCount();
                currentAfter = dict()->Cells(2, dict()->Row());
            }
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 2);
    ASSERT_GT(rowsTall, 12);
    ASSERT_LT(rowsShort, 12);
    EXPECT_EQ(currentAfter, heading);
    EXPECT_TRUE(call_.SelectedValues.empty());
}

TEST_F(AuthorityPicker, FragmentPageAndTheSecondCall) {
    call_.AllowMultiple = false;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            form_->AthrTabbedNotebook->setCurrentIndex(0);
            form_->FragComboBox->setEditText(QStringLiteral("нетакогослова"));
            form_->FragBitBtnClick();
            EXPECT_EQ(msgbox::shown().last().text, MessageTable().Message(154));
            EXPECT_EQ(frag()->RowCount(), 2);

            form_->FragComboBox->setEditText(QStringLiteral("пушкин"));
            form_->FragBitBtnClick();
            // The main heading and both see references, sorted by key.
            ASSERT_EQ(frag()->RowCount(), 4);
            EXPECT_EQ(frag()->Cells(2, 1), "Pushkin, Aleksandr");
            EXPECT_EQ(frag()->Cells(2, 2), QStringLiteral("Пушкин, А. С."));
            EXPECT_EQ(frag()->Cells(1, 2), "1");
            EXPECT_EQ(frag()->Objects(1, 2), 2);
            EXPECT_EQ(frag()->Cells(2, 3), QStringLiteral("Пушкин, Александр Сергеевич"));
            EXPECT_EQ(frag()->Cells(1, 3), "3");
            EXPECT_EQ(frag()->Objects(2, 3), 4);

            form_->OKBitBtnClick(); // nothing chosen: stays open
            EXPECT_TRUE(form_->isVisible());
            form_->ToggleRow(frag(), 2);
            // A single choice: a second heading is refused with message 147.
            form_->ToggleRow(frag(), 1);
            EXPECT_EQ(msgbox::shown().last().text, MessageTable().Message(147));
            EXPECT_EQ(form_->SelectedValues.Count(), 1);

            // The chosen-headings list: an entry looked up in the dictionary
            // without its leading double quote, and an entry deleted.
            TAthrSelForm *list = form_->AthrSelForm;
            list->FormShow();
            ASSERT_EQ(list->SelListBox->count(), 1);
            list->SelListBox->addItem(QStringLiteral("\"Кнут"));
            list->SelListBox->setCurrentRow(1);
            list->DicBitBtnClick();
            EXPECT_EQ(form_->AthrTabbedNotebook->currentIndex(), 1);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return dict()->Cells(2, 1) == QStringLiteral("Кнут, Дональд Эрвин"); },
                5000));
            list->SelListBox->setCurrentRow(0);
            list->DelBitBtnClick();
            EXPECT_EQ(form_->SelectedTexts.Count(), 0);
            EXPECT_EQ(frag()->Cells(0, 2), "0");
            EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(0)"));
            form_->ToggleRow(frag(), 2);
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 1);
    EXPECT_EQ(call_.SelectedValues, std::vector<std::string>{"Пушкин, А. С."});

    // The same parameter again: the pages stay, nothing is chosen; Cancel
    // returns nothing.
    DriveModal(
        form_.get(), [&] { return form_->SelectedBitBtn->text().endsWith("(0)"); },
        [&] {
            ASSERT_EQ(frag()->RowCount(), 4);
            EXPECT_EQ(frag()->Cells(0, 2), "0");
            form_->ToggleRow(frag(), 3);
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 2);
    EXPECT_TRUE(call_.SelectedValues.empty());
}

// A display format that writes all occurrences of a field on one line gives
// the second see reference no text: it is not listed, so the rows that are
// listed are marked when chosen and a second click unchooses them. A search
// whose hits show no text at all leaves the grid with one empty row. The
// dictionary page leaves such headings out in the same way.
TEST_F(AuthorityPicker, AHeadingWithoutADisplayTextIsNotListed) {
    call_.InputParam = "ATHRA,A=,0,v***";
    call_.AllowMultiple = true;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            [&] {
                form_->AthrTabbedNotebook->setCurrentIndex(0);
                form_->FragComboBox->setEditText(QStringLiteral("пушкин"));
                form_->FragBitBtnClick();
                ASSERT_EQ(frag()->RowCount(), 3);
                EXPECT_EQ(frag()->Cells(2, 1), QStringLiteral("Pushkin, AleksandrПушкин, А. С."));
                EXPECT_EQ(frag()->Cells(2, 2), QStringLiteral("Пушкин, Александр Сергеевич"));
                for (const int row : {1, 2}) {
                    SCOPED_TRACE(row);
                    form_->ToggleRow(frag(), row);
                    EXPECT_EQ(frag()->Cells(0, row), "1");
                    EXPECT_EQ(form_->SelectedTexts.Count(), 1);
                    form_->ToggleRow(frag(), row);
                    EXPECT_EQ(frag()->Cells(0, row), "0");
                    EXPECT_EQ(form_->SelectedTexts.Count(), 0);
                }

                form_->DisplayFormat = "v999";
                form_->FragBitBtnClick();
                ASSERT_EQ(frag()->RowCount(), 2);
                EXPECT_TRUE(frag()->Cells(2, 1).isEmpty());
                EXPECT_EQ(frag()->Objects(2, 1), 0);
                form_->ToggleRow(frag(), 1);
                EXPECT_EQ(form_->SelectedTexts.Count(), 0);
            }();
            // The dictionary page passes over the terms whose headings show
            // no text (those of the records without see references, the
            // last term among them): scrolling down and up walks the other
            // headings (the key format gives each heading as its term),
            // every row shows its tick, and a key that falls on a term left
            // out starts the page at the heading after it. So on a page of
            // eight rows, whose portion of 27 terms holds the whole prefix, and
            // on one of three rows, whose portions of 12 terms end inside it.
            form_->DisplayFormat = "if p(v410) then v*** fi";
            form_->KeyFormat = "*";
            form_->AthrTabbedNotebook->setCurrentIndex(1);
            QStringList expected = kDictionary;
            for (const QString &blank :
                 {QStringLiteral("Остроградский, Михаил Васильевич"),
                  QStringLiteral("Сергеев, Игорь Викторович"), QStringLiteral("Эйлер, Леонард")})
                expected.removeAll(blank);
            // The first see reference's output line holds both of them.
            for (const QString &see :
                 {QStringLiteral("Pushkin, Aleksandr"), QStringLiteral("Пушкин, А. С.")})
                expected.replace(expected.indexOf(see),
                                 QStringLiteral("Pushkin, AleksandrПушкин, А. С."));
            [&] {
                for (const int rowCount : {9, 4}) {
                    SCOPED_TRACE(rowCount);
                    dict()->SetRowCount(rowCount);
                    form_->FillTermPage(form_->TermPrefix);
                    const int last = rowCount - 1;
                    ASSERT_LT(last, expected.size());
                    const auto rowsShown = [&] {
                        QStringList rows;
                        for (int r = 1; r <= last; ++r)
                            rows << dict()->Cells(2, r);
                        return rows;
                    };
                    const auto ticksFollow = [&] {
                        for (int r = 1; r <= last; ++r) {
                            SCOPED_TRACE(r);
                            form_->ToggleRow(dict(), r);
                            EXPECT_EQ(dict()->Cells(0, r), "1");
                            EXPECT_EQ(form_->SelectedTexts.Count(), 1);
                            form_->ToggleRow(dict(), r);
                            EXPECT_EQ(dict()->Cells(0, r), "0");
                            EXPECT_EQ(form_->SelectedTexts.Count(), 0);
                        }
                    };
                    const QStringList firstPage = rowsShown();
                    ticksFollow();
                    QStringList seen = firstPage;
                    for (int steps = 0; form_->NextTRMBitBtn->isEnabled() && steps < 20; ++steps) {
                        const QString first = dict()->Cells(2, 1);
                        form_->NextTRMBitBtnClick();
                        if (dict()->Cells(2, 1) != first)
                            seen << dict()->Cells(2, last);
                    }
                    EXPECT_EQ(seen.join(u'|').toStdString(), expected.join(u'|').toStdString());
                    ticksFollow();
                    while (form_->PrevTRMBitBtn->isEnabled())
                        form_->PrevTRMBitBtnClick();
                    EXPECT_EQ(rowsShown(), firstPage);
                    form_->PutKey(QStringLiteral("Сергеев"));
                    form_->KeyEditTimerTimer();
                    EXPECT_EQ(dict()->Cells(2, 1), QStringLiteral("Фомин, Владимир Петрович"));
                    EXPECT_FALSE(form_->NextTRMBitBtn->isEnabled());
                }
            }();
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 2);
}

// A chosen heading longer than the key edit's typing limit goes to the
// dictionary whole: of two headings sharing their first 28 characters the
// second one is reached. What the user types stays within 28 characters.
TEST_F(AuthorityPicker, AChosenHeadingGoesToTheDictionaryWhole) {
    const std::string first = "Московский государственный университет им. Ломоносова",
                      second = "Московский государственный университет печати";
    std::vector<int> written;
    for (const std::string &heading : {first, second}) {
        TStringList record, answer;
        InitNewRecord(record);
        AddField(record, 210, -1, heading);
        ASSERT_EQ(RequestWriteRecord("ATHRA", false, true, record, answer), 1);
        written.push_back(GetRecordMfn(record));
    }
    call_.AllowMultiple = true;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            TAthrSelForm *list = form_->AthrSelForm;
            list->FormShow();
            list->SelListBox->addItem(QString::fromStdString(second));
            list->SelListBox->setCurrentRow(list->SelListBox->count() - 1);
            list->DicBitBtnClick();
            EXPECT_EQ(form_->KeyEdit->text().toStdString(), second);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return dict()->Cells(2, 1) == QString::fromStdString(second); }, 5000))
                << dict()->Cells(2, 1).toStdString();
            // Typing is held to 28 characters, and lengthens no longer key.
            QTest::keyClick(form_->KeyEdit, Qt::Key_End);
            QTest::keyClicks(form_->KeyEdit, QStringLiteral("x"));
            EXPECT_EQ(form_->KeyEdit->text().toStdString(), second);
            form_->KeyEdit->clear();
            const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
            QTest::keyClicks(form_->KeyEdit, typed);
            EXPECT_EQ(form_->KeyEdit->text(), typed.left(28));
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 2);
    // The sample file as it was for the other tests.
    for (const int mfn : written) {
        TStringList record, answer;
        ASSERT_EQ(RequestReadRecord("ATHRA", mfn, false, record), 1);
        MarkRecordDeleted(record);
        RequestWriteRecord("ATHRA", false, true, record, answer);
    }
}

// The alphabet counts digits as letters: a heading searched with a year
// sends the year as a word of its own.
TEST_F(AuthorityPicker, ANumberInTheFragmentIsSearched) {
    QString searched;
    DriveModal(
        form_.get(), [&] { return dictionaryShown(); },
        [&] {
            form_->AthrTabbedNotebook->setCurrentIndex(0);
            const qsizetype logged = SharedTestServer().logText().size();
            form_->FragComboBox->setEditText(QStringLiteral("Пушкин 1799"));
            QTest::keyClick(form_->FragComboBox, Qt::Key_Return);
            for (const QString &line : SharedTestServer().logText().mid(logged).split(u'\n'))
                if (line.contains(QStringLiteral("K=")))
                    searched += line.section(QStringLiteral(" client="), 0, 0);
            EXPECT_TRUE(!msgbox::shown().isEmpty() &&
                        msgbox::shown().last().text == MessageTable().Message(154))
                << "the search was sent and found nothing";
            form_->CancelBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call_, nullptr), 2);
    EXPECT_TRUE(searched.contains(QStringLiteral("\"K=ПУШК"))) << searched.toStdString();
    EXPECT_TRUE(searched.contains(QStringLiteral("\"K=1799$\""))) << searched.toStdString();
}

} // namespace
