#include "core/services/offline_message_queue.h"

#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/services/storage/preferences.h"

#include <algorithm>

namespace lirune {
namespace {
std::unique_ptr<OfflineMessageQueue> &slot() {
    static std::unique_ptr<OfflineMessageQueue> q;
    return q;
}
QString onOff(bool online) { return online ? QStringLiteral("online") : QStringLiteral("offline"); }
} // namespace

OfflineMessageQueue &OfflineMessageQueue::instance() {
    auto &q = slot();
    if (!q) q.reset(new OfflineMessageQueue());
    return *q;
}

void OfflineMessageQueue::resetForTests() { slot().reset(new OfflineMessageQueue()); }

bool OfflineMessageQueue::onlineVerdict(const platform::Connectivity::Kinds &kinds) {
    return !kinds.contains(platform::ConnectivityKind::none);
}

QCoro::Task<void> OfflineMessageQueue::initialize() {
    co_await _loadQueue();
    auto *connectivity = platform::registry().get<platform::Connectivity>();
    if (connectivity) _isOnline = onlineVerdict(co_await connectivity->check());
    LOG_LINE("OfflineQueue", QStringLiteral("Initial network status: ") + onOff(_isOnline));
    if (connectivity) {
        _connectivitySubscription = connectivity->onChanged([this](const platform::Connectivity::Kinds &kinds) {
            const bool was = _isOnline;
            _isOnline = onlineVerdict(kinds);
            LOG_LINE("OfflineQueue", QStringLiteral("Network changed: ") + onOff(_isOnline));
            if (!was && _isOnline) processQueue();
        });
    }
    if (_isOnline && !_queue.isEmpty()) processQueue();
}

void OfflineMessageQueue::_append(OfflineMessage message) {
    if (message.ownerId.isEmpty() && _ownerSource) message.ownerId = _ownerSource();
    const QString id = message.id;
    _queue.append(std::move(message));
    _saveQueue();
    LOG_LINE("OfflineQueue", QStringLiteral("Enqueued message: %1 (queue: %2)").arg(id).arg(_queue.size()));
}

void OfflineMessageQueue::_sendNew(QString id, QString owner) {
    // An earlier entry of the same owner that failed for a passing reason
    // waits for the next occasion (the network's return, a WebSocket
    // connection that works); the new one waits behind it. Trying again at every new send
    // would use up its tries while the server is out of reach.
    const bool waitingAhead = std::any_of(_queue.cbegin(), _queue.cend(), [this, &id, &owner](const OfflineMessage &m) {
        return m.id != id && m.ownerId == owner && (m.retryCount > 0 || _unanswered.contains(m.id));
    });
    if (!_isOnline || waitingAhead) return;
    if (_processing) {
        _sendNewAgain = true;
        return;
    }
    _processQueue();
}

QCoro::Task<void> OfflineMessageQueue::enqueue(OfflineMessage message) {
    _append(std::move(message));
    _sendNew(_queue.last().id, _queue.last().ownerId);
    co_return;
}

void OfflineMessageQueue::beginSending(OfflineMessage message) {
    _inFlight.insert(message.id);
    _append(std::move(message));
    Preferences::instance().flush();
}

void OfflineMessageQueue::finishSending(const QString &id, bool sent) {
    _inFlight.remove(id);
    const auto at = std::find_if(_queue.cbegin(), _queue.cend(), [&id](const OfflineMessage &m) { return m.id == id; });
    if (at == _queue.cend()) return;
    if (!sent) {
        _sendNew(id, at->ownerId);
        return;
    }
    const QString owner = at->ownerId;
    _queue.erase(at);
    _saveQueue();
    _reachedSincePlanned = true;
    // The server took this one: texts kept for a later try need not wait for
    // a network change or a WebSocket connect. A running drain goes on by
    // itself (and plans a timed try if it keeps an entry).
    if (!_processing && _isOnline && _holdsWaiting(owner)) _processQueue();
}

bool OfflineMessageQueue::_holdsWaiting(const QString &owner) const {
    return std::any_of(_queue.cbegin(), _queue.cend(),
                       [this, &owner](const OfflineMessage &m) { return m.ownerId == owner && !_inFlight.contains(m.id); });
}

void OfflineMessageQueue::_retryLater(qint64 tries) {
    if (!_reachedSincePlanned) return;
    _reachedSincePlanned = false;
    qint64 delay = kRetryDelayMs;
    for (qint64 i = 1; i < tries && delay < kMaxRetryDelayMs; ++i) delay *= 2;
    delay = std::min(delay, kMaxRetryDelayMs);
    LOG_LINE("OfflineQueue", QStringLiteral("Next try of kept messages in %1 ms").arg(delay));
    _retryTimer = scheduler().singleShot(delay, [this] { processQueue(); });
}

QCoro::Task<void> OfflineMessageQueue::_loadQueue() {
    const QStringList stored = Preferences::instance().getStringList(QString::fromLatin1(kStorageKey)).value_or(QStringList());
    _queue.clear();
    for (const QString &text : stored) {
        const auto doc = parseJson(text);
        if (!doc || !doc->is_object()) continue;
        try {
            _queue.append(OfflineMessage::fromJson(*doc));
        } catch (const std::exception &) {
            // unreadable entries are dropped; they leave the store at the next save
        }
    }
    LOG_LINE("OfflineQueue", QStringLiteral("Loaded %1 messages from storage").arg(_queue.size()));
    co_return;
}

void OfflineMessageQueue::_saveQueue() {
    QStringList texts;
    texts.reserve(_queue.size());
    for (const OfflineMessage &m : _queue) texts.append(toJsonText(m.toJson()));
    Preferences::instance().setStringList(QString::fromLatin1(kStorageKey), texts);
}

void OfflineMessageQueue::processQueue() {
    if (_processing) {
        _processAgain = true;
        return;
    }
    _processQueue();
}

QCoro::Task<void> OfflineMessageQueue::_processQueue() {
    auto alive = _lifetime.guard();
    _processing = true;
    do {
        _processAgain = false;
        _sendNewAgain = false;
        const QString owner = _ownerSource ? _ownerSource() : QString();
        if (!_sender || owner.isEmpty()) break;
        // Walk a snapshot of ids: entries may be added while we wait.
        QStringList ids;
        for (const OfflineMessage &m : _queue) {
            if (m.ownerId == owner) ids.append(m.id);
        }
        for (const QString &id : ids) {
            if (!_isOnline) break;
            const auto find = [this, &id] {
                for (qsizetype i = 0; i < _queue.size(); ++i)
                    if (_queue[i].id == id) return i;
                return qsizetype(-1);
            };
            qsizetype index = find();
            if (index < 0 || _inFlight.contains(id)) continue; // its own sender waits for the answer
            const OfflineMessage entry = _queue[index];
            if (entry.ownerId != (_ownerSource ? _ownerSource() : QString())) break; // the user changed meanwhile
            LOG_LINE("OfflineQueue", QStringLiteral("Sending queued message: %1 (try %2)").arg(id).arg(entry.retryCount + 1));
            const ApiResponse<Json> r = co_await _sender(entry);
            if (!alive) co_return;
            index = find();
            if (index < 0) continue;
            const bool unanswered = r.code == -1 && r.httpStatus == 0;
            const bool transient = r.code == -1 || (r.code >= 500 && r.code <= 599);
            if (r.code != 0 && unanswered) {
                // No answer came (the server is out of reach, the socket dropped):
                // that says nothing about the message and costs it no try.
                _unanswered.insert(id);
                LOG_LINE("OfflineQueue", QStringLiteral("Queued message %1 kept, the server did not answer").arg(id));
                _sendNewAgain = false;
                _retryLater(std::max<qint64>(entry.retryCount, 1));
                break;
            }
            _unanswered.remove(id);
            if (r.code == 0) {
                _queue.removeAt(index);
                _saveQueue();
                LOG_LINE("OfflineQueue", QStringLiteral("Sent queued message: ") + id);
                _reachedSincePlanned = true;
                _settled.notify(entry, OfflineOutcome::sent, r.data.value_or(Json()));
            } else if (!transient || entry.retryCount + 1 >= kMaxTries) {
                _queue.removeAt(index);
                _saveQueue();
                LOG_LINE("OfflineQueue", QStringLiteral("Dropped queued message %1 (code %2)").arg(id).arg(r.code));
                _settled.notify(entry, OfflineOutcome::failed, Json());
            } else {
                _queue[index].retryCount += 1;
                _saveQueue();
                LOG_LINE("OfflineQueue", QStringLiteral("Queued message %1 kept for a later try (code %2)").arg(id).arg(r.code));
                // Keep the order: later entries, new ones too, wait behind this one.
                _sendNewAgain = false;
                _retryLater(entry.retryCount + 1);
                break;
            }
        }
    } while (_processAgain || _sendNewAgain);
    _processing = false;
}

} // namespace lirune
