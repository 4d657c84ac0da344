// The RTF clean-up on rich edits: a text formatted as RTF by a server format is
// put into an edit as plain text, saved as RTF, cleaned (entry/RtfCleanup.h)
// and loaded back into a display, where its RTF then takes effect.
#pragma once

#include <QByteArray>
#include <QString>

class QTextEdit;
class RtfTextEdit;

// Writes the edit's content as RTF into the stream, cleaned; the stream is
// replaced and holds 7-bit text.
void NormalizeRtfStreamMy(QTextEdit *edit, QByteArray &stream);
// The whole way of a rich display: the text into the scratch edit as plain
// text, the clean-up, and the result loaded as RTF into the display.
void ShowCleanedRtf(const QString &text, QTextEdit *scratch, RtfTextEdit *display);
