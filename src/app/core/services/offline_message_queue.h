#pragma once

#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/platform/connectivity.h"
#include "core/services/api/api_response.h"
#include "core/services/offline_message.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <functional>

namespace lirune {

// How a queued message left the queue.
enum class OfflineOutcome {
    sent,   // the server took it; the answer's message is handed on
    failed, // refused by the server, or dropped after too many tries
};

// The connectivity flag that text sends consult, and the persisted queue of
// texts that did not get through. The queue is drained (in order, with the
// original client_msg_id) when connectivity returns and when a WebSocket
// connection has proven to work; a new entry goes out at once while online
// unless an earlier one waits for a later try. Only the signed-in user's
// entries are ever sent. A try counts against an entry's tries only when the
// server answered it (a 5xx does); a try that got no answer costs nothing.
//
// A flaky network can fail a try while the socket and the network stay up,
// so neither occasion comes. A send that gets through shows the server
// reachable: entries kept for a later try then go at once, and an entry kept
// after the server was reached is tried again on a timer, sooner the fewer
// tries it has had. With the server out of reach nothing gets through, so no
// timer uses up the tries of an entry that waits for the server's return.
//
// A text sent while online is on disk here before its request leaves
// (beginSending), so a process that dies while the request is on its way
// sends it again at its next start with the same client_msg_id. While its
// sender waits for the answer a drain leaves it alone; the answer either
// takes it off (sent) or hands it to the queue like a new entry.
class OfflineMessageQueue {
public:
    static constexpr const char *kStorageKey = "offline_message_queue";
    static constexpr int kMaxTries = 5;
    // The timed try after a kept entry: this long after its first failed
    // try, doubling with each further one, at most kMaxRetryDelayMs.
    static constexpr qint64 kRetryDelayMs = 2000;
    static constexpr qint64 kMaxRetryDelayMs = 30000;

    static OfflineMessageQueue &instance();
    // Tests: a fresh instance (drops subscriptions and the in-memory queue).
    static void resetForTests();

    QCoro::Task<void> initialize();
    QCoro::Task<void> enqueue(OfflineMessage message);
    // Keeps a text that is about to be sent: the entry is on disk when this
    // returns. Written at once rather than awaited, so each text's request
    // leaves in the same turn as the user's send, in the order they were
    // sent: waiting for the writer let several requests leave together, and
    // the server could store them out of order.
    void beginSending(OfflineMessage message);
    // The answer to a send begun with beginSending: taken off the queue when
    // the server took it, else left for the queue's own tries.
    void finishSending(const QString &id, bool sent);
    bool isOnline() const { return _isOnline; }
    QList<OfflineMessage> entries() const { return _queue; }

    // Sends one entry (POST /message/send with the entry's id as client_msg_id).
    using Sender = std::function<QCoro::Task<ApiResponse<Json>>(const OfflineMessage &)>;
    void setSender(Sender sender) { _sender = std::move(sender); }
    // The uuid of the signed-in user, empty when nobody is signed in.
    void setOwnerSource(std::function<QString()> source) { _ownerSource = std::move(source); }
    // Told for every entry that leaves the queue; data is the server's message on success.
    [[nodiscard]] Listeners<OfflineMessage, OfflineOutcome, Json>::Subscription onSettled(
        std::function<void(OfflineMessage, OfflineOutcome, Json)> fn) {
        return _settled.add(std::move(fn));
    }
    // Starts a drain without waiting (no-op while offline or when one runs).
    void processQueue();

private:
    OfflineMessageQueue() = default;
    QCoro::Task<void> _loadQueue();
    void _saveQueue();
    void _append(OfflineMessage message);
    void _sendNew(QString id, QString owner); // a drain for a new entry, unless it must wait
    QCoro::Task<void> _processQueue();
    void _retryLater(qint64 tries); // a timed drain, when the server was reached since the last one was planned
    bool _holdsWaiting(const QString &owner) const; // entries of owner that no sender waits for
    static bool onlineVerdict(const platform::Connectivity::Kinds &kinds);

    QList<OfflineMessage> _queue;
    QSet<QString> _inFlight; // ids whose sender still waits for its answer
    QSet<QString> _unanswered; // ids whose last try got no answer; they wait for the next occasion
    bool _isOnline = true;
    bool _processing = false;
    bool _processAgain = false; // an occasion came during a drain: one more pass
    bool _sendNewAgain = false; // an entry came during a drain: one more pass unless an entry was kept
    bool _reachedSincePlanned = false; // a send got through since the last timed drain was planned
    TimerHandle _retryTimer;
    Sender _sender;
    std::function<QString()> _ownerSource;
    Listeners<OfflineMessage, OfflineOutcome, Json> _settled;
    Listeners<platform::Connectivity::Kinds>::Subscription _connectivitySubscription;
    Lifetime _lifetime;
};

} // namespace lirune
