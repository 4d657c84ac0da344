// The mask dialog and the query refinement window: texts that fit, typing into
// the mask, and a refinement counted and applied against the test server.
#include "main/ui/FormComplSch.h"
#include "main/ui/MaskForm.h"
#include "main/ui/ValuePickers.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/HeldButton.h"
#include "tests/support/Screenshots.h"

#include "SmallDatabase.h"

#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/MyAdvStringGrid.h"
#include "server/ServerFiles.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MarksWindowsTest : public SmallDatabaseTest {
protected:
    // Starts one server for the whole suite over the database REFW with the small keys and
    // records, plus the file of the menu "subj" that the refinement's third search type names; its
    // Cyrillic texts are what the dictionary later shows for CHEMISTRY and PHYSICS.
    static void SetUpTestSuite() {
        startServer("REFW", kSmallKeys, kSmallRecords,
                    {{"databases/REFW/subj.mnu", "CHEMISTRY\nХимия\nPHYSICS\nФизика\n*****\n"}});
    }
    // The server lives until every test of the suite has run, so each test shares the same
    // database and data.
    static void TearDownTestSuite() { stopServer(); }
    void SetUp() override {
        // Clearing the recorded message boxes first lets each test's msgbox::shown() hold only
        // what that test caused.
        msgbox::resetForTest();
        writeMessageFile(home_.path());
        MessageTable().LoadFromFile((home_.path() + "/KVORNMSG.TXT").toStdString());
    }
    void TearDown() override {
        // The base teardown runs first; then the message table, interface font and server file
        // cache are reset, so the next test reads its files again instead of getting this test's
        // cached copies.
        SmallDatabaseTest::TearDown();
        resetMessageTableForTest();
        resetInterfaceFontForTest();
        ClearServerFileCache();
    }
    // The refinement window over the test database, with the subject selected.
    void setUpRefinement(TFormComplSch &form) {
        // The three lists below run in parallel, one entry per search type: name, prefix and menu.
        // Index 2 ("Тема", prefix "K=", menu "subj") is the only type with a menu.
        form.Database = "REFW";
        form.SearchTypeNames = {QStringLiteral("Заглавие"), QStringLiteral("Автор"),
                                QStringLiteral("Тема")};
        for (const char *prefix : {"T=", "A=", "K="})
            form.SearchTypePrefixes.Append(prefix);
        for (const char *menu : {"", "", "subj"})
            form.SearchTypeMenus.Append(menu);
        // Selecting type 2 makes the dictionary open on the subject menu's words.
        form.SearchTypeIndex = 2;
        // BaseQuery is what MemoQuery shows and what the refined query starts with. BaseQueryText
        // opens the applied note ("Тема PHYSICS").
        form.Refine.BaseQuery = TSearchQuery("\"K=PHYSICS\"");
        form.Refine.BaseQueryText = QStringLiteral("Тема PHYSICS");
    }
    // Double-clicks the dictionary row showing the term: the left button adds
    // it, the others' double clicks leave the refinement as it was.
    static void addTerm(TFormComplSch &form, const QString &term) {
        // Row 0 is the title row, so the search starts at row 1 and matches the term in column 1.
        for (int row = 1; row < form.StrGFiltr->RowCount(); ++row)
            if (form.StrGFiltr->Cells(1, row) == term) {
                const QModelIndex cell = form.StrGFiltr->model()->index(row, 1);
                // Takes a snapshot of the refinement list's texts so the state before and after a
                // click can be compared.
                const auto filter = [&form] {
                    QStringList rows;
                    for (int i = 0; i < form.ListBoxFiltr->count(); ++i)
                        rows << form.ListBoxFiltr->item(i)->text();
                    return rows;
                };
                const QStringList before = filter();
                // The other buttons are tried before the left one, while the list is still as it
                // was, so a change is pinned on the button that caused it.
                for (const Qt::MouseButton button : kNotLeftButtons) {
                    DoubleClickItem(form.StrGFiltr, cell, button);
                    EXPECT_EQ(filter(), before) << button;
                }
                DoubleClickItem(form.StrGFiltr, cell, Qt::LeftButton);
                // Only a change is checked here; what the added line reads is checked through the
                // refined query.
                EXPECT_NE(filter(), before);
                return;
            }
        // The test fails without stopping, so later steps still run when a term is missing from
        // the dictionary.
        ADD_FAILURE() << "no term " << term.toStdString();
    }

    // Holds the message file that SetUp writes and loads; a fresh directory per test.
    QTemporaryDir home_;
};

