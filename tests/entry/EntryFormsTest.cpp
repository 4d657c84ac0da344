#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/RadioCellDelegate.h"
#include "entry/ui/UpMnuFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "server/ServerFiles.h"
#include "tests/entry/ModalDriver.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/DropText.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/EditorMenuPaste.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextFit.h"
#include "tests/support/WindowManagerDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// One worksheet line: code, name, mode, mode parameter, format control, default.
struct Row {
    std::string code, name, mode, parameter, control, def;
};

class EntryForms : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
        choice_ = std::make_unique<TAdvEntryFormMy>();
        choice_->CurrentDatabase = [] { return std::string("VUZ"); };
        AdvEntryFormMy = choice_.get();
        form_ = std::make_unique<TWSSFormMy>();
        WSSFormMy = form_.get();
        form_->Environment.StorePrivateValue = [this](int n, const std::string &v) {
            privateValues_[n] = v;
        };
        form_->Environment.PrivateValue = [this](int n) { return privateValues_[n]; };
        InitNewRecord(record_);
    }
    void TearDown() override {
        form_.reset();
        choice_.reset();
        AdvEntryFormMy = nullptr;
        TestServerWaitFormTest::TearDown();
    }

    void putFile(const std::string &name, std::initializer_list<std::string> lines) {
        TStringList text, answer;
        for (const std::string &line : lines)
            text.Append(Utf8ToAnsiText(line));
        ASSERT_EQ(PutServerTextFile("10", "VUZ", name, text, answer), 1);
        ClearServerFileCache();
    }
    void putWorksheet(const std::string &name, std::initializer_list<Row> rows) {
        TStringList text, answer;
        text.Append(std::to_string(rows.size()));
        for (const Row &r : rows) {
            for (const std::string &entry :
                 {r.code, r.name, std::string("0"), std::string("0"), r.mode, r.parameter,
                  r.control, std::string("Подсказка"), r.def, std::string()})
                text.Append(Utf8ToAnsiText(entry));
        }
        ASSERT_EQ(PutServerTextFile("10", "VUZ", name, text, answer), 1);
        ClearServerFileCache();
    }
    void prepare(const std::string &worksheet) {
        form_->WorksheetName = worksheet;
        form_->DatabaseName = "VUZ";
        form_->RecordList = &record_;
        form_->FieldTag = 1;
        form_->Occurrence = 1;
        form_->ClearValues();
        form_->PrepareSubfields();
    }
    QString cell(int row) const { return form_->WSSStringGrid->Cells(1, row); }
    std::string field1() const {
        return GetFieldValue(record_, FindFieldOccurrence(record_, 1, 1), "");
    }

    std::unique_ptr<TAdvEntryFormMy> choice_;
    std::unique_ptr<TWSSFormMy> form_;
    std::map<int, std::string> privateValues_;
    TStringList record_;
};

// The rows show the occurrence; a row whose subfield the occurrence does not
// hold shows its default, a stored subfield is never replaced by one.
TEST_F(EntryForms, RowsShowTheOccurrenceAndTheDefaultsOfTheSubfieldsItLacks) {
    putWorksheet("Par.wss", {{"A", "Факультет", "0", "", "", "'d'"},
                             {"C", "Курс", "0", "", "", ""},
                             {"N", "Примечание", "0", "", "", "'x'"}});
    prepare("Par.wss");
    EXPECT_EQ(cell(1), "d");
    EXPECT_EQ(cell(3), "x");
    form_->OKBitBtnClick();
    EXPECT_EQ(field1(), "^Ad^Nx");

    InitNewRecord(record_);
    AddField(record_, 1, -1, "^A1^C1");
    prepare("Par.wss");
    ASSERT_TRUE(form_->Prepared());
    EXPECT_EQ(form_->WSSStringGrid->Cells(0, 1), QStringLiteral("Факультет"));
    EXPECT_EQ(cell(1), "1");
    EXPECT_EQ(cell(2), "1");
    EXPECT_EQ(cell(3), "x");
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(field1(), "^A1^C1^Nx");

    // Emptied rows: the occurrence is deleted; over a missing one nothing is added.
    form_->ClearValues();
    form_->OKBitBtnClick();
    EXPECT_EQ(CountFieldOccurrences(record_, 1), 0);
    form_->OKBitBtnClick();
    EXPECT_EQ(CountFieldOccurrences(record_, 1), 0);
}

// An "@" default appends a field for its format. Over a missing occurrence
// that field becomes the occurrence the rows replace; over one the record
// holds it goes again, so that no occurrence is added.
TEST_F(EntryForms, TheFieldAnAtDefaultAppendsIsReplacedByTheRows) {
    putWorksheet("At.wss",
                 {{"A", "Значение", "0", "", "", "@'y'"}, {"B", "Другое", "0", "", "", ""}});
    prepare("At.wss");
    EXPECT_EQ(cell(1), "y");
    form_->OKBitBtnClick();
    EXPECT_EQ(CountFieldOccurrences(record_, 1), 1);
    EXPECT_EQ(field1(), "^Ay");

    InitNewRecord(record_);
    AddField(record_, 1, -1, "^B2");
    prepare("At.wss");
    EXPECT_EQ(cell(1), "y");
    EXPECT_EQ(CountFieldOccurrences(record_, 1), 1);
    form_->OKBitBtnClick();
    EXPECT_EQ(CountFieldOccurrences(record_, 1), 1);
    EXPECT_EQ(field1(), "^B2^Ay");
}

