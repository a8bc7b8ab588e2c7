#include "server/ws_hub.h"

#include "server/domain.h"

#include <QWebSocket>
#include <algorithm>

namespace lirune::testserver {

WsHub::WsHub(Store &store, QObject *parent) : QObject(parent), _store(store) {}

WsHub::~WsHub() {
    for (auto &c : _clients)
        if (c.ws) {
            c.ws->disconnect(this);
            c.ws->abort();
            delete c.ws.data();
        }
}

WsHub::Client *WsHub::client(QWebSocket *ws) {
    for (auto &c : _clients)
        if (c.ws == ws) return &c;
    return nullptr;
}

void WsHub::add(QWebSocket *ws, qint64 userId, const QString &token) {
    ws->setParent(this);
    const bool first = !isOnline(userId);
    _clients.push_back(Client{ws, userId, token, {}});
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString &text) { onText(ws, text); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] { onGone(ws); });
    if (first) presence(userId, true);
    if (onConnected) onConnected(userId);
}

void WsHub::onGone(QWebSocket *ws) {
    auto it = std::find_if(_clients.begin(), _clients.end(), [ws](const Client &c) { return c.ws == ws; });
    if (it == _clients.end()) return;
    const qint64 userId = it->userId;
    _clients.erase(it);
    ws->deleteLater();
    if (!isOnline(userId)) presence(userId, false);
    if (onDisconnected) onDisconnected(userId);
}

void WsHub::presence(qint64 userId, bool online) {
    User *u = _store.user(userId);
    if (!u) return;
    if (!online) u->lastSeenUs = _store.nowUs();
    Json frame = Json::object();
    frame["type"] = "user_status";
    frame["user_id"] = utf8(QString::number(userId));
    frame["is_online"] = online;
    sendToUsers(_store.relatedUsers(userId), frame);
}

void WsHub::onText(QWebSocket *ws, const QString &text) {
    Client *c = client(ws);
    if (!c) return;
    const qint64 userId = c->userId;
    const QByteArray raw = text.toUtf8();
    received.push_back(ReceivedFrame{userId, raw});
    if (onFrame) onFrame(userId, raw);
    c = client(ws); // a callback may have closed it
    if (!c) return;

    const auto frame = parseBody(raw);
    if (!frame || !frame->is_object()) return;
    auto typeIt = frame->find("type");
    if (typeIt == frame->end() || !typeIt->is_string()) return;
    const std::string type = typeIt->get<std::string>();
    const Json *data = nullptr;
    if (auto d = frame->find("data"); d != frame->end() && d->is_object()) data = &*d;

    if (type == "ping") {
        if (pongEnabled) write(*c, R"({"type":"pong"})");
        return;
    }
    if (type == "subscribe") {
        if (!data) return;
        auto ids = data->find("chat_ids");
        if (ids == data->end() || !ids->is_array()) return;
        QStringList accepted;
        for (const auto &id : *ids) {
            if (!id.is_string()) continue;
            const QString uuid = qstr(id.get<std::string>());
            const Chat *chat = _store.chat(uuid);
            // Members, and anyone for public groups and channels; nobody else.
            if (!chat || !(chat->member(userId) || (chat->isPublic && chat->type != 1))) continue;
            c->subscribed.insert(uuid);
            accepted.append(uuid);
        }
        if (onSubscribed) onSubscribed(userId, accepted);
        return;
    }
    if (type == "typing") {
        if (!data) return;
        auto chatIt = data->find("chat_id");
        auto actionIt = data->find("action");
        if (chatIt == data->end() || !chatIt->is_string() || actionIt == data->end() || !actionIt->is_string()) return;
        const std::string action = actionIt->get<std::string>();
        if (action != "start" && action != "stop") return;
        const Chat *chat = _store.chat(qstr(chatIt->get<std::string>()));
        const User *u = _store.user(userId);
        if (!chat || !u || !chat->member(userId)) return;
        Json inner = Json::object();
        inner["chat_id"] = utf8(chat->uuid);
        inner["user_id"] = utf8(u->uuid);
        inner["action"] = action;
        Json out = Json::object();
        out["type"] = "typing";
        out["chat_id"] = inner["chat_id"];
        out["user_id"] = inner["user_id"];
        out["user_name"] = utf8(u->nickname);
        out["action"] = action;
        out["data"] = inner;
        sendToChat(*chat, out, userId);
        return;
    }
}

