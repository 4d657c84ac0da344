// The entry forms as the main window's callers reach them: the provision
// calculation's parameter dialog and the move command's parameter dialog,
// served by the real parameter dialog against the test server.
#include "MainWindowFixture.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/UpMnuFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "main/BooksState.h"
#include "main/ui/EntryFormsAdapter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// One worksheet line of ten entries: code, name, mode and default.
QString worksheetLine(const QString &code, const QString &name, const QString &def) {
    return code + "\n" + name + "\n0\n0\n0\n\n\n\n" + def + "\n\n";
}

class EntryFormsWiring : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        data_.setIni("PRIVATE", "PrModeCalcKKO", "1");
        data_.writeFile(QStringLiteral("databases/KVCAT/Kofor693.wss"),
                        "2\n" + worksheetLine("A", QStringLiteral("Факультет"), "") +
                            worksheetLine("4", QStringLiteral("Список баз данных"), ""));
        data_.writeFile(QStringLiteral("databases/VUZ/Job.wss"),
                        "1\n" + worksheetLine("S", QStringLiteral("Семестр"), "'3'"));
    }
    void TearDown() override {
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
        start();
        choice_ = std::make_unique<TAdvEntryFormMy>();
        AdvEntryFormMy = choice_.get();
        multi_ = std::make_unique<TMultiMnuFormMy>();
        MultiMnuFormMy = multi_.get();
        dialog_ = std::make_unique<TWSSFormMy>();
        WSSFormMy = dialog_.get();
        adapter_ = std::make_unique<EntryFormsAdapter>(form_->State());
    }
    // Types the value into the dialog's current row and presses OK (or ticks
    // the "do not offer again" box first).
    void answerWith(const QString &value, bool tick = false) {
        onNextDialog([value, tick](QWidget *dialog) {
            auto *wss = qobject_cast<TWSSFormMy *>(dialog);
            ASSERT_NE(wss, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([wss] { return wss->WSSVarEdit->isVisible(); }));
            wss->WSSVarEdit->setText(value);
            if (tick) {
                EXPECT_TRUE(wss->CheckBox1->isVisible());
                wss->CheckBox1->click();
                EXPECT_TRUE(wss->grab().save(QStringLiteral(KV_BINARY_DIR "/parameter-dialog.png")));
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
    answerWith(QStringLiteral("Ф1"), true);
    ASSERT_TRUE(adapter_->EditKKOParameters(record, "Kofor693.wss", "KVCAT", offerAgain));
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 1, 1), ""),
              AnsiToUtf8Text("") + "^AФ1^4KVCAT");
    EXPECT_FALSE(offerAgain) << "the ticked box stops the question";
}

TEST_F(EntryFormsWiring, AMoveParameterComesFromItsWorksheetAndCancelKeepsTheValue) {
    startWithForms();
    std::string value = "old";
    answerWith(QStringLiteral("5"));
    ASSERT_TRUE(adapter_->EditWorksheetParameter("Job.wss", "VUZ", QStringLiteral("Параметр"), value));
    EXPECT_EQ(value, "^S5");

    onNextDialog([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    EXPECT_FALSE(adapter_->EditWorksheetParameter("Job.wss", "VUZ", QStringLiteral("Параметр"), value));
    EXPECT_EQ(value, "^S5");
}
