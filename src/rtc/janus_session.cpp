/*
 * Runs one media server session over a WebSocket and turns its messages into awaitable replies. A
 * request stores a waiter under a random transaction id, sends its JSON and suspends; incoming
 * text looks up that id and resumes the waiter, while messages that match none go to onEvent.
 * open() must succeed first, because it obtains the session id that send() adds to later messages.
 * An object serves one session: once closing is set it stays set, and new requests are answered at
 * once with code -1.
 */
#include "janus_session.h"

#include "core/log/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace lirune::rtc {
namespace {

void janusLog(const QString &text) { LOG_LINE("RtcEngine", text); }

QString newTransaction() {
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Code -1 marks replies made on this side, such as a lost connection or a missing answer, apart
// from error codes the server sent.
JanusReply lostReply(const QString &why) { return JanusReply{false, -1, why, {}}; }

} // namespace

JanusSession::JanusSession() = default;

// The signals are cut before the abort, since a disconnect reported now would run onClosed() on an
// object being destroyed.
JanusSession::~JanusSession() {
    _closing = true;
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
        delete _socket;
    }
    // Waiters are settled by close(); none may resume into a dying session.
    _pending.clear();
}

// The table is emptied before the first waiter resumes, so requests added meanwhile cannot disturb
// the loop. Each completer is copied because the entries are const here.
void JanusSession::settleAll(const QString &why) {
    // Waiters resume inside complete() and may send new requests.
    const QHash<QString, Pending> pending = std::exchange(_pending, {});
    for (const Pending &p : pending) {
        Completer<JanusReply> done = p.done;
        done.complete(lostReply(why));
    }
}

QCoro::Task<JanusReply> JanusSession::open(QUrl url) {
    QPointer<JanusSession> self(this);
    if (_socket) co_return lostReply(QStringLiteral("already open"));
    _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    Completer<bool> connected;
    connect(_socket, &QWebSocket::connected, this, [connected]() mutable { connected.complete(true); });
    // A disconnect before the connection is up means that connecting failed and ends the wait in
    // open(); a later one is the loss of a running session.
    connect(_socket, &QWebSocket::disconnected, this, [this, connected]() mutable {
        if (!connected.isCompleted()) connected.complete(false);
        else onClosed();
    });
    connect(_socket, &QWebSocket::textMessageReceived, this, &JanusSession::onText);
    QWebSocketHandshakeOptions options;
    // Janus accepts WebSocket clients only under this subprotocol name.
    options.setSubprotocols({QStringLiteral("janus-protocol")});
    TimerHandle timeout = scheduler().singleShot(kAnswerTimeoutMs, [connected]() mutable { connected.complete(false); });
    _socket->open(QNetworkRequest(url), options);
    const bool up = co_await connected.future();
    // The session may have been deleted while this coroutine was suspended, so members are touched
    // only after this check; the same holds after the create request below.
    if (!self) co_return lostReply(QStringLiteral("closed"));
    timeout.cancel();
    if (!up) {
        janusLog(QStringLiteral("Media server unreachable: ") + _socket->errorString());
        co_return lostReply(QStringLiteral("media server unreachable"));
    }
    QJsonObject create{{QStringLiteral("janus"), QStringLiteral("create")}};
    JanusReply r = co_await request(create, Expect::success);
    if (!self) co_return lostReply(QStringLiteral("closed"));
    if (!r.ok) co_return r;
    _sessionId = r.message.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
    // Started only once the session id is stored, because send() leaves out an id of 0 and a
    // keepalive must name its session.
    _keepalive = scheduler().periodic(kKeepaliveMs, [this] {
        QJsonObject ka{{QStringLiteral("janus"), QStringLiteral("keepalive")}};
        // The lambda captures nothing and takes its values as parameters: those are copied into
        // the coroutine's frame, whereas captures would vanish with the temporary lambda at the
        // first suspension.
        [](QPointer<JanusSession> s, QCoro::Task<JanusReply> t) -> QCoro::Task<void> {
            const JanusReply r = co_await std::move(t);
            // Only an error code from the server ends the session here. A -1 reply is left alone,
            // as it also comes from closing.
            if (s && !r.ok && r.code != -1) s->fail(QStringLiteral("keepalive refused: %1").arg(r.code));
        }(this, request(ka, Expect::ack));
    });
    janusLog(QStringLiteral("Media session created"));
    co_return r;
}

