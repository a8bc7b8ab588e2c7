#pragma once

#include "core/platform/hot_keys.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <functional>

namespace lirune {

// The application's six keyboard shortcuts, Ctrl with a key, active while a
// window of the application has the focus:
//
//   "new_chat"   Ctrl+N      onNewChat
//   "search"     Ctrl+K      onSearch
//   "settings"   Ctrl+,      onSettings
//   "next_chat"  Ctrl+Down   onNextChat
//   "prev_chat"  Ctrl+Up     onPrevChat
//   "close_chat" Ctrl+W      onCloseChat
//
// Each press logs "[Hotkey] Triggered: <name>" and runs its callback when one
// is set. The desktop home sets the callbacks while it is shown and clears
// them when it goes, so elsewhere the keys only log. A home being replaced by
// a new one goes after the new one set its callbacks: it clears only the
// callbacks that are still its own.
class HotkeyService {
public:
    static HotkeyService &instance();
    static void resetForTests();

    // Once per process: clears what an earlier run left registered, then
    // registers the six keys in the order above. A key that cannot be
    // registered is logged and skipped.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return _initialized; }

    std::function<void()> onNewChat;
    std::function<void()> onSearch;
    std::function<void()> onSettings;
    std::function<void()> onNextChat;
    std::function<void()> onPrevChat;
    std::function<void()> onCloseChat;

    using Callback = std::function<void()> HotkeyService::*;
    // Sets one of the six callbacks on behalf of `owner`.
    void setCallback(Callback callback, std::function<void()> run, const void *owner);
    // Clears the callbacks that `owner` set and nobody replaced since.
    void clearCallbacksOf(const void *owner);

    QStringList registeredNames() const { return _registered.keys(); }
    QSet<QString> failedNames() const { return _failed; }

private:
    HotkeyService() = default;
    QCoro::Task<void> _registerHotkey(QString name, platform::HotKey hotKey, Callback callback);

    bool _initialized = false;
    QMap<QString, platform::HotKey> _registered;
    QSet<QString> _failed;
    QList<std::pair<Callback, const void *>> _owners;
};

} // namespace lirune
