#pragma once

#include "server/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QWebSocket;

namespace lirune::testserver {

struct Backend;

// The channels of the clients' media engines (socket "/api/v1/rtc"). An
// engine joins with {"type":"join","channel","token"} and the token its call
// handed out, and is answered {"type":"joined","uid"} with its uid (the user's
// id); the other members hear "user_joined", and "user_offline" when it
// leaves ({"type":"leave"} or the socket closing). {"type":"mute_video",
// "muted"} reaches them as "remote_video" with state 0 (stopped) or 2
// (decoding). No media passes.
class RtcHub : public QObject {
public:
    explicit RtcHub(Backend &backend, QObject *parent = nullptr);
    ~RtcHub() override;

    void add(QWebSocket *ws);
    void closeAll();
    // uids in the channel, in the order they joined.
    std::vector<qint64> members(const QString &channel) const;
    int joins = 0; // successful joins since start

private:
    struct Peer {
        QPointer<QWebSocket> ws;
        QString channel; // empty until joined
        qint64 uid = 0;
    };
    void onText(QWebSocket *ws, const QString &text);
    void leave(QWebSocket *ws, int reason);
    Peer *peer(QWebSocket *ws);
    void sendTo(QWebSocket *ws, const Json &frame);
    void sendToOthers(const QString &channel, QWebSocket *except, const Json &frame);

    Backend &_backend;
    std::vector<Peer> _peers;
};

} // namespace lirune::testserver
