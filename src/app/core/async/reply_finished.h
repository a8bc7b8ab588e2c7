#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <coroutine>

namespace lirune {

// co_await untilFinished(reply): resumes the coroutine once, when the reply
// has finished (at once when it already has).
//
// The connection is single-shot. Qt 6.4 emits finished() a second time for a
// reply that was aborted before its queued start had run (the start sends the
// request anyway and finishes it again); an awaiter that stayed connected
// would then resume a coroutine whose frame is gone. A reply deleted before it
// finished never resumes its awaiter, so owners abort replies before deleting
// them.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply *reply) : _reply(reply) {}
    bool await_ready() const noexcept { return !_reply || _reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        QObject::connect(
            _reply.data(), &QNetworkReply::finished, _reply.data(), [awaiting] { awaiting.resume(); },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> _reply;
};

inline ReplyFinished untilFinished(QNetworkReply *reply) { return ReplyFinished(reply); }

} // namespace lirune
