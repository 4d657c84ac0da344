// The reference-list editor over the test server: a list edited, sorted,
// searched and saved to the databases, a list found only in DEPOSIT saved
// there, the files read back; a save the server refuses keeps the edits; a
// menu the curriculum editor extended is read again before it is saved.
#include "import/ui/FormGenMnu.h"
#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "curriculum/CurriculumTrees.h"
#include "curriculum/ui/FormForTree.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DropText.h"
#include "tests/support/EnterOnFocus.h"
#include "tests/support/GridHint.h"
#include "tests/support/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class FormGenMnuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        qputenv("HOME", home_.path().toLocal8Bit());
        server_ = std::make_unique<TestServerProcess>();
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        waitForm_ = std::make_unique<TWaitForm>();
        WaitForm = waitForm_.get();
        state_.CurrentPaneRecord().DbName = "VUZ";
        state_.PrivateDatabase = "KVCAT";
    }
    void TearDown() override {
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
    }
    bool login(const char *user, const char *password) {
        TStringList answer;
        return ConnectToServer("127.0.0.1", server_->portText(), "K",
                               WideToAnsi(QString::fromUtf8(user)), password, answer) == 1;
    }
    // The file as the server holds it now, past the client's cache.
    static TStringList serverFile(const std::string &database, const std::string &name) {
        ClearServerFileCache();
        TStringList lines;
        GetServerTextFile("10", database, name, lines);
        return lines;
    }
    static QString joined(const TStringList &lines) { return AnsiToWide(lines.Join("|")); }

    // Answers the save dialog once it shows: act sets its boxes, then OK. The
    // driver belongs to the form, so a dialog that never shows leaves nothing.
    static void answerSaveDialog(TFormGenMnu &form, std::function<void()> act) {
        auto *driver = new QTimer(&form);
        QObject::connect(driver, &QTimer::timeout, &form, [&form, act, driver] {
            if (form.FormGenMnuSave->isVisible() && !IsRequestInProgressMy()) {
                driver->stop();
                driver->deleteLater();
                act();
                form.FormGenMnuSave->Button1->click();
            }
        });
        driver->start(10);
    }
    static void typeCell(TFormGenMnu &form, int column, int row, const QString &text) {
        form.StringGridMnu->FocusCell(column, row);
        form.VarEdit2->setText(text);
    }

    QTemporaryDir home_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> waitForm_;
    TBooksState state_;
};

