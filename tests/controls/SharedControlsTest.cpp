#include "controls/HintComboBox.h"
#include "controls/HintWindow.h"
#include "controls/LoopSpeedButton.h"
#include "controls/TntRichEditLink.h"
#include "tests/support/Screenshots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QChar kBegin(26), kEnd(27);

// A form with the link display, as the record view window places it.
class LinkEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new TTntRichEditLink(&form);
        edit->setObjectName("RichEditLink");
        layout->addWidget(edit);
        form.resize(500, 200);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    TTntRichEditLink *edit() { return form.findChild<TTntRichEditLink *>("RichEditLink"); }

    // The viewport point in the middle of the character at a document position.
    QPoint pointOf(int position) {
        QTextCursor c(edit()->document());
        c.setPosition(position);
        const QRect left = edit()->cursorRect(c);
        c.setPosition(position + 1);
        const QRect right = edit()->cursorRect(c);
        return QPoint((left.x() + right.x()) / 2, left.center().y());
    }

    void moveTo(const QPoint &pos) {
        QMouseEvent move(QEvent::MouseMove, pos, edit()->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit()->viewport(), &move);
    }

    QWidget form;
};

TEST_F(LinkEditTest, HandCursorHintAndClickOverALinkOnly) {
    TTntRichEditLink *e = edit();
    // "Word", #26, "Ref 1", #27, "more": positions 4 and 10 hold the marks.
    e->setPlainText(QString("Word") + kBegin + "Ref 1" + kEnd + "more");
    EXPECT_TRUE(e->ReadOnly()); // the first change makes it read-only

    QStringList clicked;
    e->OnClickLink = [&](QObject *, const QString &link) { clicked << link; };
    e->OnHintLink = [](QObject *, int &, int &, QString &hint) { hint = "Ссылка"; };

    moveTo(pointOf(7)); // inside "Ref 1"
    EXPECT_EQ(e->CurrentLink(), "Ref 1");
    EXPECT_EQ(e->viewport()->cursor().shape(), Qt::PointingHandCursor);
    auto *hint = e->findChild<THintWindow *>("HintWindow");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Ссылка");
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, pointOf(7));
    EXPECT_EQ(clicked, QStringList{"Ref 1"});

    // Leaving the control over a link hides the hint and tells the form.
    int left = 0;
    e->OnMouseLeave = [&] { ++left; };
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(e->viewport(), &leave);
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(hint->isVisible());
    moveTo(pointOf(7));
    EXPECT_TRUE(hint->isVisible());

    for (int position : {1, 13}) { // "Word" and "more"
        moveTo(pointOf(position));
        EXPECT_EQ(e->CurrentLink(), "") << position;
        EXPECT_NE(e->viewport()->cursor().shape(), Qt::PointingHandCursor) << position;
        EXPECT_FALSE(hint->isVisible());
        QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, pointOf(position));
    }
    EXPECT_EQ(clicked.size(), 1);

    // Links switched off: nothing is reported.
    e->SetShowLinks(false);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, pointOf(7));
    EXPECT_EQ(clicked.size(), 1);
}

// Every button follows a link once per click. Clicks go through the window as
// the platform sends them, so the right button's press also brings the context
// menu (at the press here, at the release on some platforms). Over a link the
// control's own edit menu gives way to the link; a form's own pop-up still
// opens, after the link; elsewhere the menus stay as they are.
TEST_F(LinkEditTest, EveryButtonFollowsALinkOnceAndAFormsPopupOpensAfterIt) {
    TTntRichEditLink *e = edit();
    e->setPlainText(QString("Word") + kBegin + "Ref 1" + kEnd + "more");
    QStringList clicked;
    bool menuBeforeLink = false;
    e->OnClickLink = [&](QObject *, const QString &link) {
        clicked << link;
        menuBeforeLink = menuBeforeLink || QApplication::activePopupWidget();
    };
    const auto clickAt = [&](Qt::MouseButton button, int position) {
        QTest::mouseClick(form.windowHandle(), button, {},
                          e->viewport()->mapTo(&form, pointOf(position)));
    };
    // The popup shown after a click, closed again.
    const auto takePopup = [] {
        QWidget *popup = nullptr;
        if (QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()); }, 500))
            popup->close();
        return popup;
    };
    const auto clickWithMenuAtRelease = [&](int position) {
        QWidget *viewport = e->viewport();
        const QPoint at = pointOf(position);
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
    };

    const struct {
        const char *name;
        Qt::MouseButton button;
        bool menuAtRelease;
    } cases[] = {
        {"left", Qt::LeftButton, false},
        {"middle", Qt::MiddleButton, false},
        {"right", Qt::RightButton, false},
        {"right, menu at the release", Qt::RightButton, true},
    };
    for (const auto &c : cases) {
        clicked.clear();
        if (c.menuAtRelease)
            clickWithMenuAtRelease(7);
        else
            clickAt(c.button, 7);
        EXPECT_EQ(clicked, QStringList{"Ref 1"}) << c.name;
        EXPECT_EQ(takePopup(), nullptr) << c.name;
    }

    // Off a link the right button opens the edit menu and follows nothing.
    clicked.clear();
    clickAt(Qt::RightButton, 1);
    EXPECT_NE(takePopup(), nullptr);
    EXPECT_TRUE(clicked.isEmpty());

    // A form's own pop-up opens over a link too, once the link has run.
    QMenu own;
    own.addAction("Copy");
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(e, &QWidget::customContextMenuRequested, &own,
                     [&](const QPoint &at) { own.popup(e->mapToGlobal(at)); });
    clickAt(Qt::RightButton, 7);
    EXPECT_EQ(clicked, QStringList{"Ref 1"});
    EXPECT_FALSE(menuBeforeLink);
    EXPECT_EQ(takePopup(), &own);
}