void WsHub::write(Client &c, const QByteArray &text) {
    if (!c.ws) return;
    if (_held.contains(c.userId)) {
        _heldFrames.push_back({c.ws, c.userId, text});
        return;
    }
    c.ws->sendTextMessage(QString::fromUtf8(text));
    ++framesSent;
}

void WsHub::hold(qint64 userId) { _held.insert(userId); }

void WsHub::release(qint64 userId) {
    _held.remove(userId);
    std::vector<HeldFrame> waiting;
    for (auto it = _heldFrames.begin(); it != _heldFrames.end();) {
        if (it->userId == userId) {
            waiting.push_back(*it);
            it = _heldFrames.erase(it);
        } else {
            ++it;
        }
    }
    for (const HeldFrame &f : waiting) {
        if (!f.ws) continue;
        f.ws->sendTextMessage(QString::fromUtf8(f.text));
        ++framesSent;
    }
}

void WsHub::sendRaw(qint64 userId, const QByteArray &text) {
    for (auto &c : _clients)
        if (c.userId == userId) write(c, text);
}

void WsHub::send(qint64 userId, const Json &frame) { sendRaw(userId, bytes(frame)); }

void WsHub::sendToUsers(const std::vector<qint64> &users, const Json &frame) {
    const QByteArray text = bytes(frame);
    for (qint64 u : users) sendRaw(u, text);
}

void WsHub::sendToToken(const QString &token, const Json &frame) {
    const QByteArray text = bytes(frame);
    for (auto &c : _clients)
        if (c.token == token) write(c, text);
}

void WsHub::sendExceptToken(qint64 userId, const QString &token, const Json &frame) {
    const QByteArray text = bytes(frame);
    for (auto &c : _clients)
        if (c.userId == userId && c.token != token) write(c, text);
}

void WsHub::sendToChat(const Chat &chat, const Json &frame, qint64 exceptUserId) {
    const QByteArray text = bytes(frame);
    for (auto &c : _clients) {
        if (c.userId == exceptUserId) continue;
        const bool member = chat.member(c.userId) != nullptr;
        const bool publicViewer = chat.isPublic && chat.type != 1 && c.subscribed.contains(chat.uuid);
        if (member || publicViewer) write(c, text);
    }
}

void WsHub::closeUser(qint64 userId, int closeCode, const QString &reason) {
    std::vector<QPointer<QWebSocket>> targets;
    for (auto &c : _clients)
        if (c.userId == userId) targets.push_back(c.ws);
    for (auto &ws : targets)
        if (ws) ws->close(QWebSocketProtocol::CloseCode(closeCode), reason);
}

void WsHub::closeToken(const QString &token, int closeCode, const QString &reason) {
    std::vector<QPointer<QWebSocket>> targets;
    for (auto &c : _clients)
        if (c.token == token) targets.push_back(c.ws);
    for (auto &ws : targets)
        if (ws) ws->close(QWebSocketProtocol::CloseCode(closeCode), reason);
}

void WsHub::closeAll() {
    std::vector<QPointer<QWebSocket>> targets;
    for (auto &c : _clients) targets.push_back(c.ws);
    for (auto &ws : targets)
        if (ws) ws->close(QWebSocketProtocol::CloseCodeGoingAway);
}

int WsHub::socketCount(qint64 userId) const {
    return int(std::count_if(_clients.begin(), _clients.end(), [userId](const Client &c) { return c.userId == userId; }));
}

int WsHub::socketCount() const { return int(_clients.size()); }

QStringList WsHub::subscriptions(qint64 userId) const {
    QSet<QString> all;
    for (const auto &c : _clients)
        if (c.userId == userId) all.unite(c.subscribed);
    QStringList out(all.begin(), all.end());
    out.sort();
    return out;
}

bool WsHub::isSubscribed(qint64 userId, const QString &chatUuid) const {
    for (const auto &c : _clients)
        if (c.userId == userId && c.subscribed.contains(chatUuid)) return true;
    return false;
}

} // namespace lirune::testserver
