#pragma once

#include "server/json.h"
#include "server/media_rooms.h"
#include "server/moment_world.h"
#include "server/scripting.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace lirune::testserver {

struct Backend;
struct HttpRequest;
class HttpConnection;
class Store;

// A user made by the test helpers (or by seeding). `idText()` is the numeric
// id as the wire carries it.
struct TestUser {
    qint64 id = 0;
    QString uuid;
    QString username;
    QString password;
    QString nickname;
    QString idText() const { return QString::number(id); }
    bool isValid() const { return id != 0; }
};

// The loopback test backend: HTTPS REST under /api/v1, the WebSocket at
// /api/v1/ws and media under /uploads, all on one TLS port of 127.0.0.1, with
// a CA made at start that clients trust through their configuration.
// Runs on the calling thread's event loop; nothing here blocks except the
// explicit waitFor* helpers, which spin a local event loop.
//
//   TestServer server;
//   QVERIFY(server.start());
//   lirune::ApiConfig::configure(server.host(), server.caFile());
//   auto alice = server.createUser("alice", "secret123");
class TestServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint16 port = 0;  // 0: a free port
        QString dataDir;   // ca.pem, certificates and uploads; empty: a temporary folder
    };
    enum class Handshake { Accept, Refuse, Hang };

    explicit TestServer(QObject *parent = nullptr);
    explicit TestServer(const Options &options, QObject *parent = nullptr);
    ~TestServer() override;

    bool start();
    void stop(); // start() afterwards listens on the same port again
    bool isRunning() const;
    QString errorString() const { return _error; }

    quint16 port() const;
    QString host() const;     // "127.0.0.1:<port>"
    QString origin() const;   // "https://127.0.0.1:<port>"
    QString baseUrl() const;  // origin() + "/api/v1"
    QString wsUrl() const;    // "wss://127.0.0.1:<port>/api/v1/ws"
    QString caFile() const;   // PEM of the CA to trust
    QString dataDir() const;
    QString uploadDir() const;
    // Peer verification on, trusting this server's CA (and the system ones).
    QSslConfiguration clientSslConfiguration() const;

    // ---- Scripted answers (first matching script wins; each use counts down).
    void script(const RouteScript &script);
    void failNext(const QByteArray &method, const QString &path, int status,
                  std::optional<QByteArray> body = std::nullopt, int times = 1);
    void delayNext(const QByteArray &method, const QString &path, int delayMs, int times = 1);
    void dropNext(const QByteArray &method, const QString &path, int times = 1);
    // The request is handled as usual, then its connection closes before the answer.
    void dropAnswerNext(const QByteArray &method, const QString &path, int times = 1);
    void hangNext(const QByteArray &method, const QString &path, int times = 1);
    // The request is handled as usual; its answer waits until releaseHeld().
    void holdNext(const QByteArray &method, const QString &path, int times = 1);
    void releaseHeld(); // held answers go out in arrival order
    void clearScripts();

    // ---- Request log. Paths as in RouteScript ("/chat/list" = "/api/v1/chat/list").
    const QList<LoggedRequest> &requests() const { return _log; }
    QList<LoggedRequest> requests(const QString &path, const QByteArray &method = {}) const;
    int requestCount(const QString &path, const QByteArray &method = {}) const;
    std::optional<LoggedRequest> lastRequest(const QString &path, const QByteArray &method = {}) const;
    void clearRequests();

    // ---- WebSocket
    void setHandshake(Handshake mode, int refuseStatus = 403);
    void setPongEnabled(bool enabled);
    void push(qint64 userId, const Json &frame);          // any frame to every socket of the user
    void pushRaw(qint64 userId, const QByteArray &text);  // any text, JSON or not
    void closeSockets(qint64 userId, int closeCode = 1000);
    // Frames to the user's sockets wait (pushes, pongs) until released, then go out in order.
    void holdPushes(qint64 userId);
    void releasePushes(qint64 userId);
    int socketCount(qint64 userId) const;
    QStringList subscriptions(qint64 userId) const;       // chat ids the user's sockets subscribed to
    QList<QByteArray> receivedFrames(qint64 userId) const; // text frames the user's sockets sent
    void clearReceivedFrames();

    // ---- Tokens and time
    QString issueToken(qint64 userId, const QString &deviceId = QStringLiteral("test-device"));
    void expireToken(const QString &token);          // refreshable, refused elsewhere (401)
    void expireTokensOf(qint64 userId);
    void revokeToken(const QString &token, bool forceLogout = true); // not refreshable; "force_logout" + close
    void setTokenLifetime(qint64 ms);
    void advanceTime(qint64 ms);                     // moves the server's clock (token and QR expiry)
    bool isTokenValid(const QString &token) const;

    // ---- Domain set-up (no requests; pushes only where said)
    TestUser createUser(const QString &username, const QString &password = QStringLiteral("secret123"),
                        const QString &nickname = {});
    TestUser user(const QString &username) const;
    QString createPrivateChat(qint64 userA, qint64 userB);              // chat uuid (existing one if any)
    QString createGroup(qint64 ownerId, const QList<qint64> &memberIds, const QString &name);
    QString createChannel(qint64 ownerId, const QString &name, const QList<qint64> &subscriberIds = {});
    // Stores a message. With push, members get "new_message" as if it was sent over REST.
    Json addMessage(const QString &chatId, qint64 senderId, const QString &text, bool push = false);
    Json addMessage(const QString &chatId, qint64 senderId, int type, const Json &content, bool push = false);
    void addContact(qint64 userId, qint64 contactId);
    // A signed-in device of the user (as a login from it records), last active `agoMs` before now.
    void addDevice(qint64 userId, const QString &deviceId, const QString &deviceType, const QString &deviceName,
                   qint64 agoMs = 0);
    void blockUser(qint64 userId, qint64 blockedId);
    QString privacyValue(qint64 userId, const QString &key) const; // last PUT /user/privacy value
    // Administrator actions on a chat, each pushed to its members (see ops in
    // endpoints.h). False when the chat or the member is unknown.
    bool dissolveChat(const QString &chatId);
    bool setMemberMuted(const QString &chatId, qint64 userId, bool muted, qint64 minutes = 0);
    bool setMemberRole(const QString &chatId, qint64 userId, int role);
    bool removeMember(const QString &chatId, qint64 userId);
    void setSetting(const std::string &key, const Json &value); // a key of GET /app/settings
    // Moments (no pushes unless said): a post (its id), a comment (its id) or
    // a reply by another user, pushed to the author as over REST; a like, pushed.
    QString createMoment(qint64 authorId, const MomentSpec &spec);
    QString commentOnMoment(const QString &momentId, qint64 userId, const QString &text,
                            const QString &replyToCommentId = {});
    bool likeMoment(const QString &momentId, qint64 userId);
    // The demo world of --seed: users with the given password (random when empty), chats with history, contacts.
    QList<TestUser> seed(const QString &password = {});

    // ---- Calls
    // Each call gets a room on this media server that admits only the
    // call's tokens, registered there until they expire (tokenTtlSeconds);
    // GET /call/config names it as "media_server". Without one, the call
    // answers carry no media server and no token expiry.
    void setMediaServer(const MediaServerConfig &config);

    Backend &backend();
    Store &store();

    // ---- Waiting
    // Spins a local event loop until the condition holds or the time is up.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);
    bool waitForRequests(const QString &path, int count, int timeoutMs = 5000, const QByteArray &method = {});
    bool waitForSockets(qint64 userId, int count = 1, int timeoutMs = 5000);
    bool waitForSubscription(qint64 userId, const QString &chatId, int timeoutMs = 5000);
    bool waitForFrames(qint64 userId, int count, int timeoutMs = 5000);
    // The same as awaitables (for coroutine tests).
    QCoro::Task<bool> until(std::function<bool()> condition, int timeoutMs = 5000);
    QCoro::Task<bool> requestsReached(const QString &path, int count, int timeoutMs = 5000);
    QCoro::Task<bool> socketsReached(qint64 userId, int count = 1, int timeoutMs = 5000);
    QCoro::Task<bool> subscribedTo(qint64 userId, const QString &chatId, int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived(const QString &path);  // full path, after the log entry is added
    void userConnected(qint64 userId);
    void userDisconnected(qint64 userId);
    void userSubscribed(qint64 userId, const QStringList &chatIds);
    void frameReceived(qint64 userId, const QByteArray &text);

private:
    void onRequest(HttpConnection *conn, const HttpRequest &req);
    void onUpgrade(HttpConnection *conn, const HttpRequest &req);
    // Sends (or scripts) the answer of a logged request.
    void answer(const QPointer<HttpConnection> &conn, LoggedRequest *logged, HttpResponse resp,
                const std::optional<RouteScript> &script, bool head);
    LoggedRequest logEntry(const HttpRequest &req) const;

    struct Impl;
    std::unique_ptr<Impl> d;
    QString _error;
    QList<LoggedRequest> _log;
};

// "/chat/list" -> "/api/v1/chat/list"; full paths stay.
QString fullPath(const QString &path);

} // namespace lirune::testserver
