#pragma once

#include "core/async/lifetime.h"
#include "core/di/app_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace lirune {

class ApiClient;

enum class CallState { idle, outgoing, incoming, connecting, connected, ended };
enum class CallType { voice, video };

struct CallInfo {
    QString callId;
    CallType type = CallType::voice;
};

struct CallServiceState {
    CallState state = CallState::idle;
    std::optional<CallInfo> call;
    std::optional<qint64> connectedAtMs;
};

// The call in progress. Only ending a call is built so far (logout ends any
// running call); placing and receiving calls come with the calls feature.
class CallService : public QObject {
    Q_OBJECT
public:
    explicit CallService(std::shared_ptr<ApiClient> client);
    const CallServiceState &state() const { return _state; }
    QCoro::Task<void> endCall(QString reason = QStringLiteral("hangup"));
    void dispose();

Q_SIGNALS:
    void stateChanged();

protected:
    void setState(CallServiceState s);

private:
    std::shared_ptr<ApiClient> _client;
    CallServiceState _state;
    bool _disposed = false;
    Lifetime _lifetime;
};

extern const Provider<CallService> callServiceProvider;

} // namespace lirune
