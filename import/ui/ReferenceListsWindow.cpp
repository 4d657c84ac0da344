/*
 * Shows the reference-list form's editor as a service window's command.
 */
#include "import/ui/ReferenceListsWindow.h"

#include "import/ui/FormGenMnu.h"

void TReferenceListsWindow::Show() {
    form_.ShowEditor();
}
