/*
 * Maps each language to its code, display name and locale, and finds a language again by comparing
 * codes.
 */
#include "core/i18n/app_language.h"

namespace lirune::i18n {

QString AppLanguage::code() const {
    switch (_value) {
    case zhCN: return QStringLiteral("zh_CN");
    case zhTW: return QStringLiteral("zh_TW");
    case en: return QStringLiteral("en");
    }
    // Reached only when _value holds none of the three enumerators.
    return QStringLiteral("zh_CN");
}

QString AppLanguage::displayName() const {
    switch (_value) {
    case zhCN: return QStringLiteral("简体中文");
    case zhTW: return QStringLiteral("繁體中文");
    case en: return QStringLiteral("English");
    }
    return {};
}

QLocale AppLanguage::locale() const {
    switch (_value) {
    case zhCN: return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    case zhTW: return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    case en: return QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return QLocale::c();
}

AppLanguage AppLanguage::fromCode(const QString &code) {
    // The comparison is exact, so "zh-TW" with a hyphen matches nothing and gives zhCN, not zhTW.
    for (Value v : values()) {
        if (AppLanguage(v).code() == code) return v;
    }
    return zhCN;
}

} // namespace lirune::i18n
