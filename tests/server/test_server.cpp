#include "server/test_server.h"

#include "server/backend.h"
#include "server/certificates.h"
#include "server/endpoints/endpoints.h"
#include "server/http_connection.h"
#include "server/router.h"
#include "server/seed.h"
#include "server/wire.h"
#include "server/ws_hub.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace lirune::testserver {
namespace {

// Certificates for servers without a data folder: made once per process.
struct SharedCertificates {
    QTemporaryDir dir;
    CertificateFiles files;
};

const CertificateFiles &sharedCertificates() {
    static SharedCertificates *shared = [] {
        auto *s = new SharedCertificates;
        s->files = generateCertificates(s->dir.path());
        return s;
    }();
    return shared->files;
}

Router buildRoutes() {
    Router r;
    registerAuthEndpoints(r);
    registerQrEndpoints(r);
    registerUserEndpoints(r);
    registerProfileEndpoints(r);
    registerAccountEndpoints(r);
    registerMemberAdminEndpoints(r);
    registerSettingsEndpoints(r);
    registerChatEndpoints(r);
    registerMessageEndpoints(r);
    registerContactEndpoints(r);
    registerUploadEndpoints(r);
    registerMediaEndpoints(r);
    registerCallEndpoints(r);
    registerMomentEndpoints(r);
    registerWalletEndpoints(r);
    return r;
}

bool methodMatches(const QByteArray &want, const QByteArray &got) { return want.isEmpty() || want == got; }

} // namespace

QString fullPath(const QString &path) {
    if (path.startsWith(QLatin1String("/api/v1/")) || path == QLatin1String("/api/v1")
        || path.startsWith(QLatin1String("/uploads")))
        return path;
    return QStringLiteral("/api/v1") + path;
}

const MultipartPart *LoggedRequest::part(const QString &name) const {
    for (const auto &p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

QStringList LoggedRequest::bodyKeys() const {
    QStringList keys;
    const auto j = parseBody(body);
    if (j && j->is_object())
        for (auto it = j->begin(); it != j->end(); ++it) keys.append(qstr(it.key()));
    return keys;
}

struct TestServer::Impl {
    Options options;
    Backend backend;
    Router router = buildRoutes();
    quint16 lastPort = 0; // where the last start listened
    QSslServer *ssl = nullptr;
    QWebSocketServer *wsServer = nullptr;
    WsHub *hub = nullptr;
    QList<QPointer<HttpConnection>> connections;
    std::vector<RouteScript> scripts;
    std::vector<std::function<void()>> held; // answers of held requests, waiting for releaseHeld()
    std::unique_ptr<QTemporaryDir> tempData;
    CertificateFiles certs;
    QString dataDir;
    Handshake handshake = Handshake::Accept;
    int refuseStatus = 403;
    QList<TestUser> created;
};

TestServer::TestServer(QObject *parent) : TestServer(Options{}, parent) {}

TestServer::TestServer(const Options &options, QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {
    d->options = options;
    d->hub = new WsHub(d->backend.store, this);
    d->backend.hub = d->hub;
    d->hub->onConnected = [this](qint64 u) { Q_EMIT userConnected(u); };
    d->hub->onDisconnected = [this](qint64 u) { Q_EMIT userDisconnected(u); };
    d->hub->onSubscribed = [this](qint64 u, const QStringList &ids) { Q_EMIT userSubscribed(u, ids); };
    d->hub->onFrame = [this](qint64 u, const QByteArray &t) { Q_EMIT frameReceived(u, t); };
}

TestServer::~TestServer() {
    stop();
    // Children (hub, sockets) go while the state their callbacks touch still exists.
    const QObjectList kids = children();
    for (QObject *k : kids) delete k;
    d->hub = nullptr;
    d->backend.hub = nullptr;
    d->backend.media = nullptr;
    d->wsServer = nullptr;
}

bool TestServer::start() {
    if (isRunning()) return true;
    _error.clear();
    if (d->options.dataDir.isEmpty()) {
        d->tempData = std::make_unique<QTemporaryDir>();
        d->dataDir = d->tempData->path();
        d->certs = sharedCertificates();
    } else {
        d->dataDir = QDir(d->options.dataDir).absolutePath();
        d->certs = generateCertificates(d->dataDir);
    }
    if (!d->certs.ok()) {
        _error = d->certs.error;
        return false;
    }
    d->backend.uploadDir = QDir(d->dataDir).filePath(QStringLiteral("uploads"));
    QDir().mkpath(d->backend.uploadDir);

    QFile certFile(d->certs.certFile), keyFile(d->certs.keyFile);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        _error = QStringLiteral("cannot read the server certificate");
        return false;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    conf.setProtocol(QSsl::TlsV1_2OrLater);

    d->wsServer = new QWebSocketServer(QStringLiteral("lirune-test-server"), QWebSocketServer::NonSecureMode, this);
    connect(d->wsServer, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *ws = d->wsServer->nextPendingConnection()) {
            const QString token = QUrlQuery(ws->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
            User *u = d->backend.store.userForToken(token);
            if (!u) {
                ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid token"));
                ws->deleteLater();
                continue;
            }
            d->hub->add(ws, u->id, token);
        }
    });

    d->ssl = new QSslServer(this);
    d->ssl->setSslConfiguration(conf);
    connect(d->ssl, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *sock = d->ssl->nextPendingConnection()) {
            auto *tls = qobject_cast<QSslSocket *>(sock);
            if (!tls) {
                sock->deleteLater();
                continue;
            }
            auto *conn = new HttpConnection(
                tls, [this](HttpConnection *c, const HttpRequest &r) { onRequest(c, r); },
                [this](HttpConnection *c, const HttpRequest &r) { onUpgrade(c, r); },
                [this](HttpConnection *c) {
                    d->connections.removeAll(QPointer<HttpConnection>(c));
                    c->deleteLater();
                },
                this);
            d->connections.append(conn);
        }
    });
    // Started again after a stop: the same port, where clients look for it.
    if (!d->ssl->listen(QHostAddress::LocalHost, d->options.port ? d->options.port : d->lastPort)) {
        _error = d->ssl->errorString();
        delete d->ssl;
        d->ssl = nullptr;
        return false;
    }
    d->lastPort = d->ssl->serverPort();
    return true;
}

