// Reading RTF into a QTextDocument for the rich-edit displays: the RTF that the
// formats, the record listing and the server's table outputs produce. What
// those texts use is rendered (groups, paragraphs, line breaks, tabs, bold,
// italic, underline, strike-out, super- and subscript, sizes, the font and
// colour tables, code page 1251 and Unicode characters, alignment, indents,
// tables and hyperlink fields); every other control word and destination is
// skipped, so any input reads in linear time without a crash.
#pragma once

#include <QString>
#include <string_view>

class QTextDocument;

// True when a text is to be shown as RTF: it begins with "{".
bool isRtfText(const QString &text);
bool isRtfText(std::string_view text);

// Replaces the document's content by the RTF text. Characters above 127 in the
// wide text are taken as they are; "\'hh" escapes are code page 1251.
void readRtf(const QString &rtf, QTextDocument *document);
// The same for 8-bit RTF whose bytes above 127 are code page 1251.
void readRtfAnsi(std::string_view rtf, QTextDocument *document);
