/*
 * Opens the navigator window and the shared text viewer modally for a caller, and clears the
 * navigator's remembered start address. ShowFullText creates the text viewer once and refills it
 * on every call.
 */
#include "viewer/ui/NavigatorEntry.h"

#include "controls/WindowHelpers.h"
#include "viewer/NavigatorSettings.h"
#include "viewer/ui/FullTextForm.h"
#include "viewer/ui/WebNavigatorForm.h"

#include <QTextEdit>

int OpenWebNavigator(QWidget *caller) {
    TWebNavigatorForm *form = CreateWebNavigatorForm(caller);
    // Every opening through this entry resets the mode, the start address and the fields kept from
    // the last browsing.
    form->NavigatorMode = 2;
    form->StartUrl = NavigatorSettings().initUrl;
    form->LastUrl.clear();
    form->ResultFormat.clear();
    form->setWindowTitle({});
    return ShowFormModal(form, caller);
}

void EmptyNavigatorStartAddress() {
    // Nothing to clear before the navigator window exists.
    if (!WebNavigatorForm)
        return;
    WebNavigatorForm->StartUrl.clear();
    WebNavigatorForm->LastUrl.clear();
}

int ShowFullText(QWidget *caller, const QStringList &lines) {
    if (!FullTextForm)
        FullTextForm = new TFullTextForm(caller);
    // The given lines replace anything shown before, one line per paragraph.
    FullTextForm->RichEdit1->clear();
    FullTextForm->RichEdit1->setPlainText(lines.join(u'\n'));
    return ShowFormModal(FullTextForm, caller);
}