// The provision calculation's parameter field leaves out the flags that are
// off: its dialog shows such a flag as "Нет" (checked when its row is current,
// read so on the other rows), and an untouched OK answers it "0", off.
TEST_F(EntryForms, CalculationFlagsTheFieldLeavesOutShowAsNo) {
    putFile("yesno.mnu", {"1", "Да", "0", "Нет", "*****"});
    putWorksheet("Kofor693.wss", {{"A", "Факультет", "7", "yesno.mnu", "", ""},
                                  {"C", "Специальность", "7", "yesno.mnu", "", ""},
                                  {"9", "Аналоги и ЭУ", "7", "yesno.mnu", "", ""},
                                  {"4", "Меню баз данных", "0", "", "", ""}});
    form_->Environment.CalculationWorksheet = [] { return std::string("KOFOR693.WSS"); };
    AddField(record_, 1, -1, "^A1^9");
    prepare("Kofor693.wss");
    EXPECT_EQ(cell(1), "1");
    EXPECT_EQ(cell(2), "0");
    EXPECT_EQ(cell(3), "0") << "an empty ^9 is off too";
    EXPECT_EQ(cell(4), "") << "a row that is no flag";
    QString shownAnalogues, checkedFaculty, checkedSpeciality;
    const auto checkedCaption = [this] {
        for (const QRadioButton *b : form_->WSSVarPanel->findChildren<QRadioButton *>())
            if (b->isVisible() && b->isChecked())
                return b->text();
        return QString();
    };
    actWhenReady(
        form_.get(), [this] { return form_->WSSVarPanel->isVisible(); },
        [&] {
            const auto *cells =
                dynamic_cast<const TRadioCellDelegate *>(form_->WSSStringGrid->itemDelegate());
            ASSERT_NE(cells, nullptr);
            shownAnalogues = cells->ShownText(form_->WSSStringGrid->model()->index(3, 1));
            checkedFaculty = checkedCaption();
            form_->WSSStringGrid->FocusCell(1, 2);
            checkedSpeciality = checkedCaption();
            EXPECT_TRUE(
                form_->grab().save(ScreenshotPath(QStringLiteral("calculation-flags.png"))));
            form_->OKBitBtnClick();
        });
    EXPECT_EQ(form_->exec(), QDialog::Accepted);
    EXPECT_EQ(checkedFaculty, QStringLiteral("Да"));
    EXPECT_EQ(checkedSpeciality, QStringLiteral("Нет"));
    EXPECT_EQ(shownAnalogues, QStringLiteral("Нет"));
    EXPECT_EQ(field1(), "^A1^90^C0");

    // Another worksheet's radio rows are left as the record has them.
    InitNewRecord(record_);
    AddField(record_, 1, -1, "^A1");
    putWorksheet("Other.wss", {{"C", "Специальность", "7", "yesno.mnu", "", ""}});
    prepare("Other.wss");
    EXPECT_EQ(cell(1), "");
}

TEST_F(EntryForms, AMissingWorksheetWarnsAndOkAnswersNothing) {
    prepare("absent.wss");
    EXPECT_FALSE(form_->Prepared());
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.contains(QStringLiteral("absent.wss")));
    form_->OKBitBtnClick();
    EXPECT_NE(form_->result(), QDialog::Accepted);
    EXPECT_EQ(CountFieldOccurrences(record_, 1), 0);
}

TEST_F(EntryForms, TheSameWorksheetIsReadAgainOnlyAfterTheDialogWasShown) {
    putWorksheet("Par.wss", {{"A", "Факультет", "0", "", "", ""}});
    prepare("Par.wss");
    const int before = queries();
    prepare("Par.wss");
    EXPECT_EQ(queries(), before) << "prepared twice without showing: nothing read";
    form_->show();
    form_->hide();
    prepare("Par.wss");
    EXPECT_TRUE(form_->Prepared()) << "answerable after every successful preparation";
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
}

// Prepared on occurrence 1 and then on occurrence 2, with and without a
// showing in between (which reloads the worksheet): the rows show the second
// occurrence, never what the first left in them, and the default where it
// lacks the subfield; a third, new occurrence shows the default.
TEST_F(EntryForms, EveryPreparationStartsFromTheOccurrenceItIsGiven) {
    putWorksheet("Par.wss", {{"A", "Факультет", "0", "", "", ""},
                             {"C", "Курс", "0", "", "", ""},
                             {"N", "Примечание", "0", "", "", "'x'"}});
    AddField(record_, 1, -1, "^A1^C1");
    AddField(record_, 1, -1, "^A2");
    for (const bool shownBetween : {false, true}) {
        prepare("Par.wss");
        ASSERT_EQ(cell(2), "1");
        if (shownBetween) {
            form_->show();
            form_->hide();
        }
        form_->Occurrence = 2;
        form_->PrepareSubfields();
        EXPECT_EQ(cell(1), "2") << shownBetween;
        EXPECT_EQ(cell(2), "") << shownBetween;
        EXPECT_EQ(cell(3), "x") << shownBetween;
        form_->Occurrence = 3;
        form_->PrepareSubfields();
        EXPECT_EQ(cell(1), "") << shownBetween;
        EXPECT_EQ(cell(3), "x") << shownBetween;
    }
}

