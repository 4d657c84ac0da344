// The main window and the splash form keep their texts whole at the smallest
// and the largest interface font size, as the client ini sets it.
#include "common/ClientConfig.h"
#include "common/InterfaceFont.h"
#include "common/MessageTable.h"
#include "main/ui/FormBooks.h"
#include "main/ui/LabelForm.h"
#include "tests/support/TextFit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

TEST(MainWindows, TextsFit) {
    QTemporaryDir home;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(home.path());
    for (int fontSize : {1, 4}) {
        SCOPED_TRACE(fontSize);
        std::ofstream(home.filePath("ckvornk.ini").toStdString(), std::ios::binary)
            << "[Main]\r\nFontSize=" << fontSize << "\r\n";
        TLabelForm splash({});
        ASSERT_EQ(InterfaceFont().pointSize, FontSizeToPoints(fontSize));
        EXPECT_TEXTS_FIT(splash);
        TFormBooks books(&splash);
        books.Timer1->stop();
        EXPECT_TEXTS_FIT(books);
    }
    QDir::setCurrent(previous);
    resetClientConfigurationForTest();
    resetMessageTableForTest();
    resetInterfaceFontForTest();
}
