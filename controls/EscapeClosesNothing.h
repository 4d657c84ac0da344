// A dialog without a Cancel button: Esc closes nothing. A QDialog rejects
// (and so closes) on Esc by itself; the filter takes the key where it reaches
// the dialog, after the focused control and its parents had it, so a control
// that uses Esc itself (an edit undoing its text, an open drop-down list)
// still gets it. The window's own buttons and its close box still close it.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QObject>

class TEscapeClosesNothing : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->matches(QKeySequence::Cancel))
            return false;
        key->accept();
        return true;
    }
};

// Installs the filter on the dialog; it lives as long as the dialog.
inline void KeepOpenOnEscape(QDialog *dialog) {
    dialog->installEventFilter(new TEscapeClosesNothing(dialog));
}
