/*
 * Tests that the rich edit shows RTF as formatted text, shows any other text verbatim, and gives
 * its content back as RTF. The fixture puts a read-only edit on a shown form, and each test finds
 * it again by object name. pixelsNear counts pixels in a grab of the edit, so a test checks what
 * is actually painted and not only the document's formats.
 */
#include "controls/RtfTextEdit.h"
#include "rtf/RtfReader.h"

#include <QImage>
#include <QTextTable>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A form holding the rich edit, found by its object name as a window's would be.
class RtfTextEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new RtfTextEdit(&form);
        edit->setObjectName("DisplayRichEdit");
        edit->setReadOnly(true);
        layout->addWidget(edit);
        form.resize(500, 300);
        form.show();
    }

    RtfTextEdit *display() { return form.findChild<RtfTextEdit *>("DisplayRichEdit"); }

    // Pixels of the grabbed edit that are close to a colour.
    int pixelsNear(QColor color) {
        const QImage image = display()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // A pixel counts when each channel is within 39 of the target; for example, (230,
                // 20, 10) is near red because its differences are 25, 20 and 10.
                if (std::abs(p.red() - color.red()) < 40 &&
                    std::abs(p.green() - color.green()) < 40 &&
                    std::abs(p.blue() - color.blue()) < 40)
                    ++count;
            }
        return count;
    }

    QWidget form;
};

} // namespace

TEST_F(RtfTextEditTest, ShowsRtfFormatted) {
    ASSERT_NE(display(), nullptr);
    display()->setRtfOrPlainText(
        R"({\rtf1{\colortbl;\red255\green0\blue0;}\fs40 \b Химия\b0  : \cf1 учебник\cf0\par)"
        R"(\trowd\cellx2000\cellx4000\pard\intbl 25\cell 0.8\cell\row})");
    // The space after \b0 only ends the control word, so one of the two spaces stays: "Химия : ".
    // Each table cell ends in a newline.
    EXPECT_EQ(display()->toPlainText().toStdString(), "Химия : учебник\n25\n0.8\n");

    QTextCursor cursor(display()->document());
    // Position 8 starts "учебник", after "Химия", a space, ":" and a space, so position 10 falls
    // in the red word.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(10);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    cursor.setPosition(display()->document()->characterCount() - 3);
    ASSERT_NE(cursor.currentTable(), nullptr);
    EXPECT_EQ(cursor.currentTable()->columns(), 2);
    // Loading leaves the caret at the start of the text.
    EXPECT_EQ(display()->textCursor().position(), 0);

    // What the user sees: red text in the display.
    EXPECT_GT(pixelsNear(Qt::red), 20);
}

TEST_F(RtfTextEditTest, ShowsOtherTextPlain) {
    // A leading space is enough for the text to stay plain.
    display()->setRtfOrPlainText(R"( {\rtf1 \b not rtf})");
    EXPECT_EQ(display()->toPlainText().toStdString(), R"( {\rtf1 \b not rtf})");
    QTextCursor cursor(display()->document());
    cursor.setPosition(5);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);

    // A plain text after RTF drops the earlier colours and table.
    display()->setRtfOrPlainText(R"({\rtf1{\colortbl;\red255\green0\blue0;}\fs40\cf1 red})");
    EXPECT_GT(pixelsNear(Qt::red), 20);
    display()->setRtfOrPlainText("plain");
    EXPECT_EQ(display()->toPlainText().toStdString(), "plain");
    // A count of zero shows that no red from the earlier RTF remains.
    EXPECT_EQ(pixelsNear(Qt::red), 0);
}

TEST_F(RtfTextEditTest, GivesItsContentBackAsRtf) {
    display()->setRtfOrPlainText(R"({\rtf1 \b Bold\b0  and \i italic\i0\par second})");
    QTextDocument again;
    readRtf(QString::fromStdString(display()->rtf()), &again);
    EXPECT_EQ(again.toPlainText().toStdString(), "Bold and italic\nsecond");
    // Comparing the HTML checks that bold and italic survive the round trip, not only the text.
    EXPECT_EQ(again.toHtml(), display()->document()->toHtml());
}