TEST_F(FormGenMnuTest, ListEditedSortedSavedToDatabasesAndDeposit) {
    ASSERT_TRUE(login("LIBRARIAN", "lib"));
    TFormGenMnu form(state_);
    ReadEmptyReferenceCopies(state_, form.Copies);
    form.show();
    ASSERT_NE(form.RadioItem(1), nullptr);
    EXPECT_EQ(form.RadioItem(13), nullptr); // no other catalogue databases configured
    EXPECT_FALSE(form.ButtonSaveWS->isEnabled());

    form.RadioItem(1)->click();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("   Файл fo.mnu в БД VUZ"));
    TReferenceRows rows = form.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (TReferenceRow{QStringLiteral("Д/О"), QStringLiteral("Очная форма обучения")}));
    EXPECT_EQ(form.StringGridMnu->Row(), 1);

    // The cell editor's keys move through the grid; Enter stays in it.
    QTest::keyClick(form.VarEdit2, Qt::Key_Down);
    EXPECT_EQ(form.StringGridMnu->Row(), 2);
    QTest::keyClick(form.VarEdit2, Qt::Key_Up);
    QTest::keyClick(form.VarEdit2, Qt::Key_Up);
    EXPECT_EQ(form.StringGridMnu->Row(), 1);
    QTest::keyClick(form.VarEdit2, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form.StringGridMnu->Col(), 0);
    QTest::keyClick(form.VarEdit2, Qt::Key_Return);
    EXPECT_EQ(form.StringGridMnu->Row(), 2);
    EXPECT_EQ(form.VarEdit2->text(), QStringLiteral("З/О"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Modified());
    form.StringGridMnu->FocusCell(1, 1);

    // A row copied, a new row typed with markup and quotes, the copy pasted.
    // The copy is a row operation: it alone makes leaving ask.
    form.ButtonStrCopyClick();
    EXPECT_TRUE(form.Modified());
    form.ButtonStrInsClick();
    EXPECT_EQ(form.StringGridMnu->Row(), 2);
    EXPECT_EQ(form.StringGridMnu->Col(), 0); // the new row's code
    typeCell(form, 0, 2, QStringLiteral("В/О"));
    typeCell(form, 1, 2, QStringLiteral("<b>\"Вечерняя\"</b>"));
    form.ButtonStrPastClick();
    EXPECT_EQ(form.Rows().size(), 5u);
    EXPECT_TRUE(form.Modified());

    // Sorting by the explanation, then a key search in that column.
    form.HeaderClick(1);
    EXPECT_EQ(form.SortState(), 1);
    rows = form.Rows();
    EXPECT_EQ(rows[0].Code, QStringLiteral("В/О"));
    EXPECT_EQ(rows[4].Code, QStringLiteral("Д/О"));
    form.HeaderClick(1);
    EXPECT_EQ(form.SortState(), 2);
    EXPECT_EQ(form.Rows()[0].Code, QStringLiteral("Д/О"));
    form.StringGridMnu->FocusCell(1, 1);
    form.EditKey->setText(QStringLiteral("з"));
    EXPECT_EQ(form.StringGridMnu->Row(), 3);
    // F6 retypes the key as typed in the other layout, "&&" with the two
    // characters after it kept, and switches the system's layout.
    auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
    const FixedKeyboardLayout &fixed = *layout;
    setKeyboardLayout(std::move(layout));
    form.EditKey->setText(QStringLiteral("pf&&ab"));
    QTest::keyClick(form.EditKey, Qt::Key_F6);
    EXPECT_EQ(form.EditKey->text(), QStringLiteral("за&&ab"));
    EXPECT_EQ(fixed.nextSwitches(), 1);
    setKeyboardLayout(nullptr);
    form.HeaderClick(1); // back to ascending

    // Saved to the three databases the dialog offers.
    answerSaveDialog(form, [&form] {
        EXPECT_TRUE(form.FormGenMnuSave->CheckBoxVUZ->isChecked());
        EXPECT_TRUE(form.FormGenMnuSave->CheckBoxRDR->isChecked()); // AccessRDR is on
        EXPECT_FALSE(form.FormGenMnuSave->CheckBoxDeposit->isEnabled());
        EXPECT_EQ(form.FormGenMnuSave->LabelDbn->text(), QStringLiteral("KVCAT"));
    });
    form.ButtonSaveWSClick();
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().last().text,
              QStringLiteral("Справочник fo.mnu: ") + QString::fromUtf8("C") +
                  QStringLiteral("охранен в БД VUZ. Сохранено в БД RDR. Сохранено в БД KVCAT."));
    EXPECT_FALSE(form.Modified());
    const QString expected = QStringLiteral("В/О|<b>\"Вечерняя\"</b>|ВСЕ|Все формы обучения|"
                                            "З/О|Заочная форма обучения|Д/О|Очная форма обучения|"
                                            "Д/О|Очная форма обучения");
    EXPECT_EQ(joined(serverFile("VUZ", "fo.mnu")), expected);
    EXPECT_EQ(joined(serverFile("RDR", "fo.mnu")), expected);
    EXPECT_EQ(joined(serverFile("KVCAT", "fo.mnu")), expected);
    EXPECT_EQ(joined(state_.FormsOfStudy), expected);

    // A list found only in DEPOSIT: the copy (from the pane's database) is
    // missing, so the editor starts empty and only DEPOSIT is offered.
    form.RadioItem(7)->click();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("   Файл kafv.mnu в DEPOSIT"));
    EXPECT_TRUE(
        msgbox::shown().last().text.endsWith(QStringLiteral(" kafv.mnu (или пустой) в БД VUZ")));
    EXPECT_EQ(form.Rows(), TReferenceRows{TReferenceRow{}});
    typeCell(form, 0, 1, QStringLiteral("ИС"));
    typeCell(form, 1, 1, QStringLiteral("Информационные системы"));
    answerSaveDialog(form, [&form] {
        EXPECT_TRUE(form.FormGenMnuSave->CheckBoxDeposit->isChecked());
        EXPECT_FALSE(form.FormGenMnuSave->CheckBoxVUZ->isEnabled());
    });
    form.ButtonSaveWSClick();
    EXPECT_EQ(msgbox::shown().last().text,
              QStringLiteral("Справочник kafv.mnu: Сохранено в папке DEPOSIT."));
    EXPECT_EQ(joined(serverFile("", "kafv.mnu")), QStringLiteral("ИС|Информационные системы"));
    // Clearing the row buffer is a row operation too: leaving would ask.
    EXPECT_FALSE(form.Modified());
    form.ButtonStrClearClick();
    EXPECT_TRUE(form.Modified());

    // A list longer than the grid: the key field opens, and after a sort it
    // finds the row.
    form.RadioItem(8)->click();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.EditKey->isEnabled(); }, 5000));
    form.HeaderClick(0);
    form.EditKey->setText(QStringLiteral("д05"));
    EXPECT_EQ(form.StringGridMnu->Cells(0, form.StringGridMnu->Row()), QStringLiteral("Д05"));
    // A click on a data cell empties the key and stays on that cell.
    const QRect cell = form.StringGridMnu->CellRect(1, 8);
    QTest::mouseClick(form.StringGridMnu->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form.StringGridMnu->Row(), 8);
    EXPECT_TRUE(form.EditKey->text().isEmpty());
    // KV_SCREENSHOT_DIR set: the editor with the sorted sample list is saved there.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
        form.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/reference-lists.png");
    msgbox::setNextAnswer(msgbox::Yes);
    form.BitBtnCancelClick();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormGenMnuTest, RefusedSaveNamesTheFileAndKeepsTheEdits) {
    ASSERT_TRUE(login("ИВАНОВА", "1"));
    TFormGenMnu form(state_);
    ReadEmptyReferenceCopies(state_, form.Copies);
    form.show();
    form.RadioItem(3)->click();
    const TStringList before = serverFile("VUZ", "fak.mnu");
    typeCell(form, 1, 1, QStringLiteral("Новое имя Ω"));
    const TReferenceRows edited = form.Rows();

    // Characters code page 1251 lacks are named first; "No" saves nothing.
    msgbox::setNextAnswer(msgbox::No);
    form.ButtonSaveWSClick();
    EXPECT_TRUE(msgbox::shown().last().text.contains(QStringLiteral(": Ω")));
    EXPECT_FALSE(form.FormGenMnuSave->isVisible());

    answerSaveDialog(form, [] {});
    msgbox::setNextAnswer(msgbox::Yes);
    form.ButtonSaveWSClick();
    const QString shown = msgbox::shown().last().text;
    EXPECT_TRUE(
        shown.contains(QStringLiteral("Файл fak.mnu не сохранен в БД VUZ: код сервера -1013")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("в БД KVCAT")));
    EXPECT_TRUE(form.Modified());
    EXPECT_EQ(form.Rows(), edited);
    EXPECT_EQ(serverFile("VUZ", "fak.mnu").Join("|"), before.Join("|"));

    // Leaving with the edits asks; "No" saves again instead of closing.
    answerSaveDialog(form, [&form] { form.FormGenMnuSave->CheckBoxVUZ->setChecked(false); });
    msgbox::setNextAnswer(msgbox::No);
    msgbox::setNextAnswer(msgbox::Yes);
    form.BitBtnCancelClick();
    EXPECT_TRUE(form.isVisible());
}

