// Writing a QTextDocument as RTF, so that a rich edit's text can be saved and
// cleaned as RTF and read back by readRtf with the same look.
#pragma once

#include <string>

class QTextDocument;

// The document as RTF in 7-bit text: characters of code page 1251 as "\'hh",
// others as "\uN?". Each run with character properties is a group of its
// own, so that word processors read every property back exactly where it was;
// plain text gets no group, so a text that itself holds RTF source comes out
// with its characters escaped one level and nothing inserted between them but
// "\par" at its line ends.
std::string writeRtf(const QTextDocument *document);
