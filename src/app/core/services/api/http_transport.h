#pragma once

#include "core/async/lifetime.h"
#include "core/json/json.h"
#include "core/services/api/api_failure.h"
#include "core/services/api/multipart_form.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace lirune {

using QueryParameters = QList<QPair<QString, QString>>;

// One REST request as the client's stages see it: everything needed to send
// it again (retry, replay with a new token).
struct HttpRequest {
    QByteArray method; // GET, POST, PUT, DELETE
    QString path;      // relative to the REST base URL
    QueryParameters query;
    std::optional<Json> body;
    std::optional<MultipartForm> form; // uploads
    QList<QPair<QByteArray, QByteArray>> headers;
    int retryCount = 0;
    bool sendOnce = false; // never retried by the transport rule (payments)
    qint64 connectTimeoutMs = 30000;
    qint64 sendTimeoutMs = 60000; // 0: none
    qint64 receiveTimeoutMs = 30000;
    // The whole exchange ends by then, however the bytes trickle in; an upload
    // gets more time by its size (see deadlineFor). 0: none.
    qint64 deadlineMs = 60000;
    qint64 maxAnswerBytes = 16 * 1024 * 1024; // a longer answer is refused

    QString uri() const; // base URL + path + query
    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct HttpAnswer {
    int status = 0;
    QByteArray raw;
    std::optional<Json> json; // the body decoded, when it is JSON
};

struct HttpResult {
    std::optional<HttpAnswer> answer; // set on a 2xx answer
    HttpFailure failure;              // otherwise
    bool ok() const { return answer.has_value(); }
};

// Sends single attempts over one QNetworkAccessManager, with separate
// connect, send and receive time-outs (Qt has only one transfer time-out),
// and maps every outcome to an answer or a failure kind.
class HttpTransport {
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    QCoro::Task<HttpResult> send(HttpRequest request);
    // Abandons every request in flight; later sends fail as cancelled.
    void close();
    bool isClosed() const { return _closed; }

private:
    struct InFlight;
    class FinishAwaiter;
    // The manager goes with deleteLater(): a transport can end inside a
    // signal of one of its replies (the last owner let go in the code the
    // answer resumed), and the manager deletes its replies with it.
    struct LaterDeleter {
        void operator()(QNetworkAccessManager *nam) const;
    };
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> _nam;
    std::vector<std::shared_ptr<InFlight>> _inFlight;
    bool _closed = false;
    Lifetime _lifetime;
};

} // namespace lirune
