// The dictionary page of the value-choice window and the dictionary and
// tree-menu multi-choice pickers against the test server (VUZ: "DISCN=" holds
// the names of the disciplines).
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/MultiTreFormMy.h"
#include "entry/ui/MultiTrmFormMy.h"
#include "entry/ui/TBIFormMy.h"
#include "entry/ui/UpMnuFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "entry/ui/WsFormMy.h"
#include "main/ui/TermPagerAdapter.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "tests/entry/ModalDriver.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScrollBarMenu.h"
#include "tests/support/TitleRowLook.h"
#include "tests/support/Wheel.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class DictionPickers : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
        loadSampleMessages();
    }
    void TearDown() override {
        resetMessageTableForTest();
        TestServerWaitFormTest::TearDown();
    }

    void putFile(const std::string &name, const std::string &text) {
        TStringList lines, answer;
        lines.SetText(Utf8ToAnsiText(text));
        ASSERT_EQ(PutServerTextFile("10", "VUZ", name, lines, answer), 1);
        ClearServerFileCache();
    }
    // The two multi-choice pickers of VUZ: a two-row menu and the
    // disciplines' dictionary.
    void setUpTwoTickPickers(TMultiMnuFormMy &menu, TMultiTrmFormMy &terms) {
        putFile("ticks.mnu", "A\nПервый\nB\nВторой");
        menu.CurrentDatabase = [] { return std::string("VUZ"); };
        menu.InputParam = "ticks.mnu";
        terms.CurrentDatabase = [] { return std::string("VUZ"); };
        terms.KnownDatabase = [](const std::string &db) { return db == "VUZ"; };
        terms.MakeTermPager = MakeDictionTermPager();
        terms.InputParam = ",DISCN=";
    }
    // The value-choice window on the dictionary page of VUZ's disciplines;
    // without `fast` the page has its scroll bar rather than step buttons.
    static void showDisciplineTerms(TAdvEntryFormMy &choice, bool fast = true) {
        choice.CurrentDatabase = [] { return std::string("VUZ"); };
        choice.MakeTermPager = MakeDictionTermPager();
        if (!fast)
            choice.DictionFast = [] { return false; };
        choice.InputMode = 2;
        choice.ModeParameter = ",DISCN=,";
    }
};

TEST_F(DictionPickers, TheDictionPageGivesTheTermOrTheValueItsFormatMakes) {
    TAdvEntryFormMy choice;
    showDisciplineTerms(choice);
    QString second;
    actWhenReady(
        &choice, [&] { return !choice.TRMStringGrid->Cells(1, 2).isEmpty(); },
        [&] {
            EXPECT_TRUE(choice.TRMStringGrid->isVisible());
            EXPECT_TRUE(
                choice.grab().save(ScreenshotPath(QStringLiteral("value-choice-dictionary.png"))));
            second = choice.TRMStringGrid->Cells(1, 2);
            // Typing the second term's beginning brings it to the top.
            choice.KeyEdit->setText(second.left(4));
            choice.KeyEditChange(choice.KeyEdit->text());
            EXPECT_TRUE(choice.TRMStringGrid->Cells(1, 1).startsWith(second.left(4)));
            choice.TRMStringGrid->FocusCell(1, 1);
            second = choice.TRMStringGrid->Cells(1, 1);
            choice.OKBitBtnClick();
        });
    ASSERT_EQ(choice.exec(), QDialog::Accepted);
    EXPECT_EQ(utf8ToWide(choice.Value), second);
    EXPECT_EQ(choice.DictionDatabase(), "VUZ");

    // With a format part the value is what the format makes of the term's record.
    choice.ModeParameter = "vuz,DISCN=,v920";
    actWhenReady(
        &choice, [&] { return !choice.TRMStringGrid->Cells(1, 1).isEmpty(); },
        [&] { choice.OKBitBtnClick(); });
    ASSERT_EQ(choice.exec(), QDialog::Accepted);
    EXPECT_EQ(choice.Value, "DISC");
}

// The page's keys move the list as the main window's term lists move: Page
// Down on the last page brings the last row's term to the top.
TEST_F(DictionPickers, TheDictionPageKeysPageOnToTheLastTerm) {
    TAdvEntryFormMy choice;
    showDisciplineTerms(choice, false);
    TMyAdvStringGrid *grid = choice.TRMStringGrid;
    QString first, afterPageDown, lastTerm;
    actWhenReady(
        &choice, [&] { return !grid->Cells(1, grid->RowCount() - 1).isEmpty(); },
        [&] {
            // A key past every term shows the last term at the top; lines up
            // bring the page that ends with it.
            choice.KeyEdit->setText(QStringLiteral("ЯЯЯ"));
            choice.KeyEditChange(choice.KeyEdit->text());
            lastTerm = grid->Cells(1, 1);
            grid->FocusCell(1, 1);
            for (int r = 2; r < grid->RowCount(); ++r)
                QTest::keyClick(grid, Qt::Key_Up);
            first = grid->Cells(1, grid->RowCount() - 1);
            QTest::keyClick(grid, Qt::Key_PageDown);
            afterPageDown = grid->Cells(1, 1);
            choice.reject();
        });
    choice.exec();
    ASSERT_FALSE(lastTerm.isEmpty());
    EXPECT_EQ(first.toStdString(), lastTerm.toStdString());
    EXPECT_EQ(afterPageDown.toStdString(), lastTerm.toStdString());
}

// The multi-choice picker pages as the value-choice window does: Page Down
// on the page that ends with the last term brings that term to the top, with
// the scroll bar and with the step buttons alike.
TEST_F(DictionPickers, TheMultiChoicePickersKeysPageOnToTheLastTerm) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "step buttons" : "scroll bar");
        TMultiTrmFormMy picker;
        picker.CurrentDatabase = [] { return std::string("VUZ"); };
        picker.KnownDatabase = [](const std::string &db) { return db == "VUZ"; };
        picker.MakeTermPager = MakeDictionTermPager();
        picker.DictionFast = [fast] { return fast; };
        picker.InputParam = ",DISCN=";
        picker.resize(560, 300); // fewer rows than terms
        TMyAdvStringGrid *grid = picker.TRMStringGrid;
        QString bottom, afterPageDown, lastTerm;
        actWhenReady(
            &picker, [&] { return !grid->Cells(2, grid->RowCount() - 1).isEmpty(); },
            [&] {
                // A key past every term shows the last term at the top; lines
                // up bring the page that ends with it.
                picker.KeyEdit->setText(QStringLiteral("ЯЯЯ"));
                picker.KeyEditChange(picker.KeyEdit->text());
                lastTerm = grid->Cells(2, 1);
                grid->FocusCell(2, 1);
                for (int r = 2; r < grid->RowCount(); ++r)
                    QTest::keyClick(grid, Qt::Key_Up);
                bottom = grid->Cells(2, grid->RowCount() - 1);
                QTest::keyClick(grid, Qt::Key_PageDown);
                afterPageDown = grid->Cells(2, 1);
                picker.reject();
            });
        picker.exec();
        ASSERT_FALSE(lastTerm.isEmpty());
        EXPECT_EQ(bottom.toStdString(), lastTerm.toStdString());
        EXPECT_EQ(afterPageDown.toStdString(), lastTerm.toStdString());
    }
}

