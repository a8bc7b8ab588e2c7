#pragma once

#include "core/async/shared_future.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/connectivity.h"
#include "core/platform/desktop_notifier.h"
#include "core/platform/secure_store.h"
#include "core/platform/sound_player.h"
#include "fake_rtc_engine.h"

#include <QHash>
#include <QList>
#include <optional>

namespace lirune::test {

// Keychain in memory. Set refuseWrites/refuseReads to play a locked keyring.
class FakeSecureStore final : public platform::SecureStore {
public:
    QCoro::Task<platform::SecureReadResult> read(QString key) override;
    QCoro::Task<platform::SecureWriteResult> write(QString key, QString value) override;
    QCoro::Task<platform::SecureWriteResult> remove(QString key) override;

    QHash<QString, QString> values;
    bool refuseWrites = false;
    bool refuseReads = false;
    int writes = 0;
};

class FakeConnectivity final : public platform::Connectivity {
public:
    QCoro::Task<Kinds> check() override { co_return kinds; }
    // Changes the state and reports it to listeners.
    void set(Kinds k) {
        kinds = std::move(k);
        reportChanged(kinds);
    }
    Kinds kinds{platform::ConnectivityKind::wifi};
};

class FakeLifecycle final : public platform::AppLifecycle {
public:
    platform::LifecycleState current() const override { return state; }
    void set(platform::LifecycleState s) {
        state = s;
        reportChanged(s);
    }
    platform::LifecycleState state = platform::LifecycleState::resumed;
};

// Records what was shown; click() plays a user's click.
class FakeDesktopNotifier final : public platform::DesktopNotifier {
public:
    QCoro::Task<platform::NotifierResult> initialize() override;
    QCoro::Task<platform::NotifierResult> show(platform::DesktopNotification n) override;
    QCoro::Task<platform::NotifierResult> cancel(quint32 id) override;
    QCoro::Task<platform::NotifierResult> cancelAll() override;
    void click(const QString &payload) { reportActivated(payload); }

    QList<platform::DesktopNotification> shown;
    int cancelAllCalls = 0;
    bool failInitialize = false;
    bool failShow = false;
    bool failCancel = false;
};

// Records played sounds; a play lasts until finishCurrent() or stop().
class FakeSoundPlayer final : public platform::SoundPlayer {
public:
    QCoro::Task<platform::PlaybackEnd> play(QString asset, bool loop) override;
    void stop() override;
    bool isPlaying() const override { return _current.has_value(); }
    void finishCurrent(platform::PlaybackEnd end = platform::PlaybackEnd::completed);

    QStringList played;

private:
    std::optional<Completer<platform::PlaybackEnd>> _current;
};

// The fakes, registered in the process registry (replacing what was there).
struct FakePlatform {
    FakePlatform();
    ~FakePlatform();
    std::shared_ptr<FakeSecureStore> secureStore;
    std::shared_ptr<FakeConnectivity> connectivity;
    std::shared_ptr<FakeLifecycle> lifecycle;
    std::shared_ptr<FakeDesktopNotifier> notifier;
    std::shared_ptr<FakeSoundPlayer> sound;
    std::shared_ptr<FakeRtcEngineFactory> rtc;
    std::shared_ptr<FakeKeepAwake> keepAwake;
};

} // namespace lirune::test