// A cell holds one line of its menu file: two lines pasted into the cell
// editor (by either key, its own menu or the selection's middle click) or
// dropped on it go in as their first line, at the caret.
TEST_F(FormGenMnuTest, APasteOrADropOfTwoLinesGivesTheCellItsFirstLine) {
    ASSERT_TRUE(login("LIBRARIAN", "lib"));
    TFormGenMnu form(state_);
    ReadEmptyReferenceCopies(state_, form.Copies);
    form.show();
    form.RadioItem(1)->click();
    const QString twoLines = QStringLiteral("X\r\nY");
    const bool selection = QApplication::clipboard()->supportsSelection();
    const struct {
        const char *what;
        bool runs;
        std::function<void(QLineEdit *)> put;
    } cases[] = {
        {"Ctrl+V", true,
         [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", true,
         [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the menu", true,
         [](QLineEdit *edit) {
             const QPoint at = edit->rect().center();
             QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
             QApplication::sendEvent(edit, &request);
             auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
             ASSERT_NE(menu, nullptr);
             for (QAction *action : menu->actions())
                 if (action->text().section(u'\t', 0, 0).remove(u'&') == QStringLiteral("Paste"))
                     action->trigger();
             menu->close();
         }},
        {"a drop", true,
         [&twoLines](QLineEdit *edit) {
             DropText(edit, QPoint(edit->width() - 2, edit->height() / 2), twoLines);
         }},
        {"a middle click", selection,
         [&twoLines](QLineEdit *edit) {
             QApplication::clipboard()->setText(twoLines, QClipboard::Selection);
             QTest::mouseClick(edit, Qt::MiddleButton, {}, QPoint(edit->width() - 2, 3));
         }},
    };
    QApplication::clipboard()->setText(twoLines);
    for (const auto &c : cases) {
        if (!c.runs)
            continue;
        SCOPED_TRACE(c.what);
        typeCell(form, 0, 1, QStringLiteral("Д/О"));
        form.VarEdit2->end(false);
        c.put(form.VarEdit2);
        EXPECT_EQ(form.StringGridMnu->Cells(0, 1), QStringLiteral("Д/ОX"));
    }
    QApplication::clipboard()->clear();
}

// A right or middle click or double click on a header cell sorts nothing, and
// on a data cell it leaves the key and the current cell: those are the left
// button's.
TEST_F(FormGenMnuTest, OnlyTheLeftButtonSortsOrTakesACell) {
    ASSERT_TRUE(login("LIBRARIAN", "lib"));
    TFormGenMnu form(state_);
    ReadEmptyReferenceCopies(state_, form.Copies);
    form.show();
    form.RadioItem(8)->click();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.EditKey->isEnabled(); }, 5000));
    form.HeaderClick(0);
    form.EditKey->setText(QStringLiteral("д05"));
    TMyAdvStringGrid *grid = form.StringGridMnu;
    // A data row in sight other than the current one.
    int other = 1;
    while (other < grid->RowCount() &&
           (other == grid->Row() || !grid->viewport()->rect().contains(grid->CellRect(1, other))))
        ++other;
    ASSERT_LT(other, grid->RowCount());
    const auto state = [&form, grid] {
        QStringList lines{QString::number(form.SortState()), QString::number(form.SortColumn()),
                          form.EditKey->text(), QString::number(grid->Row()),
                          QString::number(grid->Col())};
        for (const TReferenceRow &row : form.Rows())
            lines << row.Code;
        return lines.join(u'|').toStdString();
    };
    const std::string before = state();
    const struct {
        const char *place;
        int column, row;
    } places[] = {{"code header", 0, 0}, {"text header", 1, 0}, {"data cell", 1, other}};
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
        for (const auto &place : places) {
            SCOPED_TRACE(std::string(place.place) +
                         (button == Qt::RightButton ? " right" : " middle"));
            const QPoint at = grid->CellRect(place.column, place.row).center();
            QTest::mouseClick(grid->viewport(), button, {}, at);
            QTest::mouseDClick(grid->viewport(), button, {}, at);
            EXPECT_EQ(state(), before);
        }
    // The left button on the text header sorts by the texts, the order turned.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
    EXPECT_EQ(form.SortState(), 2);
    EXPECT_EQ(form.SortColumn(), 1);
}

