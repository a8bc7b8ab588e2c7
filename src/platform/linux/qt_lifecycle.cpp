/*
 * Translates Qt's application state through map(), both for the changes it reports and for
 * current().
 */
#include "qt_lifecycle.h"

#include <QGuiApplication>

namespace lirune::linux_platform {
namespace {
platform::LifecycleState map(Qt::ApplicationState s) {
    switch (s) {
    case Qt::ApplicationActive: return platform::LifecycleState::resumed;
    case Qt::ApplicationInactive: return platform::LifecycleState::inactive;
    default: return platform::LifecycleState::paused;
    }
}
} // namespace

QtLifecycle::QtLifecycle() {
    // Without an application object at construction no change is ever reported, and current()
    // answers resumed while there is none.
    if (auto *app = qGuiApp) {
        _conn = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                 [this](Qt::ApplicationState s) { reportChanged(map(s)); });
    }
}

// The handler captures this without a context object, so it must be disconnected here.
QtLifecycle::~QtLifecycle() { QObject::disconnect(_conn); }

platform::LifecycleState QtLifecycle::current() const {
    return qGuiApp ? map(qGuiApp->applicationState()) : platform::LifecycleState::resumed;
}

} // namespace lirune::linux_platform
