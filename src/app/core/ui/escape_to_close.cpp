/*
 * Watches key presses across the application and runs a callback when plain Esc is pressed in the
 * window of a given layer. The filter is a child of that layer, so it is destroyed with it and
 * needs no explicit removal.
 */
#include "core/ui/escape_to_close.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace lirune::ui {

namespace {

class EscapeFilter final : public QObject {
public:
    EscapeFilter(QWidget *layer, std::function<void()> close)
        : QObject(layer), _layer(layer), _close(std::move(close)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Qt also sends key events to the window object behind a widget; skipping non-widgets
        // leaves the press to the widget delivery.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        if (!_layer || !_layer->isVisible() || static_cast<QWidget *>(watched)->window() != _layer->window()) return false;
        if (!uppermost()) return false;
        _close();
        return true;
    }

private:
    bool uppermost() const {
        const QWidget *host = _layer->parentWidget();
        if (!host) return true;
        const QObjectList &entries = host->children();
        // Qt keeps children in stacking order, topmost last, so the walk goes backwards. Hidden
        // entries and those that let the pointer through, such as a toast, do not block the layer
        // below.
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            if (!(*it)->isWidgetType()) continue;
            const auto *entry = static_cast<const QWidget *>(*it);
            if (!entry->isVisible() || entry->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
            return entry == _layer;
        }
        return false;
    }

    QPointer<QWidget> _layer;
    std::function<void()> _close;
};

} // namespace

void closeOnEscape(QWidget *layer, std::function<void()> close) { new EscapeFilter(layer, std::move(close)); }

} // namespace lirune::ui
