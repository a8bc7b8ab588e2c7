#pragma once

#include "core/async/scheduler.h"
#include "core/async/shared_future.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QWebSocket;

namespace lirune::rtc {

// The answer to one request to the media server: ok, or the error's code and
// reason (a core error, a plug-in error, or -1 when the connection went).
struct JanusReply {
    bool ok = false;
    int code = 0;
    QString reason;
    QJsonObject message; // the whole answer
    QJsonObject pluginData() const { return message.value(QStringLiteral("plugindata")).toObject()
                                                .value(QStringLiteral("data")).toObject(); }
    QJsonObject jsep() const { return message.value(QStringLiteral("jsep")).toObject(); }
};

// One session with the Janus media server over its WebSocket transport, on
// the application's event loop: requests with transactions, the plug-in's
// asynchronous answers (which may come before their acknowledgement), events
// per handle, and a keepalive every 25 s. Every request carries the current
// token, which never reaches a log.
class JanusSession final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kKeepaliveMs = 25'000;
    static constexpr qint64 kAnswerTimeoutMs = 10'000;

    JanusSession();
    ~JanusSession() override;

    void setToken(const QString &token) { _token = token; }
    // Connects and creates the session.
    QCoro::Task<JanusReply> open(QUrl url);
    bool isOpen() const { return _sessionId != 0; }
    // Attaches the VideoRoom plug-in; the handle id, or 0 with the reply's error.
    QCoro::Task<qint64> attachVideoRoom(JanusReply *failure = nullptr);
    // A plug-in request: answers with its event (or synchronous success).
    QCoro::Task<JanusReply> message(qint64 handle, QJsonObject body, QJsonObject jsep = {});
    void trickle(qint64 handle, QJsonObject candidate);
    void trickleCompleted(qint64 handle);
    void detach(qint64 handle);
    // Destroys the session (without waiting) and closes the socket.
    void close();

    // Events of a handle that answer no request (publishers, leaving,
    // webrtcup, media, hangup, ...).
    std::function<void(qint64 handle, const QJsonObject &event)> onEvent;
    // The session was lost: the socket closed, or the server timed it out.
    std::function<void(const QString &why)> onLost;

private:
    enum class Expect { success, event, ack };
    QCoro::Task<JanusReply> request(QJsonObject msg, Expect expect);
    void send(QJsonObject msg);
    void onText(const QString &text);
    void onClosed();
    void fail(const QString &why);
    void settleAll(const QString &why);

    QWebSocket *_socket = nullptr;
    QString _token;
    qint64 _sessionId = 0;
    bool _closing = false;
    struct Pending {
        Completer<JanusReply> done;
        Expect expect;
    };
    QHash<QString, Pending> _pending;
    TimerHandle _keepalive;
};

} // namespace lirune::rtc
