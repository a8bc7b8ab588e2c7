#pragma once

#include "server/json.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWebSocket;

namespace lirune::testserver {

class Store;
struct Chat;

// A text frame a client sent.
struct ReceivedFrame {
    qint64 userId = 0;
    QByteArray text;
};

// Open WebSocket connections by user: subscriptions, "ping" -> "pong",
// "typing" relay, presence ("user_status" on first connect and last
// disconnect) and pushes to users and chat members.
class WsHub : public QObject {
public:
    explicit WsHub(Store &store, QObject *parent = nullptr);
    ~WsHub() override;

    void add(QWebSocket *ws, qint64 userId, const QString &token);

    void send(qint64 userId, const Json &frame);
    void sendRaw(qint64 userId, const QByteArray &text);
    // Members of the chat, plus sockets that subscribed to a public chat.
    void sendToChat(const Chat &chat, const Json &frame, qint64 exceptUserId = 0);
    void sendToUsers(const std::vector<qint64> &users, const Json &frame);
    void sendToToken(const QString &token, const Json &frame); // sockets opened with this token
    void sendExceptToken(qint64 userId, const QString &token, const Json &frame); // the user's other sockets

    void closeUser(qint64 userId, int closeCode = 1000, const QString &reason = {});
    void closeToken(const QString &token, int closeCode = 1000, const QString &reason = {});
    void closeAll();

    int socketCount(qint64 userId) const;
    int socketCount() const;
    bool isOnline(qint64 userId) const { return socketCount(userId) > 0; }
    QStringList subscriptions(qint64 userId) const;
    bool isSubscribed(qint64 userId, const QString &chatUuid) const;

    // Frames to a held user's sockets wait until released, in order.
    void hold(qint64 userId);
    void release(qint64 userId);

    bool pongEnabled = true;
    std::vector<ReceivedFrame> received;
    qint64 framesSent = 0;

    std::function<void(qint64 userId)> onConnected;
    std::function<void(qint64 userId)> onDisconnected;
    std::function<void(qint64 userId, const QStringList &chatIds)> onSubscribed;
    std::function<void(qint64 userId, const QByteArray &text)> onFrame;

private:
    struct Client {
        QPointer<QWebSocket> ws;
        qint64 userId = 0;
        QString token;
        QSet<QString> subscribed;
    };

    void onText(QWebSocket *ws, const QString &text);
    void onGone(QWebSocket *ws);
    void presence(qint64 userId, bool online);
    void write(Client &c, const QByteArray &text);
    Client *client(QWebSocket *ws);

    struct HeldFrame {
        QPointer<QWebSocket> ws;
        qint64 userId = 0;
        QByteArray text;
    };

    Store &_store;
    std::vector<Client> _clients;
    QSet<qint64> _held;
    std::vector<HeldFrame> _heldFrames;
};

} // namespace lirune::testserver
