// The file choice behind the input mode that takes values from files (the
// dialog itself is shown by the interface library), the deletion of files by
// mask and the built-in format control of worksheets written "!name".
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

// A file-choice parameter "kind,filter": the kind is the text before the first
// "," (the whole parameter without one) as an integer, -1 when it is not one;
// the filter, in the dialog's "name|masks|name|masks" form, is the text after
// that comma, or message 362 followed by "|*.*" when it is empty.
struct TFileChoiceParameter {
    int kind = -1;
    QString filter;
};
TFileChoiceParameter ParseFileChoiceParameter(std::string_view parameter);

// "Texts|*.txt;*.log|All|*.*" as a file dialog filter: "Texts (*.txt *.log);;All (*)".
QString DialogFilterFromPairs(const QString &filter);

// The value taken from the chosen files, made safe for RTF:
//   0  the names without their folders, joined by CR LF;
//   1  the full names, joined by CR LF;
//   2  the first file's lines: with nonEmptyLines every non-empty line followed
//      by the separator; otherwise the whole text, each line ended by CR LF,
//      followed by the separator once;
//   3  per file "^A", its extension, "^B" and its bytes %-encoded, joined by
//      CR LF; a file that cannot be read is left out;
//   any other kind gives an empty value.
// Names are given in code page 1251, file contents as they are.
std::string FilesInputValue(int kind, const QStringList &files, bool nonEmptyLines,
                            const std::string &separator);

// Deletes every file of the folder that the mask ("*" and "?", case ignored,
// "*.*" for every file) matches, except hidden files and folders. A file that
// cannot be deleted, or that is read-only, stays; no message is shown.
void DeleteFilesByMask(const QString &pathWithMask);

// The built-in check named after the "!" of the control text: there is no error
// to find, so the output is always "0". Returns 0.
int RunBuiltinCheck(const std::string &recordText, const std::string &controlText,
                    std::string &output);
inline constexpr auto &RunBuiltinCheckMy = RunBuiltinCheck;
