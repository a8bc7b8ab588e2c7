#pragma once

#include "core/platform/app_lifecycle.h"

#include <QMetaObject>

namespace lirune::linux_platform {

// Lifecycle from the application state: active = resumed, inactive =
// inactive, hidden or suspended = paused.
class QtLifecycle final : public platform::AppLifecycle {
public:
    QtLifecycle();
    ~QtLifecycle() override;
    platform::LifecycleState current() const override;

private:
    QMetaObject::Connection _conn;
};

} // namespace lirune::linux_platform