// The wheel over the dictionary page's scroll bar moves the terms a line a
// notch, as its arrows do.
TEST_F(DictionPickers, TheWheelOverTheScrollBarMovesTheTerms) {
    TAdvEntryFormMy choice;
    showDisciplineTerms(choice, false);
    TMyAdvStringGrid *grid = choice.TRMStringGrid;
    QString before, second, afterWheel, afterBack;
    actWhenReady(
        &choice, [&] { return !grid->Cells(1, grid->RowCount() - 1).isEmpty(); },
        [&] {
            before = grid->Cells(1, 1);
            second = grid->Cells(1, 2);
            TurnWheel(choice.TRMScrollBar, 1);
            afterWheel = grid->Cells(1, 1);
            TurnWheel(choice.TRMScrollBar, -1);
            afterBack = grid->Cells(1, 1);
            choice.reject();
        });
    choice.exec();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(afterWheel.toStdString(), second.toStdString());
    EXPECT_EQ(afterBack.toStdString(), before.toStdString());
}

// The scroll bar's own menu moves the list of the value-choice window's
// dictionary page and of the dictionary multi-choice picker.
TEST_F(DictionPickers, TheScrollBarsMenuMovesTheTerms) {
    TAdvEntryFormMy choice;
    showDisciplineTerms(choice, false);
    TMyAdvStringGrid *grid = choice.TRMStringGrid;
    bool checked = false;
    actWhenReady(
        &choice, [&] { return !grid->Cells(1, grid->RowCount() - 1).isEmpty(); },
        [&] {
            ExpectBarMenuMovesTheList(choice.TRMScrollBar, [grid] { return grid->Cells(1, 1); });
            checked = true;
            choice.reject();
        });
    choice.exec();
    EXPECT_TRUE(checked);

    TMultiTrmFormMy picker;
    picker.CurrentDatabase = [] { return std::string("VUZ"); };
    picker.KnownDatabase = [](const std::string &db) { return db == "VUZ"; };
    picker.MakeTermPager = MakeDictionTermPager();
    picker.DictionFast = [] { return false; };
    picker.InputParam = ",DISCN=";
    TMyAdvStringGrid *terms = picker.TRMStringGrid;
    checked = false;
    actWhenReady(
        &picker, [&] { return !terms->Cells(2, terms->RowCount() - 1).isEmpty(); },
        [&] {
            ExpectBarMenuMovesTheList(picker.TRMScrollBar, [terms] { return terms->Cells(2, 1); });
            checked = true;
            picker.reject();
        });
    picker.exec();
    EXPECT_TRUE(checked);
}

// With the step buttons (the scroll bar hidden), a click on the free panel
// between them pages the list: down below the panel's middle, up above it.
TEST_F(DictionPickers, AClickBetweenTheStepButtonsPages) {
    TAdvEntryFormMy choice;
    showDisciplineTerms(choice);
    choice.resize(520, 300); // fewer rows than terms
    TMyAdvStringGrid *grid = choice.TRMStringGrid;
    QString top, afterDown, afterUp;
    QWidget *hit = nullptr;
    actWhenReady(
        &choice, [&] { return !grid->Cells(1, grid->RowCount() - 1).isEmpty(); },
        [&] {
            QWidget *panel = choice.PanelTRMScrollBar;
            ASSERT_FALSE(choice.TRMScrollBar->isVisible());
            ASSERT_TRUE(choice.TRMNextButton->isVisible());
            const QPoint below(panel->width() / 2, panel->height() * 3 / 4);
            const QPoint above(panel->width() / 2, panel->height() / 4);
            hit = panel->childAt(below);
            top = grid->Cells(1, 1);
            QTest::mouseClick(panel, Qt::LeftButton, {}, below);
            afterDown = grid->Cells(1, 1);
            QTest::mouseClick(panel, Qt::LeftButton, {}, above);
            afterUp = grid->Cells(1, 1);
        });
    choice.exec();
    EXPECT_EQ(hit, nullptr) << "the click lands on the free panel";
    ASSERT_FALSE(top.isEmpty());
    EXPECT_NE(afterDown, top);
    EXPECT_EQ(afterUp, top);
}

TEST_F(DictionPickers, TickedTermsKeepTheirValuesAndJoinByTheFormat) {
    TMultiTrmFormMy picker;
    picker.CurrentDatabase = [] { return std::string("VUZ"); };
    picker.KnownDatabase = [](const std::string &db) { return db == "VUZ"; };
    picker.MakeTermPager = MakeDictionTermPager();
    picker.InputParam = ",DISCN=";
    picker.ResultFormat = "R; ";
    QStringList terms;
    actWhenReady(
        &picker, [&] { return !picker.TRMStringGrid->Cells(2, 3).isEmpty(); },
        [&] {
            EXPECT_EQ(picker.Database(), "VUZ") << "an empty database is the pane's";
            for (int row : {1, 2, 3}) {
                picker.ToggleRow(row);
                terms << picker.TRMStringGrid->Cells(2, row);
            }
            // Unticking the first keeps the others' values pointing at their terms.
            picker.ToggleRow(1);
            ASSERT_EQ(picker.ChosenTerms.Count(), 2);
            ASSERT_EQ(picker.SelectedValues.Count(), 2);
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(picker.SelectedValues.Objects(i), i);
                EXPECT_EQ(utf8ToWide(picker.ChosenTerms[i]), terms[i + 1]);
            }
            EXPECT_EQ(picker.TRMStringGrid->Cells(0, 1), QStringLiteral("0"));
            EXPECT_EQ(picker.TRMStringGrid->Cells(0, 2), QStringLiteral("1"));
            EXPECT_TRUE(
                picker.grab().save(ScreenshotPath(QStringLiteral("dictionary-multi-choice.png"))));
            picker.OKBitBtnClick();
        });
    ASSERT_EQ(picker.exec(), QDialog::Accepted);
    ASSERT_EQ(picker.SelectedValues.Count(), 1);
    EXPECT_EQ(utf8ToWide(picker.SelectedValues[0]), terms[1] + QStringLiteral("; ") + terms[2]);

    // A format turns each ticked term into the value its record gives.
    picker.ChosenTerms.Clear();
    picker.SelectedValues.Clear();
    picker.InputParam = "VUZ,DISCN=,v920";
    picker.ResultFormat = "D(|)";
    actWhenReady(
        &picker, [&] { return !picker.TRMStringGrid->Cells(2, 2).isEmpty(); },
        [&] {
            picker.OKBitBtnClick();
            EXPECT_TRUE(picker.isVisible()) << "OK with nothing ticked keeps the picker open";
            picker.ToggleRow(1);
            picker.ToggleRow(2);
            picker.OKBitBtnClick();
        });
    ASSERT_EQ(picker.exec(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedValues[0], "(DISC)(DISC)");

    // A database not in the list: the message and no choice.
    picker.SelectedValues.Clear();
    picker.InputParam = "NODB,X=";
    msgbox::resetForTest();
    QTimer::singleShot(3000, &picker, [&] { picker.reject(); });
    EXPECT_EQ(picker.exec(), QDialog::Rejected);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.endsWith(QStringLiteral(" - NODB")));
}

