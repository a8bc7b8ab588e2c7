#include "core/services/api/http_transport.h"

#include "core/async/scheduler.h"
#include "core/services/api/api_config.h"

#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <coroutine>

namespace lirune {
namespace {

enum class Phase { connecting, sending, receiving };

// A body Qt cannot rewind. Qt silently sends a request again when a kept-alive
// connection closes before any answer; a body that cannot be read twice makes
// that resend fail instead, so a request marked "send once" goes out once.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), _bytes(std::move(bytes)) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return _bytes.size() - _pos + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 max) override {
        const qint64 n = qMin(max, qint64(_bytes.size()) - _pos);
        if (n <= 0) return _pos >= _bytes.size() ? -1 : 0;
        memcpy(data, _bytes.constData() + _pos, size_t(n));
        _pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _bytes;
    qint64 _pos = 0;
};

// The time-out state of one attempt, shared with the reply's signal handlers.
struct Watch {
    Phase phase = Phase::connecting;
    std::optional<FailureKind> timedOut;
    bool pastDeadline = false;
    bool tooLarge = false;
    qint64 maxBytes = 0;
    TimerHandle timer;
    TimerHandle deadline;
    QPointer<QNetworkReply> reply;
    qint64 connectMs, sendMs, receiveMs;
    bool hasBody = false;

    void arm(Phase p) {
        phase = p;
        const qint64 ms = p == Phase::connecting ? connectMs : p == Phase::sending ? sendMs : receiveMs;
        if (ms <= 0) {
            timer.cancel();
            return;
        }
        const FailureKind kind = p == Phase::connecting ? FailureKind::connectionTimeout
                                 : p == Phase::sending  ? FailureKind::sendTimeout
                                                        : FailureKind::receiveTimeout;
        timer = scheduler().singleShot(ms, [this, kind] {
            timedOut = kind;
            if (reply) reply->abort();
        });
    }
    void connected() {
        if (phase == Phase::connecting) arm(hasBody ? Phase::sending : Phase::receiving);
    }
    void armDeadline(qint64 ms) {
        if (ms <= 0) return;
        deadline = scheduler().singleShot(ms, [this] {
            timedOut = phase == Phase::connecting ? FailureKind::connectionTimeout
                       : phase == Phase::sending  ? FailureKind::sendTimeout
                                                  : FailureKind::receiveTimeout;
            pastDeadline = true;
            if (reply) reply->abort();
        });
    }
    // Refuses an answer longer than allowed, announced or as it arrives.
    void checkSize(qint64 bytes) {
        if (maxBytes <= 0 || bytes <= maxBytes || tooLarge) return;
        tooLarge = true;
        timer.cancel();
        if (reply) reply->abort();
    }
};

// Time for a whole exchange: the request's own, plus for an upload one
// second per 16 KB of files (a slow but moving line still finishes).
qint64 httpDeadlineFor(const HttpRequest &request) {
    if (request.deadlineMs <= 0 || !request.form) return request.deadlineMs;
    qint64 bytes = 0;
    for (const MultipartForm::FilePart &f : request.form->files)
        bytes += f.path.isEmpty() ? f.bytes.size() : QFileInfo(f.path).size();
    return request.deadlineMs + bytes / 16;
}

FailureKind kindOf(QNetworkReply::NetworkError e, bool *socketError) {
    *socketError = false;
    switch (e) {
    case QNetworkReply::OperationCanceledError: return FailureKind::cancelled;
    case QNetworkReply::SslHandshakeFailedError: return FailureKind::badCertificate;
    case QNetworkReply::TimeoutError: return FailureKind::receiveTimeout;
    // The host could not be reached at all.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return FailureKind::connectionError;
    // A connection that was there broke.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        *socketError = true;
        return FailureKind::other;
    default: return FailureKind::other;
    }
}

} // namespace

