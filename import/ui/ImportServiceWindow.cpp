#include "import/ui/ImportServiceWindow.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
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
        msgbox::warning(MessageCaption(138, false),
                        QStringLiteral("Импорт выполняется в базу данных ") +
                            AnsiToWide(s.Text(Key("NameVUZ"))) + QStringLiteral(" или ") +
                            AnsiToWide(s.Text(Key("NameRdr"))) +
                            QStringLiteral(": откройте ее в текущем окне."));
        return;
    }
    form_.exec();
}
