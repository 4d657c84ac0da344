/*
 * Turns the input mode's parameter into an open-file dialog and turns the chosen files into the
 * mode's value. The parameter gives the kind and the filter. Kind 2 asks for one file and the
 * other kinds for many.
 */
#include "FileChoiceDialog.h"

#include "services/FileChoice.h"
#include "controls/FileDialog.h"

void ChooseFilesInputMy(QWidget *parent, const std::string &parameter, bool nonEmptyLines,
                        std::string &output, const std::string &separator) {
    // Output is cleared first, so a cancelled dialog leaves it empty.
    output.clear();
    const TFileChoiceParameter choice = ParseFileChoiceParameter(parameter);
    const QString caption = QStringLiteral("Open File");
    const QString filter = DialogFilterFromPairs(choice.filter);
    QStringList files;
    if (choice.kind == 2) {
        const QString file = FileDialog::getOpenFileName(parent, caption, {}, filter);
        if (!file.isEmpty())
            files << file;
    } else {
        files = FileDialog::getOpenFileNames(parent, caption, {}, filter);
    }
    if (files.isEmpty())
        return;
    output = FilesInputValue(choice.kind, files, nonEmptyLines, separator);
}