void TestServer::stop() {
    if (!d) return;
    if (d->ssl) {
        d->ssl->close();
        delete d->ssl;
        d->ssl = nullptr;
    }
    const auto connections = d->connections;
    d->connections.clear();
    for (const auto &c : connections)
        if (c) {
            c->drop();
            delete c.data();
        }
    if (d->hub) d->hub->closeAll();
    if (d->wsServer) {
        d->wsServer->close();
        delete d->wsServer;
        d->wsServer = nullptr;
    }
}

bool TestServer::isRunning() const { return d->ssl && d->ssl->isListening(); }
quint16 TestServer::port() const { return d->ssl ? d->ssl->serverPort() : 0; }
QString TestServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
QString TestServer::origin() const { return QStringLiteral("https://") + host(); }
QString TestServer::baseUrl() const { return origin() + QStringLiteral("/api/v1"); }
QString TestServer::wsUrl() const { return QStringLiteral("wss://") + host() + QStringLiteral("/api/v1/ws"); }
QString TestServer::caFile() const { return d->certs.caFile; }
QString TestServer::dataDir() const { return d->dataDir; }
QString TestServer::uploadDir() const { return d->backend.uploadDir; }

QSslConfiguration TestServer::clientSslConfiguration() const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    auto cas = c.caCertificates();
    cas.append(QSslCertificate::fromPath(caFile(), QSsl::Pem));
    c.setCaCertificates(cas);
    return c;
}

void TestServer::setMediaServer(const MediaServerConfig &config) {
    delete d->backend.media;
    d->backend.media = new MediaRooms(config, this);
}

Backend &TestServer::backend() { return d->backend; }
Store &TestServer::store() { return d->backend.store; }

// ---------------------------------------------------------------- requests

LoggedRequest TestServer::logEntry(const HttpRequest &req) const {
    LoggedRequest entry;
    entry.index = _log.isEmpty() ? 0 : _log.last().index + 1;
    entry.method = req.method;
    entry.path = QString::fromUtf8(req.rawPath);
    if (entry.path.startsWith(QLatin1String("/api/v1/"))) entry.apiPath = entry.path.mid(7);
    entry.rawQuery = req.rawQuery;
    entry.query = QUrlQuery(QString::fromUtf8(req.rawQuery));
    entry.headers = req.headers;
    return entry;
}

