// The value-choice window against the test server: the menu page (end
// marker, key column, format menus, an empty menu), the tree and memo pages,
// the dictionary page with its type-ahead and formatted term, and the
// rubricator page; and the external-program window's clipboard exchange.
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "controls/BarForm.h"
#include "controls/FileDialog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "format/FormatBackends.h"
#include "pickers/ui/RubDialogs.h"
#include "pickers/ui/ValuePickers.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/GridHint.h"
#include "tests/support/Screenshots.h"
#include "tests/support/Wheel.h"
#include "worksheet/WorksheetFile.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/ExtInputForm.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/ValueTools.h"
#include "worksheet/ui/WorksheetTools.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Counts the Page Up and Page Down keys that reach a widget.
class TPageKeyCounter : public QObject {
public:
    explicit TPageKeyCounter(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
                ++count;
        }
        return false;
    }
    int count = 0;
};

class ValueChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString db = QStringLiteral("databases/KVCAT/");
        // Menus are read as the worksheet names them: "m1" is not "m1.mnu".
        data_.writeFile(db + "m1", "A\nAlpha\nB\nBeta\n*****\nC\nGamma\n");
        data_.writeFile(db + "m1.mnu", "X\nnot this one\n");
        data_.writeFile(db + "m3", "2\nГамма\n1\nБета\n3\nАльфа\n");
        data_.writeFile(db + "m4", "A\n");
        data_.writeFile(db + "m5",
                        "1\nЖук\n2\nЁж\n3\nАрбуз\n4\nенот\n5\n"
                        "Очень длинный текст пункта меню, которому колонки не хватает\n");
        data_.writeFile(db + "t1", "Sciences\n\t01 - Mathematics\n\t02 - Physics\nArts\n");
        data_.writeFile(db + "t2", "SCIENCES\n\t01 SEE MATHEMATICS\n");
        data_.writeFile(db + "t1.mnu", "Not this one\n");
        // Two binary resources, at and just over a limit of one kilobyte.
        for (const int size : {1024, 1025}) {
            QFile file(data_.path() + "/" + db + QString("r%1.bin").arg(size));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'z'));
        }
        server_ = std::make_unique<TestServerProcess>(data_.path());
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        waitForm_ = std::make_unique<TWaitForm>();
        WaitForm = waitForm_.get();
        UseServerForFormats();
        TStringList answer;
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
        resetWsStateForTest();
        WsState().CurrentDatabase = "KVCAT";
        form_ = AdvEntryForm();
    }
    void TearDown() override {
        ReleaseWorksheetTools();
        ClearPickersForTest();
        resetWsStateForTest();
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    // Prepares the page of the mode as a showing does.
    void open(int mode, const std::string &param, const std::string &value = "") {
        form_->InputMode = mode;
        form_->InputParam = param;
        form_->CurrentValue = value;
        ASSERT_TRUE(form_->SelectModePage());
    }
    QString menuCell(int column, int row) const { return form_->MNUStringGrid->Cells(column, row); }
    // Shows the window for the call as a tool does, runs act once its page is
    // ready and no request runs, and returns the window's result; a window
    // that never gets ready is closed, so that a failure cannot hang the test.
    int openDriven(int mode, const std::string &param, std::function<bool()> ready,
                   std::function<void()> act) {
        auto *timer = new QTimer;
        auto ticks = std::make_shared<int>(0);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [=, this] {
            if (QApplication::activeModalWidget() == form_ && !IsRequestInProgressMy() && ready()) {
                timer->stop();
                timer->deleteLater();
                act();
            } else if (++*ticks > 3000) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "the window was never ready";
                form_->reject();
            }
        });
        timer->start();
        TPickerCall call;
        call.InputMode = mode;
        call.InputParam = param;
        const int result = TAdvEntryForm::Open(call, nullptr);
        chosen_ = call.CurrentValue;
        return result;
    }
    static void clickCell(TMyAdvStringGrid *grid, int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
    }
    // OK; when the window stays open (nothing chosen), Cancel closes it.
    void clickOkOrCancel() {
        QTest::mouseClick(form_->OKBitBtn, Qt::LeftButton);
        if (form_->isVisible())
            QTest::mouseClick(form_->CancelBitBtn, Qt::LeftButton);
    }

    SampleDataCopy data_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> waitForm_;
    TAdvEntryForm *form_ = nullptr;
    std::string chosen_;
};

} // namespace

TEST_F(ValueChoiceTest, MenuTreeAndMemoPages) {
    // The menu ends at "*****"; the current value is found without regard to case.
    open(1, "m1", "b");
    ASSERT_EQ(form_->MNUStringGrid->RowCount(), 3);
    EXPECT_EQ(menuCell(0, 2) + menuCell(1, 2), QStringLiteral("BBeta"));
    EXPECT_EQ(form_->MNUStringGrid->Row(), 2);
    EXPECT_TRUE(form_->KeyEdit->isHidden());
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->CurrentValue, "B");

    // A key column: rows sorted by text, the search edit finds "бе", a click
    // on the code column's header sorts by code.
    open(1, "m3\\\\2", "zzz");
    EXPECT_FALSE(form_->KeyEdit->isHidden());
    EXPECT_EQ(form_->MNUStringGrid->Row(), 1); // a value not in the menu
    EXPECT_EQ(menuCell(1, 1) + menuCell(1, 2) + menuCell(1, 3), QStringLiteral("АльфаБетаГамма"));
    form_->KeyEdit->setText(QStringLiteral("бе"));
    EXPECT_EQ(form_->MNUStringGrid->Row(), 2);
    emit form_->MNUStringGrid->cellClicked(0, 0);
    EXPECT_EQ(menuCell(0, 1) + menuCell(0, 2) + menuCell(0, 3), QStringLiteral("123"));

    // A menu made by a format on the client; an empty menu is refused.
    open(15, Utf8ToAnsiText("'X'/'Икс'/'Y'/'Игрек'/"));
    EXPECT_EQ(menuCell(1, 2), QStringLiteral("Игрек"));
    msgbox::resetForTest();
    open(1, "m4");
    ASSERT_EQ(msgbox::shown().size(), 1) << form_->MNUStringGrid->RowCount();
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Пустой справочник"));

    // The tree: a heading opens instead of being chosen; a leaf gives its code.
    open(6, "t1\\\\ -");
    ASSERT_EQ(form_->AdvTreeView->topLevelItemCount(), 2);
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->AdvTreeView->currentItem()->text(0), QStringLiteral("01 - Mathematics"));
    form_->AdvTreeView->setCurrentItem(form_->AdvTreeView->topLevelItem(0)->child(1));
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->CurrentValue, "02");
    // The separator is upper-cased with the rest of the parameter, so a tree
    // written in capitals takes one typed in small letters.
    open(6, "t2\\\\ see");
    ASSERT_EQ(form_->AdvTreeView->topLevelItemCount(), 1);
    form_->AdvTreeView->setCurrentItem(form_->AdvTreeView->topLevelItem(0)->child(0));
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->CurrentValue, "01");

    // The memo splits a value it can join back, and keeps any other whole.
    form_->ResultFormat = "R; ";
    form_->AdvMemo->setPlainText(QStringLiteral("a; b; c"));
    open(4, "");
    EXPECT_EQ(form_->AdvMemo->toPlainText(), QStringLiteral("a\nb\nc"));
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->AdvMemo->toPlainText(), QStringLiteral("a; b; c"));
    form_->ResultFormat = "L^ab";
    form_->AdvMemo->setPlainText(QStringLiteral("^aX^cY"));
    open(4, "");
    EXPECT_EQ(form_->AdvMemo->toPlainText(), QStringLiteral("^aX^cY"));
}