// A value the format makes of a ticked term keeps the letters that code page
// 1251 lacks: the picker gives it whole, joined by a result format in the
// interface code page, and shows it so in its list of chosen values; each
// form that opens the picker writes it into the record whole. So does a
// ticked term that is its own value, and unticking it unticks it.
TEST_F(DictionPickers, AFormattedValueReachesTheRecordWhole) {
    const std::string street = "Müller Straße";
    const std::string term = "MÜLLER PROBE";
    {
        TStringList record, answer;
        InitNewRecord(record);
        AddField(record, 3, -1, "^AZZMüller probe");
        AddField(record, 7, -1, street);
        ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, answer), 1);
    }
    const std::string dictionary = "VUZ,DISCN=ZZ,v7";
    const std::string joinedBy = "Dул. |";
    // One column, ^A, ticked from that dictionary.
    putFile("Street.wss", "1\nA\nУлица\n0\n0\n2\n" + dictionary + "\n\n\n\n" + joinedBy);
    TMultiTrmFormMy picker;
    picker.CurrentDatabase = [] { return std::string("VUZ"); };
    picker.KnownDatabase = [](const std::string &db) { return db == "VUZ"; };
    picker.MakeTermPager = MakeDictionTermPager();
    TAdvEntryFormMy choice;
    MultiTrmFormMy = &picker;
    AdvEntryFormMy = &choice;
    const auto restore = qScopeGuard([] {
        MultiTrmFormMy = nullptr;
        AdvEntryFormMy = nullptr;
    });
    // Once the picker shows the probe's term: it is ticked and taken.
    const auto tickProbe = [&](std::function<void()> beforeOk = {}) {
        actWhenReady(
            &picker,
            [&] { return picker.TRMStringGrid->Cells(2, 1).endsWith(QStringLiteral("PROBE")); },
            [&, beforeOk] {
                picker.ToggleRow(1);
                if (beforeOk)
                    beforeOk();
                picker.OKBitBtnClick();
            });
    };
    const auto field7 = [](const TStringList &record) {
        return GetFieldValue(record, FindFieldOccurrence(record, 7, 1), "");
    };

    // The table input over field 7: the picker opened by its tool or by F3.
    const auto tableInput = [&](bool byF3) {
        return [&, byF3] {
            TStringList record;
            InitNewRecord(record);
            TTBIFormMy form;
            form.InputParam = "Street.wss";
            form.FieldTag = 7;
            form.RecordList = &record;
            form.DatabaseName = "VUZ";
            actWhenReady(
                &form, [&] { return form.TBIVarEdit->isVisible(); },
                [&] {
                    tickProbe();
                    if (byF3)
                        QTest::keyClick(form.TBIVarEdit, Qt::Key_F3);
                    else
                        form.TBIVarBitBtnClick();
                    form.OKBitBtnClick();
                });
            form.exec();
            return field7(record);
        };
    };

    struct Case {
        const char *caller;
        std::function<std::string()> run;
        std::string reached;
    };
    const std::vector<Case> cases = {
        {"the picker",
         [&] {
             picker.ChosenTerms.Clear();
             picker.SelectedValues.Clear();
             picker.InputParam = dictionary;
             picker.ResultFormat = Utf8ToAnsiText(joinedBy);
             QString listed;
             tickProbe([&] {
                 actWhenReady(
                     picker.SelectForm,
                     [&] { return picker.SelectForm->TRMSelectListBox->count() == 1; },
                     [&] { listed = picker.SelectForm->TRMSelectListBox->item(0)->text(); });
                 picker.SelectedBitBtnClick();
             });
             const bool taken = picker.exec() == QDialog::Accepted;
             EXPECT_EQ(listed, utf8ToWide(street)) << "the list of chosen values";
             return taken && picker.SelectedValues.Count() == 1 ? picker.SelectedValues[0]
                                                                : std::string();
         },
         "ул. " + street},
        {"the picker without a format",
         [&] {
             picker.ChosenTerms.Clear();
             picker.SelectedValues.Clear();
             picker.InputParam = "VUZ,DISCN=ZZ";
             picker.ResultFormat.clear();
             QString ticks;
             tickProbe([&] {
                 TMyAdvStringGrid *grid = picker.TRMStringGrid;
                 ticks += grid->Cells(0, 1);
                 picker.ToggleRow(1);
                 ticks += grid->Cells(0, 1) + QString::number(picker.ChosenTerms.Count());
                 picker.ToggleRow(1);
                 ticks += grid->Cells(0, 1);
             });
             const bool taken = picker.exec() == QDialog::Accepted;
             EXPECT_EQ(ticks, QStringLiteral("1001")) << "ticked, unticked, ticked again";
             EXPECT_EQ(picker.ChosenTerms.Count(), 1);
             return taken && picker.SelectedValues.Count() == 1 ? picker.SelectedValues[0]
                                                                : std::string();
         },
         term},
        {"the one-page dialog",
         [&] {
             TStringList record, pane;
             InitNewRecord(record);
             TStringList ws;
             ws.AddObject("1", 2);
             ws.Append("0");
             const std::string line[] = {"7",        "Улица", "0", "0", "2",
                                         dictionary, "",      "",  "",  joinedBy};
             for (const std::string &entry : line)
                 ws.Append(Utf8ToAnsiText(entry));
             TWsFormMy form;
             form.WorksheetLines = &ws;
             form.RecordList = &record;
             form.PaneRecordList = &pane;
             form.DatabaseName = "VUZ";
             actWhenReady(
                 &form, [&] { return form.WSDefaultStringGrid->RowCount() == 2; },
                 [&] {
                     form.WSDefaultStringGrid->FocusCell(2, 1);
                     tickProbe();
                     form.WSVarBitBtn0Click();
                     form.OKBitBtnClick();
                 });
             form.exec();
             return field7(record);
         },
         "ул. " + street},
        {"the table input's tool", tableInput(false), "^Aул. " + street},
        {"the table input's F3", tableInput(true), "^A" + street},
        {"the subfield editor",
         [&] {
             TStringList record;
             InitNewRecord(record);
             AddField(record, 7, -1, "^Aold");
             TWSSFormMy form;
             form.WorksheetName = "Street.wss";
             form.DatabaseName = "VUZ";
             form.RecordList = &record;
             form.FieldTag = 7;
             form.Occurrence = 1;
             form.ClearValues();
             form.PrepareSubfields();
             actWhenReady(
                 &form, [&] { return form.WSSVarEdit->isVisible(); },
                 [&] {
                     tickProbe();
                     form.WSSVarBitBtnClick();
                     form.OKBitBtnClick();
                 });
             form.exec();
             return field7(record);
         },
         "^Aул. " + street},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.run(), c.reached) << c.caller;
}

