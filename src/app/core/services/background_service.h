#pragma once

#include <QCoroTask>

namespace lirune {

// Would keep the application running while it is in the background. This
// desktop keeps running anyway: the service never runs and starting it does
// nothing.
class BackgroundService {
public:
    static BackgroundService &instance();
    QCoro::Task<bool> isRunning();
    QCoro::Task<void> start();

private:
    BackgroundService() = default;
};

} // namespace lirune