// In a read-only list a typed character looks no row up: the row current
// before it stays current, and Enter (OK) gives its value. In a menu without
// a key column the character starts a code further down, in either case, or
// the title of the code column; in the rubric table of a fragment search it
// starts the code of the row below the current one.
TEST_F(ValueChoiceTest, ACharacterTypedInAMenuWithoutKeysOrTheRubricTableMovesNoRow) {
    WsState().Settings.Morphology = false;
    struct Case {
        const char *name;
        int mode;
        std::string param;
        std::function<bool()> ready;
        std::function<TMyAdvStringGrid *()> prepare; // the grid, its row 1 current
        std::function<QString()> typed;
        std::string chosen; // OK's value for row 1
    };
    const auto menuShown = [this] { return menuCell(0, 1) == QStringLiteral("A"); };
    const auto menu = [this] {
        EXPECT_TRUE(form_->KeyEdit->isHidden());
        EXPECT_EQ(menuCell(0, 2), QStringLiteral("B"));
        return form_->MNUStringGrid;
    };
    const Case cases[] = {
        {"menu, lower case", 1, "m1", menuShown, menu, [] { return QStringLiteral("b"); }, "A"},
        {"menu, upper case", 1, "m1", menuShown, menu, [] { return QStringLiteral("B"); }, "A"},
        {"menu, the title", 1, "m1", menuShown, menu, [this] { return menuCell(0, 0).left(1); },
         "A"},
        {"rubric table", 3, "", [this] { return form_->RubListBox->count() > 0; },
         [this] {
             form_->RubFragmentSearch(QStringLiteral("науки"));
             TMyAdvStringGrid *grid = form_->RubGrid;
             grid->FocusCell(1, 1);
             EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("01"));
             EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("03"));
             return grid;
         },
         [] { return QStringLiteral("0"); }, "01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chosen_.clear();
        int rowBefore = -1, rowAfter = -1;
        EXPECT_EQ(openDriven(c.mode, c.param, c.ready,
                             [&] {
                                 TMyAdvStringGrid *grid = c.prepare();
                                 rowBefore = grid->Row();
                                 // Past the interval within which Qt's item
                                 // views take a character as the next one of
                                 // a word, so that each case types afresh.
                                 QTest::qWait(QApplication::keyboardInputInterval() + 100);
                                 grid->setFocus();
                                 QTest::keyClicks(grid, c.typed());
                                 rowAfter = grid->Row();
                                 QTest::keyClick(grid, Qt::Key_Return);
                                 if (form_->isVisible())
                                     QTest::mouseClick(form_->CancelBitBtn, Qt::LeftButton);
                             }),
                  1);
        EXPECT_EQ(rowBefore, 1);
        EXPECT_EQ(rowAfter, 1);
        EXPECT_EQ(chosen_, c.chosen);
    }
}

// A line break typed after the memo's last value only ends that line: OK
// joins no empty value for it. A second one leaves an empty last line, which
// is a value, as an empty line between two values is.
TEST_F(ValueChoiceTest, MemoOkJoinsNoValueForTheLineBreakAfterTheLast) {
    struct Case {
        std::string format;
        std::string value;
        int enters; // typed at the end of the memo
        QString joined;
    };
    const Case cases[] = {
        {"R; ", "a; b", 0, "a; b"},       // as opened
        {"R; ", "a; b", 1, "a; b"},       // no trailing separator
        {"L^abc", "^aX^bY", 1, "^aX^bY"}, // no empty subfield c
        {"D<|>", "<a><b>", 1, "<a><b>"},  // no empty pair
        {"R; ", "a; b", 2, "a; b; "},     // an empty last line is a value
    };
    form_->AllowMultiple = true;
    for (const Case &c : cases) {
        form_->ResultFormat = c.format;
        form_->AdvMemo->setPlainText(QString::fromStdString(c.value));
        open(4, "");
        form_->AdvMemo->moveCursor(QTextCursor::End);
        for (int i = 0; i < c.enters; ++i)
            QTest::keyClick(form_->AdvMemo, Qt::Key_Return);
        form_->OKBitBtnClick();
        EXPECT_EQ(form_->AdvMemo->toPlainText(), c.joined) << c.format << " " << c.enters;
    }
    form_->ResultFormat = "R; ";
    form_->AdvMemo->setPlainText(QStringLiteral("a\n\nb\n"));
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->AdvMemo->toPlainText(), QStringLiteral("a; ; b"));
    form_->AllowMultiple = false;
    form_->ResultFormat.clear();
}

// OK on a memo nobody edited gives the stored value back as it was: a value
// the page opened whole (its lines would not join back to it) is not wrapped
// in the format once more, and an empty last value is kept. Once edited, the
// memo's lines are joined by the format.
TEST_F(ValueChoiceTest, MemoOkWithoutEditsKeepsTheStoredValue) {
    struct Case {
        std::string format;
        std::string value;
        std::string shown;
        const char *typed; // over the whole memo, lines split at '\n'; nullptr: no edit
        std::string stored;
    };
    const Case cases[] = {
        {"L^abc", "^aX^bY^cZ^dW", "^aX^bY^cZ^dW", nullptr, "^aX^bY^cZ^dW"}, // a code too many
        {"L^ab", "^aX^cY", "^aX^cY", nullptr, "^aX^cY"},                    // a code not listed
        {"D(|)", "(a)(b)x", "(a)(b)x", nullptr, "(a)(b)x"},                 // text after the pairs
        {"L; ", "abc", "abc", nullptr, "abc"},                              // no leading prefix
        {"R; ", "a; b; c", "a\nb\nc", nullptr, "a; b; c"},
        {"R; ", "a; b; ", "a\nb\n", nullptr, "a; b; "},        // an empty last value
        {"L^abc", "^aX^bY^c", "X\nY\n", nullptr, "^aX^bY^c"},  // an empty last subfield
        {"L^ab", "^aX^cY", "^aX^cY", "X\nY", "^aX^bY"},        // retyped as lines: joined
        {"L^abc", "^aX^bY^cZ^dW", "^aX^bY^cZ^dW", "Q", "^aQ"}, // retyped: joined
    };
    form_->AllowMultiple = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format + " / " + c.value);
        form_->ResultFormat = c.format;
        form_->AdvMemo->setPlainText(QString::fromStdString(c.value));
        open(4, "");
        EXPECT_EQ(form_->AdvMemo->toPlainText().toStdString(), c.shown);
        if (c.typed) {
            form_->AdvMemo->selectAll();
            const QStringList lines = QString::fromUtf8(c.typed).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(form_->AdvMemo, Qt::Key_Return);
                QTest::keyClicks(form_->AdvMemo, lines[i]);
            }
        }
        form_->OKBitBtnClick();
        EXPECT_EQ(form_->AdvMemo->toPlainText().toStdString(), c.stored);
    }
    form_->AllowMultiple = false;
    form_->ResultFormat.clear();
}

