// Small builders of the main window's tool bars, shared by its layout files.
#pragma once

#include <QStyle>

class QFrame;
class QString;
class QToolButton;
class QWidget;

namespace books_ui {

// A tool bar: a row of tool buttons whose buttons can be shown and hidden one by one.
QFrame *makeToolBar(QWidget *parent, const char *name);
// A tool button with its hint and picture, appended to the tool bar.
QToolButton *addToolButton(QFrame *toolBar, const char *name, const QString &hint,
                           QStyle::StandardPixmap picture);

} // namespace books_ui
