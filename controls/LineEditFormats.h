// Colours parts of a one-line edit's text. A QLineEdit takes character
// formats only as input-method formats; they stay with the positions they
// were given, not with the text, so a new text needs its formats anew.
#pragma once

#include <utility>
#include <vector>

class QLineEdit;
class QTextCharFormat;

// Gives each range (start, length) of the edit's text the format, and every
// other character the edit's own; no range takes every colour off. The
// edit's signals stay quiet, and a read-only edit stays read-only.
void SetLineEditFormats(QLineEdit *edit, const std::vector<std::pair<int, int>> &ranges,
                        const QTextCharFormat &format);