// While another window's request runs, the commands that would reach the
// server do nothing: a list chosen keeps the list shown (its folder cannot be
// looked up), a save opens no dialog, leaving with edits asks nothing; no
// request, no box, and the list, its place and its edits stay.
TEST_F(FormGenMnuTest, CommandsDoNothingWhileAnotherWindowsRequestRuns) {
    ASSERT_TRUE(login("LIBRARIAN", "lib"));
    TFormGenMnu form(state_);
    ReadEmptyReferenceCopies(state_, form.Copies);
    const auto window = [&form] {
        QStringList lines{form.Label1->text(), QString::number(form.ListNumber()),
                          QString::number(form.Modified()), QString::number(form.isVisible())};
        for (QRadioButton *radio : form.RadioGroup1->findChildren<QRadioButton *>())
            if (radio->isChecked())
                lines << radio->objectName();
        for (const TReferenceRow &row : form.Rows())
            lines << row.Code + u'|' + row.Text;
        return lines.join(u'\n').toStdString();
    };
    struct Case {
        const char *command;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"list chosen", [&] { form.RadioItem(1)->click(); }},
        {"save", [&] { form.ButtonSaveWS->click(); }},
        {"leave with edits", [&] { form.BitBtnCancel->click(); }},
        {"window closed with edits", [&] { form.close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // The faculties shown, with an edit.
        msgbox::setNextAnswer(msgbox::Yes); // the question before another list, if asked
        form.show();
        form.RadioItem(3)->click();
        typeCell(form, 1, 1, QStringLiteral("Факультет ИТ"));
        ASSERT_TRUE(form.Modified());
        msgbox::resetForTest();
        const std::string before = window();
        ExpectCommandIgnoredWhileAnotherRequestWaits(&form, c.run, server_->portText());
        EXPECT_EQ(window(), before);
    }
    // With no request running the list is chosen as usual.
    form.RadioItem(1)->click();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("   Файл fo.mnu в БД VUZ"));
}

