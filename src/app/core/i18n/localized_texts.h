#pragma once

#include "core/i18n/app_localizations.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace lirune {
class AppContainer;
}

namespace lirune::i18n {

// The looked-up texts of an open page, kept in the current language: each
// bound text is set at once and set again whenever the language changes, so
// the page follows a change where it stands (what was typed, scrolled or
// chosen stays). Made as a child of the page; it ends with it.
class LocalizedTexts final : public QObject {
public:
    LocalizedTexts(AppContainer &container, QObject *page);

    AppLocalizations current() const;
    // Sets the key's text on target through apply, now and after every
    // language change while target lives.
    void bind(QObject *target, QString key, std::function<void(const QString &)> apply);
    // The same with one of target's setters: bindTo(row, "key", &Row::setTitle).
    template <typename T, typename Owner>
    void bindTo(T *target, QString key, void (Owner::*setter)(const QString &)) {
        bind(target, std::move(key), [target, setter](const QString &text) { (target->*setter)(text); });
    }
    // Runs refresh after every language change (texts a page composes itself).
    void onChange(std::function<void()> refresh);

private:
    struct Binding {
        QPointer<QObject> target;
        QString key;
        std::function<void(const QString &)> apply;
    };
    void retranslate();

    AppContainer &_container;
    QList<Binding> _bindings;
    QList<std::function<void()>> _refreshes;
};

} // namespace lirune::i18n