// The key column in the alphabet's order (Ё right after Е, without regard
// to case), which the search follows; a text its column cuts shows whole as
// the hint of the menu grid and of the term grid, a text that fits none.
TEST_F(ValueChoiceTest, MenuKeysInTheAlphabetsOrderAndCutTextsAsHints) {
    form_->resize(form_->minimumSizeHint().width(), 300);
    form_->InputMode = 1;
    form_->InputParam = "m5\\\\2";
    form_->CurrentValue.clear();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
    TMyAdvStringGrid *menu = form_->MNUStringGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->RowCount() == 6; }));
    QStringList texts;
    for (int r = 1; r < menu->RowCount(); ++r)
        texts << menu->Cells(1, r).left(5);
    EXPECT_EQ(texts, (QStringList{"Арбуз", "енот", "Ёж", "Жук", "Очень"}));
    struct Search {
        const char *typed;
        int row;
    };
    for (const Search &c :
         {Search{"ё", 3}, Search{"Е", 2}, Search{"ея", 3}, Search{"ж", 4}, Search{"я", 5}}) {
        form_->KeyEdit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(menu->Row(), c.row) << c.typed;
    }

    EXPECT_EQ(HintUnderMouse(menu, 1, 5), menu->Cells(1, 5));
    EXPECT_EQ(HintUnderMouse(menu, 0, 1), QString());
    // The longest text is not cut by its column: the grid scrolls sideways.
    EXPECT_GE(menu->columnWidth(1),
              QFontMetrics(menu->font()).horizontalAdvance(menu->Cells(1, 5)));
    EXPECT_GT(menu->horizontalScrollBar()->maximum(), 0);
    form_->grab().save(ScreenshotPath("value-choice-menu-keys.png"));

    // The term grid: a term that its column cuts.
    form_->reject();
    form_->InputMode = 2;
    form_->InputParam = ",T=";
    form_->show();
    TMyAdvStringGrid *terms = form_->TRMStringGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terms->Cells(1, 1).isEmpty(); }));
    const QFontMetrics metrics(terms->font());
    int cut = -1;
    for (int r = 1; r < terms->RowCount() && cut < 0; ++r)
        if (metrics.horizontalAdvance(terms->Cells(1, r)) > terms->columnWidth(1))
            cut = r;
    ASSERT_GT(cut, 0) << "no term is wider than its column";
    EXPECT_EQ(HintUnderMouse(terms, 1, cut), terms->Cells(1, cut));
    EXPECT_EQ(HintUnderMouse(terms, 0, cut), QString());
    form_->reject();
    // The next test gets a window of the usual size.
    DestroyAdvEntryForm();
}

TEST_F(ValueChoiceTest, DictionaryPageProposesTheTermAndFormatsTheChoice) {
    // Shown, so that the term grid gets as many rows as fit.
    form_->InputMode = 2;
    form_->InputParam = ",T=";
    form_->CurrentValue.clear();
    form_->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return form_->TRMStringGrid->RowCount() > 3; }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->TRMStringGrid->Cells(1, 1).isEmpty(); }));
    EXPECT_FALSE(form_->TRMStringGrid->Cells(1, 1).isEmpty());
    // A key that lies within the page shown selects its row there: the page
    // stays as it was.
    {
        const QString top = form_->TRMStringGrid->Cells(1, 1);
        const QString third = form_->TRMStringGrid->Cells(1, 3);
        ASSERT_GT(third.size(), 1);
        const QString key = third.left(third.size() - 1);
        ASSERT_GT(key, form_->TRMStringGrid->Cells(1, 2));
        form_->KeyEdit->setText(key);
        form_->KeyEditTimerTimer();
        EXPECT_EQ(form_->TRMStringGrid->Cells(1, 1), top);
        EXPECT_EQ(form_->TRMStringGrid->Row(), 3);
        form_->KeyEdit->clear();
        form_->KeyEditTimerTimer();
    }
    // A row past the dictionary's end cannot become current: a key beyond
    // the last term shows that term alone, and a press below it changes nothing.
    {
        form_->KeyEdit->setText(QStringLiteral("ЯЯЯЯЯ"));
        form_->KeyEditTimerTimer();
        TMyAdvStringGrid *grid = form_->TRMStringGrid;
        ASSERT_TRUE(grid->Cells(0, 3).isEmpty());
        const int current = grid->Row();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(3, 1)).center());
        EXPECT_EQ(grid->Row(), current);
        form_->KeyEdit->clear();
        form_->KeyEditTimerTimer();
    }
    // Typing proposes the rest of the term found, selected after the typed part.
    form_->KeyEdit->setText(QStringLiteral("ЛИН"));
    form_->KeyEdit->setCursorPosition(3);
    form_->KeyEditTimerTimer();
    EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("ЛИНЕЙНАЯ АЛГЕБРА"));
    EXPECT_EQ(form_->KeyEdit->selectedText(), QStringLiteral("ЕЙНАЯ АЛГЕБРА"));
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->CurrentValue, "ЛИНЕЙНАЯ АЛГЕБРА");
    // Page Down in the grid pages the view and empties the search edit.
    const QString first = form_->TRMStringGrid->Cells(1, 1);
    QTest::keyClick(form_->TRMStringGrid, Qt::Key_PageDown);
    EXPECT_NE(form_->TRMStringGrid->Cells(1, 1), first);
    EXPECT_TRUE(form_->KeyEdit->text().isEmpty());

    // Held between the paging buttons, the mouse pages the terms back above
    // the panel's middle; released, the paging stops.
    QWidget *panel = form_->PanelTRMScrollBar;
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(8, panel->height() / 2 - 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form_->TRMStringGrid->Cells(1, 1) == first; }));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(8, panel->height() / 2 - 4));
    QTest::keyClick(form_->TRMStringGrid, Qt::Key_PageDown);
    const QString second = form_->TRMStringGrid->Cells(1, 1);
    QTest::qWait(300);
    EXPECT_EQ(form_->TRMStringGrid->Cells(1, 1), second);

    // The search edit's own keys: Page Up goes to the grid, F7 swaps the
    // case, F12 searches a scanned code at once and takes it with Enter.
    QTest::keyClick(form_->KeyEdit, Qt::Key_PageUp);
    EXPECT_EQ(form_->TRMStringGrid->Cells(1, 1), first);
    form_->KeyEdit->setText(QStringLiteral("лин"));
    QTest::keyClick(form_->KeyEdit, Qt::Key_F7);
    EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("ЛИН"));
    form_->KeyEdit->clear();
    form_->CurrentValue.clear();
    auto *scanner = new QTimer;
    scanner->setInterval(10);
    QObject::connect(scanner, &QTimer::timeout, [scanner] {
        auto *bar = qobject_cast<TBarForm *>(QApplication::activeModalWidget());
        if (!bar)
            return;
        scanner->stop();
        scanner->deleteLater();
        bar->BarEdit->setText(QStringLiteral("ЛИНЕЙ"));
        bar->accept();
    });
    scanner->start();
    QTest::keyClick(form_->KeyEdit, Qt::Key_F12);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form_->CurrentValue.empty(); }));
    EXPECT_EQ(form_->CurrentValue, "ЛИНЕЙНАЯ АЛГЕБРА");

    form_->hide();
    // A format part: the server formats the chosen term; the text after the
    // term's posting and the term itself is the format's output.
    open(2, ",T=,'first'/'second'/", "ЛИНЕЙНАЯ АЛГЕБРА");
    form_->KeyEditTimerTimer();
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->CurrentValue, "first");
}

// Held with any mouse button, a step button steps the terms while it is held,
// and the press stays with the button: the panel around it, which pages the
// terms while held between the buttons, sends no page.
TEST_F(ValueChoiceTest, AnyButtonHeldOnAStepButtonStepsWithoutPaging) {
    form_->InputMode = 2;
    form_->InputParam = ",T=";
    form_->CurrentValue.clear();
    form_->show();
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    // Ready once the search the opening starts has run: it would take the
    // view back to the first page, where the previous button is off.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !grid->Cells(1, 3).isEmpty() && !form_->KeyEditTimer->isActive(); }));
    TPageKeyCounter pages(grid);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        for (QToolButton *step : {form_->TRMNextButton, form_->TRMPrevButton}) {
            SCOPED_TRACE(step->objectName().toStdString() + " held with button " +
                         std::to_string(button));
            int clicks = 0;
            const QMetaObject::Connection counting =
                QObject::connect(step, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            pages.count = 0;
            QTest::mousePress(step, button);
            // A page would come 100 ms after the press, before the step's
            // first repeat at 250 ms: three steps leave time for it.
            const bool stepped = QTest::qWaitFor([&clicks] { return clicks >= 3; }, 5000);
            QTest::mouseRelease(step, button);
            QObject::disconnect(counting);
            EXPECT_TRUE(stepped);
            EXPECT_EQ(pages.count, 0);
        }
    }
    form_->hide();
}