// The curriculum editor's new-faculty dialog answers once with its value.
class NewFacultyDialog : public TEntryForms {
public:
    void HideCalculationQuestion() override {}
    bool EditWorksheetParameter(const std::string &, const std::string &, const QString &,
                                std::string &value) override {
        value = "^AХФ^BХимический факультет";
        return true;
    }
    bool ChooseMenuValue(const std::string &, const QString &, std::string &) override {
        return false;
    }
};

// The editor read its copy of fak.mnu before the curriculum editor added a
// faculty to the file: shown again, the list holds the faculty, and saving an
// edit of another row keeps it in the file.
TEST_F(FormGenMnuTest, AFacultyTheCurriculumEditorAddedStaysWhenTheListIsSaved) {
    ASSERT_TRUE(login("LIBRARIAN", "lib"));
    TFormGenMnu form(state_);
    ReadEmptyReferenceCopies(state_, form.Copies);
    form.show();
    form.RadioItem(3)->click();
    const std::size_t faculties = form.Rows().size();
    form.hide();

    TFormForTree curriculum(state_);
    curriculum.OnMenuStored = [&form](const std::string &fileName) {
        form.MenuFileStored(fileName);
    };
    NewFacultyDialog dialog;
    curriculum.SetEntryForms(&dialog);
    curriculum.SetProtocolPresenter([](const QString &, const QStringList &, const QString &) {});
    GetServerTextFile("10", "VUZ", "fo.mnu", curriculum.Menus.FormOfStudy);
    GetServerTextFile("10", "VUZ", "fak.mnu", curriculum.Menus.Faculty);
    curriculum.FormsOfStudy =
        BuildFormsOfStudy("VUZ", Utf8ToAnsiText("Д/О"), curriculum.Menus.FormOfStudy);
    curriculum.SetupTreePages(0);
    curriculum.ToolButtonNewFakClick();
    ASSERT_TRUE(serverFile("VUZ", "fak.mnu").Join("|").find(Utf8ToAnsiText("ХФ")) !=
                std::string::npos);

    ReadEmptyReferenceCopies(state_, form.Copies);
    form.show();
    form.RadioItem(3)->click();
    const TReferenceRows rows = form.Rows();
    EXPECT_EQ(rows.size(), faculties + 1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(),
              (TReferenceRow{QStringLiteral("ХФ"), QStringLiteral("Химический факультет")}));
    typeCell(form, 1, 1, QStringLiteral("Факультет ИТ"));
    answerSaveDialog(form, [&form] {
        form.FormGenMnuSave->CheckBoxRDR->setChecked(false);
        form.FormGenMnuSave->CheckBoxCat->setChecked(false);
    });
    form.ButtonSaveWSClick();
    const QString saved = joined(serverFile("VUZ", "fak.mnu"));
    EXPECT_TRUE(saved.contains(QStringLiteral("|Факультет ИТ|"))) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(QStringLiteral("|ХФ|Химический факультет"))) << saved.toStdString();
}

