/*
 * Matches requests to answers over one WebSocket by transaction id. A request is stored in
 * _pending and either sent at once or listed in _unsent until the socket connects. An answer, a
 * timeout or a lost socket all end in finish, which removes the entry and runs its callback, so
 * whichever comes first decides the result and the others find nothing.
 */
#include "server/janus_admin.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebSocketHandshakeOptions>

namespace lirune::testserver {
namespace {

constexpr int kAnswerTimeoutMs = 10000;

} // namespace

JanusAdmin::JanusAdmin(QString url, QString secretsFile, QObject *parent)
    : QObject(parent), _url(std::move(url)), _secretsFile(std::move(secretsFile)) {
    connect(&_ws, &QWebSocket::connected, this, [this] {
        const auto unsent = std::exchange(_unsent, {});
        for (const QString &t : unsent) send(t);
    });
    // Closed, or never opened (refused, no such host): what waits is lost.
    connect(&_ws, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) failAll();
    });
    connect(&_ws, &QWebSocket::textMessageReceived, this, &JanusAdmin::onText);
}

JanusAdmin::~JanusAdmin() {
    _pending.clear(); // dropped: their owners are going too
    // Disconnected before the abort, because aborting changes the socket's state and would
    // otherwise call failAll on an object that is being destroyed.
    _ws.disconnect(this);
    _ws.abort();
}

bool JanusAdmin::readSecrets() {
    QFile f(_secretsFile);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const auto j = parseBody(f.readAll());
    if (!j || !j->is_object() || !(*j)["admin_secret"].is_string() || !(*j)["room_admin_key"].is_string()) return false;
    _adminSecret = qstr((*j)["admin_secret"].get<std::string>());
    _roomAdminKey = qstr((*j)["room_admin_key"].get<std::string>());
    return true;
}

void JanusAdmin::request(Json message, Done done) {
    // The counter rises first, so the first id is "lirune-1". onText uses the echoed id to find
    // the request again.
    const QString transaction = QStringLiteral("lirune-%1").arg(++_nextTransaction);
    message["transaction"] = utf8(transaction);
    _pending.insert(transaction, Pending{std::move(message), std::move(done)});
    // The time runs from here and so includes waiting for the connection. The timer is not
    // cancelled by an answer; it then finds no entry and does nothing.
    QTimer::singleShot(kAnswerTimeoutMs, this, [this, transaction] { finish(transaction, std::nullopt); });
    if (_ws.state() == QAbstractSocket::ConnectedState) {
        send(transaction);
        return;
    }
    _unsent.push_back(transaction);
    // A socket that is already connecting is left alone: its connected handler sends the listed
    // ids.
    if (_ws.state() == QAbstractSocket::UnconnectedState) open();
}

void JanusAdmin::videoRoom(Json body, Done done) {
    request(Json{{"janus", "message_plugin"}, {"plugin", "janus.plugin.videoroom"}, {"request", std::move(body)}},
            [done = std::move(done)](const std::optional<Json> &answer) {
                // Two layers must succeed: the Admin API's own reply, then the plug-in's object
                // inside it. Errors the plug-in reports within that object still reach done as an
                // answer.
                if (answer && answer->value("janus", "") == "success" && (*answer)["response"].is_object())
                    done((*answer)["response"]);
                else
                    done(std::nullopt);
            });
}

void JanusAdmin::open() {
    if (!readSecrets()) {
        qWarning("media server: cannot read its secrets file %s", qPrintable(_secretsFile));
        // Answered on the next turn of the loop, as a failed connection would be.
        QTimer::singleShot(0, this, &JanusAdmin::failAll);
        return;
    }
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("janus-admin-protocol")});
    _ws.open(QUrl(_url), options);
}

void JanusAdmin::send(const QString &transaction) {
    auto it = _pending.find(transaction);
    if (it == _pending.end()) return;
    // The secret goes into a copy made at sending time, since a request can be stored before open
    // has read the secrets file.
    Json message = it->message;
    message["admin_secret"] = utf8(_adminSecret);
    _ws.sendTextMessage(QString::fromStdString(message.dump()));
}

void JanusAdmin::onText(const QString &text) {
    const auto j = parseBody(text.toUtf8());
    if (!j || !j->is_object() || !(*j)["transaction"].is_string()) return;
    finish(qstr((*j)["transaction"].get<std::string>()), *j);
}

void JanusAdmin::finish(const QString &transaction, const std::optional<Json> &answer) {
    auto it = _pending.find(transaction);
    if (it == _pending.end()) return;
    // The callback is moved out and the entry erased before it runs, so it may make new requests
    // without upsetting this lookup.
    const Done done = std::move(it->done);
    _pending.erase(it);
    std::erase(_unsent, transaction);
    done(answer);
}

void JanusAdmin::failAll() {
    _unsent.clear();
    // Works on a snapshot of the ids, because a callback may add requests, and those must not be
    // failed here. A callback may also delete this object, hence the guarded pointer.
    const QStringList transactions = _pending.keys();
    QPointer<JanusAdmin> self(this);
    for (const QString &t : transactions) {
        if (!self) return;
        finish(t, std::nullopt);
    }
}

} // namespace lirune::testserver