TEST_F(EntryForms, AToolAnswerIsSpreadOverTheRowsByCode) {
    putFile("ab.mnu", {"^Aa^Bb^Xx", "Всё сразу"});
    putWorksheet("Tool.wss", {{"A", "Первый", "0", "", "", ""},
                              {"B", "Второй", "0", "", "", ""},
                              {"C", "Третий", "1", "ab.mnu", "", ""}});
    prepare("Tool.wss");
    form_->show();
    form_->WSSStringGrid->setFocus();
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_Down);
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_Down);
    ASSERT_EQ(form_->WSSStringGrid->Row(), 3);
    ASSERT_TRUE(form_->WSSVarBitBtn->isVisible());
    QTimer::singleShot(0, [this] {
        (void)QTest::qWaitFor([this] { return !choice_->MNUStringGrid->Cells(0, 1).isEmpty(); });
        choice_->OKBitBtnClick();
    });
    form_->WSSVarBitBtnClick();
    EXPECT_EQ(cell(1), "a");
    EXPECT_EQ(cell(2), "b");
    EXPECT_EQ(cell(3), "^Xx") << "the rest goes to the current row";
    EXPECT_EQ(form_->WSSVarEdit->text(), "^Xx");
}

// A choice row that takes several values (entry 9 set) has no tool where
// this dialog has no multi-choice picker for its mode (the rubricator, the
// tree menu): no button, and neither the tool's command, F2 nor typing on the
// protected row opens the one-value choice window. The same tree row without
// entry 9 opens it on every road.
TEST_F(EntryForms, SeveralValuedRubricatorAndTreeRowsHaveNoTool) {
    putFile("kaf.tre", {"Физико-математический", "\t01 - Кафедра алгебры", "Гуманитарный"});
    const auto choiceOpens = [this](const std::function<void()> &road) {
        bool opened = false;
        QTimer guard;
        guard.setInterval(10);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (choice_->isVisible()) {
                opened = true;
                choice_->reject();
            }
        });
        guard.start();
        road();
        QApplication::processEvents();
        return opened;
    };
    const struct {
        const char *mode, *parameter, *resultFormat;
        bool tool;
    } rows[] = {
        {"!3", "HELP", "R, ", false}, {"!6", "kaf.tre", "R, ", false}, {"!6", "kaf.tre", "", true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " '" + r.resultFormat + "'");
        // The count, then code, name, 0, help context, mode, parameter,
        // format control, help, default and result format.
        putFile("Several.wss", {"1", "A", "Поле", "0", "0", r.mode, r.parameter, "", "Подсказка",
                                "", r.resultFormat});
        prepare("Several.wss");
        form_->show();
        ASSERT_TRUE(form_->WSSVarEdit->isVisible());
        EXPECT_EQ(form_->WSSVarBitBtn->isVisible(), r.tool);
        EXPECT_EQ(choiceOpens([this] { form_->WSSVarBitBtnClick(); }), r.tool) << "the command";
        EXPECT_EQ(choiceOpens([this] { QTest::keyClick(form_->WSSVarEdit, Qt::Key_F2); }), r.tool)
            << "F2";
        EXPECT_EQ(choiceOpens([this] { QTest::keyClick(form_->WSSVarEdit, Qt::Key_A); }), r.tool)
            << "typing on the protected row";
        EXPECT_EQ(cell(1), "");
        form_->hide();
    }
}

TEST_F(EntryForms, PrivateValuesAreStoredEvenOnProtectedRowsAndInsertedOnlyOnOthers) {
    putFile("yn.mnu", {"1", "Да", "0", "Нет"});
    putWorksheet("Priv.wss", {{"A", "Защищённая", "!1", "yn.mnu", "", "'5'"},
                              {"B", "Открытая", "0", "", "", ""}});
    prepare("Priv.wss");
    form_->show();
    ASSERT_TRUE(form_->WSSVarEdit->isVisible());
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(privateValues_[5], "5");
    privateValues_[6] = "шесть";
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_6, Qt::AltModifier);
    EXPECT_EQ(cell(1), "5") << "Alt+digit inserts nothing on a protected row";
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_Delete);
    EXPECT_EQ(cell(1), "5");
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_Return);
    ASSERT_EQ(form_->WSSStringGrid->Row(), 2);
    privateValues_[6] = Utf8ToAnsiText("шесть");
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_6, Qt::AltModifier);
    EXPECT_EQ(cell(2), QStringLiteral("шесть"));
}

// F6 in the text editor retypes and switches the system to its next layout
// (F7 keeps it). The dialog remembers the layout the user types in, also after
// such a switch, and puts it back when it closes, whatever switched it since.
TEST_F(EntryForms, F6SwitchesTheLayoutAndClosingPutsTheRememberedOneBack) {
    putWorksheet("Par.wss", {{"A", "Факультет", "0", "", "", ""}});
    auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
    FixedKeyboardLayout &fixed = *layout;
    setKeyboardLayout(std::move(layout));
    prepare("Par.wss");
    form_->show();
    ASSERT_TRUE(form_->WSSVarEdit->isVisible());
    form_->WSSVarEdit->setText(QStringLiteral("vfn"));
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_F7);
    const int switchesAfterF7 = fixed.nextSwitches();
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_F6);
    const int switchesAfterF6 = fixed.nextSwitches();
    fixed.activate(0); // a tool's window switched the layout back
    form_->reject();
    const int groupAfterClosing = fixed.group();
    setKeyboardLayout(nullptr);
    EXPECT_EQ(cell(1), QStringLiteral("МАТ"));
    EXPECT_EQ(switchesAfterF7, 0);
    EXPECT_EQ(switchesAfterF6, 1);
    EXPECT_EQ(groupAfterClosing, 1);
}

