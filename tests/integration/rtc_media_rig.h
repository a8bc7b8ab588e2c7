#pragma once

// The media server of the engine tests, with rooms and tokens made through
// its Admin API as the backend makes them for a call.

#include "janus_test_client.h"
#include "media_server.h"
#include "rtc_media_probe.h"

#include <QFile>
#include <QTest>
#include <QUuid>

namespace lirune::test {

struct MediaRig {
    MediaServer media;
    JanusTestClient admin;

    // The admin port accepts connections a moment before its WebSocket
    // answers every handshake, and a loaded machine stretches that moment:
    // the admin connection is tried a few times.
    bool start() {
        if (!media.start()) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (admin.open(media.adminUrl(), QStringLiteral("janus-admin-protocol"), 10000)) return true;
            QTest::qWait(200);
        }
        qWarning("the media server's admin connection did not open");
        return false;
    }
    QString wsUrl() const { return media.wsUrl(); }

    bool addToken(const QString &token) {
        const Json r = admin.adminRequest(media.secretsFile(), Json{{"janus", "add_token"}, {"token", token.toStdString()},
                                                                    {"plugins", Json::array({"janus.plugin.videoroom"})}});
        return r.value("janus", "") == "success";
    }
    bool removeToken(const QString &token) {
        const Json r = admin.adminRequest(media.secretsFile(), Json{{"janus", "remove_token"}, {"token", token.toStdString()}});
        return r.value("janus", "") == "success";
    }
    Json roomRequest(Json request) {
        QFile f(media.secretsFile());
        const Json secrets = f.open(QIODevice::ReadOnly) ? Json::parse(f.readAll().toStdString(), nullptr, false) : Json();
        request["admin_key"] = secrets.is_object() ? secrets.value("room_admin_key", "") : "";
        return JanusTestClient::pluginResponse(admin.adminRequest(
            media.secretsFile(),
            Json{{"janus", "message_plugin"}, {"plugin", "janus.plugin.videoroom"}, {"request", std::move(request)}}));
    }
    // A private room for two whose allowed tokens are added to the server:
    // the room's id, or empty.
    QString newRoom(const QStringList &tokens) {
        const QString room = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json allowed = Json::array();
        for (const QString &t : tokens) {
            if (!addToken(t)) return {};
            allowed.push_back(t.toStdString());
        }
        const Json r = roomRequest(Json{{"request", "create"}, {"room", room.toStdString()}, {"is_private", true},
                                        {"publishers", 2}, {"audiocodec", "opus"}, {"videocodec", "vp8"},
                                        {"notify_joining", true}, {"allowed", allowed}});
        return r.value("videoroom", "") == "created" ? room : QString();
    }
    bool allow(const QString &room, const QString &token) {
        const Json r = roomRequest(Json{{"request", "allowed"}, {"room", room.toStdString()}, {"action", "add"},
                                        {"allowed", Json::array({token.toStdString()})}});
        return r.value("videoroom", "") == "success";
    }
    bool destroyRoom(const QString &room) {
        return roomRequest(Json{{"request", "destroy"}, {"room", room.toStdString()}}).value("videoroom", "") == "destroyed";
    }
};

} // namespace lirune::test
