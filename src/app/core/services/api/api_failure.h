#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace lirune {

// How an HTTP attempt ended, when it did not end with a 2xx answer.
enum class FailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // an answer with a status outside 200-299 (and not a redirect); carries the answer
    redirect,    // a 3xx answer: never followed (it could carry the token or a password elsewhere)
    tooLarge,    // the answer was longer than the request allows
    cancelled,
    connectionError,
    other,
};

struct HttpFailure {
    FailureKind kind = FailureKind::other;
    QString message;        // for the log
    bool socketError = false; // refused, unreachable or lost connection (kind other)
    int status = 0;         // badResponse, redirect: the HTTP status
    std::optional<Json> body; // badResponse: the decoded JSON body, when it was JSON
};

// The user-facing (code, message) of a failure.
struct FailureText {
    qint64 code;
    QString message;
};
FailureText failureText(const HttpFailure &f);

} // namespace lirune