// Ctrl+V, Ctrl+Insert and the desktop's other paste keys in the text editor
// paste clipboard text (its first line) at the caret and a picture as its
// BMP file's %-encoded bytes; a protected row takes nothing.
TEST_F(EntryForms, PastingGivesTextAtTheCaretAndAPictureAsItsEncodedFile) {
    putFile("yn.mnu", {"1", "Да", "0", "Нет"});
    putWorksheet("Paste.wss",
                 {{"A", "Защищённая", "!0", "", "", "'5'"}, {"B", "Открытая", "0", "", "", ""}});
    prepare("Paste.wss");
    form_->show();
    ASSERT_TRUE(form_->WSSVarEdit->isVisible());
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form_->WSSVarEdit->text(), QStringLiteral("5")) << "a protected row";
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_Return);
    ASSERT_EQ(form_->WSSStringGrid->Row(), 2);
    form_->WSSVarEdit->setText(QStringLiteral("ab"));
    form_->WSSVarEdit->setCursorPosition(1);
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form_->WSSVarEdit->text(), QStringLiteral("aXYb"));
    // Every key the desktop binds to pasting pastes the first line so (under
    // X11 also F18, the Paste key; elsewhere F18 pastes nothing).
    QApplication::clipboard()->setText(QStringLiteral("XY\r\nZ"));
    std::vector<QKeyCombination> pasteKeys;
    for (const QKeySequence &binding : QKeySequence::keyBindings(QKeySequence::Paste))
        pasteKeys.push_back(binding[0]);
    pasteKeys.emplace_back(Qt::Key_F18);
    for (const QKeyCombination &k : pasteKeys) {
        form_->WSSVarEdit->selectAll();
        QTest::keyClick(form_->WSSVarEdit, k.key(), k.keyboardModifiers());
        EXPECT_EQ(form_->WSSVarEdit->text(), QStringLiteral("XY"))
            << QKeySequence(k).toString().toStdString();
    }

    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    QTest::keyClick(form_->WSSVarEdit, Qt::Key_Insert, Qt::ControlModifier);
    QFile file(PastedPictureFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(form_->WSSVarEdit->text().toStdString(),
              UrlEncodeText(std::string_view(bytes.constData(), bytes.size())));
    QApplication::clipboard()->clear();
}

// A protected row changes only through its tool: its editor's own context
// menu offers no paste, cut or delete, and a drop brings nothing; the open row
// below takes both, a drop of two lines as its first line.
TEST_F(EntryForms, AProtectedRowTakesNoTextFromItsEditorsMenuOrADrop) {
    putWorksheet("Menu.wss",
                 {{"A", "Защищённая", "!0", "", "", "'5'"}, {"B", "Открытая", "0", "", "", ""}});
    prepare("Menu.wss");
    form_->show();
    QApplication::clipboard()->setText(QStringLiteral("ВСТАВКА"));
    const struct {
        int row;
        bool open;
    } rows[] = {{1, false}, {2, true}};
    for (const auto &r : rows) {
        QLineEdit *edit = form_->WSSVarEdit;
        ASSERT_EQ(form_->WSSStringGrid->Row(), r.row);
        ASSERT_TRUE(edit->isVisible());
        const QString before = cell(r.row);
        const QStringList editing = PasteFromMenuAndDrop(edit, QStringLiteral("ТАЩИ\r\nещё"));
        if (r.open) {
            EXPECT_TRUE(editing.contains("Paste"));
            EXPECT_EQ(cell(r.row), QStringLiteral("ВСТАВКАТАЩИ"));
        } else {
            EXPECT_TRUE(editing.isEmpty()) << editing.join(',').toStdString();
            EXPECT_EQ(cell(r.row), before);
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }
    form_->OKBitBtnClick();
    EXPECT_EQ(field1(), "^A5^BВСТАВКАТАЩИ");
    QApplication::clipboard()->clear();
}

// The memo takes no line break: two lines pasted by either key or its own
// menu, or dropped on it, go in as their first line, which OK hands over.
TEST_F(EntryForms, TheMemoTakesTheFirstLineOfAPasteOrADrop) {
    const struct {
        const char *what;
        std::function<void(QPlainTextEdit *)> put;
    } cases[] = {
        {"Ctrl+V",
         [](QPlainTextEdit *memo) { QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert",
         [](QPlainTextEdit *memo) { QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the menu",
         [](QPlainTextEdit *memo) {
             std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
             for (QAction *action : menu->actions())
                 if (action->text().section(u'\t', 0, 0).remove(u'&') == QStringLiteral("Paste"))
                     action->trigger();
         }},
        {"a drop",
         [](QPlainTextEdit *memo) {
             DropText(memo->viewport(), memo->viewport()->rect().center(),
                      QStringLiteral("X\r\nY"));
         }},
    };
    QApplication::clipboard()->setText(QStringLiteral("X\r\nY"));
    for (const auto &c : cases) {
        choice_->InputMode = 4;
        choice_->AdvMemo->clear();
        QString memo;
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([this] { return choice_->AdvMemo->isVisible(); });
            c.put(choice_->AdvMemo);
            memo = choice_->AdvMemo->toPlainText();
            choice_->OKBitBtnClick();
        });
        ASSERT_EQ(choice_->exec(), QDialog::Accepted) << c.what;
        EXPECT_EQ(memo, QStringLiteral("X")) << c.what;
    }
    QApplication::clipboard()->clear();
}

// The menu a parameter names is read as named (a namesake with ".mnu" is
// another file), and its last code line without a text is no row.
TEST_F(EntryForms, TheMenuPageReadsTheFileAsNamedAndShowsNoLoneCodeLine) {
    putFile("vid", {"У", "Учебник", "П", "Пособие", "М"});
    putFile("vid.mnu", {"X", "не тот"});
    choice_->InputMode = 1;
    choice_->ModeParameter = "vid";
    choice_->Value.clear();
    int rows = 0;
    QString first;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([this] { return !choice_->MNUStringGrid->Cells(0, 1).isEmpty(); });
        rows = choice_->MNUStringGrid->RowCount();
        first = choice_->MNUStringGrid->Cells(1, 1);
        QTest::keyClick(choice_->MNUStringGrid, Qt::Key_End, Qt::ControlModifier);
        choice_->OKBitBtn->click();
    });
    ASSERT_EQ(choice_->exec(), QDialog::Accepted);
    EXPECT_EQ(first, QStringLiteral("Учебник"));
    EXPECT_EQ(rows, 3) << "the header and two pairs";
    EXPECT_EQ(choice_->Value, "П") << "the last row is the last pair";
}

