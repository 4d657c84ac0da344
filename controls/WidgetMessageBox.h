// Real message boxes for the message-box seam.
#pragma once

namespace msgbox {
// Makes every box of the seam a QMessageBox over the active window.
void installWidgetBackend();
} // namespace msgbox
