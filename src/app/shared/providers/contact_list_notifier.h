#pragma once

#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/json/json_fwd.h"
#include "shared/providers/contact_item.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;
class WebSocketService;

// The signed-in user's contacts in the server's order: shown from the stored
// user records first, then from GET /contact/list (throttled, 500 ms), kept
// current by presence ("user_status") and profile ("user_profile") pushes.
class ContactListNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kThrottleMs = 500;

    ContactListNotifier(std::shared_ptr<ApiClient> client, std::shared_ptr<WebSocketService> wsService);
    ~ContactListNotifier() override;

    const QList<ContactItem> &state() const { return _state; }
    bool hasLoaded() const { return _hasLoaded; }

    // A full load unless the list was filled once.
    QCoro::Task<void> initialize();
    // The stored contacts, then the server's list; never fails.
    QCoro::Task<void> loadFromServer();
    // Reloads in the background; the list is replaced only when an id, name,
    // avatar or presence changed. Never fails.
    QCoro::Task<void> silentRefresh();
    // The local store was replaced by an empty one: a full load past the
    // throttle stores the contacts again. Nothing before the first load.
    QCoro::Task<void> refill();
    // True when the server accepted (then the list reloads, subject to the throttle).
    QCoro::Task<bool> addContact(QString userId);
    // True when the server accepted; the contact leaves the list at once.
    QCoro::Task<bool> removeContact(QString contactId);
    void reset();
    void dispose();

Q_SIGNALS:
    void stateChanged();

private:
    void _publish(QList<ContactItem> next);
    bool _passThrottle();
    QCoro::Task<void> _loadContactListFromCache();
    bool _hasListChanges(const QList<ContactItem> &next) const;
    void _setupWebSocketHandlers();
    void _onUserStatus(const Json &frame);
    void _onUserProfile(const Json &frame);

    std::shared_ptr<ApiClient> _apiClient;
    std::shared_ptr<WebSocketService> _wsService;
    QList<ContactItem> _state;
    bool _hasLoaded = false;
    bool _isDisposed = false;
    std::optional<Timestamp> _lastLoadTime;
    std::optional<QString> _userStatusHandlerId;
    std::optional<QString> _userProfileHandlerId;
    Listeners<>::Subscription _storeReplaced;
    Lifetime _lifetime;
};

// The one contact list of the container, kept until logout discards it.
extern const Provider<ContactListNotifier> contactListProvider;

} // namespace lirune
