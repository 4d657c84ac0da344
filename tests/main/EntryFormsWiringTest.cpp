// The entry forms as the main window's callers reach them: the provision
// calculation's parameter dialog and the move command's parameter dialog,
// served by the real parameter dialog against the test server.
#include "MainWindowFixture.h"
#include "tests/support/Screenshots.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/UpMnuFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "entry/ui/WsFormMy.h"
#include "main/BooksState.h"
#include "main/ui/EntryFormsAdapter.h"
#include "main/ui/MaskForm.h"
#include "main/ui/SetPrivateForm.h"
#include "main/ui/ValuePickers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// One line of the personal settings worksheet: key, name, input mode, its
// parameter and the multiple-choice entry.
QString settingLine(const QString &key, const QString &name, int mode, const QString &parameter,
                    const QString &multiple = {}) {
    // Ten entries, one per line: key, name, two empty entries, the input mode, its parameter, an
    // empty entry, the name again, an empty entry and the multiple-choice entry; each ends in a
    // newline, including the last.
    return key + "\n" + name + "\n\n\n" + QString::number(mode) + "\n" + parameter + "\n\n" + name +
           "\n\n" + multiple + "\n";
}

// One worksheet line of ten entries: code, name, mode and default.
QString worksheetLine(const QString &code, const QString &name, const QString &def) {
    // Ten entries: code, name, three zeros, three empty entries, the default, and a trailing empty
    // entry, so the default is always the ninth line.
    return code + "\n" + name + "\n0\n0\n0\n\n\n\n" + def + "\n\n";
}