// A menu choice that answers with the menu's name and the caption.
class MenuPickers : public TReportValuePickers {
public:
    // Only mode 1 gets an answer, built as menu, slash, caption: menu "subj" under caption "Тема"
    // gives "subj/Тема", as checked in the mask test. Every other picker declines.
    bool ChooseValue(const QString &caption, int mode, const std::string &menu,
                     std::string &value) override {
        if (mode != 1)
            return false;
        value = menu + "/" + caption.toStdString();
        return true;
    }
    bool EditMemo(const QString &, QString &) override { return false; }
    bool ChooseFromMenu(const QString &, const std::string &, const std::string &,
                        std::string &) override {
        return false;
    }
    bool ChooseTerms(const QString &, const std::string &, const std::string &,
                     std::string &) override {
        return false;
    }
    bool HasUpMenuItems() override { return false; }
    bool ChooseFromUpMenu(std::string &) override { return false; }
    bool ChoosePrivateValue(QString &) override { return false; }
};

// Four columns, and only the third, "Тема", has a menu ("subj"). That is why the menu button is
// tested on column 2 and column 3 serves as the place to move away to.
void fillMask(TMaskForm &form) {
    form.PrepareGrid(form.StrgMask,
                     {QStringLiteral("Заглавие"), QStringLiteral("Автор"), QStringLiteral("Тема"),
                      QStringLiteral("Год издания")},
                     {QString(), QString(), QStringLiteral("subj"), QString()});
}

} // namespace

TEST_F(MarksWindowsTest, TextsFit) {
    // The refinement window reads from the server, so the connection is made before the first form
    // is built.
    connect();
    for (int fontSize : {1, 4}) {
        SCOPED_TRACE(fontSize);
        FontSizeScope scope(fontSize);
        // Both forms are built inside the font scope, so each size is measured on freshly laid out
        // forms.
        TMaskForm mask;
        fillMask(mask);
        EXPECT_TEXTS_FIT(mask);
        TFormComplSch refine;
        setUpRefinement(refine);
        EXPECT_TEXTS_FIT(refine);
    }
}

TEST_F(MarksWindowsTest, TheMaskTakesTypedValuesButNotInProtectedColumns) {
    TMaskForm form;
    fillMask(form);
    form.show();
    EXPECT_EQ(form.CurrentGrid(), form.StrgMask);
    // Focusing a cell puts the editor over it; what is typed into VarEdit lands in that cell.
    form.StrgMask->FocusCell(0, 1);
    QTest::keyClicks(form.VarEdit, QStringLiteral("PHYSICS"));
    EXPECT_EQ(form.StrgMask->Cells(0, 1), QStringLiteral("PHYSICS"));
    // F6 retypes the value as typed in the other keyboard layout and switches
    // the system to its next layout.
    form.StrgMask->FocusCell(1, 1);
    QTest::keyClicks(form.VarEdit, QStringLiteral("ghbdtn&&ab"));
    // The raw pointer is taken before ownership moves into setKeyboardLayout, so the number of
    // layout switches can still be read after F6.
    auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
    const FixedKeyboardLayout &fixed = *layout;
    setKeyboardLayout(std::move(layout));
    QTest::keyClick(form.VarEdit, Qt::Key_F6);
    EXPECT_EQ(fixed.nextSwitches(), 1);
    // The fixed layout is unset again right after F6, so later steps and tests do not see it.
    setKeyboardLayout(nullptr);
    // "&&" with the two characters after it stays as typed.
    EXPECT_EQ(form.StrgMask->Cells(1, 1), QStringLiteral("привет&&ab"));

    // The menu button of a menu column needs the value choice.
    form.StrgMask->FocusCell(2, 1);
    // With no ValuePickers set, column 2 shows no menu button although it has a menu.
    EXPECT_TRUE(form.VarBitBtn1->isHidden());
    MenuPickers pickers;
    ValuePickers = &pickers;
    // Moving to column 3 and back makes the form settle the button again, now with the pickers
    // set.
    form.StrgMask->FocusCell(3, 1);
    form.StrgMask->FocusCell(2, 1);
    ASSERT_FALSE(form.VarBitBtn1->isHidden());
    form.VarBitBtn1->click();
    EXPECT_EQ(form.StrgMask->Cells(2, 1), QStringLiteral("subj/Тема"));
    // Unset again because the pickers are a local that dies with the test.
    ValuePickers = nullptr;

    // A protected column keeps its value: what is typed there vanishes.
    TStringList worksheet;
    // Twenty entries, ten per column for the first two columns, where only entry 14, in column 1's
    // block, carries object 1; column 1 is then the column that refuses typing.
    for (int i = 0; i < 20; ++i)
        worksheet.AddObject("", i == 14 ? 1 : 0);
    form.MaskWorksheet = &worksheet;
    // Going to column 0 and back to column 1 makes the editor take up column 1 again under the new
    // worksheet.
    form.StrgMask->FocusCell(0, 1);
    form.StrgMask->FocusCell(1, 1);
    QTest::keyClicks(form.VarEdit, QStringLiteral("Z"));
    EXPECT_EQ(form.VarEdit->text(), QString());
    EXPECT_EQ(form.StrgMask->Cells(1, 1), QStringLiteral("привет&&ab"));

    // One value per column in grid order, converted to ANSI, so the comparison converts the
    // expected text the same way.
    const std::vector<std::string> values = form.Values(form.StrgMask);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[1], WideToAnsi(QStringLiteral("привет&&ab")));
    form.BitBtnClear->click();
    // After clearing, each of the four columns gives an empty string.
    EXPECT_EQ(form.Values(form.StrgMask), (std::vector<std::string>(4)));
}

