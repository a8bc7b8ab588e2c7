/*
 * Decides from the stored switches whether a notification makes a sound or vibrates, and plays the
 * chosen sound through the platform's player. Settings are read once at construction and kept in
 * _state; saveSettings replaces them, tells listeners, stores them and sends a changed preview
 * switch to the server. Notification sounds and previews share one player, and _isPlaying keeps a
 * second notification from starting while one sounds. After dispose() the player is gone and
 * notifications do nothing.
 */
#include "core/services/notification_sound_service.h"

#include "core/i18n/app_localizations.h"

#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/platform/sound_player.h"
#include "core/services/api/api_client.h"
#include "core/services/session/session_scoped.h"
#include "core/services/storage/preferences.h"

#include <algorithm>
#include <exception>

namespace lirune {

const Provider<NotificationSoundService> notificationSoundServiceProvider{
    "notificationSoundServiceProvider",
    [](AppContainer &c) { return makeQObject<NotificationSoundService>(c.read(apiClientProvider)); }};
const session::AccountChange notificationSoundsOfAccount{session::invalidating(notificationSoundServiceProvider)};


namespace {

const QString kSoundTypeKey = QStringLiteral("notification_sound_type");

// The ten switches in the order they are stored.
struct SwitchKey {
    const char *key;
    bool NotificationSoundSettings::*field;
};
// _loadSettings and saveSettings both walk this table, so a row here is enough to load and store a
// switch. A renamed key loses the stored choice, and the switch then reads as on.
constexpr SwitchKey kSwitches[] = {
    {"notification_message", &NotificationSoundSettings::messageNotification},
    {"notification_group", &NotificationSoundSettings::groupNotification},
    {"notification_channel", &NotificationSoundSettings::channelNotification},
    {"notification_moment", &NotificationSoundSettings::momentNotification},
    {"notification_preview", &NotificationSoundSettings::showPreview},
    {"notification_sound", &NotificationSoundSettings::soundEnabled},
    {"notification_vibrate", &NotificationSoundSettings::vibrateEnabled},
    {"notification_moment_sound", &NotificationSoundSettings::momentSound},
    {"notification_inapp_sound", &NotificationSoundSettings::inAppSound},
    {"notification_inapp_vibrate", &NotificationSoundSettings::inAppVibrate},
};

// The kind's own switch (private, group or channel message, or moments).
bool kindSwitch(const NotificationSoundSettings &s, NotificationType type) {
    // The three moment kinds share one switch and leave through the return below the switch
    // statement.
    switch (type) {
    case NotificationType::privateMessage: return s.messageNotification;
    case NotificationType::groupMessage: return s.groupNotification;
    case NotificationType::channelMessage: return s.channelNotification;
    case NotificationType::momentLike:
    case NotificationType::momentComment:
    case NotificationType::momentReply: break;
    }
    return s.momentNotification;
}

bool isMomentKind(NotificationType type) {
    return type == NotificationType::momentLike || type == NotificationType::momentComment ||
           type == NotificationType::momentReply;
}

} // namespace

QString soundOptionLabel(SoundOption option) {
    switch (option) {
    case SoundOption::coin: return QStringLiteral("弹钱");
    case SoundOption::crisp: return QStringLiteral("清脆");
    case SoundOption::none: break;
    }
    return QStringLiteral("无");
}

QString soundOptionLabel(SoundOption option, const i18n::AppLocalizations &texts) {
    switch (option) {
    case SoundOption::coin: return texts.get(u"sound_coin");
    case SoundOption::crisp: return texts.get(u"sound_crisp");
    case SoundOption::none: break;
    }
    return texts.get(u"sound_none");
}

std::optional<QString> soundOptionAssetPath(SoundOption option) {
    switch (option) {
    case SoundOption::coin: return QStringLiteral("sounds/crisp.mp3");
    case SoundOption::crisp: return QStringLiteral("sounds/coin.mp3");
    case SoundOption::none: break;
    }
    // No asset means silence: both playNotificationSound and previewSound return before they touch
    // the player.
    return std::nullopt;
}

NotificationSoundService::NotificationSoundService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {
    // Where the platform registers no players, _player stays null and the service still keeps
    // settings; the sound paths check for it.
    if (auto *players = platform::registry().get<platform::SoundPlayers>()) _player = players->create();
    _loadSettings();
}

NotificationSoundService::~NotificationSoundService() { dispose(); }

void NotificationSoundService::_loadSettings() {
    Preferences &prefs = Preferences::instance();
    NotificationSoundSettings s;
    // A missing value reads as 0, a stored 7 becomes 2 and a -3 becomes 0, so the cast below meets
    // only 0 to 2.
    const qint64 index = std::clamp<qint64>(prefs.getInt(kSoundTypeKey).value_or(0), 0, 2);
    s.selectedSound = SoundOption(index);
    for (const SwitchKey &k : kSwitches) s.*(k.field) = prefs.getBool(QString::fromLatin1(k.key)).value_or(true);
    _state = s;
}

bool NotificationSoundService::_shouldPlaySound(NotificationType type) const {
    if (!_state.inAppSound) return false;
    // Moments need two switches: with momentNotification on and momentSound off, a like is silent
    // here but still passes _shouldVibrate, which does not look at momentSound.
    if (isMomentKind(type)) return _state.momentNotification && _state.momentSound;
    return kindSwitch(_state, type);
}

bool NotificationSoundService::_shouldVibrate(NotificationType type) const {
    if (!_state.inAppVibrate) return false;
    return kindSwitch(_state, type);
}

QCoro::Task<void> NotificationSoundService::playNotification(NotificationType type) {
    // Both halves start together; neither waits for the sound to end.
    auto sound = playNotificationSound(type);
    // A QCoro task starts running when it is called, so the vibration is under way before the
    // first co_await below.
    auto haptic = playVibration(type);
    co_await std::move(sound);
    co_await std::move(haptic);
}

QCoro::Task<void> NotificationSoundService::playNotificationSound(NotificationType type) {
    // A notification that arrives while another sounds is dropped, not queued.
    if (_isDisposed || !_shouldPlaySound(type) || _isPlaying) co_return;
    const std::optional<QString> asset = soundOptionAssetPath(_state.selectedSound);
    if (!asset) co_return;
    // Must be set before the call: without a player _playUntilEnd clears it at once, and setting
    // it afterwards would block every later notification sound.
    _isPlaying = true;
    _playUntilEnd(*asset); // frees the player when the sound ends in any way
}

// Takes the asset by value because nobody awaits this coroutine and the caller's string is gone
// while the sound still plays.
QCoro::Task<void> NotificationSoundService::_playUntilEnd(QString asset) {
    // The service may be disposed of or destroyed during the wait; the guard lives in the
    // coroutine and tells whether members may still be touched.
    auto alive = _lifetime.guard();
    platform::SoundPlayer *p = _player.get();
    if (!p) {
        _isPlaying = false;
        co_return;
    }
    // Ends a preview that may still be using the player.
    p->stop();
    // Completed, stopped (a preview or another sound took the player) or
    // failed: whichever way it ends, the next notification may play.
    co_await p->play(asset, false);
    if (alive) _isPlaying = false;
}

QCoro::Task<void> NotificationSoundService::playVibration(NotificationType type) {
    if (_isDisposed || !_shouldVibrate(type)) co_return;
    ++_hapticCount; // a medium impact; this desktop has no haptic device
}

// Ignores the switches, so the picker can be heard even with in-app sound off. It leaves
// _isPlaying alone, so a notification that arrives meanwhile cuts the preview short.
QCoro::Task<void> NotificationSoundService::previewSound(SoundOption option) {
    const std::optional<QString> asset = soundOptionAssetPath(option);
    platform::SoundPlayer *p = _player.get();
    if (!asset || !p) co_return;
    p->stop();
    auto playing = p->play(*asset, false); // not awaited: the picker does not wait for the end
    Q_UNUSED(playing);
}

QCoro::Task<void> NotificationSoundService::saveSettings(NotificationSoundSettings settings) {
    // Read before _state is overwritten; otherwise the comparison below would never see a change.
    const bool previewBefore = _state.showPreview;
    _state = settings;
    // Listeners already see the new _state here, but the preferences still hold the old values
    // until the lines below have run.
    Q_EMIT stateChanged();
    Preferences &prefs = Preferences::instance();
    for (const SwitchKey &k : kSwitches) prefs.setBool(QString::fromLatin1(k.key), settings.*(k.field));
    prefs.setInt(kSoundTypeKey, qint64(settings.selectedSound));
    // Not awaited: the local setting is kept whatever the server answers, and saving does not wait
    // for the network.
    if (settings.showPreview != previewBefore) _syncPushSettingsToServer(settings.showPreview);
    co_return;
}

QCoro::Task<void> NotificationSoundService::_syncPushSettingsToServer(bool showPreview) {
    const QString value = showPreview ? QStringLiteral("true") : QStringLiteral("false");
    try {
        Json body = Json::object();
        body["show_preview"] = showPreview;
        // The local copy keeps the client alive until the answer comes. No member is used after
        // the wait, so the service may be gone by then.
        auto client = _client;
        const ApiResponse<Json> r = co_await client->put(QStringLiteral("/user/push-settings"), std::move(body));
        // Only an accepted setting is reported as synced.
        if (r.code == 0)
            LOG_LINE("NotificationService", QStringLiteral("Push settings synced: showPreview=") + value);
        else
            LOG_LINE("NotificationService", QStringLiteral("Failed to sync push settings: %1 %2").arg(r.code).arg(r.message));
    } catch (const std::exception &e) {
        // Nobody awaits this task, so a failure has to be caught here to appear in the log.
        LOG_LINE("NotificationService", QStringLiteral("Failed to sync push settings: ") + QString::fromUtf8(e.what()));
    }
}

void NotificationSoundService::dispose() {
    if (_isDisposed) return;
    _isDisposed = true;
    // Comes before stop(), since stopping can resume _playUntilEnd, which must then find its guard
    // ended. The early return above lets the destructor call dispose() again after an explicit
    // call.
    _lifetime.end();
    _isPlaying = false;
    if (_player) _player->stop();
    _player.reset();
}

// Without a current container, or when reading the provider throws, the answer is true, the same
// as the default of an unset switch.
bool GlobalHaptics::_shouldVibrate() {
    AppContainer *c = AppContainer::current();
    if (!c) return true;
    try {
        return c->read(notificationSoundServiceProvider)->state().inAppVibrate;
    } catch (...) {
        return true;
    }
}

// This desktop has no haptic device: the taps only honour the switch.
void GlobalHaptics::light() { (void)_shouldVibrate(); }
void GlobalHaptics::medium() { (void)_shouldVibrate(); }
void GlobalHaptics::selection() { (void)_shouldVibrate(); }

} // namespace lirune
