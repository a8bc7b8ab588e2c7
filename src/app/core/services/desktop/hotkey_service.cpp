/*
 * Binds six Ctrl shortcuts to std::function members that can be swapped while the program runs.
 * initialize() registers each key with the platform through _registerHotkey, whose handler looks
 * the member up at the moment of the press, so setCallback and clearCallbacksOf take effect
 * without registering again. _owners records who set which callback last.
 */
#include "core/services/desktop/hotkey_service.h"

#include "core/log/log.h"
#include "core/platform/platform_registry.h"

#include <QUuid>
#include <memory>

namespace lirune {
namespace {

std::unique_ptr<HotkeyService> &hotkeyServiceSlot() {
    static std::unique_ptr<HotkeyService> s;
    return s;
}

// Ctrl with a key, for this application's windows (not a desktop-wide grab:
// the same keys belong to every other program too).
platform::HotKey ctrlHotKey(Qt::Key key) {
    platform::HotKey h;
    h.key = key;
    h.modifiers = Qt::ControlModifier;
    h.scope = platform::HotKeyScope::inApp;
    return h;
}

} // namespace

HotkeyService &HotkeyService::instance() {
    if (!hotkeyServiceSlot()) hotkeyServiceSlot().reset(new HotkeyService());
    return *hotkeyServiceSlot();
}

void HotkeyService::resetForTests() { hotkeyServiceSlot().reset(new HotkeyService()); }

// Keeps at most one _owners entry per callback. If A sets onSearch and B sets it afterwards, the
// entry names B, so a later clearCallbacksOf(A) leaves B's function in place.
void HotkeyService::setCallback(Callback callback, std::function<void()> run, const void *owner) {
    this->*callback = std::move(run);
    for (auto &entry : _owners) {
        if (entry.first == callback) {
            entry.second = owner;
            return;
        }
    }
    _owners.append({callback, owner});
}

void HotkeyService::clearCallbacksOf(const void *owner) {
    for (auto &entry : _owners) {
        if (entry.second != owner) continue;
        this->*(entry.first) = nullptr;
        entry.second = nullptr;
    }
}

QCoro::Task<void> HotkeyService::initialize() {
    if (_initialized) co_return;
    _initialized = true; // a second call while this one runs does nothing
    if (auto *keys = platform::registry().get<platform::HotKeys>()) co_await keys->unregisterAll();
    co_await _registerHotkey(QStringLiteral("new_chat"), ctrlHotKey(Qt::Key_N), &HotkeyService::onNewChat);
    co_await _registerHotkey(QStringLiteral("search"), ctrlHotKey(Qt::Key_K), &HotkeyService::onSearch);
    co_await _registerHotkey(QStringLiteral("settings"), ctrlHotKey(Qt::Key_Comma), &HotkeyService::onSettings);
    co_await _registerHotkey(QStringLiteral("next_chat"), ctrlHotKey(Qt::Key_Down), &HotkeyService::onNextChat);
    co_await _registerHotkey(QStringLiteral("prev_chat"), ctrlHotKey(Qt::Key_Up), &HotkeyService::onPrevChat);
    co_await _registerHotkey(QStringLiteral("close_chat"), ctrlHotKey(Qt::Key_W), &HotkeyService::onCloseChat);
    LOG_LINE("Hotkey", QStringLiteral("Registered %1 hotkeys").arg(_registered.size()));
}

// Takes its arguments by value because the coroutine reads name and hotKey again after it resumes.
QCoro::Task<void> HotkeyService::_registerHotkey(QString name, platform::HotKey hotKey, Callback callback) {
    hotKey.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto *keys = platform::registry().get<platform::HotKeys>();
    // Starts as a failure, so a platform without hot keys takes the same logging branch as a
    // refused key.
    platform::HotKeyResult r{false, QStringLiteral("hot keys are not available")};
    if (keys) {
        // Captures the member pointer and not this, so a press reaches whichever instance is
        // current, also after resetForTests().
        std::function<void()> keyDown = [name, callback] {
            LOG_LINE("Hotkey", QStringLiteral("Triggered: ") + name);
            // A copy: the callback may clear itself.
            const std::function<void()> run = HotkeyService::instance().*callback;
            if (run) run();
        };
        auto registering = keys->registerHotKey(hotKey, std::move(keyDown));
        r = co_await registering;
    }
    if (r.ok) {
        _registered.insert(name, hotKey);
        _failed.remove(name);
    } else {
        LOG_LINE("Hotkey", QStringLiteral("Failed to register %1: %2").arg(name, r.error));
        // A failure ends here without an exception, so initialize() goes on to the next key.
        _failed.insert(name);
    }
}

} // namespace lirune