QString HttpRequest::uri() const {
    QString out = ApiConfig::baseUrl() + path;
    if (!query.isEmpty()) {
        QStringList items;
        items.reserve(query.size());
        for (const auto &[k, v] : query) {
            items << QString::fromLatin1(QUrl::toPercentEncoding(k)) + QLatin1Char('=')
                         + QString::fromLatin1(QUrl::toPercentEncoding(v));
        }
        out += QLatin1Char('?') + items.join(QLatin1Char('&'));
    }
    return out;
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

// One request on its way. Every handler this transport puts on the reply
// has `handlers` as its context, so all of them leave the reply together:
// once the reply has finished (or was abandoned), nothing the reply emits
// afterwards reaches this transport or the coroutine that waited for it.
struct HttpTransport::InFlight {
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QObject> handlers = std::make_unique<QObject>();
    std::coroutine_handle<> waiter;
    bool done = false;      // the waiter has been (or is being) resumed
    bool abandoned = false; // the transport closed: the reply is gone

    // Takes the handlers off the reply and resumes the waiter, once.
    void finish() {
        if (done) return;
        done = true;
        if (reply) QObject::disconnect(reply.data(), nullptr, handlers.get(), nullptr);
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

// co_await FinishAwaiter{f}: resumes once, when the reply has finished or the
// transport abandoned it; never a second time, whatever the reply emits later
// (Qt 6.4 emits finished() again for a reply aborted before its queued start).
class HttpTransport::FinishAwaiter {
public:
    explicit FinishAwaiter(std::shared_ptr<InFlight> f) : _f(std::move(f)) {}
    bool await_ready() const noexcept { return _f->done || !_f->reply || _f->reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        _f->waiter = awaiting;
        InFlight *f = _f.get();
        QObject::connect(_f->reply.data(), &QNetworkReply::finished, _f->handlers.get(), [f] { f->finish(); });
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<InFlight> _f;
};

void HttpTransport::LaterDeleter::operator()(QNetworkAccessManager *nam) const {
    if (nam) nam->deleteLater();
}

HttpTransport::HttpTransport() : _nam(new QNetworkAccessManager) { _nam->setTransferTimeout(0); }

HttpTransport::~HttpTransport() {
    // Coroutines resumed by the close below see a closed transport and leave it alone.
    _lifetime.end();
    close();
}

void HttpTransport::close() {
    _closed = true;
    const std::vector<std::shared_ptr<InFlight>> pending = std::exchange(_inFlight, {});
    // First every reply loses this transport's handlers, so aborting one runs
    // none of our code (a coroutine resumed inside abort() could end this
    // transport, or the reply, while Qt is still in it).
    for (const auto &f : pending) {
        f->abandoned = true;
        if (f->reply) QObject::disconnect(f->reply.data(), nullptr, f->handlers.get(), nullptr);
    }
    // Then each is aborted once and deleted at once: Qt 6.4 still starts a
    // request whose queued start had not run when it was aborted, so a reply
    // left to deleteLater() could send an abandoned request after all.
    for (const auto &f : pending) {
        if (f->reply) f->reply->abort();
        delete f->reply.data();
    }
    // Last the waiting coroutines resume as cancelled. What they go on to do
    // may end this transport: nothing of it is touched after this loop.
    for (const auto &f : pending) f->finish();
}

QCoro::Task<HttpResult> HttpTransport::send(HttpRequest request) {
    HttpResult result;
    result.failure.kind = FailureKind::cancelled;
    result.failure.message = QStringLiteral("Client closed");
    if (_closed) co_return result;

    const QString uri = request.uri();
    QNetworkRequest r{QUrl(uri, QUrl::StrictMode)};
    r.setSslConfiguration(ApiConfig::sslConfiguration());
    r.setTransferTimeout(0);
    // A redirect is never followed: it would carry the token, or a sign-in's
    // password, to wherever the answer points.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!request.form) r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : request.headers) r.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    QByteArray payload;
    if (request.form) {
        QString error;
        QHttpMultiPart *multi = request.form->build(nullptr, &error);
        if (!multi) {
            result.failure.kind = FailureKind::other;
            result.failure.message = error;
            co_return result;
        }
        reply = _nam->post(r, multi);
        multi->setParent(reply);
    } else {
        if (request.body) payload = toJsonBytes(*request.body);
        if (request.sendOnce) {
            r.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            r.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
            auto *body = new OneShotBody(payload, nullptr);
            reply = _nam->sendCustomRequest(r, request.method, body);
            body->setParent(reply);
        } else {
            reply = _nam->sendCustomRequest(r, request.method, payload);
        }
    }
    auto flight = std::make_shared<InFlight>();
    flight->reply = reply;
    _inFlight.push_back(flight);
    QObject *handlers = flight->handlers.get();

    auto watch = std::make_shared<Watch>();
    watch->reply = reply;
    watch->connectMs = request.connectTimeoutMs;
    watch->sendMs = request.sendTimeoutMs;
    watch->receiveMs = request.receiveTimeoutMs;
    watch->hasBody = request.form.has_value() || !payload.isEmpty();
    watch->maxBytes = request.maxAnswerBytes;
    watch->arm(Phase::connecting);
    watch->armDeadline(httpDeadlineFor(request));
    QObject::connect(reply, &QNetworkReply::encrypted, handlers, [watch] { watch->connected(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, handlers, [watch](qint64 sent, qint64) {
        if (sent <= 0) return;
        if (watch->phase == Phase::connecting) watch->connected();
        else if (watch->phase == Phase::sending) watch->arm(Phase::sending);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, handlers, [watch] {
        if (watch->phase != Phase::receiving) watch->arm(Phase::receiving);
    });
    // The receive time-out counts idle time: every sign of the answer restarts it.
    const auto receiving = [watch] { watch->arm(Phase::receiving); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, handlers, receiving);
    QObject::connect(reply, &QNetworkReply::downloadProgress, handlers, receiving);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, handlers, [watch] {
        if (!watch->reply) return;
        const QVariant announced = watch->reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid()) watch->checkSize(announced.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, handlers,
                     [watch](qint64 received, qint64) { watch->checkSize(received); });

    auto alive = _lifetime.guard();
    co_await FinishAwaiter(flight);
    flight->done = true;
    watch->timer.cancel();
    watch->deadline.cancel();
    if (flight->abandoned || !alive || !flight->reply) {
        // Closed while on its way: the reply is gone (or goes with the manager).
        result.failure.message = QStringLiteral("Operation canceled");
        co_return result;
    }
    std::erase(_inFlight, flight);
    QObject::disconnect(reply, nullptr, flight->handlers.get(), nullptr);
    reply->deleteLater();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (watch->tooLarge) {
        result.failure.kind = FailureKind::tooLarge;
        result.failure.message = QStringLiteral("Answer longer than %1 bytes").arg(request.maxAnswerBytes);
        co_return result;
    }
    if (watch->timedOut) {
        result.failure.kind = *watch->timedOut;
        result.failure.message = QStringLiteral("%1 after %2").arg(
            *watch->timedOut == FailureKind::connectionTimeout ? QStringLiteral("Connection timeout")
            : *watch->timedOut == FailureKind::sendTimeout     ? QStringLiteral("Send timeout")
                                                               : QStringLiteral("Receive timeout"),
            watch->pastDeadline ? QStringLiteral("the request's deadline") : QStringLiteral("no progress"));
        co_return result;
    }
    // A reply that broke on the way (a body cut short, a reset) is a transport
    // failure whatever its status line said.
    const QNetworkReply::NetworkError error = reply->error();
    const bool transportError = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (status >= 300 && status <= 399 && !transportError) {
        result.failure.kind = FailureKind::redirect;
        result.failure.status = status;
        result.failure.message = QStringLiteral("Redirect not followed: status %1").arg(status);
        co_return result;
    }
    if (status > 0 && !transportError) {
        HttpAnswer answer;
        answer.status = status;
        answer.raw = reply->readAll();
        answer.json = parseJson(answer.raw);
        if (status >= 200 && status <= 299) {
            result.answer = std::move(answer);
            co_return result;
        }
        result.failure.kind = FailureKind::badResponse;
        result.failure.status = status;
        result.failure.body = std::move(answer.json);
        result.failure.message = QStringLiteral("Bad response: status %1").arg(status);
        co_return result;
    }
    bool socketError = false;
    result.failure.kind = kindOf(error, &socketError);
    result.failure.socketError = socketError;
    result.failure.message = reply->errorString();
    co_return result;
}

} // namespace lirune