// A list chosen first shows its code column beside the texts, not scrolled
// out of sight by the texts' column.
TEST_F(FormGenMnuTest, AListShowsItsCodeColumn) {
    ASSERT_TRUE(login("LIBRARIAN", "lib"));
    TFormGenMnu form(state_);
    ReadEmptyReferenceCopies(state_, form.Copies);
    form.show();
    form.RadioItem(8)->click();
    QApplication::processEvents();
    ASSERT_GT(form.Rows().size(), 10u);
    EXPECT_EQ(form.StringGridMnu->columnViewportPosition(0), 0);
    EXPECT_LE(form.StringGridMnu->columnViewportPosition(1) + form.StringGridMnu->columnWidth(1),
              form.StringGridMnu->viewport()->width());
}

// The save dialog has no default button: Enter on a database's box saves
// nothing and leaves it open; Enter on a focused "Отказ" or "Выполнить" still
// clicks it.
TEST(FormGenMnuSaveKeys, EnterOnABoxClicksNoButton) {
    TFormGenMnuSave dialog;
    ExpectEnterOnEachFocus(dialog, {
                                       {"VUZ box", dialog.CheckBoxVUZ, true},
                                       {"DEPOSIT box", dialog.CheckBoxDeposit, true},
                                       {"Cancel focused", dialog.Button2, false, QDialog::Rejected},
                                       {"catalogue box", dialog.CheckBoxCat, true},
                                       {"OK focused", dialog.Button1, false, QDialog::Accepted},
                                   });
}

// The editor and its save dialog show their texts whole at the smallest and
// the largest interface font.
TEST(FormGenMnuLayout, TextsFit) {
    for (int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        TBooksState state;
        TFormGenMnu form(state);
        EXPECT_TEXTS_FIT(form);
        EXPECT_TEXTS_FIT(*form.FormGenMnuSave);
    }
}

// A clipped cell's hint shows markup in a list's text as it is written.
TEST(FormGenMnuLayout, MarkupInAClippedCellIsHintedAsText) {
    TBooksState state;
    TFormGenMnu form(state);
    form.show();
    const QString text =
        QStringLiteral("<b>\"Кафедра\"</b> & <img src=x> ") + QString(80, QChar('x'));
    form.StringGridMnu->SetCellText(1, 1, text);
    const QString hint = HintUnderMouse(form.StringGridMnu, 1, 1);
    EXPECT_TRUE(hint.contains(QStringLiteral("&lt;b&gt;"))) << hint.toStdString();
    QTextDocument shown;
    shown.setHtml(hint);
    EXPECT_EQ(shown.toPlainText(), text);
}

} // namespace