void TestServer::onRequest(HttpConnection *conn, const HttpRequest &req) {
    LoggedRequest entry = logEntry(req);
    entry.body = req.body;
    const QByteArray boundary = multipartBoundary(req.header("Content-Type"));
    if (!boundary.isEmpty())
        if (auto parts = parseMultipart(req.body, boundary)) entry.parts = *parts;
    _log.append(entry);
    const qsizetype at = _log.size() - 1;

    std::optional<RouteScript> script;
    for (auto it = d->scripts.begin(); it != d->scripts.end(); ++it) {
        if (!methodMatches(it->method, req.method) || !PathPattern(fullPath(it->path)).match(req.rawPath)) continue;
        script = *it;
        if (it->times > 0 && --it->times == 0) d->scripts.erase(it);
        break;
    }

    HttpResponse resp;
    const bool real = !script || script->action == RouteScript::Action::DropAnswer
                      || (script->action == RouteScript::Action::Respond && script->status == 0 && !script->body);
    if (real) {
        RequestContext ctx(d->backend, req, _log[at]);
        resp = d->router.dispatch(ctx);
    } else if (script->action == RouteScript::Action::Respond) {
        resp.status = script->status ? script->status : 200;
        if (script->body) {
            resp.body = *script->body;
            if (!script->contentType.isEmpty()) addHeader(resp.headers, "Content-Type", script->contentType);
        } else {
            resp = errorResponse(resp.status, QStringLiteral("scripted failure"));
        }
        for (const auto &h : script->headers) addHeader(resp.headers, h.first, h.second);
        resp.close = script->close;
    }
    _log[at].scripted = script.has_value();
    const bool head = req.method == "HEAD";
    if (real && resp.pending) {
        // The handler answers later (after the media server did its part).
        QPointer<TestServer> self(this);
        QPointer<HttpConnection> c(conn);
        const qint64 index = _log[at].index;
        const QString path = _log[at].path;
        resp.pending->onSent([self, c, index, path, script, head](const HttpResponse &later) {
            if (!self) return;
            for (qsizetype i = self->_log.size() - 1; i >= 0; --i) {
                LoggedRequest &r = self->_log[i];
                if (r.index == index && r.path == path && r.status == 0) {
                    self->answer(c, &r, later, script, head);
                    return;
                }
            }
            self->answer(c, nullptr, later, script, head);
        });
    } else {
        answer(conn, &_log[at], resp, script, head);
    }
    Q_EMIT requestReceived(entry.path);
}

void TestServer::answer(const QPointer<HttpConnection> &c, LoggedRequest *logged, HttpResponse resp,
                        const std::optional<RouteScript> &script, bool head) {
    LoggedRequest unlogged; // the log was cleared while the answer was pending
    if (!logged) logged = &unlogged;
    if (head) resp.headOnly = true;
    const int delay = script ? std::max(0, script->delayMs) : 0;
    std::function<void()> deliver;
    if (script && script->action == RouteScript::Action::Hang) {
        logged->status = -2;
    } else if (script && (script->action == RouteScript::Action::Drop || script->action == RouteScript::Action::DropAnswer)) {
        logged->status = -1;
        deliver = [c, delay] {
            if (!c) return;
            if (delay == 0) c->drop();
            else QTimer::singleShot(delay, c.data(), [c] { if (c) c->drop(); });
        };
    } else {
        logged->status = resp.status;
        const int drip = script ? script->dripMs : 0;
        deliver = [c, delay, drip, resp] {
            if (!c) return;
            if (drip > 0) c->respondDripping(resp, drip);
            else if (delay == 0) c->respond(resp);
            else QTimer::singleShot(delay, c.data(), [c, resp] { if (c) c->respond(resp); });
        };
    }
    if (deliver && script && script->held) d->held.push_back(std::move(deliver));
    else if (deliver) deliver();
}