// Whether the tick cell of the row looks as its text "0" or "1" would.
bool tickShownAsText(TMyAdvStringGrid *grid, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    const QImage shown = grid->viewport()->grab(cell).toImage();
    QAbstractItemDelegate *own = grid->itemDelegateForColumn(0);
    QStyledItemDelegate plain;
    grid->setItemDelegateForColumn(0, &plain);
    const QImage text = grid->viewport()->grab(cell).toImage();
    grid->setItemDelegateForColumn(0, own);
    return shown == text;
}

// Both multi-choice pickers draw their ticks as tick boxes, not as "0" and "1".
TEST_F(DictionPickers, TicksAreDrawnAsTickBoxes) {
    TMultiMnuFormMy menu;
    TMultiTrmFormMy terms;
    setUpTwoTickPickers(menu, terms);
    menu.show();
    terms.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return menu.MNUStringGrid->Cells(1, 2) == QStringLiteral("B") &&
               !terms.TRMStringGrid->Cells(2, 2).isEmpty();
    }));
    menu.ToggleRow(1);
    terms.ToggleRow(1);
    for (TMyAdvStringGrid *grid : {menu.MNUStringGrid, terms.TRMStringGrid}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_EQ(grid->Cells(0, 1), QStringLiteral("1"));
        ASSERT_EQ(grid->Cells(0, 2), QStringLiteral("0"));
        EXPECT_FALSE(tickShownAsText(grid, 1));
        EXPECT_FALSE(tickShownAsText(grid, 2));
    }
    // The dictionary picker's tick column is titled by a picture.
    EXPECT_TRUE(DrawnOnBackground(TitleCellImage(terms.TRMStringGrid, 0)));
    EXPECT_TRUE(menu.grab().save(ScreenshotPath(QStringLiteral("menu-multi-choice.png"))));
}

// The menu picker's explanation column is as wide as its widest text, so that
// a long one scrolls sideways rather than being cut, or takes the rest of the
// grid, also as the window is sized.
TEST_F(DictionPickers, TheMenuPickersExplanationColumnFitsItsTexts) {
    const QString longText(200, QLatin1Char('W'));
    putFile("long.mnu", "A\n" + longText.toStdString() + "\nB\nВторой");
    putFile("short.mnu", "A\nПервый");
    TMultiMnuFormMy menu;
    menu.CurrentDatabase = [] { return std::string("VUZ"); };
    TMyAdvStringGrid *grid = menu.MNUStringGrid;
    const auto filled = [grid] {
        int width = 0;
        for (int c = 0; c < grid->ColCount(); ++c)
            width += grid->columnWidth(c);
        return width == grid->viewport()->width();
    };
    for (const bool longMenu : {true, false}) {
        SCOPED_TRACE(longMenu ? "long" : "short");
        menu.InputParam = longMenu ? "long.mnu" : "short.mnu";
        const QString first = longMenu ? longText : QStringLiteral("Первый");
        actWhenReady(
            &menu, [&] { return grid->Cells(2, 1) == first; },
            [&] {
                if (longMenu) {
                    EXPECT_GT(grid->columnWidth(2),
                              QFontMetrics(grid->font()).horizontalAdvance(longText) + 2);
                    EXPECT_TRUE(QTest::qWaitFor([&] {
                        return grid->horizontalScrollBar()->maximum() > 0;
                    })) << "a long text scrolls sideways";
                    EXPECT_TRUE(menu.grab().save(
                        ScreenshotPath(QStringLiteral("menu-multi-choice-long-text.png"))));
                } else {
                    EXPECT_TRUE(filled());
                    menu.resize(menu.width() + 200, menu.height());
                    EXPECT_TRUE(QTest::qWaitFor(filled));
                }
            });
        menu.exec();
    }
}

