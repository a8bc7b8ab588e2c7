/*
 * Answers HTTP requests from a table of routes, so that a test can script a server and look at
 * what was asked. accept() gathers a connection's bytes up to the end of the header, logs the
 * target and looks up its path; the request is then answered by respond() or parked in _held until
 * release(). The route is copied at that moment, so changing it later does not affect a parked
 * request. Requests are read in socket signals, which means the test's event loop has to run
 * before they are seen.
 */
#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for download tests: fixed answers per
// path, a request log, and answers that wait until the test releases them.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace lirune::test {

class LoopbackHttpFixture {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hold = false;         // wait for release() before answering
        bool truncate = false;     // promise more bytes than sent, then close
        QByteArray location;       // a Location header (redirects)
    };

    LoopbackHttpFixture() {
        _server = std::make_unique<QTcpServer>();
        // Port 0 lets the system pick a free port, which url() reads back from the server.
        _server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(_server.get(), &QTcpServer::newConnection, _server.get(), [this] {
            while (QTcpSocket *s = _server->nextPendingConnection()) accept(s);
        });
    }
    ~LoopbackHttpFixture() {
        for (auto &p : _held)
            if (p.socket) p.socket->abort();
    }

    QString url(const QString &pathAndQuery) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_server->serverPort()).arg(pathAndQuery);
    }
    void route(const QByteArray &path, Answer a) { _routes.insert(path, std::move(a)); }

    // Paths (with query) in the order they were asked for.
    QList<QByteArray> requests() const { return _requests; }
    int count(const QByteArray &path) const {
        int n = 0;
        // The query is cut off first: "/v/a.mp4?token=1" counts for "/v/a.mp4".
        for (const QByteArray &r : _requests) n += (r.split('?').first() == path) ? 1 : 0;
        return n;
    }
    int held() const {
        int n = 0;
        for (const auto &p : _held) n += p.socket ? 1 : 0;
        return n;
    }
    int maxHeldAtOnce() const { return _maxHeld; }
    // Answers every request that waits.
    void release() {
        // The list is taken over before anything is answered, so a request parked later waits for
        // the next release().
        auto held = std::move(_held);
        _held.clear();
        for (auto &p : held)
            if (p.socket) respond(p.socket, p.answer);
    }

private:
    struct Pending {
        // Becomes null once the client has gone and the socket has deleted itself; held() and
        // release() then pass over the entry.
        QPointer<QTcpSocket> socket;
        Answer answer;
    };

    void accept(QTcpSocket *s) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // A header may arrive in several pieces; the buffer keeps them until the blank line
            // has come.
            if (end < 0) return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            // "GET /v/a.mp4 HTTP/1.1" splits into three parts and the second is the target.
            // value() gives an empty array if there is no second part.
            const QByteArray target = line.value(1);
            _requests << target;
            const QByteArray path = target.split('?').first();
            Answer a = _routes.value(path, Answer{404, "not found"});
            if (a.hold) {
                _held.append({s, a});
                int n = held();
                if (n > _maxHeld) _maxHeld = n;
                return;
            }
            respond(s, a);
        });
    }

    static void respond(QTcpSocket *s, const Answer &a) {
        // A truncated body of 50000 bytes is announced as 200100, and an empty one as 100, so the
        // client sees the connection close too early.
        const qsizetype announced = a.truncate ? a.body.size() * 4 + 100 : a.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Status\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n";
        if (!a.location.isEmpty()) head += "Location: " + a.location + "\r\n";
        head += "\r\n";
        s->write(head + a.body);
        s->flush();
        // Closes after the pending bytes are written, which matches the "Connection: close"
        // header.
        s->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> _server;
    QHash<QByteArray, Answer> _routes;
    QList<QByteArray> _requests;
    QList<Pending> _held;
    int _maxHeld = 0;
};

} // namespace lirune::test
