#pragma once

#include "core/i18n/app_localizations.h"
#include "core/i18n/live_text.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace lirune::i18n {

// The looked-up texts of a view, kept in the current language: each bound
// text is set at once and set again when the view is told the language
// changed (QEvent::LanguageChange, which the language setting sends to every
// window and which reaches every widget in it), so an open page follows a
// change where it stands (what was typed, scrolled or chosen stays). Needs no
// container: pages, sheets and shared widgets use it alike. Made as a child
// of the view; it ends with it.
class LiveTexts final : public QObject {
public:
    explicit LiveTexts(QWidget *view);
    // The view's own LiveTexts, made on first use.
    static LiveTexts *of(QWidget *view);

    // Sets the key's text on target through apply, now and after every
    // language change while target lives.
    void bind(QObject *target, QString key, std::function<void(const QString &)> apply);
    template <typename T, typename Owner>
    void bindTo(T *target, QString key, void (Owner::*setter)(const QString &)) {
        bind(target, std::move(key), [target, setter](const QString &text) { (target->*setter)(text); });
    }
    // The same with a text that may be a key, a made text or a fixed one.
    void bind(QObject *target, LiveText text, std::function<void(const QString &)> apply);
    template <typename T, typename Owner>
    void bindTo(T *target, LiveText text, void (Owner::*setter)(const QString &)) {
        bind(target, std::move(text), [target, setter](const QString &t) { (target->*setter)(t); });
    }
    // Runs refresh after every language change (texts the view composes itself).
    void onChange(std::function<void()> refresh);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QPointer<QObject> target;
        LiveText text;
        std::function<void(const QString &)> apply;
    };
    QList<Binding> _bindings;
    QList<std::function<void()>> _refreshes;
};

} // namespace lirune::i18n
