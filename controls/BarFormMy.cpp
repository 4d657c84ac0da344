/*
 * Builds a borderless dialog around one line edit and centres it on the primary screen each time
 * it is shown. Keys in the edit close it: Enter accepts, and Escape empties the edit and rejects.
 */
#include "BarFormMy.h"

#include "controls/Localize.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

TBarFormMy *BarFormMy = nullptr;

TBarFormMy::TBarFormMy(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint) {
    setObjectName("BarFormMy");
    BarEdit = new QLineEdit(this);
    BarEdit->setObjectName("BarEdit");
    BarEdit->setMinimumWidth(260);
    // The filter sees keys before the edit does, so Enter and Escape close the dialog instead of
    // being handled by the edit.
    BarEdit->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BarEdit);
    localizeForm(this);
}

void TBarFormMy::showEvent(QShowEvent *event) {
    // Without a primary screen, the window stays where it was.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The last code stays, selected as the edit takes the focus, so Enter
    // gives it back and a new scan replaces it instead of joining it.
    BarEdit->setFocus();
    BarEdit->selectAll();
    QDialog::showEvent(event);
}

bool TBarFormMy::eventFilter(QObject *watched, QEvent *event) {
    if (watched == BarEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            BarEdit->clear();
            reject();
            return true;
        }
    }
    // Other keys and other events reach the edit as usual.
    return QDialog::eventFilter(watched, event);
}
