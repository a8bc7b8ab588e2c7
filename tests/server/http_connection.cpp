/*
 * Turns the bytes arriving on one TLS socket into whole requests with a small state machine, and
 * writes the reply to each. onReadyRead() appends input to _buf, and process() loops over it by
 * _state: parseHead() picks the body framing, the body states fill _req, and dispatch() hands it
 * over and parks in Waiting. Only respond() goes from Waiting back to Headers, so pipelined input
 * stays in _buf until then. Dead is final: failures, closing replies and a released socket all end
 * there. The callbacks run inside process(), which still touches members afterwards, so they must
 * not delete the connection directly.
 */
#include "server/http_connection.h"

#include <QSslSocket>
#include <QTimer>
#include <memory>

namespace lirune::testserver {
namespace {

bool isToken(const QByteArray &s) {
    if (s.isEmpty()) return false;
    for (char c : s) {
        // Refuses controls, space, DEL and separators. Bytes above 127 fail too, whether char is
        // signed (negative, so <= 32) or unsigned (>= 127).
        if (c <= 32 || c >= 127 || c == '(' || c == ')' || c == '<' || c == '>' || c == '@' || c == ',' || c == ';'
            || c == ':' || c == '\\' || c == '"' || c == '/' || c == '[' || c == ']' || c == '?' || c == '='
            || c == '{' || c == '}')
            return false;
    }
    return true;
}

// Compares whole list items, so "keep-alive, Upgrade" contains "upgrade" but "upgraded" does not.
bool headerHasToken(const QByteArray &value, const char *token) {
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

HttpConnection::HttpConnection(QSslSocket *socket, RequestCallback onRequest, RequestCallback onUpgrade,
                               ClosedCallback onClosed, QObject *parent)
    : QObject(parent), _socket(socket), _onRequest(std::move(onRequest)), _onUpgrade(std::move(onUpgrade)),
      _onClosed(std::move(onClosed)) {
    _socket->setParent(this);
    connect(_socket, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
    // The flag is set before the callback runs, so the closure is reported at most once.
    connect(_socket, &QAbstractSocket::disconnected, this, [this] {
        _state = State::Dead;
        if (!_closedReported) {
            _closedReported = true;
            if (_onClosed) _onClosed(this);
        }
    });
    // Bytes that arrived before the connect() above may bring no further readyRead. The call is
    // queued so that no callback runs before the constructor has returned.
    if (_socket->bytesAvailable() > 0) QMetaObject::invokeMethod(this, [this] { onReadyRead(); }, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

// A connection awaiting its reply counts as open; one that is still dripping a body does not,
// since it is already Dead.
bool HttpConnection::isOpen() const { return _socket && _state != State::Dead && _socket->isOpen(); }

void HttpConnection::onReadyRead() {
    if (!_socket || _state == State::Dead) return;
    // The start of a request is read inside a transaction so that a WebSocket
    // upgrade can put the handshake back for the WebSocket server.
    if (_state == State::Headers && _buf.isEmpty() && !_socket->isTransactionStarted()) _socket->startTransaction();
    _buf += _socket->readAll();
    process();
}

void HttpConnection::process() {
    // Stops a nested call from parsing the same buffer while a callback is running; the outer loop
    // carries on with whatever state the callback left.
    if (_processing) return;
    _processing = true;
    for (;;) {
        if (_state == State::Headers) {
            const qsizetype end = _buf.indexOf("\r\n\r\n");
            if (end < 0) {
                if (_buf.size() > kMaxHeaderBytes) fail(431);
                break;
            }
            // Catches an oversized head whose terminator is already in the buffer, which the check
            // above does not see.
            if (end > kMaxHeaderBytes) {
                fail(431);
                break;
            }
            if (!parseHead(end)) break;
            continue;
        }
        if (_state == State::Body) {
            // With Content-Length 5 and "helloGET /" buffered, the body becomes "hello" and "GET
            // /" stays for the next request.
            if (_buf.size() < _bodyLeft) break;
            _req.body = _buf.left(_bodyLeft);
            _buf.remove(0, _bodyLeft);
            _bodyLeft = 0;
            dispatch();
            continue;
        }
        if (_state == State::ChunkSize) {
            const qsizetype eol = _buf.indexOf("\r\n");
            if (eol < 0) {
                if (_buf.size() > 1024) fail(400);
                break;
            }
            QByteArray line = _buf.left(eol);
            // Chunk extensions are ignored: "1A;x=y" is read as hexadecimal 1A, a chunk of 26
            // bytes.
            if (const qsizetype semi = line.indexOf(';'); semi >= 0) line.truncate(semi);
            bool ok = false;
            const qlonglong size = line.trimmed().toLongLong(&ok, 16);
            // The size is checked on its own first, so the sum with the bytes already collected
            // cannot overflow.
            if (!ok || size < 0 || size > kMaxBodyBytes || _req.body.size() + size > kMaxBodyBytes) {
                fail(ok ? 413 : 400);
                break;
            }
            if (size == 0) {
                // Last chunk: optional trailers, then an empty line.
                const qsizetype tail = _buf.indexOf("\r\n\r\n", eol);
                if (tail < 0) {
                    if (_buf.size() > kMaxHeaderBytes) fail(431);
                    break;
                }
                _buf.remove(0, tail + 4);
                dispatch();
                continue;
            }
            _buf.remove(0, eol + 2);
            _bodyLeft = size;
            _state = State::ChunkData;
            continue;
        }
        if (_state == State::ChunkData) {
            // Waits for the data plus its closing CRLF: a 5-byte chunk needs 7 bytes.
            if (_buf.size() < _bodyLeft + 2) break;
            if (_buf.mid(_bodyLeft, 2) != "\r\n") {
                fail(400);
                break;
            }
            _req.body += _buf.left(_bodyLeft);
            _buf.remove(0, _bodyLeft + 2);
            _bodyLeft = 0;
            _state = State::ChunkSize;
            continue;
        }
        break; // Waiting or Dead
    }
    _processing = false;
}

bool HttpConnection::parseHead(qsizetype headEnd) {
    const QByteArray head = _buf.left(headEnd);
    _buf.remove(0, headEnd + 4);
    const QList<QByteArray> lines = head.split('\n');
    // Starts from an empty request, because chunked bodies are appended to _req.body.
    _req = HttpRequest{};
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[2].startsWith("HTTP/1.") || !parts[1].startsWith('/')) {
        fail(400);
        return false;
    }
    _req.method = parts[0];
    _req.version = parts[2];
    const QByteArray target = parts[1];
    const qsizetype q = target.indexOf('?');
    _req.rawPath = q < 0 ? target : target.left(q);
    _req.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    // "/a?b=1#c" gives the path "/a" and the query "b=1".
    if (const qsizetype hash = _req.rawQuery.indexOf('#'); hash >= 0) _req.rawQuery.truncate(hash);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        // The token test also refuses a space before the colon and folded continuation lines,
        // which begin with whitespace.
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(400);
            return false;
        }
        addHeader(_req.headers, line.left(colon), line.mid(colon + 1).trimmed());
    }

    const QByteArray connection = _req.header("Connection");
    // HTTP/1.0 closes unless keep-alive is requested; other versions stay open unless close is
    // requested.
    _closeAfter = headerHasToken(connection, "close") || (_req.version == "HTTP/1.0" && !headerHasToken(connection, "keep-alive"));

    if (_req.method == "GET" && headerHasToken(connection, "upgrade")
        && _req.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        // The transaction is left open for releaseSocket() to roll back. Returning false ends the
        // parse loop, and nothing after the callback uses _socket, which may be null by then.
        _state = State::Waiting;
        if (_onUpgrade) _onUpgrade(this, _req);
        return false;
    }
    // An ordinary request is never put back, so its bytes can now be consumed for good.
    if (_socket->isTransactionStarted()) _socket->commitTransaction();

    const QByteArray te = _req.header("Transfer-Encoding");
    const QByteArray cl = _req.header("Content-Length");
    if (!te.isEmpty()) {
        // Any coding other than plain chunked gets 501; chunked together with a Content-Length
        // gets 400, as the two framings conflict.
        if (!cl.isEmpty() || te.trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            fail(te.trimmed().compare("chunked", Qt::CaseInsensitive) != 0 ? 501 : 400);
            return false;
        }
        _state = State::ChunkSize;
    } else if (!cl.isEmpty()) {
        bool ok = false;
        const qlonglong len = cl.toLongLong(&ok);
        // toLongLong() accepts a sign, so "+5" and "-0" have to be refused separately.
        if (!ok || len < 0 || cl.startsWith('+') || cl.startsWith('-')) {
            fail(400);
            return false;
        }
        if (len > kMaxBodyBytes) {
            fail(413);
            return false;
        }
        _bodyLeft = len;
        _state = State::Body;
    } else {
        // A request without a body takes the Body path with zero bytes left, so process()
        // dispatches it immediately.
        _bodyLeft = 0;
        _state = State::Body;
    }
    if (_state != State::Body || _bodyLeft > 0) {
        if (_req.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
            _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    return true;
}

void HttpConnection::dispatch() {
    // Set before the callback so that it may call respond() synchronously; respond() ignores calls
    // in any other state.
    _state = State::Waiting;
    if (_onRequest) _onRequest(this, _req);
}

void HttpConnection::respond(const HttpResponse &r) {
    if (!_socket || _state != State::Waiting) return;
    QByteArray out;
    out.reserve(256 + (r.headOnly ? 0 : r.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    bool hasLength = false;
    for (const auto &h : r.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0) hasLength = true;
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!hasLength) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    const bool close = r.close || _closeAfter;
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    // A head-only reply still announces the full body's length.
    if (!r.headOnly) out += r.body;
    _socket->write(out);
    // The callback's request reference is this same object, so it reads as empty once respond()
    // has run.
    _req = HttpRequest{};
    if (close) {
        _state = State::Dead;
        _socket->disconnectFromHost();
        return;
    }
    _state = State::Headers;
    // Bytes already in _buf trigger no new readyRead, so parsing is restarted here, queued to
    // avoid running the next callback inside respond().
    if (!_buf.isEmpty()) QMetaObject::invokeMethod(this, [this] { process(); }, Qt::QueuedConnection);
}

void HttpConnection::respondDripping(const HttpResponse &r, int dripMs) {
    if (!_socket || _state != State::Waiting) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    for (const auto &h : r.headers) head += h.first + ": " + h.second + "\r\n";
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    _socket->write(head);
    // Further input and replies are ignored from here on, while the timer keeps writing to the
    // socket.
    _state = State::Dead;
    auto *timer = new QTimer(this);
    // Shared ownership lets the non-mutable lambda shrink the remaining bytes between ticks. With
    // 3 bytes and dripMs 100, writes come at about 100, 200 and 300 ms and the disconnect at 400.
    auto left = std::make_shared<QByteArray>(r.body);
    QObject::connect(timer, &QTimer::timeout, this, [this, timer, left] {
        if (!_socket || _socket->state() != QAbstractSocket::ConnectedState) return timer->stop();
        if (left->isEmpty()) {
            timer->stop();
            _socket->disconnectFromHost();
            return;
        }
        _socket->write(left->left(1));
        left->remove(0, 1);
    });
    timer->start(dripMs);
}

void HttpConnection::fail(int status) {
    if (!_socket) return;
    const QByteArray body = "{\"code\":" + QByteArray::number(status) + ",\"message\":\"" + reasonPhrase(status)
        + "\",\"data\":null}";
    _socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                   + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                   + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    _state = State::Dead;
    _buf.clear();
    // Unlike abort() in drop(), this lets the pending error reply go out before the socket closes.
    _socket->disconnectFromHost();
}

void HttpConnection::drop() {
    if (!_socket) return;
    _state = State::Dead;
    _socket->abort();
}

QSslSocket *HttpConnection::releaseSocket() {
    QSslSocket *s = _socket;
    if (!s) return nullptr;
    // Handlers go first, so the new owner's reads and disconnects no longer reach this object. The
    // rollback then makes the handshake readable again, and clearing the parent passes ownership
    // to the caller. A second call returns null.
    disconnect(s, nullptr, this, nullptr);
    if (s->isTransactionStarted()) s->rollbackTransaction();
    s->setParent(nullptr);
    _socket = nullptr;
    _state = State::Dead;
    _closedReported = true;
    return s;
}

} // namespace lirune::testserver
