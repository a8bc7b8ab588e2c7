#pragma once

#include "server/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QWebSocket>
#include <functional>
#include <optional>
#include <vector>

namespace lirune::testserver {

// The backend's connection to the media server's Admin API (Janus, over a
// WebSocket with the subprotocol janus-admin-protocol). Each request gets a
// transaction and the Admin API secret, read from the media server's secrets
// file ({"admin_secret", "room_admin_key"}) when the socket opens. Requests
// made while it opens wait for it; it opens again on the next request after
// it closed. Answers come back through the callbacks, on this thread; a
// request without an answer in time, or lost with the socket, gets nullopt.
// Callbacks still waiting when this object goes are dropped, not called.
class JanusAdmin : public QObject {
public:
    using Done = std::function<void(const std::optional<Json> &answer)>;

    JanusAdmin(QString url, QString secretsFile, QObject *parent = nullptr);
    ~JanusAdmin() override;

    void request(Json message, Done done);
    // A VideoRoom request through "message_plugin"; done gets the plug-in's
    // "response" object, or nullopt when the request failed on the way.
    void videoRoom(Json body, Done done);
    // The VideoRoom's admin key from the secrets file (empty before the first open).
    QString roomAdminKey() const { return _roomAdminKey; }
    bool readSecrets();

private:
    struct Pending {
        Json message;
        Done done;
    };
    void open();
    void send(const QString &transaction);
    void onText(const QString &text);
    void failAll();
    void finish(const QString &transaction, const std::optional<Json> &answer);

    QString _url;
    QString _secretsFile;
    QString _adminSecret;
    QString _roomAdminKey;
    QWebSocket _ws;
    QHash<QString, Pending> _pending;
    std::vector<QString> _unsent; // transactions waiting for the socket to open
    quint64 _nextTransaction = 0;
};

} // namespace lirune::testserver
