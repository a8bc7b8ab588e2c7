#include "window_hot_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace lirune::linux_platform {

namespace {
// The modifiers that make a combination (the keypad flag does not).
int comboModifiers(Qt::KeyboardModifiers m) {
    return int(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

WindowHotKeys::WindowHotKeys() = default;

WindowHotKeys::~WindowHotKeys() {
    if (_filtering && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

QCoro::Task<platform::HotKeyResult> WindowHotKeys::registerHotKey(platform::HotKey hotKey, std::function<void()> keyDown) {
    if (hotKey.scope == platform::HotKeyScope::system)
        co_return platform::HotKeyResult{false, QStringLiteral("desktop-wide hot keys are not supported")};
    const Combo combo(hotKey.key, comboModifiers(Qt::KeyboardModifiers(hotKey.modifiers)));
    if (_keys.contains(combo)) co_return platform::HotKeyResult{false, QStringLiteral("the combination is taken")};
    _keys.insert(combo, std::move(keyDown));
    updateFilter();
    co_return platform::HotKeyResult{true, {}};
}

QCoro::Task<void> WindowHotKeys::unregisterAll() {
    _keys.clear();
    updateFilter();
    co_return;
}

void WindowHotKeys::updateFilter() {
    QCoreApplication *app = QCoreApplication::instance();
    const bool want = app && !_keys.isEmpty();
    if (want == _filtering) return;
    _filtering = want;
    if (want) app->installEventFilter(this);
    else if (app) app->removeEventFilter(this);
}

bool WindowHotKeys::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    // Key events reach the window first and then its focused widget; only
    // the widget's delivery counts.
    if (!watched->isWidgetType()) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const auto found = _keys.constFind(Combo(key->key(), comboModifiers(key->modifiers())));
    if (found == _keys.constEnd()) return false;
    key->accept();
    // The hot key wins over text fields' own bindings (Ctrl+K in a field):
    // the override is taken, and the press itself runs the hot key.
    if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        const std::function<void()> run = found.value();
        if (run) run();
    }
    return true;
}

} // namespace lirune::linux_platform
