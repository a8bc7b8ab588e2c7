#include "core/services/call/call_service.h"

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"

namespace lirune {

const Provider<CallService> callServiceProvider{
    "callServiceProvider", [](AppContainer &c) { return makeQObject<CallService>(c.read(apiClientProvider)); }};

CallService::CallService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

void CallService::setState(CallServiceState s) {
    _state = std::move(s);
    Q_EMIT stateChanged();
}

void CallService::dispose() {
    _disposed = true;
    _lifetime.end();
}

QCoro::Task<void> CallService::endCall(QString reason) {
    if (_disposed) co_return;
    const CallState s = _state.state;
    if (s != CallState::outgoing && s != CallState::incoming && s != CallState::connecting && s != CallState::connected) {
        co_return;
    }
    auto alive = _lifetime.guard();
    const qint64 duration = _state.connectedAtMs ? (scheduler().nowMs() - *_state.connectedAtMs) / 1000 : 0;
    if (_state.call && !_state.call->callId.isEmpty()) {
        Json body = Json::object();
        body["call_id"] = toStd(_state.call->callId);
        body["reason"] = toStd(reason);
        body["duration"] = duration;
        const ApiResponse<Json> r = co_await _client->post(QStringLiteral("/call/end"), body);
        if (!alive) co_return;
        if (r.code == -1 && r.message == QString::fromUtf8(ApiClient::kDisposedMessage)) {
            LOG_LINE("CallService", QStringLiteral("End call error: ") + r.message);
        }
    }
    setState(CallServiceState{});
}

} // namespace lirune
