#pragma once

// The chat service signed in as alice against the test backend, with bob and
// carol as other users, and a runner that tells an answer from a parse error.
#include "backend_fixture.h"
#include "core/json/json_reader.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"

#include <QCoroTask>
#include <memory>

namespace lirune::test {

// What a service call ended with: its envelope, or the JsonReadError it threw.
template <class T>
struct Outcome {
    std::optional<ApiResponse<T>> answer;
    std::optional<QString> parseError;
    std::optional<QString> otherError; // any other exception: always a fault
};

template <class T>
QCoro::Task<void> capture(QCoro::Task<ApiResponse<T>> task, Outcome<T> *out) {
    try {
        out->answer = co_await std::move(task);
    } catch (const JsonReadError &e) {
        out->parseError = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        out->otherError = QString::fromUtf8(e.what());
    }
}

// Runs a call to its end (QCoro 0.8's waitFor does not rethrow).
template <class T>
Outcome<T> run(QCoro::Task<ApiResponse<T>> task) {
    Outcome<T> out;
    QCoro::waitFor(capture(std::move(task), &out));
    return out;
}

// Runs a call that must answer (typed and raw answers never throw).
template <class T>
ApiResponse<T> answer(QCoro::Task<ApiResponse<T>> task) {
    Outcome<T> out = run(std::move(task));
    if (out.parseError) qWarning("unexpected parse error: %s", qPrintable(*out.parseError));
    if (out.otherError) qWarning("unexpected exception: %s", qPrintable(*out.otherError));
    return out.answer.value_or(ApiResponse<T>(-999, QStringLiteral("threw")));
}

struct ChatServiceFixture {
    BackendFixture be;
    testserver::TestUser alice, bob, carol;
    std::shared_ptr<ApiClient> client;
    std::unique_ptr<ChatService> service;

    bool start() {
        if (!be.start()) return false;
        alice = be.server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("Alice"));
        bob = be.server.createUser(QStringLiteral("bobby"), QStringLiteral("secret123"), QStringLiteral("Bob"));
        carol = be.server.createUser(QStringLiteral("carol"), QStringLiteral("secret123"), QStringLiteral("Carol"));
        client = std::make_shared<ApiClient>();
        client->setToken(be.server.issueToken(alice.id));
        service = std::make_unique<ChatService>(client);
        return true;
    }

    // The body of the last request to `path` exactly as the server received it.
    QByteArray lastBody(const QString &path) const {
        const auto r = be.server.lastRequest(path);
        return r ? r->body : QByteArray("<no request>");
    }
    QByteArray lastQuery(const QString &path) const {
        const auto r = be.server.lastRequest(path);
        return r ? r->rawQuery : QByteArray("<no request>");
    }

    // Scripts the next answer of `path` as this exact 200 body.
    void answerNext(const QByteArray &method, const QString &path, const QByteArray &body) {
        be.server.failNext(method, path, 200, body);
    }
};

} // namespace lirune::test
