#include "common/KeyboardLayout.h"

#include <QLocale>

namespace {

std::unique_ptr<KeyboardLayout> &installed() {
    static std::unique_ptr<KeyboardLayout> layout = std::make_unique<SystemKeyboardLayout>();
    return layout;
}

} // namespace

int keyboardLanguageId(const QLocale &locale) {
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

int SystemKeyboardLayout::languageId() const {
    return keyboardLanguageId(QLocale::system());
}

const KeyboardLayout &currentKeyboardLayout() {
    return *installed();
}

void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout) {
    installed() = layout ? std::move(layout) : std::make_unique<SystemKeyboardLayout>();
}
