// The windows of server access keep their texts whole at the smallest and the
// largest interface font size.
#include "tests/support/TextFit.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"
#include "server/ui/WaitWindow.h"

#include <gtest/gtest.h>

TEST(ServerWindows, TextsFit) {
    for (int fontSize : {1, 4}) {
        SCOPED_TRACE(fontSize);
        FontSizeScope scope(fontSize);
        TConnectForm connect;
        EXPECT_TEXTS_FIT(connect);
        TWaitForm form;
        TWaitWindow wait(form);
        EXPECT_TEXTS_FIT(wait);
    }
}
