#pragma once

// Enter pressed with the focus on each of a dialog's controls in turn, for the
// windows without a default button: Enter on a list, an edit or a choice
// leaves the dialog open, Enter on a focused button still clicks it.

#include <QDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <initializer_list>

struct TEnterOnFocus {
    const char *name;
    QWidget *focus;
    bool staysOpen;
    int result = QDialog::Rejected; // the dialog's result when Enter closes it
};

// The dialog is shown, again after a case that closed it, and made active
// before each case, so that the key reaches the focused control.
inline void ExpectEnterOnEachFocus(QDialog &dialog, std::initializer_list<TEnterOnFocus> cases) {
    for (const TEnterOnFocus &c : cases) {
        SCOPED_TRACE(c.name);
        if (!dialog.isVisible()) {
            dialog.show();
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 30000));
        }
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&c] { return c.focus->hasFocus(); }, 30000));
        QTest::keyClick(c.focus, Qt::Key_Return);
        EXPECT_EQ(dialog.isVisible(), c.staysOpen);
        if (!c.staysOpen) {
            EXPECT_EQ(dialog.result(), c.result);
        }
    }
}
