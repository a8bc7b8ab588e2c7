#include "app_module_loader.h"

#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <link.h>

namespace lirune::linux_platform {

QString appModuleDirectory() {
    // The shell loads libApp.so by its absolute path; asking for it by its
    // soname finds that copy without loading anything.
    void *app = dlopen("libApp.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!app) return {};
    QString dir;
    link_map *map = nullptr;
    if (dlinfo(app, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        dir = QFileInfo(QString::fromLocal8Bit(map->l_name)).absolutePath();
    dlclose(app);
    return dir;
}

QFunctionPointer loadAppModuleEntry(const QString &fileName, const char *symbol, QString *error) {
    const QString dir = appModuleDirectory();
    if (dir.isEmpty()) {
        if (error) *error = QStringLiteral("cannot locate the application library");
        return nullptr;
    }
    auto *lib = new QLibrary(dir + QLatin1Char('/') + fileName); // kept for the process
    if (!lib->load()) {
        if (error) *error = lib->errorString();
        delete lib;
        return nullptr;
    }
    const QFunctionPointer fn = lib->resolve(symbol);
    if (!fn && error) *error = QStringLiteral("entry point missing");
    return fn;
}

} // namespace lirune::linux_platform
