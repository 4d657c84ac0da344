#include "RtfTextEdit.h"

#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

void setRtfOrPlainText(QTextEdit *edit, const QString &text, const RtfReadOptions &options) {
    if (isRtfText(text)) {
        // Built into the edit's own document, so that what watches it stays attached.
        readRtf(text, edit->document(), options);
        edit->setTextCursor(QTextCursor(edit->document()));
    } else {
        // Plain text takes the edit's current character format: start from none,
        // so that nothing of an earlier RTF text carries over.
        edit->setCurrentCharFormat(QTextCharFormat());
        edit->setPlainText(text);
    }
}

RtfTextEdit::RtfTextEdit(QWidget *parent) : QTextEdit(parent) {}

std::string RtfTextEdit::rtf() const {
    return writeRtf(document());
}
