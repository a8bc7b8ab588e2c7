#pragma once

#include "core/async/shared_future.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/audio_recorder.h"
#include "core/platform/connectivity.h"
#include "core/platform/desktop_notifier.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/hot_keys.h"
#include "core/platform/secure_store.h"
#include "core/platform/sound_player.h"
#include "core/platform/tray.h"
#include "core/platform/window_control.h"
#include "fake_rtc_engine.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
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
    QCoro::Task<Kinds> check() override { co_return Kinds(kinds); } // a copy: the member must stay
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

class FakeSoundPlayers;

// One player; a play lasts until finishCurrent() or stop().
class FakeSoundPlayer final : public platform::SoundPlayer {
public:
    explicit FakeSoundPlayer(std::weak_ptr<FakeSoundPlayers> owner) : _owner(std::move(owner)) {}
    ~FakeSoundPlayer() override;
    QCoro::Task<platform::PlaybackEnd> play(QString asset, bool loop) override;
    void stop() override;
    bool isPlaying() const override { return _current.has_value(); }
    void finishCurrent(platform::PlaybackEnd end = platform::PlaybackEnd::completed);

    QStringList played;

private:
    std::weak_ptr<FakeSoundPlayers> _owner; // players may outlive the platform
    std::optional<Completer<platform::PlaybackEnd>> _current;
};

// Makes fake players and records every sound any of them played.
class FakeSoundPlayers final : public platform::SoundPlayers, public std::enable_shared_from_this<FakeSoundPlayers> {
public:
    std::unique_ptr<platform::SoundPlayer> create() override;
    // Ends the sound of the player that started last among those playing.
    void finishCurrent(platform::PlaybackEnd end = platform::PlaybackEnd::completed);
    // Stops every player.
    void stop();
    // The living player that plays `asset` now, or nullptr.
    FakeSoundPlayer *playing(const QString &asset) const;

    QStringList played;
    QList<FakeSoundPlayer *> living;
};

// A window on a virtual desktop of screens; records what was asked of it.
// move()/resize()/closeByUser() play the user, reporting the events a
// window system would.
class FakeWindowControl final : public platform::WindowControl {
public:
    void prepare(const platform::WindowOptions &options) override;
    bool canPlaceWindows() const override { return placeable; }
    QList<QRect> screenAreas() const override { return screens; }
    void setPosition(const QPoint &topLeft) override;
    void maximize() override;
    void show() override;
    void focus() override;
    void hide() override;
    void close() override;
    QRect bounds() const override { return rect; }
    bool isMaximized() const override { return maximized; }
    bool isVisible() const override { return visible; }

    void move(const QPoint &topLeft);
    void resize(const QSize &size);
    void closeByUser();

    QList<QRect> screens{QRect(0, 0, 1920, 1080)};
    bool placeable = true;
    QRect rect{0, 0, 640, 480};
    bool maximized = false;
    bool visible = false;
    bool focused = false;
    bool closed = false;
    std::optional<platform::WindowOptions> prepared;
    QStringList calls; // "prepare", "setPosition", "maximize", "show", "focus", "hide", "close"
};

// A tray that records icon, tool tip and menu; click() plays the user.
class FakeTray final : public platform::Tray {
public:
    platform::TrayResult ensureReady() override;
    platform::TrayResult setIcon(const QByteArray &imageBytes) override;
    platform::TrayResult setIconNamed(const QString &name) override;
    platform::TrayResult setToolTip(const QString &text) override;
    platform::TrayResult setMenu(QList<platform::TrayMenuItem> &items) override;
    void popUpContextMenu() override { ++menuPopUps; }
    void send(platform::TrayEvent event, int id = 0) { reportEvent(event, id); }

    bool available = true;      // false: a desktop without a tray
    bool refuseIconBytes = false;
    bool knowsNamedIcon = true;
    QString icon;               // "bytes" or the icon's name
    QString toolTip;
    QList<platform::TrayMenuItem> menu;
    int menuPopUps = 0;
};