// Only the left button's double click acts: it ticks a row of both
// multi-choice pickers and opens the chosen menu from the menu of menus.
TEST_F(DictionPickers, OnlyTheLeftDoubleClickTicksOrOpensAMenu) {
    TMultiMnuFormMy menu;
    TMultiTrmFormMy terms;
    setUpTwoTickPickers(menu, terms);
    // Two menus in the list, so that none opens by itself; the menu opened
    // is closed at once and counted.
    QTemporaryDir folder;
    const QString list = folder.filePath(QStringLiteral("UpMnu.mnu"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            WideToAnsi(QStringLiteral("ticks.mnu\r\nОтметки\r\nticks.mnu\r\nЕщё\r\n")).c_str());
    }
    TUpMnuFormMy menus(WideToAnsi(list));
    TAdvEntryFormMy choice;
    choice.CurrentDatabase = [] { return std::string("VUZ"); };
    AdvEntryFormMy = &choice;
    const auto forget = qScopeGuard([] { AdvEntryFormMy = nullptr; });
    int opened = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (choice.isVisible()) {
            ++opened;
            choice.reject();
        }
    });
    closer.start();
    menu.show();
    terms.show();
    menus.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return menu.MNUStringGrid->Cells(1, 2) == QStringLiteral("B") &&
               !terms.TRMStringGrid->Cells(2, 2).isEmpty();
    }));
    struct Case {
        const char *window;
        TMyAdvStringGrid *grid;
        QModelIndex cell;
        std::function<QString()> state;
    };
    const Case cases[] = {
        {"menu multi-choice", menu.MNUStringGrid, menu.MNUStringGrid->model()->index(1, 1),
         [&] { return menu.MNUStringGrid->Cells(0, 1); }},
        {"dictionary multi-choice", terms.TRMStringGrid, terms.TRMStringGrid->model()->index(1, 2),
         [&] { return terms.TRMStringGrid->Cells(0, 1); }},
        // On the tick column too a double click toggles the row once.
        {"menu multi-choice, tick column", menu.MNUStringGrid,
         menu.MNUStringGrid->model()->index(2, 0), [&] { return menu.MNUStringGrid->Cells(0, 2); }},
        {"dictionary multi-choice, tick column", terms.TRMStringGrid,
         terms.TRMStringGrid->model()->index(2, 0),
         [&] { return terms.TRMStringGrid->Cells(0, 2); }},
        {"menu of menus", menus.UpMnuStringGrid, menus.UpMnuStringGrid->model()->index(0, 1),
         [&] { return QString::number(opened); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const QString before = c.state();
        for (const Qt::MouseButton button : kNotLeftButtons) {
            DoubleClickItem(c.grid, c.cell, button);
            EXPECT_EQ(c.state(), before) << button;
        }
        DoubleClickItem(c.grid, c.cell, Qt::LeftButton);
        EXPECT_NE(c.state(), before);
    }
}

// The menu of menus moves its row, the one OK opens, only on a left press: a
// typed letter looks no menu up, and Enter opens the menu pressed last.
TEST_F(DictionPickers, TheMenuOfMenusRowMovesOnlyOnALeftPress) {
    QTemporaryDir folder;
    const QString list = folder.filePath(QStringLiteral("UpMnu.mnu"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            WideToAnsi(QStringLiteral("ticks.mnu\r\nОтметки\r\nticks.mnu\r\nЕщё\r\n")).c_str());
    }
    TUpMnuFormMy menus(WideToAnsi(list));
    menus.show();
    TMyAdvStringGrid *grid = menus.UpMnuStringGrid;
    ASSERT_EQ(grid->RowCount(), 2);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    const QPoint second = grid->visualRect(grid->model()->index(1, 1)).center();
    for (const Qt::MouseButton button : kNotLeftButtons) {
        QTest::mouseClick(grid->viewport(), button, {}, second);
        EXPECT_EQ(grid->currentRow(), 0) << button;
    }
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(grid->currentRow(), 1);

    // The first title's letter as the keyboard gives it (Cyrillic, so sent
    // with its text: QTest's key clicks take Latin-1 letters only).
    grid->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, grid->Cells(1, 0).left(1));
    QApplication::sendEvent(grid, &letter);
    EXPECT_EQ(grid->currentRow(), 1) << "a typed letter";
    // Enter opens the menu the left press chose; the value-choice window it
    // shows is closed at once.
    TAdvEntryFormMy choice;
    choice.CurrentDatabase = [] { return std::string("VUZ"); };
    AdvEntryFormMy = &choice;
    const auto forget = qScopeGuard([] { AdvEntryFormMy = nullptr; });
    QString opened;
    actWhenReady(&choice, [] { return true; }, [&] { opened = choice.windowTitle(); });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(opened, QStringLiteral("Ещё"));
}

