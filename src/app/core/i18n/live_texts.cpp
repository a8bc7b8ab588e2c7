/*
 * Keeps a view's texts current by filtering the view's own events. Binding applies a text once and
 * stores it; a LanguageChange event then reads each stored text again and afterwards runs the
 * refresh functions, so these see bound widgets already updated.
 */
#include "core/i18n/live_texts.h"

#include "core/i18n/current_texts.h"

#include <QEvent>
#include <QWidget>

namespace lirune::i18n {

namespace {
constexpr const char *kLiveTextsName = "liveTexts";
}

LiveTexts::LiveTexts(QWidget *view) : QObject(view) {
    setObjectName(QString::fromLatin1(kLiveTextsName));
    view->installEventFilter(this);
}

LiveTexts *LiveTexts::of(QWidget *view) {
    // Only direct children are searched, so a nested view's LiveTexts is not taken for this view's
    // own.
    if (QObject *own = view->findChild<QObject *>(QString::fromLatin1(kLiveTextsName), Qt::FindDirectChildrenOnly))
        return static_cast<LiveTexts *>(own);
    return new LiveTexts(view);
}

void LiveTexts::bind(QObject *target, QString key, std::function<void(const QString &)> apply) {
    bind(target, LiveText::key(key), std::move(apply));
}

void LiveTexts::bind(QObject *target, LiveText text, std::function<void(const QString &)> apply) {
    apply(text.text());
    _bindings.append({target, std::move(text), std::move(apply)});
}

void LiveTexts::onChange(std::function<void()> refresh) { _refreshes.append(std::move(refresh)); }

bool LiveTexts::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LanguageChange && watched == parent()) {
        // The QPointer turns null when its target is destroyed, which skips setters that captured
        // the raw pointer.
        for (const Binding &b : std::as_const(_bindings))
            if (b.target) b.apply(b.text.text());
        for (const auto &refresh : std::as_const(_refreshes)) refresh();
    }
    // The event is passed on, so the view's own change handling still runs.
    return QObject::eventFilter(watched, event);
}

} // namespace lirune::i18n
