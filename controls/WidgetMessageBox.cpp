#include "WidgetMessageBox.h"

#include "common/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>

namespace msgbox {

namespace {

// Esc and the title bar's close button answer a box only through a button
// that means "leave": Cancel, or OK when OK is the only button. Qt would
// otherwise take No (or Abort, or a lone button of any kind) for Esc, and a
// question's No may end the program or discard data.
bool hasEscape(int buttons) {
    return (buttons & Cancel) || buttons == Ok;
}

// A message box that, when it has no escape, waits for one of its buttons:
// Esc, the close button and a close request (Alt+F4) do nothing.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(QWidget *parent, bool escape) : QMessageBox(parent), escape_(escape) {
        if (!escape_) {
            setWindowFlag(Qt::CustomizeWindowHint);
            setWindowFlag(Qt::WindowTitleHint);
            setWindowFlag(Qt::WindowCloseButtonHint, false);
        }
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (!escape_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override {
        if (!escape_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool escape_;
};

} // namespace

void installWidgetBackend() {
    setBackend([](const Request &r) {
        TMessageBox box(QApplication::activeWindow(), hasEscape(r.buttons));
        box.setWindowTitle(r.caption);
        // Message texts carry record data (names, codes, server answers):
        // shown as written, never read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(r.text);
        switch (r.icon) {
        case Information: box.setIcon(QMessageBox::Information); break;
        case Warning: box.setIcon(QMessageBox::Warning); break;
        case Critical: box.setIcon(QMessageBox::Critical); break;
        case Question: box.setIcon(QMessageBox::Question); break;
        case NoIcon: break;
        }
        const struct {
            int ours;
            QMessageBox::StandardButton qt;
        } map[] = {{Ok, QMessageBox::Ok},       {Cancel, QMessageBox::Cancel},
                   {Yes, QMessageBox::Yes},     {No, QMessageBox::No},
                   {Abort, QMessageBox::Abort}, {Retry, QMessageBox::Retry},
                   {Ignore, QMessageBox::Ignore}};
        QMessageBox::StandardButtons buttons;
        for (const auto &m : map)
            if (r.buttons & m.ours)
                buttons |= m.qt;
        box.setStandardButtons(buttons);
        for (const auto &m : map)
            if (r.defaultButton == m.ours)
                box.setDefaultButton(m.qt);
        const int pressed = box.exec();
        for (const auto &m : map)
            if (pressed == m.qt)
                return m.ours;
        return r.buttons & Cancel ? int(Cancel) : (r.buttons & No ? int(No) : int(Ok));
    });
}

} // namespace msgbox