void TestServer::onUpgrade(HttpConnection *conn, const HttpRequest &req) {
    LoggedRequest entry = logEntry(req);
    auto refuse = [&](int status, const QString &message) {
        entry.status = status;
        HttpResponse r = errorResponse(status, message);
        r.close = true;
        conn->respond(r);
    };
    if (req.rawPath != "/api/v1/ws") {
        refuse(404, QStringLiteral("接口不存在"));
    } else if (d->handshake == Handshake::Hang) {
        entry.status = -2;
    } else if (d->handshake == Handshake::Refuse) {
        refuse(d->refuseStatus, QStringLiteral("scripted refusal"));
    } else if (!d->backend.store.userForToken(entry.queryValue(QStringLiteral("token")))) {
        refuse(401, QStringLiteral("登录已失效，请重新登录"));
    } else if (QSslSocket *sock = conn->releaseSocket()) {
        entry.status = 101;
        d->connections.removeAll(QPointer<HttpConnection>(conn));
        conn->deleteLater();
        d->wsServer->handleConnection(sock);
        Q_EMIT sock->readyRead();
    }
    _log.append(entry);
    Q_EMIT requestReceived(entry.path);
}

// ---------------------------------------------------------------- scripts

void TestServer::script(const RouteScript &s) { d->scripts.push_back(s); }

namespace {
RouteScript scriptFor(const QByteArray &method, const QString &path, int times) {
    RouteScript s;
    s.method = method;
    s.path = path;
    s.times = times;
    return s;
}
} // namespace

void TestServer::failNext(const QByteArray &method, const QString &path, int status, std::optional<QByteArray> body,
                          int times) {
    RouteScript s = scriptFor(method, path, times);
    s.status = status;
    s.body = std::move(body);
    script(s);
}

void TestServer::delayNext(const QByteArray &method, const QString &path, int delayMs, int times) {
    RouteScript s = scriptFor(method, path, times);
    s.delayMs = delayMs;
    script(s);
}

void TestServer::dropNext(const QByteArray &method, const QString &path, int times) {
    RouteScript s = scriptFor(method, path, times);
    s.action = RouteScript::Action::Drop;
    script(s);
}

void TestServer::dropAnswerNext(const QByteArray &method, const QString &path, int times) {
    RouteScript s = scriptFor(method, path, times);
    s.action = RouteScript::Action::DropAnswer;
    script(s);
}

void TestServer::hangNext(const QByteArray &method, const QString &path, int times) {
    RouteScript s = scriptFor(method, path, times);
    s.action = RouteScript::Action::Hang;
    script(s);
}

void TestServer::holdNext(const QByteArray &method, const QString &path, int times) {
    RouteScript s = scriptFor(method, path, times);
    s.held = true;
    script(s);
}

void TestServer::releaseHeld() {
    const auto held = std::exchange(d->held, {});
    for (const auto &deliver : held) deliver();
}

void TestServer::clearScripts() { d->scripts.clear(); }

// ---------------------------------------------------------------- log

QList<LoggedRequest> TestServer::requests(const QString &path, const QByteArray &method) const {
    const PathPattern p(fullPath(path));
    QList<LoggedRequest> out;
    for (const auto &r : _log)
        if (methodMatches(method, r.method) && p.match(r.path.toUtf8())) out.append(r);
    return out;
}

int TestServer::requestCount(const QString &path, const QByteArray &method) const {
    return int(requests(path, method).size());
}

std::optional<LoggedRequest> TestServer::lastRequest(const QString &path, const QByteArray &method) const {
    const auto all = requests(path, method);
    if (all.isEmpty()) return std::nullopt;
    return all.last();
}

void TestServer::clearRequests() { _log.clear(); }

// ---------------------------------------------------------------- WebSocket

void TestServer::setHandshake(Handshake mode, int refuseStatus) {
    d->handshake = mode;
    d->refuseStatus = refuseStatus;
}

void TestServer::setPongEnabled(bool enabled) { d->hub->pongEnabled = enabled; }
void TestServer::push(qint64 userId, const Json &frame) { d->hub->send(userId, frame); }
void TestServer::pushRaw(qint64 userId, const QByteArray &text) { d->hub->sendRaw(userId, text); }
void TestServer::closeSockets(qint64 userId, int closeCode) { d->hub->closeUser(userId, closeCode); }
void TestServer::holdPushes(qint64 userId) { d->hub->hold(userId); }
void TestServer::releasePushes(qint64 userId) { d->hub->release(userId); }
int TestServer::socketCount(qint64 userId) const { return d->hub->socketCount(userId); }
QStringList TestServer::subscriptions(qint64 userId) const { return d->hub->subscriptions(userId); }

QList<QByteArray> TestServer::receivedFrames(qint64 userId) const {
    QList<QByteArray> out;
    for (const auto &f : d->hub->received)
        if (f.userId == userId) out.append(f.text);
    return out;
}