TEST_F(EntryForms, TheMenuPageOffersPairsBeforeTheEndAndSortsBySearchColumn) {
    putFile("fo.mnu", {"О", "Очная", "З", "Заочная", "*****", "В", "Вечерняя"});
    choice_->InputMode = 1;
    choice_->ModeParameter = "fo.mnu\\db\\2";
    choice_->Value = "нет такого";
    QTimer::singleShot(0, [this] {
        (void)QTest::qWaitFor([this] { return !choice_->MNUStringGrid->Cells(0, 1).isEmpty(); });
        EXPECT_EQ(choice_->MNUStringGrid->RowCount(), 3);
        EXPECT_EQ(choice_->MNUStringGrid->Cells(1, 1), QStringLiteral("Заочная"))
            << "sorted by text";
        EXPECT_EQ(choice_->MNUStringGrid->Row(), 1) << "a value not in the menu selects row 1";
        choice_->KeyEdit->setText(QStringLiteral("О"));
        choice_->KeyEditChange(choice_->KeyEdit->text());
        choice_->OKBitBtnClick();
    });
    ASSERT_EQ(choice_->exec(), QDialog::Accepted);
    EXPECT_EQ(choice_->Value, "О");

    choice_->InputMode = 3;
    choice_->Value = "как было";
    QTimer::singleShot(0, [this] {
        (void)QTest::qWaitFor(
            [this] { return choice_->ModeNotebook->currentWidget() == choice_->RUB; });
        choice_->OKBitBtnClick();
    });
    ASSERT_EQ(choice_->exec(), QDialog::Accepted);
    EXPECT_EQ(choice_->Value, "как было") << "the rubricator page returns the value unchanged";
}

// A title click never takes the chosen row. With a search column the other
// title sorts the rows by the grids' sort (codes ascending, texts in the
// alphabet's order, Ё after Е), the chosen row going with its data, and the
// key field searches in that order; without one a title does nothing.
TEST_F(EntryForms, AMenuTitleClickKeepsTheChosenRowAndTheKeySearchFollowsTheSort) {
    putFile("z.mnu", {"1", "Ёлка", "2", "Ель", "3", "Жук", "4", "арбуз"});
    putFile("vid.mnu", {"У", "Учебник", "П", "Пособие", "М", "Монография"});
    TMyAdvStringGrid *grid = choice_->MNUStringGrid;
    const auto column = [grid](int c) {
        QStringList texts;
        for (int r = 1; r < grid->RowCount(); ++r)
            texts << grid->Cells(c, r);
        return texts.join(',');
    };
    const auto clickTitle = [grid](int c) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(c, 0).center());
    };
    const auto chosen = [grid] { return grid->Cells(0, grid->Row()); };
    choice_->InputMode = 1;
    choice_->ModeParameter = "z.mnu\\db\\2";
    choice_->Value = "3";
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return grid->RowCount() == 5 && choice_->KeyEdit->isVisible(); }));
        EXPECT_EQ(column(1), QStringLiteral("Ёлка,арбуз,Ель,Жук")) << "the load's byte order";
        EXPECT_EQ(chosen(), QStringLiteral("3"));
        clickTitle(0);
        EXPECT_EQ(column(0), QStringLiteral("1,2,3,4"));
        EXPECT_EQ(chosen(), QStringLiteral("3"));
        clickTitle(0); // the search column's own title
        EXPECT_EQ(chosen(), QStringLiteral("3"));
        clickTitle(1);
        EXPECT_EQ(column(1), QStringLiteral("арбуз,Ель,Ёлка,Жук"));
        EXPECT_EQ(chosen(), QStringLiteral("3"));
        QTest::sendKeyEvent(QTest::Click, choice_->KeyEdit, Qt::Key_unknown, QStringLiteral("ё"),
                            Qt::NoModifier);
        EXPECT_EQ(grid->Cells(1, grid->Row()), QStringLiteral("Ёлка"));
        choice_->OKBitBtnClick();
    });
    ASSERT_EQ(choice_->exec(), QDialog::Accepted);
    EXPECT_EQ(choice_->Value, "1");

    choice_->ModeParameter = "vid.mnu";
    choice_->Value = "У";
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return grid->Cells(1, 1) == QStringLiteral("Учебник"); }));
        QTest::keyClick(grid, Qt::Key_Down);
        clickTitle(1);
        EXPECT_EQ(grid->Row(), 2);
        choice_->OKBitBtnClick();
    });
    ASSERT_EQ(choice_->exec(), QDialog::Accepted);
    EXPECT_EQ(choice_->Value, "П");
}

