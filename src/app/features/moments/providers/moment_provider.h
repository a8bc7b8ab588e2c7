#pragma once

#include "core/di/app_container.h"

#include <QObject>

namespace lirune {

class ApiClient;

struct MomentState {
    bool isLoading = false;
    bool isLoadingMore = false;
    bool hasMore = true;
    bool isInitialized = false;
    int unreadCount = 0;
    // The feed and hot topics come with the moments feature.
};

// The moments feed. Only the reset that logout needs is built so far.
class MomentNotifier : public QObject {
    Q_OBJECT
public:
    explicit MomentNotifier(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}
    const MomentState &state() const { return _state; }
    void reset();

Q_SIGNALS:
    void stateChanged();

private:
    std::shared_ptr<ApiClient> _client;
    MomentState _state;
    int _page = 1;
};

extern const Provider<MomentNotifier> momentProvider;

} // namespace lirune
