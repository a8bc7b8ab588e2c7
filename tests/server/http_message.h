#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace lirune::testserver {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

inline void addHeader(HeaderList &headers, const QByteArray &name, const QByteArray &value) {
    headers.append(qMakePair(name, value));
}

// First value of a header, names compared without case; empty when absent.
QByteArray headerValue(const HeaderList &headers, const QByteArray &name);

// One HTTP/1.1 request exactly as it arrived (body de-chunked).
struct HttpRequest {
    QByteArray method;
    QByteArray rawPath;   // percent-encoded path, without the query
    QByteArray rawQuery;  // text after "?", percent-encoded
    QByteArray version;   // "HTTP/1.1"
    HeaderList headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

class PendingAnswer;

struct HttpResponse {
    int status = 200;
    HeaderList headers;   // Content-Length is added when written
    QByteArray body;
    bool headOnly = false; // answer to HEAD: headers describe the body, no body bytes
    bool close = false;    // close the connection after writing
    // Set by a handler whose answer waits for other work: the answer goes out
    // when the handler's code sends it through this (the fields above are unused).
    std::shared_ptr<PendingAnswer> pending;

    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse later(std::shared_ptr<PendingAnswer> pending);
};

// An answer given after the handler returned. The handler keeps the
// shared pointer in its callbacks and sends once; the server connects its
// delivery. Whichever comes second triggers the delivery.
class PendingAnswer {
public:
    void send(HttpResponse response);
    void onSent(std::function<void(const HttpResponse &)> deliver);

private:
    std::optional<HttpResponse> _response;
    std::function<void(const HttpResponse &)> _deliver;
};

QByteArray reasonPhrase(int status);

} // namespace lirune::testserver
