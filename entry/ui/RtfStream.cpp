#include "entry/ui/RtfStream.h"

#include "controls/RtfTextEdit.h"
#include "entry/RtfCleanup.h"
#include "rtf/RtfWriter.h"

#include <QTextEdit>

namespace {

// The link marks of a rich display are control characters, which the RTF
// writer leaves out; they travel through the clean-up as private characters
// and come back as code page escapes.
constexpr char16_t kPrivateOffset = 0xE000;
const char16_t kLinkMarks[] = {0x1A, 0x1B};

QString hideLinkMarks(QString text) {
    for (const char16_t mark : kLinkMarks)
        text.replace(QChar(mark), QChar(char16_t(kPrivateOffset + mark)));
    return text;
}

void restoreLinkMarks(std::string &rtf) {
    for (const char16_t mark : kLinkMarks) {
        const std::string written =
            "\\u" + std::to_string(static_cast<int16_t>(kPrivateOffset + mark)) + "?";
        const std::string escape = mark == 0x1A ? "\\'1a" : "\\'1b";
        for (std::size_t at = rtf.find(written); at != std::string::npos;
             at = rtf.find(written, at + escape.size()))
            rtf.replace(at, written.size(), escape);
    }
}

} // namespace

void NormalizeRtfStreamMy(QTextEdit *edit, QByteArray &stream) {
    std::string rtf = NormalizeRtfText(writeRtf(edit->document()));
    restoreLinkMarks(rtf);
    stream = QByteArray::fromStdString(rtf);
}

void ShowCleanedRtf(const QString &text, QTextEdit *scratch, RtfTextEdit *display) {
    scratch->setCurrentCharFormat(QTextCharFormat());
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    scratch->setPlainText(hideLinkMarks(plain));
    QByteArray stream;
    NormalizeRtfStreamMy(scratch, stream);
    display->setRtfOrPlainText(QString::fromLatin1(stream));
}