// Only the left button's double click chooses in the value-choice window: a
// menu row, a term or a tree leaf, closing the window with OK. The other
// buttons' double clicks leave it open and the value as it was.
TEST_F(DictionPickers, OnlyTheLeftDoubleClickChoosesAValue) {
    putFile("fo.mnu", "О\nОчная\nЗ\nЗаочная");
    putFile("kaf.tre", "Факультет\n\t01 - Кафедра алгебры\n\t02 - Кафедра физики");
    TAdvEntryFormMy choice;
    showDisciplineTerms(choice);
    struct Case {
        const char *page;
        int mode;
        const char *parameter;
        QAbstractItemView *view;
        // The item double clicked once the page is filled (invalid before).
        std::function<QModelIndex()> item;
        // The value it gives; none: the item's text.
        const char *value;
    };
    const Case cases[] = {
        {"menu", 1, "fo.mnu", choice.MNUStringGrid,
         [&] {
             TMyAdvStringGrid *grid = choice.MNUStringGrid;
             return grid->Cells(0, 2) == QStringLiteral("З") ? grid->model()->index(2, 1)
                                                             : QModelIndex();
         },
         "З"},
        {"dictionary", 2, ",DISCN=,", choice.TRMStringGrid,
         [&] {
             TMyAdvStringGrid *grid = choice.TRMStringGrid;
             return grid->Cells(1, 2).isEmpty() ? QModelIndex() : grid->model()->index(2, 1);
         },
         nullptr},
        {"tree", 6, "kaf.tre\\db\\ -", choice.AdvTreeView,
         [&] {
             QTreeWidgetItem *root = choice.AdvTreeView->topLevelItem(0);
             if (!root || root->childCount() != 2)
                 return QModelIndex();
             root->setExpanded(true);
             const QAbstractItemModel *model = choice.AdvTreeView->model();
             return model->index(1, 0, model->index(0, 0));
         },
         "02"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        choice.InputMode = c.mode;
        choice.ModeParameter = c.parameter;
        choice.Value = "О";
        QString chosen;
        actWhenReady(
            &choice, [&] { return c.item().isValid(); },
            [&] {
                const QModelIndex item = c.item();
                chosen = c.value ? QString::fromUtf8(c.value) : item.data().toString();
                for (const Qt::MouseButton button : kNotLeftButtons) {
                    DoubleClickItem(c.view, item, button);
                    EXPECT_TRUE(choice.isVisible()) << button;
                    EXPECT_EQ(choice.Value, "О") << button;
                }
                DoubleClickItem(c.view, item, Qt::LeftButton);
            });
        EXPECT_EQ(choice.exec(), QDialog::Accepted);
        EXPECT_EQ(utf8ToWide(choice.Value), chosen);
    }
}

// The multi-choice pickers' current row is the one the user chose with the
// left button or the moving keys: typed letters look no row up (the key
// search is KeyEdit's) and other buttons' presses move nothing, so Insert
// ticks the chosen row.
TEST_F(DictionPickers, TheMultiChoicePickersRowMovesOnlyOnALeftPressAndInsertTicksIt) {
    putFile("three.mnu", "A\nПервый\nB\nВторой\nC\nТретий");
    TMultiMnuFormMy menu;
    menu.CurrentDatabase = [] { return std::string("VUZ"); };
    menu.InputParam = "three.mnu";
    TMultiTrmFormMy terms;
    terms.CurrentDatabase = [] { return std::string("VUZ"); };
    terms.KnownDatabase = [](const std::string &db) { return db == "VUZ"; };
    terms.MakeTermPager = MakeDictionTermPager();
    terms.InputParam = ",DISCN=";
    menu.show();
    terms.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return menu.MNUStringGrid->Cells(1, 3) == "C" &&
               !terms.TRMStringGrid->Cells(2, 4).isEmpty();
    }));
    // The dictionary's first row whose term begins with another letter than
    // the first row's: the row a typed letter would look up.
    TMyAdvStringGrid *termGrid = terms.TRMStringGrid;
    int otherLetter = 2;
    while (otherLetter < termGrid->RowCount() - 1 &&
           termGrid->Cells(2, otherLetter).left(1) == termGrid->Cells(2, 1).left(1))
        ++otherLetter;
    ASSERT_FALSE(termGrid->Cells(2, otherLetter).isEmpty());
    struct Window {
        const char *name;
        TMyAdvStringGrid *grid;
        // The column of the value Insert takes, which typed letters would search.
        int valueColumn;
        // The row the user's actions aim at.
        int target;
        TStringList *values;
        // The values' text: the menu's codes 8-bit, the dictionary's UTF-8.
        std::string (*valueOf)(const QString &);
    };
    const Window windows[] = {
        {"menu multi-choice", menu.MNUStringGrid, 1, 3, &menu.SelectedValues, WideToAnsi},
        {"dictionary multi-choice", termGrid, 2, otherLetter, &terms.SelectedValues, wideToUtf8},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        TMyAdvStringGrid *grid = w.grid;
        const QPoint target =
            grid->visualRect(grid->model()->index(w.target, w.valueColumn)).center();
        const QPoint targetTick = grid->visualRect(grid->model()->index(w.target, 0)).center();
        struct Case {
            const char *what;
            std::function<void()> act;
        };
        const Case cases[] = {
            {"a typed letter",
             [&] {
                 // The letter as the keyboard gives it, Cyrillic too.
                 const QString letter = grid->Cells(w.valueColumn, w.target).left(1);
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
                 QApplication::sendEvent(grid, &press);
             }},
            {"a right press",
             [&] { QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, target); }},
            {"a middle press",
             [&] { QTest::mouseClick(grid->viewport(), Qt::MiddleButton, {}, target); }},
            {"a right press on the tick",
             [&] { QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, targetTick); }},
            {"a middle double click",
             [&] { DoubleClickAt(grid->viewport(), target, Qt::MiddleButton); }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            grid->FocusCell(w.valueColumn, 1);
            c.act();
            EXPECT_EQ(grid->Row(), 1);
            EXPECT_EQ(w.values->Count(), 0);
            EXPECT_EQ(grid->Cells(0, w.target), QStringLiteral("0"));
        }
        const std::string first = w.valueOf(grid->Cells(w.valueColumn, 1));
        const std::string chosen = w.valueOf(grid->Cells(w.valueColumn, w.target));
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(w.values->Text(), first + "\r\n");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, target);
        EXPECT_EQ(grid->Row(), w.target);
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(w.values->Text(), first + "\r\n" + chosen + "\r\n");
    }
    menu.hide();
    terms.hide();
}

// The value-choice window's lists and tree move to another row only on a left
// press or a moving key: a letter typed in a list looks no row up (the key
// field searches) and other buttons' presses move nothing, so OK takes the
// row that was current.
TEST_F(DictionPickers, TheChoiceListsRowMovesOnlyOnALeftPress) {
    putFile("fo.mnu", "О\nОчная\nЗ\nЗаочная");
    putFile("fac.tre", "Гуманитарный\nФизико-математический\nЮридический");
    TAdvEntryFormMy choice;
    showDisciplineTerms(choice);
    QTreeWidget *tree = choice.AdvTreeView;
    struct Case {
        const char *page;
        int mode;
        const char *parameter;
        QAbstractItemView *view;
        // The n-th item (0 the first) and the text OK gives for it.
        std::function<QModelIndex(int)> item;
        std::function<QString(int)> value;
        // A grid looks no row up by a typed letter; the tree keeps its own
        // type-ahead.
        bool letterMovesNothing;
    };
    TMyAdvStringGrid *menu = choice.MNUStringGrid, *terms = choice.TRMStringGrid;
    const Case cases[] = {
        {"menu", 1, "fo.mnu", menu, [menu](int n) { return menu->model()->index(n + 1, 1); },
         [menu](int n) { return menu->Cells(0, n + 1); }, true},
        {"dictionary", 2, ",DISCN=,", terms,
         [terms](int n) { return terms->model()->index(n + 1, 1); },
         [terms](int n) { return terms->Cells(1, n + 1); }, true},
        {"tree", 6, "fac.tre", tree, [tree](int n) { return tree->model()->index(n, 0); },
         [tree](int n) { return tree->topLevelItem(n)->text(0); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        choice.InputMode = c.mode;
        choice.ModeParameter = c.parameter;
        choice.Value.clear();
        QString first;
        actWhenReady(
            &choice,
            [&] { return c.item(1).isValid() && !c.item(1).data().toString().isEmpty(); },
            [&] {
                first = c.value(0);
                const QPoint second = c.view->visualRect(c.item(1)).center();
                std::vector<std::function<void()>> moves = {
                    [&] { QTest::mouseClick(c.view->viewport(), Qt::RightButton, {}, second); },
                    [&] { QTest::mouseClick(c.view->viewport(), Qt::MiddleButton, {}, second); },
                };
                if (c.letterMovesNothing)
                    moves.push_back([&] {
                        // The letter as the keyboard gives it, Cyrillic too.
                        const QString letter = c.item(1).data().toString().left(1);
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
                        QApplication::sendEvent(c.view, &press);
                    });
                for (const auto &move : moves) {
                    c.view->setCurrentIndex(c.item(0));
                    move();
                    EXPECT_EQ(c.view->currentIndex().row(), c.item(0).row());
                }
                choice.OKBitBtnClick();
            });
        EXPECT_EQ(choice.exec(), QDialog::Accepted);
        EXPECT_EQ(utf8ToWide(choice.Value), first);
    }
}

// The list of ticked codes removes every selected code at once, unticking its row.
TEST_F(DictionPickers, TheTickedCodesListRemovesEverySelectedCode) {
    putFile("three.mnu", "A\nПервый\nB\nВторой\nC\nТретий");
    TMultiMnuFormMy menu;
    menu.CurrentDatabase = [] { return std::string("VUZ"); };
    menu.InputParam = "three.mnu";
    menu.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.MNUStringGrid->Cells(1, 3) == "C"; }));
    for (int row : {1, 2, 3})
        menu.ToggleRow(row);
    menu.SelectForm->Fill(menu.SelectedValues);
    menu.SelectForm->MNUSelectListBox->item(0)->setSelected(true);
    menu.SelectForm->MNUSelectListBox->item(2)->setSelected(true);
    menu.SelectForm->DeleteBitBtn->click();
    ASSERT_EQ(menu.SelectedValues.Count(), 1);
    EXPECT_EQ(menu.SelectedValues[0], "B");
    EXPECT_EQ(menu.MNUStringGrid->Cells(0, 1), QStringLiteral("0"));
    EXPECT_EQ(menu.MNUStringGrid->Cells(0, 2), QStringLiteral("1"));
    EXPECT_EQ(menu.MNUStringGrid->Cells(0, 3), QStringLiteral("0"));
    EXPECT_EQ(menu.SelectForm->MNUSelectListBox->count(), 1);
    EXPECT_TRUE(menu.SelectedBitBtn->text().endsWith(QStringLiteral("(1)")));
}

