#include "controls/DesktopKeyboardLayout.h"

#include <QGuiApplication>
#include <QInputMethod>

int DesktopKeyboardLayout::languageId() const {
    return keyboardLanguageId(QGuiApplication::inputMethod()->locale());
}
