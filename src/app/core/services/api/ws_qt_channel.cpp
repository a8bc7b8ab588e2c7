#include "core/services/api/ws_qt_channel.h"

#include <QCoreApplication>

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "core/services/api/api_config.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocket>

namespace lirune {

const Provider<WSChannelFactory> wsChannelFactoryProvider{"wsChannelFactoryProvider", [](AppContainer &) {
                                                              return std::make_shared<WSChannelFactory>(WSChannelFactory{
                                                                  [] { return std::make_unique<WSQtChannel>(); }});
                                                          }};

namespace {

// How long a socket that was asked to close may wait for the server's answer
// before it is dropped.
constexpr qint64 kCloseGraceMs = 5000;

} // namespace

WSQtChannel::WSQtChannel() = default;

WSQtChannel::~WSQtChannel() { release(); }

QString WSQtChannel::clean(const QString &error) const {
    QString text = error;
    if (!_url.isEmpty()) text.replace(_url, _safeUrl);
    return log::scrubSecrets(text);
}

void WSQtChannel::open(const QString &url, Listener listener) {
    release();
    _listener = std::move(listener);
    _url = url;
    _safeUrl = QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    _ws = new QWebSocket();
    _ws->setSslConfiguration(ApiConfig::sslConfiguration());
    // A frame or message longer than this closes the connection instead of
    // being gathered in memory.
    _ws->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    _ws->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    // A listener may end this channel from inside its callback: every callback
    // is copied before it runs, and nothing touches the channel afterwards.
    _connections.push_back(QObject::connect(_ws, &QWebSocket::connected, _ws, [this] {
        if (auto fn = _listener.opened) fn();
    }));
    _connections.push_back(QObject::connect(_ws, &QWebSocket::textMessageReceived, _ws, [this](const QString &t) {
        if (auto fn = _listener.text) fn(t);
    }));
    _connections.push_back(QObject::connect(_ws, &QWebSocket::binaryMessageReceived, _ws, [this](const QByteArray &) {
        if (auto fn = _listener.binary) fn();
    }));
    _connections.push_back(QObject::connect(_ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), _ws, [this](QAbstractSocket::SocketError) {
        const QString text = clean(_ws->errorString());
        if (auto fn = _listener.error) fn(text);
    }));
    _connections.push_back(QObject::connect(_ws, &QWebSocket::disconnected, _ws, [this] {
        if (auto fn = _listener.closed) fn();
    }));
    _ws->open(QUrl(url));
}

std::optional<QString> WSQtChannel::sendText(const QString &text) {
    if (!_ws || _ws->state() != QAbstractSocket::ConnectedState) return QStringLiteral("WebSocket is not open");
    const qint64 written = _ws->sendTextMessage(text);
    if (written < 0 || (written == 0 && !text.isEmpty())) {
        const QString error = _ws->errorString();
        return clean(error.isEmpty() ? QStringLiteral("WebSocket write failed") : error);
    }
    return std::nullopt;
}

void WSQtChannel::detach() {
    for (auto &c : _connections) QObject::disconnect(c);
    _connections.clear();
    _listener = Listener{};
}

QCoro::Task<std::optional<QString>> WSQtChannel::close() {
    detach();
    if (_ws && _ws->state() == QAbstractSocket::ConnectedState) _ws->close();
    else if (_ws && _ws->state() != QAbstractSocket::UnconnectedState) _ws->abort();
    co_return std::nullopt;
}

void WSQtChannel::release() {
    detach();
    QWebSocket *ws = std::exchange(_ws, nullptr);
    if (!ws) return;
    // A channel destroyed while the application object is torn down (queued
    // work that never ran is destroyed with Qt's event queue locked) can no
    // longer close or delete its socket: posting that would deadlock the
    // exit. The process is ending; the socket goes with it.
    if (QCoreApplication::closingDown()) return;
    if (ws->state() != QAbstractSocket::ConnectedState && ws->state() != QAbstractSocket::ClosingState) {
        ws->abort(); // a handshake that never finished
        ws->deleteLater();
        return;
    }
    // Let the closing handshake finish on its own, but not for ever.
    if (ws->state() == QAbstractSocket::ConnectedState) ws->close();
    QPointer<QWebSocket> guard(ws);
    auto bound = std::make_shared<TimerHandle>(scheduler().singleShot(kCloseGraceMs, [guard] {
        if (guard) {
            guard->abort();
            guard->deleteLater();
        }
    }));
    QObject::connect(ws, &QWebSocket::disconnected, ws, [ws, bound] {
        bound->cancel();
        ws->deleteLater();
    });
}

} // namespace lirune