void TestServer::clearReceivedFrames() { d->hub->received.clear(); }

// ---------------------------------------------------------------- tokens, time

QString TestServer::issueToken(qint64 userId, const QString &deviceId) {
    return d->backend.store.issueToken(userId, deviceId);
}

void TestServer::expireToken(const QString &token) {
    if (Token *t = d->backend.store.token(token)) t->expiresAtMs = d->backend.store.nowMs() - 1;
}

void TestServer::expireTokensOf(qint64 userId) {
    for (auto &t : d->backend.store.tokens())
        if (t.userId == userId) t.expiresAtMs = d->backend.store.nowMs() - 1;
}

void TestServer::revokeToken(const QString &token, bool forceLogout) { ops::revokeToken(d->backend, token, forceLogout); }
void TestServer::setTokenLifetime(qint64 ms) { d->backend.store.tokenLifetimeMs = ms; }
void TestServer::advanceTime(qint64 ms) { d->backend.store.advance(ms); }
bool TestServer::isTokenValid(const QString &token) const { return d->backend.store.isTokenValid(token); }

// ---------------------------------------------------------------- domain helpers

namespace {
TestUser toTestUser(const User &u, const QString &password) {
    return TestUser{u.id, u.uuid, u.username, password, u.nickname};
}
} // namespace

void TestServer::addDevice(qint64 userId, const QString &deviceId, const QString &deviceType,
                           const QString &deviceName, qint64 agoMs) {
    User *u = d->backend.store.user(userId);
    if (!u) return;
    u->devices.push_back(Device{deviceId, deviceType, deviceName, d->backend.store.nowMs() - agoMs});
}

void TestServer::blockUser(qint64 userId, qint64 blockedId) {
    if (User *u = d->backend.store.user(userId)) u->blocked.push_back(blockedId);
}

QString TestServer::privacyValue(qint64 userId, const QString &key) const {
    const User *u = d->backend.store.user(userId);
    return u ? u->privacy.value(key) : QString();
}

TestUser TestServer::createUser(const QString &username, const QString &password, const QString &nickname) {
    if (User *existing = d->backend.store.userByName(username)) return toTestUser(*existing, QString());
    const User &u = d->backend.store.addUser(username, password, nickname);
    TestUser t = toTestUser(u, password);
    d->created.append(t);
    return t;
}

TestUser TestServer::user(const QString &username) const {
    User *u = d->backend.store.userByName(username);
    if (!u) return {};
    for (const auto &t : d->created)
        if (t.id == u->id) return t;
    return toTestUser(*u, QString());
}

QString TestServer::createPrivateChat(qint64 a, qint64 b) {
    Store &st = d->backend.store;
    if (Chat *c = st.privateChatBetween(a, b)) return c->uuid;
    if (!st.user(a) || !st.user(b) || a == b) return {};
    Chat &c = st.addChat(1, a, QString());
    st.addMember(c, a, 1);
    st.addMember(c, b, 1);
    return c.uuid;
}

QString TestServer::createGroup(qint64 ownerId, const QList<qint64> &memberIds, const QString &name) {
    Store &st = d->backend.store;
    if (!st.user(ownerId)) return {};
    Chat &c = st.addChat(2, ownerId, name);
    st.addMember(c, ownerId, 3);
    for (qint64 m : memberIds)
        if (st.user(m)) st.addMember(c, m, 1);
    return c.uuid;
}

QString TestServer::createChannel(qint64 ownerId, const QString &name, const QList<qint64> &subscriberIds) {
    Store &st = d->backend.store;
    if (!st.user(ownerId)) return {};
    Chat &c = st.addChat(3, ownerId, name);
    c.isPublic = true;
    st.addMember(c, ownerId, 3);
    for (qint64 m : subscriberIds)
        if (st.user(m)) st.addMember(c, m, 1);
    return c.uuid;
}

Json TestServer::addMessage(const QString &chatId, qint64 senderId, const QString &text, bool push) {
    Json content = Json::object();
    content["text"] = utf8(text);
    return addMessage(chatId, senderId, 1, content, push);
}

Json TestServer::addMessage(const QString &chatId, qint64 senderId, int type, const Json &content, bool push) {
    Store &st = d->backend.store;
    Chat *c = st.chat(chatId);
    User *u = st.user(senderId);
    if (!c || !u) return nullptr;
    if (!c->member(senderId)) st.addMember(*c, senderId, 1);
    Message &m = push ? ops::postMessage(d->backend, *c, *u, type, content)
                      : st.appendMessage(*c, senderId, type, content);
    return wire::message(d->backend, *c, m);
}

