/*
 * Keeps one replaceable keyboard layout object for the whole process, forwards the free functions
 * to it, and maps locales or X layout names to language identifiers through one shared table. The
 * object starts as a SystemKeyboardLayout until setKeyboardLayout swaps it.
 */
#include "common/KeyboardLayout.h"

#include <QLocale>
#include <QStringList>

namespace {

// Created on the first call, so every function below works before any layout is installed.
std::unique_ptr<KeyboardLayout> &installed() {
    static std::unique_ptr<KeyboardLayout> layout = std::make_unique<SystemKeyboardLayout>();
    return layout;
}

// A keyboard language: its X layout name, its locale language and its
// Windows language identifier (the language's usual variant). The character
// map and the virtual keyboard read the code page from the identifier.
struct KeyboardLanguage {
    const char *xkbName;
    QLocale::Language language;
    int id;
};

// Both lookups take the first entry whose language or name matches and answer 0 for anything not
// listed.
constexpr KeyboardLanguage kKeyboardLanguages[] = {
    {"us", QLocale::English, KeyboardLayout::usEnglish},
    {"ru", QLocale::Russian, 1049},
    {"ua", QLocale::Ukrainian, 1058},
    {"by", QLocale::Belarusian, 1059},
    {"bg", QLocale::Bulgarian, 1026},
    {"mk", QLocale::Macedonian, 1071},
    {"kz", QLocale::Kazakh, 1087},
    {"kg", QLocale::Kyrgyz, 1088},
    {"mn", QLocale::Mongolian, 1104},
    {"cz", QLocale::Czech, 1029},
    {"hu", QLocale::Hungarian, 1038},
    {"pl", QLocale::Polish, 1045},
    {"ro", QLocale::Romanian, 1048},
    {"hr", QLocale::Croatian, 1050},
    {"sk", QLocale::Slovak, 1051},
    {"al", QLocale::Albanian, 1052},
    {"si", QLocale::Slovenian, 1060},
    {"ee", QLocale::Estonian, 1061},
    {"lv", QLocale::Latvian, 1062},
    {"lt", QLocale::Lithuanian, 1063},
    {"gr", QLocale::Greek, 1032},
    {"il", QLocale::Hebrew, 1037},
    {"ara", QLocale::Arabic, 1025},
    {"ir", QLocale::Persian, 1065},
    {"pk", QLocale::Urdu, 1056},
    {"tr", QLocale::Turkish, 1055},
    {"az", QLocale::Azerbaijani, 1068},
    {"vn", QLocale::Vietnamese, 1066},
    {"th", QLocale::Thai, 1054},
    {"jp", QLocale::Japanese, 1041},
    {"cn", QLocale::Chinese, 2052},
    {"kr", QLocale::Korean, 1042},
    {"de", QLocale::German, 1031},
    {"fr", QLocale::French, 1036},
    {"es", QLocale::Spanish, 3082},
    {"it", QLocale::Italian, 1040},
    {"pt", QLocale::Portuguese, 2070},
    {"nl", QLocale::Dutch, 1043},
    {"dk", QLocale::Danish, 1030},
    {"se", QLocale::Swedish, 1053},
    {"no", QLocale::NorwegianBokmal, 1044},
    {"fi", QLocale::Finnish, 1035},
    {"is", QLocale::Icelandic, 1039},
};

} // namespace

int keyboardLanguageId(const QLocale &locale) {
    // English with any territory but the United States returns 2057 before the table is searched,
    // so the table's English entry serves only the United States.
    if (locale.language() == QLocale::English && locale.territory() != QLocale::UnitedStates)
        return 2057;
    for (const KeyboardLanguage &language : kKeyboardLanguages)
        if (language.language == locale.language())
            return language.id;
    return 0;
}

int xkbLayoutLanguageId(const QString &layouts, int group) {
    // The group indexes the comma-separated list: for "us,ru(phonetic)" and group 1 the name
    // becomes "ru" and the result 1049; a group outside the list gives 0.
    const QStringList names = layouts.split(u',');
    if (group < 0 || group >= names.size())
        return 0;
    // A layout may carry a variant in brackets ("us(intl)"): the language is the layout's.
    const QString name = names[group].section(u'(', 0, 0).trimmed().toLower();
    // "gb" gets the same identifier that keyboardLanguageId gives to English outside the United
    // States.
    if (name == u"gb")
        return 2057;
    for (const KeyboardLanguage &language : kKeyboardLanguages)
        if (name == QLatin1String(language.xkbName))
            return language.id;
    return 0;
}

int SystemKeyboardLayout::languageId() const {
    return keyboardLanguageId(QLocale::system());
}

const KeyboardLayout &currentKeyboardLayout() {
    return *installed();
}

int currentKeyboardGroup() {
    return installed()->group();
}

void activateNextKeyboardLayout() {
    installed()->activateNext();
}

void activateKeyboardLayout(int group) {
    installed()->activate(group);
}

void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout) {
    // A null layout reinstalls the system one, so installed() never holds null and
    // currentKeyboardLayout can always dereference it.
    installed() = layout ? std::move(layout) : std::make_unique<SystemKeyboardLayout>();
}
