/*
 * Opens the import form only when the current pane's database matches the readers or the
 * university database named in the settings. Names are compared in code page 1251 capitals, and
 * the matching database's record type and preview format are set first.
 */
#include "import/ui/ImportServiceWindow.h"

#include "common/Codecs.h"
#include "import/ui/FormXML.h"
#include "main/BooksState.h"

void TImportServiceWindow::Show() {
    const std::string database = cp1251UpperCase(state_.CurrentPaneRecord().DbName);
    const TWorkstationSettings &s = state_.Settings;
    if (database == cp1251UpperCase(s.Text(Key("NameRdr")))) {
        form_.ImportRecordType = "RDRU";
        form_.ImportViewFormat = "RDRUW_h";
    } else if (database == cp1251UpperCase(s.Text(Key("NameVUZ")))) {
        form_.ImportRecordType = "DISC";
        form_.ImportViewFormat = "VUZ";
    } else {
        return; // only those two databases take an import
    }
    form_.exec();
}