// With the editor holding the focus, Tab and Shift+Tab move it one column and
// typing goes under the column it stands in; shown again, it starts at the
// first column.
TEST_F(MarksWindowsTest, TabMovesTheMaskEditorOneColumn) {
    TMaskForm form;
    fillMask(form);
    std::vector<int> columns;
    int ticks = 0;
    // exec() blocks, so a 10 ms timer drives the dialog from inside its event loop once it is
    // modal and its editor has the focus.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &form || !form.VarEdit->hasFocus()) {
            // A dialog that never gives its editor the focus is closed, not waited for.
            if (++ticks > 3000)
                form.reject();
            return;
        }
        // The driver is stopped before typing, so it acts once per exec().
        driver.stop();
        columns.push_back(form.StrgMask->Col());
        QTest::keyClicks(form.VarEdit, QStringLiteral("a"));
        QTest::keyClick(form.VarEdit, Qt::Key_Tab);
        columns.push_back(form.StrgMask->Col());
        QTest::keyClicks(form.VarEdit, QStringLiteral("b"));
        QTest::keyClick(form.VarEdit, Qt::Key_Tab);
        QTest::keyClicks(form.VarEdit, QStringLiteral("c"));
        // Trace: "a" in column 0, Tab to 1, "b", Tab to 2, "c", Shift+Tab back to 1, "x" appended
        // to "b". The columns are {0, 1, 1} and the values "a", "bx", "c", "".
        QTest::keyClick(form.VarEdit, Qt::Key_Backtab, Qt::ShiftModifier);
        columns.push_back(form.StrgMask->Col());
        QTest::keyClicks(form.VarEdit, QStringLiteral("x"));
        // BitBtnSet ends the modal loop with Accepted.
        form.BitBtnSet->click();
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Clearing before each round makes both rounds expect the same values; the second round
        // proves that a dialog shown again starts at column 0.
        form.BitBtnClearClick();
        columns.clear();
        ticks = 0;
        driver.start(10);
        EXPECT_EQ(form.exec(), QDialog::Accepted);
        EXPECT_EQ(columns, (std::vector<int>{0, 1, 1}));
        EXPECT_EQ(form.Values(form.StrgMask), (std::vector<std::string>{"a", "bx", "c", ""}));
    }
}

