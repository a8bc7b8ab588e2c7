#pragma once

#include "server/http_message.h"

#include <QObject>
#include <functional>

class QSslSocket;

namespace lirune::testserver {

// One client connection: parses HTTP/1.1 requests one at a time (keep-alive,
// Content-Length or chunked bodies) and writes the answers. A request is
// handed out whole; the next one is read only after respond(). A WebSocket
// upgrade is handed out undecoded: releaseSocket() gives the socket back with
// the handshake bytes still unread.
class HttpConnection : public QObject {
public:
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 160LL * 1024 * 1024;

    using RequestCallback = std::function<void(HttpConnection *, const HttpRequest &)>;
    using ClosedCallback = std::function<void(HttpConnection *)>;

    HttpConnection(QSslSocket *socket, RequestCallback onRequest, RequestCallback onUpgrade, ClosedCallback onClosed,
                   QObject *parent = nullptr);
    ~HttpConnection() override;

    void respond(const HttpResponse &response);
    // Writes the head at once, then one byte of the body every dripMs, then closes.
    void respondDripping(const HttpResponse &response, int dripMs);
    void drop();            // closes without an answer
    QSslSocket *releaseSocket(); // upgrade: socket detached, handshake bytes unread
    bool isOpen() const;

private:
    enum class State { Headers, Body, ChunkSize, ChunkData, Waiting, Dead };

    void onReadyRead();
    void process();
    bool parseHead(qsizetype headEnd);
    void fail(int status);
    void dispatch();
    void finish();

    QSslSocket *_socket;
    RequestCallback _onRequest;
    RequestCallback _onUpgrade;
    ClosedCallback _onClosed;
    State _state = State::Headers;
    QByteArray _buf;
    HttpRequest _req;
    qsizetype _bodyLeft = 0;
    bool _processing = false;
    bool _closeAfter = false;
    bool _closedReported = false;
};

} // namespace lirune::testserver
