/*
 * Stores each language as parallel lists of keys and texts, with a hash from key to position. The
 * constructor fills the lists first and only then builds the hashes and the fallback pointer,
 * because both refer to memory inside the table. Lookups go through find and turn to the fallback
 * language when it gives nothing. The built-in table is made once, from the static rows, at first
 * use.
 */
#include "core/i18n/localization_table.h"

namespace lirune::i18n {

LocalizationTable::LocalizationTable(std::vector<std::pair<QString, LanguageMap>> languages) {
    _languages.reserve(languages.size());
    for (auto &[code, map] : languages) {
        Language lang;
        lang.code = code;
        // Keys and texts are appended together, so one position i always names a key and its own
        // text.
        lang.keys.reserve(map.size());
        lang.texts.reserve(map.size());
        for (auto &[key, text] : map) {
            lang.keys.push_back(key);
            lang.texts.push_back(text);
        }
        _languages.push_back(std::move(lang));
    }
    // The views point into the strings now at their final place.
    for (auto &lang : _languages) {
        lang.index.reserve(qsizetype(lang.keys.size()));
        // A key given twice keeps its later position: with "a" at 0 and 3 the index holds 3, while
        // keys() lists "a" twice.
        for (size_t i = 0; i < lang.keys.size(); ++i) lang.index.insert(QStringView(lang.keys[i]), int(i));
    }
    // Taken once _languages is full, since growing the vector would move its elements and leave
    // this pointer dangling. It stays null when no zh_CN map was given.
    _fallback = language(QString::fromLatin1(kFallbackCode));
}

const LocalizationTable &LocalizationTable::builtIn() {
    // A function static is initialised once, even when several threads make the first call
    // together.
    static const LocalizationTable table = [] {
        LanguageMap zhCN, zhTW, en;
        zhCN.reserve(size_t(kLocalizationRowCount));
        zhTW.reserve(size_t(kLocalizationRowCount));
        en.reserve(size_t(kLocalizationRowCount));
        for (int i = 0; i < kLocalizationRowCount; ++i) {
            const LocalizationRow &r = kLocalizationRows[i];
            const QString key = QString::fromLatin1(r.key);
            zhCN.emplace_back(key, QString::fromUtf8(r.zhCN));
            zhTW.emplace_back(key, QString::fromUtf8(r.zhTW));
            en.emplace_back(key, QString::fromUtf8(r.en));
        }
        std::vector<std::pair<QString, LanguageMap>> langs;
        langs.emplace_back(QStringLiteral("zh_CN"), std::move(zhCN));
        langs.emplace_back(QStringLiteral("zh_TW"), std::move(zhTW));
        langs.emplace_back(QStringLiteral("en"), std::move(en));
        // The returned temporary becomes the static itself, so the deleted copy constructor is not
        // needed.
        return LocalizationTable(std::move(langs));
    }();
    return table;
}

const LocalizationTable::Language *LocalizationTable::language(QStringView code) const {
    for (const auto &l : _languages) {
        if (l.code == code) return &l;
    }
    return nullptr;
}

const QString *LocalizationTable::find(QStringView code, QStringView key) const {
    const Language *lang = language(code);
    if (!lang) return nullptr;
    const auto it = lang->index.constFind(key);
    // The pointer leads into the table's own storage and is valid as long as the table lives.
    return it == lang->index.constEnd() ? nullptr : &lang->texts[size_t(it.value())];
}

QString LocalizationTable::lookup(QStringView code, QStringView key) const {
    // A found but empty text is returned here, because the test is on the pointer. An unknown code
    // such as "fr" gives nullptr and goes on to the zh_CN text.
    if (const QString *text = find(code, key)) return *text;
    if (_fallback) {
        const auto it = _fallback->index.constFind(key);
        if (it != _fallback->index.constEnd()) return _fallback->texts[size_t(it.value())];
    }
    return key.toString();
}

QStringList LocalizationTable::codes() const {
    QStringList out;
    for (const auto &l : _languages) out << l.code;
    return out;
}

QStringList LocalizationTable::keys(QStringView code) const {
    QStringList out;
    if (const Language *lang = language(code)) {
        for (const auto &k : lang->keys) out << k;
    }
    return out;
}

} // namespace lirune::i18n
