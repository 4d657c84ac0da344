// Writing an edited cell into the working record, the format controls of a
// worksheet line and of the whole record, new occurrences, and the defaults
// of a new record. Values in the record are UTF-8.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>

struct TWorksheet;

// Writes the text as occurrence k of the tag: appended when k does not exist
// (only when the text is not empty or the tag has occurrences); replaced when
// it exists, an empty text deleting a single occurrence but leaving an empty
// one among several, so that the others keep their numbers.
void WriteOccurrence(TStringList &record, int tag, int k, const std::string &text);

// An empty field with the tag, inserted so that it becomes occurrence k (before
// the field that held k until now, or appended).
void InsertEmptyOccurrence(TStringList &record, int tag, int k);

// The verdict of a check's output lines: empty lines and lines beginning with
// "0" pass; a "1" line is an error, any other first character a warning.
struct TCheckVerdict {
    char Status = '0';
    QString Message; // the lines' texts after their first character
};
// joiner goes before each message part (CR LF for a field, a blank for a record).
TCheckVerdict EvaluateCheckOutput(const TStringList &output, const QString &joiner);

// The built-in check "!" + name: accepts every value.
std::string RunBuiltinCheck(const std::string &value, const std::string &name);

// The format control of a line (entry 6) on the working record: empty accepts;
// "!" a built-in check; "@" + name the format file name + ".PFT"; anything
// else an inline format. A warning is shown and accepts; an error is shown with
// message 640 and refuses.
bool ValidateFieldValue(const std::string &control, const QString &cellText, TStringList &record,
                        const std::string &database);

// The record check of the file name + ".pft" (cut at its comments); a missing
// or empty file accepts.
bool RunRecordCheck(const std::string &name, TStringList &record, const std::string &database);

// Defaults of a new record: every line's default (entry 8) split at "%", each
// piece appended as a field (interface code page converted to UTF-8).
void AddLiteralDefaults(const TWorksheet &worksheet, TStringList &record);
// Every line's default run as a format (a leading "@" names a format file);
// its output lines replace the tag's occurrences, or its "%" pieces when the
// format fails.
void ApplyDefaultValues(const TWorksheet &worksheet, TStringList &record,
                        const std::string &database);
