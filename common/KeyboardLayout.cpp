#include "common/KeyboardLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

namespace {

std::unique_ptr<KeyboardLayout> &installed() {
    static std::unique_ptr<KeyboardLayout> layout = std::make_unique<DesktopKeyboardLayout>();
    return layout;
}

// Windows language identifiers of the layouts a Russian library meets; others
// only need to differ from US English.
int languageIdOf(const QLocale &locale) {
    switch (locale.language()) {
    case QLocale::English:
        return locale.territory() == QLocale::UnitedStates ? KeyboardLayout::usEnglish : 2057;
    case QLocale::Russian:
        return 1049;
    case QLocale::Ukrainian:
        return 1058;
    case QLocale::Belarusian:
        return 1059;
    default:
        return 0;
    }
}

} // namespace

int DesktopKeyboardLayout::languageId() const {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return languageIdOf(QGuiApplication::inputMethod()->locale());
    return languageIdOf(QLocale::system());
}

const KeyboardLayout &currentKeyboardLayout() {
    return *installed();
}

void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout) {
    installed() = layout ? std::move(layout) : std::make_unique<DesktopKeyboardLayout>();
}