// Shift, Ctrl and Alt alone in the term grid move nothing, but empty the
// search edit without a search: a capital letter typed next starts afresh.
TEST_F(ValueChoiceTest, ShiftCtrlAndAltInTheTermGridEmptyTheSearchEditQuietly) {
    form_->InputMode = 2;
    form_->InputParam = ",T=";
    form_->CurrentValue.clear();
    form_->show();
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    ASSERT_TRUE(QTest::qWaitFor([grid] { return !grid->Cells(1, 1).isEmpty(); }));
    for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt}) {
        SCOPED_TRACE(key);
        form_->KeyEdit->setText(QStringLiteral("ЛИН"));
        form_->KeyEdit->setCursorPosition(3);
        form_->KeyEditTimerTimer();
        ASSERT_EQ(form_->KeyEdit->text(), QStringLiteral("ЛИНЕЙНАЯ АЛГЕБРА"));
        const int row = grid->Row();
        const QString top = grid->Cells(1, 1);
        grid->setFocus();
        QTest::keyClick(grid, key);
        EXPECT_TRUE(form_->KeyEdit->text().isEmpty());
        EXPECT_FALSE(form_->KeyEditTimer->isActive());
        EXPECT_EQ(grid->Row(), row);
        EXPECT_EQ(grid->Cells(1, 1), top);
        EXPECT_EQ(grid->Cells(1, row), QStringLiteral("ЛИНЕЙНАЯ АЛГЕБРА"));
    }
    form_->hide();
}

// The wheel over the term grid is Up or Down in it: it moves the current
// row, and on the first row turned up it takes the view back a line. A
// sideways turn (a tilt wheel, a touchpad's swipe) moves nothing.
TEST_F(ValueChoiceTest, TheWheelMovesTheCurrentTermOnlyWhenTurnedUpOrDown) {
    form_->InputMode = 2;
    form_->InputParam = ",T=";
    form_->CurrentValue.clear();
    form_->show();
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    ASSERT_TRUE(QTest::qWaitFor([grid] { return !grid->Cells(1, 3).isEmpty(); }));
    const QString terms[] = {grid->Cells(1, 1), grid->Cells(1, 2)};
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the view one term down the dictionary, so
        // that there is a term to go back to.
        if (grid->Cells(1, 1) == terms[0])
            form_->TRMNextButton->click();
        ASSERT_EQ(grid->Cells(1, 1), terms[1]);
        grid->FocusCell(1, c.rowBefore);
        TurnWheelBy(grid->viewport(), c.angle);
        EXPECT_EQ(grid->Row(), c.rowAfter);
        EXPECT_EQ(grid->Cells(1, 1), terms[c.topAfter]);
    }
    form_->hide();
}

// The dictionary page's paging buttons are enabled only while there is more
// to show: the previous one not on the first page, the next one not while
// the last row is empty. Opening, the buttons, the keys, the key search and
// resizing all set them.
TEST_F(ValueChoiceTest, ThePagingButtonsAreEnabledWhileThereIsMoreToShow) {
    form_->InputMode = 2;
    form_->InputParam = ",T=";
    form_->CurrentValue.clear();
    form_->show();
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    // Ready once the search the opening starts has run.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return grid->RowCount() > 4 && !grid->Cells(1, 1).isEmpty() &&
               !form_->KeyEditTimer->isActive();
    }));
    const auto buttons = [this] {
        return std::string(form_->TRMPrevButton->isEnabled() ? "prev" : "-") + " " +
               (form_->TRMNextButton->isEnabled() ? "next" : "-");
    };
    EXPECT_EQ(buttons(), "- next");
    form_->TRMNextButton->click();
    EXPECT_EQ(buttons(), "prev next");

    // A key beyond the last term shows that term alone; lines back up from
    // there leave the last row empty until the page is made one row smaller.
    form_->KeyEdit->setText(QStringLiteral("ЯЯЯЯЯ"));
    form_->KeyEditTimerTimer();
    ASSERT_TRUE(grid->Cells(1, 2).isEmpty());
    EXPECT_EQ(buttons(), "prev -");
    grid->setFocus();
    grid->FocusCell(1, 1);
    const int rows = grid->RowCount();
    for (int up = 0; up < rows - 3; ++up)
        QTest::keyClick(grid, Qt::Key_Up);
    ASSERT_FALSE(grid->Cells(1, rows - 2).isEmpty());
    ASSERT_TRUE(grid->Cells(1, rows - 1).isEmpty());
    EXPECT_EQ(buttons(), "prev -");
    const int rowHeight = form_->TRMStringGrid->verticalHeader()->defaultSectionSize();
    form_->resize(form_->width(), form_->height() - 2 * rowHeight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->RowCount() < rows; }));
    EXPECT_FALSE(grid->Cells(1, grid->RowCount() - 1).isEmpty());
    EXPECT_EQ(buttons(), "prev next");

    // Page Down goes on until the page shows the dictionary's end; a key
    // search back into the dictionary fills the page again.
    for (int pages = 0; pages < 50 && form_->TRMNextButton->isEnabled(); ++pages)
        QTest::keyClick(grid, Qt::Key_PageDown);
    EXPECT_TRUE(grid->Cells(1, grid->RowCount() - 1).isEmpty());
    EXPECT_EQ(buttons(), "prev -");
    form_->KeyEdit->setText(QStringLiteral("Б"));
    form_->KeyEditTimerTimer();
    EXPECT_EQ(buttons(), "prev next");
    form_->hide();
}

// After an empty menu no row is left to choose, whichever page the window
// showed before: OK does nothing, and Cancel returns no value.
TEST_F(ValueChoiceTest, AfterAnEmptyMenuNothingCanBeChosen) {
    const auto menuShown = [this] { return menuCell(0, 1) == QStringLiteral("A"); };
    for (const bool dictionaryBefore : {false, true}) {
        SCOPED_TRACE(dictionaryBefore ? "after the dictionary page" : "after a menu");
        EXPECT_EQ(openDriven(1, "m1", menuShown,
                             [this] {
                                 clickCell(form_->MNUStringGrid, 1, 1);
                                 QTest::mouseClick(form_->OKBitBtn, Qt::LeftButton);
                             }),
                  1);
        EXPECT_EQ(chosen_, "A");
        if (dictionaryBefore) {
            EXPECT_NE(openDriven(
                          2, ",T=", [this] { return !form_->TRMStringGrid->Cells(1, 1).isEmpty(); },
                          [this] { QTest::mouseClick(form_->CancelBitBtn, Qt::LeftButton); }),
                      1);
        }
        msgbox::resetForTest();
        bool openAfterOk = false;
        QString shownRow;
        EXPECT_NE(openDriven(
                      1, "m4", [] { return !msgbox::shown().isEmpty(); },
                      [&] {
                          shownRow = menuCell(0, 1) + menuCell(1, 1);
                          clickCell(form_->MNUStringGrid, 1, 1);
                          QTest::mouseClick(form_->OKBitBtn, Qt::LeftButton);
                          openAfterOk = form_->isVisible();
                          QTest::mouseClick(form_->CancelBitBtn, Qt::LeftButton);
                      }),
                  1);
        EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Пустой справочник"));
        EXPECT_TRUE(shownRow.isEmpty());
        EXPECT_TRUE(openAfterOk);
    }
}

