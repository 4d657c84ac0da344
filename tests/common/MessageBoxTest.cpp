/*
 * Exercises msgbox in test mode. setNextAnswer queues the answer the next dialog returns; a dialog
 * with nothing queued returns its default. After resetForTest, each box shown is recorded with its
 * caption, text and default button.
 */
#include "common/MessageBox.h"

#include <gtest/gtest.h>

TEST(MessageBox, QueuedAnswersThenDefaults) {
    msgbox::resetForTest();
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(msgbox::question("Внимание!", "Повторить запрос?"), msgbox::No);
    EXPECT_EQ(msgbox::question("Внимание!", "Ещё раз?"), msgbox::Yes); // default, nothing queued
    EXPECT_EQ(msgbox::question("Q", "x", msgbox::No), msgbox::No);
    // A retry question offers Yes first but, unattended, ends the retries.
    EXPECT_EQ(msgbox::retryQuestion("Внимание!", "Повторить?"), msgbox::No);
    EXPECT_EQ(msgbox::shown().back().defaultButton, msgbox::Yes);
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_EQ(msgbox::retryQuestion("Внимание!", "Повторить?"), msgbox::Yes);
    ASSERT_EQ(msgbox::shown().size(), 5);
    EXPECT_EQ(msgbox::shown()[0].caption, "Внимание!");
    EXPECT_EQ(msgbox::shown()[1].text, "Ещё раз?");
    msgbox::resetForTest();
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST(MessageBox, RecordsOnlyWhenATestAskedForIt) {
    // After stopRecordingForTest, queued answers still apply, but nothing is recorded until
    // resetForTest.
    msgbox::stopRecordingForTest();
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(msgbox::question("Внимание!", "Повторить?"), msgbox::No); // answers still work
    msgbox::warning("Внимание!", "Ошибка");
    EXPECT_TRUE(msgbox::shown().isEmpty());
    msgbox::resetForTest();
    msgbox::warning("Внимание!", "Ошибка");
    EXPECT_EQ(msgbox::shown().size(), 1);
}
