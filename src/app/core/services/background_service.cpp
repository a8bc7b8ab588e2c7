/*
 * Reports that nothing runs in the background and completes a start request without changing any
 * state.
 */
#include "core/services/background_service.h"

namespace lirune {

BackgroundService &BackgroundService::instance() {
    static BackgroundService service;
    return service;
}

QCoro::Task<bool> BackgroundService::isRunning() { co_return false; }

QCoro::Task<void> BackgroundService::start() { co_return; }

} // namespace lirune
