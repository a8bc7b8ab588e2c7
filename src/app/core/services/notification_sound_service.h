#pragma once

#include "core/async/lifetime.h"
#include "core/di/app_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace lirune {

class ApiClient;
namespace platform {
class SoundPlayer;
}
namespace i18n {
class AppLocalizations;
}

// What a notification is for; the first three follow the chat's kind.
enum class NotificationType { privateMessage, groupMessage, channelMessage, momentLike, momentComment, momentReply };

// The selectable notification sound. The stored value is the index.
enum class SoundOption { coin, crisp, none };

// The name the sound picker shows: "弹钱", "清脆", "无".
QString soundOptionLabel(SoundOption option);
// The same name in the language of `texts`.
QString soundOptionLabel(SoundOption option, const i18n::AppLocalizations &texts);
// The asset played: coin plays "sounds/crisp.mp3" and crisp "sounds/coin.mp3"
// (the file names are crossed with the option names); none plays nothing.
std::optional<QString> soundOptionAssetPath(SoundOption option);

// The user's notification switches, each stored under its preference key.
struct NotificationSoundSettings {
    bool messageNotification = true; // "notification_message": private chats
    bool groupNotification = true;   // "notification_group"
    bool channelNotification = true; // "notification_channel"
    bool momentNotification = true;  // "notification_moment"
    bool showPreview = true;         // "notification_preview": message text in notifications
    bool soundEnabled = true;        // "notification_sound": stored and edited only
    bool vibrateEnabled = true;      // "notification_vibrate": stored and edited only
    bool momentSound = true;         // "notification_moment_sound"
    bool inAppSound = true;          // "notification_inapp_sound": every sound
    bool inAppVibrate = true;        // "notification_inapp_vibrate": every haptic
    SoundOption selectedSound = SoundOption::coin; // "notification_sound_type"

    bool operator==(const NotificationSoundSettings &) const = default;
};

// Decides whether an event makes a sound or a haptic tap and plays it; keeps
// the notification settings (loaded from the preferences at creation, stored
// on every change) and tells the server whether pushed notifications may show
// message text. Sounds go through a player of its own (the ringtone of a call
// has another); this desktop has no haptics, so a tap is only counted.
class NotificationSoundService : public QObject {
    Q_OBJECT
public:
    explicit NotificationSoundService(std::shared_ptr<ApiClient> client);
    ~NotificationSoundService() override;

    const NotificationSoundSettings &state() const { return _state; }
    bool shouldShowPreview() const { return _state.showPreview; }

    // Sound and haptic for one event; never fails.
    QCoro::Task<void> playNotification(NotificationType type);
    // Starts the selected sound unless switched off for the type or a
    // notification sound still plays (then it is dropped, not queued).
    QCoro::Task<void> playNotificationSound(NotificationType type);
    QCoro::Task<void> playVibration(NotificationType type);
    // Plays an option at once (the sound picker), whatever the switches say.
    QCoro::Task<void> previewSound(SoundOption option);
    // Replaces the settings, stores them and, when showPreview changed, tells
    // the server (not awaited).
    QCoro::Task<void> saveSettings(NotificationSoundSettings settings);
    void dispose();

    bool isPlaying() const { return _isPlaying; }
    // Haptic taps given so far (no haptic device on this desktop).
    int hapticCount() const { return _hapticCount; }

Q_SIGNALS:
    void stateChanged();

private:
    void _loadSettings();
    bool _shouldPlaySound(NotificationType type) const;
    bool _shouldVibrate(NotificationType type) const;
    QCoro::Task<void> _playUntilEnd(QString asset);
    QCoro::Task<void> _syncPushSettingsToServer(bool showPreview);

    std::shared_ptr<ApiClient> _client;
    std::unique_ptr<platform::SoundPlayer> _player; // absent without audio playback, and once disposed
    NotificationSoundSettings _state;
    bool _isPlaying = false;
    bool _isDisposed = false;
    int _hapticCount = 0;
    Lifetime _lifetime;
};

// Static haptic taps for screens, honouring the in-app vibration switch of
// the running container's notification settings (true without a container).
struct GlobalHaptics {
    static void light();
    static void medium();
    static void selection();
    static bool _shouldVibrate();
};

extern const Provider<NotificationSoundService> notificationSoundServiceProvider;

} // namespace lirune
