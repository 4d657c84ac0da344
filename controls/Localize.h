// Localisation of forms from the message table and the interface font, by a
// walk over Qt's widget tree. Every form calls localizeForm from its
// constructor, after its controls exist.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TMessageTable;

// Makes the menu the form's own pop-up menu: it opens where the form, or a
// control of it that has no menu of its own, is right-clicked. The menu
// becomes the form's child when it has no parent.
void SetFormPopupMenu(QWidget *form, QMenu *menu);
// The form's own pop-up menu, or null.
QMenu *FormPopupMenu(const QWidget *form);

// Replaces the placeholders of a control and, recursively, of the controls it
// contains: its text properties (texts, titles, tool tips and the like), then
// its items (combo and list items, item models with their headers, tabs, tool
// box pages, lines of text edits, its actions) and, for a window, the menu
// items of its own pop-up menu (SetFormPopupMenu) or, when it has none, of its
// menu bar. Windows it contains (other dialogs, menus) are left to their own
// calls: a form localizes its other context menus with LocalizeMenuItems.
void LocalizeControlMy(QWidget *control, const TMessageTable &table);

// Replaces the placeholder of a menu item's caption and of all its sub-items.
void LocalizeMenuItems(QAction *item, const TMessageTable &table);
void LocalizeMenuItems(QMenu *menu, const TMessageTable &table);
void LocalizeMenuItems(QMenuBar *menuBar, const TMessageTable &table);

// Gives the font name to the labels, push and tool buttons (except those in
// "Wingdings"), edits, combo boxes, frames (panels, item views, text edits) and
// group boxes of the tree; other controls keep their font unless they inherit
// it from a parent, as Qt fonts propagate. The charset has no Qt counterpart.
void SetControlTreeFont(QWidget *control, const QString &fontName, int charSet);

// Gives a form's main text controls the interface point size.
void SetControlFontSize(QWidget *control, int pointSize);

// The creation step of every form: LocalizeControlMy with the program's message
// table, then SetControlTreeFont with the program's interface font. Returns the
// interface point size, which the form gives its main text controls when it is
// not 8.
int localizeForm(QWidget *form);