QCoro::Task<qint64> JanusSession::attachVideoRoom(JanusReply *failure) {
    QJsonObject attach{{QStringLiteral("janus"), QStringLiteral("attach")},
                       {QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom")}};
    const JanusReply r = co_await request(attach, Expect::success);
    if (!r.ok) {
        if (failure) *failure = r;
        co_return 0;
    }
    co_return r.message.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
}

QCoro::Task<JanusReply> JanusSession::message(qint64 handle, QJsonObject body, QJsonObject jsep) {
    QJsonObject msg{{QStringLiteral("janus"), QStringLiteral("message")},
                    {QStringLiteral("handle_id"), handle},
                    {QStringLiteral("body"), body}};
    if (!jsep.isEmpty()) msg.insert(QStringLiteral("jsep"), jsep);
    // The 10 s limit runs until the plug-in's event arrives; an acknowledgement in between does
    // not settle or extend it.
    return request(msg, Expect::event);
}

// Sent without a waiter: the transaction id is not stored, so an error in answer to it is dropped
// by onText().
void JanusSession::trickle(qint64 handle, QJsonObject candidate) {
    send(QJsonObject{{QStringLiteral("janus"), QStringLiteral("trickle")},
                     {QStringLiteral("handle_id"), handle},
                     {QStringLiteral("transaction"), newTransaction()},
                     {QStringLiteral("candidate"), candidate}});
}

void JanusSession::trickleCompleted(qint64 handle) {
    trickle(handle, QJsonObject{{QStringLiteral("completed"), true}});
}

void JanusSession::detach(qint64 handle) {
    send(QJsonObject{{QStringLiteral("janus"), QStringLiteral("detach")},
                     {QStringLiteral("handle_id"), handle},
                     {QStringLiteral("transaction"), newTransaction()}});
}

// The destroy message goes out before the id is cleared, since send() takes the session id from
// the member. With closing already set, the socket's disconnect does not reach onLost.
void JanusSession::close() {
    if (_closing) return;
    _closing = true;
    _keepalive.cancel();
    if (_sessionId) {
        send(QJsonObject{{QStringLiteral("janus"), QStringLiteral("destroy")},
                         {QStringLiteral("transaction"), newTransaction()}});
    }
    _sessionId = 0;
    if (_socket) _socket->close();
    settleAll(QStringLiteral("closed"));
}

QCoro::Task<JanusReply> JanusSession::request(QJsonObject msg, Expect expect) {
    if (!_socket || _closing) co_return lostReply(QStringLiteral("not connected"));
    const QString transaction = newTransaction();
    msg.insert(QStringLiteral("transaction"), transaction);
    Pending pending{Completer<JanusReply>(), expect};
    // The future is taken before the entry is stored, so it stays usable after whoever settles the
    // request has erased that entry.
    const SharedFuture<JanusReply> future = pending.done.future();
    _pending.insert(transaction, pending);
    QPointer<JanusSession> self(this);
    // The timer looks the request up by its id instead of holding the entry, which may have been
    // answered already or gone with the session.
    TimerHandle timeout = scheduler().singleShot(kAnswerTimeoutMs, [self, transaction] {
        if (!self) return;
        auto it = self->_pending.find(transaction);
        if (it == self->_pending.end()) return;
        Completer<JanusReply> done = it->done;
        self->_pending.erase(it);
        done.complete(JanusReply{false, -1, QStringLiteral("no answer"), {}});
    });
    send(msg);
    // Nothing after this wait touches the session, which the resumed caller may find deleted.
    JanusReply r = co_await future;
    co_return r;
}

void JanusSession::send(QJsonObject msg) {
    if (!_socket) return;
    if (_sessionId) msg.insert(QStringLiteral("session_id"), _sessionId);
    if (!_token.isEmpty()) msg.insert(QStringLiteral("token"), _token);
    _socket->sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}

void JanusSession::onText(const QString &text) {
    const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString kind = msg.value(QStringLiteral("janus")).toString();
    const QString transaction = msg.value(QStringLiteral("transaction")).toString();
    auto it = transaction.isEmpty() ? _pending.end() : _pending.find(transaction);
    // The entry is erased before the waiter resumes, because the waiter may send a new request at
    // once and change the table under the iterator.
    auto settle = [&](JanusReply reply) {
        Completer<JanusReply> done = it->done;
        _pending.erase(it);
        done.complete(std::move(reply));
    };
    if (kind == QLatin1String("error")) {
        const QJsonObject e = msg.value(QStringLiteral("error")).toObject();
        if (it != _pending.end()) {
            settle(JanusReply{false, e.value(QStringLiteral("code")).toInt(), e.value(QStringLiteral("reason")).toString(), msg});
        }
        return;
    }
    if (kind == QLatin1String("ack")) {
        // For a request that expects an event, the acknowledgement is ignored and the waiter stays
        // until the real answer.
        if (it != _pending.end() && it->expect == Expect::ack) settle(JanusReply{true, 0, {}, msg});
        return;
    }
    // A plug-in's answer: synchronous ("success") or, for requests answered
    // later, the event that settles them; either may carry the plug-in's error.
    const bool answers = kind == QLatin1String("success") ||
                         (kind == QLatin1String("event") && it != _pending.end() && it->expect == Expect::event);
    // The plug-in can refuse inside a message that Janus itself counts as a success, so its data
    // decides whether the reply is ok.
    if (answers && it != _pending.end()) {
        JanusReply reply{true, 0, {}, msg};
        const QJsonObject data = reply.pluginData();
        if (data.contains(QStringLiteral("error_code"))) {
            reply.ok = false;
            reply.code = data.value(QStringLiteral("error_code")).toInt();
            reply.reason = data.value(QStringLiteral("error")).toString();
        }
        settle(std::move(reply));
        return;
    }
    if (kind == QLatin1String("timeout")) {
        fail(QStringLiteral("session timed out"));
        return;
    }
    const qint64 handle = msg.value(QStringLiteral("sender")).toInteger();
    // The handle is 0 when the message names no sender, as with a success whose waiter has already
    // timed out.
    if (onEvent) onEvent(handle, msg);
}

void JanusSession::onClosed() {
    if (_closing) return;
    fail(QStringLiteral("connection closed"));
}

// Closing is set first, so that waiters resumed by settleAll() cannot start new requests and the
// abort's own disconnect does not enter here again. The owner hears of the loss last, after the
// waiters have their replies.
void JanusSession::fail(const QString &why) {
    if (_closing) return;
    janusLog(QStringLiteral("Media session lost: ") + why);
    _closing = true;
    _keepalive.cancel();
    _sessionId = 0;
    settleAll(why);
    if (_socket) _socket->abort();
    if (onLost) onLost(why);
}

} // namespace lirune::rtc