// The window opens in the normal state. The menu's text column is as wide as
// its widest text, so that a long one scrolls sideways, or fills the grid;
// the dictionary's term column takes the rest of the width as the window is
// sized.
TEST_F(EntryForms, TheChoiceWindowOpensNormalAndItsGridsColumnsFitTheirTexts) {
    const QString longText(160, QLatin1Char('W'));
    putFile("long.mnu", {"1", "Короткий", "2", longText.toStdString()});
    putFile("short.mnu", {"1", "Один"});
    TMyAdvStringGrid *menu = choice_->MNUStringGrid, *terms = choice_->TRMStringGrid;
    const auto filled = [](TMyAdvStringGrid *grid) {
        int width = 0;
        for (int c = 0; c < grid->ColCount(); ++c)
            width += grid->columnWidth(c);
        return width == grid->viewport()->width();
    };
    choice_->setWindowState(Qt::WindowMaximized);
    choice_->InputMode = 1;
    choice_->Value = "1";
    for (const bool longMenu : {true, false}) {
        choice_->ModeParameter = longMenu ? "long.mnu" : "short.mnu";
        QTimer::singleShot(0, [&] {
            const QString first = longMenu ? QStringLiteral("Короткий") : QStringLiteral("Один");
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->Cells(1, 1) == first; }));
            EXPECT_FALSE(choice_->windowState() & Qt::WindowMaximized);
            if (longMenu) {
                EXPECT_GT(menu->columnWidth(1),
                          QFontMetrics(menu->font()).horizontalAdvance(longText) + 2);
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    return menu->horizontalScrollBar()->maximum() > 0;
                })) << "a long text scrolls sideways";
                EXPECT_TRUE(choice_->grab().save(
                    ScreenshotPath(QStringLiteral("entry-value-choice-long-menu.png"))));
            } else {
                EXPECT_TRUE(filled(menu));
                choice_->resize(choice_->width() + 200, choice_->height());
                EXPECT_TRUE(QTest::qWaitFor([&] { return filled(menu); }));
            }
            choice_->reject();
        });
        choice_->exec();
    }

    choice_->InputMode = 2;
    choice_->ModeParameter = "VUZ,K=";
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return choice_->KeyEdit->isVisible(); }));
        const int term = terms->columnWidth(1), value = terms->columnWidth(2);
        EXPECT_TRUE(filled(terms));
        choice_->resize(choice_->width() + 100, choice_->height());
        EXPECT_TRUE(QTest::qWaitFor([&] { return terms->columnWidth(1) == term + 100; }));
        EXPECT_EQ(terms->columnWidth(2), value);
        EXPECT_TRUE(
            choice_->grab().save(ScreenshotPath(QStringLiteral("entry-value-choice-terms.png"))));
        choice_->reject();
    });
    choice_->exec();
}

TEST_F(EntryForms, ATreeNodeWithoutTheSeparatorOpensInsteadOfClosing) {
    putFile("kaf.tre", {"Физико-математический", "\t01 - Кафедра алгебры", "\t02 - Кафедра физики",
                        "Гуманитарный", "\t03 - Кафедра истории"});
    choice_->InputMode = 6;
    choice_->ModeParameter = "kaf.tre\\db\\ -";
    choice_->Value = "";
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([this] { return choice_->AdvTreeView->topLevelItemCount() == 2; });
        choice_->OKBitBtnClick();
        stayedOpen = choice_->isVisible();
        EXPECT_EQ(choice_->AdvTreeView->currentItem()->text(0),
                  QStringLiteral("01 - Кафедра алгебры"));
        choice_->OKBitBtnClick();
    });
    ASSERT_EQ(choice_->exec(), QDialog::Accepted);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(choice_->Value, "01");
}

