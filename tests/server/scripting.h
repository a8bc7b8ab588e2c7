#pragma once

#include "server/http_message.h"
#include "server/multipart.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <optional>

namespace lirune::testserver {

// A scripted answer for requests that match `method` and `path`.
// Paths are written like routes: "/chat/list" (under /api/v1), "/chat/{id}/members"
// ({x} matches one segment), "/uploads/*" (prefix); a path starting with
// "/api/v1" or "/uploads" is taken as the full path.
struct RouteScript {
    enum class Action {
        Respond, // answer (after delayMs)
        Drop,    // close the connection without an answer (after delayMs)
        DropAnswer, // the real handler runs (its effects stay), then the connection closes without its answer
        Hang,    // never answer; the connection stays open until the client gives up
    };

    QByteArray method;                 // empty: any method
    QString path;
    Action action = Action::Respond;
    int status = 0;                    // 0: the real handler answers (its answer may be delayed)
    std::optional<QByteArray> body;    // with status: this exact body; none: an error envelope for status
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0;
    int times = 1;                     // how many requests it applies to; -1: until cleared (sticky)
    HeaderList headers;                // with status: extra headers (a Content-Length here announces its own length)
    bool close = false;                // with status: close the connection after the answer
    int dripMs = 0;                    // with status and body: the body goes out one byte every dripMs
    bool held = false;                 // the answer (or drop) waits for TestServer::releaseHeld(), then delayMs
};

// One request as the server received it.
struct LoggedRequest {
    qint64 index = 0;          // 0, 1, 2 ... in arrival order
    QByteArray method;
    QString path;              // full path as sent (percent-encoded), e.g. "/api/v1/chat/list"
    QString apiPath;           // path below /api/v1 ("/chat/list"); empty for other paths
    QByteArray rawQuery;
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;           // raw bytes exactly as received (de-chunked)
    QList<MultipartPart> parts;
    int status = 0;            // status answered; 0 while pending, -1 dropped, -2 hung
    bool scripted = false;     // answered or disturbed by a RouteScript

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    QString queryValue(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    const MultipartPart *part(const QString &name) const;
    // Keys of the top-level JSON object of the body, in the order sent.
    QStringList bodyKeys() const;
};

} // namespace lirune::testserver
