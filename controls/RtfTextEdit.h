// The rich edit of the displays: a text that begins with "{" is shown as RTF
// (through the project's RTF reader), any other text as plain text; the
// content can be taken back as RTF.
#pragma once

#include "rtf/RtfReader.h"

#include <QTextEdit>
#include <string>

// Shows the text in any text edit: RTF when it begins with "{", else plain text.
void setRtfOrPlainText(QTextEdit *edit, const QString &text, const RtfReadOptions &options = {});

class RtfTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RtfTextEdit(QWidget *parent = nullptr);

    // Virtual, so that a display loaded through this class (as the RTF
    // clean-up loads every display) reads the text its own way: the link
    // edit keeps its link marks and their targets.
    virtual void setRtfOrPlainText(const QString &text) { ::setRtfOrPlainText(this, text); }
    // The content as RTF (7-bit, code page 1251 escapes).
    std::string rtf() const;
};
