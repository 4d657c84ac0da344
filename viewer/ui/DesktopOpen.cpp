#include "viewer/ui/DesktopOpen.h"

#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "viewer/ViewerLinks.h"
#include "viewer/ui/NavigatorPage.h"

bool OpenWithDesktop(const QString &address) {
    const QUrl url = DesktopAddress(address);
    const auto failed = [address] {
        msgbox::warning(MessageTable().Message(138),
                        QStringLiteral("File open error - ") + address);
    };
    if (MayOpenWithDesktop(url))
        return OpenWithDesktopHandler(url, failed);
    qWarning("viewer: %s is not opened with the desktop's handler",
             AddressForLog(address).constData());
    failed();
    return false;
}
