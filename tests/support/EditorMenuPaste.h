// What a line editor takes from its own context menu and from a drop, as a
// mouse gives them.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStringList>

// Opens the editor's context menu with a right click, notes which of Paste,
// Cut and Delete it offers, triggers Paste when offered, and then drops the
// text on the editor. Returns the editing commands offered.
inline QStringList PasteFromMenuAndDrop(QLineEdit *edit, const QString &dropped) {
    const QPoint at = edit->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &menuEvent);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {QStringLiteral("no menu")};
    QStringList editing;
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        const QString name =
            action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        if (action->isEnabled() && (name == "Paste" || name == "Cut" || name == "Delete"))
            editing << name;
        if (action->isEnabled() && name == "Paste")
            paste = action;
    }
    if (paste)
        paste->trigger();
    menu->close();
    QMimeData data;
    data.setText(dropped);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    return editing;
}
