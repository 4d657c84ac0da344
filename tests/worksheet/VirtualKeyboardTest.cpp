// The on-screen keyboards: the shift states of the language keyboard, the
// layouts a language list offers, the code keyboard's character sets and key
// size, and both keyboards typing into the focused control of their target.
#include "worksheet/VirtualKeyboard.h"
#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/Screenshots.h"
#include "worksheet/ui/VirtualKeyboards.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vkb;

namespace {

// Clicks keys in order and gives what they typed.
QString typeKeys(TShiftKeys &keys, int layout, std::initializer_list<int> clicked) {
    QString typed;
    for (const int key : clicked) {
        QChar c;
        if (ClickKey(keys, layout, key, c) == TKeyAction::Character)
            typed += c;
    }
    return typed;
}

} // namespace

TEST(VirtualKeyboardRules, ShiftCapsAndAltGrGiveTheirStates) {
    const int rus = 0, ger = 4;
    const int keyA = 15; // й (q)
    struct Case {
        int layout;
        std::initializer_list<int> keys;
        QString typed;
        int state;
    };
    const Case cases[] = {
        {rus, {keyA}, QStringLiteral("й"), 0},
        // Shift acts for one key.
        {rus, {kLeftShift, keyA, keyA}, QStringLiteral("Йй"), 0},
        // Caps stays.
        {rus, {kCaps, keyA, keyA}, QStringLiteral("ЙЙ"), 1},
        // Caps with Shift: lower case.
        {rus, {kCaps, kRightShift, keyA}, QStringLiteral("й"), 1},
        {rus, {kLeftShift, 3}, QStringLiteral("№"), 0},
        // AltGr in the German layout.
        {ger, {kAltGr, 15}, QStringLiteral("@"), 0},
        {ger, {kAltGr, 17}, QStringLiteral("€"), 0},
        {ger, {kLeftShift, kAltGr, kAltGr, 15}, QStringLiteral("Q"), 0},
    };
    for (const Case &c : cases) {
        TShiftKeys keys;
        EXPECT_EQ(typeKeys(keys, c.layout, c.keys), c.typed) << c.typed.toStdString();
        EXPECT_EQ(keys.State, c.state) << c.typed.toStdString();
    }
    // Key names stand in every state; a layout without AltGr has no AltGr key.
    for (int state = 0; state < 4; ++state) {
        EXPECT_EQ(KeyText(rus, kBackspace, state), QStringLiteral("Bksp"));
        EXPECT_EQ(KeyText(ger, kLeftShift, state), QStringLiteral("Shift"));
    }
    EXPECT_EQ(KeyText(rus, kAltGr, 0), QString());
    EXPECT_EQ(KeyText(ger, kAltGr, 2), QStringLiteral("AltGr"));
    EXPECT_EQ(KeyText(13, kAltGr, 0), QStringLiteral("Alt"));
    EXPECT_EQ(KeyText(rus, 42, 0), QStringLiteral("/"));
    EXPECT_EQ(KeyText(rus, 42, 1), QStringLiteral("|"));
    EXPECT_EQ(KeyText(12, 0, 0), QStringLiteral("һ"));
    // The US layout: the grave accent and the tilde on key 0, and no key
    // between left Shift and Z.
    const int eng = 1;
    EXPECT_EQ(KeyText(eng, 0, 0), QStringLiteral("`"));
    EXPECT_EQ(KeyText(eng, 0, 1), QStringLiteral("~"));
    for (int state = 0; state < 4; ++state)
        EXPECT_EQ(KeyText(eng, 42, state), QString()) << state;
}

