#include "app_loader.h"

#include "app_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace lirune::shell {

QString AppLoader::libraryPath() {
    // applicationDirPath() comes from /proc/self/exe, not from argv[0] or the
    // working directory.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/lirune/libApp.so"));
}

QString AppLoader::load() {
    const QString path = libraryPath();
    if (!QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        return QStringLiteral("The application library is missing: %1").arg(path);
    }
    // An absolute file name: the dynamic loader does not search any path.
    // Function symbols bind lazily, on their first call: binding all of them
    // up front costs the start tens of milliseconds.
    auto *lib = new QLibrary(path);
    if (!lib->load()) {
        return QStringLiteral("The application library could not be loaded: %1").arg(lib->errorString());
    }
    _registry = reinterpret_cast<RegistryFn>(lib->resolve(LIRUNE_APP_REGISTRY_SYMBOL));
    _start = reinterpret_cast<StartFn>(lib->resolve(LIRUNE_APP_START_SYMBOL));
    _finish = reinterpret_cast<FinishFn>(lib->resolve(LIRUNE_APP_FINISH_SYMBOL));
    if (!_registry || !_start || !_finish) {
        return QStringLiteral("The application library is broken (entry points missing): %1").arg(path);
    }
    return {};
}

platform::PlatformRegistry *AppLoader::registry() const { return _registry ? _registry() : nullptr; }

int AppLoader::start(QMainWindow *window) const { return _start ? _start(window) : 1; }

void AppLoader::finish() const {
    if (_finish) _finish();
}

} // namespace lirune::shell
