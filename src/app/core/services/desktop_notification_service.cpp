#include "core/services/desktop_notification_service.h"

#include "core/i18n/current_texts.h"
#include "core/log/log.h"
#include "core/platform/desktop_notifier.h"
#include "core/platform/platform_registry.h"

#include <stdexcept>

namespace lirune {
namespace {
std::unique_ptr<DesktopNotificationService> &slot() {
    static std::unique_ptr<DesktopNotificationService> s;
    return s;
}
platform::DesktopNotifier *notifier() { return platform::registry().get<platform::DesktopNotifier>(); }
} // namespace

DesktopNotificationService &DesktopNotificationService::instance() {
    if (!slot()) slot().reset(new DesktopNotificationService());
    return *slot();
}

void DesktopNotificationService::resetForTests() { slot().reset(new DesktopNotificationService()); }

QCoro::Task<void> DesktopNotificationService::initialize() {
    if (_initialized) co_return;
    auto *n = notifier();
    if (!n) {
        LOG_LINE("DesktopNotification", QStringLiteral("Failed to initialize: no notification service available"));
        co_return;
    }
    const platform::NotifierResult r = co_await n->initialize();
    if (!r.ok) {
        LOG_LINE("DesktopNotification", QStringLiteral("Failed to initialize: ") + r.error);
        co_return;
    }
    _clicks = n->onActivated([this](const QString &payload) { _onNotificationResponse(payload); });
    _initialized = true;
    LOG_LINE("DesktopNotification", QStringLiteral("Initialized successfully"));
}

QCoro::Task<void> DesktopNotificationService::showMessageNotification(QString title, QString body, QString payload) {
    if (!_initialized) co_return;
    auto *n = notifier();
    if (!n) co_return;
    platform::DesktopNotification note;
    // Ids come from a counter: two notifications never replace each other.
    note.id = _nextId++;
    note.title = title;
    note.body = body;
    note.payload = payload;
    note.sound = false;
    note.category = QStringLiteral("im.received");
    const platform::NotifierResult r = co_await n->show(note);
    if (r.ok) LOG_LINE("DesktopNotification", QStringLiteral("Message notification shown: ") + title);
    else LOG_LINE("DesktopNotification", QStringLiteral("Failed to show notification: ") + r.error);
}

QCoro::Task<void> DesktopNotificationService::showIncomingCallNotification(QString callerName, bool isVideo,
                                                                          QString payload) {
    if (!_initialized) co_return;
    auto *n = notifier();
    if (!n) co_return;
    platform::DesktopNotification note;
    note.id = kCallNotificationId;
    note.replacesPrevious = true;
    note.urgent = true;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    note.title = texts.get(isVideo ? u"call_notify_incoming_video" : u"call_notify_incoming_voice");
    note.body = texts.get(u"call_is_calling_you").arg(callerName);
    note.payload = payload;
    note.sound = false;
    note.category = QStringLiteral("call");
    const platform::NotifierResult r = co_await n->show(note);
    if (r.ok) LOG_LINE("DesktopNotification", QStringLiteral("Call notification shown: ") + callerName);
    else LOG_LINE("DesktopNotification", QStringLiteral("Failed to show call notification: ") + r.error);
}

QCoro::Task<void> DesktopNotificationService::cancelCallNotification() {
    if (!_initialized) co_return;
    const platform::NotifierResult r = co_await notifier()->cancel(kCallNotificationId);
    if (!r.ok) throw std::runtime_error(r.error.toStdString());
}

QCoro::Task<void> DesktopNotificationService::cancelAll() {
    if (!_initialized) co_return;
    const platform::NotifierResult r = co_await notifier()->cancelAll();
    if (!r.ok) throw std::runtime_error(r.error.toStdString());
}

void DesktopNotificationService::_onNotificationResponse(const QString &payload) {
    LOG_LINE("DesktopNotification", QStringLiteral("Notification tapped: ") + payload);
    if (onTap) onTap(payload);
}

} // namespace lirune