// A menu holding a code twice: the ticked codes list removes one value per
// deleted line and unticks one row for it, so the ticks match the values kept.
TEST_F(DictionPickers, TheTickedCodesListUnticksOneRowPerDeletedEqualCode) {
    putFile("dup.mnu", "A\nПервый\nA\nВторой\nB\nТретий");
    TMultiMnuFormMy menu;
    menu.CurrentDatabase = [] { return std::string("VUZ"); };
    menu.InputParam = "dup.mnu";
    menu.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.MNUStringGrid->Cells(1, 3) == "B"; }));
    const auto ticks = [&] {
        std::string t;
        for (int row : {1, 2, 3})
            t += menu.MNUStringGrid->Cells(0, row).toStdString();
        return t;
    };
    const auto deleteListItems = [&](std::initializer_list<int> items) {
        menu.SelectForm->Fill(menu.SelectedValues);
        for (int i : items)
            menu.SelectForm->MNUSelectListBox->item(i)->setSelected(true);
        menu.SelectForm->DeleteBitBtn->click();
    };
    for (int row : {1, 2, 3})
        menu.ToggleRow(row);
    deleteListItems({0});
    EXPECT_EQ(menu.SelectedValues.Text(), "A\r\nB\r\n");
    EXPECT_EQ(ticks(), "011");
    EXPECT_TRUE(menu.SelectedBitBtn->text().endsWith(QStringLiteral("(2)")));
    // Ticking the freed row again gives the code twice, not three times.
    menu.ToggleRow(1);
    EXPECT_EQ(menu.SelectedValues.Text(), "A\r\nB\r\nA\r\n");
    EXPECT_EQ(ticks(), "111");
    // Both equal lines at once untick both rows.
    deleteListItems({0, 2});
    EXPECT_EQ(menu.SelectedValues.Text(), "B\r\n");
    EXPECT_EQ(ticks(), "001");
    EXPECT_EQ(menu.SelectForm->MNUSelectListBox->count(), 1);
    menu.hide();
}

// The chosen-values lists change their selection with the left button only:
// a right or middle press or double click on another value keeps the values
// the user selected, and Delete removes those.
TEST_F(DictionPickers, TheChosenValuesListsSelectionMovesOnlyOnALeftPress) {
    TStringList values;
    values.SetText("A\nB\nC");
    QStringList removed;
    TMultiMNUSelectFormMy codes;
    codes.OnDelete = [&](const std::string &code) { removed << AnsiToWide(code); };
    TMultiTRMSelectFormMy terms;
    terms.OnDelete = [&](const std::vector<int> &indices) {
        for (int i : indices)
            removed << terms.TRMSelectListBox->item(i)->text();
    };
    struct Case {
        const char *window;
        QDialog *form;
        QListWidget *list;
        QPushButton *remove;
        std::function<void()> fill;
    };
    const Case cases[] = {
        {"menu multi-choice", &codes, codes.MNUSelectListBox, codes.DeleteBitBtn,
         [&] { codes.Fill(values); }},
        {"dictionary multi-choice", &terms, terms.TRMSelectListBox, terms.DeleteBitBtn,
         [&] { terms.Fill(values); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        c.fill();
        c.form->show();
        QListWidget *list = c.list;
        QWidget *viewport = list->viewport();
        const auto at = [&](int i) { return list->visualItemRect(list->item(i)).center(); };
        const auto selected = [&] {
            QStringList texts;
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->isSelected())
                    texts << list->item(i)->text();
            return texts.join(QLatin1Char(' ')).toStdString();
        };
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at(0));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(2));
        ASSERT_EQ(selected(), "A C");
        for (const Qt::MouseButton button : kNotLeftButtons) {
            QTest::mouseClick(viewport, button, {}, at(1));
            EXPECT_EQ(selected(), "A C") << button;
            DoubleClickAt(viewport, at(1), button);
            EXPECT_EQ(selected(), "A C") << button;
        }
        removed.clear();
        c.remove->click();
        EXPECT_EQ(removed.join(QLatin1Char(' ')).toStdString(), "A C");
        c.form->hide();
    }
}