// Adds, on top of the main window fixture, the four entry forms the callers look up through
// globals, and helpers that queue answers to modal dialogs before the call that opens them.
class EntryFormsWiring : public MainWindowTest {
protected:
    // Worksheet files are written before the window starts; each begins with its count of ten-line
    // entries, so "2" must match the two worksheetLine calls that follow it.
    void SetUp() override {
        MainWindowTest::SetUp();
        data_.setIni("PRIVATE", "PrModeCalcKKO", "1");
        data_.writeFile(QStringLiteral("databases/KVCAT/Kofor693.wss"),
                        "2\n" + worksheetLine("A", QStringLiteral("Факультет"), "") +
                            worksheetLine("4", QStringLiteral("Список баз данных"), ""));
        data_.writeFile(QStringLiteral("databases/VUZ/Job.wss"),
                        "1\n" + worksheetLine("S", QStringLiteral("Семестр"), "'3'"));
    }
    // The globals are cleared before the forms they point at are destroyed, and the base teardown
    // runs last so the main window outlives the forms.
    void TearDown() override {
        ValuePickers = nullptr;
        adapter_.reset();
        dialog_.reset();
        multi_.reset();
        choice_.reset();
        AdvEntryFormMy = nullptr;
        MultiMnuFormMy = nullptr;
        MainWindowTest::TearDown();
    }
    // The forms are made after the start-up has read the message table, as
    // the program makes them after its splash form.
    void startWithForms() {
        // Start-up must run first: the forms read the message table when they are built.
        start();
        choice_ = std::make_unique<TAdvEntryFormMy>();
        AdvEntryFormMy = choice_.get();
        multi_ = std::make_unique<TMultiMnuFormMy>();
        MultiMnuFormMy = multi_.get();
        dialog_ = std::make_unique<TWSSFormMy>();
        WSSFormMy = dialog_.get();
        // The adapter is installed as ValuePickers, the global through which the main window's
        // code reaches these forms.
        adapter_ = std::make_unique<EntryFormsAdapter>(form_->State());
        ValuePickers = adapter_.get();
    }
    // Answers the value-choice window's menu page (the sample's forms of
    // study) with the row of the code.
    void chooseCode(const QString &code) {
        // The handler runs once the value-choice window is modal; it waits for the menu grid to
        // fill, since the window fills it after it is shown.
        onNextDialog([code](QWidget *dialog) {
            auto *choice = qobject_cast<TAdvEntryFormMy *>(dialog);
            ASSERT_NE(choice, nullptr);
            if (!QTest::qWaitFor(
                    [choice] { return !choice->MNUStringGrid->Cells(0, 1).isEmpty(); })) {
                ADD_FAILURE() << "the menu stays empty";
                choice->reject();
                return;
            }
            // Every row is checked, so if several rows carry the code the last one stays focused;
            // with none, OK takes whatever row was focused.
            for (int row = 1; row < choice->MNUStringGrid->RowCount(); ++row)
                if (choice->MNUStringGrid->Cells(0, row) == code)
                    choice->MNUStringGrid->FocusCell(0, row);
            choice->OKBitBtnClick();
        });
    }
    // Acts on the value-choice window once it is the modal window, ready and
    // no request runs; the check never waits inside the window's own
    // requests. A window that does not get ready is closed.
    void onReadyChoice(std::function<bool(TAdvEntryFormMy *)> ready,
                       std::function<void(TAdvEntryFormMy *)> act) {
        // Polls every 10 ms for up to 20 seconds; the timer's parent is the main window, so a
        // timer that never finishes goes with it.
        auto *timer = new QTimer(form_.get());
        timer->setInterval(10);
        const QDeadlineTimer deadline(20000);
        QObject::connect(timer, &QTimer::timeout, [=] {
            auto *choice = qobject_cast<TAdvEntryFormMy *>(QApplication::activeModalWidget());
            // The predicate is checked only while the choice window is the active modal one, and
            // the act waits until no request runs, so it never lands inside the window's own
            // server reads.
            const bool shown = choice && ready(choice) && !IsRequestInProgressMy();
            // Not ready yet and time left: the next tick tries again.
            if (!shown && !deadline.hasExpired())
                return;
            // The timer is stopped and released through deleteLater, since this lambda is still
            // running inside its timeout signal.
            timer->stop();
            timer->deleteLater();
            if (shown) {
                act(choice);
                return;
            }
            ADD_FAILURE() << "the value-choice window did not get ready";
            // Closes every modal window so the call blocked in the dialog's exec returns and the
            // test fails rather than hangs.
            while (QWidget *open = QApplication::activeModalWidget())
                open->close();
        });
        timer->start();
    }
    // Types the value into the dialog's current row and presses OK (or ticks
    // the "do not offer again" box first).
    void answerWith(const QString &value, bool tick = false) {
        onNextDialog([value, tick](QWidget *dialog) {
            auto *wss = qobject_cast<TWSSFormMy *>(dialog);
            ASSERT_NE(wss, nullptr);
            // The edit becomes visible only once the dialog has placed it on the current row, so
            // setting the text earlier would be lost.
            ASSERT_TRUE(QTest::qWaitFor([wss] { return wss->WSSVarEdit->isVisible(); }));
            wss->WSSVarEdit->setText(value);
            if (tick) {
                EXPECT_TRUE(wss->CheckBox1->isVisible());
                wss->CheckBox1->click();
                EXPECT_TRUE(
                    wss->grab().save(ScreenshotPath(QStringLiteral("parameter-dialog.png"))));
            }
            wss->OKBitBtn->click();
        });
    }

    std::unique_ptr<TAdvEntryFormMy> choice_;
    std::unique_ptr<TMultiMnuFormMy> multi_;
    std::unique_ptr<TWSSFormMy> dialog_;
    std::unique_ptr<EntryFormsAdapter> adapter_;
};

} // namespace

TEST_F(EntryFormsWiring, TheProvisionParametersAreEditedAndTheQuestionCanBeSwitchedOff) {
    startWithForms();
    TStringList record;
    InitNewRecord(record);
    AddField(record, 1, -1, "^4KVCAT");
    bool offerAgain = true;
    // The answer is queued first: EditKKOParameters opens the dialog modally and does not return
    // until it closes.
    answerWith(QStringLiteral("Ф1"), true);
    ASSERT_TRUE(adapter_->EditKKOParameters(record, "Kofor693.wss", "KVCAT", offerAgain));
    // Code A is the first worksheet line ("Факультет"), so the answer becomes subfield ^A added
    // after the existing ^4.
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 1, 1), ""), "^4KVCAT^AФ1")
        << "a subfield the record did not have goes after the ones it had";
    EXPECT_FALSE(offerAgain) << "the ticked box stops the question";
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("При подсчете студентов использовать... "));
}

