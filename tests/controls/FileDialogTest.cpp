/*
 * Queued names are handed out one call at a time, in queue order; a queued empty name acts as a
 * cancel, and so does an empty queue. Each call is recorded in shown() with its kind, caption and
 * filter, and resetForTest clears both the queue and that record.
 */
#include "controls/FileDialog.h"

#include <gtest/gtest.h>

TEST(FileDialog, QueuedNamesInOrderThenCancelledOffscreen) {
    FileDialog::resetForTest();
    FileDialog::setNextFileNames({"/tmp/a.txt", "/tmp/b.txt"});
    FileDialog::setNextFileName("/tmp/out.txt");
    FileDialog::setNextFileName({});

    EXPECT_EQ(FileDialog::getOpenFileNames(nullptr, "Open File", {}, "Все (*)"),
              QStringList({"/tmp/a.txt", "/tmp/b.txt"}));
    EXPECT_EQ(FileDialog::getSaveFileName(nullptr, "Сохранить"), "/tmp/out.txt");
    EXPECT_TRUE(FileDialog::getOpenFileName(nullptr, "x").isEmpty());      // queued cancel
    EXPECT_TRUE(FileDialog::getExistingDirectory(nullptr, "d").isEmpty()); // nothing queued

    ASSERT_EQ(FileDialog::shown().size(), 4);
    EXPECT_EQ(FileDialog::shown()[0].kind, FileDialog::OpenFiles);
    EXPECT_EQ(FileDialog::shown()[0].caption, "Open File");
    EXPECT_EQ(FileDialog::shown()[0].filter, "Все (*)");
    EXPECT_EQ(FileDialog::shown()[3].kind, FileDialog::ExistingDirectory);
    FileDialog::resetForTest();
    EXPECT_TRUE(FileDialog::shown().isEmpty());
}
