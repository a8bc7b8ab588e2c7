/*
 * Answers platform service calls from memory: calls record what was asked, and flags a test sets
 * turn chosen answers into failures. FakePlatform creates one fake per service and puts them in
 * the process registry, which its destructor clears again. A sound player and the FakeSoundPlayers
 * that made it share the `living` list, ordered by latest start, so a test can end a sound without
 * holding its player.
 */
#include "fake_platform.h"

#include "core/platform/platform_registry.h"

namespace lirune::test {

QCoro::Task<platform::SecureReadResult> FakeSecureStore::read(QString key) {
    if (refuseReads) co_return platform::SecureReadResult{false, std::nullopt, QStringLiteral("keyring locked")};
    platform::SecureReadResult r{true, std::nullopt, {}};
    // A missing key is still a successful read, just without a value, so callers can tell it from
    // a stored empty string.
    if (values.contains(key)) r.value = values.value(key);
    co_return r;
}

QCoro::Task<platform::SecureWriteResult> FakeSecureStore::write(QString key, QString value) {
    // Counted before the refusal check, so refused attempts show up in `writes` too; remove() does
    // not count.
    ++writes;
    if (refuseWrites) co_return platform::SecureWriteResult{false, QStringLiteral("keyring locked")};
    values.insert(key, value);
    co_return platform::SecureWriteResult{true, {}};
}

QCoro::Task<platform::SecureWriteResult> FakeSecureStore::remove(QString key) {
    if (refuseWrites) co_return platform::SecureWriteResult{false, QStringLiteral("keyring locked")};
    values.remove(key);
    co_return platform::SecureWriteResult{true, {}};
}

QCoro::Task<platform::NotifierResult> FakeDesktopNotifier::initialize() {
    co_return platform::NotifierResult{!failInitialize, failInitialize ? QStringLiteral("no server") : QString()};
}

QCoro::Task<platform::NotifierResult> FakeDesktopNotifier::show(platform::DesktopNotification n) {
    if (failShow) co_return platform::NotifierResult{false, QStringLiteral("show failed")};
    // A failed show returns earlier, so `shown` holds just the notifications that were accepted.
    shown.append(std::move(n));
    co_return platform::NotifierResult{true, {}};
}

QCoro::Task<platform::NotifierResult> FakeDesktopNotifier::cancel(quint32 id) {
    // Walks backwards because removeAt() shifts the later items down; every entry with this id
    // goes, and an unknown id changes nothing.
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        if (shown[i].id == id) shown.removeAt(i);
    co_return platform::NotifierResult{!failCancel, {}};
}

QCoro::Task<platform::NotifierResult> FakeDesktopNotifier::cancelAll() {
    // Counts failed attempts as well; on failure `shown` keeps its entries.
    ++cancelAllCalls;
    if (failCancel) co_return platform::NotifierResult{false, QStringLiteral("cancel failed")};
    shown.clear();
    co_return platform::NotifierResult{true, {}};
}

FakeSoundPlayer::~FakeSoundPlayer() {
    // Completes a pending play() first, so its awaiter gets `stopped` instead of waiting forever.
    // The raw pointer must then leave `living`, or the owner would keep a dangling one.
    finishCurrent(platform::PlaybackEnd::stopped);
    if (auto owner = _owner.lock()) owner->living.removeOne(this);
}

QCoro::Task<platform::PlaybackEnd> FakeSoundPlayer::play(QString asset, bool) {
    // A player has one sound at a time: starting "b" while "a" plays ends the first play() with
    // `stopped`.
    finishCurrent(platform::PlaybackEnd::stopped);
    played.append(asset);
    if (auto owner = _owner.lock()) {
        owner->played.append(asset);
        // Moves this player to the back even if it was listed already;
        // FakeSoundPlayers::finishCurrent() relies on that order.
        owner->living.removeOne(this);
        owner->living.append(this); // the newest sound last
    }
    _current.emplace();
    // The future is kept in the coroutine's own frame because finishCurrent() empties `_current`
    // before completing it.
    auto f = _current->future();
    co_return co_await f;
}

void FakeSoundPlayer::stop() { finishCurrent(platform::PlaybackEnd::stopped); }

void FakeSoundPlayer::finishCurrent(platform::PlaybackEnd end) {
    if (!_current) return;
    // The completer is taken out and the slot emptied before completing, so code that the
    // completion wakes sees isPlaying() as false and may start a new sound. With nothing playing
    // the call does nothing.
    auto c = std::move(*_current);
    _current.reset();
    c.complete(end);
}

std::unique_ptr<platform::SoundPlayer> FakeSoundPlayers::create() {
    // weak_from_this() gives a usable owner just when this object is held by a shared_ptr, as
    // FakePlatform does. The caller owns the player; `living` merely observes it until its
    // destructor removes it.
    auto player = std::make_unique<FakeSoundPlayer>(weak_from_this());
    living.append(player.get());
    return player;
}

void FakeSoundPlayers::finishCurrent(platform::PlaybackEnd end) {
    // Searches from the newest start backwards and skips idle players. If A starts, then B, and B
    // has ended, A is the one finished.
    for (qsizetype i = living.size() - 1; i >= 0; --i) {
        if (living[i]->isPlaying()) {
            living[i]->finishCurrent(end);
            return;
        }
    }
}

void FakeSoundPlayers::stop() {
    // Iterates over a copy, since a stopped sound may wake code that calls play() and reorders
    // `living`.
    const auto players = living;
    for (FakeSoundPlayer *p : players) p->stop();
}

FakeSoundPlayer *FakeSoundPlayers::playing(const QString &asset) const {
    for (FakeSoundPlayer *p : living) {
        // play() appends the asset before it counts as playing, so the last entry of `played` is
        // the current sound.
        if (p->isPlaying() && !p->played.isEmpty() && p->played.last() == asset) return p;
    }
    return nullptr;
}

void FakeWindowControl::prepare(const platform::WindowOptions &options) {
    calls << QStringLiteral("prepare");
    prepared = options;
    maximized = false;
    rect.setSize(options.size);
    // Centres on the first screen; without one, the old position stays. An 800x600 window on a
    // 1920x1080 screen has centre (959, 539), which puts its top left at (560, 240).
    if (options.center && !screens.isEmpty()) {
        QRect frame(QPoint(), options.size);
        frame.moveCenter(screens.first().center());
        rect.moveTopLeft(frame.topLeft());
    }
}

void FakeWindowControl::setPosition(const QPoint &topLeft) {
    calls << QStringLiteral("setPosition");
    rect.moveTopLeft(topLeft);
}

void FakeWindowControl::maximize() {
    calls << QStringLiteral("maximize");
    maximized = true;
}

void FakeWindowControl::show() {
    calls << QStringLiteral("show");
    visible = true;
}

void FakeWindowControl::focus() {
    calls << QStringLiteral("focus");
    focused = true;
}

void FakeWindowControl::hide() {
    calls << QStringLiteral("hide");
    visible = false;
    focused = false;
}

void FakeWindowControl::close() {
    calls << QStringLiteral("close");
    closeByUser();
}

void FakeWindowControl::move(const QPoint &topLeft) {
    rect.moveTopLeft(topLeft);
    reportEvent(platform::WindowEvent::moved);
}

void FakeWindowControl::resize(const QSize &size) {
    rect.setSize(size);
    reportEvent(platform::WindowEvent::resized);
}

void FakeWindowControl::closeByUser() {
    // Listeners are told while the window still counts as visible; it closes afterwards whatever
    // they do. close() takes this same path.
    reportEvent(platform::WindowEvent::close);
    visible = false;
    closed = true;
}

platform::TrayResult FakeTray::ensureReady() {
    return available ? platform::TrayResult::success()
                     : platform::TrayResult::failure(QStringLiteral("no system tray is available on this desktop"));
}

platform::TrayResult FakeTray::setIcon(const QByteArray &imageBytes) {
    // Empty bytes fail even without the flag, and a failure leaves the previous icon in place.
    if (refuseIconBytes || imageBytes.isEmpty()) return platform::TrayResult::failure(QStringLiteral("unreadable icon"));
    icon = QStringLiteral("bytes");
    return platform::TrayResult::success();
}

platform::TrayResult FakeTray::setIconNamed(const QString &name) {
    if (!knowsNamedIcon) return platform::TrayResult::failure(QStringLiteral("no icon named ") + name);
    icon = name;
    return platform::TrayResult::success();
}

platform::TrayResult FakeTray::setToolTip(const QString &text) {
    toolTip = text;
    return platform::TrayResult::success();
}

platform::TrayResult FakeTray::setMenu(QList<platform::TrayMenuItem> &items) {
    int id = 100;
    // Ids are written into the caller's list before it is copied, so `menu` and the caller agree
    // on them. Three items get 100, 101 and 102; each call starts at 100 again.
    for (auto &item : items) item.id = id++;
    menu = items;
    return platform::TrayResult::success();
}

QCoro::Task<platform::HotKeyResult> FakeHotKeys::registerHotKey(platform::HotKey hotKey, std::function<void()> keyDown) {
    if (refusedKeys.contains(hotKey.key)) co_return platform::HotKeyResult{false, QStringLiteral("combination taken")};
    // `registered` and `_actions` are parallel lists: press() uses one index for both, so they
    // must grow and clear together.
    registered.append(hotKey);
    _actions.append(std::move(keyDown));
    co_return platform::HotKeyResult{true, {}};
}

QCoro::Task<void> FakeHotKeys::unregisterAll() {
    ++unregisterAllCalls;
    registered.clear();
    _actions.clear();
    co_return;
}

bool FakeHotKeys::press(int key, int modifiers) {
    for (qsizetype i = 0; i < registered.size(); ++i) {
        if (registered[i].key == key && registered[i].modifiers == modifiers) {
            // Runs a copy, because the action may call unregisterAll() and destroy the stored
            // function while it runs. For a combination registered twice, the first one wins.
            const auto action = _actions[i];
            action();
            return true;
        }
    }
    return false;
}

FakePlatform::FakePlatform()
    : secureStore(std::make_shared<FakeSecureStore>()), connectivity(std::make_shared<FakeConnectivity>()),
      lifecycle(std::make_shared<FakeLifecycle>()), notifier(std::make_shared<FakeDesktopNotifier>()),
      sound(std::make_shared<FakeSoundPlayers>()), rtc(std::make_shared<FakeRtcEngineFactory>()),
      keepAwake(std::make_shared<FakeKeepAwake>()), window(std::make_shared<FakeWindowControl>()),
      tray(std::make_shared<FakeTray>()), hotKeys(std::make_shared<FakeHotKeys>()),
      fileDialogs(std::make_shared<FakeFileDialogs>()), recorder(std::make_shared<FakeAudioRecorder>()) {
    auto &r = platform::PlatformRegistry::instance();
    r.registerPlugin(lifecycle);
    r.registerPlugin(rtc);
    r.registerPlugin(sound);
    r.registerPlugin(connectivity);
    r.registerPlugin(notifier);
    r.registerPlugin(secureStore);
    r.registerPlugin(keepAwake);
    r.registerPlugin(hotKeys);
    r.registerPlugin(tray);
    r.registerPlugin(window);
    r.registerPlugin(fileDialogs);
    r.registerPlugin(recorder);
}

FakePlatform::~FakePlatform() {
    // Like the real player going away, the end of the platform ends the sound that plays.
    sound->stop();
    platform::PlatformRegistry::instance().clear();
}

} // namespace lirune::test