TEST_F(EntryFormsWiring, AParameterOpensWithItsPreparedValueAndCancelKeepsTheValue) {
    startWithForms();
    // Job.wss has the single parameter S with default '3', and the value already holds ^S3, so the
    // dialog opens showing "3".
    std::string value = "^S3";
    QString shown;
    onNextDialog([&shown](QWidget *dialog) {
        auto *wss = qobject_cast<TWSSFormMy *>(dialog);
        ASSERT_NE(wss, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([wss] { return wss->WSSVarEdit->isVisible(); }));
        shown = wss->WSSVarEdit->text();
        wss->WSSVarEdit->setText(QStringLiteral("5"));
        wss->OKBitBtn->click();
    });
    ASSERT_TRUE(
        adapter_->EditWorksheetParameter("Job.wss", "VUZ", QStringLiteral("Параметр"), value));
    EXPECT_EQ(shown, QStringLiteral("3"));
    EXPECT_EQ(value, "^S5");

    // A rejected dialog makes the call return false and leaves value as the earlier OK left it.
    onNextDialog([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    EXPECT_FALSE(
        adapter_->EditWorksheetParameter("Job.wss", "VUZ", QStringLiteral("Параметр"), value));
    EXPECT_EQ(value, "^S5");

    // Asked one after another: "Дальше" answers in the place of OK, and the
    // buttons are as they were afterwards.
    bool okHidden = false;
    // The Next variant swaps OK for "Дальше"; the handler records that OK is hidden, then answers
    // with the "Дальше" button.
    onNextDialog([&okHidden](QWidget *dialog) {
        auto *wss = qobject_cast<TWSSFormMy *>(dialog);
        ASSERT_NE(wss, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([wss] { return wss->BitBtnMore->isVisible(); }));
        okHidden = wss->OKBitBtn->isHidden();
        ASSERT_TRUE(QTest::qWaitFor([wss] { return wss->WSSVarEdit->isVisible(); }));
        wss->WSSVarEdit->setText(QStringLiteral("7"));
        wss->BitBtnMore->click();
    });
    EXPECT_TRUE(
        adapter_->EditWorksheetParameterNext("Job.wss", "VUZ", QStringLiteral("Параметр"), value));
    EXPECT_TRUE(okHidden);
    EXPECT_EQ(value, "^S7");
    // After the call the dialog's usual buttons are back: OK shown, "Дальше" hidden.
    EXPECT_FALSE(WSSFormMy->OKBitBtn->isHidden());
    EXPECT_TRUE(WSSFormMy->BitBtnMore->isHidden());
}

TEST_F(EntryFormsWiring, ThePersonalSettingsToolOpensTheRowsPicker) {
    // Four setting lines: a menu (mode 1), a dictionary given as database and prefix (mode 2), a
    // memo (mode 4), and a mode 3 line with a multiple-choice entry; the grid rows follow this
    // order.
    data_.writeFile("system/SetPriv.WSS",
                    "4\n" + settingLine("FormaObuch", QStringLiteral("Форма"), 1, "fo.mnu") +
                        settingLine("Slovar", QStringLiteral("Словарь"), 2, "VUZ,DISCN=") +
                        settingLine("Zametka", QStringLiteral("Заметка"), 4, "") +
                        settingLine("Rubr", QStringLiteral("Рубрика"), 3, "", "x"));
    startWithForms();
    TSetPrivateForm settings(form_->State());
    settings.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.WSSVarEdit->isVisible(); }));

    // A menu row: the chosen code goes into the edit and the row.
    ASSERT_TRUE(settings.WSSVarBitBtn->isVisible());
    // Queued before the click, because the tool button opens the value-choice window modally.
    chooseCode(QStringLiteral("З/О"));
    settings.WSSVarBitBtn->click();
    EXPECT_EQ(settings.WSSVarEdit->text(), QStringLiteral("З/О"));
    EXPECT_EQ(settings.WSSStringGrid->Cells(1, 1), QStringLiteral("З/О"));
    EXPECT_TRUE(settings.grab().save(ScreenshotPath(QStringLiteral("settings-tool.png"))));

    // Cancel keeps the value.
    onNextDialog([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    // F2 on the edit opens the same picker; the queued handler rejects it, so the edit keeps
    // "З/О".
    QTest::keyClick(settings.WSSVarEdit, Qt::Key_F2);
    EXPECT_EQ(settings.WSSVarEdit->text(), QStringLiteral("З/О"));

    // Only a left double click on the edit opens the picker.
    int opened = 0;
    // Only one handler is queued at a time: the right and middle clicks must open nothing, so the
    // handler queued for them is still waiting when the left click comes.
    bool waiting = false;
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
        SCOPED_TRACE(static_cast<int>(button));
        if (!waiting) {
            waiting = true;
            onNextDialog([&opened, &waiting](QWidget *dialog) {
                waiting = false;
                ++opened;
                static_cast<QDialog *>(dialog)->reject();
            });
        }
        QTest::mouseDClick(settings.WSSVarEdit, button);
        EXPECT_EQ(opened, button == Qt::LeftButton ? 1 : 0);
    }

    // A dictionary row: the term chosen on the dictionary page.
    QTest::keyClick(settings.WSSVarEdit, Qt::Key_Down);
    ASSERT_TRUE(settings.WSSVarBitBtn->isVisible());
    QString term;
    // The dictionary page fills through server requests after it opens, so the handler waits for a
    // term in row 1 and for no request to be running.
    onReadyChoice(
        [](TAdvEntryFormMy *choice) { return !choice->TRMStringGrid->Cells(1, 1).isEmpty(); },
        [&term](TAdvEntryFormMy *choice) {
            term = choice->TRMStringGrid->Cells(1, 1);
            choice->OKBitBtnClick();
        });
    settings.WSSVarBitBtn->click();
    EXPECT_FALSE(term.isEmpty());
    EXPECT_EQ(settings.WSSVarEdit->text(), term);

    // A memo row: the memo gets the edit's text and gives back its own.
    QTest::keyClick(settings.WSSVarEdit, Qt::Key_Down);
    ASSERT_TRUE(settings.WSSVarBitBtn->isVisible());
    // The memo opens with the edit's text, and the text it returns goes into row 3 of the grid.
    settings.WSSVarEdit->setText(QStringLiteral("раз"));
    onNextDialog([](QWidget *dialog) {
        auto *choice = qobject_cast<TAdvEntryFormMy *>(dialog);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->windowTitle(), QStringLiteral("\"Заметка\""));
        EXPECT_EQ(choice->AdvMemo->toPlainText(), QStringLiteral("раз"));
        choice->AdvMemo->setPlainText(QStringLiteral("два"));
        choice->OKBitBtnClick();
    });
    settings.WSSVarBitBtn->click();
    EXPECT_EQ(settings.WSSStringGrid->Cells(1, 3), QStringLiteral("два"));

    // Row 4 is the mode 3 line with a multiple-choice entry; no tool button is shown for it.
    QTest::keyClick(settings.WSSVarEdit, Qt::Key_Down);
    EXPECT_FALSE(settings.WSSVarBitBtn->isVisible());

    // Shown again, the current row has its editor and tool button back.
    settings.WSSStringGrid->FocusCell(1, 2);
    ASSERT_TRUE(settings.WSSVarBitBtn->isVisible());
    settings.hide();
    settings.show();
    EXPECT_EQ(settings.WSSStringGrid->Row(), 2);
    EXPECT_TRUE(settings.WSSVarEdit->isVisible());
    EXPECT_TRUE(settings.WSSVarBitBtn->isVisible());
}