// The value the window opens with is looked up in the tree as typing it
// would: the node it names is current, and OK gives it back. A value longer
// than what the user may type is looked up whole, so that it is not taken for
// an earlier sibling sharing its beginning; typing stays held to 28
// characters and lengthens no longer value.
TEST_F(EntryForms, TheTreeOpensOnTheNodeItsValueNames) {
    const QString maths = QStringLiteral("Направления подготовки бакалавров: математика"),
                  physics = QStringLiteral("Направления подготовки бакалавров: физика");
    putFile("fac.tre",
            {"Гуманитарный", "\t01 - Кафедра истории", maths.toStdString(), physics.toStdString(),
             "Физико-математический", "\t02 - Кафедра физики", "Юридический"});
    choice_->InputMode = 6;
    choice_->ModeParameter = "fac.tre";
    // Each use empties the tree first: the last use's tree stays until the
    // page is set up again.
    const auto loaded = [this] {
        return QTest::qWaitFor([this] { return choice_->AdvTreeView->topLevelItemCount() == 5; });
    };
    for (const QString &value : {QStringLiteral("Физико-математический"), physics}) {
        SCOPED_TRACE(value.toStdString());
        choice_->Value = value.toStdString();
        choice_->AdvTreeView->clear();
        QString current, typedOn;
        QTimer::singleShot(0, [&] {
            (void)loaded();
            if (const QTreeWidgetItem *item = choice_->AdvTreeView->currentItem())
                current = item->text(0);
            if (value.size() > 28) {
                QTest::keyClick(choice_->KeyEdit, Qt::Key_End);
                QTest::keyClicks(choice_->KeyEdit, QStringLiteral("x"));
            }
            typedOn = choice_->KeyEdit->text();
            choice_->OKBitBtnClick();
        });
        ASSERT_EQ(choice_->exec(), QDialog::Accepted);
        EXPECT_EQ(current, value);
        EXPECT_EQ(choice_->Value, value.toStdString());
        EXPECT_EQ(typedOn, value) << "the key field holds the value whole; typing adds nothing";
    }

    choice_->Value = "";
    choice_->AdvTreeView->clear();
    QString typed;
    QTimer::singleShot(0, [&] {
        (void)loaded();
        QTest::keyClicks(choice_->KeyEdit, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
        typed = choice_->KeyEdit->text();
        choice_->reject();
    });
    choice_->exec();
    EXPECT_EQ(typed, QStringLiteral("abcdefghijklmnopqrstuvwxyz01"));
}

// A line two levels below the one before it ends the tree there, and the
// user is told why the rest is missing.
TEST_F(EntryForms, ATreeLineTooDeepStopsTheTreeWithTheTreeError) {
    putFile("bad.tre", {"Корень", "\tВетвь", "\t\t\tСлишком \"глубоко\"", "Второй"});
    choice_->InputMode = 6;
    choice_->ModeParameter = "bad.tre";
    choice_->Value = "";
    msgbox::resetForTest();
    int roots = -1, children = -1;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([this] { return choice_->AdvTreeView->topLevelItemCount() > 0; });
        roots = choice_->AdvTreeView->topLevelItemCount();
        children = choice_->AdvTreeView->topLevelItem(0)->childCount();
        choice_->reject();
    });
    choice_->exec();
    EXPECT_EQ(roots, 1) << "nothing after the bad line is loaded";
    EXPECT_EQ(children, 1);
    ASSERT_EQ(msgbox::shown().size(), 1u);
    EXPECT_EQ(msgbox::shown()[0].caption, MessageCaption(140, false));
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Invalid level (3) for item \"Слишком \"глубоко\"\""));
}

// Esc on a changed row gives it the record's value back; on a row as the
// record holds it Esc closes the dialog as Cancel does.
TEST_F(EntryForms, EscRestoresAChangedRowAndThenCloses) {
    putWorksheet("Par.wss", {{"A", "Факультет", "0", "", "", ""}});
    AddField(record_, 1, -1, "^AФИТ");
    prepare("Par.wss");
    QString restored;
    bool openAfterEsc = false, closedBySecondEsc = false;
    actWhenReady(
        form_.get(), [this] { return form_->WSSVarEdit->isVisible(); },
        [&] {
            form_->WSSVarEdit->setText(QStringLiteral("другое"));
            QTest::keyClick(form_->WSSVarEdit, Qt::Key_Escape);
            restored = cell(1);
            openAfterEsc = form_->isVisible();
            QTest::keyClick(form_->WSSVarEdit, Qt::Key_Escape);
            closedBySecondEsc = !form_->isVisible();
        });
    EXPECT_EQ(form_->exec(), QDialog::Rejected);
    EXPECT_EQ(restored, QStringLiteral("ФИТ"));
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(closedBySecondEsc);
    EXPECT_EQ(field1(), "^AФИТ");
}

