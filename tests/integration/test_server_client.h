/*
 * Lets a test talk to the backend over real TLS connections while keeping the test code
 * synchronous. An HTTP call builds its request with the server's SSL configuration and the current
 * token, runs the event loop through TestServer::waitUntil until the answer is in, and hands back
 * a plain copy of it. The socket client gathers frames as they arrive, and its wait methods look
 * through what has been gathered. Both clients hold a reference to the server, which must outlive
 * them. An HTTP client sends no authorization until login() succeeds or a test sets the token
 * itself.
 */
#pragma once

// Plain HTTPS and WebSocket clients for the test backend's own tests: the
// backend's CA is trusted through the SSL configuration, peer verification on.
#include "server/test_server.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>
#include <optional>

namespace lirune::testserver::testing {

// A copy of the answer that stays usable after the QNetworkReply is gone. The accessors parse the
// body anew on each call and tolerate bodies that are not JSON.
struct Reply {
    int status = 0;                       // 0 when no answer arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Exceptions are turned off: a malformed or empty body yields a discarded value, for which
    // is_object() is false.
    Json json() const {
        Json j = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
        return j;
    }
    Json data() const {
        const Json j = json();
        return j.is_object() && j.contains("data") ? j["data"] : Json();
    }
    // -999 stands for "no integer code": {"code":"0"} gives -999, {"code":0} gives 0.
    int code() const {
        const Json j = json();
        return j.is_object() && j.contains("code") && j["code"].is_number_integer() ? j["code"].get<int>() : -999;
    }
    QByteArray header(const QByteArray &name) const {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
};

class HttpClient {
public:
    explicit HttpClient(TestServer &server) : _server(server) {}

    QString token;
    int timeoutMs = 10000;

    // POST and PUT pass their body on even when it is empty; other methods with an empty body are
    // sent without one. The extra headers are set after request() has run, so an Authorization
    // given here replaces the one made from the token.
    Reply send(const QByteArray &method, const QString &path, const QByteArray &body = {},
               const QByteArray &contentType = "application/json", const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
        QNetworkRequest req = request(path);
        if (!contentType.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        for (const auto &h : headers) req.setRawHeader(h.first, h.second);
        QNetworkReply *reply = method == "HEAD"                                     ? _nam.head(req)
            : body.isEmpty() && method != "POST" && method != "PUT" ? _nam.sendCustomRequest(req, method)
            : _nam.sendCustomRequest(req, method, body);
        return wait(reply);
    }
    Reply get(const QString &path) { return send("GET", path, {}, {}); }
    Reply post(const QString &path, const Json &body = Json::object()) { return send("POST", path, bytes(body)); }
    Reply put(const QString &path, const Json &body) { return send("PUT", path, bytes(body)); }
    Reply del(const QString &path) { return send("DELETE", path, {}, {}); }

    Reply upload(const QString &path, const QString &fileName, const QByteArray &data,
                 const QList<QPair<QByteArray, QByteArray>> &fields = {}) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
        file.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        file.setBody(data);
        multi->append(file);
        for (const auto &f : fields) {
            QHttpPart p;
            p.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(QString::fromUtf8(f.first)));
            p.setBody(f.second);
            multi->append(p);
        }
        QNetworkReply *reply = _nam.post(request(path), multi);
        // The network manager reads the parts while the upload runs, so they must live as long as
        // the reply; as its child they are deleted with it.
        multi->setParent(reply);
        return wait(reply);
    }

    // Signs in over REST and keeps the token.
    Json login(const QString &username, const QString &password) {
        const Reply r = post(QStringLiteral("/auth/login"),
                             Json{{"username", utf8(username)}, {"password", utf8(password)}, {"device_id", "dev-1"},
                                  {"device_type", "macos"}, {"device_name", "Test"}});
        const Json d = r.data();
        // A refused login leaves the earlier token in place.
        if (d.is_object() && d.contains("token")) token = qstr(d["token"].get<std::string>());
        return d;
    }

private:
    QNetworkRequest request(const QString &path) {
        // Uploaded files are served from the origin itself, all other paths below the API base
        // URL.
        const QString url = path.startsWith(QLatin1String("/uploads")) ? _server.origin() + path : _server.baseUrl() + path;
        QNetworkRequest req{QUrl(url)};
        req.setSslConfiguration(_server.clientSslConfiguration());
        req.setTransferTimeout(timeoutMs);
        if (!token.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return req;
    }

    Reply wait(QNetworkReply *reply) {
        // Waits 5 s longer than the request's own timeout (10000 + 5000 ms by default), so a
        // stalled transfer normally ends with its own network error before the abort below is
        // needed.
        TestServer::waitUntil([reply] { return reply->isFinished(); }, timeoutMs + 5000);
        Reply r;
        if (!reply->isFinished()) reply->abort();
        // Without an HTTP answer the attribute is an invalid QVariant and toInt() gives 0.
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.error = reply->error();
        r.body = reply->readAll();
        r.headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return r;
    }

    TestServer &_server;
    QNetworkAccessManager _nam;
};

// A WebSocket client that collects the frames it receives.
class WsClient {
public:
    explicit WsClient(TestServer &server) : _server(server) {
        _ws.setSslConfiguration(server.clientSslConfiguration());
        QObject::connect(&_ws, &QWebSocket::textMessageReceived, [this](const QString &t) {
            texts.append(t.toUtf8());
            // Text that is not JSON is kept as a discarded value, so frames and texts stay in step
            // index by index.
            frames.append(Json::parse(t.toStdString(), nullptr, false));
        });
    }

    bool open(const QString &token, int timeoutMs = 5000) {
        _ws.open(QUrl(_server.wsUrl() + QStringLiteral("?device_type=macos&token=") + token));
        // Either end state stops the wait, so a refused connection returns false without using up
        // the timeout.
        TestServer::waitUntil([this] {
            return _ws.state() == QAbstractSocket::ConnectedState || _ws.state() == QAbstractSocket::UnconnectedState;
        }, timeoutMs);
        return _ws.state() == QAbstractSocket::ConnectedState;
    }
    void send(const Json &frame) { _ws.sendTextMessage(QString::fromStdString(frame.dump())); }
    bool connected() const { return _ws.state() == QAbstractSocket::ConnectedState; }
    bool waitClosed(int timeoutMs = 5000) {
        return TestServer::waitUntil([this] { return _ws.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    QWebSocket &socket() { return _ws; }

    // The first received frame of this type (waiting for it).
    std::optional<Json> waitFor(const std::string &type, int timeoutMs = 5000) {
        std::optional<Json> found;
        // The search starts at the oldest frame, so one that came before the call counts too, and
        // a second call for the same type returns the same frame.
        TestServer::waitUntil([&] {
            for (const auto &f : frames)
                if (f.is_object() && f.value("type", "") == type) {
                    found = f;
                    return true;
                }
            return false;
        }, timeoutMs);
        return found;
    }
    int count(const std::string &type) const {
        int n = 0;
        for (const auto &f : frames)
            if (f.is_object() && f.value("type", "") == type) ++n;
        return n;
    }

    QList<Json> frames;
    QList<QByteArray> texts;

private:
    TestServer &_server;
    // Declared after frames and texts and so destroyed before them: its message handler writes to
    // both.
    QWebSocket _ws;
};

} // namespace lirune::testserver::testing
