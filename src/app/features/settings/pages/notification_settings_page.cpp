/*
 * Shows the settings held by the notification sound service as switches and writes each edit back
 * to it as a complete value. The page keeps no settings of its own: a flipped switch copies the
 * service's state, changes one field and saves the copy. When the service reports a change,
 * refresh carries its state back into the rows. The alert tone takes a detour through a sheet and
 * the reset through a confirmation, and both end in the same save call. Switches are found by key,
 * so all of them must be registered before refresh first runs.
 */
#include "features/settings/pages/notification_settings_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/services/notification_sound_service.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "features/settings/widgets/alert_tone_sheet.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

namespace {

using NotificationField = bool NotificationSoundSettings::*;

// Ties one row to one bool of the settings. The key does three jobs: it gives the title, forms the
// object name and finds the row in _switches.
struct NotificationSwitchSpec {
    const char *key;
    const char *subtitleKey; // nullptr: none
    // A pointer to member, which lets one piece of code serve all switches: with &S::soundEnabled,
    // `next.*field = on` writes next.soundEnabled.
    NotificationField field;
};

i18n::AppLocalizations notificationTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

} // namespace

NotificationSettingsPage::NotificationSettingsPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("notificationSettingsPage"));
    _service = container.read(notificationSoundServiceProvider);
    auto *texts = i18n::LiveTexts::of(this);
    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, QString(), &bar);
    if (bar) texts->bindTo(bar, QStringLiteral("notifications_and_sounds"), &PageTopBar::setTitle);
    QWidget *inner = col->parentWidget();
    using S = NotificationSoundSettings;

    // Makes a switch, wires it and registers it. Keys must be unique: a second insert under the
    // same key would replace the first entry, and refresh would no longer reach the earlier row.
    const auto addSwitch = [this, texts](SettingsCard *card, const NotificationSwitchSpec &spec) {
        auto *row = new SettingsSwitchRow(card);
        row->setObjectName(QStringLiteral("notificationSwitch_") + QString::fromLatin1(spec.key));
        texts->bindTo(row, QString::fromLatin1(spec.key), &SettingsSwitchRow::setTitle);
        if (spec.subtitleKey) texts->bindTo(row, QString::fromLatin1(spec.subtitleKey), &SettingsSwitchRow::setSubtitle);
        // Copied out of `spec`, which is a temporary in the calls below and no longer exists when
        // the switch is flipped.
        const NotificationField field = spec.field;
        row->onChanged = [this, field](bool on) {
            // Starts from the service's state at the time of the flip, so the other fields are
            // saved with their current values and not with those from when the page opened.
            NotificationSoundSettings next = _service->state();
            next.*field = on;
            (void)_service->saveSettings(next);
        };
        card->addRow(row);
        _switches.insert(QString::fromLatin1(spec.key), row);
    };
    // Adds a title and an empty card to the column and returns the card for its rows, so the order
    // of the calls is the order on screen. It captures by reference and may only be used within
    // this constructor.
    const auto section = [&](const char *titleKey) {
        col->addWidget(makeSettingsSectionTitle(*texts, QString::fromLatin1(titleKey), inner));
        auto *card = new SettingsCard(inner);
        col->addWidget(card);
        return card;
    };

    SettingsCard *messages = section("message_notifications");
    addSwitch(messages, {"private_messages", nullptr, &S::messageNotification});
    addSwitch(messages, {"group_messages", nullptr, &S::groupNotification});
    addSwitch(messages, {"channel_messages", nullptr, &S::channelNotification});
    addSwitch(messages, {"moment_notifications", "likes_comments_replies", &S::momentNotification});
    col->addSpacing(16);
    SettingsCard *content = section("notification_content");
    addSwitch(content, {"show_message_preview", "show_message_in_notification", &S::showPreview});
    col->addSpacing(16);
    SettingsCard *sound = section("sound_and_vibration");
    addSwitch(sound, {"notification_sound", nullptr, &S::soundEnabled});
    // Not a switch, so it stays out of _switches and refresh sets its value separately.
    _toneRow = new SettingsListRow(sound);
    _toneRow->setObjectName(QStringLiteral("notificationAlertToneRow"));
    texts->bindTo(_toneRow, QStringLiteral("alert_tone"), &SettingsListRow::setTitle);
    _toneRow->onTap = [this] { _showSoundPicker(); };
    sound->addRow(_toneRow);
    addSwitch(sound, {"moment_sound", "likes_comments_play_sound", &S::momentSound});
    addSwitch(sound, {"vibration", nullptr, &S::vibrateEnabled});
    col->addSpacing(16);
    SettingsCard *inApp = section("in_app_notifications");
    addSwitch(inApp, {"in_app_sound", nullptr, &S::inAppSound});
    addSwitch(inApp, {"in_app_vibration", nullptr, &S::inAppVibrate});
    col->addSpacing(16);
    auto *resetCard = new SettingsCard(inner);
    _resetRow = new SettingsListRow(resetCard);
    _resetRow->setObjectName(QStringLiteral("notificationResetRow"));
    texts->bindTo(_resetRow, QStringLiteral("reset_all_notification_settings"), &SettingsListRow::setTitle);
    _resetRow->setTitleColor(QColor(0xFF3B30));
    _resetRow->onTap = [this] {
        HapticFeedback::selection();
        (void)_showResetConfirm();
    };
    resetCard->addRow(_resetRow);
    col->addWidget(resetCard);
    col->addStretch(1);

    // Also brings in changes made outside this page. With the page as context the connection ends
    // when the page goes, even if the service lives on.
    connect(_service.get(), &NotificationSoundService::stateChanged, this, [this] { refresh(); });
    texts->onChange([this] { refresh(); }); // the tone's name
    // Comes last, because refresh expects a row for each of its keys as well as the tone row.
    refresh();
}