TEST(VirtualKeyboardRules, LanguageListsCharacterSetsAndKeySides) {
    TStringList file;
    for (const char *line : {"eng", "English", "xxx", "Unknown", "RUS", "Russian"})
        file.Add(line);
    const auto items = LanguageItems(file);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (std::pair<QString, int>{QStringLiteral("English"), 1}));
    EXPECT_EQ(items[1], (std::pair<QString, int>{QStringLiteral("Russian"), 0}));
    EXPECT_EQ(LanguageItems(TStringList()).size(), 15u);
    EXPECT_EQ(LanguageItems(TStringList())[14].first, QStringLiteral("Греческий"));

    EXPECT_EQ(CodeKeyCharacter(1251, 0xC0 - 128), QChar(0x0410));
    EXPECT_EQ(CodeKeyCharacter(1252, 0x80 - 128), QChar(0x20AC));
    EXPECT_EQ(CodeKeyCharacter(-8704, 0), QChar(0x2200));
    EXPECT_EQ(CodeKeyCharacter(-8704, 127), QChar(0x227F));
    EXPECT_EQ(CodePageOfLanguage(1049), 1251);
    EXPECT_EQ(CodePageOfLanguage(1033), 1252);

    EXPECT_EQ(CodeKeySide(300, 150), 18);
    EXPECT_EQ(CodeKeySide(100, 50), 18);
    const int side = CodeKeySide(640, 320);
    EXPECT_GE((640 / side) * (320 / side), 128);
    EXPECT_LT((640 / (side + 1)) * (320 / (side + 1)), 128);
}

TEST(VirtualKeyboardRules, AKeyboardFirstStandsBesideTheEditor) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect editor(100, 100, 800, 500);
    const QSize code(300, 220), language(700, 240);
    struct Case {
        QSize size;
        QRect editor, other;
        bool preferBelow;
        QRect place;
    };
    const Case cases[] = {
        // Right of the editor, or below it when the keyboard prefers that.
        {code, editor, {}, false, {QPoint(904, 100), code}},
        {language, editor, {}, true, {QPoint(100, 604), language}},
        // Off the other keyboard: the code keyboard below the language one's place.
        {code, editor, {QPoint(904, 100), language}, false, {QPoint(100, 604), code}},
        // No room right: below; no room right or below: left; then above.
        {code, {1200, 100, 390, 800}, {}, false, {QPoint(896, 100), code}},
        {code, {100, 300, 1490, 690}, {}, false, {QPoint(100, 76), code}},
        // No room anywhere: over the editor's lower right corner, on the screen.
        {language, screen, {}, true, {QPoint(900, 760), language}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyboardPlace(c.size, c.editor, screen, c.other, c.preferBelow), c.place)
            << c.editor.x() << "," << c.editor.y() << " " << c.editor.width() << "x"
            << c.editor.height();
}

namespace {

class VirtualKeyboardTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
        dialog_ = std::make_unique<QDialog>();
        auto *layout = new QVBoxLayout(dialog_.get());
        edit_ = new QLineEdit(dialog_.get());
        code_ = new QCheckBox(QStringLiteral("Кодовая ВК"), dialog_.get());
        language_ = new QCheckBox(QStringLiteral("Языковая ВК"), dialog_.get());
        layout->addWidget(edit_);
        layout->addWidget(code_);
        layout->addWidget(language_);
        dialog_->show();
        edit_->setFocus();
        InitVirtualKeyboards(dialog_.get(), code_, language_);
    }
    void TearDown() override {
        DestroyVirtualKeyboards();
        dialog_.reset();
        TestServerWaitFormTest::TearDown();
    }
    std::unique_ptr<QDialog> dialog_;
    QLineEdit *edit_ = nullptr;
    QCheckBox *code_ = nullptr, *language_ = nullptr;
};

} // namespace

