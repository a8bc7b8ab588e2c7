#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <coroutine>

namespace lirune {

// co_await untilFinished(reply, handlers): resumes the coroutine once, when
// the reply has finished (at once when it already has).
//
// Qt 6.4 emits finished() a second time for a reply that was aborted before
// its queued start had run (the start sends the request anyway and runs it to
// its end again), and the reply may go on emitting readyRead() or
// downloadProgress() until it is deleted. So at the first finish every
// connection from the reply to `handlers` is taken off before the coroutine
// resumes: a coroutine that puts its handlers on the reply with `handlers` as
// their context is reached by nothing the reply emits afterwards, whatever
// those handlers hold (the awaiter's own connection goes the same way).
//
// A reply deleted before it finished (its manager went, say with the
// application object at exit) resumes its awaiter as well, then with the
// reply gone: the coroutine returns instead of waiting for ever.
class ReplyFinished {
public:
    ReplyFinished(QNetworkReply *reply, QObject *handlers) : _reply(reply), _handlers(handlers) {}
    bool await_ready() const noexcept { return !_reply || _reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        QNetworkReply *reply = _reply.data();
        QPointer<QObject> handlers = _handlers;
        // Both connections below have `waiter` as their context: whichever
        // fires first deletes it, which takes the other one off.
        auto *waiter = new QObject;
        QObject::connect(reply, &QNetworkReply::finished, waiter, [reply, handlers, waiter, awaiting] {
            if (handlers) QObject::disconnect(reply, nullptr, handlers.data(), nullptr);
            delete waiter;
            awaiting.resume();
        });
        QObject::connect(reply, &QObject::destroyed, waiter, [waiter, awaiting] {
            delete waiter;
            awaiting.resume();
        });
    }
    void await_resume() const noexcept {
        if (_reply && _handlers) QObject::disconnect(_reply.data(), nullptr, _handlers.data(), nullptr);
    }

private:
    QPointer<QNetworkReply> _reply;
    QPointer<QObject> _handlers;
};

// Without handlers of its own the coroutine alone leaves the reply at its first finish.
inline ReplyFinished untilFinished(QNetworkReply *reply, QObject *handlers = nullptr) {
    return ReplyFinished(reply, handlers);
}

} // namespace lirune