// A click on a title keeps the chosen row, and OK gives its value: in the
// menu, whose other column's title re-sorts the rows with the chosen row
// going along; in the term grid; in the rubricator's table.
TEST_F(ValueChoiceTest, ATitleClickKeepsTheChosenRowForOk) {
    TMyAdvStringGrid *menu = form_->MNUStringGrid;
    int afterCodeTitle = -1, afterTextTitles = -1;
    EXPECT_EQ(openDriven(
                  1, "m3\\\\2", [this] { return menuCell(1, 2) == QStringLiteral("Бета"); },
                  [&] {
                      clickCell(menu, 2, 1); // Бета, code 1
                      clickCell(menu, 0, 0); // by code: 1 Бета, 2 Гамма, 3 Альфа
                      afterCodeTitle = menu->Row();
                      clickCell(menu, 0, 1); // by text again
                      clickCell(menu, 0, 1); // the key column's own title sorts nothing
                      afterTextTitles = menu->Row();
                      clickOkOrCancel();
                  }),
              1);
    EXPECT_EQ(afterCodeTitle, 1);
    EXPECT_EQ(afterTextTitles, 2);
    EXPECT_EQ(chosen_, "1");

    TMyAdvStringGrid *terms = form_->TRMStringGrid;
    QString term;
    int afterTermTitle = -1;
    EXPECT_EQ(openDriven(
                  2, ",T=", [terms] { return !terms->Cells(0, 3).isEmpty(); },
                  [&] {
                      clickCell(terms, 3, 1);
                      term = terms->Cells(1, 3);
                      clickCell(terms, 0, 1);
                      afterTermTitle = terms->Row();
                      clickOkOrCancel();
                  }),
              1);
    EXPECT_EQ(afterTermTitle, 3);
    EXPECT_EQ(QString::fromStdString(chosen_), term);

    open(3, "", "01.05.07");
    form_->KeyEdit->setText(QStringLiteral("02.03"));
    form_->RubLookBitBtnClick();
    TMyAdvStringGrid *table = form_->RubGrid;
    ASSERT_EQ(table->Cells(1, 1), QStringLiteral("01.05"));
    form_->InputMode = 0; // shown without preparing a page again
    form_->show();
    ASSERT_TRUE(QTest::qWaitFor([table] { return table->isVisible(); }));
    table->FocusCell(1, 1);
    clickCell(table, 0, 1);
    EXPECT_EQ(table->Row(), 1);
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->CurrentValue, "01.05");
    form_->hide();
}

// Made taller, the dictionary page reads terms for its new rows: the rows
// fill the grid, the last row shows a term, Down and Page Down move on from
// there, and the current term stays current.
TEST_F(ValueChoiceTest, TheDictionaryPageMadeTallerShowsATermInEveryRow) {
    TMyAdvStringGrid *grid = form_->TRMStringGrid;
    int rowsBefore = 0, rowsAfter = 0, rowsHeight = 0, gridHeight = -1;
    QString current, currentAfter, secondRow, lastRow, firstAfterDown, firstAfterPageDown;
    EXPECT_NE(openDriven(
                  2, ",T=", [grid] { return !grid->Cells(1, 1).isEmpty(); },
                  [&] {
                      rowsBefore = grid->RowCount();
                      grid->setFocus();
                      QTest::keyClick(grid, Qt::Key_Down);
                      QTest::keyClick(grid, Qt::Key_Down);
                      current = grid->Cells(1, grid->Row());
                      // Rows for more terms than the window read for its first page.
                      const int more = 2 * rowsBefore + 4;
                      form_->resize(form_->width(), form_->height() + more * grid->rowHeight(1));
                      if (QTest::qWaitFor([&] { return grid->RowCount() >= rowsBefore + more; })) {
                          rowsAfter = grid->RowCount();
                          currentAfter = grid->Cells(1, grid->Row());
                          secondRow = grid->Cells(1, 2);
                          const int last = rowsAfter - 1;
                          lastRow = grid->Cells(1, last);
                          gridHeight = grid->viewport()->height();
                          for (int r = 0; r <= last; ++r)
                              rowsHeight += grid->rowHeight(r);
                          form_->grab().save(ScreenshotPath("value-choice-taller.png"));
                          clickCell(grid, last, 1);
                          QTest::keyClick(grid, Qt::Key_Down);
                          firstAfterDown = grid->Cells(1, 1);
                          QTest::keyClick(grid, Qt::Key_PageDown);
                          firstAfterPageDown = grid->Cells(1, 1);
                      }
                      QTest::mouseClick(form_->CancelBitBtn, Qt::LeftButton);
                  }),
              1);
    ASSERT_GT(rowsAfter - 1, 3 * rowsBefore) << "rows before: " << rowsBefore;
    EXPECT_EQ(currentAfter, current);
    EXPECT_EQ(rowsHeight, gridHeight); // every row shown whole
    EXPECT_FALSE(lastRow.isEmpty());
    EXPECT_EQ(firstAfterDown, secondRow);
    EXPECT_NE(firstAfterPageDown, firstAfterDown);
}

// The dictionary page's count column is six times the library font size
// wide at every size, also where the size gives the grids another default
// column width.
TEST_F(ValueChoiceTest, TheTermCountColumnIsSixTimesTheFontSize) {
    for (const int size : {8, 10, 12}) {
        SCOPED_TRACE(size);
        DestroyAdvEntryForm();
        WsState().Settings.FontSize = size;
        form_ = AdvEntryForm();
        TMyAdvStringGrid *grid = form_->TRMStringGrid;
        int width = -1;
        openDriven(
            2, ",T=", [grid] { return !grid->Cells(1, 1).isEmpty(); },
            [&] {
                width = grid->columnWidth(0);
                QTest::mouseClick(form_->CancelBitBtn, Qt::LeftButton);
            });
        EXPECT_EQ(width, 6 * size);
    }
}

// The dictionary lines of the sample worksheets name the current database and
// a prefix, and their dictionaries open with terms; a dictionary the server
// cannot read is said, not shown as an empty page.
TEST_F(ValueChoiceTest, SampleDictionariesOpenAndAnUnreadableOneIsSaid) {
    const struct {
        const char *database, *worksheet;
        int tag;
    } lines[] = {{"KVCAT", "PAZK", 903}, {"HELP", "HELP", 20}, {"VUZ", "VUZ", 69}};
    for (const auto &line : lines) {
        const auto read = [&line](const std::string &name, TStringList &file) {
            GetServerTextFile("10", line.database, name + ".ws", file);
            return !file.IsEmpty();
        };
        TStringList file;
        read(line.worksheet, file);
        TWorksheet worksheet;
        QString error;
        ASSERT_TRUE(BuildWorksheet(file, read, nullptr, worksheet, error)) << error.toStdString();
        std::string param;
        for (int page = 0; page < worksheet.PageCount(); ++page)
            for (int i = 0; i < worksheet.PageLineCount(page); ++i) {
                const int at = worksheet.LineIndex(page, i);
                if (worksheet.Entry(at, 0) == std::to_string(line.tag))
                    param = worksheet.Entry(at, 5);
            }
        WsState().CurrentDatabase = line.database;
        open(2, param);
        EXPECT_FALSE(form_->TRMStringGrid->Cells(1, 1).isEmpty())
            << line.worksheet << " " << line.tag << " " << param;
        EXPECT_TRUE(msgbox::shown().isEmpty()) << line.worksheet;
    }
    // A parameter that names a database the server does not know.
    WsState().CurrentDatabase = "KVCAT";
    open(2, "I=");
    EXPECT_TRUE(form_->TRMStringGrid->Cells(1, 1).isEmpty());
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Словарь не прочитан: ошибка при обращении к БД I= (-1001)"));
}

