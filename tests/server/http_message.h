#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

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

struct HttpResponse {
    int status = 200;
    HeaderList headers;   // Content-Length is added when written
    QByteArray body;
    bool headOnly = false; // answer to HEAD: headers describe the body, no body bytes
    bool close = false;    // close the connection after writing

    static HttpResponse json(int status, const QByteArray &body);
};

QByteArray reasonPhrase(int status);

} // namespace lirune::testserver