TEST_F(EntryFormsWiring, TheMaskTakesAColumnsMenuValue) {
    startWithForms();
    TMaskForm mask;
    // Only the second column has a menu, so the tool button appears only when a cell in column 1
    // is focused.
    mask.PrepareGrid(mask.StrgMask, {QStringLiteral("Заглавие"), QStringLiteral("Форма")},
                     {QString(), QStringLiteral("fo.mnu")});
    mask.show();
    EXPECT_TRUE(mask.VarBitBtn1->isHidden()) << "no menu for the first column";
    mask.StrgMask->FocusCell(1, 1);
    ASSERT_FALSE(mask.VarBitBtn1->isHidden());
    chooseCode(QStringLiteral("Д/О"));
    mask.VarBitBtn1->click();
    EXPECT_EQ(mask.StrgMask->Cells(1, 1), QStringLiteral("Д/О"));
}

TEST_F(EntryFormsWiring, MaskF4PastesTheValueChosenThroughTheMenuOfMenus) {
    startWithForms();
    // One menu in the list: it opens at once.
    const QString list = home_.filePath(QStringLiteral("UpMnu.mnu"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The menu list is written in the ANSI code page with CRLF line ends, as a pair of menu
        // file and title; with one menu the list is skipped.
        file.write(WideToAnsi(QStringLiteral("fo.mnu\r\nФормы обучения\r\n")).c_str());
    }
    TUpMnuFormMy upMenu(WideToAnsi(list));
    UpMnuFormMy = &upMenu;
    ASSERT_TRUE(adapter_->HasUpMenuItems());

    TMaskForm mask;
    mask.PrepareGrid(mask.StrgMask, {QStringLiteral("Форма")});
    mask.show();
    mask.StrgMask->FocusCell(0, 1);
    mask.VarEdit->setText(QStringLiteral("Ф:"));
    onReadyChoice(
        [](TAdvEntryFormMy *choice) { return !choice->MNUStringGrid->Cells(0, 1).isEmpty(); },
        [](TAdvEntryFormMy *choice) {
            for (int row = 1; row < choice->MNUStringGrid->RowCount(); ++row)
                if (choice->MNUStringGrid->Cells(0, row) == QStringLiteral("Д/О"))
                    choice->MNUStringGrid->FocusCell(0, row);
            choice->OKBitBtnClick();
        });
    // F4 appends the chosen code to the edit's existing text: "Ф:" plus "Д/О".
    QTest::keyClick(mask.VarEdit, Qt::Key_F4);
    EXPECT_EQ(mask.VarEdit->text(), QStringLiteral("Ф:Д/О"));
    EXPECT_EQ(mask.StrgMask->Cells(0, 1), QStringLiteral("Ф:Д/О"));
    // Cleared before upMenu, a local, is destroyed at the end of the test.
    UpMnuFormMy = nullptr;
}

TEST_F(EntryFormsWiring, TheOnePageDialogEditsARecordWithThePanesWorksheet) {
    startWithForms();
    TWsFormMy onePage;
    WsFormMy = &onePage;
    // The adapter hands the dialog the program's private values and flag.
    adapter_ = std::make_unique<EntryFormsAdapter>(form_->State());
    ASSERT_EQ(form_->State().CurrentPaneRecord().DbName, "VUZ");
    TStringList record;
    InitNewRecord(record);
    AddField(record, 93, -1, "GF");
    AddField(record, 920, -1, "FAK");
    onNextDialog([&onePage](QWidget *dialog) {
        ASSERT_EQ(dialog, &onePage);
        // Waits for more than two rows, since the worksheet's page fills after the dialog is
        // shown.
        if (!QTest::qWaitFor([&] { return onePage.WSDefaultStringGrid->RowCount() > 2; }, 20000)) {
            ADD_FAILURE() << "the worksheet's page stays empty";
            onePage.reject();
            return;
        }
        EXPECT_EQ(onePage.WSDefaultStringGrid->Cells(2, 1), QStringLiteral("GF"));
        onePage.WSDefaultStringGrid->SetCellText(2, 1, QStringLiteral("ЮФ"));
        onePage.OKBitBtnClick();
    });
    ASSERT_TRUE(adapter_->EditRecordOnePage("FAK", QStringLiteral("Факультет"), record));
    // The expected text goes through the ANSI code page and back, as the record stores it.
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 93, 1), ""),
              AnsiToUtf8Text(WideToAnsi(QStringLiteral("ЮФ"))));
    // Field 920 still appears once, so the edit did not add a duplicate occurrence.
    EXPECT_EQ(CountFieldOccurrences(record, 920), 1);

    // A copy is kept to show that a rejected dialog leaves the record's text as it was.
    const TStringList before = record;
    onNextDialog([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    EXPECT_FALSE(adapter_->EditRecordOnePage("FAK", QStringLiteral("Факультет"), record));
    EXPECT_EQ(record.Text(), before.Text());
    WsFormMy = nullptr;
}