// The lists of the chosen values have OK and Delete but no Cancel button:
// Esc, in the list or on a button, leaves them open; OK closes them. Neither
// button is the default: Enter in the list clicks none, Enter on a focused OK
// clicks it.
TEST_F(DictionPickers, TheChosenValuesListsStayOpenOnEscapeAndOnEnterInTheList) {
    TMultiMNUSelectFormMy codes;
    TMultiTRMSelectFormMy terms;
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
        Qt::Key key;
        bool staysOpen;
        QPushButton *ok;
    } cases[] = {
        {"ticked codes, list", &codes, codes.MNUSelectListBox, Qt::Key_Escape, true,
         codes.OKBitBtn},
        {"ticked codes, Delete", &codes, codes.DeleteBitBtn, Qt::Key_Escape, true, codes.OKBitBtn},
        {"ticked codes, list, Enter", &codes, codes.MNUSelectListBox, Qt::Key_Return, true,
         codes.OKBitBtn},
        {"ticked codes, OK, Enter", &codes, codes.OKBitBtn, Qt::Key_Return, false, codes.OKBitBtn},
        {"ticked terms, list", &terms, terms.TRMSelectListBox, Qt::Key_Escape, true,
         terms.OKBitBtn},
        {"ticked terms, window", &terms, &terms, Qt::Key_Escape, true, terms.OKBitBtn},
        {"ticked terms, list, Enter", &terms, terms.TRMSelectListBox, Qt::Key_Return, true,
         terms.OKBitBtn},
        {"ticked terms, OK, Enter", &terms, terms.OKBitBtn, Qt::Key_Return, false, terms.OKBitBtn},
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

TEST_F(DictionPickers, TickedTreeNodesAreCutAtTheDelimiterAndJoined) {
    putFile("Kinds.tre", "A: первый\n\tAA: внутри\nB: второй\n: пустой\n");
    TMultiTreFormMy picker;
    picker.DatabaseName = "VUZ";
    picker.InputParam = "Kinds.tre\\\\: ";
    picker.ResultFormat = "R,";
    actWhenReady(
        &picker, [&] { return picker.TreeView->topLevelItemCount() == 3; },
        [&] {
            QTreeWidgetItem *a = picker.TreeView->topLevelItem(0);
            picker.ToggleNode(a);
            EXPECT_EQ(a->child(0)->checkState(0), Qt::Unchecked) << "children stay unticked";
            picker.ToggleNode(picker.TreeView->topLevelItem(2));
            picker.ToggleNode(picker.TreeView->topLevelItem(1));
            picker.ToggleNode(picker.TreeView->topLevelItem(2));
            picker.ToggleNode(picker.TreeView->topLevelItem(2));
            a->setExpanded(true);
            EXPECT_TRUE(
                picker.grab().save(ScreenshotPath(QStringLiteral("tree-multi-choice.png"))));
            picker.OKBitBtnClick();
        });
    ASSERT_EQ(picker.exec(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedValues[0], "A,B,")
        << "a node beginning with the delimiter gives nothing";

    // A depth jump stops the loading with the tree error.
    putFile("Bad.tre", "A\n\t\tdeep\n");
    picker.SelectedValues.Clear();
    picker.InputParam = "Bad.tre";
    msgbox::resetForTest();
    actWhenReady(
        &picker, [&] { return picker.TreeView->topLevelItemCount() == 1; }, [] {});
    EXPECT_EQ(picker.exec(), QDialog::Rejected);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.startsWith(QStringLiteral("Invalid level")));
}

// A press of any mouse button on a node's tick box toggles the node once: at
// the press, not again at the release; a double click is two presses.
TEST_F(DictionPickers, APressOfAnyButtonOnATreeNodesTickBoxTogglesIt) {
    putFile("Press.tre", "A\n\tAA\nB\n");
    TMultiTreFormMy picker;
    picker.DatabaseName = "VUZ";
    picker.InputParam = "Press.tre";
    picker.show();
    QTreeWidget *tree = picker.TreeView;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 2; }));
    QTreeWidgetItem *a = tree->topLevelItem(0), *b = tree->topLevelItem(1);
    const auto boxOf = [&](QTreeWidgetItem *item) {
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = tree->visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return tree->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree)
            .center();
    };
    QWidget *viewport = tree->viewport();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        for (Qt::CheckState want : {Qt::Checked, Qt::Unchecked}) {
            QTest::mousePress(viewport, button, {}, boxOf(b));
            EXPECT_EQ(b->checkState(0), want) << "at the press";
            QTest::mouseRelease(viewport, button, {}, boxOf(b));
            EXPECT_EQ(b->checkState(0), want) << "after the release";
            EXPECT_EQ(picker.SelectedValues.Text(), want == Qt::Checked ? "B\r\n" : "");
        }
        QTest::mouseClick(viewport, button, {}, boxOf(a));
        EXPECT_EQ(a->checkState(0), Qt::Checked) << "the double click's first press";
        QTest::mouseDClick(viewport, button, {}, boxOf(a));
        EXPECT_EQ(a->checkState(0), Qt::Unchecked) << "its second press";
        QTest::mouseRelease(viewport, button, {}, boxOf(a));
        EXPECT_EQ(a->checkState(0), Qt::Unchecked);
        EXPECT_EQ(picker.SelectedValues.Text(), "");
        EXPECT_FALSE(a->isExpanded());
    }
    // A press on the node's text, beside its box, only selects the node.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, tree->visualItemRect(b).center());
    EXPECT_EQ(tree->currentItem(), b);
    EXPECT_EQ(b->checkState(0), Qt::Unchecked);
    picker.hide();
}

// Only the left button makes a node the selected one, which Insert ticks: a
// right or middle press or double click on a node's text moves nothing and
// expands nothing (a press on a tick box toggles with any button, above).
TEST_F(DictionPickers, OnlyTheLeftButtonSelectsTheTreeNodeInsertTicks) {
    putFile("Select.tre", "A\n\tAA\nB\n");
    TMultiTreFormMy picker;
    picker.DatabaseName = "VUZ";
    picker.InputParam = "Select.tre";
    picker.show();
    QTreeWidget *tree = picker.TreeView;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 2; }));
    QTreeWidgetItem *a = tree->topLevelItem(0), *b = tree->topLevelItem(1);
    ASSERT_EQ(tree->currentItem(), a);
    QWidget *viewport = tree->viewport();
    const QPoint bText = tree->visualItemRect(b).center();
    for (const Qt::MouseButton button : kNotLeftButtons) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        QTest::mouseClick(viewport, button, {}, bText);
        EXPECT_EQ(tree->currentItem(), a);
        DoubleClickAt(viewport, bText, button);
        EXPECT_EQ(tree->currentItem(), a);
        DoubleClickAt(viewport, tree->visualItemRect(a).center(), button);
        EXPECT_FALSE(a->isExpanded());
    }
    QTest::keyClick(tree, Qt::Key_Insert);
    EXPECT_EQ(picker.SelectedValues.Text(), "A\r\n");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, bText);
    EXPECT_EQ(tree->currentItem(), b);
    QTest::keyClick(tree, Qt::Key_Insert);
    EXPECT_EQ(picker.SelectedValues.Text(), "A\r\nB\r\n");
    picker.hide();
}

} // namespace
