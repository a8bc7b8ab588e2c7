#pragma once

#include "server/calls.h"
#include "server/domain.h"
#include "server/moment_world.h"
#include "server/http_message.h"
#include "server/json.h"
#include "server/scripting.h"
#include "server/wallet_ledger.h"

#include <QHash>
#include <QString>
#include <exception>

namespace lirune::testserver {

class WsHub;
class MediaRooms;

// Shared state of one server: the domain, the WebSocket hub and the
// server-wide texts and switches that endpoints read.
struct Backend {
    Store store;
    MomentWorld moments;
    WsHub *hub = nullptr;
    MediaRooms *media = nullptr; // the calls' rooms on the media server; none: calls carry no media
    CallBook calls;
    QString uploadDir;
    Json settings;          // data of GET /app/settings
    Json userAgreement;     // data of GET /app/user-agreement
    Json privacyPolicy;     // data of GET /app/privacy-policy
    QStringList officialContactUuids; // users every account gets as contacts on sync
    WalletLedger wallet;

    Backend();
};

// Thrown by handlers; the router turns it into an error envelope.
struct ApiError : std::exception {
    ApiError(int status, QString message, int code = 0)
        : status(status), code(code ? code : status), message(std::move(message)) {}
    int status;
    int code;
    QString message;
    const char *what() const noexcept override { return "api error"; }
};

QByteArray envelope(int code, const QString &message, const Json &data);
HttpResponse okResponse(const Json &data = nullptr, const QString &message = QStringLiteral("success"));
HttpResponse errorResponse(int status, const QString &message, int code = 0);

// Everything a handler sees of one request.
class RequestContext {
public:
    RequestContext(Backend &backend, const HttpRequest &request, const LoggedRequest &logged)
        : be(backend), store(backend.store), hub(*backend.hub), req(request), log(logged) {}

    Backend &be;
    Store &store;
    WsHub &hub;
    const HttpRequest &req;
    const LoggedRequest &log;
    QHash<QString, QString> params; // decoded path parameters
    User *user = nullptr;           // signed-in user (routes that need a token)
    QString token;

    QString param(const QString &name) const { return params.value(name); }

    // Query values
    QString query(const QString &key) const; // empty when absent
    bool hasQuery(const QString &key) const;
    qint64 queryInt(const QString &key, qint64 fallback, qint64 min, qint64 max) const; // 400 on junk

    // JSON body: an object, or 400.
    const Json &body();
    bool has(const char *key);           // present and not null
    QString str(const char *key);        // required string
    std::optional<QString> optStr(const char *key);
    qint64 integer(const char *key);     // required JSON integer
    std::optional<qint64> optInt(const char *key);
    std::optional<bool> optBool(const char *key);
    const Json &object(const char *key); // required object
    QStringList strList(const char *key); // optional list of strings; absent = empty

    // Domain look-ups that answer 404/403 for the caller.
    Chat &chatParam(const QString &uuid);         // exists
    Chat &memberChat(const QString &uuid);        // exists and the user is a member
    Member &me(Chat &chat);

private:
    std::optional<Json> _body;
    bool _bodyParsed = false;
};

[[noreturn]] void badRequest(const QString &what);

} // namespace lirune::testserver
