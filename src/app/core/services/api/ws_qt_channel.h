#pragma once

#include "core/services/api/ws_channel.h"

#include <QMetaObject>
#include <vector>

class QWebSocket;

namespace lirune {

// A WSChannel on QWebSocket, with the TLS settings of ApiConfig (peer
// verification always on; certificate errors fail the connection).
class WSQtChannel final : public WSChannel {
public:
    WSQtChannel();
    ~WSQtChannel() override;

    // Longest frame, and longest message, the server may send.
    static constexpr quint64 kMaxIncomingBytes = 1024 * 1024;

    void open(const QString &url, Listener listener) override;
    std::optional<QString> sendText(const QString &text) override;
    void detach() override;
    QCoro::Task<std::optional<QString>> close() override;

private:
    QString clean(const QString &error) const;
    void release();

    QWebSocket *_ws = nullptr;
    Listener _listener;
    QString _url;
    QString _safeUrl;
    std::vector<QMetaObject::Connection> _connections;
};

} // namespace lirune
