// Every small shared window keeps its texts whole at the smallest and the
// largest interface font size.
#include "tests/support/TextFit.h"
#include "controls/BarForm.h"
#include "controls/BarFormMy.h"
#include "controls/Form2.h"
#include "controls/Form3.h"
#include "controls/Form4.h"
#include "controls/FormLog.h"
#include "controls/UnicodeForm.h"

#include <gtest/gtest.h>
#include <memory>

// Builds each of seven small windows under a FontSizeScope set first to 1 and then to 4, and
// checks with EXPECT_TEXTS_FIT that every text in each window fits. The scope is made before the
// windows so they are built at that size. On failure, the traces name the font size and the
// window's object name.
TEST(SmallWindows, TextsFit) {
    for (int fontSize : {1, 4}) {
        SCOPED_TRACE(fontSize);
        FontSizeScope scope(fontSize);
        // Declared after the scope, so each pass destroys its windows before its font size ends.
        std::vector<std::unique_ptr<QWidget>> windows;
        windows.push_back(std::make_unique<TFormLog>());
        windows.push_back(std::make_unique<TUnicodeForm>());
        windows.push_back(std::make_unique<TBarFormMy>());
        windows.push_back(std::make_unique<TBarForm>());
        windows.push_back(std::make_unique<TForm2>());
        windows.push_back(std::make_unique<TForm3>());
        windows.push_back(std::make_unique<TForm4>());
        for (const auto &window : windows) {
            SCOPED_TRACE(window->objectName().toStdString());
            EXPECT_TEXTS_FIT(*window);
        }
    }
}
