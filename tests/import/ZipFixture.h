// Writes a zip archive of named parts with the zip library: the .xlsx
// workbooks of the tests.
#pragma once

#include "tests/import/WorkbookFixtures.h"

#include <gtest/gtest.h>

inline void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts) {
    ASSERT_TRUE(zipParts(path, parts)) << path.toStdString();
}