TEST_F(VirtualKeyboardTest, BothKeyboardsTypeIntoTheTargetAndHotkeysSwitchThem) {
    // The server's language list offers its two layouts, with its names.
    ASSERT_NE(KBVirtualForm, nullptr);
    ASSERT_EQ(KBVirtualForm->LangComboBox->count(), 2);
    EXPECT_EQ(KBVirtualForm->LangComboBox->itemText(0), QStringLiteral("Русская"));

    QKeyEvent altK(QEvent::KeyPress, Qt::Key_K, Qt::AltModifier, QStringLiteral("k"));
    EXPECT_TRUE(ToggleKeyboardHotkey(dialog_.get(), &altK));
    EXPECT_TRUE(language_->isChecked());
    EXPECT_TRUE(KBVirtualForm->KBPanel0->isVisible());
    EXPECT_EQ(KeyboardTarget(), dialog_.get());
    // It first stands beside the window it types into, not over it.
    EXPECT_FALSE(KBVirtualForm->KBPanel0->frameGeometry().intersects(dialog_->frameGeometry()));
    KBVirtualForm->KB[kLeftShift]->click();
    KBVirtualForm->KB[15]->click();
    KBVirtualForm->KB[16]->click();
    EXPECT_EQ(edit_->text(), QStringLiteral("Йц"));
    KBVirtualForm->KB[kBackspace]->click();
    EXPECT_EQ(edit_->text(), QStringLiteral("Й"));

    // The scale steps by 25 up to 200 and back to 100.
    const QSize base = KBVirtualForm->KB[15]->size();
    for (int i = 0; i < 4; ++i)
        KBVirtualForm->KBScalePlusSpeedButton->click();
    EXPECT_EQ(KBVirtualForm->Scale(), 200);
    EXPECT_FALSE(KBVirtualForm->KBScalePlusSpeedButton->isEnabled());
    EXPECT_EQ(KBVirtualForm->KB[15]->width(), 2 * base.width());
    for (int i = 0; i < 4; ++i)
        KBVirtualForm->KBScaleMinusSpeedButton->click();
    EXPECT_EQ(KBVirtualForm->Scale(), 100);
    EXPECT_FALSE(KBVirtualForm->KBScaleMinusSpeedButton->isEnabled());
    EXPECT_EQ(KBVirtualForm->KB[15]->size(), base);

    QKeyEvent altV(QEvent::KeyPress, Qt::Key_V, Qt::AltModifier, QStringLiteral("v"));
    EXPECT_TRUE(ToggleKeyboardHotkey(dialog_.get(), &altV));
    ASSERT_NE(CodeKeyboard, nullptr);
    EXPECT_TRUE(CodeKeyboard->isVisible());
    EXPECT_FALSE(CodeKeyboard->frameGeometry().intersects(dialog_->frameGeometry()));
    EXPECT_FALSE(
        CodeKeyboard->frameGeometry().intersects(KBVirtualForm->KBPanel0->frameGeometry()));
    // "Доп.математические знаки": the characters from U+2200 on.
    CodeKeyboard->LanguageComboBox->setCurrentIndex(CodeKeyboard->LanguageComboBox->count() - 1);
    CodeKeyboard->LanguageComboBoxChange();
    CodeKeyboard->CodeKeyMouseMove(0);
    EXPECT_EQ(CodeKeyboard->KeyBoardCodeLabel->text(), QStringLiteral("U+2200"));
    CodeKeyboard->CodeKeys[0]->click();
    EXPECT_EQ(edit_->text(), QStringLiteral("Й∀"));
    KBVirtualForm->KBPanel0->grab().save(ScreenshotPath(QStringLiteral("language-keyboard.png")));
    CodeKeyboard->grab().save(ScreenshotPath(QStringLiteral("code-keyboard.png")));

    // Following the keyboard layout.
    setKeyboardLayout(std::make_unique<FixedKeyboardLayout>(1049));
    CodeKeyboard->KeyBoardCheckBox->click();
    CodeKeyboard->FlyUnicodeTimerTimer();
    EXPECT_EQ(CodeKeyboard->SetNumber(), 1251);
    EXPECT_FALSE(CodeKeyboard->LanguageComboBox->isEnabled());
    setKeyboardLayout(nullptr);

    // Closing a floating keyboard switches it off; Alt+K again, too.
    CodeKeyboard->close();
    EXPECT_FALSE(code_->isChecked());
    EXPECT_TRUE(ToggleKeyboardHotkey(dialog_.get(), &altK));
    EXPECT_FALSE(language_->isChecked());
    EXPECT_FALSE(KBVirtualForm->KBPanel0->isVisible());
    QKeyEvent plainK(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    EXPECT_FALSE(ToggleKeyboardHotkey(dialog_.get(), &plainK));
}
