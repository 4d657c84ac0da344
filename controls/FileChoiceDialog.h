// The input mode that takes values from local files: the open-file dialog in
// front of the file choice's logic (services/FileChoice.h).
#pragma once

#include <string>

class QWidget;

// Shows the dialog "Open File" with the filter of the parameter ("kind,filter")
// and puts the value taken from the chosen files into output, made safe for
// RTF; the output is empty when the dialog is cancelled. Kind 2 takes one file,
// the other kinds any number.
void ChooseFilesInputMy(QWidget *parent, const std::string &parameter, bool nonEmptyLines,
                        std::string &output, const std::string &separator);
