/*
 * Hands an address to the desktop's handler only when MayOpenWithDesktop allows it; a refusal is
 * logged and warned about through the same callback that reports the handler's own failures.
 */
#include "viewer/ui/DesktopOpen.h"

#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "viewer/ViewerLinks.h"
#include "viewer/ui/NavigatorPage.h"

bool OpenWithDesktop(const QString &address) {
    const QUrl url = DesktopAddress(address);
    const auto failed = [address](const QString &reason) {
        msgbox::warning(
            MessageTable().Message(138),
            WithDesktopFailureReason(QStringLiteral("File open error - ") + address, reason));
    };
    if (MayOpenWithDesktop(url))
        return OpenWithDesktopHandler(url, failed);
    qWarning("viewer: %s is not opened with the desktop's handler",
             AddressForLog(address).constData());
    // A refusal gives no reason.
    failed(QString());
    return false;
}
