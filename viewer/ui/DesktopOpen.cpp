#include "viewer/ui/DesktopOpen.h"

#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "viewer/ViewerLinks.h"
#include "viewer/ui/NavigatorPage.h"

#include <QDesktopServices>

namespace {

std::function<bool(const QUrl &)> &opener() {
    static std::function<bool(const QUrl &)> replaced;
    return replaced;
}

} // namespace

void SetDesktopOpenerForTest(std::function<bool(const QUrl &)> replacement) {
    opener() = std::move(replacement);
}

bool OpenWithDesktop(const QString &address) {
    const QUrl url = DesktopAddress(address);
    bool opened = false;
    if (MayOpenWithDesktop(url))
        opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    else
        qWarning("viewer: %s is not opened with the desktop's handler",
                 AddressForLog(address).constData());
    if (!opened)
        msgbox::warning(MessageTable().Message(138),
                        QStringLiteral("File open error - ") + address);
    return opened;
}