// Hot keys that press() delivers.
class FakeHotKeys final : public platform::HotKeys {
public:
    QCoro::Task<platform::HotKeyResult> registerHotKey(platform::HotKey hotKey, std::function<void()> keyDown) override;
    QCoro::Task<void> unregisterAll() override;
    // Runs the key-down action of the combination; false when none is registered.
    bool press(int key, int modifiers);

    QList<platform::HotKey> registered;
    QSet<int> refusedKeys; // registrations of these keys fail
    int unregisterAllCalls = 0;

private:
    QList<std::function<void()>> _actions;
};

// Open dialogs that answer `next` (then nothing) and record what was asked;
// save dialogs that answer `nextSavePath` (then nothing) likewise, folder
// dialogs `nextFolder`.
class FakeFileDialogs final : public platform::FileDialogs {
public:
    QCoro::Task<QList<platform::ChosenFile>> openFiles(QWidget *context, QStringList extensions) override {
        Q_UNUSED(context)
        asked.append(extensions);
        QList<platform::ChosenFile> answer = std::move(next);
        next.clear();
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFile(QWidget *context, QString title, QString proposedName) override {
        Q_UNUSED(context)
        saveAsked.append({title, proposedName});
        std::optional<QString> answer = std::move(nextSavePath);
        nextSavePath.reset();
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget *context, QString title) override {
        Q_UNUSED(context)
        folderAsked.append(title);
        std::optional<QString> answer = std::move(nextFolder);
        nextFolder.reset();
        co_return answer;
    }
    QList<platform::ChosenFile> next;
    QList<QStringList> asked; // the extension filter of each opening
    std::optional<QString> nextFolder;
    QStringList folderAsked; // the title of each folder dialog
    std::optional<QString> nextSavePath;
    QList<QPair<QString, QString>> saveAsked; // title and proposed name of each save dialog
};

// A recorder that writes a small file at start and answers what the test set.
class FakeAudioRecorder final : public platform::AudioRecorder {
public:
    QCoro::Task<platform::MicPermission> permissionStatus() override {
        const platform::MicPermission s = statuses.isEmpty() ? status : statuses.takeFirst();
        co_return s;
    }
    QCoro::Task<platform::MicPermission> requestPermission() override {
        ++requests;
        co_return requestAnswer;
    }
    void openAppSettings() override { ++settingsOpened; }
    QCoro::Task<bool> hasPermission() override { co_return hasInput; }
    QCoro::Task<std::optional<QString>> start(platform::RecordSettings settings, QString path) override {
        lastSettings = settings;
        if (startFailure) co_return startFailure;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) co_return QStringLiteral("cannot write");
        f.write("voice");
        recordingPath = path;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> stop() override {
        ++stops;
        std::optional<QString> path = std::move(recordingPath);
        recordingPath.reset();
        co_return path;
    }
    std::optional<double> amplitudeDbfs() override { return dbfs; }
    void dispose() override { ++disposals; }

    platform::MicPermission status = platform::MicPermission::granted;
    QList<platform::MicPermission> statuses; // answered first, one per call
    platform::MicPermission requestAnswer = platform::MicPermission::granted;
    bool hasInput = true;
    std::optional<QString> startFailure;
    std::optional<double> dbfs = -160.0;
    std::optional<QString> recordingPath;
    std::optional<platform::RecordSettings> lastSettings;
    int requests = 0, settingsOpened = 0, stops = 0, disposals = 0;
};

// The fakes, registered in the process registry (replacing what was there).
struct FakePlatform {
    FakePlatform();
    ~FakePlatform();
    std::shared_ptr<FakeSecureStore> secureStore;
    std::shared_ptr<FakeConnectivity> connectivity;
    std::shared_ptr<FakeLifecycle> lifecycle;
    std::shared_ptr<FakeDesktopNotifier> notifier;
    std::shared_ptr<FakeSoundPlayers> sound;
    std::shared_ptr<FakeRtcEngineFactory> rtc;
    std::shared_ptr<FakeKeepAwake> keepAwake;
    std::shared_ptr<FakeWindowControl> window;
    std::shared_ptr<FakeTray> tray;
    std::shared_ptr<FakeHotKeys> hotKeys;
    std::shared_ptr<FakeFileDialogs> fileDialogs;
    std::shared_ptr<FakeAudioRecorder> recorder;
};

} // namespace lirune::test
