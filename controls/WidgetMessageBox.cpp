#include "WidgetMessageBox.h"

#include "common/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace msgbox {

void installWidgetBackend() {
    setBackend([](const Request &r) {
        QMessageBox box(QApplication::activeWindow());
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
