// The recompute question: its answers and the remembered choice.
#include "controls/Form2.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the question once it is shown: ticks the box when asked and
// presses the button (or closes the window when there is none).
void answerWhenShown(bool tick, QPushButton *TForm2::*button) {
    // AskRecomputeProvision blocks in the dialog's own event loop, so the answer is queued with a
    // zero timer and runs once the form is the active modal widget; focus must already be on the
    // Yes button.
    QTimer::singleShot(0, [tick, button] {
        auto *form = qobject_cast<TForm2 *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->focusWidget(), form->BitBtnCalcYes);
        form->CheckBoxCountKKO->setChecked(tick);
        // A null button stands for closing the window, answered as reject.
        if (button)
            (form->*button)->click();
        else
            form->reject();
    });
}

} // namespace

TEST(RecomputeQuestion, AnswersAndTheRememberedChoice) {
    struct Case {
        const char *name;
        bool tick;
        // The case names a button through a member pointer because the form does not exist yet
        // when the case is written.
        QPushButton *TForm2::*button;
        bool yes, remember;
    };
    const Case cases[] = {
        {"yes", false, &TForm2::BitBtnCalcYes, true, false},
        {"no", false, &TForm2::BitBtnCalcNo, false, false},
        {"yes remembered", true, &TForm2::BitBtnCalcYes, true, true},
        {"no remembered", true, &TForm2::BitBtnCalcNo, false, true},
        {"closed with the box ticked", true, nullptr, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerWhenShown(c.tick, c.button);
        // remember starts opposite to the expected value, so each check proves the call wrote it;
        // a closed window leaves it false even with the box ticked.
        bool remember = !c.remember;
        EXPECT_EQ(AskRecomputeProvision(nullptr, remember), c.yes);
        EXPECT_EQ(remember, c.remember);
    }
}

TEST(RecomputeQuestion, ButtonsCentredUnderTheQuestion) {
    TForm2 form;
    form.resize(520, form.height());
    form.show();
    QApplication::processEvents();
    const QRect yes = form.BitBtnCalcYes->geometry();
    const QRect no = form.BitBtnCalcNo->geometry();
    EXPECT_EQ(yes.top(), no.top());
    // The two buttons share a top edge and stand 20 pixels apart, and their outer margins within
    // Panel2 differ by at most 12 pixels.
    EXPECT_EQ(no.left() - yes.right() - 1, 20);
    EXPECT_LE(std::abs(yes.left() - (form.Panel2->width() - no.right() - 1)), 12);
    EXPECT_EQ(form.CheckBoxCountKKO->width(), form.Panel2->width() - 2);
    EXPECT_GT(form.CheckBoxCountKKO->geometry().top(), yes.bottom());
    // A screenshot of the form is saved only when KV_SCREENSHOT_DIR names a folder.
    if (const QByteArray folder = qgetenv("KV_SCREENSHOT_DIR"); !folder.isEmpty())
        form.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/Form2.png"));
}
