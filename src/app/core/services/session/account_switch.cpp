#include "core/services/session/account_switch.h"

#include "core/di/app_container.h"
#include "core/services/notification_sound_service.h"
#include "core/services/session/session_data.h"
#include "core/theme/chat_background.h"
#include "features/settings/pages/data_storage_page.h"
#include "features/settings/providers/bubble_color_notifier.h"
#include "features/settings/providers/device_count_provider.h"
#include "features/settings/providers/message_settings_notifier.h"
#include "features/settings/services/privacy_settings_service.h"

namespace lirune::session {

void switchAccount(AppContainer &c, const QString &uuid) {
    if (uuid == cacheOwner()) return;
    setCacheOwner(uuid);
    c.invalidate(theme::chatBackgroundProvider);
    c.invalidate(bubbleColorProvider);
    c.invalidate(messageSettingsProvider);
    c.invalidate(notificationSoundServiceProvider);
    c.invalidate(privacySettingsProvider);
    c.invalidate(dataStorageProvider);
    c.invalidate(deviceCountProvider);
}

} // namespace lirune::session
