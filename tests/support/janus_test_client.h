#pragma once

// A small synchronous client of a Janus server for tests: the client API
// (janus-protocol) or the Admin API (janus-admin-protocol) over one
// WebSocket, requests matched to their answers by transaction, every frame
// kept. Waiting spins a local event loop (as TestServer::waitUntil does).
#include "server/json.h"
#include "server/test_server.h"

#include <QFile>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <optional>
#include <vector>

namespace lirune::test {

class JanusTestClient {
public:
    JanusTestClient() {
        QObject::connect(&_ws, &QWebSocket::textMessageReceived, [this](const QString &text) {
            frames.push_back(Json::parse(text.toStdString(), nullptr, false));
        });
    }

    // subprotocol: "janus-protocol" or "janus-admin-protocol".
    bool open(const QString &url, const QString &subprotocol, int timeoutMs = 5000) {
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({subprotocol});
        _ws.open(QUrl(url), options);
        testserver::TestServer::waitUntil([this] {
            return _ws.state() == QAbstractSocket::ConnectedState || _ws.state() == QAbstractSocket::UnconnectedState;
        }, timeoutMs);
        return _ws.state() == QAbstractSocket::ConnectedState;
    }
    bool connected() const { return _ws.state() == QAbstractSocket::ConnectedState; }

    // Sends the request with a new transaction; its first answer that is not
    // an "ack" (for a plug-in message: the plug-in's event), or an empty object.
    Json request(Json message, int timeoutMs = 10000) {
        const std::string transaction = "t" + std::to_string(++_transactions);
        message["transaction"] = transaction;
        _ws.sendTextMessage(QString::fromStdString(message.dump()));
        std::optional<Json> answer;
        testserver::TestServer::waitUntil([&] {
            for (const Json &f : frames)
                if (f.is_object() && f.value("transaction", "") == transaction && f.value("janus", "") != "ack") {
                    answer = f;
                    return true;
                }
            return false;
        }, timeoutMs);
        return answer.value_or(Json::object());
    }

    // An Admin API request with the secret of a media server's secrets file.
    Json adminRequest(const QString &secretsFile, Json message, int timeoutMs = 10000) {
        QFile f(secretsFile);
        const Json secrets = f.open(QIODevice::ReadOnly) ? Json::parse(f.readAll().toStdString(), nullptr, false) : Json();
        message["admin_secret"] = secrets.is_object() ? secrets.value("admin_secret", "") : "";
        return request(std::move(message), timeoutMs);
    }

    // The VideoRoom's answer to an Admin API "message_plugin" request, or null.
    static Json pluginResponse(const Json &answer) {
        return answer.is_object() && answer.contains("response") ? answer["response"] : Json();
    }
    // The VideoRoom's data in a client API event, or null.
    // An empty object when the answer carries none (an error, or no answer).
    static Json pluginData(const Json &event) {
        if (!event.is_object() || !event.contains("plugindata") || !event["plugindata"].is_object()) return Json::object();
        const Json data = event["plugindata"].value("data", Json::object());
        return data.is_object() ? data : Json::object();
    }
    // "error.code" of an error answer; 0 otherwise.
    static int errorCode(const Json &answer) {
        if (!answer.is_object() || answer.value("janus", "") != "error" || !answer.contains("error")) return 0;
        return answer["error"].value("code", 0);
    }

    std::vector<Json> frames;

private:
    QWebSocket _ws;
    int _transactions = 0;
};

} // namespace lirune::test