TEST_F(LinkEditTest, LinksArePaintedInTheLinkFontAndUnclosedSpanIsNone) {
    TTntRichEditLink *e = edit();
    e->setPlainText(QString("a") + kBegin + "L" + kEnd + " b" + kBegin + "open");
    auto formatAt = [&](int position) {
        QTextCursor c(e->document());
        c.setPosition(position + 1);
        return c.charFormat();
    };
    EXPECT_TRUE(formatAt(2).fontUnderline());
    EXPECT_EQ(formatAt(2).foreground().color(), QColor(Qt::blue));
    EXPECT_FALSE(formatAt(0).fontUnderline());
    EXPECT_FALSE(formatAt(7).fontUnderline()); // inside the unclosed span

    QStringList clicked;
    e->OnClickLink = [&](QObject *, const QString &link) { clicked << link; };
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, pointOf(7));
    EXPECT_TRUE(clicked.isEmpty());

    // Other marks: the old spans lose the link font, the new ones get it.
    e->SetLinkBegin('[');
    e->SetLinkEnd(']');
    EXPECT_FALSE(formatAt(2).fontUnderline());
}

TEST_F(LinkEditTest, RtfLinksWithHiddenTargets) {
    TTntRichEditLink *e = edit();
    // As the formats write a link: the target hidden after the opening mark.
    e->setRtfOrPlainText("{\\rtf1\\ansi {\\b Title}\\par see {\\v \x1a|MFN 12|}Ref 2{\\v \x1b}"
                         " and \\'1aplain\\'1b.}");
    const QString text = e->DocumentText();
    const int at = text.indexOf("Ref 2");
    ASSERT_GT(at, 0);
    EXPECT_EQ(text.mid(at - 1, 7), QChar(kBegin) + QString("Ref 2") + kEnd);
    EXPECT_EQ(text.indexOf("MFN"), -1); // hidden text is not shown

    QStringList clicked;
    e->OnClickLink = [&](QObject *, const QString &link) { clicked << link; };
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, pointOf(at + 1));
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, pointOf(text.indexOf("plain") + 2));
    EXPECT_EQ(clicked, QStringList({"|MFN 12|Ref 2", "plain"}));

    e->resize(400, 80);
    e->grab().save(ScreenshotPath(QStringLiteral("ctl-RichEditLink.png")));
}

// Enter on a focused button clicks it once, though the button is no
// auto-default one; Enter in an edit of the same dialog clicks no button.
TEST(EnterClicksFocusedButton, OnTheButtonOnlyAndOnce) {
    QDialog dialog;
    auto *edit = new QLineEdit(&dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto *other = new QPushButton(QStringLiteral("Другая"), &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(ok);
    layout->addWidget(other);
    int okClicks = 0, otherClicks = 0;
    for (QPushButton *button : {ok, other})
        button->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 10000));
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        okClicks = otherClicks = 0;
        ok->setFocus();
        ASSERT_TRUE(ok->hasFocus());
        QTest::keyClick(ok, key.key, key.modifiers);
        EXPECT_EQ(okClicks, 1);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, key.key, key.modifiers);
        EXPECT_EQ(okClicks, 1);
        EXPECT_EQ(otherClicks, 0);
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST(LoopSpeedButton, RepeatsWhileHeldAndStopsWhenDisabled) {
    QWidget form;
    auto *button = new TLoopSpeedButtonEx(&form);
    button->setObjectName("TabNextButton");
    button->setText(">");
    form.show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    auto *timer = button->findChild<QTimer *>("LoopTimer");
    ASSERT_NE(timer, nullptr);

    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 250);
    EXPECT_EQ(clicks, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks >= 1; }, 2000)); // the first repeat
    EXPECT_EQ(timer->interval(), 32);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }, 2000)); // and the next ones
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_FALSE(timer->isActive());
    const int afterRelease = clicks;
    QTest::qWait(100);
    EXPECT_EQ(clicks, afterRelease);

    // Disabled while held: its first tick stops the timer, no click.
    clicks = 0;
    QTest::mousePress(button, Qt::LeftButton);
    button->setEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 2000));
    EXPECT_EQ(clicks, 0);
}

