#pragma once

#include <QString>

class QMainWindow;

namespace lirune::platform {
class PlatformRegistry;
}

namespace lirune::shell {

// Loads libApp.so from the executable's own install tree
// (<dir of the executable>/../lib/lirune/libApp.so) and nowhere else.
class AppLoader {
public:
    static QString libraryPath();
    // Empty on success, else a message for the user.
    QString load();
    platform::PlatformRegistry *registry() const;
    int start(QMainWindow *window) const;
    // After the window is gone: App finishes its work and closes its files.
    void finish() const;

private:
    using RegistryFn = platform::PlatformRegistry *(*)();
    using StartFn = int (*)(QMainWindow *);
    using FinishFn = void (*)();
    RegistryFn _registry = nullptr;
    StartFn _start = nullptr;
    FinishFn _finish = nullptr;
};

} // namespace lirune::shell
