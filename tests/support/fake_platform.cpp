#include "fake_platform.h"

#include "core/platform/platform_registry.h"

namespace lirune::test {

QCoro::Task<platform::SecureReadResult> FakeSecureStore::read(QString key) {
    if (refuseReads) co_return platform::SecureReadResult{false, std::nullopt, QStringLiteral("keyring locked")};
    platform::SecureReadResult r{true, std::nullopt, {}};
    if (values.contains(key)) r.value = values.value(key);
    co_return r;
}

QCoro::Task<platform::SecureWriteResult> FakeSecureStore::write(QString key, QString value) {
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
    shown.append(std::move(n));
    co_return platform::NotifierResult{true, {}};
}

QCoro::Task<platform::NotifierResult> FakeDesktopNotifier::cancel(quint32 id) {
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        if (shown[i].id == id) shown.removeAt(i);
    co_return platform::NotifierResult{!failCancel, {}};
}

QCoro::Task<platform::NotifierResult> FakeDesktopNotifier::cancelAll() {
    ++cancelAllCalls;
    if (failCancel) co_return platform::NotifierResult{false, QStringLiteral("cancel failed")};
    shown.clear();
    co_return platform::NotifierResult{true, {}};
}

QCoro::Task<platform::PlaybackEnd> FakeSoundPlayer::play(QString asset, bool) {
    finishCurrent(platform::PlaybackEnd::stopped);
    played.append(asset);
    _current.emplace();
    auto f = _current->future();
    co_return co_await f;
}

void FakeSoundPlayer::stop() { finishCurrent(platform::PlaybackEnd::stopped); }

void FakeSoundPlayer::finishCurrent(platform::PlaybackEnd end) {
    if (!_current) return;
    auto c = std::move(*_current);
    _current.reset();
    c.complete(end);
}

FakePlatform::FakePlatform()
    : secureStore(std::make_shared<FakeSecureStore>()), connectivity(std::make_shared<FakeConnectivity>()),
      lifecycle(std::make_shared<FakeLifecycle>()), notifier(std::make_shared<FakeDesktopNotifier>()),
      sound(std::make_shared<FakeSoundPlayer>()), rtc(std::make_shared<FakeRtcEngineFactory>()),
      keepAwake(std::make_shared<FakeKeepAwake>()) {
    auto &r = platform::PlatformRegistry::instance();
    r.registerPlugin(lifecycle);
    r.registerPlugin(rtc);
    r.registerPlugin(sound);
    r.registerPlugin(connectivity);
    r.registerPlugin(notifier);
    r.registerPlugin(secureStore);
    r.registerPlugin(keepAwake);
}

FakePlatform::~FakePlatform() { platform::PlatformRegistry::instance().clear(); }

} // namespace lirune::test