TEST_F(ValueChoiceTest, RubricatorPageOpensLevelsJumpsAndShowsSeeAlso) {
    open(3, "", "01.05.07");
    QListWidget *list = form_->RubListBox;
    const auto text = [list](int i) { return list->item(i)->text().toStdString(); };
    const auto object = [list](int i) { return list->item(i)->data(Qt::UserRole).toLongLong(); };
    // The current value opened its ancestors and is selected, with its count.
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(text(list->currentRow()).substr(0, 8), "01.05.07");
    EXPECT_EQ(object(list->currentRow()) / 100 - 1, 2);
    EXPECT_EQ(text(0).substr(0, 2), "01");
    EXPECT_EQ(object(0) % 10, 2); // open
    form_->layout()->activate();
    list->grab().save(ScreenshotPath("value-choice-rubrics.png"));
    // Closing and reopening a rubric; a rubric without sub-rubrics is chosen.
    list->setCurrentRow(0);
    form_->RubListBoxDblClick(true);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(object(0) % 10, 1);
    form_->KeyEdit->setText(QStringLiteral("02.0")); // not a whole code: nothing happens
    EXPECT_EQ(list->count(), 3);
    form_->KeyEdit->setText(QStringLiteral("02.03"));
    EXPECT_EQ(text(list->currentRow()).substr(0, 5), "02.03");
    EXPECT_EQ(object(list->currentRow()) / 10 % 10, 1); // it has see-also references
    // See-also rubrics fill the table; OK there gives the code; Esc goes back to the list.
    form_->RubLookBitBtnClick();
    ASSERT_EQ(form_->RubNotebook->currentIndex(), 1);
    ASSERT_EQ(form_->RubGrid->RowCount(), 2);
    EXPECT_EQ(form_->RubGrid->Cells(1, 1), QStringLiteral("01.05"));
    EXPECT_EQ(form_->RubGrid->Cells(2, 1), QStringLiteral("»"));
    EXPECT_EQ(form_->RubGrid->Cells(0, 1), QStringLiteral("0"));
    form_->OKBitBtnClick();
    EXPECT_EQ(form_->CurrentValue, "01.05");
    QTest::keyClick(form_->RubGrid, Qt::Key_Escape);
    EXPECT_EQ(form_->RubNotebook->currentIndex(), 0);
    // A fragment search lists the rubrics whose names hold every stem; one
    // without hits leaves the table and warns.
    WsState().Settings.Morphology = false;
    form_->RubFragmentSearch(QStringLiteral("программирование"));
    ASSERT_EQ(form_->RubGrid->RowCount(), 2);
    EXPECT_EQ(form_->RubGrid->Cells(1, 1), QStringLiteral("02.03.01"));
    msgbox::resetForTest();
    form_->RubFragmentSearch(QStringLiteral("несуществующее"));
    EXPECT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(form_->RubGrid->Cells(1, 1), QStringLiteral("02.03.01"));

    // Scrolled, the table's current row stays among the rows it shows, so
    // that OK takes a rubric the user sees.
    TMyAdvStringGrid *table = form_->RubGrid;
    table->SetRowCount(41);
    for (int r = 1; r <= 40; ++r)
        table->SetCellText(1, r, QStringLiteral("%1").arg(r));
    form_->resize(400, 300);
    form_->InputMode = 0; // shown without preparing a page again
    form_->show();
    ASSERT_TRUE(QTest::qWaitFor([table] { return table->isVisible(); }));
    table->FocusCell(1, 1);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    const int afterDown = table->Row();
    const int firstShown = table->TopRow();
    table->verticalScrollBar()->setValue(0);
    const int afterUp = table->Row();
    const int lastShown = table->rowAt(table->viewport()->height() - 1);
    form_->hide();
    EXPECT_GT(afterDown, 1);
    EXPECT_GE(afterDown, firstShown);
    EXPECT_LT(afterUp, afterDown);
    EXPECT_LE(afterUp, lastShown);
}

// A rubric code typed while another window's request runs jumps nowhere: the
// list keeps its rubrics closed with their sub-rubrics (a search refused then
// would make a rubric look like one without any), the current row stays and
// the edit keeps the code. The code typed again once the request has ended
// opens the rubrics on the way to it.
TEST_F(ValueChoiceTest, ARubricCodeTypedWhileAnotherRequestRunsJumpsNowhere) {
    open(3, "");
    QListWidget *list = form_->RubListBox;
    const auto text = [list](int i) { return list->item(i)->text().toStdString(); };
    const auto object = [list](int i) { return list->item(i)->data(Qt::UserRole).toLongLong(); };
    ASSERT_EQ(list->count(), 3);
    ASSERT_EQ(text(1).substr(0, 2), "02");
    ASSERT_EQ(object(1) % 10, 1); // closed, with sub-rubrics
    list->setCurrentRow(0);
    ExpectCommandIgnoredWhileAnotherRequestWaits(
        form_, [this] { form_->KeyEdit->setText(QStringLiteral("02.03")); }, server_->portText());
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(object(1) % 10, 1);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(form_->KeyEdit->text(), QStringLiteral("02.03"));
    form_->KeyEdit->clear();
    form_->KeyEdit->setText(QStringLiteral("02.03"));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(text(list->currentRow()).substr(0, 5), "02.03");
}

// The rubric list scrolls sideways over 1000 pixels at least, and to the end
// of a name that runs past them, drawn after its count and indentation.
TEST_F(ValueChoiceTest, RubricListScrollsSidewaysToTheEndOfItsWidestItem) {
    open(3, "", "01.05.07");
    QListWidget *list = form_->RubListBox;
    form_->resize(500, 400);
    form_->InputMode = 0; // shown without preparing the page again
    form_->show();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
    const auto reachable = [list] {
        list->doItemsLayout();
        return list->horizontalScrollBar()->maximum() + list->viewport()->width();
    };
    EXPECT_GE(reachable(), 1000);

    const int row = list->currentRow();
    ASSERT_GE(row, 0);
    const QString longName = QStringLiteral("01.05.07 ") +
                             QStringLiteral("Математический анализ и его приложения ").repeated(5) +
                             QStringLiteral("КОНЕЦ");
    list->item(row)->setText(longName);
    const QFontMetrics metrics(list->font());
    const bool seeAlso = list->item(row)->data(Qt::UserRole).toLongLong() / 10 % 10 == 1;
    // Count, three levels of indentation, the state, the see-also mark, the text.
    const int textEnd = metrics.horizontalAdvance(QStringLiteral("999999")) + (3 + 1) * 14 +
                        (seeAlso ? 14 : 0) + metrics.horizontalAdvance(longName);
    ASSERT_GT(textEnd, 1000);
    EXPECT_GE(reachable(), textEnd) << "the end of the long name can be scrolled into view";
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    list->grab().save(ScreenshotPath("value-choice-rubrics-scrolled.png"));
    form_->hide();
}

// The see-also column of the table shows the look button's glyph in its title
// and in the rows of rubrics that have see-also references.
TEST_F(ValueChoiceTest, RubricTableTitlesItsSeeAlsoColumnWithTheGlyph) {
    open(3, "", "02.03");
    form_->RubLookBitBtnClick();
    ASSERT_EQ(form_->RubNotebook->currentIndex(), 1);
    TMyAdvStringGrid *grid = form_->RubGrid;
    ASSERT_EQ(grid->Cells(2, 1), QStringLiteral("»"));
    form_->resize(500, 400);
    form_->InputMode = 0;
    form_->show();
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->isVisible(); }));
    const QImage shown = grid->viewport()->grab().toImage();
    grid->grab().save(ScreenshotPath("value-choice-rubric-table.png"));
    form_->hide();
    // Ink: pixels of another colour than the cell's background (its corner).
    const auto ink = [&shown, grid](int row) {
        const QRect cell = grid->CellRect(2, row).adjusted(1, 1, -2, -2);
        const QRgb background = shown.pixel(cell.topLeft());
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += shown.pixel(x, y) != background;
        return count;
    };
    EXPECT_GT(ink(1), 0);
    EXPECT_GT(ink(0), 0) << "the title cell shows the glyph";
    EXPECT_EQ(grid->Cells(2, 0), QString()) << "the glyph is drawn, not written";
}

