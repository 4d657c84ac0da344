#include "common/KeyboardLayout.h"

#include <QLocale>
#include <QStringList>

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

int xkbLayoutLanguageId(const QString &layouts, int group) {
    const QStringList names = layouts.split(u',');
    if (group < 0 || group >= names.size())
        return 0;
    // A layout may carry a variant in brackets ("us(intl)"): the language is the layout's.
    const QString name = names[group].section(u'(', 0, 0).trimmed().toLower();
    if (name == u"us")
        return KeyboardLayout::usEnglish;
    if (name == u"gb")
        return 2057;
    if (name == u"ru")
        return 1049;
    if (name == u"ua")
        return 1058;
    if (name == u"by")
        return 1059;
    return 0;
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