NotificationSettingsPage::~NotificationSettingsPage() = default;

void NotificationSettingsPage::refresh() {
    const NotificationSoundSettings &s = _service->state();
    // The keys must match those given to addSwitch, since value() returns a null pointer for an
    // unknown key and the loop calls setValue on it without a test. A new switch needs an entry
    // here too, or it never shows its stored value.
    const std::pair<const char *, bool> values[] = {
        {"private_messages", s.messageNotification}, {"group_messages", s.groupNotification},
        {"channel_messages", s.channelNotification}, {"moment_notifications", s.momentNotification},
        {"show_message_preview", s.showPreview},     {"notification_sound", s.soundEnabled},
        {"moment_sound", s.momentSound},             {"vibration", s.vibrateEnabled},
        {"in_app_sound", s.inAppSound},              {"in_app_vibration", s.inAppVibrate},
    };
    for (const auto &[key, on] : values) _switches.value(QString::fromLatin1(key))->setValue(on);
    // This text depends on both the chosen sound and the language, which is why either change
    // leads to refresh.
    _toneRow->setValue(soundOptionLabel(s.selectedSound, i18n::AppLocalizations(_container.read(i18n::languageProvider)->state())));
}

// Previewing a sound goes to the service without saving anything; only a choice is written to the
// settings.
void NotificationSettingsPage::_showSoundPicker() {
    HapticFeedback::selection();
    const i18n::AppLocalizations l = notificationTexts(_container);
    const NotificationSoundSettings opened = _service->state();
    auto *sheet = new AlertToneSheet(l.get(u"select_alert_tone"), l.get(u"tap_to_preview"), opened.selectedSound);
    // The callbacks hold their own share of the service and do not use the page.
    auto service = _service;
    sheet->onPreview = [service](SoundOption option) { (void)service->previewSound(option); };
    sheet->onChoose = [service, opened](SoundOption option) {
        NotificationSoundSettings next = opened;
        next.selectedSound = option;
        (void)service->saveSettings(next);
    };
    (void)ui::showBottomSheet(this, sheet);
}

// Waits for the answer and, on a yes, saves a default-constructed settings value. That replaces
// all fields together, the alert tone as well as the switches.
QCoro::Task<void> NotificationSettingsPage::_showResetConfirm() {
    // The page may be destroyed while the dialog is open, so `self` is tested after the wait
    // before any member is used.
    QPointer<NotificationSettingsPage> self(this);
    HapticFeedback::medium();
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"reset_all_notification_settings");
    spec.message = i18n::LiveText::key(u"confirm_reset_notifications");
    spec.confirmText = i18n::LiveText::key(u"reset");
    spec.destructive = true;
    auto confirm = ui::showConfirmDialog(this, spec);
    const QVariant yes = co_await confirm;
    // An invalid QVariant converts to false, so a dialog that ends without a value resets nothing.
    if (!self || !yes.toBool()) co_return;
    (void)_service->saveSettings(NotificationSoundSettings{});
    ui::MessageBar::show(this, notificationTexts(_container).get(u"reset_to_default"));
}

} // namespace lirune