void TestServer::addContact(qint64 userId, qint64 contactId) { d->backend.store.addContact(userId, contactId); }

bool TestServer::dissolveChat(const QString &chatId) {
    Chat *c = d->backend.store.chat(chatId);
    if (!c) return false;
    ops::dissolveChat(d->backend, *c);
    return true;
}

bool TestServer::setMemberMuted(const QString &chatId, qint64 userId, bool muted, qint64 minutes) {
    Chat *c = d->backend.store.chat(chatId);
    if (!c || !c->member(userId)) return false;
    ops::setMemberMuted(d->backend, *c, userId, muted, minutes);
    return true;
}

bool TestServer::setMemberRole(const QString &chatId, qint64 userId, int role) {
    Chat *c = d->backend.store.chat(chatId);
    if (!c || !c->member(userId)) return false;
    ops::setMemberRole(d->backend, *c, userId, role);
    return true;
}

bool TestServer::removeMember(const QString &chatId, qint64 userId) {
    Chat *c = d->backend.store.chat(chatId);
    if (!c || !c->member(userId)) return false;
    ops::removeMember(d->backend, *c, userId);
    return true;
}

void TestServer::setSetting(const std::string &key, const Json &value) { d->backend.settings[key] = value; }

QString TestServer::createMoment(qint64 authorId, const MomentSpec &spec) {
    return QString::number(d->backend.moments.add(authorId, spec, d->backend.store.nowUs()).id);
}

QString TestServer::commentOnMoment(const QString &momentId, qint64 userId, const QString &text,
                                    const QString &replyToCommentId) {
    MomentRecord *m = d->backend.moments.find(momentId);
    const User *u = d->backend.store.user(userId);
    if (!m || !u) return {};
    return QString::number(ops::commentOnMoment(d->backend, *m, *u, text, replyToCommentId.toLongLong()).id);
}

bool TestServer::likeMoment(const QString &momentId, qint64 userId) {
    MomentRecord *m = d->backend.moments.find(momentId);
    const User *u = d->backend.store.user(userId);
    if (!m || !u) return false;
    ops::likeMoment(d->backend, *m, *u);
    return true;
}

QList<TestUser> TestServer::seed(const QString &password) {
    const QList<TestUser> users = seedDemoWorld(*this, password);
    d->created.append(users);
    return users;
}

// ---------------------------------------------------------------- waiting

bool TestServer::waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    if (condition()) return true;
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired()) loop.quit();
    });
    tick.start();
    loop.exec();
    return condition();
}

bool TestServer::waitForRequests(const QString &path, int count, int timeoutMs, const QByteArray &method) {
    return waitUntil([&] { return requestCount(path, method) >= count; }, timeoutMs);
}

bool TestServer::waitForSockets(qint64 userId, int count, int timeoutMs) {
    return waitUntil([&] { return socketCount(userId) >= count; }, timeoutMs);
}

bool TestServer::waitForSubscription(qint64 userId, const QString &chatId, int timeoutMs) {
    return waitUntil([&] { return d->hub->isSubscribed(userId, chatId); }, timeoutMs);
}

bool TestServer::waitForFrames(qint64 userId, int count, int timeoutMs) {
    return waitUntil([&] { return receivedFrames(userId).size() >= count; }, timeoutMs);
}

QCoro::Task<bool> TestServer::until(std::function<bool()> condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) co_return false;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(2);
        co_await timer;
    }
    co_return true;
}

QCoro::Task<bool> TestServer::requestsReached(const QString &path, int count, int timeoutMs) {
    return until([this, path, count] { return requestCount(path) >= count; }, timeoutMs);
}

QCoro::Task<bool> TestServer::socketsReached(qint64 userId, int count, int timeoutMs) {
    return until([this, userId, count] { return socketCount(userId) >= count; }, timeoutMs);
}

QCoro::Task<bool> TestServer::subscribedTo(qint64 userId, const QString &chatId, int timeoutMs) {
    return until([this, userId, chatId] { return d->hub->isSubscribed(userId, chatId); }, timeoutMs);
}

} // namespace lirune::testserver
