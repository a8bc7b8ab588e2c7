#pragma once

#include "server/json.h"

#include <QHash>
#include <QString>
#include <map>

namespace lirune::testserver {

// One call between two users, from creation to its end.
struct CallRecord {
    enum class Status { ringing, accepted, rejected, cancelled, ended };
    qint64 id = 0;
    QString channel;
    QString type; // "voice" / "video"
    qint64 callerId = 0;
    qint64 calleeId = 0;
    Status status = Status::ringing;
    qint64 acceptedAtUs = 0; // when the callee answered; 0 while unanswered
    QHash<qint64, QString> rtcTokens; // by user: the token that admits to the channel
    QHash<qint64, qint64> rtcTokenExpiry; // by user: when that token expires (ms since the epoch; media server only)
    qint64 otherParty(qint64 userId) const { return userId == callerId ? calleeId : callerId; }
    bool involves(qint64 userId) const { return userId == callerId || userId == calleeId; }
};

// The calls the backend knows and its call configuration.
struct CallBook {
    Json config = Json{{"enabled", true}, {"app_id", "lirune-loopback"}};
    std::map<qint64, CallRecord> calls;
    qint64 nextId = 70001;

    CallRecord *find(qint64 id) {
        auto it = calls.find(id);
        return it == calls.end() ? nullptr : &it->second;
    }
};

} // namespace lirune::testserver
