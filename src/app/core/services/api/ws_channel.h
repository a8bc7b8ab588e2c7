#pragma once

#include "core/di/app_container.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

// One WebSocket connection as WebSocketService uses it. The application's
// channel runs on QWebSocket (WSQtChannel); tests drive a fake one.
class WSChannel {
public:
    // Where a channel reports what happens to it. Each callback may be empty.
    struct Listener {
        std::function<void()> opened;                     // the handshake is done
        std::function<void(const QString &)> text;        // a text frame arrived
        std::function<void()> binary;                     // a binary frame arrived (this protocol has none)
        std::function<void(const QString &)> error;       // the connection failed (before or after the handshake)
        std::function<void()> closed;                     // the connection ended
    };

    virtual ~WSChannel() = default;

    // Starts opening the connection; events reach the listener until detach().
    // Error texts never carry the URL's query.
    virtual void open(const QString &url, Listener listener) = 0;
    // Writes one text frame; returns the error when it could not be written.
    virtual std::optional<QString> sendText(const QString &text) = 0;
    // From now on nothing reaches the listener.
    virtual void detach() = 0;
    // Closes the connection; returns the error when closing failed.
    virtual QCoro::Task<std::optional<QString>> close() = 0;
};

// Makes the channels of WebSocketService (tests override the provider).
struct WSChannelFactory {
    std::function<std::unique_ptr<WSChannel>()> create;
};

// The application's factory: channels on QWebSocket with the API's TLS settings.
extern const Provider<WSChannelFactory> wsChannelFactoryProvider;

} // namespace lirune
