#include "controls/LineEditFormats.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCharFormat>

void SetLineEditFormats(QLineEdit *edit, const std::vector<std::pair<int, int>> &ranges,
                        const QTextCharFormat &format) {
    // The formats are given relative to the caret. A read-only edit ignores
    // input-method events, so it is made writable for this one.
    QList<QInputMethodEvent::Attribute> formats;
    for (const auto &[start, length] : ranges)
        formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                start - edit->cursorPosition(), length, format);
    const QSignalBlocker quiet(edit);
    const bool readOnly = edit->isReadOnly();
    edit->setReadOnly(false);
    QInputMethodEvent event(QString(), formats);
    QCoreApplication::sendEvent(edit, &event);
    edit->setReadOnly(readOnly);
}
