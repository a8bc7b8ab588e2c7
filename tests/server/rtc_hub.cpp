#include "server/rtc_hub.h"

#include "server/backend.h"

#include <QWebSocket>

namespace lirune::testserver {

RtcHub::RtcHub(Backend &backend, QObject *parent) : QObject(parent), _backend(backend) {}

RtcHub::~RtcHub() { closeAll(); }

void RtcHub::add(QWebSocket *ws) {
    ws->setParent(this);
    _peers.push_back(Peer{ws, {}, 0});
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString &t) { onText(ws, t); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        leave(ws, 0);
        std::erase_if(_peers, [ws](const Peer &p) { return p.ws == ws || !p.ws; });
        ws->deleteLater();
    });
}

void RtcHub::closeAll() {
    for (auto &p : _peers)
        if (p.ws) p.ws->close();
}

std::vector<qint64> RtcHub::members(const QString &channel) const {
    std::vector<qint64> out;
    for (const auto &p : _peers)
        if (p.ws && p.channel == channel) out.push_back(p.uid);
    return out;
}

RtcHub::Peer *RtcHub::peer(QWebSocket *ws) {
    for (auto &p : _peers)
        if (p.ws == ws) return &p;
    return nullptr;
}

void RtcHub::sendTo(QWebSocket *ws, const Json &frame) {
    if (ws) ws->sendTextMessage(qstr(frame.dump()));
}

void RtcHub::sendToOthers(const QString &channel, QWebSocket *except, const Json &frame) {
    for (auto &p : _peers)
        if (p.ws && p.ws != except && p.channel == channel) sendTo(p.ws, frame);
}

void RtcHub::onText(QWebSocket *ws, const QString &text) {
    Peer *me = peer(ws);
    if (!me) return;
    Json frame;
    try {
        frame = Json::parse(text.toStdString());
    } catch (const std::exception &) {
        return;
    }
    if (!frame.is_object()) return;
    const std::string type = frame.value("type", std::string());
    if (type == "join") {
        const QString channel = qstr(frame.value("channel", std::string()));
        const QString token = qstr(frame.value("token", std::string()));
        qint64 uid = 0;
        CallRecord *call = _backend.calls.byChannelToken(channel, token, &uid);
        const bool admitted = call && (call->status == CallRecord::Status::accepted ||
                                       (call->status == CallRecord::Status::ringing && uid == call->callerId));
        if (!me->channel.isEmpty() || !admitted) {
            sendTo(ws, Json{{"type", "error"}, {"code", 17}, {"message", "加入频道被拒绝"}});
            return;
        }
        for (const auto &p : _peers) {
            if (p.ws && p.channel == channel && p.uid == uid) {
                sendTo(ws, Json{{"type", "error"}, {"code", 17}, {"message", "已在频道中"}});
                return;
            }
        }
        me->channel = channel;
        me->uid = uid;
        ++joins;
        sendTo(ws, Json{{"type", "joined"}, {"uid", uid}});
        const bool videoMuted = frame.value("video_muted", false);
        for (const auto &p : _peers) {
            if (!p.ws || p.ws == ws || p.channel != channel) continue;
            sendTo(ws, Json{{"type", "user_joined"}, {"uid", p.uid}});
            sendTo(p.ws, Json{{"type", "user_joined"}, {"uid", uid}});
            if (videoMuted) sendTo(p.ws, Json{{"type", "remote_video"}, {"uid", uid}, {"state", 0}});
        }
    } else if (type == "leave") {
        leave(ws, 0);
    } else if (type == "mute_video") {
        if (me->channel.isEmpty()) return;
        const bool muted = frame.value("muted", false);
        sendToOthers(me->channel, ws, Json{{"type", "remote_video"}, {"uid", me->uid}, {"state", muted ? 0 : 2}});
    }
    // "renew_token" and anything else: accepted silently.
}

void RtcHub::leave(QWebSocket *ws, int reason) {
    Peer *me = peer(ws);
    if (!me || me->channel.isEmpty()) return;
    const QString channel = me->channel;
    me->channel.clear();
    sendToOthers(channel, ws, Json{{"type", "user_offline"}, {"uid", me->uid}, {"reason", reason}});
}

} // namespace lirune::testserver
