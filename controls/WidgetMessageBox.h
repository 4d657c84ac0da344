// Real message boxes for the message-box seam.
#pragma once

namespace msgbox {
// Makes every box of the seam a QMessageBox over the active window. Esc and
// the close button answer Cancel where the box has it, OK where OK is its only
// button, and do nothing on any other box (a Yes/No question waits for Yes or No).
void installWidgetBackend();
} // namespace msgbox
