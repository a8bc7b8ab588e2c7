#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/json/json_fwd.h"
#include "core/services/offline_message_queue.h"

#include <memory>

namespace lirune {

struct Message;

// Gives the offline queue what it needs to deliver queued texts: the sender
// (POST /message/send through the chat service, with the entry's id as
// client_msg_id) and the signed-in user's uuid, and keeps the local store in
// step when an entry settles: a sent text's record takes the server's
// identity, a dropped one is marked failed. Open message lists follow the
// queue themselves.
//
// Built with the chat service (chatServiceProvider reads it), so it exists
// for the whole run of a container; its dispose unhooks the queue.
class OfflineDelivery {
public:
    explicit OfflineDelivery(AppContainer &container);
    ~OfflineDelivery();
    void dispose();

    // What a successful delivery hands to the queue's listeners: the server's
    // identity of the message under its wire keys {"msg_id", "seq", "created_at"}.
    static Json sentIdentity(const Message &message);

private:
    AppContainer &_container;
    Listeners<OfflineMessage, OfflineOutcome, Json>::Subscription _settled;
    quint64 _installation = 0;
    bool _disposed = false;
};

extern const Provider<OfflineDelivery> offlineDeliveryProvider;

} // namespace lirune