// A click on the title row neither leaves nor checks the row being edited,
// and OK checks it: an incomplete mask entry is refused by Down, by OK after
// the click, and the dialog answers once Esc undid it.
TEST_F(EntryForms, ATitleClickKeepsTheRowAndOkStillChecksIt) {
    putWorksheet("Year.wss",
                 {{"A", "Год", "9", "0000", "", ""}, {"B", "Примечание", "0", "", "", ""}});
    prepare("Year.wss");
    msgbox::resetForTest();
    TMyAdvStringGrid *grid = form_->WSSStringGrid;
    std::size_t boxesAfterTitle = 0;
    bool openAfterOk = false;
    actWhenReady(
        form_.get(), [this] { return form_->WSSVarMask->isVisible(); },
        [&] {
            QTest::keyClick(form_->WSSVarMask, Qt::Key_3);
            QTest::keyClick(form_->WSSVarMask, Qt::Key_Down);
            ASSERT_EQ(msgbox::shown().size(), 1u);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
            boxesAfterTitle = msgbox::shown().size();
            EXPECT_EQ(grid->Row(), 1);
            EXPECT_TRUE(form_->WSSVarMask->isVisible());
            EXPECT_EQ(form_->focusWidget(), form_->WSSVarMask);
            form_->OKBitBtnClick();
            openAfterOk = form_->isVisible();
            QTest::keyClick(form_->WSSVarMask, Qt::Key_Escape);
            form_->OKBitBtnClick();
        });
    EXPECT_EQ(form_->exec(), QDialog::Accepted);
    EXPECT_EQ(boxesAfterTitle, 1u) << "the title click checks nothing";
    EXPECT_TRUE(openAfterOk);
    ASSERT_EQ(msgbox::shown().size(), 2u);
    EXPECT_EQ(msgbox::shown()[1].text, QStringLiteral("Invalid data. Press Escape"));
    EXPECT_EQ(field1(), "") << "nothing of the refused entry is written";
}

// A row becomes current with the left or the right button; a middle press or
// double click moves neither the current row nor its editor.
TEST_F(EntryForms, TheRowMovesOnlyOnALeftOrRightPress) {
    putWorksheet("Three.wss", {{"A", "Первый", "0", "", "", ""},
                               {"B", "Второй", "0", "", "", ""},
                               {"C", "Третий", "0", "", "", ""}});
    prepare("Three.wss");
    TMyAdvStringGrid *grid = form_->WSSStringGrid;
    actWhenReady(
        form_.get(), [this] { return form_->WSSVarEdit->isVisible(); },
        [&] {
            ASSERT_EQ(grid->Row(), 1);
            struct Case {
                Qt::MouseButton button;
                bool doubleClick;
                int row, current;
            };
            const Case cases[] = {
                {Qt::MiddleButton, false, 3, 1}, {Qt::MiddleButton, true, 2, 1},
                {Qt::RightButton, false, 3, 3},  {Qt::MiddleButton, false, 1, 3},
                {Qt::LeftButton, false, 2, 2},
            };
            for (const Case &c : cases) {
                SCOPED_TRACE(::testing::Message() << c.button << " on row " << c.row);
                const QPoint at = grid->CellRect(1, c.row).center();
                if (c.doubleClick)
                    DoubleClickAt(grid->viewport(), at, c.button);
                else
                    QTest::mouseClick(grid->viewport(), c.button, {}, at);
                EXPECT_EQ(grid->Row(), c.current);
                EXPECT_TRUE(form_->WSSVarEdit->isVisible());
                EXPECT_TRUE(grid->CellRect(1, c.current).contains(form_->WSSVarEdit->geometry().center()));
            }
            form_->OKBitBtnClick();
        });
    EXPECT_EQ(form_->exec(), QDialog::Accepted);
}

// One dialog used with a worksheet of one row and then of four, as a user
// meets it: Down moves to row 2, the grid stays there and what is typed lands
// in row 2. (A hidden editor that held the focus once moved the grid a cell on.)
TEST_F(EntryForms, AMoveToTheNextRowStaysThereAfterAShorterWorksheet) {
    putWorksheet("One.wss", {{"A", "Первый", "0", "", "", ""}});
    putWorksheet("Four.wss", {{"A", "Первый", "0", "", "", ""},
                              {"B", "Второй", "0", "", "", ""},
                              {"C", "Третий", "0", "", "", ""},
                              {"D", "Четвёртый", "0", "", "", ""}});
    int row = 0;
    for (const std::string worksheet : {"One.wss", "Four.wss"}) {
        prepare(worksheet);
        actWhenReady(
            form_.get(), [this] { return form_->WSSVarEdit->isVisible(); },
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
                form_->WSSVarEdit->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                QApplication::processEvents();
                if (worksheet == "Four.wss") {
                    row = form_->WSSStringGrid->Row();
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("z"));
                }
                form_->OKBitBtnClick();
            });
        ASSERT_EQ(form_->exec(), QDialog::Accepted) << worksheet;
    }
    EXPECT_EQ(row, 2);
    EXPECT_EQ(field1(), "^Bz");
}

// The test above on a real X display with a window manager, where the focus
// leaves a hidden editor as it does on a user's desktop: the offscreen run
// starts Xvfb and openbox and runs it there, when both are installed.
TEST(EntryFormsUnderAWindowManager, AMoveToTheNextRowStaysThere) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("EntryForms.AMoveToTheNextRowStaysThereAfterAShorterWorksheet"));
}

TEST_F(EntryForms, FormsShowTheirTexts) {
    putWorksheet("Par.wss", {{"A", "Факультет", "7", "yesno.mnu", "", ""}});
    for (int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        TWSSFormMy form;
        form.WorksheetName = "Par.wss";
        form.DatabaseName = "VUZ";
        form.RecordList = &record_;
        form.PrepareSubfields();
        EXPECT_TEXTS_FIT(form);
        TAdvEntryFormMy choice;
        EXPECT_TEXTS_FIT(choice);
    }
}

} // namespace
