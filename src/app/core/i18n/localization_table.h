#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace lirune::i18n {

// One key of the built-in table with its three texts (UTF-8).
struct LocalizationRow {
    const char *key;
    const char *zhCN;
    const char *zhTW;
    const char *en;
};
extern const LocalizationRow kLocalizationRows[];
extern const int kLocalizationRowCount;

// Texts by language code and key, with the lookup rule of the application:
// the current language's text, else the Simplified Chinese one, else the key.
// A present but empty text is an answer (no fallback).
class LocalizationTable {
public:
    using LanguageMap = std::vector<std::pair<QString, QString>>; // key → text, in order

    // Maps given in order; the one named kFallbackCode is the fallback.
    explicit LocalizationTable(std::vector<std::pair<QString, LanguageMap>> languages);
    // The index holds views into the table's own strings: not copyable.
    LocalizationTable(const LocalizationTable &) = delete;
    LocalizationTable &operator=(const LocalizationTable &) = delete;

    // The table built into the program (zh_CN, zh_TW, en).
    static const LocalizationTable &builtIn();
    static constexpr const char *kFallbackCode = "zh_CN";

    // Exactly the rule above; never fails, allocates nothing.
    QString lookup(QStringView code, QStringView key) const;
    // The text of `key` in language `code` alone, or nullptr.
    const QString *find(QStringView code, QStringView key) const;

    QStringList codes() const;
    QStringList keys(QStringView code) const; // in table order

private:
    struct Language {
        QString code;
        std::vector<QString> keys;
        std::vector<QString> texts;
        QHash<QStringView, int> index; // views into `keys`
    };
    const Language *language(QStringView code) const;
    std::vector<Language> _languages;
    const Language *_fallback = nullptr;
};

} // namespace lirune::i18n