// The key-terms dialog keeps its text from one fragment search to the next,
// so the user can refine the terms instead of typing them again.
TEST_F(ValueChoiceTest, RubricatorKeyTermsStayForTheNextFragmentSearch) {
    RegisterValuePickers();
    open(3, "");
    WsState().Settings.Morphology = false;
    std::vector<QString> shownTexts;
    auto *answerer = new QTimer;
    answerer->setInterval(10);
    QObject::connect(answerer, &QTimer::timeout, [&shownTexts] {
        auto *dialog = qobject_cast<TRubFragForm *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        shownTexts.push_back(dialog->KeyEdit->text());
        if (shownTexts.size() == 1) {
            dialog->KeyEdit->setText(QStringLiteral("программирование"));
            dialog->RunBitBtn->click();
        } else {
            dialog->CancelBitBtn->click();
        }
    });
    answerer->start();
    form_->RubFragBitBtnClick();
    ASSERT_EQ(form_->RubGrid->RowCount(), 2);
    EXPECT_EQ(form_->RubGrid->Cells(1, 1), QStringLiteral("02.03.01"));
    form_->RubFragBitBtnClick();
    answerer->stop();
    delete answerer;
    ASSERT_EQ(shownTexts.size(), 2u);
    EXPECT_EQ(shownTexts[1], QStringLiteral("программирование"));
    // Cancelled, the search leaves the table as it was.
    EXPECT_EQ(form_->RubGrid->Cells(1, 1), QStringLiteral("02.03.01"));
}

// Only the left button's double click chooses (a menu row, a term, a leaf of
// the tree, a rubric of the table) or opens a rubric of the list; the other
// buttons' double clicks leave the window as it was.
TEST_F(ValueChoiceTest, OnlyTheLeftDoubleClickChoosesOrOpens) {
    WsState().Settings.Morphology = false;
    const auto shown = [this] { return QString(form_->isVisible() ? "shown" : "closed"); };
    struct Case {
        const char *page;
        int mode;
        std::string param;
        std::function<bool()> ready;
        std::function<void()> prepare;
        std::function<QAbstractItemView *()> view;
        std::function<QModelIndex()> item;
        std::function<QString()> state;
        std::string chosen; // empty: the window stays open
    };
    const Case cases[] = {
        {"menu", 1, "m1", [this] { return menuCell(0, 2) == QStringLiteral("B"); }, [] {},
         [this] { return form_->MNUStringGrid; },
         [this] { return form_->MNUStringGrid->model()->index(2, 1); }, shown, "B"},
        {"dictionary", 2, ",T=", [this] { return !form_->TRMStringGrid->Cells(1, 1).isEmpty(); },
         [this] {
             form_->KeyEdit->setText(QStringLiteral("ЛИНЕЙНАЯ АЛГЕБРА"));
             form_->KeyEditTimerTimer();
         },
         [this] { return form_->TRMStringGrid; },
         [this] { return form_->TRMStringGrid->model()->index(form_->TRMStringGrid->Row(), 1); },
         shown, "ЛИНЕЙНАЯ АЛГЕБРА"},
        {"tree", 6, "t1\\\\ -", [this] { return form_->AdvTreeView->topLevelItemCount() == 2; },
         [this] { form_->AdvTreeView->expandAll(); }, [this] { return form_->AdvTreeView; },
         [this] {
             return form_->AdvTreeView->indexFromItem(
                 form_->AdvTreeView->topLevelItem(0)->child(1));
         },
         shown, "02"},
        {"rubric list", 3, "", [this] { return form_->RubListBox->count() > 0; }, [] {},
         [this] { return form_->RubListBox; },
         [this] { return form_->RubListBox->model()->index(0, 0); },
         [this] { return QString::number(form_->RubListBox->count()); }, ""},
        {"rubric table", 3, "", [this] { return form_->RubListBox->count() > 0; },
         [this] { form_->RubFragmentSearch(QStringLiteral("программирование")); },
         [this] { return form_->RubGrid; }, [this] { return form_->RubGrid->model()->index(1, 1); },
         shown, "02.03.01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        chosen_.clear();
        const int result = openDriven(c.mode, c.param, c.ready, [&] {
            c.prepare();
            const QString before = c.state();
            for (const Qt::MouseButton button : kNotLeftButtons) {
                DoubleClickItem(c.view(), c.item(), button);
                EXPECT_EQ(c.state(), before) << button;
            }
            DoubleClickItem(c.view(), c.item(), Qt::LeftButton);
            EXPECT_NE(c.state(), before);
            if (form_->isVisible())
                form_->reject();
        });
        if (!c.chosen.empty()) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(chosen_, c.chosen);
        }
    }
}

