#pragma once

#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

enum class CallType { voice, video };

// A call is active in every state but idle.
enum class CallState { idle, outgoing, incoming, connecting, connected };

// "voice" / "video" on the wire; an incoming call is video only for "video".
inline QString callTypeWireValue(CallType t) {
    return t == CallType::video ? QStringLiteral("video") : QStringLiteral("voice");
}
inline CallType callTypeFromWire(const std::optional<QString> &v) {
    return v && *v == QLatin1String("video") ? CallType::video : CallType::voice;
}

// One call, as placed here or received from a peer.
struct CallInfo {
    qint64 callId = 0;
    QString channelName;
    QString peerUserId;
    QString peerName;
    std::optional<QString> peerAvatar;
    CallType callType = CallType::voice;
    bool isOutgoing = false;
    Timestamp startTime;
    std::optional<Timestamp> connectTime;
    std::optional<int> remoteUid;

    // A copy with a new connect time and remote uid; everything else kept.
    CallInfo copyWith(std::optional<Timestamp> connect, std::optional<int> uid) const {
        CallInfo c = *this;
        c.connectTime = connect;
        c.remoteUid = uid;
        return c;
    }
    bool isVideo() const { return callType == CallType::video; }
};

// What the call views read.
struct CallServiceState {
    CallState state = CallState::idle;
    std::optional<CallInfo> callInfo;
    bool isMuted = false;
    bool isVideoEnabled = true;
    bool isRemoteVideoEnabled = true;
    std::optional<QString> errorMessage;

    bool isActive() const { return state != CallState::idle; }

    // Fields to change; the error text is cleared unless one is given.
    struct Changes {
        std::optional<CallState> state;
        std::optional<CallInfo> callInfo;
        std::optional<bool> isMuted;
        std::optional<bool> isVideoEnabled;
        std::optional<bool> isRemoteVideoEnabled;
        std::optional<QString> errorMessage;
    };
    CallServiceState copyWith(const Changes &c) const {
        CallServiceState s = *this;
        if (c.state) s.state = *c.state;
        if (c.callInfo) s.callInfo = c.callInfo;
        if (c.isMuted) s.isMuted = *c.isMuted;
        if (c.isVideoEnabled) s.isVideoEnabled = *c.isVideoEnabled;
        if (c.isRemoteVideoEnabled) s.isRemoteVideoEnabled = *c.isRemoteVideoEnabled;
        s.errorMessage = c.errorMessage;
        return s;
    }
};

} // namespace lirune
