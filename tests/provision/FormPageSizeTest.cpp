// The page-size dialog: numbers with a decimal point after its creation, the
// paper sizes by orientation, the up-downs and the font list; Enter in it and
// in the branch dialog.
#include "provision/ui/FormFilial.h"
#include "provision/ui/FormPageSize.h"
#include "provision/PageSize.h"
#include "provision/ui/UpDown.h"
#include "tests/support/EnterOnFocus.h"
#include "tests/support/TextFit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(FormPageSize, CreationMakesNumbersUseADecimalPoint) {
    QLocale::setDefault(QLocale(QLocale::Russian));
    ASSERT_EQ(QLocale().toString(1.5, 'f', 1), QStringLiteral("1,5"));
    TFormPageSize form;
    EXPECT_EQ(QLocale().toString(1.5, 'f', 1), QStringLiteral("1.5"));
    EXPECT_EQ(QLocale().toString(29.7, 'f', 1), QStringLiteral("29.7"));
    EXPECT_EQ(form.EditRight->text(), QStringLiteral("1.5"));
    EXPECT_EQ(form.EditHeight->text(), QStringLiteral("29.7"));
    // After creation the paper size is "other".
    EXPECT_EQ(form.ComboBoxPageSize->currentText(), QStringLiteral("Другой"));
    EXPECT_EQ(form.ComboBoxFont->currentIndex(), 0);
}

TEST(FormPageSize, PaperSizeAndOrientation) {
    TFormPageSize form;
    form.ComboBoxPageSize->setCurrentIndex(1); // A5
    form.ComboBoxPageSizeChange();
    EXPECT_EQ(form.EditWidth->text(), QStringLiteral("14.8"));
    form.RadioGroupOrLandscape->click();
    EXPECT_EQ(form.EditWidth->text(), QStringLiteral("21"));
    EXPECT_EQ(form.EditHeight->text(), QStringLiteral("14.8"));
    // Landscape chosen first: the size comes exchanged.
    form.ComboBoxPageSize->setCurrentIndex(0);
    form.ComboBoxPageSizeChange();
    EXPECT_EQ(form.EditWidth->text(), QStringLiteral("29.7"));
    form.RadioGroupOrPortrait->click();
    EXPECT_EQ(form.EditWidth->text(), QStringLiteral("21"));

    // A fixed size keeps its width; a margin follows its up-down.
    form.UpDownWidth->UpButton()->click();
    EXPECT_EQ(form.EditWidth->text(), QStringLiteral("21"));
    EXPECT_EQ(form.UpDownWidth->Position(), 210);
    form.UpDownLeft->UpButton()->click();
    EXPECT_EQ(form.EditLeft->text(), QStringLiteral("3.1"));
    // "Other" lets the width follow too.
    form.ComboBoxPageSize->setCurrentIndex(5);
    form.ComboBoxPageSizeChange();
    form.UpDownWidth->DownButton()->click();
    EXPECT_EQ(form.EditWidth->text(), QStringLiteral("10.9"));
}

// No button is the default: Enter in a size or margin, on the orientation or
// in the font list applies nothing and leaves the dialog open; Enter on a
// focused OK still applies.
TEST(FormPageSize, EnterInAValueClicksNoButton) {
    TFormPageSize form;
    ExpectEnterOnEachFocus(form, {
                                     {"width", form.EditWidth, true},
                                     {"left margin", form.EditLeft, true},
                                     {"orientation", form.RadioGroupOrPortrait, true},
                                     {"font list", form.ComboBoxFont, true},
                                     {"OK", form.ButtonOK, false, QDialog::Accepted},
                                 });
}

// The branch dialog has no default button either: Enter on the main fund or
// a branch computes nothing and leaves it open; Enter on a focused
// "Отменить" or "Применить" still clicks it.
TEST(FormFilial, EnterOnABranchClicksNoButton) {
    TFormFilial form;
    TStringList branches;
    branches.AddObject("KF (branch)", 0);
    form.SetBranches(branches);
    QWidget *mainFund = form.findChild<QWidget *>("RadioGroupFilialItem0");
    QWidget *branch = form.findChild<QWidget *>("RadioGroupFilialItem1");
    ASSERT_TRUE(mainFund && branch);
    ExpectEnterOnEachFocus(form, {
                                     {"main fund", mainFund, true},
                                     {"branch", branch, true},
                                     {"Cancel focused", form.BitBtnNo, false, QDialog::Rejected},
                                     {"branch again", branch, true},
                                     {"Apply focused", form.BitBtnDo, false, QDialog::Accepted},
                                 });
}

TEST(FormPageSize, TextsFit) {
    for (int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        TFormPageSize form;
        EXPECT_TEXTS_FIT(form);
    }
}