// Each click runs a server request that disables the button's window for
// longer than a tick, as the request window does: the held button goes on
// repeating after each request, clicks nothing in between, and its release
// clicks as usual. A release during a request ends the repeat.
TEST(LoopSpeedButton, KeepsRepeatingThroughRequestsThatDisableItsWindow) {
    QWidget form;
    auto *button = new TLoopSpeedButtonEx(&form);
    button->setObjectName("TabNextButton");
    button->setText(">");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *timer = button->findChild<QTimer *>("LoopTimer");
    ASSERT_NE(timer, nullptr);
    int clicks = 0, clicksDuringRequest = 0;
    bool inRequest = false;
    std::function<void()> duringRequest;
    QObject::connect(button, &QAbstractButton::clicked, [&] {
        if (inRequest) {
            ++clicksDuringRequest;
            return;
        }
        ++clicks;
        inRequest = true;
        form.setEnabled(false);
        if (duringRequest)
            duringRequest();
        QTest::qWait(80);
        form.setEnabled(true);
        inRequest = false;
    });

    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(button->isDown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks >= 4; }, 5000)) << clicks;
    EXPECT_EQ(clicksDuringRequest, 0);
    // Released between two requests: the release clicks too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inRequest; }, 2000));
    const int beforeRelease = clicks;
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_FALSE(timer->isActive());
    QTest::qWait(100);
    EXPECT_EQ(clicks, beforeRelease + 1);

    // Released while the request runs: the window drops the release, and the
    // repeat ends all the same.
    clicks = 0;
    duringRequest = [&] { QTest::mouseRelease(button, Qt::LeftButton); };
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks >= 1; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 2000));
    QTest::qWait(150);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isDown());
}

namespace {

// A panel that counts the presses that reach it.
class PressCountingPanel : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        ++presses;
        event->accept();
    }
};

} // namespace

// A press of any mouse button repeats the button and stays with it: the panel
// that holds it (a paging panel would page for it) never gets the press.
TEST(LoopSpeedButton, KeepsThePressOfEveryMouseButtonFromItsPanel) {
    PressCountingPanel panel;
    auto *button = new TLoopSpeedButtonEx(&panel);
    button->setText(">");
    panel.show();
    auto *timer = button->findChild<QTimer *>("LoopTimer");
    ASSERT_NE(timer, nullptr);
    for (const Qt::MouseButton which : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(which);
        QTest::mousePress(button, which);
        EXPECT_TRUE(timer->isActive());
        QTest::mouseRelease(button, which);
        EXPECT_FALSE(timer->isActive());
    }
    EXPECT_EQ(panel.presses, 0);
}

TEST(HintComboBox, TipOnlyForClippedItemsAndNotRedrawnWithinOne) {
    QWidget form;
    auto *combo = new THSHintComboBox(&form);
    combo->setObjectName("ComboBoxDbName1");
    combo->addItem("VUZ");
    combo->addItem(QString("Электронный каталог учебной литературы ").repeated(4));
    combo->setFixedWidth(120);
    form.show();
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    list->setFixedWidth(120);
    QWidget *viewport = list->viewport();

    auto move = [&](int row, int dx) {
        const QPoint pos = list->visualRect(combo->model()->index(row, 0)).center() + QPoint(dx, 0);
        QMouseEvent e(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    THintWindow *hint = combo->HintWindow();
    move(0, 0);
    EXPECT_FALSE(hint->isVisible());
    move(1, 0);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), combo->itemText(1));
    const QRect shown = hint->geometry();
    hint->move(shown.topLeft() + QPoint(1, 1)); // a redraw would put it back
    move(1, 5);
    EXPECT_EQ(hint->geometry().topLeft(), shown.topLeft() + QPoint(1, 1));
    combo->ShowToolTips = false;
    move(1, 0);
    EXPECT_FALSE(hint->isVisible());
    combo->hidePopup();
}

} // namespace