// Only the left button makes a row current (a menu row, a term, a node of
// the tree, a rubric of the list or of the table): a right or middle press
// on another row leaves the current one, and OK gives its value.
TEST_F(ValueChoiceTest, OnlyTheLeftButtonMakesARowCurrent) {
    WsState().Settings.Morphology = false;
    struct Case {
        const char *page;
        int mode;
        std::string param;
        std::function<bool()> ready;
        std::function<void()> prepare;
        std::function<QAbstractItemView *()> view;
        std::function<QModelIndex()> other; // a row that is not the current one
        std::string chosen;                 // OK's value for the current row
    };
    TMyAdvStringGrid *terms = form_->TRMStringGrid;
    const Case cases[] = {
        {"menu", 1, "m1", [this] { return menuCell(0, 2) == QStringLiteral("B"); }, [] {},
         [this] { return form_->MNUStringGrid; },
         [this] { return form_->MNUStringGrid->model()->index(2, 1); }, "A"},
        {"dictionary", 2, ",T=", [terms] { return !terms->Cells(1, 3).isEmpty(); },
         [this] {
             form_->KeyEdit->setText(QStringLiteral("ЛИНЕЙНАЯ АЛГЕБРА"));
             form_->KeyEditTimerTimer();
         },
         [terms] { return terms; },
         [terms] { return terms->model()->index(terms->Row() > 1 ? terms->Row() - 1 : 2, 1); },
         "ЛИНЕЙНАЯ АЛГЕБРА"},
        {"tree", 6, "t1\\\\ -", [this] { return form_->AdvTreeView->topLevelItemCount() == 2; },
         [this] {
             form_->AdvTreeView->expandAll();
             form_->AdvTreeView->setCurrentItem(form_->AdvTreeView->topLevelItem(0)->child(0));
         },
         [this] { return form_->AdvTreeView; },
         [this] {
             return form_->AdvTreeView->indexFromItem(
                 form_->AdvTreeView->topLevelItem(0)->child(1));
         },
         "01"},
        {"rubric list", 3, "", [this] { return form_->RubListBox->count() > 1; },
         [this] { form_->RubListBox->setCurrentRow(0); }, [this] { return form_->RubListBox; },
         [this] { return form_->RubListBox->model()->index(1, 0); }, "01"},
        {"rubric table", 3, "", [this] { return form_->RubListBox->count() > 0; },
         [this] {
             form_->RubFragmentSearch(QStringLiteral("науки"));
             form_->RubGrid->FocusCell(1, 1);
         },
         [this] { return form_->RubGrid; }, [this] { return form_->RubGrid->model()->index(2, 1); },
         "01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        chosen_.clear();
        const int result = openDriven(c.mode, c.param, c.ready, [&] {
            c.prepare();
            QAbstractItemView *view = c.view();
            const QModelIndex current = view->currentIndex();
            const QModelIndex other = c.other();
            EXPECT_TRUE(other.isValid() && other != current);
            view->scrollTo(other);
            // Within the viewport: a rubric list's item runs past its right edge.
            QPoint at = view->visualRect(other).center();
            at.setX(std::min(at.x(), view->viewport()->width() / 2));
            for (const Qt::MouseButton button : kNotLeftButtons) {
                QTest::mouseClick(view->viewport(), button, {}, at);
                EXPECT_TRUE(view->currentIndex() == current) << button;
            }
            clickOkOrCancel();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(chosen_, c.chosen);
    }
}

TEST_F(ValueChoiceTest, ExternalProgramAnswersThroughTheClipboard) {
    QTemporaryDir start;
    WsState().StartFolder = start.path().toStdString() + "/";
    // A program that ends without answering cancels the input.
    QFile silent(start.path() + "/silent.sh");
    ASSERT_TRUE(silent.open(QIODevice::WriteOnly));
    silent.write("#!/bin/sh\nexit 0\n");
    silent.close();
    silent.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RegisterWorksheetTools();
    TPickerCall call;
    call.InputParam = "silent.sh --flag";
    call.CurrentValue = "старое";
    EXPECT_EQ(OpenPicker(TPickerKind::ExternalInput, call, nullptr), 2);
    EXPECT_EQ(call.CurrentValue, "старое");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("KVORNOUT0старое"));

    // A program that answers: its lines joined by the result format, the clipboard emptied.
    QFile answering(start.path() + "/answer.sh");
    ASSERT_TRUE(answering.open(QIODevice::WriteOnly));
    // It waits until its answer is on the clipboard (the file "answered").
    answering.write("#!/bin/sh\nwhile [ ! -f \"$1\" ]; do sleep 0.01; done\n");
    answering.close();
    answering.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString seen;
    // The offscreen clipboard is the process's own: the answer is put there
    // while the program runs, as the program would.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString text = QGuiApplication::clipboard()->text();
        if (text.startsWith(QStringLiteral("KVORNOUT"))) {
            seen = text;
            QGuiApplication::clipboard()->setText(QStringLiteral("KVORNINпервое\r\nвторое"));
            QFile(start.path() + "/answered").open(QIODevice::WriteOnly);
        }
    });
    poll.start(1);
    call.InputParam = "answer.sh " + (start.path() + "/answered").toStdString();
    call.CurrentValue = "a\r\nb";
    call.AllowMultiple = true;
    call.ResultFormat = "R; ";
    EXPECT_EQ(OpenPicker(TPickerKind::ExternalInput, call, nullptr), 1);
    poll.stop();
    EXPECT_EQ(seen, QStringLiteral("KVORNOUT1a\r\nb"));
    EXPECT_EQ(call.CurrentValue, "первое; второе");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// The command line comes from the worksheet in code page 1251: a program and
// an argument written in Cyrillic reach the system as their letters.
TEST_F(ValueChoiceTest, ExternalProgramsCommandLineInCyrillicReachesTheProgram) {
    QTemporaryDir start;
    WsState().StartFolder = start.path().toStdString() + "/";
    // The program writes its first argument beside itself and ends without an answer.
    QFile program(start.path() + QStringLiteral("/ввод.sh"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/arg.txt\"\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RegisterWorksheetTools();
    TPickerCall call;
    call.InputParam = WideToAnsi(QStringLiteral("ввод.sh \"Пётр Иванов\" --ключ"));
    EXPECT_EQ(OpenPicker(TPickerKind::ExternalInput, call, nullptr), 2);
    QFile argument(start.path() + QStringLiteral("/arg.txt"));
    ASSERT_TRUE(argument.open(QIODevice::ReadOnly)) << "the program did not run";
    EXPECT_EQ(QString::fromUtf8(argument.readAll()), QStringLiteral("Пётр Иванов"));
}

// A text file gives its whole text whatever its line breaks: only the last
// line's break goes, never a character of the text; one value keeps the
// breaks as blanks, several values give one line each.
TEST(LocalTextFileInput, KeepsEveryCharacterWhateverTheLineBreaks) {
    QTemporaryDir folder;
    const struct {
        const char *name;
        QByteArray content;
        std::string one, several;
    } cases[] = {
        {"LF", "abc\ndef\n", "abc  def", "abc\r\ndef"},
        {"CR LF", "abc\r\ndef\r\n", "abc  def", "abc\r\ndef"},
        {"CR", "abc\rdef\r", "abc  def", "abc\r\ndef"},
        {"no final break", "abc\ndef", "abc  def", "abc\r\ndef"},
        {"one line", "abc", "abc", "abc"},
        {"empty file", "", "", ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = folder.filePath(QString("t%1.txt").arg(n++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        FileDialog::resetForTest();
        FileDialog::setNextFileName(path);
        EXPECT_EQ(ChooseFilesInput("2,T|*.txt", false, nullptr), c.one) << c.name;
        FileDialog::setNextFileNames({path});
        EXPECT_EQ(ChooseFilesInput("2,T|*.txt", true, nullptr), c.several) << c.name;
    }
    FileDialog::resetForTest();
}

TEST_F(ValueChoiceTest, FileInputsGiveNamesTextsAndBinaryValuesWithinTheLimit) {
    // Local files: names, a text file's content, binary values; no filter
    // gives message 362 and all files; a kind that is no number gives nothing.
    QTemporaryDir folder;
    QFile text(folder.path() + "/a{b}.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("line\\one\r\nline two\r\n");
    text.close();
    FileDialog::resetForTest();
    FileDialog::setNextFileName(text.fileName());
    EXPECT_EQ(ChooseFilesInput("0", false, nullptr), "a\\{b\\}.txt");
    ASSERT_EQ(FileDialog::shown().size(), 1);
    EXPECT_TRUE(FileDialog::shown()[0].filter.contains(QStringLiteral("*.*")));
    FileDialog::setNextFileName(text.fileName());
    EXPECT_EQ(ChooseFilesInput("2,Тексты|*.txt", false, nullptr), "line\\\\one  line two");
    FileDialog::setNextFileName(text.fileName());
    EXPECT_EQ(ChooseFilesInput("3", false, nullptr).substr(0, 9), "^Atxt^Bli");
    FileDialog::setNextFileName(text.fileName());
    EXPECT_EQ(ChooseFilesInput("x", false, nullptr), "");
    FileDialog::resetForTest();

    // Server files through the file list: a file over [MAIN] MAXBINRESOURCE
    // kilobytes is refused and left out, the other is taken.
    TIniFile ini;
    ini.WriteString("MAIN", "MAXBINRESOURCE", "1");
    WsState().Ini = &ini;
    RegisterPicker(TPickerKind::FileList, [](TPickerCall &call, QWidget *) {
        EXPECT_EQ(call.Masks, (std::vector<std::string>{"*.bin", "*.dat"}));
        EXPECT_EQ(call.PathCode, 10);
        EXPECT_EQ(call.Database, "KVCAT");
        call.SelectedValues = {"r1024.bin", "r1025.bin"};
        return 1;
    });
    msgbox::resetForTest();
    const std::string value = ChooseServerFileInput("3,10,,*.bin,*.dat", true, "KVCAT", nullptr);
    EXPECT_EQ(value, "^Abin^B" + std::string(1024, 'z'));
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Превышен максимальный размер двоичного ресурса!"));
    WsState().Ini = nullptr;
}
