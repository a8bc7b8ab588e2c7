#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace lirune::testserver {

class JanusAdmin;

// Where the backend's media server is and how long a call's token lasts.
struct MediaServerConfig {
    QString wsUrl;       // handed to clients as "media_server", e.g. "ws://127.0.0.1:8188"
    QString adminUrl;    // the Admin API's WebSocket
    QString secretsFile; // {"admin_secret", "room_admin_key"}
    int tokenTtlSeconds = 3600;
};

// The calls' side of the media server: one VideoRoom per call, named after
// the call's channel, which lets in only the tokens issued for that call.
// A token is registered with the media server when issued and removed from
// it, and from its room, when it expires. Secrets and tokens never reach a
// log line.
class MediaRooms : public QObject {
public:
    using Done = std::function<void(bool ok)>;

    MediaRooms(MediaServerConfig config, QObject *parent = nullptr);
    ~MediaRooms() override;

    const MediaServerConfig &config() const { return _config; }

    // Registers the tokens and makes the room that admits them; done(true)
    // once the room exists.
    void openRoom(const QString &room, const QStringList &tokens, Done done);
    // Registers one more token and adds it to the room's allowed list.
    void admit(const QString &room, const QString &token, Done done);
    // Destroys the room; its participants are told by the media server.
    void closeRoom(const QString &room);

private:
    void addToken(const QString &room, const QString &token, Done done);
    void expire(const QString &room, const QString &token);

    MediaServerConfig _config;
    JanusAdmin *_admin;
    QHash<QString, QString> _roomSecrets; // open rooms and the secret each was made with
};

} // namespace lirune::testserver
