// Enter (Return or the keypad's Enter) on a focused push button clicks it, as
// Space does, also where the button is not an auto-default one (most dialogs
// turn that off, so that Enter in a list or an edit clicks no default button).
// Enter anywhere else goes on as before.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>

class TEnterClicksFocusedButton : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        // An auto-default or default button clicks itself on Enter.
        if (!button || !button->hasFocus() || !button->isEnabled() || button->autoDefault() ||
            button->isDefault())
            return false;
        button->click();
        return true;
    }
};

// Installs the filter on the application, once.
inline void InstallEnterClicksFocusedButton() {
    static TEnterClicksFocusedButton *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new TEnterClicksFocusedButton(qApp);
    qApp->installEventFilter(filter);
}