TEST_F(MarksWindowsTest, MaskPicture) {
    TMaskForm form;
    fillMask(form);
    form.StrgMask->SetCellText(1, 1, QStringLiteral("ИВАНОВ"));
    form.StrgMask->SetCellText(2, 1, QStringLiteral("PHYSICS"));
    form.show();
    form.StrgMask->FocusCell(2, 1);
    // The short wait lets pending paints and the focus change land before the grab.
    QTest::qWait(50);
    EXPECT_TRUE(form.grab().save(ScreenshotPath(QStringLiteral("mask-form.png"))));
}

TEST_F(MarksWindowsTest, ARefinementIsCountedAndApplied) {
    connect();
    TFormComplSch form;
    setUpRefinement(form);
    form.show();
    // Before anything is chosen, the query box shows the base query.
    EXPECT_EQ(form.MemoQuery->toPlainText(), QStringLiteral("\"K=PHYSICS\""));
    // The subject menu gives the dictionary its words.
    EXPECT_EQ(form.StrGFiltr->ColCount(), 3);
    EXPECT_EQ(form.StrGFiltr->Cells(2, 2), QStringLiteral("Физика"));
    // Choosing the author type opens the refinement.
    form.SearchTypeListBoxClick(1);
    addTerm(form, "IVANOV");
    addTerm(form, "SIDOROV");
    form.SearchTypeListBoxClick(0);
    form.CheckBoxYes->click();
    // Yes and No exclude each other: ticking Yes leaves No unticked.
    EXPECT_TRUE(form.CheckBoxYes->isChecked());
    EXPECT_FALSE(form.CheckBoxNo->isChecked());
    addTerm(form, "ALPINE");
    // IVANOV and SIDOROV share one line of the author type and ALPINE has its own, so there are
    // two lines; the refined query joins the authors with "+" and the types with "*".
    EXPECT_EQ(form.ListBoxFiltr->count(), 2);
    EXPECT_FALSE(form.CheckBoxF->isEnabled());
    // Running the refinement fills the count label and the save combo box.
    form.BitBtnRun->click();
    EXPECT_EQ(form.LabelNumbQuery1->text(), QStringLiteral("1"));
    EXPECT_TRUE(form.LabelNumbQuery1->isVisible());
    EXPECT_EQ(form.ComboBoxSave->count(), 2);
    form.resize(860, 540);
    QTest::qWait(50);
    EXPECT_TRUE(form.grab().save(ScreenshotPath(QStringLiteral("refine-form.png"))));

    // The search pane's list had as many lines as the count: nothing to say.
    form.HitListLines = 2;
    form.BitBtnDo->click();
    // Applying closes the window with result 2; the refined query, the answers of the count (0 and
    // 1) and the note are kept on the form. ALPINE, added with Yes ticked, ends in "$", while the
    // authors do not.
    EXPECT_EQ(form.result(), 2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Applied);
    EXPECT_EQ(form.RefinedQuery.Text(),
              "\"K=PHYSICS\" * (\"A=IVANOV\"+\"A=SIDOROV\") * (\"T=ALPINE$\")");
    EXPECT_EQ(form.Refine.CountAnswer.Join("|"), "0|1");
    EXPECT_EQ(form.AppliedNote, QStringLiteral(" Уточнено - Тема PHYSICS И Автор IVANOV ИЛИ "
                                               "SIDOROV И Заглавие ALPINE"));
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(MarksWindowsTest, TheDictionarysPagingButtonsGoOnWhileHeld) {
    connect();
    TFormComplSch form;
    setUpRefinement(form);
    form.show();
    form.SearchTypeListBoxClick(1);
    ASSERT_TRUE(form.TabNextButton->isVisible());
    // RepeatsWhileHeld presses and holds each paging button; the tabs exist only once a type with
    // a dictionary was chosen.
    EXPECT_TRUE(RepeatsWhileHeld(form.TabNextButton));
    EXPECT_TRUE(RepeatsWhileHeld(form.TabPrevButton));
}

TEST_F(MarksWindowsTest, ApplyingWithoutACountHandsNothingOverAndSaysNothingChanged) {
    connect();
    TFormComplSch form;
    setUpRefinement(form);
    form.show();
    // Applying without a count closes with result 2 as well, but Applied stays false and no
    // message box appears.
    form.BitBtnDo->click();
    EXPECT_EQ(form.result(), 2);
    EXPECT_FALSE(form.Applied);
    EXPECT_TRUE(msgbox::shown().isEmpty());
}
