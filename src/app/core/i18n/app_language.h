#pragma once

#include <QLocale>
#include <QString>
#include <array>

namespace lirune::i18n {

// The languages of the interface, in this order: Simplified Chinese (the
// default and the fallback), Traditional Chinese, English.
class AppLanguage {
public:
    enum Value { zhCN, zhTW, en };

    constexpr AppLanguage(Value v = zhCN) : _value(v) {}
    constexpr operator Value() const { return _value; }
    constexpr Value value() const { return _value; }

    // "zh_CN", "zh_TW", "en": the key of the language in the text table and
    // the value stored under "app_language".
    QString code() const;
    // What the language chooser shows: "简体中文", "繁體中文", "English".
    QString displayName() const;
    // zh-CN, zh-TW, en-US.
    QLocale locale() const;

    // The first language whose code equals `code` exactly; zhCN when none does.
    static AppLanguage fromCode(const QString &code);
    static constexpr std::array<Value, 3> values() { return {zhCN, zhTW, en}; }

private:
    Value _value;
};

} // namespace lirune::i18n
